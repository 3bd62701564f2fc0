// The platform taskbar: moved off the top of the screen while the main window has the focus,
// given back when it loses it or closes.
#include "app/main_window.h"
#include "platform/shell/shell.h"

plat::Rect TaskbarRect;
int32_t TaskbarShown = 0;

namespace {

constexpr int32_t kTaskbarHiddenY = -100;

} // namespace

plat::Hwnd FindTaskbar() {
    return plat::FindWin(u"HHTaskBar");
}

void HideTaskbar() {
    plat::Hwnd taskbar = FindTaskbar();
    if (taskbar == nullptr) return;
    plat::MoveWin(taskbar, 0, kTaskbarHiddenY, TaskbarRect.Width(), TaskbarRect.Height());
}

void GiveTaskbarBack() {
    plat::Hwnd taskbar = FindTaskbar();
    if (taskbar == nullptr) return;
    plat::EnableWin(taskbar, true);
    plat::MoveWin(taskbar, 0, 0, TaskbarRect.Width(), TaskbarRect.Height());
}
