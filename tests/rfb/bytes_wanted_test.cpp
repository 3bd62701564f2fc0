// What the parser says it waits for (the network worker's receive low-water mark): after every
// prefix of an update, the bytes missing from a rectangle whose length is known, never more than
// the server will send; nothing (any byte) inside headers and for data decoded as it arrives.
#include <gtest/gtest.h>

#include "decoder_stage.h"
#include "pixel_formats.h"

namespace {

using namespace dectest;
using namespace pixtest;

// One update: a first rectangle of raw pixels, then the rectangle under test, whose data starts
// at dataStart (where its length fields have been read).
struct WantCase {
    const char* name;
    Bytes stream;
    size_t dataStart; // stream.size(): the rectangle is decoded as it arrives, nothing waited for
};

// 4 x 2 raw pixels at 32 bits, then the rectangle.
Bytes Lead(uint16_t rectangles) {
    Bytes b = UpdateHeader(rectangles);
    Append(b, RectHead(0, 0, 4, 2, 0));
    Append(b, Bytes(4 * 2 * 4, 0x33));
    return b;
}

WantCase TightJpeg() {
    Bytes b = Lead(2);
    Append(b, RectHead(8, 8, 32, 16, 7));
    b.push_back(0x90);
    Compact(b, 3000);
    const size_t start = b.size();
    Append(b, Bytes(3000, 0xEE));
    return {"Tight JPEG", b, start};
}

WantCase TightPalette() {
    Bytes b = Lead(2);
    Append(b, RectHead(0, 4, 40, 20, 7));
    b.push_back(0x40 | 0x01 << 4), b.push_back(1), b.push_back(1); // stream 1, palette of 2
    Append(b, Bytes(6, 0x10));
    Compact(b, 200);
    const size_t start = b.size();
    Append(b, Bytes(200, 0x5A));
    return {"Tight palette, zlib", b, start};
}

WantCase Zrle() {
    Bytes b = Lead(2);
    Append(b, RectHead(0, 4, 64, 40, 16));
    U32(b, 5000);
    const size_t start = b.size();
    Append(b, Bytes(5000, 0x77));
    return {"ZRLE", b, start};
}

WantCase Raw() {
    Bytes b = Lead(2);
    Append(b, RectHead(0, 4, 20, 10, 0));
    Append(b, Bytes(20 * 10 * 4, 0x44));
    return {"Raw, drawn row by row", b, b.size()};
}

WantCase (*const kCases[])() = {TightJpeg, TightPalette, Zrle, Raw};

std::string CaseName(int i) {
    static const char* const names[] = {"TightJpeg", "TightPalette", "Zrle", "Raw"};
    return names[i];
}

class BytesWanted : public DecoderTest, public testing::WithParamInterface<int> {};

TEST_P(BytesWanted, TheRestOfARectangleOfKnownLengthAndNothingElse) {
    const WantCase c = kCases[GetParam()]();
    for (size_t k = 1; k < c.stream.size(); ++k) {
        StartIn(kFormats[2], 64, 48);
        Feeder feeder;
        feeder.Feed(c.stream.data(), k);
        const int64_t expected = k >= c.dataStart ? int64_t(c.stream.size() - k) : 0;
        ASSERT_EQ(ServerMessageBytesWanted(), expected) << c.name << ", after " << k << " bytes";
    }
    StartIn(kFormats[2], 64, 48);
    Feeder whole;
    whole.Feed(c.stream);
    EXPECT_EQ(ServerMessageBytesWanted(), 0) << c.name << ", whole";
}

INSTANTIATE_TEST_SUITE_P(Rectangles, BytesWanted, testing::Range(0, int(std::size(kCases))),
                         [](const auto& info) { return CaseName(info.param); });

// A rectangle larger than the receive buffer is gathered piece by piece: after each piece the
// parser waits for all that is missing, and for nothing once it has been drawn.
TEST_F(DecoderTest, AGatheredRectangleWaitsForItsWholeRest) {
    StartIn(kFormats[2], 800, 600);
    const uint32_t length = uint32_t(kServerMessageLimit) + 50000;
    Bytes b = UpdateHeader(1);
    Append(b, RectHead(0, 0, 800, 600, 7));
    b.push_back(0x90);
    Compact(b, length);
    const size_t start = b.size();
    Append(b, Bytes(length, 0xAB));
    Feeder feeder;
    for (size_t at = 0; at < b.size(); at += 65536) {
        const size_t n = std::min<size_t>(65536, b.size() - at);
        feeder.Feed(b.data() + at, n);
        const size_t fed = at + n;
        if (fed > start && fed < b.size()) {
            EXPECT_EQ(ServerMessageBytesWanted(), int64_t(b.size() - fed)) << "after " << fed;
        }
    }
    EXPECT_EQ(ServerMessageBytesWanted(), 0);
    EXPECT_EQ(feeder.Buffered(), 0u);
}

} // namespace
