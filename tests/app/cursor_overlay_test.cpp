// The server's cursor shape drawn over the view on the headless screen: at the stylus's point
// with its hot spot there, moved with the stylus (the old place repainted from the framebuffer)
// and with the picture when the view pans, gone when the session ends, and never written into
// the framebuffer itself.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app_test_support.h"
#include "config/config.h"
#include "net/send.h"
#include "pattern_frame.h"
#include "platform/window/messages.h"
#include "rfb/cursor_shape.h"
#include "rfb/rfb_session.h"
#include "rfb/server_messages.h"
#include "shell/session_flags.h"
#include "shell/shell_state.h"
#include "surface/frame_surface.h"
#include "view/view_render.h"

namespace {

using namespace app_test;

constexpr uint32_t kFore = 0xFF2010, kBack = 0x10E0F0; // the X cursor's two colours

std::vector<uint8_t> Sent;
void Capture(const uint8_t* bytes, int32_t count) {
    Sent.insert(Sent.end(), bytes, bytes + count);
}

// An X cursor of 5 x 4, hot spot (2, 1): the top row foreground, the others background, the
// right column masked out.
std::vector<uint8_t> CursorUpdate() {
    std::vector<uint8_t> b = {0, 0, 0, 1, 0, 2, 0, 1, 0, 5, 0, 4, 0xFF, 0xFF, 0xFF, 0x10};
    for (uint32_t c : {kFore, kBack}) b.insert(b.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    b.insert(b.end(), {0xF8, 0x00, 0x00, 0x00}); // bitmap
    b.insert(b.end(), {0xF0, 0xF0, 0xF0, 0xF0}); // mask
    return b;
}

class CursorOverlayTest : public testing::Test {
  protected:
    void SetUp() override {
        SeedRegistry("");
        CreateMainWindow();
        ASSERT_EQ(PaintState, 2);
        ASSERT_EQ(Surface.width, kFrameWidth);
        PutPatternFrame();
        SessionEstablished = 1;
        RemoteViewActive = 1;
        ViewTransform.ViewMode = 1;
        Config.MouseMove = 1;
        ResetUpdateParser();
        RfbSession.State = RfbState::Running;
        RfbSession.FramebufferWidth = kFrameWidth;
        RfbSession.FramebufferHeight = kFrameHeight;
        SendToServerSinkForTest = Capture;
        Sent.clear();
    }
    void TearDown() override {
        SendToServerSinkForTest = nullptr;
        ResetUpdateParser();
        RfbSession.State = RfbState::Idle;
        RfbSession.UpdateRequestDue = 0;
        SessionEstablished = 0;
        RemoteViewActive = 0;
        Config.MouseMove = 0;
        ViewTransform.ViewMode = 3;
        ViewTransform.ScrollX = ViewTransform.ScrollY = 0;
        for (uint32_t& p : SurfacePalette) p = 0;
        EndMainWindow();
    }
    void Stylus(uint32_t message, int32_t x, int32_t y) {
        plat::PostWinMessage(ClientWindow, message, 0, plat::MakePointParam(x, y));
        PumpMessages();
    }
    // Screen pixels of the 5 x 4 box whose top-left is (x, y) that differ from what it should
    // show: the shape, or the framebuffer (mode 1, as scrolled) where the shape is not.
    int32_t Wrong(const ScreenPicture& s, int32_t x, int32_t y, bool shape) {
        const int32_t sx = ViewTransform.ScrollX, sy = ViewTransform.ScrollY;
        int32_t wrong = 0;
        for (int32_t j = 0; j < 4; ++j)
            for (int32_t i = 0; i < 5; ++i) {
                uint32_t want = FrameColour(x + i + sx, y + j + sy);
                if (shape && i < 4) want = j == 0 ? kFore : kBack;
                wrong += s.At(x + i, y + j) != want;
            }
        return wrong;
    }
};

TEST_F(CursorOverlayTest, DrawnAtThePointerNeverIntoTheFramebuffer) {
    std::vector<uint8_t> update = CursorUpdate();
    ASSERT_EQ(ProcessServerMessages(update.data(), int32_t(update.size())), int32_t(update.size()));
    ASSERT_TRUE(CursorShape.present);
    EXPECT_FALSE(CursorShape.shownByWindow);
    const int32_t stride = plat::DibStride(kFrameWidth);
    std::vector<uint8_t> before(Surface.mainBits, Surface.mainBits + size_t(stride) * kFrameHeight);

    Stylus(plat::WM_LBUTTONDOWN, 100, 200);
    ASSERT_FALSE(Sent.empty()); // the pointer event went out
    ScreenPicture s = ReadScreen();
    EXPECT_EQ(Wrong(s, 98, 199, true), 0); // hot spot (2, 1) on the point
    EXPECT_EQ(s.At(97, 199), FrameColour(97, 199));

    Stylus(plat::WM_MOUSEMOVE, 300, 150);
    s = ReadScreen();
    EXPECT_EQ(Wrong(s, 98, 199, false), 0); // the old place shows the framebuffer again
    EXPECT_EQ(Wrong(s, 298, 149, true), 0);
    EXPECT_EQ(std::memcmp(before.data(), Surface.mainBits, before.size()), 0);

    // A framebuffer update under the overlay leaves the overlay on top.
    std::vector<uint8_t> raw = {0, 0, 0, 1, 0x01, 0x2C, 0, 0x96, 0, 1, 0, 1, 0, 0, 0, 0, 7};
    ASSERT_EQ(ProcessServerMessages(raw.data(), int32_t(raw.size())), int32_t(raw.size()));
    PumpMessages();
    EXPECT_EQ(ReadScreen().At(300, 150), kBack); // the hot spot's pixel, row 1

    ResetCursorShape(); // the session's end
    PumpMessages();
    s = ReadScreen();
    EXPECT_EQ(s.At(298, 149), FrameColour(298, 149));
    EXPECT_EQ(s.At(300, 150),
              (PaletteColour(7) & 0xFF) << 16 | (PaletteColour(7) & 0xFF00) | PaletteColour(7) >> 16);
}

// Panning moves the picture under the pointer: the overlay goes with it (the hot spot stays on
// the framebuffer point the stylus sent), and the next move repaints where it was drawn after
// the pan.
TEST_F(CursorOverlayTest, GoesWithThePictureWhenTheViewPans) {
    std::vector<uint8_t> update = CursorUpdate();
    ASSERT_EQ(ProcessServerMessages(update.data(), int32_t(update.size())), int32_t(update.size()));
    Stylus(plat::WM_LBUTTONDOWN, 100, 200);
    ViewTransform.ScrollX = 40;
    ViewTransform.ScrollY = 30;
    InvalidateView();
    PumpMessages();
    ScreenPicture s = ReadScreen();
    EXPECT_EQ(Wrong(s, 58, 169, true), 0); // framebuffer (100, 200) is now at view (60, 170)
    EXPECT_EQ(Wrong(s, 98, 199, false), 0);

    Stylus(plat::WM_MOUSEMOVE, 300, 150);
    s = ReadScreen();
    EXPECT_EQ(Wrong(s, 58, 169, false), 0);
    EXPECT_EQ(Wrong(s, 298, 149, true), 0);
}

} // namespace
