// The message queue and loop: posted messages (from any thread), input, timers and paints,
// in that order of priority; the modal loop; the default window procedure.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/window/window_internal.h"

namespace plat {
namespace {

// Never destroyed: a thread of the platform's own (the signal watcher's) may post while the
// process ends.
std::mutex& QueueLock = *new std::mutex;
std::condition_variable& QueueSignal = *new std::condition_variable;
std::deque<Message>& Posted = *new std::deque<Message>; // guarded by QueueLock
bool Woken = false;                                     // guarded by QueueLock

struct Timer {
    Window* window = nullptr;
    uintptr_t id = 0;
    uint32_t period = 0;
    int64_t due = 0;
};
std::vector<Timer> Timers;

detail::BackendHooks Hooks;
detail::IdleHooks Idle;
std::atomic<void (*)()> WakeHook{nullptr}; // read by posting threads
bool (*PresentHeld)() = nullptr;
int64_t LastPresent = 0;
int64_t HeldSince = -1;        // when changes were first held back from the display, or -1
std::atomic<int64_t> Waits{0}; // times the loop went to sleep (tests: no polling)
constexpr int64_t kBusyPresentMs = kPresentHoldMs; // while busy, the screen is still shown this often

bool TakePosted(Message& msg) {
    std::lock_guard<std::mutex> lock(QueueLock);
    if (Posted.empty()) return false;
    msg = Posted.front();
    Posted.pop_front();
    return true;
}

bool TakeTimer(Message& msg) {
    int64_t now = detail::NowMs();
    Timer* best = nullptr;
    for (Timer& t : Timers)
        if (t.due <= now && (!best || t.due < best->due)) best = &t;
    if (!best) return false;
    // Coalesce: however many periods have passed, one WM_TIMER, the next one a period later.
    best->due += best->period;
    if (best->due <= now) best->due = now + best->period;
    msg = Message{best->window, WM_TIMER, best->id, 0};
    return true;
}

bool TakePaint(Message& msg) {
    Window* w = detail::WindowNeedingPaint();
    if (!w) return false;
    msg = Message{w, WM_PAINT, 0, 0};
    return true;
}

// Shows the screen's changes, unless the hook holds them and they have been held for less than
// kPresentHoldMs.
void Present() {
    const int64_t now = detail::NowMs();
    if (Hooks.present && detail::ScreenDirty() && PresentHeld && PresentHeld()) {
        if (HeldSince < 0) HeldSince = now;
        if (now - HeldSince < kPresentHoldMs) return;
    }
    LastPresent = now;
    HeldSince = -1;
    if (Hooks.present && detail::ScreenDirty()) Hooks.present();
}

bool TakeAny(Message& msg, bool allowScript) {
    for (;;) {
        if (Hooks.pump) Hooks.pump();
        if (TakePosted(msg) || detail::TakeInput(msg) || TakeTimer(msg) || TakePaint(msg)) {
            if (detail::NowMs() - LastPresent >= kBusyPresentMs) Present();
            return true;
        }
        if (!allowScript || !Idle.step || !Idle.step()) return false;
    }
}

int64_t NextWakeTime() {
    int64_t next = -1;
    for (const Timer& t : Timers)
        if (next < 0 || t.due < next) next = t.due;
    int64_t s = Idle.wakeTime ? Idle.wakeTime() : -1;
    if (s >= 0 && (next < 0 || s < next)) next = s;
    // Changes held back from the display are shown when their hold runs out.
    int64_t held = HeldSince < 0 ? -1 : HeldSince + kPresentHoldMs;
    if (held >= 0 && (next < 0 || held < next)) next = held;
    return next;
}

// Blocks until something may have arrived: a post, a backend event or the next deadline.
void WaitForWork() {
    Present();
    Waits.fetch_add(1);
    int64_t wake = NextWakeTime();
    int64_t timeout = wake < 0 ? -1 : std::max<int64_t>(0, wake - detail::NowMs());
    if (Hooks.wait) {
        Hooks.wait(timeout);
        return;
    }
    std::unique_lock<std::mutex> lock(QueueLock);
    auto ready = [] { return !Posted.empty() || Woken; };
    if (timeout < 0)
        QueueSignal.wait(lock, ready);
    else
        QueueSignal.wait_for(lock, std::chrono::milliseconds(timeout), ready);
    Woken = false;
}

void PutBackQuit(const Message& quit) {
    std::lock_guard<std::mutex> lock(QueueLock);
    Posted.push_front(quit);
}

bool GetNext(Message& msg) {
    while (!TakeAny(msg, true)) WaitForWork();
    return msg.message != WM_QUIT;
}

} // namespace

namespace detail {

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t WaitCount() {
    return Waits.load();
}

bool (*PresentHeldHook())() {
    return PresentHeld;
}

void WakeMessageLoop() {
    {
        std::lock_guard<std::mutex> lock(QueueLock);
        Woken = true;
    }
    QueueSignal.notify_one();
    if (auto wake = WakeHook.load()) wake();
}

void ForgetWindowTimers(Window* w) {
    Timers.erase(std::remove_if(Timers.begin(), Timers.end(), [w](const Timer& t) { return t.window == w; }),
                 Timers.end());
}

void SetBackendHooks(const BackendHooks& hooks) {
    Hooks = hooks;
    WakeHook.store(hooks.wake);
}
const BackendHooks& CurrentBackendHooks() {
    return Hooks;
}

void SetIdleHooks(const IdleHooks& hooks) {
    Idle = hooks;
}

void ResetMessageState() {
    HeldSince = -1;
    {
        std::lock_guard<std::mutex> lock(QueueLock);
        Posted.clear();
        Woken = false;
    }
    Timers.clear();
    ClearInput();
}

} // namespace detail

void SetPresentHeldHook(bool (*held)()) {
    PresentHeld = held;
}

LResult SendWinMessage(Hwnd w, uint32_t message, WParam wParam, LParam lParam) {
    if (!IsWindowAlive(w) || !w->proc) return 0;
    return w->proc(w, message, wParam, lParam);
}

bool PostWinMessage(Hwnd w, uint32_t message, WParam wParam, LParam lParam) {
    {
        std::lock_guard<std::mutex> lock(QueueLock);
        Posted.push_back(Message{w, message, wParam, lParam});
    }
    QueueSignal.notify_one();
    if (auto wake = WakeHook.load()) wake();
    return true;
}

void PostQuit(int32_t exitCode) {
    PostWinMessage(nullptr, WM_QUIT, WParam(uint32_t(exitCode)), 0);
}

LResult DefaultWindowProc(Hwnd w, uint32_t message, WParam wParam, LParam) {
    if (!IsWindowAlive(w)) return 0;
    switch (message) {
    case WM_CLOSE:
        DestroyWin(w);
        return 0;
    case WM_PAINT: {
        PaintInfo info;
        BeginPaint(w, info);
        EndPaint(w, info);
        return 0;
    }
    case WM_ERASEBKGND: {
        Dc* dc = reinterpret_cast<Dc*>(wParam);
        if (!dc || !w->background) return 0;
        FillRect(dc, GetClientRect(w), w->background);
        return 1;
    }
    default:
        return 0;
    }
}

bool GetMessage(Message& msg) {
    return GetNext(msg);
}

bool PeekMessage(Message& msg) {
    if (!TakeAny(msg, false)) return false;
    if (msg.message != WM_QUIT) return true;
    PutBackQuit(msg);
    return false;
}

LResult DispatchMessage(const Message& msg) {
    if (msg.message == WM_QUIT || !msg.window) return 0;
    if (!IsWindowAlive(msg.window)) return 0;
    return SendWinMessage(msg.window, msg.message, msg.wParam, msg.lParam);
}

void RunModalLoop(const bool* done) {
    Message msg;
    while (!*done) {
        if (!GetNext(msg)) {
            PutBackQuit(msg); // for the outer loop
            return;
        }
        DispatchMessage(msg);
    }
}

bool SetWinTimer(Hwnd w, uintptr_t id, uint32_t periodMs) {
    if (!IsWindowAlive(w)) return false;
    periodMs = std::max<uint32_t>(periodMs, 1);
    int64_t due = detail::NowMs() + periodMs;
    for (Timer& t : Timers)
        if (t.window == w && t.id == id) {
            t.period = periodMs;
            t.due = due;
            return true;
        }
    Timers.push_back(Timer{w, id, periodMs, due});
    return true;
}

bool KillWinTimer(Hwnd w, uintptr_t id) {
    auto it = std::find_if(Timers.begin(), Timers.end(),
                           [&](const Timer& t) { return t.window == w && t.id == id; });
    if (it == Timers.end()) return false;
    Timers.erase(it);
    return true;
}

} // namespace plat
