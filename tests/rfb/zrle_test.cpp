// ZRLE: tile geometry, every subencoding, run lengths, packed indices, malformed tiles, data
// beyond the tiles, and the same picture however the compressed bytes are split.
#include <gtest/gtest.h>

#include <functional>

#include "decoder_stage.h"

namespace {

using namespace dectest;

struct Picture {
    int32_t width, height;
    Bytes pixels;
    Picture(int32_t w, int32_t h) : width(w), height(h), pixels(size_t(w) * size_t(h), 0) {}
    void Fill(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t v) {
        for (int32_t j = y; j < y + h && j < height; ++j)
            for (int32_t i = x; i < x + w && i < width; ++i) pixels[size_t(j) * width + i] = v;
    }
    void Set(int32_t x, int32_t y, uint8_t v) { pixels[size_t(y) * width + x] = v; }
};

uint8_t RawValue(int32_t x, int32_t y) {
    return uint8_t(1 + (x * 7 + y * 3) % 251);
}

Bytes RawTile(int32_t tx, int32_t ty, int32_t tw, int32_t th) {
    Bytes b = {0};
    for (int32_t j = 0; j < th; ++j)
        for (int32_t i = 0; i < tw; ++i) b.push_back(RawValue(tx + i, ty + j));
    return b;
}

struct ZrleCase {
    const char* name;
    int32_t frameW, frameH;
    uint16_t x, y, w, h;
    std::function<Bytes()> tiles; // the inflated data
    std::function<Picture()> expected;
};

const ZrleCase kCases[] = {
    {"100 x 70 is tiles of 64 x 64, 36 x 64, 64 x 6 and 36 x 6", 104, 72, 1, 2, 100, 70,
     [] {
         Bytes b;
         Append(b, RawTile(1, 2, 64, 64));
         Append(b, RawTile(65, 2, 36, 64));
         Append(b, RawTile(1, 66, 64, 6));
         Append(b, RawTile(65, 66, 36, 6));
         return b;
     },
     [] {
         Picture p(104, 72);
         for (int32_t y = 2; y < 72; ++y)
             for (int32_t x = 1; x < 101; ++x) p.Set(x, y, RawValue(x, y));
         return p;
     }},
    {"solid tiles, subencodings 1 and 129", 128, 8, 0, 0, 128, 8,
     [] {
         return Bytes{1, 9, 129, 17};
     },
     [] {
         Picture p(128, 8);
         p.Fill(0, 0, 64, 8, 9);
         p.Fill(64, 0, 64, 8, 17);
         return p;
     }},
    {"palette of 3 in a tile 5 wide: 2 bits, 2 bytes a row", 5, 2, 0, 0, 5, 2,
     [] {
         // indices row 0: 0 1 2 1 0 -> 00 01 10 01 | 00 padding; row 1: 2 2 2 2 1
         return Bytes{3, 10, 20, 30, 0x19, 0x00, 0xAA, 0x40};
     },
     [] {
         Picture p(5, 2);
         const uint8_t v[10] = {10, 20, 30, 20, 10, 30, 30, 30, 30, 20};
         for (int32_t i = 0; i < 10; ++i) p.pixels[size_t(i)] = v[i];
         return p;
     }},
    {"palette of 2: 1 bit", 10, 1, 0, 0, 10, 1,
     [] {
         return Bytes{2, 4, 5, 0xA5, 0x80};
     },
     [] {
         Picture p(10, 1);
         const uint8_t v[10] = {5, 4, 5, 4, 4, 5, 4, 5, 5, 4};
         for (int32_t i = 0; i < 10; ++i) p.pixels[size_t(i)] = v[i];
         return p;
     }},
    {"palette of 16: 4 bits", 3, 1, 0, 0, 3, 1,
     [] {
         Bytes b = {16};
         for (uint8_t i = 0; i < 16; ++i) b.push_back(uint8_t(100 + i));
         Append(b, {0xF0, 0x70});
         return b;
     },
     [] {
         Picture p(3, 1);
         p.pixels = {115, 100, 107};
         return p;
     }},
    {"palette of 17: 8 bits", 2, 2, 0, 0, 2, 2,
     [] {
         Bytes b = {17};
         for (uint8_t i = 0; i < 17; ++i) b.push_back(uint8_t(50 + i));
         Append(b, {16, 0, 3, 9});
         return b;
     },
     [] {
         Picture p(2, 2);
         p.pixels = {66, 50, 53, 59};
         return p;
     }},
    {"plain RLE run of 255, 255, 10 is 521", 64, 9, 0, 0, 64, 9,
     [] { return Bytes{128, 7, 255, 255, 10, 8, 54}; }, // 521 + 55 = 576 = 64 x 9
     [] {
         Picture p(64, 9);
         for (int32_t i = 0; i < 576; ++i) p.pixels[size_t(i)] = i < 521 ? 7 : 8;
         return p;
     }},
    {"palette RLE: 0x05 is one pixel of entry 5, 0x85 3 is four", 5, 2, 0, 0, 5, 2,
     [] { return Bytes{128 + 6, 10, 11, 12, 13, 14, 15, 0x05, 0x85, 3, 0x80, 3, 0x01}; },
     [] {
         Picture p(5, 2);
         p.pixels = {15, 15, 15, 15, 15, 10, 10, 10, 10, 11};
         return p;
     }},
    {"runs continue across rows of the tile", 3, 3, 0, 0, 3, 3,
     [] {
         return Bytes{128, 1, 3, 2, 4};
     },
     [] {
         Picture p(3, 3);
         p.pixels = {1, 1, 1, 1, 2, 2, 2, 2, 2};
         return p;
     }},
    {"an empty rectangle has no tiles", 8, 8, 3, 3, 0, 5, [] { return Bytes{}; },
     [] { return Picture(8, 8); }},
};

using ZrleCases = DecoderCases<ZrleCase>;

void ExpectPicture(const Bytes& picture, const Picture& expected) {
    ASSERT_EQ(picture.size(), expected.pixels.size());
    for (int32_t y = 0; y < expected.height; ++y)
        for (int32_t x = 0; x < expected.width; ++x)
            ASSERT_EQ(picture[size_t(y) * expected.width + x],
                      expected.pixels[size_t(y) * expected.width + x])
                << "at " << x << "," << y;
}

TEST_P(ZrleCases, SamePictureInEveryFeed) {
    const ZrleCase& c = GetParam();
    Compressor z;
    Bytes stream = UpdateHeader(1);
    Append(stream, RectHead(c.x, c.y, c.w, c.h, 16));
    Append(stream, z.Rect(c.tiles()));
    Bytes picture = SameInEveryFeed(uint16_t(c.frameW), uint16_t(c.frameH), stream, [](const char* how) {
        EXPECT_EQ(EncodingCounters[CounterZrle], 1) << how;
        EXPECT_EQ(RfbSession.UpdateRequestDue, 1) << how;
    });
    ExpectPicture(picture, c.expected());
}

INSTANTIATE_TEST_SUITE_P(Tables, ZrleCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ZrleCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(uint8_t(*p)) ? *p : '_';
                             return name;
                         });

