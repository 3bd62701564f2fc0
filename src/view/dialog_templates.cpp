// The dialog templates of the program's resources: caption, font, size, and each control's
// kind, id, text, position and size in dialog units.
#include "platform/dialog/dialog.h"
#include "view/dialogs.h"

namespace {

using plat::ControlKind;
using plat::ControlTemplate;
using plat::DialogTemplate;

constexpr uint32_t kField = plat::ES_AUTOHSCROLL;
constexpr uint32_t kPasswordField = plat::ES_AUTOHSCROLL | plat::ES_PASSWORD;
constexpr uint32_t kShownNumber = plat::ES_AUTOHSCROLL | plat::WS_DISABLED;

ControlTemplate Label(const char16_t* text, int32_t x, int32_t y, int32_t cx, int32_t cy = 8) {
    return {ControlKind::Static, -1, text, x, y, cx, cy, 0};
}
ControlTemplate Edit(int32_t id, int32_t x, int32_t y, int32_t cx, uint32_t style = kField) {
    return {ControlKind::Edit, id, u"", x, y, cx, 14, style};
}
ControlTemplate Check(int32_t id, const char16_t* text, int32_t x, int32_t y, int32_t cx) {
    return {ControlKind::CheckBox, id, text, x, y, cx, 10, 0};
}
ControlTemplate Button(int32_t id, const char16_t* text, int32_t x, int32_t y, int32_t cx, int32_t cy,
                       uint32_t style = 0) {
    return {ControlKind::Button, id, text, x, y, cx, cy, style};
}

DialogTemplate Connect() {
    return {kConnectDialogId,
            u"Connect",
            u"MS Sans Serif",
            8,
            156,
            130,
            {
                Label(u"VNC Server IP Address:", 5, 0, 113),
                {ControlKind::ComboBox, kIdServerCombo, u"", 5, 10, 139, 48, plat::CBS_DROPDOWN},
                Label(u"Syntax: IP:PORT", 5, 25, 60),
                Label(u"myhost:5900", 5, 35, 60),
                Button(kIdClearHistory, u"Clear IP Address List", 70, 30, 75, 16, plat::BS_MULTILINE),
                Label(u"VNC Password ,optional    (gives limited", 5, 50, 150),
                Label(u"security)", 90, 60, 27),
                Edit(1003, 5, 60, 82, kPasswordField),
                Check(kIdAutoConnect, u"Auto connect", 5, 80, 59),
                Check(kIdAutoReconnect, u"Auto reconnect", 75, 80, 65),
                Check(kIdSsh2, u"SSH2", 5, 95, 35),
                Button(kIdSshConfig, u"SSH2 Configuration", 45, 95, 75, 14),
                Check(kIdViewOnly, u"View only", 5, 113, 59),
            }};
}

DialogTemplate SshConfig() {
    return {kSshConfigDialogId,
            u"SSH2 Configuration",
            u"MS Sans Serif",
            8,
            156,
            150,
            {
                Label(u"SSH Server IP:", 5, 10, 62),
                Edit(1002, 70, 5, 80),
                Label(u"SSH Port:", 5, 25, 62),
                Edit(1003, 70, 25, 40),
                Label(u"SSH User ID (*):", 5, 50, 62),
                Edit(1253, 70, 50, 80),
                Label(u"SSH password (*):", 5, 70, 62),
                Edit(1256, 70, 70, 80, kPasswordField),
                Label(u"SSH key file:", 5, 88, 62),
                Edit(kIdSshKeyFile, 70, 86, 48),
                Button(kIdSshKeyBrowse, u"Browse", 120, 85, 30, 14),
                Label(u"(*) password is stored in the PDA registry. It ", 5, 104, 150),
                Label(u"gives limited security!", 15, 114, 135),
                Button(kIdForgetHostKey, u"Forget host key", 5, 128, 70, 14),
            }};
}

DialogTemplate VncPassword() {
    return {kVncPasswordDialogId,
            u"VNC Server Password",
            u"System",
            8,
            97,
            55,
            {
                Label(u"Server Password:", 5, 5, 85),
                Edit(1002, 5, 20, 80, kPasswordField),
            }};
}

DialogTemplate SshSignOn() {
    return {kSshSignOnDialogId,
            u"SSH2 Sign On",
            u"MS Sans Serif",
            8,
            152,
            61,
            {
                Label(u"SSH User:", 5, 10, 58),
                Edit(1002, 65, 5, 80),
                Label(u"SSH password:", 5, 30, 58),
                Edit(1003, 65, 30, 80, kPasswordField),
            }};
}

DialogTemplate Zoom() {
    return {kZoomDialogId,
            u"Select zoom factor",
            u"System",
            8,
            130,
            26,
            {
                {ControlKind::ScrollBar, kIdZoomSlider, u"", 7, 7, 83, 11, plat::SBS_HORZ},
                {ControlKind::Static, kIdZoomValue, u"", 96, 8, 30, 8, 0}, // the factor, "27/30"
            }};
}

DialogTemplate OtherPage() {
    return {kOtherPageId,
            u"Other",
            u"MS Sans Serif",
            8,
            136,
            218,
            {
                Label(u"Startup background picture:", 4, 6, 100),
                Edit(1253, 7, 19, 125, kField | plat::ES_CENTER),
                Button(kIdBrowse, u"Browse", 102, 38, 30, 15),
                Check(kIdShowWait, u"Show wait icon on double click", 5, 55, 120),
                Check(kIdMouseMove, u"Send mouse move events", 5, 69, 116),
                Check(kIdShareClipboard, u"Share the clipboard", 5, 83, 116),
                Check(kIdResizeRemote, u"Resize the remote desktop to the view", 5, 97, 130),
                Check(kIdFitShape, u"Fit keeps the shape", 5, 111, 116),
                Label(u"Colours (next session):", 5, 128, 80),
                {ControlKind::ComboBox, kIdColours, u"", 7, 138, 90, 48, plat::CBS_DROPDOWNLIST},
                Check(kIdPromptUpdates, u"Prompt updates (next session)", 5, 156, 120),
                Label(u"JPEG quality:", 5, 172, 50),
                {ControlKind::ComboBox, kIdQuality, u"", 57, 170, 40, 60, plat::CBS_DROPDOWNLIST},
                Check(kIdSmooth, u"Smooth scaling", 5, 188, 116),
                Check(kIdLocalCursor, u"Draw the cursor here (next session)", 5, 202, 130),
            }};
}

DialogTemplate About() {
    return {kAboutDialogId,
            u"About VNC",
            u"Tahoma",
            8,
            144,
            121,
            {
                {ControlKind::Icon, kIdAboutIcon, u"", 5, 5, 0, 0, 0},
                Label(u"Corvale", 30, 5, 104),
                Label(u"Version 1.1", 30, 15, 70),
                Label(u"Received k. bytes:", 10, 85, 72),
                Edit(1261, 85, 85, 40, kShownNumber),
                Label(u"Send k. bytes:", 10, 105, 72),
                Edit(1262, 85, 105, 40, kShownNumber),
            }};
}

DialogTemplate EncodingLog() {
    return {kEncodingLogDialogId,
            u"Server Encoding",
            u"System",
            8,
            117,
            191,
            {
                Label(u"Number of packets send from the", 5, 5, 110),
                Label(u"VNC Server:", 5, 15, 60),
                Label(u"Raw:", 5, 30, 33),
                Label(u"Copyrect", 5, 45, 33),
                Label(u"Hextile", 5, 60, 33),
                Label(u"ZRLE", 5, 75, 33),
                Label(u"Zlib", 5, 90, 33),
                Label(u"Tight", 5, 105, 33),
                Label(u"Desktop:", 5, 120, 33),
                Label(u"Updates:", 5, 135, 33),
                Edit(1002, 40, 25, 35, kShownNumber),
                Edit(1003, 40, 40, 35, kShownNumber),
                Edit(1253, 40, 55, 35, kShownNumber),
                Edit(1256, 40, 70, 35, kShownNumber),
                Edit(1261, 40, 85, 35, kShownNumber),
                Edit(1263, 40, 100, 35, kShownNumber),
                Edit(1262, 40, 115, 75, kShownNumber),
                Edit(1264, 40, 130, 75, kShownNumber),
                // The automatic quality's changes in this session, the newest last.
                Label(u"Auto quality:", 5, 148, 60),
                {ControlKind::ListBox, kIdAutoQualityLog, u"", 5, 157, 110, 30, 0},
            }};
}

} // namespace

void RegisterDialogTemplates() {
    for (const DialogTemplate& t :
         {Connect(), SshConfig(), VncPassword(), SshSignOn(), Zoom(), OtherPage(), About(), EncodingLog()})
        plat::RegisterDialogTemplate(t);
}
