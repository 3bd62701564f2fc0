// Rectangles larger than the receive buffer (a busy screen sent as one ZRLE, Zlib or Hextile
// rectangle): decoded as their bytes arrive, with the same picture as the data says, no
// message box, and the session going on; and the boundary where a rectangle just fits.
#include <gtest/gtest.h>

#include <atomic>

#include "decoder_stage.h"
#include "rfb/handshake.h"

namespace {

using namespace dectest;

// A fixed pseudo-random sequence (noise that zlib cannot shrink).
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed) {}
    uint8_t Next() {
        state = state * 1664525u + 1013904223u;
        return uint8_t(state >> 24);
    }
};

constexpr uint16_t kW = 1024, kH = 768;

// ZRLE tiles of a 1024 x 768 screen, mostly raw noise with some solid, RLE and packed tiles;
// expected receives the picture.
Bytes ZrleScreen(Bytes& expected, uint32_t seed) {
    Noise noise(seed);
    expected.assign(size_t(kW) * kH, 0);
    Bytes tiles;
    int32_t n = 0;
    for (int32_t ty = 0; ty < kH; ty += 64)
        for (int32_t tx = 0; tx < kW; tx += 64, ++n) {
            auto set = [&](int32_t i, int32_t j, uint8_t v) { expected[size_t(ty + j) * kW + tx + i] = v; };
            if (n % 7 == 3) { // solid
                const uint8_t v = noise.Next();
                Append(tiles, {1, v});
                for (int32_t j = 0; j < 64; ++j)
                    for (int32_t i = 0; i < 64; ++i) set(i, j, v);
            } else if (n % 7 == 5) { // plain RLE: rows of two runs of 32
                tiles.push_back(128);
                for (int32_t j = 0; j < 64; ++j)
                    for (int32_t half = 0; half < 2; ++half) {
                        const uint8_t v = noise.Next();
                        Append(tiles, {v, 31});
                        for (int32_t i = 0; i < 32; ++i) set(32 * half + i, j, v);
                    }
            } else if (n % 7 == 6) { // packed palette of 4
                const uint8_t pal[4] = {noise.Next(), noise.Next(), noise.Next(), noise.Next()};
                Append(tiles, {4, pal[0], pal[1], pal[2], pal[3]});
                for (int32_t j = 0; j < 64; ++j)
                    for (int32_t byte = 0; byte < 16; ++byte) {
                        const uint8_t b = noise.Next();
                        tiles.push_back(b);
                        for (int32_t k = 0; k < 4; ++k) set(byte * 4 + k, j, pal[(b >> (6 - 2 * k)) & 3]);
                    }
            } else { // raw noise
                tiles.push_back(0);
                for (int32_t j = 0; j < 64; ++j)
                    for (int32_t i = 0; i < 64; ++i) {
                        const uint8_t v = noise.Next();
                        tiles.push_back(v);
                        set(i, j, v);
                    }
            }
        }
    return tiles;
}

// Hextile tiles of a 1024 x 768 screen: raw noise, background-only tiles that rely on the
// previous background, plain subrectangles that rely on the previous foreground, coloured ones.
Bytes HextileScreen(Bytes& expected, uint32_t seed) {
    Noise noise(seed);
    expected.assign(size_t(kW) * kH, 0);
    Bytes data;
    uint8_t bg = 0, fg = 0;
    int32_t n = 0;
    for (int32_t ty = 0; ty < kH; ty += 16)
        for (int32_t tx = 0; tx < kW; tx += 16, ++n) {
            auto fill = [&](int32_t x, int32_t y, int32_t w, int32_t h, uint8_t v) {
                for (int32_t j = y; j < y + h && ty + j < kH; ++j)
                    for (int32_t i = x; i < x + w && tx + i < kW; ++i)
                        expected[size_t(ty + j) * kW + tx + i] = v;
            };
            switch (n % 7) {
            case 0:
                bg = noise.Next();
                Append(data, {2, bg});
                fill(0, 0, 16, 16, bg);
                break;
            case 1:
                data.push_back(0);
                fill(0, 0, 16, 16, bg);
                break;
            case 2: { // coloured subrectangles; the last one's colour becomes the foreground
                const int32_t count = 1 + noise.Next() % 85;
                Append(data, {8 | 16, uint8_t(count)});
                fill(0, 0, 16, 16, bg);
                for (int32_t k = 0; k < count; ++k) {
                    const uint8_t v = noise.Next(), xy = noise.Next(), wh = noise.Next();
                    Append(data, {v, xy, wh});
                    fill(xy >> 4, xy & 15, (wh >> 4) + 1, (wh & 15) + 1, v);
                    fg = v;
                }
                break;
            }
            case 3: { // plain subrectangles in the foreground
                const int32_t count = noise.Next() % 129;
                Append(data, {8, uint8_t(count)});
                fill(0, 0, 16, 16, bg);
                for (int32_t k = 0; k < count; ++k) {
                    const uint8_t xy = noise.Next(), wh = uint8_t(noise.Next() & 0x33);
                    Append(data, {xy, wh});
                    fill(xy >> 4, xy & 15, (wh >> 4) + 1, (wh & 15) + 1, fg);
                }
                break;
            }
            default:
                data.push_back(1);
                for (int32_t j = 0; j < 16; ++j)
                    for (int32_t i = 0; i < 16; ++i) {
                        const uint8_t v = noise.Next();
                        data.push_back(v);
                        fill(i, j, 1, 1, v);
                    }
            }
        }
    return data;
}

