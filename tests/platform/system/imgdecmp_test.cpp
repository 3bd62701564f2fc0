// The image decoder module: pictures read only through the request's callback, 24-bit bottom-up
// bitmaps, scaling down with the aspect ratio kept.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "platform/gdi/gdi.h"
#include "platform/system/imgdecmp.h"
#include "platform/system/system.h"

using namespace plat;

namespace {

struct Rgba {
    uint8_t r, g, b, a;
};

void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

std::vector<uint8_t> Png(int w, int h, const std::vector<Rgba>& pixels) {
    std::vector<uint8_t> out;
    stbi_write_png_to_func(AppendBytes, &out, w, h, 4, pixels.data(), w * 4);
    return out;
}

// The file behind the read callback, served in small pieces.
struct Source {
    std::vector<uint8_t> bytes;
    size_t offset = 0;
    size_t piece = 7;
    int calls = 0;
};

uint32_t ReadPiece(uint8_t* buffer, uint32_t size, void* user) {
    auto* s = static_cast<Source*>(user);
    ++s->calls;
    const size_t n = std::min({size_t(size), s->piece, s->bytes.size() - s->offset});
    if (n > 0) std::memcpy(buffer, s->bytes.data() + s->offset, n);
    s->offset += n;
    return uint32_t(n);
}

struct Decoded {
    int32_t result = -1;
    Bitmap* bitmap = nullptr;
    ~Decoded() {
        if (bitmap != nullptr) DeleteBitmap(bitmap);
    }
    // (r, g, b) of picture pixel (x, y), y counted from the top.
    std::vector<uint8_t> Pixel(int x, int y) const {
        const uint8_t* bits = BitmapBits(bitmap);
        const int h = BitmapHeight(bitmap);
        const uint8_t* p = bits + (h - 1 - y) * DibStride(BitmapWidth(bitmap)) + x * 3;
        return {p[2], p[1], p[0]};
    }
};

void Decode(Source& source, uint32_t maxW, uint32_t maxH, Decoded& out, uint32_t preloaded = 0) {
    std::vector<uint8_t> buffer(16384);
    if (preloaded > 0) std::memcpy(buffer.data(), source.bytes.data(), preloaded);
    source.offset = preloaded;
    DecompressImageInfo info;
    info.size = 60;
    info.inputBuffer = buffer.data();
    info.inputBufferSize = uint32_t(buffer.size());
    info.bytesInBuffer = preloaded;
    info.outBitmap = &out.bitmap;
    info.userParam = &source;
    info.maxWidth = maxW;
    info.maxHeight = maxH;
    info.readCallback = ReadPiece;
    // Reached the way the viewer reaches it.
    auto entry = reinterpret_cast<DecompressImageIndirectFn>(
        GetModuleProc(LoadModule(u"Imgdecmp.dll"), "DecompressImageIndirect"));
    ASSERT_NE(entry, nullptr);
    out.result = entry(&info);
}

// A 4 x 2 picture of 2 x 2 blocks: red | blue on top of nothing else.
std::vector<Rgba> Blocks(int w, int h, int block) {
    const Rgba colours[] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}, {255, 255, 255, 255}};
    std::vector<Rgba> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px.push_back(colours[((x / block) + 2 * (y / block)) % 4]);
    return px;
}

// A 2 x 1 GIF: palette red, blue; LZW codes clear, 0, 1, end.
const std::vector<uint8_t> kGif = {
    'G',  'I', 'F',  '8',  '9', 'a',  2, 0, 1, 0, 0x80, 0, 0, // screen, 2-entry palette
    0xFF, 0,   0,    0,    0,   0xFF,                         // red, blue
    0x2C, 0,   0,    0,    0,   2,    0, 1, 0, 0,             // image descriptor
    2,    2,   0x44, 0x0A, 0,                                 // LZW data
    0x3B,
};

} // namespace

TEST(ImageDecoder, DecodesAPngThroughTheCallbackOnly) {
    Source source{Png(4, 2, Blocks(4, 2, 2))};
    Decoded d;
    Decode(source, 1240, 1320, d);
    ASSERT_EQ(d.result, 0);
    ASSERT_NE(d.bitmap, nullptr);
    EXPECT_EQ(BitmapWidth(d.bitmap), 4);
    EXPECT_EQ(BitmapHeight(d.bitmap), 2);
    EXPECT_EQ(source.offset, source.bytes.size());
    EXPECT_GT(source.calls, int(source.bytes.size() / 7)); // read piece by piece
    EXPECT_EQ(d.Pixel(0, 0), (std::vector<uint8_t>{255, 0, 0}));
    EXPECT_EQ(d.Pixel(3, 1), (std::vector<uint8_t>{0, 0, 255}));
}

