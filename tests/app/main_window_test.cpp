// The main window: full-screen creation with the client window and the menu bar, the message
// tables and their dispatch, focus and the taskbar.
#include <gtest/gtest.h>

#include <vector>

#include "app/main_window.h"
#include "app/menu_bar.h"
#include "app/message_tables.h"
#include "app_test_support.h"
#include "config/config.h"
#include "net/session_state.h"
#include "platform/shell/shell.h"
#include "shell/shell_state.h"
#include "surface/frame_surface.h"
#include "view/view_render.h"

namespace {

using namespace app_test;

class MainWindowTest : public testing::Test {
  protected:
    void TearDown() override { EndMainWindow(); }
};

TEST(MessageTables, MainWindowOrder) {
    const uint32_t expect[] = {1, 16, 5, 83, 273, 275, 2, 1326, 1327, 256, 258, 8, 7, 797};
    ASSERT_EQ(MainWindowTableSize, std::size(expect));
    for (size_t i = 0; i < MainWindowTableSize; ++i) EXPECT_EQ(MainWindowTable[i].message, expect[i]) << i;
}

TEST(MessageTables, ClientWindowOrder) {
    const uint32_t expect[] = {1, 15, 20, 513, 514, 512, 515, 256, 258, 522, 526};
    ASSERT_EQ(ClientWindowTableSize, std::size(expect));
    for (size_t i = 0; i < ClientWindowTableSize; ++i)
        EXPECT_EQ(ClientWindowTable[i].message, expect[i]) << i;
}

TEST(MessageTables, BothWindowsShareTheKeyHandlers) {
    EXPECT_EQ(MainWindowTable[9].handler, ClientWindowTable[7].handler);
    EXPECT_EQ(MainWindowTable[10].handler, ClientWindowTable[8].handler);
}

// Dispatch: every matching row in order; 0 ends it, anything else goes on.
std::vector<int> Calls;
plat::LResult First(plat::Hwnd, uint32_t, plat::WParam, plat::LParam) {
    return Calls.push_back(1), 1;
}
plat::LResult Second(plat::Hwnd, uint32_t, plat::WParam, plat::LParam) {
    return Calls.push_back(2), 0;
}
plat::LResult Third(plat::Hwnd, uint32_t, plat::WParam, plat::LParam) {
    return Calls.push_back(3), 0;
}

TEST(MessageTables, DispatchWalksInOrderUntilZero) {
    const MessageHandlerRow table[] = {{7, First}, {9, Third}, {7, First}, {7, Second}, {7, Third}};
    Calls.clear();
    EXPECT_EQ(DispatchThroughTable(table, std::size(table), nullptr, 7, 0, 0), 0);
    EXPECT_EQ(Calls, (std::vector<int>{1, 1, 2}));
    Calls.clear();
    // No row ends it: the default procedure (0 for a window that does not exist).
    const MessageHandlerRow onlyFirst[] = {{7, First}, {7, First}};
    EXPECT_EQ(DispatchThroughTable(onlyFirst, std::size(onlyFirst), nullptr, 7, 0, 0), 0);
    EXPECT_EQ(Calls, (std::vector<int>{1, 1}));
    Calls.clear();
    EXPECT_EQ(DispatchThroughTable(table, std::size(table), nullptr, 8, 0, 0), 0);
    EXPECT_TRUE(Calls.empty());
}

TEST_F(MainWindowTest, CoversTheScreenWithTheTaskbarAway) {
    SeedRegistry("");
    plat::Hwnd main = CreateMainWindow();
    ASSERT_TRUE(plat::IsWindowAlive(main));
    EXPECT_EQ(MainWindow, main);
    plat::Hwnd taskbar = FindTaskbar();
    ASSERT_NE(taskbar, nullptr);
    plat::Rect bar = plat::GetWindowRect(taskbar);
    EXPECT_EQ(bar.top, -100);
    EXPECT_EQ(bar.left, 0);
    EXPECT_EQ(TaskbarRect.Height(), 26);
    plat::Rect r = plat::GetWindowRect(main);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.Width(), 480);
    EXPECT_EQ(r.Height(), 640);
    ASSERT_TRUE(plat::IsWindowAlive(ClientWindow));
    EXPECT_EQ(plat::GetWinId(ClientWindow), 102);
    EXPECT_EQ(plat::GetParentWin(ClientWindow), main);
    EXPECT_EQ(plat::GetClientRect(ClientWindow).Width(), 480);
    EXPECT_EQ(plat::GetClientRect(ClientWindow).Height(), 640);
    EXPECT_EQ(ViewTransform.ViewWidth, 480);
    EXPECT_EQ(ViewTransform.ViewHeight, 614);
    EXPECT_NE(MenuBar, nullptr);
    EXPECT_EQ(PaintState, 2); // the first paint has run
    EXPECT_NE(Surface.mainBits, nullptr);
}

