// Painting through the smoothing filter: colours averaged in RGB whatever the session's pixel
// format, nothing painted with the setting off, and a changed framebuffer area repaints every
// view pixel it changes, a part painted alone giving the whole paint's pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "config/config.h"
#include "platform/gdi/gdi.h"
#include "surface/frame_surface.h"
#include "surface/view_scroll.h"
#include "view/view_render.h"
#include "view/view_smooth.h"

namespace {

// A memory drawing context standing in for the client window's, vw x vh.
class SmoothPaint : public testing::Test {
  protected:
    void SetUp() override { Config.Smooth = 1; }
    void TearDown() override {
        Config.Smooth = 0;
        Config.FitShape = 0;
        ViewTransform = ViewTransformRecord{};
        if (dc) plat::DeleteDc(dc);
        if (bitmap) plat::DeleteBitmap(bitmap);
        dc = nullptr;
        bitmap = nullptr;
        DestroySurface();
    }
    void Stage(int32_t w, int32_t h, int32_t vw, int32_t vh) {
        bitmap = plat::CreateDibSection(vw, vh, &bits);
        dc = plat::CreateCompatibleDc(nullptr);
        plat::SelectBitmap(dc, bitmap);
        CreateSurface(dc, w, h);
        ViewTransform = ViewTransformRecord{};
        ViewTransform.ViewMode = 3;
        ViewTransform.ViewWidth = vw;
        ViewTransform.ViewHeight = vh;
    }
    // The fit's area in the view as painting uses it.
    plat::Rect Area() const {
        const ViewTransformRecord& v = ViewTransform;
        const int32_t w = v.ViewRotated ? Surface.height : Surface.width;
        const int32_t h = v.ViewRotated ? Surface.width : Surface.height;
        return Config.FitShape ? FitShapeArea(w, h, v.ViewWidth, v.ViewHeight)
                               : plat::Rect{0, 0, v.ViewWidth, v.ViewHeight};
    }
    bool Paint(const plat::Rect& r) {
        if (ViewTransform.ViewRotated) MakeRotatedCopy();
        plat::Point covered;
        return PaintSmoothly(dc, r, ViewTransform.ViewMode, ViewTransform.ViewRotated, Area(), &covered);
    }
    // The view's pixels, 0x00BBGGRR.
    std::vector<uint32_t> View() const {
        const int32_t vw = ViewTransform.ViewWidth, vh = ViewTransform.ViewHeight;
        std::vector<uint32_t> out;
        for (int32_t y = 0; y < vh; ++y)
            for (int32_t x = 0; x < vw; ++x) {
                const uint8_t* p =
                    bits + size_t(vh - 1 - y) * size_t(plat::DibStride(vw)) + size_t(3) * size_t(x);
                out.push_back(uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16);
            }
        return out;
    }
    plat::Bitmap* bitmap = nullptr;
    uint8_t* bits = nullptr;
    plat::Dc* dc = nullptr;
};

// A 2 x 2 checker of two colours shrunk to one pixel is their mean in each of red, green and
// blue, in every pixel format: the colour map's indices are never averaged.
TEST_F(SmoothPaint, CheckerMeanInEveryPixelFormat) {
    SurfacePalette[1] = plat::Rgb(200, 0, 40);
    SurfacePalette[2] = plat::Rgb(1, 2, 3); // the index between them: a mean of indices shows it
    SurfacePalette[3] = plat::Rgb(0, 100, 240);
    struct {
        const char* name;
        PixelLayout layout;
        std::vector<uint8_t> checker; // (a, b / b, a), little-endian pixel values
        uint32_t mean;
    } cases[] = {
        {"8-bit colour map", PixelLayout::Index8, {1, 3, 3, 1}, plat::Rgb(100, 50, 140)},
        // 5-6-5: 0xF800 is red 255, 0x07FF green 255 and blue 255.
        {"16-bit",
         PixelLayout::Rgb565,
         {0x00, 0xF8, 0xFF, 0x07, 0xFF, 0x07, 0x00, 0xF8},
         plat::Rgb(128, 128, 128)},
        {"32-bit",
         PixelLayout::Bgrx32,
         {40, 0, 200, 0, 240, 100, 0, 0, 240, 100, 0, 0, 40, 0, 200, 0},
         plat::Rgb(100, 50, 140)},
    };
    for (const auto& c : cases) {
        Stage(2, 2, 1, 1);
        PutPixelsAs(c.layout, 0, 0, 2, 2, c.checker.data());
        ASSERT_TRUE(Paint(plat::Rect{0, 0, 1, 1})) << c.name;
        EXPECT_EQ(View()[0], c.mean) << c.name << std::hex << " got " << View()[0];
        TearDown();
        SetUp();
    }
}

TEST_F(SmoothPaint, NothingWhenOffOrOneToOne) {
    Stage(4, 4, 2, 2);
    Config.Smooth = 0;
    EXPECT_FALSE(Paint(plat::Rect{0, 0, 2, 2}));
    Config.Smooth = 1;
    ViewTransform.ViewMode = 1;
    EXPECT_FALSE(Paint(plat::Rect{0, 0, 2, 2}));
}

void Scribble(uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> pixels(size_t(Surface.width) * size_t(Surface.height) * 4);
    for (uint8_t& b : pixels) b = uint8_t(random());
    PutPixelsAs(PixelLayout::Bgrx32, 0, 0, Surface.width, Surface.height, pixels.data());
}

struct DamageCase {
    const char* name;
    int32_t w, h, vw, vh;
    int32_t mode, zoom;
    bool rotated, shape;
};

// Each framebuffer pixel changed in turn: every view pixel that differs from before lies in the
// rectangle the change repaints, and painting only that rectangle gives the whole paint.
TEST_F(SmoothPaint, ChangeRepaintsWhatItChanges) {
    const DamageCase cases[] = {
        {"fit, growing", 5, 4, 23, 17, 3, 20, false, false},
        {"fit, growing a little", 10, 9, 11, 10, 3, 20, false, false},
        {"fit, shrinking", 13, 11, 6, 5, 3, 20, false, false},
        {"fit, rotated, growing across", 4, 9, 12, 7, 3, 20, true, false},
        {"fit keeping the shape, growing", 4, 3, 17, 21, 3, 20, false, true},
        {"fit keeping the shape, rotated", 6, 3, 17, 21, 3, 20, true, true},
        {"zoom 23", 13, 12, 9, 9, 2, 23, false, false},
    };
    for (const DamageCase& c : cases) {
        Stage(c.w, c.h, c.vw, c.vh);
        ViewTransform.ViewMode = c.mode;
        ViewTransform.ZoomFactor = c.zoom;
        ViewTransform.ViewRotated = c.rotated;
        Config.FitShape = c.shape;
        const plat::Rect all{0, 0, c.vw, c.vh};
        Scribble(1);
        ASSERT_TRUE(Paint(all)) << c.name;
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x) {
                const std::vector<uint32_t> before = View();
                const uint8_t white[4] = {0xFF, 0xFF, 0xFF, 0};
                const uint8_t black[4] = {0, 0, 0, 0};
                PutPixelsAs(PixelLayout::Bgrx32, x, y, 1, 1, (x + y) % 2 ? white : black);
                const plat::Rect damage = FrameRectToView(x, y, x + 1, y + 1);
                Paint(damage);
                const std::vector<uint32_t> part = View();
                Paint(all);
                const std::vector<uint32_t> whole = View();
                for (int32_t v = 0; v < c.vh; ++v)
                    for (int32_t u = 0; u < c.vw; ++u) {
                        const size_t i = size_t(v) * size_t(c.vw) + size_t(u);
                        const bool inside =
                            u >= damage.left && u < damage.right && v >= damage.top && v < damage.bottom;
                        if (!inside) {
                            ASSERT_EQ(whole[i], before[i])
                                << c.name << ": pixel " << x << "," << y << " changed view " << u << "," << v;
                        }
                        ASSERT_EQ(part[i], whole[i])
                            << c.name << ": pixel " << x << "," << y << " view " << u << "," << v;
                    }
            }
        TearDown();
        SetUp();
    }
}

} // namespace