// Subrectangles that reach past a tile are drawn over by the next tiles: the expected
// picture above follows the same order, so it is exact.

class LargeRect : public DecoderTest, public testing::WithParamInterface<size_t> {};

// One update: the large rectangle, then a small Raw one; then another update.
Bytes Around(const Bytes& header, const Bytes& data) {
    Bytes stream = UpdateHeader(2);
    Append(stream, header);
    Append(stream, data);
    Append(stream, RectHead(0, 0, 2, 1, 0));
    Append(stream, {201, 202});
    Append(stream, UpdateHeader(0));
    return stream;
}

void ExpectScreen(const Bytes& expected) {
    Bytes s = SurfaceIndices();
    ASSERT_EQ(s.size(), expected.size());
    EXPECT_EQ(s[0], 201);
    EXPECT_EQ(s[1], 202);
    size_t wrong = 0;
    for (size_t i = 2; i < s.size(); ++i) wrong += s[i] != expected[i];
    EXPECT_EQ(wrong, 0u);
}

TEST_P(LargeRect, ZrleDecodedAsItArrives) {
    StartSession(kW, kH);
    Bytes expected;
    Compressor z(1);
    Bytes data = z.Rect(ZrleScreen(expected, 7));
    ASSERT_GT(data.size(), size_t(kServerMessageLimit));
    Bytes stream = Around(RectHead(0, 0, kW, kH, 16), data);
    BoxCapture boxes;
    Feeder f;
    f.FeedInChunks(stream, GetParam());
    EXPECT_EQ(Count(boxes.Take(), "message box"), 0);
    EXPECT_EQ(f.Buffered(), 0u);
    EXPECT_EQ(EncodingCounters[CounterZrle], 1);
    EXPECT_EQ(EncodingCounters[CounterRaw], 1);
    EXPECT_EQ(RfbSession.UpdateRequestDue, 1);
    ExpectScreen(expected);
}

TEST_P(LargeRect, ZlibDecodedAsItArrives) {
    StartSession(kW, kH);
    Noise noise(3);
    Bytes pixels(size_t(kW) * kH);
    for (uint8_t& p : pixels) p = noise.Next();
    Compressor z;
    Bytes data = z.Rect(pixels);
    ASSERT_GT(data.size(), size_t(kServerMessageLimit));
    Bytes stream = Around(RectHead(0, 0, kW, kH, 6), data);
    BoxCapture boxes;
    Feeder f;
    f.FeedInChunks(stream, GetParam());
    EXPECT_EQ(Count(boxes.Take(), "message box"), 0);
    EXPECT_EQ(f.Buffered(), 0u);
    EXPECT_EQ(EncodingCounters[CounterZlib], 1);
    ExpectScreen(pixels);
}

TEST_P(LargeRect, HextileDecodedAsItArrives) {
    StartSession(kW, kH);
    Bytes expected;
    Bytes data = HextileScreen(expected, 11);
    ASSERT_GT(data.size(), size_t(kServerMessageLimit));
    Bytes stream = Around(RectHead(0, 0, kW, kH, 5), data);
    BoxCapture boxes;
    Feeder f;
    f.FeedInChunks(stream, GetParam());
    EXPECT_EQ(Count(boxes.Take(), "message box"), 0);
    EXPECT_EQ(f.Buffered(), 0u);
    EXPECT_EQ(EncodingCounters[CounterHextile], 1);
    EXPECT_FALSE(RepaintDeferred);
    ExpectScreen(expected);
}

INSTANTIATE_TEST_SUITE_P(Chunks, LargeRect,
                         testing::Values(size_t(1) << 20, size_t(327679), size_t(65536), size_t(4093),
                                         size_t(257), size_t(1)));

