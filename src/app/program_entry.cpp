// The program entry: single-instance test, the network worker (started, and stopped at the end),
// the window classes, the main window and its timer, the special-keys menu, the network library,
// the message loop and the exit sequence.
#include "app/program_entry.h"

#include <cstdio>

#include "app/main_window.h"
#include "app/menu_bar.h"
#include "app/message_tables.h"
#include "app/startup.h"
#include "config/config.h"
#include "config/options.h"
#include "net/session_state.h"
#include "platform/backend/backend.h"
#include "platform/base/text.h"
#include "platform/gdi/gdi.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell.h"
#include "platform/sockets/sockets.h"
#include "platform/system/system.h"
#include "session/bind_hooks.h"
#include "session/session_control.h"
#include "shell/shell_state.h"
#include "surface/frame_surface.h"
#include "view/dialogs.h"

using namespace plat;

namespace {

constexpr int32_t kExitMainClassFailed = 1;
constexpr int32_t kExitClientClassFailed = 2;
constexpr int32_t kExitMainWindowFailed = 16;
constexpr int32_t kExitLockRefused = 5; // beside the design's codes and the script's 3 and 4
constexpr uintptr_t kTimerId = 1;
constexpr uint32_t kTimerPeriodMs = 200;

bool RegisterClasses(int32_t& failure) {
    WindowClass mainClass;
    mainClass.name = u"KELW";
    mainClass.style = 0;
    mainClass.proc = MainWindowProc;
    mainClass.background = GetStockBrush(StockBrush::White);
    if (!RegisterWindowClass(mainClass)) return failure = kExitMainClassFailed, false;
    WindowClass clientClass;
    clientClass.name = u"ClientWnd";
    clientClass.style = CS_DBLCLKS;
    clientClass.proc = ClientWindowProc;
    clientClass.background = GetStockBrush(StockBrush::White);
    if (!RegisterWindowClass(clientClass)) return failure = kExitClientClassFailed, false;
    return true;
}

// Runs the message loop until the quit message; its exit code.
int32_t RunMessageLoop() {
    Message msg;
    while (GetMessage(msg)) DispatchMessage(msg);
    return int32_t(msg.wParam);
}

// The settings (with the view's) go to the registry file at the end, unless the user asked not.
void SaveAtEnd() {
    if (!SaveFlag) return;
    KeepViewSettings();
    SaveConfig();
}

void EndProgram() {
    ShowWaitCursor(false);
    if (SessionState.Active.load(std::memory_order_acquire)) CloseConnection();
    DestroySurface();
    SocketCleanup();
}

// Everything between the worker's start and its end: the windows, the message loop and the
// exit sequence; the exit code.
int32_t RunProgram() {
    RegisterShellResources();
    RegisterDialogTemplates();
    int32_t failure = 0;
    if (!RegisterClasses(failure)) return failure;

    CreateWin(u"KELW", u"Corvale", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
              nullptr, 0);
    if (MainWindow == nullptr || !IsWindowAlive(MainWindow)) return kExitMainWindowFailed;
    ShowWin(MainWindow, SW_SHOWNORMAL);
    UpdateWin(MainWindow);
    SetWinTimer(MainWindow, kTimerId, kTimerPeriodMs);
    SpecialKeysMenu = CreateSpecialKeysMenu();
    RegisterFramebufferSnapshot();
    SetDisplayLostHandler(SaveAtEnd); // kept also when the window's display goes away

    int32_t exitCode = 0;
    if (SocketStartup(0x0101) != 0) {
        MessageBox(nullptr, u"cannot find WinSock DLL. Maybe TCP/IP is missing", u"Error", MB_OK);
    } else {
        ConnectCheckPending = 1; // the first tick connects when "auto" is on
        StoreCommandLineSettings();
        ConnectToCommandLineAddress();
        exitCode = RunMessageLoop();
        EndProgram();
    }
    SaveAtEnd();
    SetDisplayLostHandler(nullptr);
    DestroyMenu(SpecialKeysMenu);
    SpecialKeysMenu = nullptr;
    return exitCode;
}

} // namespace

int ProgramEntry() {
    SetProgramDirectory();
    // Another viewer on the same registry file is no failure; a lock file that cannot be used is.
    switch (CheckOtherInstance()) {
    case InstanceCheck::AnotherRuns:
        return 0;
    case InstanceCheck::LockRefused:
        return kExitLockRefused;
    case InstanceCheck::Alone:
        break;
    }
    ClearSessionState();
    BindSessionHooks(); // before the worker starts: the hooks are read only on this thread
    StartNetworkWorker();
    const int32_t exitCode = RunProgram();
    // The worker posts to the message queue: it ends before the process takes the queue down.
    StopNetworkWorker();
    return exitCode;
}
