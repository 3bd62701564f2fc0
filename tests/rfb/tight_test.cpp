// Tight at every pixel format: fill, the copy, palette and gradient filters, raw data under 12
// bytes, the four streams and their reset bits, JPEG, wrong data, and rectangles larger than the
// receive buffer; the same picture however the bytes arrive.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <functional>

#include "decoder_stage.h"
#include "pixel_formats.h"

namespace {

using namespace dectest;
using namespace pixtest;

// The four streams of a server.
struct TightServer {
    Compressor streams[4];
    // Basic compression of filtered data: raw under 12 bytes, else a compact length and zlib.
    void Data(Bytes& b, int32_t stream, const Bytes& filtered) {
        if (filtered.size() < 12) return Append(b, filtered);
        Bytes z = streams[stream].Compress(filtered);
        Compact(b, uint32_t(z.size()));
        Append(b, z);
    }
};

uint8_t Pattern(int32_t x, int32_t y) {
    return uint8_t((x * 5 + y * 11) % 64);
}

// The channels of colour k in the format's own ranges.
void Channels(const Format& f, int32_t k, int32_t c[3]) {
    c[0] = int32_t(Channel(k, f.rBits)), c[1] = int32_t(Channel(k / 4, f.gBits)),
    c[2] = int32_t(Channel(k / 16, f.bBits));
}

// Gradient-filtered Tight pixels of a w x h picture (true colour only).
Bytes GradientData(const Format& f, const Ids& p, int32_t x0, int32_t y0, int32_t w, int32_t h) {
    const int32_t max[3] = {(1 << f.rBits) - 1, (1 << f.gBits) - 1, (1 << f.bBits) - 1};
    Bytes out;
    auto at = [&](int32_t x, int32_t y, int32_t c[3]) {
        if (x < 0 || y < 0) {
            c[0] = c[1] = c[2] = 0;
            return;
        }
        Channels(f, p.id[size_t(y0 + y) * p.w + size_t(x0 + x)], c);
    };
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            int32_t v[3], l[3], u[3], ul[3], d[3];
            at(x, y, v), at(x - 1, y, l), at(x, y - 1, u), at(x - 1, y - 1, ul);
            for (int32_t k = 0; k < 3; ++k)
                d[k] = (v[k] - std::clamp(l[k] + u[k] - ul[k], 0, max[k])) & max[k];
            if (f.colours == 16) {
                const uint32_t px = uint32_t(d[0]) << 11 | uint32_t(d[1]) << 5 | uint32_t(d[2]);
                out.push_back(uint8_t(px)), out.push_back(uint8_t(px >> 8));
            } else {
                out.push_back(uint8_t(d[0])), out.push_back(uint8_t(d[1])), out.push_back(uint8_t(d[2]));
            }
        }
    return out;
}

struct TightCase {
    const char* name;
    int32_t w, h;
    bool trueColourOnly;
    std::function<Bytes(const Format&, Ids&)> build;
};

Bytes Head(uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
    return RectHead(x, y, w, h, 7);
}

