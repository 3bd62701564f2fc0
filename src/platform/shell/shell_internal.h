// Drawing helpers shared by the shell's windows (message boxes, menus, menu bar, taskbar).
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/shell/shell.h"

namespace plat::detail {

Font* ShellFont(bool bold); // the shell's 13-pixel sans serif, created once
// A raised (or pressed) button face with a one-pixel dark outline.
void DrawButtonFace(Dc* dc, const Rect& r, bool pressed, bool checked);
// Registers a window class once; true when it is there.
bool EnsureClass(const char16_t* name, WindowProc proc, uint32_t style = 0);
Point PopupMenuSize(const Menu* menu); // shell_popup.cpp
constexpr uint32_t kFaceColour = 0x00C8C8C8;
constexpr uint32_t kDarkColour = 0x00404040;
constexpr uint32_t kHighlightColour = 0x00800000; // dark blue
constexpr uint32_t kCaptionColour = 0x00A05000;

} // namespace plat::detail
