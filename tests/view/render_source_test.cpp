// The paint's view-mode table: the source rectangle drawn into each destination area.
#include <gtest/gtest.h>

#include "view/view_render.h"

namespace {

struct SourceCase {
    const char* name;
    int32_t x, y, w, h; // destination area
    int32_t mode;
    bool rotated;
    int32_t scrollX, scrollY, zoom;
    int32_t frameWidth, frameHeight, viewWidth, viewHeight;
    PaintOp op;
    int32_t sx, sy, sw, sh;
};

const SourceCase kCases[] = {
    {"one to one", 0, 0, 480, 614, 1, false, 0, 0, 20, 1024, 768, 480, 614, PaintOp::Blit, 0, 0, 480, 614},
    {"one to one, scrolled part", 10, 20, 30, 40, 1, false, 100, 40, 20, 1024, 768, 480, 614, PaintOp::Blit,
     110, 60, 30, 40},
    {"one to one, rotated bitmap", 5, 6, 7, 8, 1, true, 3, 4, 20, 1024, 768, 480, 614, PaintOp::Blit, 8, 10,
     7, 8},
    // Zoom 20, a paint of (0, 0)-(240, 268) with scroll (10, 20) stretches (10, 20) 360 x 402.
    {"zoom 20", 0, 0, 240, 268, 2, false, 10, 20, 20, 1024, 768, 480, 614, PaintOp::Stretch, 10, 20, 360,
     402},
    {"zoom 25, offset area", 50, 60, 100, 10, 2, false, 0, 0, 25, 1024, 768, 480, 614, PaintOp::Stretch, 60,
     72, 120, 12},
    {"zoom 30", 50, 60, 100, 10, 2, true, 1, 2, 30, 1024, 768, 480, 614, PaintOp::Stretch, 51, 62, 100, 10},
    {"zoom 21 truncates", 1, 1, 1, 1, 2, false, 0, 0, 21, 1024, 768, 480, 614, PaintOp::Stretch, 1, 1, 1, 1},
    {"fit", 0, 0, 480, 614, 3, false, 0, 0, 20, 1024, 768, 480, 614, PaintOp::Stretch, 0, 0, 1024, 768},
    {"fit, part", 240, 307, 24, 61, 3, false, 0, 0, 20, 1024, 768, 480, 614, PaintOp::Stretch, 512, 384, 51,
     76},
    {"fit ignores scroll", 0, 0, 480, 614, 3, false, 40, 100, 20, 1024, 768, 480, 614, PaintOp::Stretch, 0, 0,
     1024, 768},
    {"fit, rotated", 0, 0, 480, 614, 3, true, 0, 0, 20, 1024, 768, 480, 614, PaintOp::Stretch, 0, 0, 768,
     1024},
    {"fit, rotated part", 240, 307, 24, 61, 3, true, 0, 0, 20, 1024, 768, 480, 614, PaintOp::Stretch, 384,
     512, 38, 101},
    {"mode 0 draws nothing", 0, 0, 480, 614, 0, false, 0, 0, 20, 1024, 768, 480, 614, PaintOp::None, 0, 0, 0,
     0},
    {"mode 4 draws nothing", 0, 0, 480, 614, 4, true, 0, 0, 20, 1024, 768, 480, 614, PaintOp::None, 0, 0, 0,
     0},
    // Values that would divide by zero.
    {"zoom 0 used as 20", 0, 0, 240, 268, 2, false, 10, 20, 0, 1024, 768, 480, 614, PaintOp::Stretch, 10, 20,
     360, 402},
    {"zoom 255 used as 30", 0, 0, 240, 268, 2, false, 0, 0, 255, 1024, 768, 480, 614, PaintOp::Stretch, 0, 0,
     240, 268},
    {"fit, framebuffer 0 x 0", 0, 0, 480, 614, 3, false, 0, 0, 20, 0, 0, 480, 614, PaintOp::None, 0, 0, 0, 0},
    {"fit, framebuffer 0 wide", 0, 0, 480, 614, 3, true, 0, 0, 20, 0, 600, 480, 614, PaintOp::None, 0, 0, 0,
     0},
    {"fit, empty view", 0, 0, 0, 0, 3, false, 0, 0, 20, 800, 600, 0, 0, PaintOp::None, 0, 0, 0, 0},
    // 64-bit products: a large framebuffer does not overflow.
    {"fit, widest framebuffer", 480, 614, 0, 0, 3, false, 0, 0, 20, 65535, 65535, 480, 614, PaintOp::Stretch,
     65535, 65535, 0, 0},
};

TEST(PaintSourceRect, Table) {
    for (const SourceCase& c : kCases) {
        PaintSource s = PaintSourceRect(c.x, c.y, c.w, c.h, c.mode, c.rotated, c.scrollX, c.scrollY, c.zoom,
                                        c.frameWidth, c.frameHeight, c.viewWidth, c.viewHeight);
        EXPECT_EQ(int(s.op), int(c.op)) << c.name;
        if (s.op == PaintOp::None) continue;
        EXPECT_EQ(s.x, c.sx) << c.name;
        EXPECT_EQ(s.y, c.sy) << c.name;
        EXPECT_EQ(s.w, c.sw) << c.name;
        EXPECT_EQ(s.h, c.sh) << c.name;
    }
}

} // namespace
