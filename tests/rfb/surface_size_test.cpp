// The surface at the server's size is built within a paint cycle of the client window: the
// window's pending update area is marked painted; without a client window it is built all the same.
#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "rfb/surface_size.h"
#include "shell/shell_state.h"
#include "surface/frame_surface.h"
#include "surface/frame_surface_stage.h"

namespace {

using surfacetest::StageWindow;
using surfacetest::TakeUpdate;

class SurfaceForServer : public testing::Test {
  protected:
    void SetUp() override {
        saved = ClientWindow;
        TakeUpdate();
        plat::InvalidateWinRect(StageWindow(), nullptr, true);
    }
    void TearDown() override {
        ClientWindow = saved;
        TakeUpdate();
    }
    plat::Hwnd saved = nullptr;
};

TEST_F(SurfaceForServer, MarksTheClientWindowsPendingUpdatePainted) {
    ClientWindow = StageWindow();
    CreateSurfaceForServer(64, 48);
    EXPECT_TRUE(TakeUpdate().Empty());
    EXPECT_EQ(Surface.width, 64);
    EXPECT_EQ(Surface.height, 48);
    EXPECT_NE(Surface.mainBits, nullptr);
    EXPECT_NE(Surface.rotatedBits, nullptr);
}

TEST_F(SurfaceForServer, CreateSurfaceAloneLeavesTheWindowAlone) {
    ClientWindow = StageWindow();
    CreateSurface(nullptr, 32, 16);
    EXPECT_FALSE(TakeUpdate().Empty()); // the surface knows no window
}

TEST_F(SurfaceForServer, WithoutAClientWindowTheSurfaceIsBuilt) {
    ClientWindow = nullptr;
    CreateSurfaceForServer(40, 30);
    EXPECT_EQ(Surface.width, 40);
    EXPECT_NE(Surface.mainBits, nullptr);
    EXPECT_FALSE(TakeUpdate().Empty());
}

} // namespace
