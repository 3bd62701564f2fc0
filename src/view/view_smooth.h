// Filtered scaling of a 24-bit blue, green, red picture: area averaging along an axis that
// shrinks (each view pixel the coverage-weighted mean of the source pixels under it, partly
// covered ones by the part covered) and bilinear filtering along one that grows (edge pixels
// repeated). Fixed point, two passes, row by row; any part of the view can be computed alone and
// gives the pixels a computation of the whole view gives there. User-interface thread only (the
// working rows are kept between calls).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/gdi.h"

// One axis of the mapping: view position c covers the source interval
// [(c * num + base) / den, ((c + 1) * num + base) / den) in source pixels; the source has size
// pixels along the axis. num / den > 1 shrinks, < 1 grows.
struct SmoothAxis {
    int64_t base = 0;
    int64_t num = 1;
    int64_t den = 1;
    int32_t size = 0;
};

// The view positions from 0 up to (not including) the result start inside the source; those
// from there on show nothing of it. 0 for an unusable axis (a size, num or den below 1).
int32_t SmoothShownEnd(const SmoothAxis& axis);

// A picture of 3-byte pixels: row r starts at row0 + r * rowStep (negative for a bottom-up
// bitmap).
struct SmoothPlane {
    uint8_t* row0 = nullptr;
    ptrdiff_t rowStep = 0;
    int32_t width = 0;
    int32_t height = 0;
};
// The plane of a bottom-up bitmap of the platform's layout (bits as the platform gives them).
SmoothPlane BottomUpPlane(uint8_t* bits, int32_t width, int32_t height);

// Computes the view pixels of rect from src through the two axes (whose sizes are src's) and
// stores each at its own view position in dst. Positions outside dst or beyond the shown end of
// an axis are left alone.
void SmoothScale(const SmoothPlane& src, const SmoothAxis& x, const SmoothAxis& y, const plat::Rect& rect,
                 const SmoothPlane& dst);

// Paints the view area paint of the zoomed or fitted framebuffer through the filter, by way of
// a view-sized scaled buffer that is then blitted: only the area is computed. area is where the
// fit shows the framebuffer (the whole view, or the centred area of the fit that keeps the
// shape); the zoom ignores it. *covered gets the right and bottom view edges of what the bitmap
// reaches (beyond them the caller paints the background). False, with nothing painted, when
// smooth scaling is off, the mode does not scale or there is no bitmap: the caller then paints
// pixel for pixel.
bool PaintSmoothly(plat::Dc* dc, const plat::Rect& paint, int32_t mode, bool rotated, const plat::Rect& area,
                   plat::Point* covered);
