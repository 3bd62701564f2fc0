// Clipboard sharing in both directions. The text last exchanged with the server is kept so
// that a text the server sent is not sent back when the clipboard reports the change.
#include "rfb/clipboard_share.h"

#include "config/config.h"
#include "platform/window/clipboard.h"
#include "rfb/cut_text.h"
#include "rfb/extended_clipboard.h"
#include "rfb/rfb_session.h"
#include "shell/session_flags.h"

namespace {

std::u16string LastShared;
bool AnyShared = false;

} // namespace

void ClipboardFromServer(const std::u16string& text) {
    if (!Config.ShareClipboard) return;
    LastShared = text;
    AnyShared = true;
    plat::SetClipboardText(text);
}

plat::LResult ClipboardChanged(plat::Hwnd, uint32_t, plat::WParam, plat::LParam) {
    if (!Config.ShareClipboard || Config.ViewOnly) return 0;
    if (!SessionEstablished || RfbSession.State != RfbState::Running) return 0;
    std::u16string text;
    if (!plat::GetClipboardText(text)) return 0;
    if (AnyShared && text == LastShared) return 0;
    const bool sent = ExtendedClipboard.active ? SendExtendedClipboardText(text) : SendClientCutText(text);
    if (!sent) return 0; // longer than the limit: not taken
    LastShared = std::move(text);
    AnyShared = true;
    return 0;
}

void ResetClipboardShare() {
    ResetExtendedClipboard();
    LastShared.clear();
    AnyShared = false;
}
