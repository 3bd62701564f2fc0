// The framebuffer surface: the local copy of the remote screen as a 24-bit bottom-up bitmap,
// its drawing primitives (each reports the view area it changed through the damage hook), the
// rotated copy shown when the view is turned, and the view settings that map framebuffer
// coordinates to the client window's view. User-interface thread only.
//
// When the platform cannot make a bitmap (a very large or empty framebuffer), the surface
// has no pixel memory: every primitive then draws nothing and the session goes on.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi.h"

struct FrameSurface {
    int32_t width = 800; // framebuffer size; 800 x 600 until a server describes its screen
    int32_t height = 600;
    plat::Bitmap* mainBitmap = nullptr; // width x height, 24 bits, bottom-up
    uint8_t* mainBits = nullptr;
    plat::Dc* mainDc = nullptr;            // primitives and status text draw here
    plat::Bitmap* rotatedBitmap = nullptr; // height x width
    uint8_t* rotatedBits = nullptr;
    plat::Dc* rotatedDc = nullptr;
    plat::Dc* scratchDc = nullptr; // compatible with the main context, for temporary bitmaps
    plat::Brush* whiteBrush = nullptr;
    plat::Brush* blackBrush = nullptr;
};
extern FrameSurface Surface;

// Colour of each 8-bit pixel value, 0x00BBGGRR; all black at start, never cleared.
extern uint32_t SurfacePalette[256];
// Set by every primitive that changes pixels; cleared when the rotated copy is rebuilt.
extern bool RotatedCopyStale;
// While set, the primitives ask for no repaint (the Hextile decoder, for one rectangle).
extern bool RepaintDeferred;

// The view settings shared with painting and input.
struct ViewTransformRecord {
    int32_t ViewMode = 3;    // 1 one to one, 2 zoom factor, 3 fit to view
    int32_t ZoomFactor = 20; // thirtieths, 20 to 30 (values outside are clamped where used)
    int32_t ScrollX = 0;     // view's top-left in the bitmap shown, never negative
    int32_t ScrollY = 0;
    bool ViewRotated = false; // the view shows the rotated bitmap
    int32_t ViewWidth = 0;    // drawable view area of the client window
    int32_t ViewHeight = 0;
};
extern ViewTransformRecord ViewTransform;

// The zoom factor's range in thirtieths; ClampZoom is the one clamp of a factor to it.
constexpr int32_t kLowestZoom = 20;
constexpr int32_t kHighestZoom = 30;
constexpr int32_t ClampZoom(int32_t zoom) {
    return zoom < kLowestZoom ? kLowestZoom : zoom > kHighestZoom ? kHighestZoom : zoom;
}

// Builds the surface anew at width x height, its contexts compatible with dc (may be null: the
// screen's). Previous contents are discarded; the new bitmaps are black.
void CreateSurface(plat::Dc* dc, int32_t width, int32_t height);
void DestroySurface();
// How the pixels handed to the surface are laid out. Index8 is the colour map's one-byte
// index; the others are true colour, little-endian: Rgb565 (red in the top 5 bits), Bgrx32
// (32 bits, red << 16 | green << 8 | blue), Bgr24 (the same without its top byte: ZRLE's
// compressed pixel) and Rgb24 (red, green, blue bytes: Tight's compressed pixel).
enum class PixelLayout : int32_t { Index8, Rgb565, Bgrx32, Bgr24, Rgb24 };
// The layout of the session's pixels (the pixel format the client set): Index8 unless the
// session asked for true colour.
extern PixelLayout SurfaceLayout;
int32_t LayoutBytes(PixelLayout layout);
// A pixel value (its bytes read little-endian) as a 0x00BBGGRR colour.
uint32_t LayoutColour(PixelLayout layout, uint32_t value);

// pixels: w x h pixels of SurfaceLayout, top row first, no gap between rows.
void PutPixels(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* pixels);
// The same for pixels of the given layout.
void PutPixelsAs(PixelLayout layout, int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* pixels);
// After pixels were written into the main bitmap directly (a JPEG picture): the rotated copy
// is stale and the area is repainted.
void MarkSurfaceDrawn(int32_t x, int32_t y, int32_t w, int32_t h);
// Copies the w x h area at (sx, sy) to (dx, dy); overlaps behave as through a temporary copy.
void CopyArea(int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t sx, int32_t sy);
// colour 0..255: a colour-map index; larger: a 0x00BBGGRR colour.
void FillArea(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
// Fills with a pixel value of the layout: Index8 as FillArea with the index, the others as
// their colour.
void FillPixel(PixelLayout layout, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t value);
// Repaints the part of the view that shows the framebuffer rectangle (no erasing).
void InvalidateFrameRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
// The view rectangle that InvalidateFrameRect would repaint (clamped to the view).
plat::Rect FrameRectToView(int32_t left, int32_t top, int32_t right, int32_t bottom);
// The view point that shows framebuffer point (x, y): the first view pixel a tap maps to it
// (where the view shrinks and shows no pixel of it, the next one's; not clamped to the view).
plat::Point FramePointToView(int32_t x, int32_t y);
// Repaints the whole client area, with erasing.
void InvalidateView();
// Rebuilds the rotated bitmap (a quarter turn anticlockwise) and clears RotatedCopyStale.
void MakeRotatedCopy();
