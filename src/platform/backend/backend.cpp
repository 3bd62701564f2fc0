// Backend start and stop, shared by both backends: the screen, the taskbar, PNG pictures.
#include <cstdlib>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/shell/shell.h"
#include "platform/window/window_internal.h"

namespace plat {
namespace detail {
bool StartSdl(const BackendOptions& options); // sdl.cpp
void StopSdl();
void StartHeadless(); // headless.cpp
void StopHeadless();
bool WritePng(const std::string& path, int32_t width, int32_t height, const uint8_t* rgb); // backend_png.cpp
} // namespace detail

namespace {
bool Started = false;
BackendKind Kind = BackendKind::Headless;

// A program or test that never stops the backend still gives its windows back at exit.
void StopAtExit() {
    StopBackend();
}
} // namespace

bool StartBackend(const BackendOptions& options) {
    if (Started) return false;
    detail::InitScreen(options.screenWidth, options.screenHeight);
    if (!detail::ScreenBitmap()) return false;
    Kind = options.kind;
    if (Kind == BackendKind::Sdl) {
        if (!detail::StartSdl(options)) {
            detail::FreeScreen();
            return false;
        }
    } else {
        detail::StartHeadless();
    }
    Started = true;
    static bool exitHookSet = false;
    if (!exitHookSet) exitHookSet = std::atexit(StopAtExit) == 0;
    CreateTaskbar();
    return true;
}

void StopBackend() {
    if (!Started) return;
    detail::ClosePopupMenus();
    if (Hwnd bar = FindWin(u"HHTaskBar")) DestroyWin(bar);
    if (Kind == BackendKind::Sdl)
        detail::StopSdl();
    else
        detail::StopHeadless();
    Started = false;
    Kind = BackendKind::Headless;
}

bool IsHeadless() {
    return Kind == BackendKind::Headless;
}

bool SaveScreenPng(const std::string& path) {
    int32_t w = ScreenWidth(), h = ScreenHeight();
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    detail::ComposeRgb(Rect{0, 0, w, h}, rgb.data(), 3 * w);
    return detail::WritePng(path, w, h, rgb.data());
}

bool SaveBitmapPng(const std::string& path, const uint8_t* bits, int32_t width, int32_t height) {
    if (!bits || width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) return false;
    int32_t stride = DibStride(width);
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = bits + int64_t(height - 1 - y) * stride;
        uint8_t* dst = rgb.data() + int64_t(y) * width * 3;
        for (int32_t x = 0; x < width; ++x, src += 3, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    }
    return detail::WritePng(path, width, height, rgb.data());
}

} // namespace plat
