// The viewer's modal dialogs: connect, SSH2 settings, the two password prompts, the zoom slider,
// the property sheet, the About box and the server encoding log. Each runs modally on the
// user-interface thread; settings changed here are Config fields, saved at exit.
#pragma once

#include <cstdint>

#include "platform/dialog/dialog.h"
#include "platform/window/window.h"

// Dialog template identifiers.
constexpr int32_t kConnectDialogId = 108;
constexpr int32_t kSshConfigDialogId = 1060;
constexpr int32_t kVncPasswordDialogId = 149;
constexpr int32_t kSshSignOnDialogId = 1061;
constexpr int32_t kZoomDialogId = 146;
constexpr int32_t kOtherPageId = 1051;
constexpr int32_t kAboutDialogId = 103;
constexpr int32_t kEncodingLogDialogId = 150;
constexpr int32_t kIdAutoQualityLog = 1275; // its list of automatic quality changes

// Control identifiers used by the dialogs.
constexpr int32_t kIdServerCombo = 1255;
constexpr int32_t kIdClearHistory = 1242;
constexpr int32_t kIdBrowse = 1242;
constexpr int32_t kIdSshConfig = 1243;
constexpr int32_t kIdAutoConnect = 1249;
constexpr int32_t kIdShowWait = 1249;
constexpr int32_t kIdAutoReconnect = 1251;
constexpr int32_t kIdMouseMove = 1251;
constexpr int32_t kIdSsh2 = 1252;
constexpr int32_t kIdSshKeyFile = 1257;
constexpr int32_t kIdSshKeyBrowse = 1258;
constexpr int32_t kIdForgetHostKey = 1259;
constexpr int32_t kIdZoomSlider = 1265;
constexpr int32_t kIdZoomValue = 1266;      // static text beside the slider: the factor as "27/30"
constexpr int32_t kIdViewOnly = 1270;       // connect dialog: "View only"
constexpr int32_t kIdShareClipboard = 1271; // "Other" page: "Share the clipboard"
constexpr int32_t kIdResizeRemote = 1272;   // "Other" page: "Resize the remote desktop to the view"
constexpr int32_t kIdFitShape = 1273;       // "Other" page: "Fit keeps the shape"
constexpr int32_t kIdAboutIcon = 101;
constexpr int32_t kIdColours = 1266;       // "Other" page: the pixel format of the next session
constexpr int32_t kIdPromptUpdates = 1267; // "Other" page: request each update as the last completes
constexpr int32_t kIdQuality = 1268;       // "Other" page: Tight's JPEG quality in true colour
constexpr int32_t kIdSmooth = 1269;        // "Other" page: filtered scaling of the view
constexpr int32_t kIdLocalCursor = 1274;   // "Other" page: the server's cursor shape drawn here

// Read-back limits (characters).
constexpr size_t kHostReadLimit = 119;
constexpr size_t kPasswordReadLimit = 39;
constexpr size_t kSignOnReadLimit = 79;
constexpr size_t kStartImageReadLimit = 249;
constexpr size_t kStartImageBrowseChars = 254;

// Registers every dialog template of the program's resources; called once at start.
void RegisterDialogTemplates();

// Centres the dialog in its owner's client area (top-left clamped at 0; for the SSH2
// Configuration dialog y is at least 100). Leaves it alone when its rectangle cannot be read.
void CentreDialog(plat::Hwnd dialog);

// Dialog 108 "Connect", owned by the main window. OK stores "host" and "vncpass", adds the
// address to the server history and sets ConnectRequested and ConnectCheckPending.
void ConnectDialog(plat::Hwnd owner);
// Dialog 1060 "SSH2 Configuration", owned by the connect dialog.
void SshConfigDialog(plat::Hwnd owner);
// Dialog 149 "VNC Server Password" on a buffer of 40 UTF-16 code units: OK copies the field
// into it (at most 39 characters), Cancel leaves it unchanged.
void VncPasswordDialog(plat::Hwnd owner, char16_t* buffer);
// Runs dialog 149 over the main window on the buffer (nothing when it is null), then
// InvalidateView.
void AskVncPassword(char16_t* buffer);
// Dialog 1061 "SSH2 Sign On": 1 on OK (SignOnUserName and SignOnPassword filled), 0 on Cancel.
int32_t SshSignOnDialog(plat::Hwnd owner);
// Runs dialog 1061 over the main window: 1 when the user chose OK, 0 when cancelled.
int32_t AskSshSignOn();
// Dialog 146 "Select zoom factor": the slider changes ZoomFactor at once (20 to 30).
void ZoomDialog(plat::Hwnd owner);
// The property sheet "Properties" with its one page 1051 "Other".
void PropertiesSheet(plat::Hwnd owner);
// Dialog 103 "About VNC" with the traffic counters in k. bytes.
void AboutDialog(plat::Hwnd owner);
// Dialog 150 "Server Encoding" with the rectangle counters and the desktop size and version.
void EncodingLogDialog(plat::Hwnd owner);

// The dialog procedures (for the platform's dialog runner and for tests).
intptr_t ConnectDialogProc(plat::Hwnd dialog, uint32_t message, plat::WParam wParam, plat::LParam lParam);
intptr_t SshConfigDialogProc(plat::Hwnd dialog, uint32_t message, plat::WParam wParam, plat::LParam lParam);
intptr_t VncPasswordDialogProc(plat::Hwnd dialog, uint32_t message, plat::WParam wParam, plat::LParam lParam);
intptr_t SshSignOnDialogProc(plat::Hwnd dialog, uint32_t message, plat::WParam wParam, plat::LParam lParam);
intptr_t ZoomDialogProc(plat::Hwnd dialog, uint32_t message, plat::WParam wParam, plat::LParam lParam);
intptr_t OtherPageProc(plat::Hwnd dialog, uint32_t message, plat::WParam wParam, plat::LParam lParam);
intptr_t AboutDialogProc(plat::Hwnd dialog, uint32_t message, plat::WParam wParam, plat::LParam lParam);
intptr_t EncodingLogDialogProc(plat::Hwnd dialog, uint32_t message, plat::WParam wParam, plat::LParam lParam);
