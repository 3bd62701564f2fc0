// The sdl backend under a private Xvfb display, driven by xdotool: clicks arrive as stylus
// messages at the right client coordinates, a quick second click as a double click, keys as
// virtual keys and characters; the window's cursor takes a shape while a mouse drives it. Skipped
// when Xvfb or xdotool is missing.
#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/gdi/cursor.h"
#include "platform/shell/shell.h"
#include "platform/window/window.h"
#include "platform/window/window_internal.h"

extern char** environ;

using namespace plat;

namespace {

std::vector<std::string> Seen;
constexpr uintptr_t kGuardTimer = 99;
void AnswerBox();

LResult GuiProc(Hwnd w, uint32_t m, WParam wp, LParam lp) {
    switch (m) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: {
        const char* name = m == WM_LBUTTONDOWN ? "down" : m == WM_LBUTTONUP ? "up" : "dbl";
        Seen.push_back(std::string(name) + " " + std::to_string(PointX(lp)) + "," +
                       std::to_string(PointY(lp)));
        return 0;
    }
    case WM_KEYDOWN:
        Seen.push_back("key " + std::to_string(wp));
        return 0;
    case WM_CHAR:
        Seen.push_back("char " + std::to_string(wp));
        return 0;
    case WM_TIMER:
        if (wp == kGuardTimer) PostQuit(1);
        return 0;
    case WM_USER + 302: // as the network worker posts while a box is up
        Seen.push_back("net " + std::to_string(wp));
        return 0;
    case WM_USER + 303: // dispatched by the box's modal loop: the box is up, the user may answer
        AnswerBox();
        return 0;
    case WM_SETFOCUS:
        Seen.push_back("setfocus");
        return 0;
    case WM_KILLFOCUS:
        Seen.push_back("killfocus");
        return 0;
    default:
        return DefaultWindowProc(w, m, wp, lp);
    }
}

bool Executable(const char* path) {
    return access(path, X_OK) == 0;
}

std::string Find(const char* name) {
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
        std::string p = std::string(dir) + name;
        if (Executable(p.c_str())) return p;
    }
    return std::string();
}

pid_t Spawn(const std::vector<std::string>& args, bool ownSession) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (ownSession) posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, &attr, argv.data(), environ) != 0) pid = -1;
    posix_spawnattr_destroy(&attr);
    return pid;
}

std::string Xdotool;
pid_t BoxAnswerer = -1;

