// Hextile: tile geometry, raw tiles, background and foreground carried from tile to tile,
// coloured and plain subrectangles, the 85/128 limits, and the same picture however the data
// is split. Each case is hand-built data with its expected pixels.
#include <gtest/gtest.h>

#include <functional>

#include "decoder_stage.h"

namespace {

using namespace dectest;

constexpr uint8_t kRaw = 1, kBg = 2, kFg = 4, kAny = 8, kColoured = 16;

// An expected picture: indices of a width x height framebuffer.
struct Picture {
    int32_t width, height;
    Bytes pixels;
    Picture(int32_t w, int32_t h) : width(w), height(h), pixels(size_t(w) * size_t(h), 0) {}
    void Fill(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t v) {
        for (int32_t j = y; j < y + h && j < height; ++j)
            for (int32_t i = x; i < x + w && i < width; ++i) pixels[size_t(j) * width + i] = v;
    }
};

struct HextileCase {
    const char* name;
    int32_t frameW, frameH;
    uint16_t x, y, w, h;
    std::function<Bytes()> data;
    std::function<Picture()> expected;
};

// Raw pixel value of framebuffer (x, y) in the raw-tile cases.
uint8_t RawValue(int32_t x, int32_t y) {
    return uint8_t(1 + (x * 3 + y * 5) % 250);
}

Bytes RawTile(int32_t tx, int32_t ty, int32_t tw, int32_t th) {
    Bytes b = {kRaw};
    for (int32_t j = 0; j < th; ++j)
        for (int32_t i = 0; i < tw; ++i) b.push_back(RawValue(tx + i, ty + j));
    return b;
}

const HextileCase kCases[] = {
    {"forty by twenty is six raw tiles of 16, 16 and 8 columns, 16 and 4 rows", 48, 24, 2, 3, 40, 20,
     [] {
         Bytes b;
         for (int32_t ty : {3, 19})
             for (int32_t tx : {2, 18, 34}) Append(b, RawTile(tx, ty, tx == 34 ? 8 : 16, ty == 19 ? 4 : 16));
         return b;
     },
     [] {
         Picture p(48, 24);
         for (int32_t y = 3; y < 23; ++y)
             for (int32_t x = 2; x < 42; ++x) p.pixels[size_t(y) * 48 + x] = RawValue(x, y);
         return p;
     }},
    {"subencoding 0 takes the previous tile's background", 32, 16, 0, 0, 32, 16,
     [] {
         return Bytes{kBg, 7, 0};
     },
     [] {
         Picture p(32, 16);
         p.Fill(0, 0, 32, 16, 7);
         return p;
     }},
    {"a raw tile leaves the background as it was", 48, 16, 0, 0, 48, 16,
     [] {
         Bytes b = {kBg, 9};
         Append(b, RawTile(16, 0, 16, 16));
         b.push_back(0);
         return b;
     },
     [] {
         Picture p(48, 16);
         p.Fill(0, 0, 16, 16, 9);
         for (int32_t y = 0; y < 16; ++y)
             for (int32_t x = 16; x < 32; ++x) p.pixels[size_t(y) * 48 + x] = RawValue(x, y);
         p.Fill(32, 0, 16, 16, 9);
         return p;
     }},
    {"the last coloured subrectangle becomes the foreground", 32, 16, 0, 0, 32, 16,
     [] {
         return Bytes{kBg | kAny | kColoured,
                      1,
                      2,
                      5,
                      0x00,
                      0x00,
                      6,
                      0x11,
                      0x11, // two coloured
                      kAny,
                      1,
                      0x22,
                      0x10}; // plain, no foreground
     },
     [] {
         Picture p(32, 16);
         p.Fill(0, 0, 32, 16, 1);
         p.Fill(0, 0, 1, 1, 5);
         p.Fill(1, 1, 2, 2, 6);
         p.Fill(16 + 2, 2, 2, 1, 6);
         return p;
     }},
    {"subrectangle bytes 0x37, 0x21: offset (3, 7), size 3 x 2", 16, 16, 0, 0, 16, 16,
     [] { return Bytes{kBg | kFg | kAny, 4, 8, 1, 0x37, 0x21}; },
     [] {
         Picture p(16, 16);
         p.Fill(0, 0, 16, 16, 4);
         p.Fill(3, 7, 3, 2, 8);
         return p;
     }},
    {"later subrectangles paint over earlier ones", 16, 16, 0, 0, 16, 16,
     [] { return Bytes{kBg | kAny | kColoured, 3, 2, 10, 0x00, 0x33, 11, 0x11, 0x11}; },
     [] {
         Picture p(16, 16);
         p.Fill(0, 0, 16, 16, 3);
         p.Fill(0, 0, 4, 4, 10);
         p.Fill(1, 1, 2, 2, 11);
         return p;
     }},
    {"subrectangles are not clipped to their tile", 40, 20, 0, 0, 16, 16,
     [] { return Bytes{kBg | kFg | kAny, 2, 3, 1, 0xFF, 0xFF}; },
     [] {
         Picture p(40, 20);
         p.Fill(0, 0, 16, 16, 2);
         p.Fill(15, 15, 16, 16, 3);
         return p;
     }},
    {"85 coloured subrectangles are decoded", 16, 16, 0, 0, 16, 16,
     [] {
         Bytes b = {kBg | kAny | kColoured, 1, 85};
         for (int32_t i = 0; i < 85; ++i)
             Append(b, {uint8_t(100 + i), uint8_t(((i % 16) << 4) | (i / 16)), 0x00});
         return b;
     },
     [] {
         Picture p(16, 16);
         p.Fill(0, 0, 16, 16, 1);
         for (int32_t i = 0; i < 85; ++i) p.Fill(i % 16, i / 16, 1, 1, uint8_t(100 + i));
         return p;
     }},
    {"128 plain subrectangles are decoded", 16, 16, 0, 0, 16, 16,
     [] {
         Bytes b = {kBg | kFg | kAny, 1, 2, 128};
         for (int32_t i = 0; i < 128; ++i) Append(b, {uint8_t(((i % 16) << 4) | (i / 16)), 0x00});
         return b;
     },
     [] {
         Picture p(16, 16);
         p.Fill(0, 0, 16, 16, 2);
         p.Fill(0, 8, 16, 8, 1);
         return p;
     }},
    {"bits 5 to 7 of the subencoding are ignored", 16, 16, 0, 0, 16, 16,
     [] { return Bytes{0xE0 | kBg | kFg | kAny, 4, 5, 1, 0x00, 0xFF}; },
     [] {
         Picture p(16, 16);
         p.Fill(0, 0, 16, 16, 5);
         return p;
     }},
    {"a partial last tile of 1 x 1", 17, 17, 0, 0, 17, 17,
     [] {
         return Bytes{kBg,  1, // 16 x 16
                      kBg,  2, // 1 x 16
                      kBg,  3, // 16 x 1
                      kRaw, 4};
     },
     [] {
         Picture p(17, 17);
         p.Fill(0, 0, 16, 16, 1);
         p.Fill(16, 0, 1, 16, 2);
         p.Fill(0, 16, 16, 1, 3);
         p.Fill(16, 16, 1, 1, 4);
         return p;
     }},
};

using HextileCases = DecoderCases<HextileCase>;

TEST_P(HextileCases, SamePictureInEveryFeed) {
    const HextileCase& c = GetParam();
    Bytes stream = UpdateHeader(1);
    Append(stream, RectHead(c.x, c.y, c.w, c.h, 5));
    Append(stream, c.data());
    Bytes picture = SameInEveryFeed(uint16_t(c.frameW), uint16_t(c.frameH), stream, [](const char* how) {
        EXPECT_EQ(EncodingCounters[CounterHextile], 1) << how;
        EXPECT_EQ(RfbSession.UpdateRequestDue, 1) << how;
        EXPECT_FALSE(RepaintDeferred) << how;
    });
    Picture expected = c.expected();
    ASSERT_EQ(picture.size(), expected.pixels.size());
    for (int32_t y = 0; y < expected.height; ++y)
        for (int32_t x = 0; x < expected.width; ++x)
            ASSERT_EQ(picture[size_t(y) * expected.width + x],
                      expected.pixels[size_t(y) * expected.width + x])
                << "at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Tables, HextileCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HextileCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(uint8_t(*p)) ? *p : '_';
                             return name;
                         });

