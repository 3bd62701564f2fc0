// The menu bar (drop-down and tool buttons, check states), popup menus and the taskbar,
// driven by stylus input on the composed screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/shell/shell.h"
#include "platform/shell/shell_internal.h"
#include "platform/window/window.h"
#include "platform/window/window_internal.h"

using namespace plat;

namespace {

std::vector<std::string> Commands;
Hwnd Bar = nullptr;

LResult OwnerProc(Hwnd w, uint32_t m, WParam wp, LParam lp) {
    if (m == WM_KEYDOWN || m == WM_CHAR) {
        Commands.push_back((m == WM_KEYDOWN ? "key " : "char ") + std::to_string(wp));
        return 0;
    }
    if (m == WM_COMMAND) {
        // The check state is already the new one when the command arrives.
        Commands.push_back(std::to_string(wp) + (MenuBarIsChecked(Bar, uint32_t(wp)) ? " checked" : ""));
        return 0;
    }
    return DefaultWindowProc(w, m, wp, lp);
}

struct MenuBarTest : ::testing::Test {
    Hwnd owner = nullptr;
    void SetUp() override {
        detail::ResetMessageState();
        detail::InitScreen(240, 320);
        WindowClass c;
        c.name = u"BarOwner";
        c.proc = OwnerProc;
        RegisterWindowClass(c);
        owner = CreateWin(u"BarOwner", u"", WS_VISIBLE, 0, 0, 240, 320, nullptr, 0);
        MenuBarResource res;
        res.id = 7;
        res.buttonText = u"File";
        res.buttonCommand = 119;
        res.items = {{501, u"First"}, {0, u""}, {502, u"Second"}};
        RegisterMenuBarResource(res);
        std::vector<uint32_t> strip(32 * 16, 0x000000FF);
        RegisterBitmapResource(9, 32, 16, strip);
        MenuBarInfo info;
        info.parent = owner;
        info.menuResource = 7;
        ASSERT_TRUE(CreateMenuBar(info));
        Bar = info.menuBar;
        ASSERT_TRUE(MenuBarAddBitmap(Bar, 9, 2));
        ToolButton buttons[] = {
            {0, 601, TBSTYLE_BUTTON, true}, {1, 602, TBSTYLE_CHECK, true}, {0, 603, TBSTYLE_BUTTON, false}};
        ASSERT_TRUE(MenuBarAddButtons(Bar, buttons, 3));
        Commands.clear();
        Drain();
    }
    void TearDown() override {
        detail::ClosePopupMenus();
        DestroyWin(owner);
        UnregisterWindowClass(u"BarOwner");
        detail::ResetMessageState();
        detail::FreeScreen();
    }
    void Drain() {
        Message m;
        while (PeekMessage(m)) DispatchMessage(m);
    }
    void Tap(Point p) {
        detail::InputEvent e;
        e.kind = detail::InputKind::Press;
        e.at = p;
        e.mayDouble = false;
        detail::PushInput(e);
        e.kind = detail::InputKind::Release;
        detail::PushInput(e);
        Drain();
    }
    // A key press as the backends deliver it, with the character it makes (0: none).
    void Press(uint32_t vk, uint32_t character = 0) {
        detail::InputEvent e;
        e.kind = detail::InputKind::Key;
        e.code = vk;
        detail::PushInput(e);
        if (character) {
            e.kind = detail::InputKind::Char;
            e.code = character;
            e.followsKey = true;
            detail::PushInput(e);
        }
        Drain();
    }
    static Point Centre(const Rect& r) { return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
};

TEST_F(MenuBarTest, SitsAtTheBottomOfItsOwner) {
    Rect r = GetWindowRect(Bar);
    EXPECT_EQ(r.top, 320 - kMenuBarHeight);
    EXPECT_EQ(r.bottom, 320);
    EXPECT_EQ(r.Width(), 240);
    MoveWin(owner, 0, 0, 200, 300, true);
    r = GetWindowRect(Bar);
    EXPECT_EQ(r.top, 300 - kMenuBarHeight);
    EXPECT_EQ(r.Width(), 200);
    Rect b = MenuBarButtonRect(Bar, 601);
    EXPECT_FALSE(b.Empty());
    EXPECT_GE(b.top, r.top);
}

TEST_F(MenuBarTest, TapsSendCommandsAndToggleCheckButtonsFirst) {
    Tap(Centre(MenuBarButtonRect(Bar, 601)));
    Tap(Centre(MenuBarButtonRect(Bar, 602)));
    Tap(Centre(MenuBarButtonRect(Bar, 602)));
    Tap(Centre(MenuBarButtonRect(Bar, 603))); // disabled
    EXPECT_EQ(Commands, (std::vector<std::string>{"601", "602 checked", "602"}));
    EXPECT_TRUE(MenuBarCheckButton(Bar, 602, true));
    EXPECT_TRUE(MenuBarIsChecked(Bar, 602));
    EXPECT_FALSE(MenuBarIsChecked(Bar, 601));
    EXPECT_FALSE(MenuBarCheckButton(Bar, 999, true));
}

TEST_F(MenuBarTest, ADragOffTheButtonCancelsIt) {
    Rect b = MenuBarButtonRect(Bar, 601);
    detail::InputEvent e;
    e.kind = detail::InputKind::Press;
    e.at = Centre(b);
    detail::PushInput(e);
    e.kind = detail::InputKind::Release;
    e.at = Point{b.left + 100, b.top - 100};
    detail::PushInput(e);
    Drain();
    EXPECT_TRUE(Commands.empty());
}

TEST_F(MenuBarTest, TheDropDownOpensItsMenuAndAnItemGoesToTheOwner) {
    Tap(Centre(MenuBarButtonRect(Bar, 119)));
    Hwnd popup = FindWin(u"PopupMenu");
    ASSERT_NE(popup, nullptr);
    Rect pr = GetWindowRect(popup);
    EXPECT_LE(pr.bottom, GetWindowRect(Bar).top) << "the menu opens above the bar";
    // Items: First (22 px), separator (7 px), Second (22 px), inside a one-pixel frame.
    Tap(Point{pr.left + 10, pr.top + 1 + 22 + 7 + 11});
    EXPECT_EQ(Commands, (std::vector<std::string>{"502"}));
    EXPECT_EQ(FindWin(u"PopupMenu"), nullptr);
    // Tapping the separator does nothing; a tap outside closes the menu without a command.
    Tap(Centre(MenuBarButtonRect(Bar, 119)));
    pr = GetWindowRect(FindWin(u"PopupMenu"));
    Tap(Point{pr.left + 10, pr.top + 1 + 22 + 3});
    EXPECT_NE(FindWin(u"PopupMenu"), nullptr);
    Tap(Point{pr.right + 20, 5});
    EXPECT_EQ(FindWin(u"PopupMenu"), nullptr);
    EXPECT_EQ(Commands.size(), 1u);
}

// While the menu is open the keys are its own: Escape closes it (and neither the key nor its
// character reaches the window below), Up, Down and Return choose an item.
TEST_F(MenuBarTest, KeysWorkTheOpenMenuAndEscapeClosesIt) {
    SetFocusWin(owner);
    Tap(Centre(MenuBarButtonRect(Bar, 119)));
    ASSERT_NE(FindWin(u"PopupMenu"), nullptr);
    Press(VK_ESCAPE, 0x1B);
    EXPECT_EQ(FindWin(u"PopupMenu"), nullptr);
    EXPECT_TRUE(Commands.empty());
    // Down, Down (over the separator), Up, Down, Return: the second item.
    Tap(Centre(MenuBarButtonRect(Bar, 119)));
    Press(VK_DOWN);
    Press(VK_DOWN);
    Press(VK_UP);
    Press(VK_DOWN);
    Press(VK_RETURN, 0x0D);
    Drain();
    EXPECT_EQ(FindWin(u"PopupMenu"), nullptr);
    EXPECT_EQ(Commands, (std::vector<std::string>{"502"}));
    // With the menu closed, keys go to the focused window again.
    Press(VK_ESCAPE, 0x1B);
    EXPECT_EQ(Commands, (std::vector<std::string>{"502", "key 27", "char 27"}));
}

TEST_F(MenuBarTest, PopupMenusAtAScreenPositionStayOnTheScreen) {
    Menu* menu = CreatePopupMenu();
    AppendMenuItem(menu, 40114, u"F1");
    AppendMenuItem(menu, 40115, u"F2");
    EXPECT_EQ(MenuItems(menu).size(), 2u);
    ASSERT_TRUE(TrackPopupMenu(menu, 10, 10, owner));
    Rect pr = GetWindowRect(FindWin(u"PopupMenu"));
    EXPECT_EQ(pr.left, 10);
    EXPECT_EQ(pr.top, 10);
    Tap(Point{pr.left + 5, pr.top + 1 + 11});
    EXPECT_EQ(Commands, (std::vector<std::string>{"40114"}));
    ASSERT_TRUE(TrackPopupMenu(menu, 1000, 1000, owner));
    pr = GetWindowRect(FindWin(u"PopupMenu"));
    EXPECT_LE(pr.right, 240);
    EXPECT_LE(pr.bottom, 320);
    DestroyMenu(menu);
}

TEST_F(MenuBarTest, TheTaskbarOpensItsStartMenuOnAPress) {
    Hwnd bar = CreateTaskbar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(FindWin(u"HHTaskBar"), bar);
    Rect r = GetWindowRect(bar);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.Height(), 26);
    EXPECT_EQ(r.Width(), 240);
    PostWinMessage(bar, WM_LBUTTONDOWN, 0, 0);
    Drain();
    EXPECT_NE(FindWin(u"PopupMenu"), nullptr);
    detail::ClosePopupMenus();
    DestroyWin(bar);
}

TEST(MenuBarCreate, FailsWithoutItsResourceOrOwner) {
    MenuBarInfo info;
    EXPECT_FALSE(CreateMenuBar(info));
    EXPECT_EQ(info.menuBar, nullptr);
}

} // namespace
