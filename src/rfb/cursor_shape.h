// The server's cursor shape: the Cursor (-239) and X Cursor (-240) pseudo-encodings decoded into
// 32-bit ARGB with the mask as alpha, kept for the session. The shape becomes the window's own
// cursor where the backend has one (a mouse drives the window); otherwise the view draws it as an
// overlay at the last pointer position, never into the framebuffer. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"
#include "rfb/decoder.h"
#include "surface/frame_surface.h"

// Larger shapes are skipped (with a status line once a session); the session goes on.
constexpr int32_t kCursorShapeLimit = 256;

struct CursorShapeRecord {
    bool present = false; // a shape arrived in this session
    int32_t width = 0;    // 0 x 0: the server hides its cursor
    int32_t height = 0;
    int32_t hotX = 0; // inside the shape
    int32_t hotY = 0;
    std::vector<uint32_t> argb; // width * height, 0xAARRGGBB, top row first; alpha 0 or 255
    bool shownByWindow = false; // the window's own cursor took it (while a mouse drives it: no overlay)
    bool pointerKnown = false;  // the overlay's position has been set
    int32_t pointerX = 0;       // the last pointer position sent, framebuffer coordinates
    int32_t pointerY = 0;
    bool tooLargeShown = false; // the status line for an oversized shape was shown this session
    plat::Rect damaged;         // where the overlay was last asked to be painted, or was painted
};
extern CursorShapeRecord CursorShape;

// The bytes a cursor rectangle of the encoding carries after its header, for pixels of
// pixelBytes bytes: -239 width * height pixels then the mask; -240 two RGB colours, the bitmap
// and the mask (nothing at all when width or height is 0).
uint64_t CursorShapeDataSize(int32_t encoding, int32_t width, int32_t height, int32_t pixelBytes);

// Decodes the rectangle's data (available bytes at data) into argb (width * height values).
// false, argb untouched, when fewer than CursorShapeDataSize bytes are given or the encoding is
// neither. Pixels of -239 are read in the layout (8-bit through the colour map).
bool DecodeCursorShape(int32_t encoding, int32_t width, int32_t height, PixelLayout layout,
                       const uint8_t* data, int64_t available, std::vector<uint32_t>& argb);

// The current rectangle (UpdateParser) of either cursor encoding, as a decoder: bytes consumed,
// 0 while more are needed. An oversized shape is skipped as it arrives.
int32_t CursorShapeRect(int32_t available, const uint8_t* data);

// The view rectangle the overlay covers now: empty when none is drawn (no shape or pointer yet,
// or the window's own cursor shows it). The hot spot sits on the view point that shows the
// pointer's framebuffer point, so the overlay goes with the picture when the view pans, zooms or
// turns; the shape keeps its size in view pixels.
plat::Rect CursorOverlayRect();
// Where the shape's top-left pixel is in the view (the rectangle above before clipping).
plat::Point CursorOverlayOrigin();
// The pointer is at (frameX, frameY) in the framebuffer: the overlay follows, its old and new
// areas repainted (also when it appears or goes because a touch screen or a mouse took over).
void MoveCursorOverlay(int32_t frameX, int32_t frameY);
// The view painted the overlay where CursorOverlayRect says: that is the area its next move
// repaints (after the view changed and was painted whole, the old place is no longer on screen).
void CursorOverlayPainted();
// Session start and end: the shape is forgotten, the window's normal arrow is back and the
// overlay's area repainted.
void ResetCursorShape();
