// The screen backends: "sdl" shows the handheld's screen in an SDL2 window, "headless" has no
// display. Both compose the windows into one 24-bit screen image and present only what changed.
// It sits over the shell: starting the backend also creates the shell's taskbar.
#pragma once

#include <cstdint>

#include "platform/window/window.h"

namespace plat {

enum class BackendKind { Sdl, Headless };
struct BackendOptions {
    BackendKind kind = BackendKind::Sdl;
    int32_t screenWidth = 480;
    int32_t screenHeight = 640;
    int32_t scale = 1;
};
// Starts the backend (and the taskbar window). false when the display cannot be opened.
// IsHeadless (platform/window/window.h) tells which one runs; pictures of the screen are
// SaveScreenPng's (platform/gdi/gdi.h).
bool StartBackend(const BackendOptions& options);
void StopBackend();
// Called once when the window's display goes away under the program (sdl: the X connection
// broke), just before the process ends with status 1: the program keeps what it keeps at its
// normal end. Nothing can be drawn by then. nullptr: none.
void SetDisplayLostHandler(void (*handler)());

namespace detail {
void RaiseBackendWindow();    // sdl: brings the desktop's window to the front; headless: nothing
void RunDisplayLostHandler(); // sdl: as the X connection breaks
} // namespace detail

} // namespace plat