// The user presses Escape at the message box (started from inside its modal loop, so the box is
// surely up; no guess at how long it takes to appear).
void AnswerBox() {
    BoxAnswerer = Spawn({"/usr/bin/timeout", "60", Xdotool, "search", "--sync", "--onlyvisible", "--name",
                         "^Corvale$", "windowfocus", "--sync", "%1", "key", "Escape"},
                        false);
}

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Whether a server accepts connections on the UNIX socket at path.
bool Accepts(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// Stops the test's X server however the test ends (a failed assertion returns early).
struct ServerGuard {
    pid_t pid = -1;
    ~ServerGuard() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

// The PID written in an X server's lock file, or 0.
pid_t LockOwner(int n) {
    std::ifstream in("/tmp/.X" + std::to_string(n) + "-lock");
    long pid = 0;
    in >> pid;
    return pid_t(pid);
}

// Starts Xvfb on a free display number; returns its PID and number, or -1. A number is free when
// neither its lock file nor its socket exists (a server still shutting down keeps one), and it is
// ours only once the lock file names our server: parallel tests never share a display.
pid_t StartXvfb(const std::string& xvfb, int& display) {
    int n = 100 + int(getpid() % 800);
    for (int tries = 0; tries < 100; ++tries, n = n >= 899 ? 100 : n + 1) {
        const std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
        if (Exists(sock) || Exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
        const pid_t pid = Spawn(
            {xvfb, ":" + std::to_string(n), "-screen", "0", "800x760x24", "-nolisten", "tcp", "-noreset"},
            true);
        if (pid < 0) return -1;
        for (int i = 0; i < 600; ++i) { // up to 30 s on a loaded machine
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) break; // it lost the number to another server
            const pid_t owner = LockOwner(n);
            if (owner != 0 && owner != pid) break;
            if (owner == pid && Accepts(sock)) {
                display = n;
                return pid;
            }
            usleep(50000);
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    return -1;
}

// Pumps messages until the window has seen `count` events or the guard timer ends the loop.
void PumpUntil(Hwnd w, size_t count) {
    SetWinTimer(w, kGuardTimer, 30000);
    Message m;
    while (Seen.size() < count) {
        if (!GetMessage(m)) break;
        DispatchMessage(m);
    }
    KillWinTimer(w, kGuardTimer);
}

TEST(GuiSdl, ClicksAndKeysFromXdotoolArriveAsWindowMessages) {
    std::string xvfb = Find("Xvfb"), xdotool = Find("xdotool");
    if (xvfb.empty() || xdotool.empty()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    Xdotool = xdotool;
    int display = 0;
    ServerGuard server{StartXvfb(xvfb, display)};
    ASSERT_GT(server.pid, 0) << "Xvfb did not start";
    setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
    detail::ResetMessageState();
    BackendOptions options;
    options.kind = BackendKind::Sdl;
    options.screenWidth = 320;
    options.screenHeight = 400;
    ASSERT_TRUE(StartBackend(options));
    EXPECT_FALSE(IsHeadless());
    WindowClass c;
    c.name = u"GuiTest";
    c.proc = GuiProc;
    c.style = CS_DBLCLKS;
    RegisterWindowClass(c);
    Hwnd w = CreateWin(u"GuiTest", u"", WS_VISIBLE, 40, 60, 200, 200, nullptr, 0);
    ASSERT_NE(w, nullptr);
    Seen.clear();

    // One click at screen (100, 120): client (60, 60).
    pid_t tool = Spawn({"/usr/bin/timeout", "60", xdotool, "search", "--sync", "--onlyvisible", "--name",
                        "^Corvale$", "mousemove", "--window", "%1", "100", "120", "click", "1"},
                       false);
    ASSERT_GT(tool, 0);
    PumpUntil(w, 2);
    waitpid(tool, nullptr, 0);
    EXPECT_EQ(Seen, (std::vector<std::string>{"down 60,60", "up 60,60"}));

    // Two quick clicks at screen (150, 90): the second press is a double click.
    Seen.clear();
    tool =
        Spawn({"/usr/bin/timeout", "60", xdotool, "search", "--sync", "--onlyvisible", "--name", "^Corvale$",
               "mousemove", "--window", "%1", "150", "90", "click", "--repeat", "2", "--delay", "80", "1"},
              false);
    PumpUntil(w, 4);
    waitpid(tool, nullptr, 0);
    EXPECT_EQ(Seen, (std::vector<std::string>{"down 110,30", "up 110,30", "dbl 110,30", "up 110,30"}));

    // Keys go to the focused window: F5 as VK 0x74, Return with its character, a letter's character,
    // Ctrl+Enter.
    Seen.clear();
    tool = Spawn({"/usr/bin/timeout", "60", xdotool, "search", "--sync", "--onlyvisible", "--name",
                  "^Corvale$", "windowfocus", "--sync", "%1", "key", "F5", "Return", "a"},
                 false);
    PumpUntil(w, 5);
    waitpid(tool, nullptr, 0);
    EXPECT_EQ(Seen, (std::vector<std::string>{"key 116", "key 13", "char 13", "key 65", "char 97"}));

    // A message box waits for the user; meanwhile another thread's posts reach the window.
    Seen.clear();
    // The thread's last post lets the user answer: the box is up and every post came before it.
    std::thread poster([w] {
        for (int i = 0; i < 20; ++i) PostWinMessage(w, WM_USER + 302, WParam(i), 0);
        PostWinMessage(w, WM_USER + 303, 0, 0);
    });
    SetWinTimer(w, kGuardTimer, 30000);
    int32_t result = MessageBox(w, u"Close the session?", u"Warning", MB_OKCANCEL | MB_ICONWARNING);
    KillWinTimer(w, kGuardTimer);
    poster.join();
    waitpid(BoxAnswerer, nullptr, 0);
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_GE(Seen.size(), 22u);
    EXPECT_EQ(Seen.front(), "killfocus");
    EXPECT_EQ(Seen.back(), "setfocus");
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Seen[size_t(i) + 1], "net " + std::to_string(i));
    EXPECT_EQ(GetFocusWin(), w);

    DestroyWin(w);
    UnregisterWindowClass(u"GuiTest");
    StopBackend();
    detail::ResetMessageState();
}

} // namespace

namespace {

// A button press as SDL queues it, from a mouse or synthesized from a touch screen's tap.
void PushPress(bool touch) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.which = touch ? SDL_TOUCH_MOUSEID : 0;
    e.button.button = SDL_BUTTON_RIGHT; // no stylus message: only the pointer's kind counts here
    e.button.state = SDL_PRESSED;
    e.button.x = e.button.y = 10;
    SDL_PushEvent(&e);
}

// Moves every event SDL holds into the input queue, without waiting.
void TakeWaiting() {
    detail::CurrentBackendHooks().wait(0);
}

} // namespace

// The window's cursor takes a shape while a mouse drives it; a touch screen's taps leave it to
// the caller (no cursor shows them); the normal arrow again after the reset. Headless there is
// no window cursor at all.
TEST(GuiSdl, CursorShapeIsTheWindowsCursorWhileAMouseDrivesIt) {
    const uint32_t shape[2 * 3] = {0xFFFF0000u, 0, 0xFF00FF00u, 0xFF0000FFu, 0, 0xFFFFFFFFu};
    std::string xvfb = Find("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    int display = 0;
    ServerGuard server{StartXvfb(xvfb, display)};
    ASSERT_GT(server.pid, 0) << "Xvfb did not start";
    setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
    detail::ResetMessageState();
    BackendOptions options;
    options.kind = BackendKind::Sdl;
    options.screenWidth = 320;
    options.screenHeight = 400;
    options.scale = 2;
    ASSERT_TRUE(StartBackend(options));
    TakeWaiting(); // the pointer's entering the new window (a mouse's, before any tap)
    EXPECT_FALSE(CursorImageShown());
    ASSERT_TRUE(SetCursorImage(2, 3, 1, 2, shape));
    EXPECT_TRUE(CursorImageShown());
    PushPress(true);
    TakeWaiting();
    EXPECT_FALSE(CursorImageShown());
    PushPress(false);
    TakeWaiting();
    EXPECT_TRUE(CursorImageShown());
    EXPECT_TRUE(SetCursorImage(0, 0, 0, 0, nullptr)); // hidden: still the window's own
    EXPECT_TRUE(CursorImageShown());
    ResetCursorImage();
    EXPECT_FALSE(CursorImageShown());
    StopBackend();
    detail::ResetMessageState();

    options.kind = BackendKind::Headless;
    ASSERT_TRUE(StartBackend(options));
    EXPECT_FALSE(SetCursorImage(2, 3, 1, 2, shape));
    EXPECT_FALSE(CursorImageShown());
    ResetCursorImage();
    StopBackend();
    detail::ResetMessageState();
}
