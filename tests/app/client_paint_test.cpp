// The client window's paint, read back from the composed screen: the start-up picture while no
// session is shown, and the framebuffer in every view mode and rotation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_test_support.h"
#include "config/config.h"
#include "pattern_frame.h"
#include "platform/gdi/gdi.h"
#include "rfb/rfb_session.h"
#include "session/session_control.h"
#include "shell/shell_state.h"
#include "surface/frame_surface.h"
#include "view/view_render.h"

namespace {

using namespace app_test;

constexpr int32_t kViewWidth = 480, kViewHeight = 614;

class ClientPaintTest : public testing::Test {
  protected:
    void SetUp() override {
        SeedRegistry("");
        CreateMainWindow();
        ASSERT_EQ(PaintState, 2);
        ASSERT_EQ(Surface.width, kFrameWidth);
        PutPatternFrame();
    }
    void TearDown() override {
        SessionInProgress = SessionEstablished = UserDisconnected = 0;
        Config.AutoConnect = 0;
        RemoteViewActive = 0;
        ViewTransform.ViewRotated = false;
        ViewTransform.ViewMode = 3;
        ViewTransform.ScrollX = ViewTransform.ScrollY = 0;
        ViewTransform.ZoomFactor = 20;
        for (uint32_t& p : SurfacePalette) p = 0;
        EndMainWindow();
    }
    // The view in this mode, zoom factor, scroll position and rotation.
    static void Show(int32_t mode, int32_t zoom, int32_t scrollX, int32_t scrollY, bool rotated) {
        ViewTransform.ViewMode = mode;
        ViewTransform.ZoomFactor = zoom;
        ViewTransform.ScrollX = scrollX;
        ViewTransform.ScrollY = scrollY;
        ViewTransform.ViewRotated = rotated;
    }
    ScreenPicture Repaint() {
        InvalidateView();
        PumpMessages();
        return ReadScreen();
    }
    // Screen pixels of the view that differ from the framebuffer pixel the mapping names
    // (pixels mapped outside the framebuffer are not compared).
    template <typename Map> int32_t Mismatches(const ScreenPicture& screen, Map map) {
        int32_t wrong = 0;
        for (int32_t y = 0; y < kViewHeight; ++y)
            for (int32_t x = 0; x < kViewWidth; ++x) {
                auto [fx, fy] = map(x, y);
                if (fx < 0 || fy < 0 || fx >= kFrameWidth || fy >= kFrameHeight) continue;
                if (screen.At(x, y) != FrameColour(fx, fy)) ++wrong;
            }
        return wrong;
    }
};

// Rotated picture: rotated pixel (u, v) shows framebuffer pixel (W - 1 - v, u).
std::pair<int32_t, int32_t> FromRotated(int32_t u, int32_t v) {
    return {kFrameWidth - 1 - v, u};
}

TEST_F(ClientPaintTest, BackgroundPictureWhileNoSessionIsShown) {
    ScreenPicture screen = Repaint();
    ScreenPicture picture = ReadPicture(std::string(CORVALE_BINARY_DIR) + "/start.gif");
    ASSERT_EQ(picture.width, kViewWidth);
    ASSERT_EQ(picture.height, kViewHeight);
    EXPECT_EQ(BackgroundWidth, kViewWidth);
    EXPECT_EQ(BackgroundHeight, kViewHeight);
    int32_t wrong = 0;
    for (int32_t y = 0; y < kViewHeight; ++y)
        for (int32_t x = 0; x < kViewWidth; ++x) wrong += screen.At(x, y) != picture.At(x, y);
    EXPECT_EQ(wrong, 0);
    // The configured path now names the file beside the program.
    std::u16string path = Config.StartImage;
    EXPECT_NE(path.find(u"start.gif"), std::u16string::npos);
    EXPECT_NE(path, u"start.gif");
}

TEST_F(ClientPaintTest, AutoConnectShowsTheSurface) {
    Config.AutoConnect = 1;
    RemoteViewActive = 1;
    ScreenPicture screen = Repaint();
    EXPECT_EQ(Mismatches(screen,
                         [](int32_t x, int32_t y) {
                             return std::pair{x * kFrameWidth / kViewWidth, y * kFrameHeight / kViewHeight};
                         }),
              0);
    UserDisconnected = 1; // after "Disconnect...": the picture again
    ScreenPicture again = Repaint();
    ScreenPicture picture = ReadPicture(std::string(CORVALE_BINARY_DIR) + "/start.gif");
    EXPECT_EQ(again.At(240, 380), picture.At(240, 380));
}

TEST_F(ClientPaintTest, ModeOneScrolled) {
    SessionInProgress = 1;
    RemoteViewActive = 1;
    ViewTransform.ViewMode = 1;
    ViewTransform.ScrollX = 40;
    ViewTransform.ScrollY = 100;
    ScreenPicture screen = Repaint();
    EXPECT_EQ(Mismatches(screen, [](int32_t x, int32_t y) { return std::pair{x + 40, y + 100}; }), 0);
}

TEST_F(ClientPaintTest, ModeTwoZoomed) {
    SessionEstablished = 1;
    RemoteViewActive = 1;
    ViewTransform.ViewMode = 2;
    ViewTransform.ZoomFactor = 25;
    ViewTransform.ScrollX = 10;
    ViewTransform.ScrollY = 20;
    ScreenPicture screen = Repaint();
    // The whole view (480 x 614) from the source (10, 20) 576 x 736.
    EXPECT_EQ(Mismatches(screen,
                         [](int32_t x, int32_t y) {
                             return std::pair{10 + x * 576 / 480, 20 + y * 736 / 614};
                         }),
              0);
}

TEST_F(ClientPaintTest, ModeTwoWithZoomZeroDoesNotDivideByZero) {
    SessionEstablished = 1;
    RemoteViewActive = 1;
    ViewTransform.ViewMode = 2;
    ViewTransform.ZoomFactor = 0; // used as 20
    ScreenPicture screen = Repaint();
    EXPECT_EQ(Mismatches(screen,
                         [](int32_t x, int32_t y) {
                             return std::pair{x * 720 / 480, y * 921 / 614};
                         }),
              0);
}

TEST_F(ClientPaintTest, ModeThreeFitsAndIgnoresScroll) {
    SessionInProgress = 1;
    RemoteViewActive = 1;
    ViewTransform.ScrollX = 77;
    ScreenPicture screen = Repaint();
    EXPECT_EQ(Mismatches(screen,
                         [](int32_t x, int32_t y) {
                             return std::pair{x * kFrameWidth / kViewWidth, y * kFrameHeight / kViewHeight};
                         }),
              0);
}

TEST_F(ClientPaintTest, ModeThreeRotated) {
    SessionInProgress = 1;
    RemoteViewActive = 1;
    ViewTransform.ViewRotated = true;
    ScreenPicture screen = Repaint();
    // The rotated bitmap is 600 x 800, stretched onto 480 x 614.
    EXPECT_FALSE(RotatedCopyStale);
    EXPECT_EQ(Mismatches(screen,
                         [](int32_t x, int32_t y) {
                             return FromRotated(x * kFrameHeight / kViewWidth, y * kFrameWidth / kViewHeight);
                         }),
              0);
}

TEST_F(ClientPaintTest, ModeOneRotatedScrolled) {
    SessionInProgress = 1;
    RemoteViewActive = 1;
    ViewTransform.ViewRotated = true;
    ViewTransform.ViewMode = 1;
    ViewTransform.ScrollX = 30;
    ViewTransform.ScrollY = 50;
    ScreenPicture screen = Repaint();
    EXPECT_EQ(Mismatches(screen, [](int32_t x, int32_t y) { return FromRotated(x + 30, y + 50); }), 0);
}

TEST_F(ClientPaintTest, HandshakeShowsTheMainBitmapOneToOne) {
    SessionInProgress = 1;
    RemoteViewActive = 0; // status lines only: mode 1 from the main bitmap
    ViewTransform.ViewRotated = true;
    ViewTransform.ViewMode = 3;
    ViewTransform.ScrollX = 5;
    ViewTransform.ScrollY = 6;
    ScreenPicture screen = Repaint();
    EXPECT_EQ(Mismatches(screen, [](int32_t x, int32_t y) { return std::pair{x + 5, y + 6}; }), 0);
}

TEST_F(ClientPaintTest, ModeOutsideTheTableDrawsNothingNew) {
    SessionInProgress = 1;
    RemoteViewActive = 1;
    ViewTransform.ViewMode = 1;
    ScreenPicture before = Repaint();
    ViewTransform.ViewMode = 9;
    ViewTransform.ScrollX = 100;
    ScreenPicture after = Repaint();
    EXPECT_EQ(before.rgb, after.rgb);
}

// Mode and zoom changes, each from what the one before left on the screen: every view pixel
// that the framebuffer does not reach shows the background (white), and the rest the framebuffer.
TEST_F(ClientPaintTest, BeyondTheFramebufferOnlyBackgroundIsLeft) {
    struct Step {
        const char* name;
        int32_t mode, zoom, scrollX, scrollY;
        bool rotated;
    };
    const Step steps[] = {
        {"one to one at the bottom right", 1, 20, 320, 0, false},
        {"zoom 20 from there", 2, 20, 0, 0, false},
        {"zoom 27", 2, 27, 0, 0, false},
        {"zoom 20 from 27", 2, 20, 0, 0, false},
        {"zoom 23 scrolled", 2, 23, 100, 50, false},
        {"fit", 3, 20, 0, 0, false},
        {"one to one rotated, scrolled", 1, 20, 200, 300, true},
        {"zoom 20 rotated", 2, 20, 0, 0, true},
        {"one to one", 1, 20, 0, 0, false},
    };
    SessionEstablished = 1;
    RemoteViewActive = 1;
    Repaint(); // the first picture fills the view
    for (const Step& st : steps) {
        Show(st.mode, st.zoom, st.scrollX, st.scrollY, st.rotated);
        ScreenPicture screen = Repaint();
        const int32_t shownWidth = st.rotated ? kFrameHeight : kFrameWidth;
        const int32_t shownHeight = st.rotated ? kFrameWidth : kFrameHeight;
        int32_t visibleWidth = kViewWidth, visibleHeight = kViewHeight;
        if (st.mode == 2) {
            visibleWidth = kViewWidth * 30 / st.zoom;
            visibleHeight = kViewHeight * 30 / st.zoom;
        }
        // The source pixel each view pixel shows, in the shown (upright or rotated) bitmap.
        auto source = [&](int32_t x, int32_t y) {
            if (st.mode == 3) return std::pair{x * shownWidth / kViewWidth, y * shownHeight / kViewHeight};
            return std::pair{st.scrollX + x * visibleWidth / kViewWidth,
                             st.scrollY + y * visibleHeight / kViewHeight};
        };
        int32_t stale = 0, wrong = 0;
        for (int32_t y = 0; y < kViewHeight; ++y)
            for (int32_t x = 0; x < kViewWidth; ++x) {
                auto [u, v] = source(x, y);
                if (u >= shownWidth || v >= shownHeight) {
                    stale += screen.At(x, y) != 0xFFFFFFu;
                    continue;
                }
                auto [fx, fy] = st.rotated ? FromRotated(u, v) : std::pair{u, v};
                wrong += screen.At(x, y) != FrameColour(fx, fy);
            }
        EXPECT_EQ(stale, 0) << st.name;
        EXPECT_EQ(wrong, 0) << st.name;
    }
}

// A part of the view repainted alone shows what a repaint of the whole view shows there: the
// stretch maps view pixels to framebuffer pixels the same way whatever rectangle is painted.
TEST_F(ClientPaintTest, PartRepaintedAloneMatchesTheWholeView) {
    struct Case {
        const char* name;
        int32_t mode, zoom, scrollX, scrollY;
        bool rotated, shape;
    };
    const Case cases[] = {
        {"fit", 3, 20, 0, 0, false, false},
        {"fit rotated", 3, 20, 0, 0, true, false},
        {"fit keeping the shape", 3, 20, 0, 0, false, true},
        {"zoom 23 scrolled", 2, 23, 100, 50, false, false},
        {"zoom 37", 2, 37, 0, 0, false, false},
    };
    const plat::Rect parts[] = {{37, 41, 53, 59}, {1, 1, 8, 3}, {239, 300, 251, 313}, {413, 500, 480, 614}};
    SessionEstablished = 1;
    RemoteViewActive = 1;
    for (const Case& c : cases) {
        Show(c.mode, c.zoom, c.scrollX, c.scrollY, c.rotated);
        Config.FitShape = c.shape;
        const ScreenPicture whole = Repaint();
        for (const plat::Rect& part : parts) {
            InvalidateClientWindow(&part, false);
            PumpMessages();
            const ScreenPicture after = ReadScreen();
            int32_t differ = 0;
            for (int32_t y = 0; y < kViewHeight; ++y)
                for (int32_t x = 0; x < kViewWidth; ++x) differ += after.At(x, y) != whole.At(x, y);
            EXPECT_EQ(differ, 0) << c.name << ": part " << part.left << "," << part.top;
        }
    }
    Config.FitShape = 0;
}

// With smooth scaling, a region of far-apart parts is computed part by part: each part shows
// what a whole repaint shows there, and the view between them keeps its old picture.
TEST_F(ClientPaintTest, SmoothRegionPaintsEachPartAsTheWholeView) {
    SessionEstablished = 1;
    RemoteViewActive = 1;
    Config.Smooth = 1;
    const plat::Rect parts[] = {{10, 12, 40, 30}, {400, 500, 470, 600}, {200, 0, 230, 9}};
    for (int32_t mode : {3, 2}) {
        Show(mode, 37, 0, 0, false);
        PutPatternFrame();
        const ScreenPicture before = Repaint();
        // Another picture in the framebuffer, its damage dropped unpainted.
        std::vector<uint8_t> pixels(size_t(kFrameWidth) * kFrameHeight);
        for (int32_t y = 0; y < kFrameHeight; ++y)
            for (int32_t x = 0; x < kFrameWidth; ++x)
                pixels[size_t(y) * kFrameWidth + x] = uint8_t(PatternIndex(x, y) * 3 + 101);
        PutPixels(0, 0, kFrameWidth, kFrameHeight, pixels.data());
        plat::PaintInfo dropped;
        plat::BeginPaint(ClientWindow, dropped);
        plat::EndPaint(ClientWindow, dropped);
        for (const plat::Rect& part : parts) InvalidateClientWindow(&part, false);
        PumpMessages();
        const ScreenPicture region = ReadScreen();
        const ScreenPicture whole = Repaint();
        int32_t wrong = 0, changed = 0;
        for (int32_t y = 0; y < kViewHeight; ++y)
            for (int32_t x = 0; x < kViewWidth; ++x) {
                bool inside = false;
                for (const plat::Rect& r : parts)
                    inside = inside || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
                wrong += region.At(x, y) != (inside ? whole : before).At(x, y);
                changed += inside && whole.At(x, y) != before.At(x, y);
            }
        EXPECT_EQ(wrong, 0) << "mode " << mode;
        EXPECT_GT(changed, 3000) << "mode " << mode << ": the parts show a different picture";
    }
    Config.Smooth = 0;
}

// While a connection is made (status lines only, one to one), the rows below the 600-row
// framebuffer show the background, not the start-up picture painted before.
TEST_F(ClientPaintTest, NoBandOfTheStartPictureWhileConnecting) {
    Repaint(); // the start-up picture
    SessionInProgress = 1;
    RemoteViewActive = 0;
    ViewTransform.ViewMode = 3;
    ScreenPicture screen = Repaint();
    int32_t stale = 0;
    for (int32_t y = kFrameHeight; y < kViewHeight; ++y)
        for (int32_t x = 0; x < kViewWidth; ++x) stale += screen.At(x, y) != 0xFFFFFFu;
    EXPECT_EQ(stale, 0);
    EXPECT_EQ(Mismatches(screen, [](int32_t x, int32_t y) { return std::pair{x, y}; }), 0);
}

TEST_F(ClientPaintTest, MenuBarRowsAreNotPainted) {
    SessionInProgress = 1;
    RemoteViewActive = 1;
    ScreenPicture screen = Repaint();
    int32_t framebufferLike = 0;
    for (int32_t y = kViewHeight; y < 640; ++y)
        for (int32_t x = 0; x < kViewWidth; ++x)
            framebufferLike +=
                screen.At(x, y) == FrameColour(x * kFrameWidth / kViewWidth, y * kFrameHeight / kViewHeight);
    EXPECT_LT(framebufferLike, kViewWidth * 26 / 10);
}

TEST(ClientPaintFallback, MissingPictureIsWhite) {
    SeedRegistry("\"startimage\"=\"\\\\no\\\\such\\\\picture.gif\"\n");
    CreateMainWindow();
    ScreenPicture screen = ReadScreen();
    EXPECT_EQ(BackgroundWidth, 20);
    EXPECT_EQ(BackgroundHeight, 20);
    int32_t white = 0;
    for (int32_t y = 0; y < kViewHeight; ++y)
        for (int32_t x = 0; x < kViewWidth; ++x) white += screen.At(x, y) == 0xFFFFFF;
    EXPECT_EQ(white, kViewWidth * kViewHeight);
    EXPECT_EQ(std::u16string(Config.StartImage), u"start.gif"); // the configured path again
    EndMainWindow();
}

TEST_F(ClientPaintTest, EraseDrawsNothing) {
    EXPECT_EQ(plat::SendWinMessage(ClientWindow, plat::WM_ERASEBKGND, 0, 0), 0);
}

} // namespace
