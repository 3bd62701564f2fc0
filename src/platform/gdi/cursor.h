// The wait cursor drawn on the screen, and the beep (platform/system/system.h offers both with the
// rest of the system's calls; the screen draws the cursor, so they live with it). The shape of
// the window's mouse cursor, which the sdl backend shows.
#pragma once
#include <cstdint>

namespace plat {

void ShowWaitCursor(bool shown);
bool WaitCursorVisible();
void Beep(uint32_t type);
int32_t BeepCount(); // tests

// The window's own mouse cursor as the given shape: width * height 0xAARRGGBB values, top row
// first, the hot spot inside it (0 x 0: no cursor is seen over the window). false when the
// backend has no mouse cursor of its own (headless): the caller draws the shape itself.
bool SetCursorImage(int32_t width, int32_t height, int32_t hotX, int32_t hotY, const uint32_t* argb);
// The normal arrow again.
void ResetCursorImage();
// The window's cursor shows the shape now: one is set and the pointer is a mouse (a touch
// screen's taps have no cursor to show it; the caller then draws the shape itself).
bool CursorImageShown();

} // namespace plat
