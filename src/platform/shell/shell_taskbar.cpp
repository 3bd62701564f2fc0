// The taskbar: a 26-pixel strip at the top of the screen (class "HHTaskBar") with a start
// button; a press on it opens a small start menu.
#include "platform/gdi/gdi_internal.h"
#include "platform/shell/shell.h"
#include "platform/shell/shell_internal.h"

namespace plat {
namespace {

constexpr int32_t kTaskbarHeight = 26;
constexpr int32_t kStartWidth = 64;
constexpr uint32_t kBarColour = 0x00602000;
Menu* StartMenu = nullptr;

// A four-colour flag, the start button's picture.
void DrawFlag(Dc* dc, int32_t x, int32_t y) {
    const uint32_t colours[4] = {0x000000E0, 0x0000B000, 0x00E06000, 0x0000D0F0};
    for (int32_t q = 0; q < 4; ++q) {
        Brush b{colours[q], true};
        int32_t qx = x + (q % 2) * 7, qy = y + (q / 2) * 7;
        FillRect(dc, Rect{qx, qy, qx + 6, qy + 6}, &b);
    }
}

void Paint(Hwnd w) {
    PaintInfo pi;
    Dc* dc = BeginPaint(w, pi);
    Rect client = GetClientRect(w);
    Brush bar{kBarColour, true};
    FillRect(dc, client, &bar);
    Rect start{2, 2, kStartWidth, client.bottom - 2};
    detail::DrawButtonFace(dc, start, false, false);
    DrawFlag(dc, start.left + 5, start.top + 4);
    SelectFont(dc, detail::ShellFont(true));
    SetBkMode(dc, BkMode::Transparent);
    SetTextColour(dc, 0x00000000);
    DrawText(dc, u"Start", Rect{start.left + 20, start.top, start.right, start.bottom},
             DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    EndPaint(w, pi);
}

void OpenStartMenu(Hwnd w) {
    if (!StartMenu) {
        StartMenu = CreatePopupMenu();
        AppendMenuItem(StartMenu, 1, u"Today");
        AppendMenuItem(StartMenu, 2, u"Programs");
        AppendMenuItem(StartMenu, 3, u"Settings");
        AppendMenuItem(StartMenu, 0, u"");
        AppendMenuItem(StartMenu, 4, u"Help");
    }
    Rect r = GetWindowRect(w);
    TrackPopupMenu(StartMenu, r.left, r.bottom > 0 ? r.bottom : 0, w);
}

LResult TaskbarProc(Hwnd w, uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
    case WM_PAINT:
        Paint(w);
        return 0;
    case WM_LBUTTONDOWN:
        OpenStartMenu(w);
        return 0;
    case WM_COMMAND: // the start menu's items lead nowhere here
        return 0;
    default:
        return DefaultWindowProc(w, message, wParam, lParam);
    }
}

} // namespace

Hwnd CreateTaskbar() {
    if (Hwnd existing = FindWin(u"HHTaskBar")) return existing;
    detail::EnsureClass(u"HHTaskBar", TaskbarProc);
    Hwnd w = CreateWin(u"HHTaskBar", u"", WS_POPUP, 0, 0, ScreenWidth(), kTaskbarHeight, nullptr, 0);
    if (w) ShowWin(w, SW_SHOW);
    return w;
}

} // namespace plat
