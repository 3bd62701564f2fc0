// The hooks the parts above set: a popup menu's presses and keys, the menu bars' layout after a
// size change, and the idle step of the scripted user; unset, the windows get everything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/window.h"
#include "platform/window/window_internal.h"

using namespace plat;

namespace {

std::vector<std::string> Log;
bool MenuUp = false;
int IdleSteps = 0;

LResult HookProc(Hwnd w, uint32_t m, WParam wp, LParam lp) {
    if (m == WM_LBUTTONDOWN) Log.push_back("press");
    if (m == WM_KEYDOWN) Log.push_back("key " + std::to_string(wp));
    if (m == WM_CHAR) Log.push_back("char " + std::to_string(wp));
    if (m == WM_SIZE) Log.push_back("size");
    if (m == WM_USER) Log.push_back("posted");
    return DefaultWindowProc(w, m, wp, lp);
}

bool TakesPress(Point) {
    Log.push_back("menu press");
    return MenuUp;
}
bool TakesKey(uint32_t) {
    return MenuUp;
}
bool Open() {
    return MenuUp;
}
void Sized(Window*) {
    Log.push_back("layout");
}

// One step posts a message, as a script line would; then there is nothing left to do.
bool Step() {
    if (IdleSteps++ > 0) return false;
    PostWinMessage(FindWin(u"HookTest"), WM_USER, 0, 0);
    return true;
}
int64_t NoWake() {
    return -1;
}

struct HookTest : ::testing::Test {
    Hwnd w = nullptr;
    void SetUp() override {
        detail::ResetMessageState();
        detail::InitScreen(100, 100);
        WindowClass c;
        c.name = u"HookTest";
        c.proc = HookProc;
        RegisterWindowClass(c);
        w = CreateWin(u"HookTest", u"", WS_VISIBLE, 0, 0, 100, 100, nullptr, 0);
        ASSERT_NE(w, nullptr);
        Log.clear();
        MenuUp = false;
        IdleSteps = 0;
    }
    void TearDown() override {
        detail::SetMenuHooks(detail::MenuHooks{});
        detail::SetIdleHooks(detail::IdleHooks{});
        DestroyWin(w);
        UnregisterWindowClass(u"HookTest");
        detail::ResetMessageState();
        detail::FreeScreen();
    }
    void Drain() {
        Message m;
        while (PeekMessage(m)) DispatchMessage(m);
    }
    void Press() {
        detail::InputEvent e;
        e.kind = detail::InputKind::Press;
        e.at = Point{10, 10};
        detail::PushInput(e);
    }
    void Key(detail::InputKind kind, uint32_t code) {
        detail::InputEvent e;
        e.kind = kind;
        e.code = code;
        detail::PushInput(e);
    }
};

TEST_F(HookTest, WithoutMenuHooksTheWindowsGetEveryPressAndKey) {
    Press();
    Key(detail::InputKind::Key, VK_DOWN);
    Key(detail::InputKind::Char, 'a');
    Drain();
    EXPECT_EQ(Log, (std::vector<std::string>{"press", "key 40", "char 97"}));
}

TEST_F(HookTest, AnOpenMenuTakesPressesKeysAndTheirCharacters) {
    detail::SetMenuHooks(detail::MenuHooks{TakesPress, TakesKey, Open, Sized});
    MenuUp = true;
    Press();
    Key(detail::InputKind::Key, VK_DOWN);
    Key(detail::InputKind::Char, 'a');
    Drain();
    EXPECT_EQ(Log, (std::vector<std::string>{"menu press"}));
    MenuUp = false;
    Press();
    Key(detail::InputKind::Key, VK_DOWN);
    Drain();
    EXPECT_EQ(Log, (std::vector<std::string>{"menu press", "menu press", "press", "key 40"}));
}

TEST_F(HookTest, MenuBarsAreLaidOutAfterTheOwnersSizeMessage) {
    detail::SetMenuHooks(detail::MenuHooks{TakesPress, TakesKey, Open, Sized});
    MoveWin(w, 0, 0, 80, 60);
    MoveWin(w, 5, 5, 80, 60); // moved, not resized: no layout
    EXPECT_EQ(Log, (std::vector<std::string>{"size", "layout"}));
}

TEST_F(HookTest, TheIdleStepRunsWhenTheQueueIsEmptyAndNotForPeeks) {
    detail::SetIdleHooks(detail::IdleHooks{Step, NoWake});
    Drain();
    EXPECT_EQ(IdleSteps, 0) << "PeekMessage runs no step";
    PostWinMessage(w, WM_USER + 1, 0, 0);
    Message m;
    ASSERT_TRUE(GetMessage(m));
    EXPECT_EQ(m.message, WM_USER + 1) << "what is queued comes before the step";
    EXPECT_EQ(IdleSteps, 0);
    ASSERT_TRUE(GetMessage(m));
    EXPECT_EQ(m.message, WM_USER);
    EXPECT_EQ(IdleSteps, 1);
}

} // namespace