using Hextile = DecoderTest;

TEST_F(Hextile, TooManySubrectanglesIsWrong) {
    struct {
        uint8_t subencoding;
        int32_t count, each;
    } cases[] = {
        {kBg | kAny | kColoured, 86, 3}, {kBg | kFg | kAny, 129, 2}, {kBg | kAny | kColoured, 255, 3}};
    for (const auto& c : cases) {
        StartSession(32, 16);
        Bytes stream = UpdateHeader(1);
        Append(stream, RectHead(0, 0, 32, 16, 5));
        Append(stream, {kBg, 6}); // first tile fine
        Append(stream, {c.subencoding, 1});
        if (c.subencoding & kFg) stream.push_back(2);
        stream.push_back(uint8_t(c.count));
        stream.resize(stream.size() + size_t(c.count * c.each), 0);
        BoxCapture boxes;
        Feeder f;
        f.Feed(stream);
        std::string text = boxes.Take();
        EXPECT_EQ(Count(text, "message box \"Error\": Hextile encoding is wrong"), 1) << text;
        EXPECT_EQ(f.Buffered(), 0u);
        EXPECT_EQ(UpdateParser.UpdateState, RectData);
        EXPECT_EQ(EncodingCounters[CounterHextile], 0);
        EXPECT_FALSE(RepaintDeferred);
        EXPECT_EQ(SurfaceIndices()[0], 6); // the first tile stays drawn
        // The next chunk is this rectangle's data again, from its first tile.
        f.Feed(Bytes{kBg, 3, 0});
        EXPECT_EQ(EncodingCounters[CounterHextile], 1);
        EXPECT_EQ(SurfaceIndices()[20], 3);
    }
}

// Data in two chunks: the first tiles are drawn after the first chunk, all after the second;
// one repaint of the whole view follows each attempt.
TEST_F(Hextile, TwoChunksDrawTheFirstPartEarly) {
    Bytes stream = UpdateHeader(1);
    Append(stream, RectHead(0, 0, 48, 16, 5));
    Append(stream, {kBg, 1, kBg, 2, kBg | kFg | kAny, 3, 4, 1, 0x00, 0x00});
    Feeder f;
    f.Feed(stream.data(), stream.size() - 3);
    EXPECT_EQ(EncodingCounters[CounterHextile], 0);
    EXPECT_FALSE(RepaintDeferred);
    Bytes s = SurfaceIndices();
    EXPECT_EQ(s[0], 1);
    EXPECT_EQ(s[16], 2);
    plat::Rect r = TakeUpdate();
    EXPECT_EQ(r.right, 2000); // the whole view
    f.Feed(stream.data() + stream.size() - 3, 3);
    s = SurfaceIndices();
    EXPECT_EQ(s[32], 4);
    EXPECT_EQ(s[33], 3);
    EXPECT_EQ(EncodingCounters[CounterHextile], 1);
    EXPECT_EQ(f.Buffered(), 0u);
}

} // namespace
