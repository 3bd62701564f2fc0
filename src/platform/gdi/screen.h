// The composed screen as the parts above gdi use it: the windows draw into it through screen
// contexts, the backends show its changed parts. Rectangle arithmetic shared with them.
// Platform-internal; user-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"

namespace plat::detail {

Rect Intersect(const Rect& a, const Rect& b);
Rect UnionRect(const Rect& a, const Rect& b); // an empty side is ignored
Rect OffsetRect(const Rect& r, int32_t dx, int32_t dy);
// Adds r to a region kept as disjoint rectangles, merging it with each one it meets or whose
// union with it is barely larger; past `most` rectangles the region becomes their bounds.
void AddToRegion(std::vector<Rect>& parts, Rect r, size_t most);

void InitScreen(int32_t width, int32_t height);
void FreeScreen();
Bitmap* ScreenBitmap();
void MarkScreenDirty(const Rect& r);
std::vector<Rect> TakeScreenDirty(); // merged, screen pixels
bool ScreenDirty();
// Copies a screen rectangle as top-down RGB bytes (pitch bytes a row), with the wait cursor
// and other overlays drawn over it.
void ComposeRgb(const Rect& r, uint8_t* out, int32_t pitch);
// The same as 32-bit words 0x00RRGGBB in memory order (an X11 window's usual surface), so a
// backend with such a surface composes straight into it.
void ComposeXrgb(const Rect& r, uint8_t* out, int32_t pitch);
constexpr uint32_t kDesktopColour = 0x00806040;
// Fills parts of the screen that no window covers with the desktop colour.
void PaintDesktop(const std::vector<Rect>& parts);
// A context drawing into the screen with its (0, 0) at origin, clipped to the rectangles (screen
// pixels); DeleteDc frees it. Without a screen bitmap it draws nothing.
Dc* NewScreenDc(Point origin, std::vector<Rect> clip);
bool IsScreenDc(const Dc* dc);

} // namespace plat::detail
