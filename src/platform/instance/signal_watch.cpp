// The watcher thread of the signals the running viewer takes, and the window on the
// user-interface thread its messages go to.
#include "platform/instance/signal_watch.h"

#include <csignal>
#include <pthread.h>
#include <thread>
#include <unistd.h>

#include "platform/backend/backend.h"
#include "platform/window/window.h"

namespace plat {
namespace {

constexpr uint32_t kRaiseRequest = WM_USER + 0x7A1;
constexpr uint32_t kCloseRequest = WM_USER + 0x7A2;
const char16_t kWatcherClass[] = u"CorvaleInstance";
Hwnd Watcher = nullptr;

void RaiseViewer(Hwnd running) {
    SetForegroundWin(running);
    ShowWin(running, SW_SHOW);
    SendWinMessage(running, WM_PAINT, 0, 0);
    detail::RaiseBackendWindow();
}

LResult WatcherProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam) {
    if (message != kRaiseRequest && message != kCloseRequest)
        return DefaultWindowProc(window, message, wParam, lParam);
    Hwnd running = FindWin(u"KELW");
    if (!running) return 0;
    if (message == kRaiseRequest)
        RaiseViewer(running);
    else
        PostWinMessage(running, WM_CLOSE, 0, 0);
    return 0;
}

sigset_t WatchedSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGUSR1, SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, sig);
    return set;
}

void WaitForSignals() {
    sigset_t set = WatchedSignals();
    bool closing = false;
    for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) != 0) continue;
        if (sig == SIGUSR1) {
            PostWinMessage(Watcher, kRaiseRequest, 0, 0);
            continue;
        }
        // Asked again while closing (or stuck): end now, as the signal itself would have.
        if (closing) _exit(128 + sig);
        closing = true;
        PostWinMessage(Watcher, kCloseRequest, 0, 0);
    }
}

} // namespace

void BlockWatchedSignals() {
    sigset_t set = WatchedSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void WatchSignals() {
    if (Watcher) return;
    WindowClass cls;
    cls.name = kWatcherClass;
    cls.proc = WatcherProc;
    RegisterWindowClass(cls);
    Watcher = CreateWin(kWatcherClass, u"", 0, 0, 0, 0, 0, nullptr, 0);
    if (!Watcher) return;
    std::thread(WaitForSignals).detach();
}

} // namespace plat
