// The drawing objects behind the handles of gdi.h, shared by the bitmap, blit, fill, text,
// screen and cursor code of the gdi part. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/screen.h"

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

// A drawing context. Screen contexts (a window's) draw into the screen bitmap at their origin,
// clipped to their rectangles; memory contexts draw into their selected bitmap.
struct Dc {
    Bitmap* target = nullptr;
    Point origin;             // target position of the context's (0, 0)
    bool clipToTarget = true; // memory contexts: the whole bitmap
    std::vector<Rect> clip;   // screen contexts: disjoint rectangles in target pixels
    bool isScreenDc = false;
    Font* font = nullptr;
    uint32_t textColour = 0;
    uint32_t bkColour = 0x00FFFFFF;
    BkMode bkMode = BkMode::Opaque;
};

namespace detail {

inline uint8_t* PixelAt(Bitmap* b, int32_t x, int32_t y) {
    return b->bits + int64_t(b->height - 1 - y) * b->stride + int64_t(3) * x;
}
// The parts of the context's clip inside r (target pixels); r is in target pixels too.
std::vector<Rect> ClipRects(const Dc* dc, const Rect& r);
// Marks a changed part of a bitmap; only the screen bitmap cares.
void BitmapChanged(const Bitmap* bitmap, const Rect& r);
// A bitmap without the size checks' caller-facing rules (the screen uses this too).
Bitmap* NewBitmap(int32_t width, int32_t height);
// The wait cursor over a composed rectangle (cursor.cpp) of RGB bytes (pixelBytes 3) or
// 0x00RRGGBB words (4), and where it is on the screen.
void DrawWaitCursor(const Rect& r, uint8_t* out, int32_t pitch, int32_t pixelBytes);
Rect WaitCursorRect();

} // namespace detail
} // namespace plat
