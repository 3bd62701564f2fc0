// Backend start and stop, shared by both backends: the screen and the taskbar.
#include <cstdlib>

#include "platform/backend/backend.h"
#include "platform/shell/shell.h"
#include "platform/shell/shell_internal.h"
#include "platform/window/window_internal.h"

namespace plat {
namespace detail {
bool StartSdl(const BackendOptions& options); // sdl.cpp
void StopSdl();
void StartHeadless(); // headless.cpp
void StopHeadless();
} // namespace detail

namespace {
bool Started = false;
BackendKind Kind = BackendKind::Headless;
void (*DisplayLostHandler)() = nullptr;

// A program or test that never stops the backend still gives its windows back at exit.
void StopAtExit() {
    StopBackend();
}
} // namespace

void detail::RunDisplayLostHandler() {
    void (*handler)() = DisplayLostHandler;
    DisplayLostHandler = nullptr; // once, even if the handler itself meets the broken display
    if (handler) handler();
}

void SetDisplayLostHandler(void (*handler)()) {
    DisplayLostHandler = handler;
}

bool StartBackend(const BackendOptions& options) {
    if (Started) return false;
    detail::InitScreen(options.screenWidth, options.screenHeight);
    if (!detail::ScreenBitmap()) return false;
    Kind = options.kind;
    detail::SetHeadless(Kind == BackendKind::Headless);
    if (Kind == BackendKind::Sdl) {
        if (!detail::StartSdl(options)) {
            detail::FreeScreen();
            return false;
        }
    } else {
        detail::StartHeadless();
    }
    Started = true;
    static bool exitHookSet = false;
    if (!exitHookSet) exitHookSet = std::atexit(StopAtExit) == 0;
    CreateTaskbar();
    return true;
}

void StopBackend() {
    if (!Started) return;
    detail::ClosePopupMenus();
    if (Hwnd bar = FindWin(u"HHTaskBar")) DestroyWin(bar);
    if (Kind == BackendKind::Sdl)
        detail::StopSdl();
    else
        detail::StopHeadless();
    Started = false;
    Kind = BackendKind::Headless;
    detail::SetHeadless(true);
}

} // namespace plat