// Malformed tiles: the rectangle is abandoned after the tiles before the bad one, and the next
// rectangle of the same stream is drawn (the stream kept step).
struct BadCase {
    const char* name;
    std::function<Bytes()> badTile; // the second tile of a 128 x 64 rectangle
};
Bytes With255s(Bytes b, int32_t count, Bytes tail) {
    b.resize(b.size() + size_t(count), 255);
    Append(b, tail);
    return b;
}
const BadCase kBadCases[] = {
    {"plain run past the end of its tile",
     [] {
         return With255s({128, 4}, 17, {0});
     }},
    {"palette RLE run past its tile",
     [] {
         return With255s({130, 1, 2, 0x81}, 17, {0});
     }},
    {"palette RLE index beyond the palette",
     [] {
         return Bytes{131, 1, 2, 3, 0x03};
     }},
    {"packed index beyond the palette",
     [] {
         return With255s({3, 1, 2, 3}, 1024, {});
     }},
    {"tile cut short by the end of the data",
     [] {
         return Bytes{0, 1, 2, 3};
     }},
    {"palette cut short",
     [] {
         return Bytes{127, 1, 2};
     }},
    {"run length cut short",
     [] {
         return Bytes{128, 4, 255};
     }},
    {"nothing after the subencoding", [] { return Bytes{128}; }},
    {"a run length written in 20,000 bytes",
     [] {
         return With255s({128, 4}, 20000, {});
     }},
};

using ZrleMalformed = DecoderCases<BadCase>;

