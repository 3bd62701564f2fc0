// Bringing the running viewer to the front when it is started a second time.
#include "platform/instance/instance.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/backend/backend.h"
#include "platform/registry/registry.h"
#include "platform/window/window.h"

namespace plat {
namespace {

constexpr uint32_t kRaiseRequest = WM_USER + 0x7A1;
const char16_t kWatcherClass[] = u"CorvaleInstance";
Hwnd Watcher = nullptr;

LResult WatcherProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam) {
    if (message != kRaiseRequest) return DefaultWindowProc(window, message, wParam, lParam);
    if (Hwnd running = FindWin(u"KELW")) {
        SetForegroundWin(running);
        ShowWin(running, SW_SHOW);
        SendWinMessage(running, WM_PAINT, 0, 0);
        detail::RaiseBackendWindow();
    }
    return 0;
}

sigset_t InstanceSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    return set;
}

void WaitForSignals() {
    sigset_t set = InstanceSignal();
    for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) == 0 && sig == SIGUSR1) PostWinMessage(Watcher, kRaiseRequest, 0, 0);
    }
}

} // namespace

void BlockInstanceSignal() {
    sigset_t set = InstanceSignal();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void WatchInstanceSignal() {
    if (Watcher) return;
    WindowClass cls;
    cls.name = kWatcherClass;
    cls.proc = WatcherProc;
    RegisterWindowClass(cls);
    Watcher = CreateWin(kWatcherClass, u"", 0, 0, 0, 0, 0, nullptr, 0);
    if (!Watcher) return;
    std::thread(WaitForSignals).detach();
}

bool SignalRunningInstance() {
    const std::string path = RegFilePath() + ".lock";
    // Not through a link, and only from a regular file of this user: a planted file must not
    // choose which process gets the signal.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        return false;
    }
    char text[24] = {};
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return false;
    long pid = std::strtol(text, nullptr, 10);
    if (pid <= 1 || pid == long(getpid())) return false;
    return kill(pid_t(pid), SIGUSR1) == 0;
}

} // namespace plat
