// The property sheet "Properties" with its page "Other": the start-up picture (typed or
// browsed for), the stylus options, clipboard sharing, the remote desktop's size, and the
// colours and update pacing of the next session.
#include "config/config.h"
#include "platform/base/text.h"
#include "platform/dialog/dialog.h"
#include "surface/frame_surface.h"
#include "view/dialogs.h"
#include "view/dialogs_fields.h"

namespace {

constexpr int32_t kIdStartImage = 1253;

// The choices of the colours list and their "colours" values.
struct ColoursChoice {
    const char16_t* text;
    int32_t value;
};
constexpr ColoursChoice kColoursChoices[] = {
    {u"256 colours", 8},
    {u"65536 colours", 16},
    {u"Full colour", 24},
};

// The JPEG quality's choices: 0 to 9, and automatic (-1).
constexpr const char16_t* kQualityChoices[] = {u"auto", u"0", u"1", u"2", u"3", u"4",
                                               u"5",    u"6", u"7", u"8", u"9"};

void InitQuality(plat::Hwnd page) {
    plat::Hwnd combo = plat::GetDlgItem(page, kIdQuality);
    for (const char16_t* text : kQualityChoices) plat::ComboAddString(combo, text);
    const int32_t q = Config.Quality;
    plat::SetDlgItemText(page, kIdQuality,
                         q >= 0 && q <= 9 ? kQualityChoices[q + 1]
                         : q == -1        ? u"auto"
                                          : u"6");
}

void ReadQuality(plat::Hwnd page) {
    const std::u16string text = plat::GetDlgItemText(page, kIdQuality, 8);
    for (int32_t i = 0; i < 11; ++i)
        if (text == kQualityChoices[i]) Config.Quality = i - 1;
}

void InitOther(plat::Hwnd page) {
    ShowFieldText(page, kIdStartImage, Config.StartImage, kStartImageCapacity);
    ShowCheckSetting(page, kIdShowWait, Config.ShowWait);
    ShowCheckSetting(page, kIdMouseMove, Config.MouseMove);
    ShowCheckSetting(page, kIdShareClipboard, Config.ShareClipboard);
    ShowCheckSetting(page, kIdResizeRemote, Config.ResizeRemote);
    ShowCheckSetting(page, kIdFitShape, Config.FitShape);
    ShowCheckSetting(page, kIdPromptUpdates, Config.Updates);
    ShowCheckSetting(page, kIdSmooth, Config.Smooth);
    ShowCheckSetting(page, kIdLocalCursor, Config.LocalCursor);
    plat::Hwnd combo = plat::GetDlgItem(page, kIdColours);
    const char16_t* shown = kColoursChoices[0].text;
    for (const ColoursChoice& c : kColoursChoices) {
        plat::ComboAddString(combo, c.text);
        if (c.value == Config.Colours) shown = c.text;
    }
    plat::SetDlgItemText(page, kIdColours, shown);
    InitQuality(page);
}

// The chosen colours become the setting; a text that is none of the choices changes nothing.
void ReadColours(plat::Hwnd page) {
    const std::u16string text = plat::GetDlgItemText(page, kIdColours, 32);
    for (const ColoursChoice& c : kColoursChoices)
        if (text == c.text) Config.Colours = c.value;
}

// The file-open dialog writes the chosen name straight into the "startimage" field.
void Browse(plat::Hwnd page) {
    plat::OpenFileName ofn;
    ofn.size = 76;
    ofn.owner = page;
    ofn.filters = {{u"gif", u"*.gif"}, {u"jpg", u"*.jpg"}, {u"png", u"*.png"}, {u"All files", u"*.*"}};
    ofn.fileBuffer = Config.StartImage;
    ofn.fileBufferChars = kStartImageBrowseChars;
    ofn.flags = plat::OFN_EXPLORER;
    if (plat::GetOpenFileName(ofn))
        ShowFieldText(page, kIdStartImage, Config.StartImage, kStartImageCapacity);
}

intptr_t OtherCommand(plat::Hwnd page, int32_t id, uint32_t code) {
    if (code != plat::BN_CLICKED) return 0;
    switch (id) {
    case kIdShowWait:
        ToggleCheckSetting(page, id, Config.ShowWait);
        return 1;
    case kIdMouseMove:
        ToggleCheckSetting(page, id, Config.MouseMove);
        return 1;
    case kIdShareClipboard:
        ToggleCheckSetting(page, id, Config.ShareClipboard);
        return 1;
    case kIdResizeRemote:
        ToggleCheckSetting(page, id, Config.ResizeRemote);
        return 1;
    case kIdFitShape:
        ToggleCheckSetting(page, id, Config.FitShape);
        InvalidateView();
        return 1;
    case kIdPromptUpdates:
        ToggleCheckSetting(page, id, Config.Updates);
        return 1;
    case kIdSmooth:
        ToggleCheckSetting(page, id, Config.Smooth);
        InvalidateView();
        return 1;
    case kIdLocalCursor:
        ToggleCheckSetting(page, id, Config.LocalCursor);
        return 1;
    case kIdBrowse:
        Browse(page);
        return 1;
    default:
        return 0;
    }
}

} // namespace

intptr_t OtherPageProc(plat::Hwnd page, uint32_t message, plat::WParam wParam, plat::LParam) {
    switch (message) {
    case plat::WM_INITDIALOG:
        InitOther(page);
        return 1;
    case plat::WM_COMMAND:
        return OtherCommand(page, plat::LoWord(wParam), uint32_t(plat::HiWord(wParam)));
    case plat::WM_PAGE_KILLACTIVE: // leaving the page, OK included
        ReadFieldText(page, kIdStartImage, kStartImageReadLimit, Config.StartImage, kStartImageCapacity);
        ReadColours(page);
        ReadQuality(page);
        return 1;
    default:
        return 0;
    }
}

void PropertiesSheet(plat::Hwnd owner) {
    plat::PropertySheet(owner, u"Properties", {plat::PropertyPage{kOtherPageId, OtherPageProc}});
}
