// Drawing helpers shared by the shell's windows (message boxes, menus, menu bar, taskbar), and
// the popup menu's and menu bars' part in the windows' input and sizes.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/shell/shell.h"
#include "platform/window/window_internal.h"

namespace plat::detail {

Font* ShellFont(bool bold); // the shell's 13-pixel sans serif, created once
// A raised (or pressed) button face with a one-pixel dark outline.
void DrawButtonFace(Dc* dc, const Rect& r, bool pressed, bool checked);
// Registers a window class once; true when it is there.
bool EnsureClass(const char16_t* name, WindowProc proc, uint32_t style = 0);
Point PopupMenuSize(const Menu* menu); // shell_popup.cpp

// A press while a popup menu is up: true when the menu took it (a tap outside closes it).
bool PopupMenuTakesPress(Point screen);
// While a popup menu is open it takes every key: Escape closes it, Up and Down move the
// highlight, Return chooses the highlighted item. False when no menu is open.
bool PopupMenuTakesKey(uint32_t virtualKey);
bool PopupMenuOpen();
void ClosePopupMenus();
void LayoutMenuBars(Window* parent); // the owner changed size (shell_menubar.cpp)
// Sets the window part's menu hooks to the functions above; the first popup menu or menu bar
// does it, before any menu exists.
void HookMenusIntoWindows();
constexpr uint32_t kFaceColour = 0x00C8C8C8;
constexpr uint32_t kDarkColour = 0x00404040;
constexpr uint32_t kHighlightColour = 0x00800000; // dark blue
constexpr uint32_t kCaptionColour = 0x00A05000;

} // namespace plat::detail