TEST_F(MainWindowTest, MenuBarChecksTheStoredMode) {
    struct Case {
        const char* zoom;
        uint32_t checked; // 0: none
    };
    const Case cases[] = {{"00000002", kCmdModeZoom},
                          {"00000001", kCmdModeOneToOne},
                          {"00000003", kCmdModeFit},
                          {"00000007", 0}};
    for (const Case& c : cases) {
        SeedRegistry(std::string("\"zoom\"=dword:") + c.zoom + "\n\"azoom\"=dword:00000019\n");
        CreateMainWindow();
        for (uint32_t b : {kCmdModeOneToOne, kCmdModeZoom, kCmdModeFit})
            EXPECT_EQ(plat::MenuBarIsChecked(MenuBar, b), b == c.checked) << c.zoom << " " << b;
        EXPECT_FALSE(plat::MenuBarIsChecked(MenuBar, kCmdRotate));
        EXPECT_EQ(ViewTransform.ZoomFactor, 25);
        EndMainWindow();
    }
}

TEST_F(MainWindowTest, MenuBarRebuiltKeepsRotation) {
    SeedRegistry("");
    CreateMainWindow();
    plat::Hwnd first = MenuBar;
    ViewTransform.ViewRotated = true;
    CreateAppMenuBar();
    EXPECT_FALSE(plat::IsWindowAlive(first));
    EXPECT_TRUE(plat::MenuBarIsChecked(MenuBar, kCmdRotate));
    EXPECT_TRUE(plat::MenuBarIsChecked(MenuBar, kCmdModeFit));
    ViewTransform.ViewRotated = false;
}

TEST_F(MainWindowTest, FocusMovesTheTaskbar) {
    SeedRegistry("");
    plat::Hwnd main = CreateMainWindow();
    plat::Hwnd taskbar = FindTaskbar();
    ModalActive = 0;
    plat::SendWinMessage(main, plat::WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(ModalActive, 1);
    EXPECT_EQ(TaskbarShown, 1);
    EXPECT_EQ(plat::GetWindowRect(taskbar).top, 0);
    EXPECT_TRUE(plat::IsWinEnabled(taskbar));
    plat::SendWinMessage(main, plat::WM_SETFOCUS, 0, 0);
    EXPECT_EQ(ModalActive, 0);
    EXPECT_EQ(TaskbarShown, 0);
    EXPECT_EQ(plat::GetWindowRect(taskbar).top, -100);
    // A message box takes the focus and gives it back: the same two states in turn.
    testing::internal::CaptureStderr();
    EXPECT_EQ(plat::MessageBox(main, u"text", u"Caption", plat::MB_OK), plat::IDOK);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ModalActive, 0);
    EXPECT_EQ(plat::GetWindowRect(taskbar).top, -100);
}

// A dialog or message box of the program's own takes the focus: input is held back, but the
// taskbar stays off the screen so that it does not cover the top of the picture.
TEST_F(MainWindowTest, OwnDialogTakingTheFocusLeavesTheTaskbarAway) {
    SeedRegistry("");
    plat::Hwnd main = CreateMainWindow();
    plat::Hwnd taskbar = FindTaskbar();
    plat::WindowClass cls;
    cls.name = u"OwnDialogForTest";
    cls.proc = plat::DefaultWindowProc;
    plat::RegisterWindowClass(cls);
    plat::Hwnd dialog = plat::CreateWin(u"OwnDialogForTest", u"", plat::WS_POPUP, 10, 10, 50, 50, nullptr, 0);
    ASSERT_NE(dialog, nullptr);
    ModalActive = 0;
    plat::SendWinMessage(main, plat::WM_KILLFOCUS, plat::WParam(dialog), 0);
    EXPECT_EQ(ModalActive, 1);
    EXPECT_EQ(TaskbarShown, 0);
    EXPECT_EQ(plat::GetWindowRect(taskbar).top, -100);
    plat::SendWinMessage(main, plat::WM_SETFOCUS, plat::WParam(dialog), 0);
    EXPECT_EQ(ModalActive, 0);
    EXPECT_EQ(plat::GetWindowRect(taskbar).top, -100);
    // Focus going to the taskbar gives it back.
    plat::SendWinMessage(main, plat::WM_KILLFOCUS, plat::WParam(taskbar), 0);
    EXPECT_EQ(TaskbarShown, 1);
    EXPECT_EQ(plat::GetWindowRect(taskbar).top, 0);
    plat::SendWinMessage(main, plat::WM_SETFOCUS, 0, 0);
    plat::DestroyWin(dialog);
    plat::UnregisterWindowClass(u"OwnDialogForTest");
}