const TightCase kCases[] = {
    {"fill", 20, 10, false,
     [](const Format& f, Ids& p) {
         Bytes b = UpdateHeader(2);
         Append(b, Head(1, 1, 12, 6)), b.push_back(0x80), f.TPixel(b, 63);
         Append(b, Head(5, 4, 15, 6)), b.push_back(0x80), f.TPixel(b, 0);
         p.Fill(1, 1, 12, 6, 63), p.Fill(5, 4, 15, 6, 0);
         return b;
     }},
    {"copy filter: raw under 12 bytes, then compressed on streams 0 and 2, a reset between", 30, 12, false,
     [](const Format& f, Ids& p) {
         TightServer s;
         Bytes b = UpdateHeader(4);
         Append(b, Head(0, 0, 2, 1)); // 2 pixels: under 12 bytes at every size
         b.push_back(0x00);
         Bytes raw;
         f.TPixel(raw, 42), f.TPixel(raw, 21);
         Append(b, raw);
         p.At(0, 0) = 42, p.At(1, 0) = 21;
         for (int32_t r = 0; r < 3; ++r) {
             const uint16_t x = uint16_t(r * 10), y = 2;
             const int32_t stream = r == 1 ? 2 : 0;
             Append(b, Head(x, y, 10, 10));
             uint8_t control = uint8_t(stream << 4);
             if (r == 2) { // stream 0 reset: the server starts it anew
                 control |= 1;
                 s.streams[0].~Compressor();
                 new (&s.streams[0]) Compressor();
             }
             b.push_back(control);
             Bytes filtered;
             for (int32_t j = 0; j < 10; ++j)
                 for (int32_t i = 0; i < 10; ++i) {
                     const uint8_t k = Pattern(x + i + r, y + j);
                     f.TPixel(filtered, k);
                     if (y + j < 12) p.At(x + i, y + j) = k;
                 }
             s.Data(b, stream, filtered);
         }
         return b;
     }},
    {"palette of 2 (1 bit a pixel, rows on a byte) and of 5, explicit filters on stream 1", 24, 8, false,
     [](const Format& f, Ids& p) {
         TightServer s;
         Bytes b = UpdateHeader(2);
         Append(b, Head(0, 0, 10, 4));
         b.push_back(0x50), b.push_back(1), b.push_back(1); // stream 1, explicit filter, palette, 2 colours
         f.TPixel(b, 5), f.TPixel(b, 58);
         Bytes bits;
         for (int32_t j = 0; j < 4; ++j) {
             uint16_t row = 0;
             for (int32_t i = 0; i < 10; ++i) {
                 const int32_t index = (i + j) % 3 == 0;
                 row |= uint16_t(index << (15 - i));
                 p.At(i, j) = index ? 58 : 5;
             }
             bits.push_back(uint8_t(row >> 8)), bits.push_back(uint8_t(row));
         }
         s.Data(b, 1, bits); // 8 bytes: raw
         Append(b, Head(10, 2, 14, 6));
         b.push_back(0x50), b.push_back(1), b.push_back(4);
         const uint8_t colours[5] = {0, 63, 21, 42, 17};
         for (uint8_t k : colours) f.TPixel(b, k);
         Bytes indices;
         for (int32_t j = 0; j < 6; ++j)
             for (int32_t i = 0; i < 14; ++i) {
                 const int32_t index = (i * 3 + j) % 5;
                 indices.push_back(uint8_t(index));
                 p.At(10 + i, 2 + j) = colours[index];
             }
         s.Data(b, 1, indices);
         return b;
     }},
    {"gradient filter on stream 3", 12, 9, true,
     [](const Format& f, Ids& p) {
         TightServer s;
         Ids picture(12, 9);
         for (int32_t j = 0; j < 9; ++j)
             for (int32_t i = 0; i < 12; ++i) picture.At(i, j) = Pattern(i, j);
         p = picture;
         Bytes b = UpdateHeader(1);
         Append(b, Head(0, 0, 12, 9));
         b.push_back(0x70), b.push_back(2);
         s.Data(b, 3, GradientData(f, picture, 0, 0, 12, 9));
         return b;
     }},
};

class TightFormats : public DecoderTest, public testing::WithParamInterface<std::tuple<Format, TightCase>> {};

TEST_P(TightFormats, SamePictureHoweverTheBytesArrive) {
    const auto& [f, c] = GetParam();
    if (c.trueColourOnly && f.colours == 8) GTEST_SKIP() << "true colour only";
    Ids picture(c.w, c.h);
    const Bytes stream = c.build(f, picture);
    const std::vector<uint32_t> expected = Expected(f, picture);
    for (size_t split = 0; split < stream.size(); split += split < 40 ? 1 : 7) {
        StartIn(f, c.w, c.h);
        BoxCapture boxes;
        Feeder feeder;
        if (split == 0) {
            feeder.Feed(stream);
        } else {
            feeder.Feed(stream.data(), split);
            feeder.Feed(stream.data() + split, stream.size() - split);
        }
        EXPECT_EQ(boxes.Take(), "");
        ASSERT_EQ(SurfaceColours(), expected) << f.name << ", split at " << split;
        EXPECT_EQ(feeder.Buffered(), 0u);
        EXPECT_EQ(RfbSession.UpdateRequestDue, 1);
    }
    StartIn(f, c.w, c.h);
    Feeder bytewise;
    bytewise.FeedInChunks(stream, 1);
    EXPECT_EQ(SurfaceColours(), expected) << f.name << ", one byte at a time";
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, TightFormats,
                         testing::Combine(testing::ValuesIn(kFormats), testing::ValuesIn(kCases)),
                         [](const auto& info) {
                             return "format" + std::to_string(std::get<0>(info.param).colours) + "_case" +
                                    std::to_string(info.index % std::size(kCases));
                         });