TEST(ImageDecoder, BytesAlreadyInTheBufferCount) {
    Source source{Png(4, 2, Blocks(4, 2, 2))};
    Decoded d;
    Decode(source, 0, 0, d, 20);
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(BitmapWidth(d.bitmap), 4);
}

TEST(ImageDecoder, DecodesAGif) {
    Source source{kGif};
    Decoded d;
    Decode(source, 1240, 1320, d);
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(BitmapWidth(d.bitmap), 2);
    EXPECT_EQ(BitmapHeight(d.bitmap), 1);
    EXPECT_EQ(d.Pixel(0, 0), (std::vector<uint8_t>{255, 0, 0}));
    EXPECT_EQ(d.Pixel(1, 0), (std::vector<uint8_t>{0, 0, 255}));
}

TEST(ImageDecoder, ScalesDownKeepingTheAspectRatio) {
    const struct {
        int w, h;
        uint32_t maxW, maxH;
        int outW, outH;
    } cases[] = {
        {8, 4, 4, 4, 4, 2},      {8, 4, 100, 2, 4, 2},    {10, 3, 5, 100, 5, 1},
        {3, 10, 100, 5, 1, 5},   {8, 4, 8, 4, 8, 4},      {8, 4, 1240, 1320, 8, 4},
        {100, 1, 10, 10, 10, 1}, {1, 100, 10, 10, 1, 10}, {1300, 20, 1240, 1320, 1240, 19},
    };
    for (const auto& c : cases) {
        Source source{Png(c.w, c.h, Blocks(c.w, c.h, 2))};
        Decoded d;
        Decode(source, c.maxW, c.maxH, d);
        ASSERT_EQ(d.result, 0);
        EXPECT_EQ(BitmapWidth(d.bitmap), c.outW) << c.w << "x" << c.h << " in " << c.maxW << "x" << c.maxH;
        EXPECT_EQ(BitmapHeight(d.bitmap), c.outH) << c.w << "x" << c.h << " in " << c.maxW << "x" << c.maxH;
    }
}

TEST(ImageDecoder, ScalingAveragesEachBlock) {
    // 8 x 4 of 2 x 2 blocks scaled to 4 x 2: one output pixel per block, its exact colour.
    Source source{Png(8, 4, Blocks(8, 4, 2))};
    Decoded d;
    Decode(source, 4, 4, d);
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(d.Pixel(0, 0), (std::vector<uint8_t>{255, 0, 0}));
    EXPECT_EQ(d.Pixel(1, 0), (std::vector<uint8_t>{0, 0, 255}));
    EXPECT_EQ(d.Pixel(0, 1), (std::vector<uint8_t>{0, 255, 0}));
    EXPECT_EQ(d.Pixel(1, 1), (std::vector<uint8_t>{255, 255, 255}));
    // Blocks of 1: black and white columns average to grey.
    std::vector<Rgba> stripes;
    for (int i = 0; i < 4; ++i) stripes.push_back(i % 2 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255});
    Source s2{Png(4, 1, stripes)};
    Decoded g;
    Decode(s2, 2, 2, g);
    ASSERT_EQ(g.result, 0);
    EXPECT_EQ(g.Pixel(0, 0), (std::vector<uint8_t>{127, 127, 127}));
}

TEST(ImageDecoder, TransparentPixelsShowWhite) {
    Source source{Png(2, 1, {{0, 0, 0, 0}, {0, 0, 0, 255}})};
    Decoded d;
    Decode(source, 0, 0, d);
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(d.Pixel(0, 0), (std::vector<uint8_t>{255, 255, 255}));
    EXPECT_EQ(d.Pixel(1, 0), (std::vector<uint8_t>{0, 0, 0}));
}

TEST(ImageDecoder, UnreadablePicturesGiveNoBitmap) {
    std::vector<uint8_t> huge = Png(1, 1, {{1, 2, 3, 255}});
    // IHDR width and height (bytes 16-23) claim 65536 x 65536.
    const uint8_t side[4] = {0, 1, 0, 0};
    std::memcpy(&huge[16], side, 4);
    std::memcpy(&huge[20], side, 4);
    std::vector<uint8_t> cut = Png(4, 2, Blocks(4, 2, 2));
    cut.resize(cut.size() / 2);
    for (const std::vector<uint8_t>& bytes :
         {std::vector<uint8_t>{}, std::vector<uint8_t>(100, 0x42), huge, cut}) {
        Source source{bytes};
        Decoded d;
        Decode(source, 1240, 1320, d);
        EXPECT_NE(d.result, 0);
        EXPECT_EQ(d.bitmap, nullptr);
    }
}

TEST(ImageDecoder, IncompleteRequestsAreRefused) {
    EXPECT_EQ(DecompressImageIndirect(nullptr), kImageInvalidRequest);
    DecompressImageInfo info; // no buffer, no callback, nowhere to store the bitmap
    EXPECT_EQ(DecompressImageIndirect(&info), kImageInvalidRequest);
}
