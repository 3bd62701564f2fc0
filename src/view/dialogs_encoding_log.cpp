// The server encoding log: rectangles decoded per encoding in this session, the desktop size
// (with the bits of a true-colour pixel format: "x16", "x24"), the protocol version, how updates
// come ("paced" by the timer, "prompt" on each update, or "continuous" from the server) and the
// changes the automatic quality made.
#include <cstdio>

#include "platform/base/text.h"
#include "platform/dialog/dialog.h"
#include "rfb/auto_quality.h"
#include "rfb/continuous_updates.h"
#include "rfb/rfb_session.h"
#include "rfb/server_messages.h"
#include "surface/frame_surface.h"
#include "view/dialogs.h"
#include "view/dialogs_fields.h"

namespace {

// The counter fields, in the order of EncodingCounters: Raw, CopyRect, Hextile, ZRLE, Zlib, Tight.
constexpr int32_t kCounterFields[6] = {1002, 1003, 1253, 1256, 1261, 1263};
constexpr int32_t kIdDesktop = 1262;
constexpr int32_t kIdUpdates = 1264;

const char16_t* UpdatesText() {
    if (ContinuousUpdatesOn()) return u"continuous";
    return RfbSession.PromptUpdates ? u"prompt" : u"paced";
}

std::u16string DesktopText() {
    char size[40], text[56];
    if (RfbSession.Colours == 16 || RfbSession.Colours == 24)
        std::snprintf(size, sizeof size, "%dx%dx%d", int(Surface.width), int(Surface.height),
                      AutoQuality.eightBit ? 8 : int(RfbSession.Colours));
    else
        std::snprintf(size, sizeof size, "%dx%d", int(Surface.width), int(Surface.height));
    std::snprintf(text, sizeof text, RfbSession.UseRfb33 ? "%s vers:3.3" : "%s vers:3.8", size);
    return plat::Utf8ToUtf16(text);
}

} // namespace

intptr_t EncodingLogDialogProc(plat::Hwnd dialog, uint32_t message, plat::WParam wParam, plat::LParam) {
    switch (message) {
    case plat::WM_INITDIALOG:
        CentreDialog(dialog);
        for (int32_t i = 0; i < 6; ++i)
            plat::SetDlgItemText(dialog, kCounterFields[i], DecimalText(EncodingCounters[i]));
        plat::SetDlgItemText(dialog, kIdDesktop, DesktopText());
        plat::SetDlgItemText(dialog, kIdUpdates, UpdatesText());
        for (int32_t i = 0; i < AutoQuality.logCount; ++i)
            plat::ListAddString(plat::GetDlgItem(dialog, kIdAutoQualityLog),
                                plat::Utf8ToUtf16(AutoQuality.log[i]));
        return 1;
    case plat::WM_COMMAND:
        if (plat::LoWord(wParam) == plat::IDOK || plat::LoWord(wParam) == plat::IDCANCEL) {
            plat::EndDialog(dialog, plat::LoWord(wParam));
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

void EncodingLogDialog(plat::Hwnd owner) {
    plat::DialogBox(kEncodingLogDialogId, owner, EncodingLogDialogProc);
}
