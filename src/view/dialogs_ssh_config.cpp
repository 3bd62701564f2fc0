// The SSH2 settings: server, port, user, password and key file of the tunnel, and forgetting the
// server's remembered host key.
#include <string>

#include "config/config.h"
#include "platform/base/text.h"
#include "platform/dialog/dialog.h"
#include "platform/window/messages.h"
#include "shell/shell_state.h"
#include "ssh/host_keys.h"
#include "view/dialogs.h"
#include "view/dialogs_fields.h"

namespace {

constexpr int32_t kIdHost = 1002;
constexpr int32_t kIdPort = 1003;
constexpr int32_t kIdUser = 1253;
constexpr int32_t kIdPassword = 1256;
constexpr uint32_t kHighestPort = 65535;
constexpr size_t kFieldReadLimit = 39; // characters of each text field
constexpr size_t kKeyFileReadLimit = kSsh2KeyFileCapacity - 1;
constexpr const char16_t* kForgetCaption = u"Forget host key";

void InitSshConfig(plat::Hwnd dialog) {
    CentreDialog(dialog); // at least 100 pixels down for this dialog
    ShowFieldText(dialog, kIdHost, Config.Ssh2Host, kSsh2HostCapacity);
    ShowFieldText(dialog, kIdUser, Config.Ssh2User, kSsh2UserCapacity);
    char16_t password[kPasswordCapacity]; // opened for the field only
    OpenPassword(kSsh2PasswordName, password);
    ShowFieldText(dialog, kIdPassword, password, kPasswordCapacity);
    WipePassword(password);
    ShowFieldText(dialog, kIdSshKeyFile, Config.Ssh2KeyFile, kSsh2KeyFileCapacity);
    plat::SetDlgItemText(dialog, kIdPort, DecimalText(Config.Ssh2Port));
}

// A port field that is no number, or no TCP port, leaves the port as it was.
void StorePort(plat::Hwnd dialog) {
    uint32_t port = 0;
    if (ParseUnsignedDecimal(plat::GetDlgItemText(dialog, kIdPort, 64), port) && port <= kHighestPort)
        Config.Ssh2Port = int32_t(port);
}

void StoreSshConfig(plat::Hwnd dialog) {
    ReadFieldText(dialog, kIdHost, kFieldReadLimit, Config.Ssh2Host, kSsh2HostCapacity);
    ReadFieldText(dialog, kIdUser, kFieldReadLimit, Config.Ssh2User, kSsh2UserCapacity);
    ReadFieldText(dialog, kIdPassword, kFieldReadLimit, Config.Ssh2Password, kPasswordCapacity);
    SealPassword(kSsh2PasswordName);
    ReadFieldText(dialog, kIdSshKeyFile, kKeyFileReadLimit, Config.Ssh2KeyFile, kSsh2KeyFileCapacity);
    StorePort(dialog);
}

// The file-open dialog writes the chosen name into the key file field (stored on OK).
void BrowseKeyFile(plat::Hwnd dialog) {
    char16_t name[kSsh2KeyFileCapacity] = {};
    std::u16string current = plat::GetDlgItemText(dialog, kIdSshKeyFile, kKeyFileReadLimit);
    plat::CopyToField(name, kSsh2KeyFileCapacity, current.c_str());
    plat::OpenFileName ofn;
    ofn.owner = dialog;
    ofn.filters = {{u"All files", u"*.*"}};
    ofn.fileBuffer = name;
    ofn.fileBufferChars = kSsh2KeyFileCapacity;
    ofn.flags = plat::OFN_EXPLORER;
    if (plat::GetOpenFileName(ofn)) plat::SetDlgItemText(dialog, kIdSshKeyFile, name);
}

// The server named by the dialog's fields; after a confirmation naming it, its remembered host
// key is removed (nothing else changes).
void ForgetServerKey(plat::Hwnd dialog) {
    std::u16string host = plat::GetDlgItemText(dialog, kIdHost, kFieldReadLimit);
    uint32_t port = 0;
    if (!ParseUnsignedDecimal(plat::GetDlgItemText(dialog, kIdPort, 64), port) || port > kHighestPort)
        port = uint32_t(Config.Ssh2Port);
    std::u16string server = host + u":" + DecimalText(int32_t(port));
    if (host.empty()) {
        GuardedMessageBox(u"Enter the SSH server first.", kForgetCaption, plat::MB_OK | plat::MB_ICONWARNING);
        return;
    }
    std::u16string question =
        u"Forget the remembered host key of the SSH server " + server +
        u"? The next connection will show the server's key and ask whether to trust it.";
    if (GuardedMessageBox(question.c_str(), kForgetCaption,
                          plat::MB_OKCANCEL | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON2) != plat::IDOK)
        return;
    bool removed = ForgetHostKey(plat::Utf16ToAnsi(host).c_str(), int32_t(port));
    std::u16string done = removed ? u"The host key of " + server + u" is forgotten."
                                  : u"No host key was remembered for " + server + u".";
    GuardedMessageBox(done.c_str(), kForgetCaption, plat::MB_OK | plat::MB_ICONINFORMATION);
}

} // namespace

intptr_t SshConfigDialogProc(plat::Hwnd dialog, uint32_t message, plat::WParam wParam, plat::LParam) {
    switch (message) {
    case plat::WM_INITDIALOG:
        InitSshConfig(dialog);
        return 1;
    case plat::WM_COMMAND:
        if (plat::HiWord(wParam) != int32_t(plat::BN_CLICKED)) return 0;
        if (plat::LoWord(wParam) == plat::IDOK) {
            StoreSshConfig(dialog);
            plat::EndDialog(dialog, plat::IDOK);
            return 1;
        }
        if (plat::LoWord(wParam) == kIdSshKeyBrowse) {
            BrowseKeyFile(dialog);
            return 1;
        }
        if (plat::LoWord(wParam) == kIdForgetHostKey) {
            ForgetServerKey(dialog);
            return 1;
        }
        if (plat::LoWord(wParam) == plat::IDCANCEL) {
            plat::EndDialog(dialog, plat::IDCANCEL);
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

void SshConfigDialog(plat::Hwnd owner) {
    plat::DialogBox(kSshConfigDialogId, owner, SshConfigDialogProc);
}
