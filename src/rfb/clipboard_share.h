// Clipboard sharing: the server's cut text goes to the local clipboard, and a change of the
// local clipboard goes to the server while a session runs. The "clipboard" setting turns it
// off; "viewonly" stops the sending side. User-interface thread only.
#pragma once

#include <string>

#include "platform/window/window.h"

// A text from the server (ServerCutText): put on the local clipboard when sharing is on.
void ClipboardFromServer(const std::u16string& text);
// WM_CLIPBOARDUPDATE of the main window: a new local text goes to the server. Result 0.
plat::LResult ClipboardChanged(plat::Hwnd window, uint32_t message, plat::WParam wParam, plat::LParam lParam);
// Session start: nothing has been exchanged yet.
void ResetClipboardShare();
