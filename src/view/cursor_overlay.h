// The server's cursor shape drawn over the view at the last pointer position, where the window
// has no cursor of its own to show it (a stylus, the headless backend). It is painted on the
// window after the framebuffer, never into the framebuffer. User-interface thread only.
#pragma once

#include "platform/gdi/gdi.h"

// Draws the part of the overlay inside paint (view coordinates) on the client window's dc.
void PaintCursorOverlay(plat::Dc* dc, const plat::Rect& paint);
