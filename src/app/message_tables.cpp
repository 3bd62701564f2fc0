// The message tables of the main window and of ClientWnd, walked in order.
#include "app/message_tables.h"

#include "app/main_window.h"
#include "net/session_state.h"
#include "platform/window/clipboard.h"
#include "rfb/clipboard_share.h"
#include "session/net_events.h"
#include "session/session_control.h"
#include "shell/shell_state.h"
#include "view/input.h"
#include "view/view_render.h"

using namespace plat;

// message, handler
const MessageHandlerRow MainWindowTable[] = {
    {WM_CREATE, MainWindowCreate},
    {WM_CLOSE, MainWindowClose},
    {WM_SIZE, MainWindowSize},
    {WM_HELP, MainWindowHelp},
    {WM_COMMAND, MainWindowCommand},
    {WM_TIMER, TimerTick},
    {WM_DESTROY, MainWindowDestroy},
    {WM_NET_EVENT, NetEventHandler},
    {WM_NET_CONNECTED, NetConnectedHandler},
    {WM_KEYDOWN, KeyDown},
    {WM_CHAR, CharInput},
    {WM_KILLFOCUS, MainWindowKillFocus},
    {WM_SETFOCUS, MainWindowSetFocus},
    {WM_CLIPBOARDUPDATE, ClipboardChanged},
};
const size_t MainWindowTableSize = sizeof MainWindowTable / sizeof MainWindowTable[0];

// message, handler
const MessageHandlerRow ClientWindowTable[] = {
    {WM_CREATE, ClientCreate},
    {WM_PAINT, ClientPaint},
    {WM_ERASEBKGND, ClientEraseBackground},
    {WM_LBUTTONDOWN, StylusDown},
    {WM_LBUTTONUP, StylusUp},
    {WM_MOUSEMOVE, StylusMove},
    {WM_LBUTTONDBLCLK, StylusDoubleTap},
    {WM_KEYDOWN, KeyDown},
    {WM_CHAR, CharInput},
    {WM_MOUSEWHEEL, WheelTurned},
    {WM_MOUSEHWHEEL, WheelTurned},
};
const size_t ClientWindowTableSize = sizeof ClientWindowTable / sizeof ClientWindowTable[0];

LResult DispatchThroughTable(const MessageHandlerRow* table, size_t rows, Hwnd window, uint32_t message,
                             WParam wParam, LParam lParam) {
    const bool alive = IsWindowAlive(window);
    for (size_t i = 0; i < rows; ++i) {
        if (table[i].message != message) continue;
        if (table[i].handler(window, message, wParam, lParam) == 0) return 0;
        // A handler that destroyed its window leaves nothing for the rest of the walk.
        if (alive && !IsWindowAlive(window)) return 0;
    }
    return DefaultWindowProc(window, message, wParam, lParam);
}

LResult MainWindowProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam) {
    return DispatchThroughTable(MainWindowTable, MainWindowTableSize, window, message, wParam, lParam);
}

LResult ClientWindowProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam) {
    ClientWindow = window;
    LResult result =
        DispatchThroughTable(ClientWindowTable, ClientWindowTableSize, window, message, wParam, lParam);
    // Nothing may paint into a window that is gone.
    if (message == WM_DESTROY) ClientWindow = nullptr;
    return result;
}
