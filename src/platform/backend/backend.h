// The screen backends: "sdl" shows the handheld's screen in an SDL2 window, "headless" has no
// display. Both compose the windows into one 24-bit screen image and present only what changed.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

enum class BackendKind { Sdl, Headless };
struct BackendOptions {
    BackendKind kind = BackendKind::Sdl;
    int32_t screenWidth = 480;
    int32_t screenHeight = 640;
    int32_t scale = 1;
};
// Starts the backend (and the taskbar window). false when the display cannot be opened.
bool StartBackend(const BackendOptions& options);
void StopBackend();
bool IsHeadless();

// The composed screen: 24-bit, top row first, RGB bytes, width * 3 per row.
bool SaveScreenPng(const std::string& path);
// Any 24-bit bottom-up device bitmap (BGR, rows padded) written upright as PNG.
bool SaveBitmapPng(const std::string& path, const uint8_t* bits, int32_t width, int32_t height);

} // namespace plat