// A JPEG picture of a smooth gradient is drawn at its place, within JPEG's loss of the original.
TEST_F(DecoderTest, TightJpegIsDrawnIntoTheSurface) {
    for (const Format& f : {kFormats[1], kFormats[2]}) {
        StartIn(f, 40, 30);
        constexpr int32_t w = 24, h = 16, x0 = 5, y0 = 7;
        std::vector<uint8_t> rgb;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                rgb.push_back(uint8_t(x * 10)), rgb.push_back(uint8_t(y * 15)), rgb.push_back(128);
        tjhandle tj = tjInitCompress();
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        ASSERT_EQ(tjCompress2(tj, rgb.data(), w, w * 3, h, TJPF_RGB, &jpeg, &size, TJSAMP_444, 95, 0), 0);
        Bytes b = UpdateHeader(1);
        Append(b, RectHead(x0, y0, w, h, 7));
        b.push_back(0x90);
        Compact(b, uint32_t(size));
        b.insert(b.end(), jpeg, jpeg + size);
        tjFree(jpeg);
        tjDestroy(tj);
        BoxCapture boxes;
        Feeder feeder;
        feeder.FeedInChunks(b, 100);
        EXPECT_EQ(boxes.Take(), "");
        const std::vector<uint32_t> shown = SurfaceColours();
        int32_t worst = 0;
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x) {
                const uint32_t c = shown[size_t(y) * 40 + size_t(x)];
                const bool inside = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
                if (!inside) {
                    EXPECT_EQ(c, 0u) << x << "," << y;
                    continue;
                }
                const uint8_t* o = &rgb[(size_t(y - y0) * w + size_t(x - x0)) * 3];
                worst =
                    std::max({worst, std::abs(int32_t(c >> 16) - o[0]),
                              std::abs(int32_t(c >> 8 & 0xFF) - o[1]), std::abs(int32_t(c & 0xFF) - o[2])});
            }
        EXPECT_LE(worst, 8) << f.name;
        EXPECT_EQ(EncodingCounters[CounterTight], 1);
        EXPECT_EQ(RfbSession.UpdateRequestDue, 1);
    }
}

// Data that cannot be followed: the box, and every buffered byte discarded.
TEST_F(DecoderTest, TightWrongDataIsReported) {
    struct Wrong {
        int32_t format;
        Bytes data;
    };
    const Wrong cases[] = {
        {2, {0xA0}},    // no such kind
        {2, {0x40, 3}}, // no such filter
        {0, {0x90, 4}}, // JPEG for the colour map
        {0, {0x40, 2}}, // the gradient for the colour map
    };
    for (const Wrong& w : cases) {
        StartIn(kFormats[w.format], 16, 16);
        Bytes b = UpdateHeader(1);
        Append(b, RectHead(0, 0, 4, 4, 7));
        Append(b, w.data);
        Append(b, Bytes(20, 0x11));
        BoxCapture boxes;
        Feeder feeder;
        feeder.Feed(b);
        EXPECT_EQ(Count(boxes.Take(), "Tight encoding is wrong"), 1) << int(w.data[0]);
        EXPECT_EQ(feeder.Buffered(), 0u);
        EXPECT_EQ(RfbSession.UpdateRequestDue, 0);
    }
}

// A palette index beyond the palette leaves the rectangle undrawn; the stream stays in step, so
// the next rectangle on it is drawn.
TEST_F(DecoderTest, TightPaletteIndexBeyondThePaletteDrawsNothing) {
    const Format& f = kFormats[2];
    StartIn(f, 16, 4);
    TightServer s;
    Bytes b = UpdateHeader(2);
    Append(b, RectHead(0, 0, 8, 2, 7));
    b.push_back(0x40), b.push_back(1), b.push_back(2); // 3 colours, byte indices
    f.TPixel(b, 1), f.TPixel(b, 2), f.TPixel(b, 3);
    s.Data(b, 0, Bytes{0, 1, 2, 3, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0}); // one index 3
    Append(b, RectHead(8, 0, 8, 2, 7));
    b.push_back(0x00);
    Bytes filtered;
    Ids picture(16, 4);
    for (int32_t i = 0; i < 16; ++i)
        f.TPixel(filtered, 40 + i % 8), picture.At(8 + i % 8, i / 8) = uint8_t(40 + i % 8);
    s.Data(b, 0, filtered);
    BoxCapture boxes;
    Feeder feeder;
    feeder.Feed(b);
    EXPECT_EQ(boxes.Take(), "");
    EXPECT_EQ(SurfaceColours(), Expected(f, picture));
    EXPECT_EQ(EncodingCounters[CounterTight], 2);
}

// Compressed data larger than the receive buffer is gathered as it arrives and drawn at its end.
TEST_F(DecoderTest, TightLargerThanTheReceiveBuffer) {
    for (const Format& f : kFormats) {
        constexpr int32_t w = 800, h = 600;
        StartIn(f, w, h);
        Ids picture(w, h);
        uint32_t state = 7;
        Bytes filtered;
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i) {
                state = state * 1664525u + 1013904223u;
                const uint8_t k = uint8_t((state >> 24) % 64);
                picture.At(i, j) = k;
                f.TPixel(filtered, k);
            }
        Compressor stored(0);
        Bytes z = stored.Compress(filtered);
        Bytes b = UpdateHeader(1);
        Append(b, RectHead(0, 0, w, h, 7));
        b.push_back(0x00);
        Compact(b, uint32_t(z.size()));
        Append(b, z);
        ASSERT_GT(b.size(), size_t(kServerMessageLimit));
        BoxCapture boxes;
        Feeder feeder;
        feeder.FeedInChunks(b, 65536);
        EXPECT_EQ(boxes.Take(), "");
        EXPECT_EQ(SurfaceColours(), Expected(f, picture)) << f.name;
        EXPECT_EQ(feeder.Buffered(), 0u);
        EXPECT_EQ(RfbSession.UpdateRequestDue, 1);
    }
}

} // namespace
