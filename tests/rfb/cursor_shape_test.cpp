// The cursor shape pseudo-encodings: the decoder at every pixel format with masks that cross
// byte boundaries, X cursors, truncated and oversized input, hot spots, the shape through the
// parser in every feed, and the encodings a session asks for.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "config/config.h"
#include "config/options.h"
#include "decoder_stage.h"
#include "pixel_formats.h"
#include "rfb/cursor_shape.h"
#include "rfb/handshake.h"

namespace {

using namespace dectest;
using namespace pixtest;

// A mask of w x h: bit (x, y) set where visible(x, y).
template <typename F> Bytes Mask(int32_t w, int32_t h, F visible) {
    const int32_t row = (w + 7) / 8;
    Bytes m(size_t(row) * size_t(h), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (visible(x, y)) m[size_t(y) * row + x / 8] |= uint8_t(0x80 >> (x % 8));
    return m;
}

uint8_t ShapeColour(int32_t x, int32_t y) {
    return uint8_t((x * 7 + y * 13) % 64);
}

struct MaskCase {
    const char* name;
    int32_t w, h;
    bool (*visible)(int32_t x, int32_t y);
};

const MaskCase kMasks[] = {
    {"all visible", 9, 2, [](int32_t, int32_t) { return true; }},
    {"none visible", 9, 2, [](int32_t, int32_t) { return false; }},
    {"checkerboard", 10, 3, [](int32_t x, int32_t y) { return (x + y) % 2 == 0; }},
    {"last column only (second mask byte)", 9, 3, [](int32_t x, int32_t) { return x == 8; }},
    {"one pixel", 1, 1, [](int32_t, int32_t) { return true; }},
    {"16 wide, top bit of each byte", 16, 2, [](int32_t x, int32_t) { return x % 8 == 0; }},
};

// The session's colour of k as opaque ARGB, or 0 where the mask hides the pixel.
uint32_t Argb(const Format& f, int32_t k, bool visible) {
    return visible ? 0xFF000000u | f.Colour(k) : 0u;
}

class CursorShapeTest : public DecoderTest {};

std::array<int32_t, 4> Box(const plat::Rect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

TEST_F(CursorShapeTest, RichCursorAtEveryFormatAndMask) {
    for (const Format& f : kFormats)
        for (const MaskCase& m : kMasks) {
            SCOPED_TRACE(std::string(f.name) + ", " + m.name);
            StartIn(f, 64, 48);
            Bytes data;
            std::vector<uint32_t> want;
            for (int32_t y = 0; y < m.h; ++y)
                for (int32_t x = 0; x < m.w; ++x) {
                    f.Pixel(data, ShapeColour(x, y));
                    want.push_back(Argb(f, ShapeColour(x, y), m.visible(x, y)));
                }
            Append(data, Mask(m.w, m.h, m.visible));
            ASSERT_EQ(CursorShapeDataSize(kEncodingCursor, m.w, m.h, f.bytes), data.size());
            std::vector<uint32_t> argb;
            ASSERT_TRUE(DecodeCursorShape(kEncodingCursor, m.w, m.h, SurfaceLayout, data.data(),
                                          int64_t(data.size()), argb));
            EXPECT_EQ(argb, want);
        }
}

TEST_F(CursorShapeTest, XCursorColoursFromItsBitmap) {
    for (const MaskCase& m : kMasks) {
        SCOPED_TRACE(m.name);
        const int32_t w = m.w, h = m.h;
        auto fg = [](int32_t x, int32_t y) { return (x * 3 + y) % 4 == 0; };
        Bytes data = {0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF};
        Append(data, Mask(w, h, fg));
        Append(data, Mask(w, h, m.visible));
        std::vector<uint32_t> want;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                want.push_back(!m.visible(x, y) ? 0u : fg(x, y) ? 0xFF123456u : 0xFFABCDEFu);
        ASSERT_EQ(CursorShapeDataSize(kEncodingXCursor, w, h, 4), data.size());
        // The X cursor's colours do not depend on the session's pixel format.
        for (const Format& f : kFormats) {
            StartIn(f, 64, 48);
            std::vector<uint32_t> argb;
            ASSERT_TRUE(DecodeCursorShape(kEncodingXCursor, w, h, SurfaceLayout, data.data(),
                                          int64_t(data.size()), argb));
            EXPECT_EQ(argb, want) << f.name;
        }
    }
}

// Every length short of the whole is refused, for both encodings at every format.
TEST_F(CursorShapeTest, TruncatedDataIsRefused) {
    for (const Format& f : kFormats)
        for (int32_t encoding : {kEncodingCursor, kEncodingXCursor}) {
            StartIn(f, 64, 48);
            const uint64_t size = CursorShapeDataSize(encoding, 11, 3, f.bytes);
            Bytes data(size, 0xA5);
            std::vector<uint32_t> argb = {7};
            for (uint64_t n = 0; n < size; ++n) {
                // An exact-size copy, so that a read past the end is caught by the sanitizer.
                Bytes shorter(data.begin(), data.begin() + int64_t(n));
                EXPECT_FALSE(
                    DecodeCursorShape(encoding, 11, 3, SurfaceLayout, shorter.data(), int64_t(n), argb))
                    << f.name << " " << encoding << " at " << n;
            }
            EXPECT_EQ(argb, std::vector<uint32_t>{7});
            EXPECT_TRUE(DecodeCursorShape(encoding, 11, 3, SurfaceLayout, data.data(), int64_t(size), argb));
            EXPECT_EQ(argb.size(), 33u);
        }
    std::vector<uint32_t> other;
    const Bytes eight(8, 0);
    EXPECT_FALSE(DecodeCursorShape(0, 1, 1, PixelLayout::Bgrx32, eight.data(), 8, other)); // not a cursor
}

// Sizes as the protocol gives them: the X cursor has no data at all when it is empty.
TEST_F(CursorShapeTest, DataSizes) {
    struct SizeCase {
        int32_t encoding, w, h, bytes;
        uint64_t size;
    };
    const SizeCase cases[] = {
        {kEncodingCursor, 0, 0, 4, 0},
        {kEncodingCursor, 0, 5, 4, 0},
        {kEncodingXCursor, 0, 0, 4, 0},
        {kEncodingXCursor, 7, 0, 1, 0},
        {kEncodingCursor, 8, 1, 1, 9},
        {kEncodingCursor, 9, 2, 2, 36 + 4},
        {kEncodingCursor, 16, 16, 4, 1024 + 32},
        {kEncodingXCursor, 16, 16, 4, 6 + 64},
        {kEncodingXCursor, 17, 2, 1, 6 + 12},
        {kEncodingCursor, 65535, 65535, 4, 65535ull * 65535 * 4 + 8192ull * 65535},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(CursorShapeDataSize(c.encoding, c.w, c.h, c.bytes), c.size)
            << c.encoding << " " << c.w << "x" << c.h;
}

// A cursor rectangle whose hot spot and size lie outside the framebuffer (the header's x, y are
// the hot spot, not a place), then a Raw rectangle: the shape is kept, the hot spot held inside
// it, nothing drawn into the framebuffer, whole or split at any offset.
TEST_F(CursorShapeTest, ThroughTheParserInEveryFeed) {
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        StartIn(f, 16, 8);
        Bytes stream = UpdateHeader(3);
        Append(stream, RectHead(5, 40, 20, 20, kEncodingCursor));
        for (int32_t i = 0; i < 400; ++i) f.Pixel(stream, 63);
        Append(stream, Mask(20, 20, [](int32_t x, int32_t y) { return x == y; }));
        Append(stream, RectHead(2, 1, 0, 0, kEncodingXCursor)); // hidden, then shown again below
        Append(stream, RectHead(0, 0, 1, 1, 0));
        f.Pixel(stream, 21);
        auto check = [&](const char* how) {
            EXPECT_TRUE(CursorShape.present) << how;
            EXPECT_EQ(CursorShape.width, 0) << how;
            EXPECT_EQ(UpdateParser.UpdateState, MessageStart) << how;
            EXPECT_EQ(RfbSession.UpdateRequestDue, 1) << how;
            EXPECT_EQ(EncodingCounters[CounterRaw], 1) << how;
        };
        Feeder whole;
        whole.Feed(stream);
        check("whole");
        for (size_t split = 1; split < stream.size(); split += 97) {
            StartIn(f, 16, 8);
            Feeder part;
            part.Feed(stream.data(), split);
            part.Feed(stream.data() + split, stream.size() - split);
            check(("split at " + std::to_string(split)).c_str());
        }
        // The first shape alone: 20 x 20, hot spot (5, 19).
        StartIn(f, 16, 8);
        Feeder first;
        first.Feed(stream.data(), 4 + 12 + 400 * f.bytes + 60);
        EXPECT_EQ(CursorShape.width, 20);
        EXPECT_EQ(CursorShape.hotX, 5);
        EXPECT_EQ(CursorShape.hotY, 19);
        ASSERT_EQ(CursorShape.argb.size(), 400u);
        EXPECT_EQ(CursorShape.argb[0], 0xFF000000u | f.Colour(63));
        EXPECT_EQ(CursorShape.argb[1], 0u);
        EXPECT_FALSE(CursorShape.shownByWindow); // headless: the view draws it
        for (uint32_t c : SurfaceColours()) EXPECT_EQ(c, 0u);
    }
}

// Larger than the limit: skipped as it arrives with one status line, the session goes on, the
// shape before it stays.
TEST_F(CursorShapeTest, OversizedShapesAreSkipped) {
    for (const Format& f : kFormats)
        for (auto size :
             {std::pair{257, 1}, std::pair{1, 257}, std::pair{300, 300}, std::pair{65535, 65535}}) {
            SCOPED_TRACE(std::string(f.name) + " " + std::to_string(size.first) + "x" +
                         std::to_string(size.second));
            StartIn(f, 64, 48);
            Bytes stream = UpdateHeader(1);
            Append(stream, RectHead(0, 0, 2, 1, kEncodingXCursor));
            Append(stream, {1, 2, 3, 4, 5, 6, 0x80, 0xC0});
            Append(stream, UpdateHeader(2));
            const int32_t w = size.first, h = size.second;
            Append(stream, RectHead(0, 0, uint16_t(w), uint16_t(h), kEncodingCursor));
            Feeder feeder;
            feeder.Feed(stream);
            const uint64_t total = CursorShapeDataSize(kEncodingCursor, w, h, f.bytes);
            EXPECT_EQ(UpdateParser.skipLeft, total);
            if (total < (64u << 20)) {
                Bytes junk(1 << 16, 0x5A);
                for (uint64_t left = total; left > 0;) {
                    const size_t n = size_t(std::min<uint64_t>(left, junk.size()));
                    feeder.Feed(junk.data(), n);
                    left -= n;
                }
                Bytes raw = RectHead(0, 0, 1, 1, 0);
                f.Pixel(raw, 42);
                feeder.Feed(raw);
                EXPECT_EQ(UpdateParser.UpdateState, MessageStart);
                EXPECT_EQ(SurfaceColours()[0], f.Colour(42));
            }
            EXPECT_TRUE(CursorShape.tooLargeShown);
            EXPECT_EQ(CursorShape.width, 2);
            EXPECT_EQ(CursorShape.argb, (std::vector<uint32_t>{0xFF010203u, 0xFF040506u}));
        }
}

// A shape of no pixels carries no bytes however wide it says it is: it hides the cursor and the
// update goes on (it must not wait for bytes that never come).
TEST_F(CursorShapeTest, EmptyShapesOfAnyWidthHideTheCursor) {
    for (int32_t encoding : {kEncodingCursor, kEncodingXCursor})
        for (auto size : {std::pair{300, 0}, std::pair{0, 65535}, std::pair{0, 0}}) {
            StartSession(64, 48);
            Bytes stream = UpdateHeader(2);
            Append(stream, RectHead(0, 0, uint16_t(size.first), uint16_t(size.second), encoding));
            Append(stream, RectHead(0, 0, 1, 1, 0));
            U8(stream, 9);
            Feeder feeder;
            feeder.Feed(stream);
            EXPECT_EQ(feeder.Buffered(), 0u) << encoding << " " << size.first << "x" << size.second;
            EXPECT_EQ(UpdateParser.UpdateState, MessageStart);
            EXPECT_TRUE(CursorShape.present);
            EXPECT_TRUE(CursorShape.argb.empty());
            EXPECT_FALSE(CursorShape.tooLargeShown);
            EXPECT_EQ(SurfaceIndices()[0], 9);
        }
}

// The overlay sits with its hot spot on the pointer, clipped to the view; moving it repaints
// where it was and where it is.
TEST_F(CursorShapeTest, OverlayFollowsThePointer) {
    Bytes stream = UpdateHeader(1);
    Append(stream, RectHead(3, 2, 8, 4, kEncodingXCursor));
    Append(stream, Bytes(6 + 8, 0xFF));
    Feeder feeder;
    feeder.Feed(stream);
    EXPECT_TRUE(CursorOverlayRect().Empty()); // no pointer yet
    TakeUpdate();
    MoveCursorOverlay(100, 50);
    const plat::Rect at{97, 48, 105, 52};
    EXPECT_EQ(Box(CursorOverlayRect()), Box(at));
    EXPECT_EQ(Box(TakeUpdate()), Box(at));
    MoveCursorOverlay(101, 50);
    EXPECT_EQ(Box(TakeUpdate()), Box({97, 48, 106, 52}));
    MoveCursorOverlay(1, 1);
    EXPECT_EQ(Box(CursorOverlayRect()), Box({0, 0, 6, 3}));
    TakeUpdate();
    ResetCursorShape();
    EXPECT_EQ(Box(TakeUpdate()), Box({0, 0, 6, 3})); // the overlay's area repainted
    EXPECT_FALSE(CursorShape.present);
    EXPECT_TRUE(CursorOverlayRect().Empty());
}

// "cursor" 1 appends both shape encodings to whatever list the session asks for; 0 leaves the
// list as it was.
TEST_F(CursorShapeTest, EncodingsAsked) {
    struct ListCase {
        std::vector<int32_t> option;
        int32_t colours, cursor;
        std::vector<int32_t> want;
    };
    std::vector<int32_t> plain(kDefaultEncodings, kDefaultEncodings + std::size(kDefaultEncodings));
    std::vector<int32_t> withCursor = plain;
    withCursor.push_back(-239), withCursor.push_back(-240);
    const ListCase cases[] = {
        {{}, 8, 0, plain},
        {{}, 8, 1, withCursor},
        {{16, 0}, 8, 1, {16, 0, -239, -240}},
        {{0, -240}, 8, 1, {0, -240, -239}},
        {{0, -239}, 8, 0, {0, -239}},
    };
    const auto saved = Options.encodings;
    for (const ListCase& c : cases) {
        Options.encodings = c.option;
        RfbSession.Colours = c.colours;
        Config.LocalCursor = c.cursor;
        int32_t list[kMaxEncodings] = {};
        const int32_t n = ChooseEncodings(list);
        EXPECT_EQ(std::vector<int32_t>(list, list + n), c.want) << "cursor " << c.cursor;
    }
    Options.encodings = saved;
    Config.LocalCursor = 0;
    RfbSession.Colours = 8;
}

} // namespace
