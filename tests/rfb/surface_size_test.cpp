// The surface at the server's size is built within a paint cycle of the client window: the
// window's pending update area is marked painted; without a client window it is built all the same.
#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/gdi.h"
#include "platform/window.h"
#include "rfb/surface_size.h"
#include "shell/shell_state.h"
#include "surface/frame_surface.h"

namespace {

class SurfaceForServer : public testing::Test {
  protected:
    void SetUp() override {
        static bool started = false;
        if (!started) {
            plat::BackendOptions options;
            options.kind = plat::BackendKind::Headless;
            plat::StartBackend(options);
            plat::WindowClass cls;
            cls.name = u"SurfaceSizeWnd";
            cls.proc = plat::DefaultWindowProc;
            plat::RegisterWindowClass(cls);
            started = true;
        }
        saved = ClientWindow;
        window = plat::CreateWin(u"SurfaceSizeWnd", u"", plat::WS_VISIBLE, 0, 0, 480, 614, nullptr, 0);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        ClientWindow = saved;
        plat::DestroyWin(window);
    }
    // The window's pending update area, taken (a paint cycle of its own).
    plat::Rect TakePending() {
        plat::PaintInfo info;
        plat::BeginPaint(window, info);
        plat::EndPaint(window, info);
        return info.paint;
    }
    plat::Hwnd saved = nullptr;
    plat::Hwnd window = nullptr;
};

TEST_F(SurfaceForServer, MarksTheClientWindowsPendingUpdatePainted) {
    ClientWindow = window;
    plat::InvalidateWinRect(window, nullptr, true);
    CreateSurfaceForServer(64, 48);
    EXPECT_TRUE(TakePending().Empty());
    EXPECT_EQ(Surface.width, 64);
    EXPECT_EQ(Surface.height, 48);
    EXPECT_NE(Surface.mainBits, nullptr);
    EXPECT_NE(Surface.rotatedBits, nullptr);
}

TEST_F(SurfaceForServer, CreateSurfaceAloneLeavesTheWindowAlone) {
    ClientWindow = window;
    plat::InvalidateWinRect(window, nullptr, true);
    CreateSurface(nullptr, 32, 16);
    EXPECT_FALSE(TakePending().Empty()); // the surface knows no window
}

TEST_F(SurfaceForServer, WithoutAClientWindowTheSurfaceIsBuilt) {
    ClientWindow = nullptr;
    plat::InvalidateWinRect(window, nullptr, true);
    CreateSurfaceForServer(40, 30);
    EXPECT_EQ(Surface.width, 40);
    EXPECT_NE(Surface.mainBits, nullptr);
    EXPECT_FALSE(TakePending().Empty());
}

} // namespace
