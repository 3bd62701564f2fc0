// View geometry beyond the design's modes: the scroll offsets kept inside the bitmap shown (main
// or rotated) after the stylus or wheel pans and after the framebuffer changed size, and the
// area the fit that keeps the shape fills. UI thread only.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi.h"

void LimitScroll();

// Fit that keeps the shape ("fitshape"): the part of the view the framebuffer fills when scaled
// by the same factor both ways, centred. shownWidth and shownHeight are the bitmap shown (the
// rotated copy's when rotated). Empty when there is nothing to fit.
plat::Rect FitShapeArea(int32_t shownWidth, int32_t shownHeight, int32_t viewWidth, int32_t viewHeight);
