// The wheel: notches become presses and releases of buttons 4 to 7 at the pointer's
// framebuffer point, pan mode scrolls the view, and view-only mode sends nothing.
#include <gtest/gtest.h>

#include "input_test_support.h"
#include "platform/window/messages.h"

namespace {

plat::WParam Delta(int32_t delta) {
    return plat::WParam(uint32_t(uint16_t(int16_t(delta))) << 16);
}

class Wheel : public testing::Test {
  protected:
    void SetUp() override { ResetInputState(); }
    void TearDown() override {
        Config.ViewOnly = 0;
        SendToServerSinkForTest = nullptr;
    }
};

TEST_F(Wheel, NotchesBecomeButtonClicks) {
    struct {
        uint32_t message;
        int32_t delta;
        uint32_t mask;
        size_t clicks;
    } cases[] = {
        {plat::WM_MOUSEWHEEL, 120, 8, 1},   {plat::WM_MOUSEWHEEL, -120, 16, 1},
        {plat::WM_MOUSEWHEEL, 360, 8, 3},   {plat::WM_MOUSEHWHEEL, -120, 32, 1},
        {plat::WM_MOUSEHWHEEL, 240, 64, 2}, {plat::WM_MOUSEWHEEL, 60, 0, 0},
    };
    ViewTransform.ScrollX = 10;
    ViewTransform.ScrollY = 20;
    for (const auto& c : cases) {
        SentBytes().clear();
        EXPECT_EQ(WheelTurned(nullptr, c.message, Delta(c.delta), plat::MakePointParam(100, 150)), 0);
        std::vector<SentEvent> expect;
        for (size_t i = 0; i < c.clicks; ++i) {
            expect.push_back(Pointer(c.mask, 110, 170));
            expect.push_back(Pointer(0, 110, 170));
        }
        EXPECT_EQ(SentEvents(), expect) << c.delta;
    }
}

TEST_F(Wheel, PanModeScrollsTheView) {
    PanMode = 1;
    Surface.width = 2000; // larger than the view both ways, so it can scroll
    Surface.height = 2000;
    ViewTransform.ScrollY = 100;
    WheelTurned(nullptr, plat::WM_MOUSEWHEEL, Delta(-240), plat::MakePointParam(5, 5));
    EXPECT_EQ(ViewTransform.ScrollY, 100 + 2 * kWheelScrollStep);
    WheelTurned(nullptr, plat::WM_MOUSEWHEEL, Delta(120 * 20), plat::MakePointParam(5, 5));
    EXPECT_EQ(ViewTransform.ScrollY, 0);
    WheelTurned(nullptr, plat::WM_MOUSEHWHEEL, Delta(120), plat::MakePointParam(5, 5));
    EXPECT_EQ(ViewTransform.ScrollX, kWheelScrollStep);
    EXPECT_TRUE(SentBytes().empty());
}

TEST_F(Wheel, NothingSentWhenNotRunningOrViewOnly) {
    struct {
        int32_t established, blocked, modal, viewOnly;
        plat::LResult result;
    } cases[] = {{0, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, 0, 1, 0, 1}, {1, 0, 0, 1, 0}};
    for (const auto& c : cases) {
        SessionEstablished = c.established, InputBlocked = c.blocked, ModalActive = c.modal;
        Config.ViewOnly = c.viewOnly;
        EXPECT_EQ(WheelTurned(nullptr, plat::WM_MOUSEWHEEL, Delta(120), plat::MakePointParam(1, 1)),
                  c.result);
        EXPECT_TRUE(SentBytes().empty());
    }
}

// View only: taps and keys send nothing either.
TEST_F(Wheel, ViewOnlySendsNoPointerOrKey) {
    Config.ViewOnly = 1;
    SendPointer(1, 2, kButtonLeft);
    SendKey(0x61, 1);
    EXPECT_TRUE(SentBytes().empty());
}

} // namespace
