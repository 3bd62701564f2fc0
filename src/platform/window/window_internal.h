// The window tree, the input queue, the message loop and the hooks through which the parts above
// (the backends, the scripted user, the shell's menus) step into them. Platform-internal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/screen.h"
#include "platform/window/window.h"

namespace plat {

struct Window {
    std::u16string className;
    uint32_t classStyle = 0;
    WindowProc proc = nullptr;
    Brush* background = nullptr;
    std::u16string title;
    uint32_t style = 0;
    int32_t id = 0;
    void* userData = nullptr;
    Rect rect; // parent's client coordinates (screen for top-level windows)
    Window* parent = nullptr;
    std::vector<Window*> children; // bottom first
    Rect update;                   // pending update region's bounds, client coordinates
    std::vector<Rect> updateParts; // the region itself: disjoint rectangles within update
    bool updateErase = false;
    bool destroying = false;
    bool topmost = false; // drawn above ordinary top-level windows (taskbar, popups)
};

namespace detail {

// ---- window tree (window.cpp)
// Top-level windows in drawing order: ordinary ones first, then topmost ones; bottom first.
std::vector<Window*> TopLevelsInDrawOrder();
bool IsShownChain(const Window* w); // the window and all its ancestors are visible
bool IsEnabledChain(const Window* w);
Rect ScreenRectOf(const Window* w);
// The visible part of a window in screen pixels: inside its ancestors and the screen, less
// the windows above it (its children, later siblings, higher top-level windows).
std::vector<Rect> VisibleRegion(const Window* w);
// The deepest shown window under a screen point, or null.
Window* WindowAt(Point screen);
// Invalidates (with erase) every shown window meeting the screen rectangle and paints the
// part that no window covers with the desktop colour.
void ExposeScreenRect(const Rect& r);
// A pending paint, parents before children, bottom windows first; null when none.
Window* WindowNeedingPaint();
Window* TopLevelOf(Window* w);
void SubtractRect(std::vector<Rect>& region, const Rect& cut);

// ---- input (window_input.cpp)
enum class InputKind { Press, Release, Move, Key, KeyUp, Char, Wheel };
struct InputEvent {
    InputKind kind = InputKind::Press;
    Point at;                 // screen pixels for the stylus
    uint32_t code = 0;        // virtual key or UTF-16 unit
    bool mayDouble = true;    // a press that may become a double click by time and distance
    bool forceDouble = false; // the second press of a scripted double tap
    bool followsKey = false;  // a character made from the key before it: goes where that key went
    int32_t wheelY = 0;       // wheel notches, up (away from the user) positive
    int32_t wheelX = 0;       // horizontal wheel notches, right positive
    int64_t timeMs = -1;      // when it happened (NowMs); set when pushed, so a busy UI thread
                              // does not turn a quick second tap into a slow one
};
void PushInput(const InputEvent& e); // any thread
// Wheel notches at a screen point: one event for each direction that moved.
void PushWheel(Point at, int32_t up, int32_t right);
bool InputPending();
// Turns the oldest input event into a message for its window; false when none is left.
bool TakeInput(Message& msg);
void ForgetWindowInput(Window* w); // a window is going away
void ClearInput();

// ---- message loop (window_messages.cpp)
void ForgetWindowTimers(Window* w);
void WakeMessageLoop();      // any thread
int64_t NowMs();             // steady clock
void ResetMessageState();    // tests: empties queues, timers, quit
int64_t WaitCount();         // tests: how often the loop has gone to sleep
bool (*PresentHeldHook())(); // tests: what SetPresentHeldHook set

// ---- backend hooks: the sdl backend waits for events in SDL itself.
struct BackendHooks {
    // Waits until an event, a wake-up or the timeout (milliseconds, -1 = none); moves the
    // backend's events into the input queue.
    void (*wait)(int64_t timeoutMs) = nullptr;
    void (*wake)() = nullptr;
    void (*pump)() = nullptr;    // takes waiting backend events without blocking
    void (*present)() = nullptr; // shows the dirty parts of the screen
};
void SetBackendHooks(const BackendHooks& hooks);
const BackendHooks& CurrentBackendHooks();

// Which backend runs (backend.cpp sets it as it starts and stops one).
void SetHeadless(bool headless);

// ---- hooks of the parts above, set by them before they need them; unset, nothing happens.
// The shell's popup menu and menu bars (window_input.cpp, window.cpp).
struct MenuHooks {
    // A press while a popup menu is up: true when the menu took it (a tap outside closes it).
    bool (*takesPress)(Point screen) = nullptr;
    // While a popup menu is open it takes every key: true when it took this one.
    bool (*takesKey)(uint32_t virtualKey) = nullptr;
    bool (*open)() = nullptr;
    // After the window's WM_SIZE: its menu bars follow its new size.
    void (*sized)(Window* w) = nullptr;
};
void SetMenuHooks(const MenuHooks& hooks);
const MenuHooks& CurrentMenuHooks();
// The scripted user (window_messages.cpp): the loop runs the script's next step whenever its
// queue is empty (true when the step did something) and wakes for the script's deadline
// (absolute NowMs, or -1).
struct IdleHooks {
    bool (*step)() = nullptr;
    int64_t (*wakeTime)() = nullptr;
};
void SetIdleHooks(const IdleHooks& hooks);

} // namespace detail
} // namespace plat
