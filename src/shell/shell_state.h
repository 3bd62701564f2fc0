// Shell state shared with the other parts of the viewer. User-interface thread only.
#pragma once

#include <cstdint>

#include "platform/shell/shell.h"
#include "platform/window/window.h"

// Set while a message box or dialog is up or the main window lacks the focus.
extern int32_t ModalActive;
// The program file's full path cut after its last backslash (the backslash stays).
extern char16_t ProgramDirectory[260];
extern plat::Hwnd MainWindow;   // class "KELW"
extern plat::Hwnd ClientWindow; // class "ClientWnd", control id 102
extern plat::Hwnd MenuBar;      // absent until created
extern plat::Menu* SpecialKeysMenu;
extern int32_t SaveFlag; // cleared only by the reset command

// A message box owned by owner, shown with ModalActive set around it: the one place that sets
// ModalActive, shows a box and clears it again.
int32_t GuardedMessageBoxOn(plat::Hwnd owner, const char16_t* text, const char16_t* caption, uint32_t style);
// The same, owned by the main window (the "guarded" form of the commands).
int32_t GuardedMessageBox(const char16_t* text, const char16_t* caption, uint32_t style);
