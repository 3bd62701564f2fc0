// Helpers of the surface tests: a headless screen with a window standing in for the client
// window (the damage hook bound to it), a palette whose red byte is the pixel's own index, and pixel
// read-back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/gdi/gdi.h"
#include "platform/window/window.h"
#include "shell/hooks.h"
#include "shell/shell_state.h"
#include "surface/frame_surface.h"

namespace surfacetest {

inline plat::Hwnd StageWindow() {
    static plat::Hwnd window = nullptr;
    if (window) return window;
    plat::BackendOptions options;
    options.kind = plat::BackendKind::Headless;
    plat::StartBackend(options);
    plat::WindowClass cls;
    cls.name = u"SurfaceTestWnd";
    cls.proc = plat::DefaultWindowProc;
    plat::RegisterWindowClass(cls);
    window = plat::CreateWin(u"SurfaceTestWnd", u"", plat::WS_VISIBLE, 0, 0, 2000, 2000, nullptr, 0);
    return window;
}

// Colour of index i: red i, green i ^ 0x5A, blue 3i.
inline uint32_t IndexColour(int32_t i) {
    return uint32_t(i) | (uint32_t(i ^ 0x5A) << 8) | (uint32_t((i * 3) & 0xFF) << 16);
}
inline void SetIndexPalette() {
    for (int32_t i = 0; i < 256; ++i) SurfacePalette[i] = IndexColour(i);
}

// The 0x00BBGGRR colour of framebuffer pixel (x, y).
inline uint32_t PixelAt(int32_t x, int32_t y) {
    const uint8_t* p = Surface.mainBits +
                       size_t(Surface.height - 1 - y) * size_t(plat::DibStride(Surface.width)) +
                       size_t(3) * size_t(x);
    return uint32_t(p[2]) | (uint32_t(p[1]) << 8) | (uint32_t(p[0]) << 16);
}

// The damage hook as the program binds it: the client window repaints the view rectangle.
inline void WindowDamage(const plat::Rect* rect, bool erase) {
    if (ClientWindow) plat::InvalidateWinRect(ClientWindow, rect, erase);
}

// The update rectangle of the stand-in window, which is then cleared.
inline plat::Rect TakeUpdate() {
    plat::Rect r;
    plat::GetUpdateRect(StageWindow(), r);
    plat::PaintInfo info;
    plat::BeginPaint(StageWindow(), info);
    plat::EndPaint(StageWindow(), info);
    return r;
}

// Surface of w x h with the stand-in window as client window, one-to-one view, no scrolling.
class SurfaceTest : public testing::Test {
  protected:
    void SetUp() override {
        saved = ClientWindow;
        savedDamage = Hooks.damage;
        ClientWindow = StageWindow();
        Hooks.damage = WindowDamage;
        ViewTransform = ViewTransformRecord{};
        ViewTransform.ViewMode = 1;
        ViewTransform.ViewWidth = 480;
        ViewTransform.ViewHeight = 614;
        RepaintDeferred = false;
        SetIndexPalette();
        CreateSurface(nullptr, 64, 48);
        TakeUpdate();
    }
    void TearDown() override {
        RepaintDeferred = false;
        ClientWindow = saved;
        Hooks.damage = savedDamage;
    }
    plat::Hwnd saved = nullptr;
    void (*savedDamage)(const plat::Rect*, bool) = nullptr;
};

} // namespace surfacetest
