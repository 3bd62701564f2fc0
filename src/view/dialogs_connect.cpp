// The connect dialog: server address with its history, the optional VNC password, the
// automatic connect and reconnect and SSH2 check boxes, and the way to the SSH2 settings.
#include "config/config.h"
#include "platform/base/text.h"
#include "platform/dialog/dialog.h"
#include "platform/shell/shell.h"
#include "shell/session_flags.h"
#include "surface/frame_surface.h"
#include "surface/status_lines.h"
#include "view/dialogs.h"
#include "view/dialogs_fields.h"

namespace {

constexpr int32_t kIdVncPassword = 1003;

void InitConnect(plat::Hwnd dialog) {
    CentreDialog(dialog);
    ShowFieldText(dialog, kIdServerCombo, Config.Host, kHostCapacity);
    char16_t password[kPasswordCapacity]; // opened for the field only
    OpenPassword(kVncPasswordName, password);
    ShowFieldText(dialog, kIdVncPassword, password, kPasswordCapacity);
    WipePassword(password);
    ShowCheckSetting(dialog, kIdAutoConnect, Config.AutoConnect);
    ShowCheckSetting(dialog, kIdAutoReconnect, Config.AutoReconnect);
    ShowCheckSetting(dialog, kIdSsh2, Config.Ssh2);
    ShowCheckSetting(dialog, kIdViewOnly, Config.ViewOnly);
    plat::Hwnd combo = plat::GetDlgItem(dialog, kIdServerCombo);
    for (size_t i = 0; i < kServerHistoryEntries; ++i)
        if (ServerHistory[i][0] != 0)
            plat::ComboAddString(combo, plat::FieldText(ServerHistory[i], kServerHistoryCapacity));
    plat::ComboShowDropDown(combo, true);
}

void ClearHistory(plat::Hwnd dialog) {
    ServerHistoryClear();
    plat::ComboResetContent(plat::GetDlgItem(dialog, kIdServerCombo));
    plat::SetDlgItemText(dialog, kIdServerCombo, u"");
    plat::MessageBox(dialog, u"Server history has been cleared", u"Info", plat::MB_OK);
}

void Connect(plat::Hwnd dialog) {
    ReadFieldText(dialog, kIdServerCombo, kHostReadLimit, Config.Host, kHostCapacity);
    ServerHistoryAdd(Config.Host);
    ReadFieldText(dialog, kIdVncPassword, kPasswordReadLimit, Config.VncPassword, kPasswordCapacity);
    SealPassword(kVncPasswordName);
    ConnectRequested = 1; // the next timer tick starts the session
    ConnectCheckPending = 1;
    InvalidateView();
    plat::EndDialog(dialog, plat::IDOK);
}

intptr_t ConnectCommand(plat::Hwnd dialog, int32_t id, uint32_t code) {
    if (code != plat::BN_CLICKED) return 0;
    switch (id) {
    case kIdAutoConnect:
        ToggleCheckSetting(dialog, id, Config.AutoConnect);
        return 1;
    case kIdAutoReconnect:
        ToggleCheckSetting(dialog, id, Config.AutoReconnect);
        return 1;
    case kIdSsh2:
        ToggleCheckSetting(dialog, id, Config.Ssh2);
        return 1;
    case kIdViewOnly:
        ToggleCheckSetting(dialog, id, Config.ViewOnly);
        return 1;
    case kIdSshConfig:
        SshConfigDialog(dialog);
        return 1;
    case kIdClearHistory:
        ClearHistory(dialog);
        return 1;
    case plat::IDOK:
        Connect(dialog);
        return 1;
    case plat::IDCANCEL:
        plat::EndDialog(dialog, plat::IDCANCEL);
        return 1;
    default:
        return 0;
    }
}

} // namespace

intptr_t ConnectDialogProc(plat::Hwnd dialog, uint32_t message, plat::WParam wParam, plat::LParam) {
    StatusLineNumber = 1; // whatever the message: the next status line goes to the top row
    switch (message) {
    case plat::WM_INITDIALOG:
        InitConnect(dialog);
        return 1;
    case plat::WM_COMMAND:
        return ConnectCommand(dialog, plat::LoWord(wParam), uint32_t(plat::HiWord(wParam)));
    default:
        return 0;
    }
}

void ConnectDialog(plat::Hwnd owner) {
    plat::DialogBox(kConnectDialogId, owner, ConnectDialogProc);
}