TEST_P(ZrleMalformed, RectangleAbandonedSessionGoesOn) {
    Compressor z;
    Bytes stream = UpdateHeader(2);
    Append(stream, RectHead(0, 0, 128, 64, 16));
    Bytes tiles = {1, 9};
    Append(tiles, GetParam().badTile());
    Append(stream, z.Rect(tiles));
    Append(stream, RectHead(0, 0, 16, 16, 16));
    Append(stream, z.Rect(Bytes{1, 33}));
    BoxCapture boxes;
    Bytes picture = SameInEveryFeed(160, 64, stream, [](const char* how) {
        EXPECT_EQ(EncodingCounters[CounterZrle], 2) << how;
        EXPECT_EQ(RfbSession.UpdateRequestDue, 1) << how;
    });
    EXPECT_EQ(Count(boxes.Take(), "message box"), 0);
    Picture expected(160, 64);
    expected.Fill(0, 0, 64, 64, 9);
    expected.Fill(0, 0, 16, 16, 33);
    ExpectPicture(picture, expected);
}

INSTANTIATE_TEST_SUITE_P(Tables, ZrleMalformed, testing::ValuesIn(kBadCases),
                         [](const testing::TestParamInfo<BadCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(uint8_t(*p)) ? *p : '_';
                             return name;
                         });

using Zrle = DecoderTest;

// Inflated data far beyond the tiles (here 3 MB of zeros) is inflated and thrown away; the
// stream stays in step with the server for the next rectangle.
TEST_F(Zrle, InflatedDataBeyondTheTilesIsConsumed) {
    StartSession(64, 64);
    Compressor z;
    Bytes tiles = {1, 5};
    tiles.resize(tiles.size() + 3'000'000, 0);
    Bytes stream = UpdateHeader(2);
    Append(stream, RectHead(0, 0, 8, 8, 16));
    Append(stream, z.Rect(tiles));
    Append(stream, RectHead(8, 0, 8, 8, 16));
    Append(stream, z.Rect(Bytes{1, 6}));
    Feeder f;
    f.FeedInChunks(stream, 1000);
    Bytes s = SurfaceIndices();
    EXPECT_EQ(s[0], 5);
    EXPECT_EQ(s[8], 6);
    EXPECT_EQ(EncodingCounters[CounterZrle], 2);
}

// Tiles whose data exceeds width x height (one subencoding byte per raw tile, two bytes per
// pixel in run-length tiles) are all decoded.
TEST_F(Zrle, TileDataLargerThanThePixels) {
    StartSession(128, 64);
    Compressor z;
    Bytes tiles = {128 + 127};
    for (int32_t i = 0; i < 127; ++i) tiles.push_back(uint8_t(i + 1));
    for (int32_t i = 0; i < 64 * 64; ++i) Append(tiles, {uint8_t(0x80 | (i % 127)), 0});
    Append(tiles, RawTile(64, 0, 64, 64));
    ASSERT_GT(tiles.size(), size_t(128 * 64));
    Bytes stream = UpdateHeader(1);
    Append(stream, RectHead(0, 0, 128, 64, 16));
    Append(stream, z.Rect(tiles));
    Feeder f;
    f.FeedInChunks(stream, 4096);
    Bytes s = SurfaceIndices();
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) ASSERT_EQ(s[size_t(y) * 128 + x], (y * 64 + x) % 127 + 1);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 64; x < 128; ++x) ASSERT_EQ(s[size_t(y) * 128 + x], RawValue(x, y));
}

// A corrupt zlib stream draws nothing, keeps failing for later rectangles of the session, and
// the next session starts a fresh stream.
TEST_F(Zrle, CorruptStreamUntilTheSessionEnds) {
    StartSession(64, 64);
    Bytes stream = UpdateHeader(1);
    Append(stream, RectHead(0, 0, 8, 8, 16));
    U32(stream, 6);
    Append(stream, {0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF});
    Feeder f;
    f.Feed(stream);
    Compressor z;
    Bytes next = UpdateHeader(1);
    Append(next, RectHead(0, 0, 8, 8, 16));
    Append(next, z.Rect(Bytes{1, 7}));
    f.Feed(next);
    EXPECT_EQ(EncodingCounters[CounterZrle], 2);
    EXPECT_EQ(SurfaceIndices()[0], 0);
    EXPECT_EQ(f.Buffered(), 0u);
    // A new session: a fresh stream.
    ReleaseDecoderState();
    ResetUpdateParser();
    Feeder g;
    Compressor fresh;
    Bytes again = UpdateHeader(1);
    Append(again, RectHead(0, 0, 8, 8, 16));
    Append(again, fresh.Rect(Bytes{1, 7}));
    g.Feed(again);
    EXPECT_EQ(SurfaceIndices()[0], 7);
}

} // namespace
