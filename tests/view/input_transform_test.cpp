// ViewToFrame for every view mode and rotation, and FramePointToView taking a tap's framebuffer
// point back to a view pixel that shows it.
#include <gtest/gtest.h>

#include "input_test_support.h"
#include "surface/view_scroll.h"

namespace {

struct TransformCase {
    const char* name;
    int32_t mode;
    bool rotated;
    int32_t scrollX, scrollY, zoom;
    int32_t frameWidth, frameHeight, viewWidth, viewHeight;
    uint32_t x, y;
    int32_t expectX, expectY;
};

const TransformCase kCases[] = {
    // A tap in mode 1 at (5, 7) with scroll (100, 40).
    {"one to one, scrolled", 1, false, 100, 40, 20, 1024, 768, 480, 614, 5, 7, 105, 47},
    // Rotated, mode 1, scroll (0, 0), 800 wide: (10, 20) is framebuffer (780, 10).
    {"one to one, rotated", 1, true, 0, 0, 20, 800, 600, 480, 614, 10, 20, 780, 10},
    {"one to one, rotated and scrolled", 1, true, 30, 50, 20, 800, 600, 480, 614, 10, 20, 730, 40},
    {"zoom 20", 2, false, 0, 0, 20, 1024, 768, 480, 614, 30, 60, 45, 90},
    {"zoom 25, scrolled", 2, false, 7, 9, 25, 1024, 768, 480, 614, 10, 11, 19, 22},
    {"zoom 30 is one to one", 2, false, 3, 4, 30, 1024, 768, 480, 614, 100, 200, 103, 204},
    {"zoom 20, rotated", 2, true, 5, 6, 20, 1024, 768, 480, 614, 30, 60, 1024 - 90 - 6, 45 + 5},
    {"fit", 3, false, 0, 0, 20, 1024, 768, 480, 614, 240, 307, 512, 384},
    {"fit ignores scroll", 3, false, 99, 99, 20, 1024, 768, 480, 614, 240, 307, 512, 384},
    {"fit, truncated", 3, false, 0, 0, 20, 1000, 700, 480, 614, 7, 9, 14, 10},
    {"fit, rotated", 3, true, 0, 0, 20, 1024, 768, 480, 614, 240, 307, 1024 - 512, 384},
    {"fit, rotated, corner", 3, true, 0, 0, 20, 1024, 768, 480, 614, 0, 0, 1024, 0},
    {"other mode leaves the point", 7, false, 10, 10, 20, 1024, 768, 480, 614, 33, 44, 33, 44},
    {"other mode, rotated", 0, true, 10, 10, 20, 1024, 768, 480, 614, 33, 44, 33, 44},
    // Points beyond the view are taken at its edge.
    {"x clamped to the view", 1, false, 0, 0, 20, 1024, 768, 480, 614, 1000, 5, 480, 5},
    {"y clamped to the view", 1, false, 0, 0, 20, 1024, 768, 480, 614, 5, 0xFFFF, 5, 614},
    // A zoom factor outside 20..30 is clamped rather than dividing by it.
    {"zoom 0 taken as 20", 2, false, 0, 0, 0, 1024, 768, 480, 614, 30, 60, 45, 90},
    {"zoom 90 taken as 30", 2, false, 0, 0, 90, 1024, 768, 480, 614, 30, 60, 30, 60},
    // An empty view or framebuffer in mode 3 yields 0, not a division by zero.
    {"fit, empty view", 3, false, 0, 0, 20, 1024, 768, 0, 0, 10, 10, 0, 0},
    {"fit, empty framebuffer", 3, false, 0, 0, 20, 0, 0, 480, 614, 10, 10, 0, 0},
    // Not clamped to the framebuffer.
    {"beyond a small framebuffer", 1, false, 0, 0, 20, 100, 100, 480, 614, 300, 400, 300, 400},
};

void Apply(const TransformCase& c) {
    ResetInputState();
    ViewTransform.ViewMode = c.mode;
    ViewTransform.ViewRotated = c.rotated;
    ViewTransform.ScrollX = c.scrollX;
    ViewTransform.ScrollY = c.scrollY;
    ViewTransform.ZoomFactor = c.zoom;
    ViewTransform.ViewWidth = c.viewWidth;
    ViewTransform.ViewHeight = c.viewHeight;
    Surface.width = c.frameWidth;
    Surface.height = c.frameHeight;
}

TEST(ViewToFrame, Table) {
    for (const TransformCase& c : kCases) {
        Apply(c);
        plat::Point p = ViewToFrame(c.x, c.y);
        EXPECT_EQ(p.x, c.expectX) << c.name;
        EXPECT_EQ(p.y, c.expectY) << c.name;
    }
}

// For every view pixel (of the table's views, and each fit keeping the shape): the framebuffer
// point a tap there sends, taken back to the view, is a pixel at or before it whose tap sends
// the same point (where the cursor overlay puts its hot spot).
bool Inside(const plat::Rect& r, int32_t x, int32_t y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

TEST(FramePointToView, ATapsPointComesBackToAPixelShowingIt) {
    RemoteViewActive = 1;
    for (int32_t shape = 0; shape < 2; ++shape)
        for (const TransformCase& c : kCases) {
            if (c.viewWidth <= 0 || c.frameWidth <= 0 || c.mode < 1 || c.mode > 3) continue;
            Apply(c);
            Config.FitShape = shape;
            const plat::Rect area =
                FitShapeArea(c.rotated ? c.frameHeight : c.frameWidth,
                             c.rotated ? c.frameWidth : c.frameHeight, c.viewWidth, c.viewHeight);
            int32_t wrong = 0;
            for (int32_t y = 0; y < c.viewHeight; ++y)
                for (int32_t x = 0; x < c.viewWidth; ++x) {
                    if (shape && !Inside(area, x, y)) continue; // the bands send the area's edge
                    const plat::Point f = ViewToFrame(uint32_t(x), uint32_t(y));
                    const plat::Point v = FramePointToView(f.x, f.y);
                    const plat::Point back = ViewToFrame(uint32_t(v.x), uint32_t(v.y));
                    if (v.x > x || v.y > y || back.x != f.x || back.y != f.y) ++wrong;
                }
            EXPECT_EQ(wrong, 0) << c.name << (shape ? ", keeping the shape" : "");
        }
    Config.FitShape = 0;
    RemoteViewActive = 0;
}

} // namespace
