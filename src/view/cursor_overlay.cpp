// The cursor overlay: the opaque pixels of the shape (the mask's), one to one in view pixels,
// the hot spot on the view point that shows the pointer.
#include "view/cursor_overlay.h"

#include <algorithm>

#include "rfb/cursor_shape.h"

void PaintCursorOverlay(plat::Dc* dc, const plat::Rect& paint) {
    const plat::Rect shown = CursorOverlayRect();
    const CursorShapeRecord& c = CursorShape;
    const int32_t left = std::max(shown.left, paint.left), right = std::min(shown.right, paint.right);
    const int32_t top = std::max(shown.top, paint.top), bottom = std::min(shown.bottom, paint.bottom);
    const plat::Point origin = CursorOverlayOrigin();
    const int32_t originX = origin.x, originY = origin.y;
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x) {
            const uint32_t p = c.argb[size_t(y - originY) * size_t(c.width) + size_t(x - originX)];
            if ((p >> 24) < 0x80) continue;
            plat::SetPixelColour(dc, x, y, plat::Rgb(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)));
        }
    // A paint that held the whole overlay (after a pan or zoom: the whole view) leaves it there
    // alone on the screen.
    if (shown.left >= paint.left && shown.right <= paint.right && shown.top >= paint.top &&
        shown.bottom <= paint.bottom)
        CursorOverlayPainted();
}