TEST_F(MainWindowTest, CloseDestroysAndQuits) {
    SeedRegistry("");
    plat::Hwnd main = CreateMainWindow();
    plat::Hwnd taskbar = FindTaskbar();
    plat::SendWinMessage(main, plat::WM_CLOSE, 0, 0);
    EXPECT_FALSE(plat::IsWindowAlive(main));
    EXPECT_EQ(ClientWindow, nullptr);
    EXPECT_EQ(plat::GetWindowRect(taskbar).top, 0); // given back
    plat::Message msg;
    EXPECT_FALSE(plat::GetMessage(msg)); // the quit message
    EXPECT_EQ(msg.wParam, 0u);
    MainWindow = nullptr;
}

TEST_F(MainWindowTest, SizeChangesNothing) {
    SeedRegistry("");
    plat::Hwnd main = CreateMainWindow();
    EXPECT_EQ(plat::SendWinMessage(main, plat::WM_SIZE, 0, plat::MakePointParam(100, 100)), 0);
    EXPECT_EQ(plat::GetClientRect(ClientWindow).Width(), 480);
    EXPECT_EQ(ViewTransform.ViewHeight, 614);
}

TEST(MenuResources, FileMenu) {
    EXPECT_EQ(FileMenuResource.id, 102u);
    EXPECT_EQ(FileMenuResource.buttonText, u"File");
    EXPECT_EQ(FileMenuResource.buttonCommand, 119u);
    const std::vector<plat::MenuItem> expect = {
        {40001, u"Connect to VNC Server..."},
        {40163, u"Disconnect..."},
        {40012, u"Properties..."},
        {40164, u"Zoom factor..."},
        {0, u""},
        {40111, u"Reset configuration..."},
        {40003, u"About..."},
        {40168, u"Server Encoding Log..."},
        {40113, u"Help..."},
        {40002, u"Exit"},
        {0, u""},
    };
    ASSERT_EQ(FileMenuResource.items.size(), expect.size());
    for (size_t i = 0; i < expect.size(); ++i) {
        EXPECT_EQ(FileMenuResource.items[i].id, expect[i].id) << i;
        EXPECT_EQ(FileMenuResource.items[i].text, expect[i].text) << i;
    }
}

TEST(MenuResources, ToolButtons) {
    const uint32_t commands[] = {1328, 1329, 1330, 1331, 1332, 1333, 1334, 1337};
    const bool check[] = {false, false, true, false, true, true, true, true};
    for (int32_t i = 0; i < kButtonImageCount; ++i) {
        EXPECT_EQ(ToolButtonTable[i].image, i);
        EXPECT_EQ(ToolButtonTable[i].command, commands[i]);
        EXPECT_EQ(ToolButtonTable[i].style, check[i] ? plat::TBSTYLE_CHECK : plat::TBSTYLE_BUTTON) << i;
        EXPECT_TRUE(ToolButtonTable[i].enabled);
    }
}

TEST(MenuResources, SpecialKeysMenuInOrder) {
    const std::vector<plat::MenuItem> expect = {
        {40165, u"ALT+F4"},       {40148, u"Mouse right click"},
        {40114, u"F1"},           {40115, u"F2"},
        {40116, u"F3"},           {40117, u"F4"},
        {40118, u"F5"},           {40119, u"F6"},
        {40120, u"F7"},           {40121, u"F8"},
        {40122, u"F9"},           {40123, u"F10"},
        {40124, u"F11"},          {40125, u"F12"},
        {40143, u"Insert"},       {40139, u"Esc"},
        {40166, u"CTRL+ALT+DEL"},
    };
    plat::Menu* menu = CreateSpecialKeysMenu();
    ASSERT_NE(menu, nullptr);
    const std::vector<plat::MenuItem>& items = plat::MenuItems(menu);
    ASSERT_EQ(items.size(), expect.size());
    for (size_t i = 0; i < expect.size(); ++i) {
        EXPECT_EQ(items[i].id, expect[i].id) << i;
        EXPECT_EQ(items[i].text, expect[i].text) << i;
    }
    plat::DestroyMenu(menu);
}

TEST(MenuResources, ButtonImagesAreEightDistinctPictures) {
    std::vector<uint32_t> pixels = ButtonImagePixels();
    ASSERT_EQ(pixels.size(), size_t(8 * 16 * 16));
    std::vector<std::vector<uint32_t>> images(8);
    for (int32_t i = 0; i < 8; ++i) {
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x) images[i].push_back(pixels[size_t(y) * 128 + i * 16 + x]);
        size_t drawn = 0;
        for (uint32_t p : images[i]) drawn += p != 0x00FF00FF; // magenta is transparent
        EXPECT_GT(drawn, 30u) << "image " << i;
        for (int32_t j = 0; j < i; ++j) EXPECT_NE(images[i], images[j]) << i << " " << j;
    }
}

} // namespace
