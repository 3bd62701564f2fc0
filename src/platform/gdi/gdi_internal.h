// The drawing objects behind the handles of gdi.h, shared by the bitmap, blit, fill, text and
// screen code of the platform. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"

namespace plat {

struct Brush {
    uint32_t colour = 0; // 0x00BBGGRR
    bool stock = false;
};

// A 24-bit bottom-up bitmap: row y of the picture starts at bits + (height - 1 - y) * stride.
struct Bitmap {
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    uint8_t* bits = nullptr;
    bool isScreen = false;  // the composed screen: drawing marks it dirty for the backend
    int32_t selections = 0; // memory contexts holding it
};

// A drawing context. Window contexts draw into the screen bitmap at the window's origin,
// clipped to the window's visible part; memory contexts draw into their selected bitmap.
struct Dc {
    Bitmap* target = nullptr;
    Point origin;             // target position of the context's (0, 0)
    bool clipToTarget = true; // memory contexts: the whole bitmap
    std::vector<Rect> clip;   // window contexts: disjoint rectangles in target pixels
    bool isWindowDc = false;
    Hwnd window = nullptr;
    Font* font = nullptr;
    uint32_t textColour = 0;
    uint32_t bkColour = 0x00FFFFFF;
    BkMode bkMode = BkMode::Opaque;
};

namespace detail {

inline uint8_t* PixelAt(Bitmap* b, int32_t x, int32_t y) {
    return b->bits + int64_t(b->height - 1 - y) * b->stride + int64_t(3) * x;
}
Rect Intersect(const Rect& a, const Rect& b);
Rect UnionRect(const Rect& a, const Rect& b); // an empty side is ignored
Rect OffsetRect(const Rect& r, int32_t dx, int32_t dy);
// The parts of the context's clip inside r (target pixels); r is in target pixels too.
std::vector<Rect> ClipRects(const Dc* dc, const Rect& r);
// Marks a changed part of a bitmap; only the screen bitmap cares.
void BitmapChanged(const Bitmap* bitmap, const Rect& r);
// A bitmap without the size checks' caller-facing rules (the screen uses this too).
Bitmap* NewBitmap(int32_t width, int32_t height);

} // namespace detail
} // namespace plat
