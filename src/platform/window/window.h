// Windows, messages, timers, painting and the message loop of the handheld's window manager,
// over the drawing of platform/gdi/gdi.h.
// Every function here runs on the user-interface thread, except PostWindowMessage and
// PostThreadQuit, which any thread may call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/window/messages.h"

namespace plat {

using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

struct Window;
using Hwnd = Window*;

using WindowProc = LResult (*)(Hwnd, uint32_t message, WParam, LParam);

// A window class: name, procedure, style (CS_DBLCLKS), background brush (or none).
struct WindowClass {
    std::u16string name;
    uint32_t style = 0;
    WindowProc proc = nullptr;
    Brush* background = nullptr;
};

// One message as taken from the queue.
struct Message {
    Hwnd window = nullptr;
    uint32_t message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
};

// Classes. Registering a name twice fails.
bool RegisterWindowClass(const WindowClass& cls);
bool UnregisterWindowClass(const std::u16string& name);

// Creates a window; sends WM_CREATE (lParam = createParam) before returning (a WM_CREATE result
// of -1 destroys it and yields nullptr). Position and size in screen pixels for top-level
// windows, in the parent's client coordinates for children; CW_USEDEFAULT for x or width gives
// the whole screen, less the taskbar strip when the taskbar is at the top (a child: the
// parent's client area). Windows have no frame: the client area is the whole window. A visible
// top-level window takes the focus; WS_POPUP top-level windows stay above ordinary ones.
Hwnd CreateWin(const std::u16string& className, const std::u16string& title, uint32_t style, int32_t x,
               int32_t y, int32_t width, int32_t height, Hwnd parent, int32_t id,
               void* createParam = nullptr);
// Sends WM_DESTROY to the children first, then to the window itself, and frees them.
bool DestroyWin(Hwnd window);
bool IsWindowAlive(Hwnd window);
// The first live top-level window of the class (title ignored when empty).
Hwnd FindWin(const std::u16string& className, const std::u16string& title = u"");
bool MoveWin(Hwnd window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint = true);
bool ShowWin(Hwnd window, int32_t showCommand);
bool EnableWin(Hwnd window, bool enable);
bool IsWinEnabled(Hwnd window);
bool SetForegroundWin(Hwnd window);
void UpdateWin(Hwnd window); // sends WM_PAINT now if the update region is not empty
Hwnd GetParentWin(Hwnd window);
int32_t GetWinId(Hwnd window);
Hwnd GetChildById(Hwnd parent, int32_t id);
std::u16string GetWinText(Hwnd window);
void SetWinText(Hwnd window, const std::u16string& text);
void* GetWinUserData(Hwnd window);
void SetWinUserData(Hwnd window, void* data);
const std::u16string& GetWinClassName(Hwnd window);

// Geometry. Client rectangle is (0, 0, width, height); window rectangle in screen pixels.
Rect GetClientRect(Hwnd window);
Rect GetWindowRect(Hwnd window);
Point ClientToScreen(Hwnd window, Point p);
Point ScreenToClient(Hwnd window, Point p);

// Focus: WM_KILLFOCUS to the window losing it, then WM_SETFOCUS to the one gaining it.
Hwnd SetFocusWin(Hwnd window);
Hwnd GetFocusWin();

// Messages.
LResult SendWinMessage(Hwnd window, uint32_t message, WParam wParam, LParam lParam);
bool PostWinMessage(Hwnd window, uint32_t message, WParam wParam, LParam lParam); // any thread
void PostQuit(int32_t exitCode);                                                  // any thread
LResult DefaultWindowProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam);
// Blocks (no polling) until a message is there: posted messages first, then input, then due
// timers, then pending paints. Returns false for the quit message, with its exit code in msg.wParam.
bool GetMessage(Message& msg);
// Non-blocking variant: false when nothing is there. Quit is left in the queue.
bool PeekMessage(Message& msg);
LResult DispatchMessage(const Message& msg);
// A modal loop: takes and dispatches every message to its window until *done becomes true.
// A quit message met here is put back for the outer loop and ends the modal loop.
void RunModalLoop(const bool* done);

// Timers: WM_TIMER with wParam = id every period; several due ticks coalesce into one.
bool SetWinTimer(Hwnd window, uintptr_t id, uint32_t periodMs);
bool KillWinTimer(Hwnd window, uintptr_t id);

// Update region and painting.
void InvalidateWinRect(Hwnd window, const Rect* rect, bool erase); // rect null: whole client area
bool GetUpdateRect(Hwnd window, Rect& rect);
struct PaintInfo {
    Dc* dc = nullptr;
    Rect paint;              // the part to repaint (the update region's bounds), client coordinates
    std::vector<Rect> parts; // the update region itself: disjoint rectangles within paint
    bool erase = false;
};
// Begins painting: sends WM_ERASEBKGND first when the region asked for erasing, clears the region.
Dc* BeginPaint(Hwnd window, PaintInfo& info);
void EndPaint(Hwnd window, const PaintInfo& info);
Dc* GetWinDc(Hwnd window);
void ReleaseWinDc(Hwnd window, Dc* dc);

// True while no screen is shown: before a backend starts, after it stops, and with the
// headless backend.
bool IsHeadless();

// Holding the display back: whenever the message loop would show the screen's changes it asks
// held() first (user-interface thread; null: never held). While held() says true the changes
// stay on the screen bitmap (snapshots see them) and reach the display once held() says false,
// but at most kPresentHoldMs after the loop first held them back. The viewer holds while a
// picture is arriving in parts, so that the display is written once per picture.
constexpr int64_t kPresentHoldMs = 40;
void SetPresentHeldHook(bool (*held)());

// The message-parameter helpers of the platform.
inline int32_t LoWord(uintptr_t v) {
    return int32_t(v & 0xFFFF);
}
inline int32_t HiWord(uintptr_t v) {
    return int32_t((v >> 16) & 0xFFFF);
}
inline int16_t PointX(LParam lp) {
    return int16_t(lp & 0xFFFF);
}
inline int16_t PointY(LParam lp) {
    return int16_t((uintptr_t(lp) >> 16) & 0xFFFF);
}
inline LParam MakePointParam(int32_t x, int32_t y) {
    return LParam((uint32_t(y & 0xFFFF) << 16) | uint32_t(x & 0xFFFF));
}

} // namespace plat