// The same screens through the session's own RfbReceive, in socket-sized chunks.
TEST_F(LargeRect, ThroughRfbReceive) {
    StartSession(kW, kH);
    Bytes expected;
    Compressor z(1);
    Bytes stream = Around(RectHead(0, 0, kW, kH, 16), z.Rect(ZrleScreen(expected, 5)));
    Bytes hextileExpected;
    Append(stream, UpdateHeader(1));
    Append(stream, RectHead(0, 0, kW, kH, 5));
    Append(stream, HextileScreen(hextileExpected, 9));
    std::atomic<int32_t> handoff{0};
    for (size_t at = 0; at < stream.size(); at += 200000) {
        RfbReceive(stream.data() + at, int32_t(std::min<size_t>(200000, stream.size() - at)), handoff);
        ASSERT_EQ(RfbSession.State, RfbState::Running);
    }
    EXPECT_EQ(RfbSession.FillCount, 0);
    EXPECT_EQ(EncodingCounters[CounterZrle], 1);
    EXPECT_EQ(EncodingCounters[CounterHextile], 1);
    EXPECT_EQ(SurfaceIndices(), hextileExpected);
}

// Stored (uncompressed) deflate data of exactly `length` bytes from a fresh stream.
Bytes StoredOfLength(size_t length, Bytes payloadStart) {
    size_t n = length;
    for (int32_t attempt = 0; attempt < 200 && n > 0; ++attempt) {
        Compressor z(0);
        Bytes inflated = payloadStart;
        inflated.resize(n, 0);
        Bytes c = z.Compress(inflated);
        if (c.size() == length) return c;
        n = c.size() > length ? n - std::min(n, c.size() - length) : n + (length - c.size());
        if (c.size() > length && c.size() - length < 5) --n;
    }
    return {};
}

// A ZRLE rectangle whose data is exactly the receive limit is decoded whole, the way every
// rectangle that fits is; one byte more and it is decoded as it arrives. Both draw the same.
TEST_F(LargeRect, ZrleAtTheLimit) {
    for (int32_t extra : {0, 1}) {
        StartSession(64, 64);
        Bytes compressed = StoredOfLength(size_t(kServerMessageLimit - 4 + extra), Bytes{1, 42});
        ASSERT_EQ(compressed.size(), size_t(kServerMessageLimit - 4 + extra));
        Bytes stream = UpdateHeader(1);
        Append(stream, RectHead(0, 0, 64, 64, 16));
        U32(stream, uint32_t(compressed.size()));
        Append(stream, compressed);
        Feeder f;
        f.FeedInChunks(stream, 100000);
        EXPECT_EQ(f.Buffered(), 0u) << extra;
        EXPECT_EQ(EncodingCounters[CounterZrle], 1) << extra;
        EXPECT_EQ(SurfaceIndices()[63 * 64 + 63], 42) << extra;
        // The whole data was in the buffer at once only when it fitted.
        int32_t largest = 0;
        for (int32_t r : f.results) largest = std::max(largest, r);
        if (extra == 0) {
            EXPECT_EQ(largest, kServerMessageLimit);
        } else {
            EXPECT_LT(largest, kServerMessageLimit);
        }
    }
}

} // namespace

namespace {

using namespace dectest;

// The decoder state released while a large rectangle is still arriving (the connection was
// lost): what follows is not drawn and nothing is read or written out of place.
TEST_F(LargeRect, ReleasedUnderAStreamedRectangle) {
    for (int32_t encoding : {6, 16}) {
        StartSession(kW, kH);
        Noise noise(1);
        Bytes pixels(size_t(kW) * kH);
        for (uint8_t& p : pixels) p = noise.Next();
        Bytes tiles;
        for (int32_t t = 0; t < 16 * 12; ++t) {
            tiles.push_back(0);
            tiles.insert(tiles.end(), pixels.begin() + t * 4096, pixels.begin() + (t + 1) * 4096);
        }
        Compressor z;
        Bytes stream = UpdateHeader(1);
        Append(stream, RectHead(0, 0, kW, kH, encoding));
        Append(stream, z.Rect(encoding == 6 ? pixels : tiles));
        Feeder f;
        f.Feed(stream.data(), 400000);
        ASSERT_TRUE(UpdateParser.stream.active);
        ReleaseDecoderState();
        f.Feed(stream.data() + 400000, stream.size() - 400000);
        EXPECT_EQ(f.Buffered(), 0u);
        EXPECT_EQ(RfbSession.UpdateRequestDue, 1);
    }
}

} // namespace
