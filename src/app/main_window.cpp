// The main window's handlers: creation (full screen, the client window, the menu bar), close,
// size, help, destroy and focus.
#include "app/main_window.h"

#include <string>

#include "app/menu_bar.h"
#include "platform/base/text.h"
#include "platform/gdi/gdi.h"
#include "platform/shell/shell.h"
#include "platform/system/system.h"
#include "platform/window/clipboard.h"
#include "shell/shell_state.h"
#include "surface/frame_surface.h"
#include "view/view_render.h"

using namespace plat;

namespace {

// Covers the screen: the taskbar goes off the top, the window grows by its height.
void TakeWholeScreen(Hwnd window) {
    Hwnd taskbar = FindTaskbar();
    if (taskbar == nullptr) return;
    TaskbarRect = GetClientRect(taskbar);
    HideTaskbar();
    Rect client = GetClientRect(window);
    MoveWin(window, 0, 0, client.Width(), client.Height() + TaskbarRect.Height());
}

} // namespace

void StartHelpViewer() {
    if (StartProcess(u"PegHelp.exe", u"qarv.htm")) return;
    // No viewer could be started (none installed, or the file is missing): the user is told
    // which file holds the help, so that it can be opened by other means.
    const std::string file = ToPosixPath(FieldText(ProgramDirectory, 260) + u"qarv.htm");
    const std::u16string text =
        u"No help viewer could be started for the help file " + Utf8ToUtf16(file) + u".";
    GuardedMessageBox(text.c_str(), u"Help", MB_OK | MB_ICONINFORMATION);
}

LResult MainWindowCreate(Hwnd window, uint32_t, WParam, LParam) {
    MainWindow = window;
    TakeWholeScreen(window);
    Rect client = GetClientRect(window);
    // The client window's creation loads the configuration.
    ClientWindow = CreateWin(u"ClientWnd", u"", WS_CHILD | WS_VISIBLE, client.left, client.top,
                             client.Width(), client.Height(), window, kClientWindowId);
    PaintState = 1;
    ViewTransform.ViewWidth = client.Width();
    ViewTransform.ViewHeight = client.Height() - kMenuBarHeight;
    if (ClientWindow == nullptr) {
        DestroyWin(window);
        return 0;
    }
    CreateAppMenuBar();
    plat::AddClipboardFormatListener(window); // clipboard sharing hears of local copies
    return 0;
}

LResult MainWindowClose(Hwnd window, uint32_t, WParam, LParam) {
    DestroyWin(window);
    return 1;
}

LResult MainWindowSize(Hwnd, uint32_t, WParam, LParam) {
    return 0;
} // the layout stays as created

LResult MainWindowHelp(Hwnd, uint32_t, WParam, LParam) {
    StartHelpViewer();
    return 0;
}

LResult MainWindowDestroy(Hwnd, uint32_t, WParam, LParam) {
    GiveTaskbarBack();
    PostQuit(0);
    return 0;
}

namespace {

// The focus goes to one of the program's own dialogs or message boxes (any window but the
// taskbar and its menus): the screen stays the program's, so that the taskbar does not cover
// the top of the picture, where the first status line is drawn.
bool FocusStaysWithProgram(Hwnd to) {
    if (to == nullptr || !IsWindowAlive(to)) return false;
    Hwnd top = to;
    while (Hwnd parent = GetParentWin(top)) top = parent;
    return top != FindTaskbar();
}

} // namespace

LResult MainWindowKillFocus(Hwnd, uint32_t, WParam wParam, LParam) {
    ModalActive = 1;
    if (FocusStaysWithProgram(reinterpret_cast<Hwnd>(wParam))) return 0;
    GiveTaskbarBack();
    TaskbarShown = 1;
    return 0;
}

LResult MainWindowSetFocus(Hwnd, uint32_t, WParam, LParam) {
    if (TaskbarShown) {
        HideTaskbar();
        TaskbarShown = 0;
    }
    ModalActive = 0;
    return 0;
}
