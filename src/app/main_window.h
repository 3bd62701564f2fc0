// The main window "KELW": its handlers, the taskbar moved off the screen while it has the
// focus, and the menu bar. User-interface thread only.
#pragma once

#include <cstdint>

#include "platform/window/window.h"

constexpr int32_t kClientWindowId = 102;

// The taskbar's client rectangle, remembered when the main window is created.
extern plat::Rect TaskbarRect;
// The taskbar has been given back because the main window lost the focus.
extern int32_t TaskbarShown;

// The taskbar window (class "HHTaskBar"), or null.
plat::Hwnd FindTaskbar();
// Moves the taskbar to (0, -100), off the top of the screen.
void HideTaskbar();
// Enables the taskbar and moves it back to the origin.
void GiveTaskbarBack();

// Handlers of the main window's table.
plat::LResult MainWindowCreate(plat::Hwnd window, uint32_t message, plat::WParam wParam, plat::LParam lParam);
plat::LResult MainWindowClose(plat::Hwnd window, uint32_t message, plat::WParam wParam, plat::LParam lParam);
plat::LResult MainWindowSize(plat::Hwnd window, uint32_t message, plat::WParam wParam, plat::LParam lParam);
plat::LResult MainWindowHelp(plat::Hwnd window, uint32_t message, plat::WParam wParam, plat::LParam lParam);
plat::LResult MainWindowDestroy(plat::Hwnd window, uint32_t message, plat::WParam wParam,
                                plat::LParam lParam);
plat::LResult MainWindowKillFocus(plat::Hwnd window, uint32_t message, plat::WParam wParam,
                                  plat::LParam lParam);
plat::LResult MainWindowSetFocus(plat::Hwnd window, uint32_t message, plat::WParam wParam,
                                 plat::LParam lParam);
// WM_COMMAND: the command table (commands.cpp).
plat::LResult MainWindowCommand(plat::Hwnd window, uint32_t message, plat::WParam wParam,
                                plat::LParam lParam);

// Starts the help viewer on "qarv.htm" (Help command and WM_HELP); when none can be started, a
// message box "Help" names the help file.
void StartHelpViewer();
