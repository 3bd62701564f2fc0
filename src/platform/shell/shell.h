// The shell: message boxes, popup menus, the menu bar with its drop-down and tool buttons,
// and the taskbar window. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/window.h"

namespace plat {

// Message boxes: modal (RunModalLoop inside), drawn on the screen, IDOK or IDCANCEL.
// The owner (may be null) loses the focus while the box is up and gets it back afterwards.
// In headless mode each box is written to stderr as: message box "CAPTION": TEXT
int32_t MessageBox(Hwnd owner, const std::u16string& text, const std::u16string& caption, uint32_t style);

// Menus: a list of items (command id and text; id 0 is a separator).
struct Menu;
struct MenuItem {
    uint32_t id = 0;
    std::u16string text;
};
Menu* CreatePopupMenu();
bool AppendMenuItem(Menu* menu, uint32_t id, const std::u16string& text); // id 0: separator
void DestroyMenu(Menu* menu);
const std::vector<MenuItem>& MenuItems(const Menu* menu);
// Shows the menu at a screen position; the chosen item is posted to owner as WM_COMMAND
// (wParam = id). Returns at once (the menu stays up until a choice or a tap outside it).
bool TrackPopupMenu(Menu* menu, int32_t x, int32_t y, Hwnd owner);

// The menu bar: a 26-pixel strip at the bottom of the owner's client area, holding a drop-down
// button ("File") and tool buttons with 16 x 16 images. Its button commands go to the owner as
// WM_COMMAND.
constexpr int32_t kMenuBarHeight = 26;
constexpr uint8_t TBSTYLE_BUTTON = 0x00;
constexpr uint8_t TBSTYLE_CHECK = 0x02;
struct MenuBarInfo { // the 36-byte creation record
    uint32_t size = 36;
    Hwnd parent = nullptr;
    uint32_t flags = 0;
    uint32_t menuResource = 0; // menu bar resource id
    void* resourceInstance = nullptr;
    uint32_t bitmapResource = 0;
    uint32_t bitmapCount = 0;
    Hwnd menuBar = nullptr; // out
};
struct ToolButton {
    int32_t image = 0;
    uint32_t command = 0;
    uint8_t style = TBSTYLE_BUTTON;
    bool enabled = true;
};
// A menu bar resource: its drop-down button text and command, and the menu it opens.
struct MenuBarResource {
    uint32_t id = 0;
    std::u16string buttonText;
    uint32_t buttonCommand = 0;
    std::vector<MenuItem> items;
};
void RegisterMenuBarResource(const MenuBarResource& resource);
// A bitmap resource: count images of 16 x 16, side by side, 0x00BBGGRR pixels, top row first;
// pure magenta (0x00FF00FF) is transparent.
void RegisterBitmapResource(uint32_t id, int32_t width, int32_t height, std::vector<uint32_t> pixels);
bool CreateMenuBar(MenuBarInfo& info);
bool MenuBarAddBitmap(Hwnd menuBar, uint32_t bitmapResource, int32_t imageCount);
bool MenuBarAddButtons(Hwnd menuBar, const ToolButton* buttons, int32_t count);
bool MenuBarCheckButton(Hwnd menuBar, uint32_t command, bool checked);
bool MenuBarIsChecked(Hwnd menuBar, uint32_t command);
// Screen rectangle of a button (tests and the GUI test's clicks).
Rect MenuBarButtonRect(Hwnd menuBar, uint32_t command);

// The taskbar (class "HHTaskBar"): a 26-pixel strip at the top of the screen with a start button;
// WM_LBUTTONDOWN opens its small start menu. The backend creates it at start.
Hwnd CreateTaskbar();

} // namespace plat
