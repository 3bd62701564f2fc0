// Bitmap layout, limits and the clipping of BitBlt and StretchBlt, checked against a
// pixel-by-pixel model of the same rules.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/gdi.h"

using namespace plat;

namespace {

uint32_t Get(Bitmap* b, int32_t x, int32_t y) {
    const uint8_t* p = BitmapBits(b) + int64_t(BitmapHeight(b) - 1 - y) * DibStride(BitmapWidth(b)) + 3 * x;
    return uint32_t(p[2]) | (uint32_t(p[1]) << 8) | (uint32_t(p[0]) << 16);
}

void Put(Bitmap* b, int32_t x, int32_t y, uint32_t c) {
    uint8_t* p = BitmapBits(b) + int64_t(BitmapHeight(b) - 1 - y) * DibStride(BitmapWidth(b)) + 3 * x;
    p[0] = uint8_t(c >> 16);
    p[1] = uint8_t(c >> 8);
    p[2] = uint8_t(c);
}

struct Surface {
    Bitmap* bitmap = nullptr;
    Dc* dc = nullptr;
    Surface(int32_t w, int32_t h, uint32_t seed) {
        bitmap = CreateDibSection(w, h, nullptr);
        dc = CreateCompatibleDc(nullptr);
        SelectBitmap(dc, bitmap);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) Put(bitmap, x, y, seed + uint32_t(y * 256 + x + 1));
    }
    ~Surface() {
        DeleteDc(dc);
        DeleteBitmap(bitmap);
    }
};

TEST(GdiBitmap, LayoutIsBottomUpBgrWithRowsPaddedToFourBytes) {
    struct Case {
        int32_t width, stride;
    } cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {7, 24}, {8, 24}};
    for (const Case& c : cases) EXPECT_EQ(DibStride(c.width), c.stride) << c.width;
    uint8_t* bits = nullptr;
    Bitmap* b = CreateDibSection(3, 2, &bits);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(bits, BitmapBits(b));
    for (int i = 0; i < 24; ++i) EXPECT_EQ(bits[i], 0) << "new bitmaps are black";
    Dc* dc = CreateCompatibleDc(nullptr);
    SelectBitmap(dc, b);
    SetPixelColour(dc, 0, 0, Rgb(0x11, 0x22, 0x33)); // top-left: second memory row
    SetPixelColour(dc, 2, 1, Rgb(0x44, 0x55, 0x66)); // bottom-right: first memory row
    EXPECT_EQ(bits[12], 0x33);
    EXPECT_EQ(bits[13], 0x22);
    EXPECT_EQ(bits[14], 0x11);
    EXPECT_EQ(bits[6], 0x66);
    EXPECT_EQ(bits[7], 0x55);
    EXPECT_EQ(bits[8], 0x44);
    EXPECT_EQ(bits[9], 0) << "padding stays untouched";
    DeleteDc(dc);
    DeleteBitmap(b);
}

TEST(GdiBitmap, CreationFailsBeyondThePlatformLimits) {
    struct Case {
        int32_t w, h;
        bool ok;
    } cases[] = {{16384, 1, true},     {1, 16384, true},      {16385, 1, false},    {1, 16385, false},
                 {0, 5, false},        {5, 0, false},         {-1, 5, false},       {9000, 9000, true},
                 {10000, 9000, false}, {16384, 16384, false}, {65535, 65535, false}};
    for (const Case& c : cases) {
        uint8_t* bits = reinterpret_cast<uint8_t*>(1);
        Bitmap* b = CreateDibSection(c.w, c.h, &bits);
        EXPECT_EQ(b != nullptr, c.ok) << c.w << "x" << c.h;
        EXPECT_EQ(bits != nullptr, c.ok);
        DeleteBitmap(b);
    }
}

TEST(GdiBitmap, DrawingWithoutABitmapDoesNothing) {
    Dc* dc = CreateCompatibleDc(nullptr);
    Surface src(4, 4, 0);
    FillRect(dc, Rect{0, 0, 10, 10}, GetStockBrush(StockBrush::White));
    EXPECT_FALSE(BitBlt(dc, 0, 0, 4, 4, src.dc, 0, 0));
    EXPECT_FALSE(StretchBlt(dc, 0, 0, 8, 8, src.dc, 0, 0, 4, 4));
    EXPECT_FALSE(BitBlt(src.dc, 0, 0, 4, 4, dc, 0, 0));
    TextOut(dc, 0, 0, u"x");
    EXPECT_FALSE(BitBlt(nullptr, 0, 0, 4, 4, src.dc, 0, 0));
    DeleteDc(dc);
}

struct BlitCase {
    int32_t x, y, w, h, sx, sy, sw, sh; // sw = 0: BitBlt
};

