// Stylus and key input: the queue the backends and the scripted user fill, and its routing to
// windows (the window under the stylus, the window holding the stylus until it is lifted, the
// focused window for keys), with double-click detection.
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "platform/window/window_internal.h"

namespace plat {
namespace {

std::mutex InputLock;
std::deque<detail::InputEvent> Pending; // guarded by InputLock

Window* Capture = nullptr; // the window that got the press, until the release
struct LastPress {
    Window* window = nullptr;
    int64_t time = 0;
    Point at;
    bool valid = false;
};
LastPress Last;
Window* LastKeyTarget = nullptr; // where the latest key-down went
constexpr int64_t kDoubleClickMs = 500;
constexpr int32_t kDoubleClickDistance = 6;

LParam ClientPoint(Window* w, Point screen) {
    Rect r = detail::ScreenRectOf(w);
    return MakePointParam(screen.x - r.left, screen.y - r.top);
}

bool IsDouble(const detail::InputEvent& e, Window* target) {
    if (!(target->classStyle & CS_DBLCLKS)) return false;
    if (e.forceDouble) return Last.valid && Last.window == target;
    if (!e.mayDouble || !Last.valid || Last.window != target) return false;
    return e.timeMs - Last.time <= kDoubleClickMs && std::abs(e.at.x - Last.at.x) <= kDoubleClickDistance &&
           std::abs(e.at.y - Last.at.y) <= kDoubleClickDistance;
}

bool RoutePress(const detail::InputEvent& e, Message& msg) {
    const detail::MenuHooks& menus = detail::CurrentMenuHooks();
    if (menus.takesPress && menus.takesPress(e.at)) {
        Last.valid = false;
        return false;
    }
    Window* target = detail::WindowAt(e.at);
    if (!target || !detail::IsEnabledChain(target)) return false;
    Capture = target;
    if (IsDouble(e, target)) {
        Last.valid = false;
        msg = Message{target, WM_LBUTTONDBLCLK, MK_LBUTTON, ClientPoint(target, e.at)};
        return true;
    }
    Last = LastPress{target, e.timeMs, e.at, true};
    msg = Message{target, WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(target, e.at)};
    return true;
}

// The wheel goes to the window under the pointer, its point in screen coordinates.
bool RouteWheel(const detail::InputEvent& e, Message& msg) {
    Window* target = detail::WindowAt(e.at);
    if (!target || !detail::IsEnabledChain(target)) return false;
    const bool horizontal = e.wheelY == 0;
    int32_t delta = (horizontal ? e.wheelX : e.wheelY) * WHEEL_DELTA;
    WParam wp = WParam(uint32_t(uint16_t(int16_t(delta))) << 16);
    msg = Message{target, horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL, wp, MakePointParam(e.at.x, e.at.y)};
    return true;
}

bool Route(const detail::InputEvent& e, Message& msg) {
    switch (e.kind) {
    case detail::InputKind::Wheel:
        return RouteWheel(e, msg);
    case detail::InputKind::Press:
        return RoutePress(e, msg);
    case detail::InputKind::Move:
        if (!IsWindowAlive(Capture)) return false; // a stylus moves only while it touches
        msg = Message{Capture, WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(Capture, e.at)};
        return true;
    case detail::InputKind::Release: {
        Window* target = IsWindowAlive(Capture) ? Capture : nullptr;
        Capture = nullptr;
        if (!target) return false;
        msg = Message{target, WM_LBUTTONUP, 0, ClientPoint(target, e.at)};
        return true;
    }
    case detail::InputKind::Key:
    case detail::InputKind::KeyUp:
    case detail::InputKind::Char: {
        // An open popup menu takes the keys, and the characters they make, for itself.
        const detail::MenuHooks& menus = detail::CurrentMenuHooks();
        if (e.kind == detail::InputKind::Key && menus.takesKey && menus.takesKey(e.code)) {
            LastKeyTarget = nullptr;
            return false;
        }
        if (e.kind == detail::InputKind::Char && !e.followsKey && menus.open && menus.open()) return false;
        Hwnd focus = e.followsKey ? (IsWindowAlive(LastKeyTarget) ? LastKeyTarget : nullptr) : GetFocusWin();
        if (!focus) return false;
        if (e.kind == detail::InputKind::Key) LastKeyTarget = focus;
        uint32_t m = e.kind == detail::InputKind::Key     ? WM_KEYDOWN
                     : e.kind == detail::InputKind::KeyUp ? WM_KEYUP
                                                          : WM_CHAR;
        LParam lp = e.kind == detail::InputKind::KeyUp ? LParam(0xC0000001u) : 1;
        msg = Message{focus, m, e.code, lp};
        return true;
    }
    }
    return false;
}

} // namespace

namespace detail {

void PushInput(const InputEvent& e) {
    {
        std::lock_guard<std::mutex> lock(InputLock);
        Pending.push_back(e);
        if (Pending.back().timeMs < 0) Pending.back().timeMs = detail::NowMs();
    }
    WakeMessageLoop();
}

void PushWheel(Point at, int32_t up, int32_t right) {
    up = std::clamp(up, -273, 273); // one message's 16-bit delta
    right = std::clamp(right, -273, 273);
    InputEvent e;
    e.kind = InputKind::Wheel;
    e.at = at;
    if (up != 0) {
        e.wheelY = up;
        PushInput(e);
    }
    if (right != 0) {
        e.wheelY = 0;
        e.wheelX = right;
        PushInput(e);
    }
}

bool InputPending() {
    std::lock_guard<std::mutex> lock(InputLock);
    return !Pending.empty();
}

bool TakeInput(Message& msg) {
    for (;;) {
        InputEvent e;
        {
            std::lock_guard<std::mutex> lock(InputLock);
            if (Pending.empty()) return false;
            e = Pending.front();
            Pending.pop_front();
        }
        if (Route(e, msg)) return true;
    }
}

void ForgetWindowInput(Window* w) {
    if (Capture == w) Capture = nullptr;
    if (Last.window == w) Last.valid = false;
    if (LastKeyTarget == w) LastKeyTarget = nullptr;
}

void ClearInput() {
    std::lock_guard<std::mutex> lock(InputLock);
    Pending.clear();
    Capture = nullptr;
    Last.valid = false;
}

} // namespace detail
} // namespace plat