// The model: destination (x+i, y+j) inside the destination takes source
// (sx + i*sw/w, sy + j*sh/h) when that lies inside the source; anything else stays.
std::vector<uint32_t> Model(const BlitCase& c, int32_t dw, int32_t dh, Surface& src, int32_t srcW,
                            int32_t srcH, Surface& dst) {
    std::vector<uint32_t> out;
    int32_t sw = c.sw ? c.sw : c.w, sh = c.sw ? c.sh : c.h;
    for (int32_t y = 0; y < dh; ++y)
        for (int32_t x = 0; x < dw; ++x) {
            uint32_t v = Get(dst.bitmap, x, y);
            int32_t i = x - c.x, j = y - c.y;
            if (i >= 0 && i < c.w && j >= 0 && j < c.h) {
                int64_t px = c.sx + int64_t(i) * sw / c.w, py = c.sy + int64_t(j) * sh / c.h;
                if (px >= 0 && px < srcW && py >= 0 && py < srcH)
                    v = Get(src.bitmap, int32_t(px), int32_t(py));
            }
            out.push_back(v);
        }
    return out;
}

TEST(GdiBlit, ClipsAtSourceAndDestinationLikeTheModel) {
    const BlitCase cases[] = {
        {0, 0, 6, 5, 0, 0, 0, 0},   // whole source
        {2, 1, 6, 5, 0, 0, 0, 0},   // runs off the destination's right and bottom
        {-3, -2, 6, 5, 0, 0, 0, 0}, // starts left of and above the destination
        {0, 0, 6, 5, 3, 2, 0, 0},   // source partly beyond its right and bottom
        {1, 1, 6, 5, -2, -3, 0, 0}, // source partly left of and above its bitmap
        {0, 0, 3, 3, 10, 10, 0, 0}, // source entirely outside
        {9, 9, 3, 3, 0, 0, 0, 0},   // destination entirely outside
        {0, 0, 0, 3, 0, 0, 0, 0},   // empty
        {0, 0, 8, 7, 0, 0, 6, 5},   // enlarge
        {0, 0, 3, 2, 0, 0, 6, 5},   // reduce
        {-2, -1, 9, 9, 1, 1, 3, 3}, // enlarge a part, off the destination's top left
        {1, 0, 7, 6, -2, -1, 6, 5}, // stretch a source partly outside at the top left
        {0, 1, 7, 6, 2, 3, 6, 5},   // stretch a source partly outside at the bottom right
        {0, 0, 7, 3, 0, 0, 6, 1},   // one source row to three
        {3, 3, 20, 20, 0, 0, 2, 2}, // destination runs off
    };
    const int32_t srcW = 6, srcH = 5, dstW = 7, dstH = 6;
    for (const BlitCase& c : cases) {
        Surface src(srcW, srcH, 0x100000);
        Surface dst(dstW, dstH, 0x200000);
        std::vector<uint32_t> want = Model(c, dstW, dstH, src, srcW, srcH, dst);
        if (c.sw)
            StretchBlt(dst.dc, c.x, c.y, c.w, c.h, src.dc, c.sx, c.sy, c.sw, c.sh);
        else
            BitBlt(dst.dc, c.x, c.y, c.w, c.h, src.dc, c.sx, c.sy);
        std::vector<uint32_t> got;
        for (int32_t y = 0; y < dstH; ++y)
            for (int32_t x = 0; x < dstW; ++x) got.push_back(Get(dst.bitmap, x, y));
        EXPECT_EQ(got, want) << "case " << c.x << "," << c.y << " " << c.w << "x" << c.h << " from " << c.sx
                             << "," << c.sy << " " << c.sw << "x" << c.sh;
    }
}

TEST(GdiBlit, OverlappingCopyWithinOneBitmapActsThroughATemporaryCopy) {
    const int32_t moves[][2] = {{1, 1}, {-1, -1}, {2, -1}, {-2, 1}, {0, 2}, {0, -2}, {3, 0}, {-3, 0}};
    for (const auto& m : moves) {
        Surface s(8, 8, 0);
        Surface ref(8, 8, 0);
        Surface expect(8, 8, 0);
        // Expected: the 5 x 5 block at (2, 2) appears at (2 + dx, 2 + dy), copied from the untouched
        // reference.
        BitBlt(expect.dc, 2 + m[0], 2 + m[1], 5, 5, ref.dc, 2, 2);
        BitBlt(s.dc, 2 + m[0], 2 + m[1], 5, 5, s.dc, 2, 2);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
                ASSERT_EQ(Get(s.bitmap, x, y), Get(expect.bitmap, x, y))
                    << m[0] << "," << m[1] << " at " << x << "," << y;
    }
}

TEST(GdiFill, FillsOnlyInsideTheBitmapWithTheBrushColour) {
    Surface s(5, 4, 0);
    Brush* red = CreateSolidBrush(Rgb(200, 10, 20));
    FillRect(s.dc, Rect{3, -2, 9, 2}, red);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            bool inside = x >= 3 && y < 2;
            if (inside)
                EXPECT_EQ(Get(s.bitmap, x, y), Rgb(200, 10, 20));
            else
                EXPECT_EQ(Get(s.bitmap, x, y), uint32_t(y * 256 + x + 1));
        }
    DeleteBrush(red);
    FillRect(s.dc, Rect{0, 0, 5, 4}, GetStockBrush(StockBrush::White));
    EXPECT_EQ(Get(s.bitmap, 4, 3), 0x00FFFFFFu);
    FillRect(s.dc, Rect{0, 0, 5, 4}, GetStockBrush(StockBrush::Black));
    EXPECT_EQ(Get(s.bitmap, 0, 0), 0u);
}

} // namespace
