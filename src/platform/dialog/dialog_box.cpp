// Running a dialog modally: the frame's window procedure, focus taken and given back, the
// dialog procedure's messages, the scripted user's answers and EndDialog.
#include <cstdio>

#include "platform/base/text.h"
#include "platform/dialog/dialog_internal.h"

namespace plat::dlg {

namespace {

void PaintFrame(Hwnd window, DialogState& st) {
    PaintInfo info;
    Dc* dc = BeginPaint(window, info);
    Rect client = GetClientRect(window);
    Font* previous = SelectFont(dc, st.font);
    FillRect(dc, client, GetStockBrush(StockBrush::White));
    if (st.captionHeight > 0) {
        Rect bar{0, 0, client.right, st.captionHeight};
        FillColour(dc, bar, kCaptionColour);
        SetBkMode(dc, BkMode::Transparent);
        SetTextColour(dc, 0x00FFFFFF);
        int32_t right = client.right; // the caption stops short of the OK button
        if (Hwnd ok = GetChildById(window, IDOK))
            right = GetWindowRect(ok).left - GetWindowRect(window).left - 2;
        Rect clip{0, 0, right, st.captionHeight};
        TextOut(dc, 6, (st.captionHeight - TextExtent(st.font, st.caption).y) / 2, st.caption, &clip);
        FrameRect(dc, client, GetStockBrush(StockBrush::Black));
    }
    if (st.tabHeight > 0 && st.sheetPage) { // the sheet's tab strip, its one tab selected
        Rect strip{0, client.bottom - st.tabHeight, client.right, client.bottom};
        FillColour(dc, strip, kFaceColour);
        DialogState* page = DialogOf(st.sheetPage);
        std::u16string title = page ? page->caption : std::u16string();
        Rect tab{4, strip.top, 4 + TextExtent(st.font, title).x + 16, strip.bottom - 3};
        FillRect(dc, tab, GetStockBrush(StockBrush::White));
        FrameRect(dc, tab, GetStockBrush(StockBrush::Black));
        SetBkMode(dc, BkMode::Transparent);
        SetTextColour(dc, kTextColour);
        DrawText(dc, title, tab, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        FrameRect(dc, client, GetStockBrush(StockBrush::Black));
    }
    SelectFont(dc, previous);
    EndPaint(window, info);
}

void DestroyState(Hwnd window, DialogState* st) {
    if (st->ownsFont) DeleteFont(st->font);
    SetWinUserData(window, nullptr);
    delete st;
}

bool Inside(Hwnd window, Hwnd ancestor) {
    for (Hwnd w = window; w; w = GetParentWin(w))
        if (w == ancestor) return true;
    return false;
}

} // namespace

LResult DialogWindowProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam) {
    if (message == WM_CREATE) {
        SetWinUserData(window, reinterpret_cast<void*>(lParam));
        return 0;
    }
    DialogState* st = DialogOf(window);
    if (!st) return DefaultWindowProc(window, message, wParam, lParam);
    // The dialog procedure sees every message first, as on the device.
    intptr_t handled = st->proc ? st->proc(window, message, wParam, lParam) : 0;
    switch (message) {
    case WM_DESTROY:
        DestroyState(window, st);
        return 0;
    case WM_PAINT:
        PaintFrame(window, *st);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
        if (!handled) CloseDroppedList(window);
        return 0;
    case WM_KEYDOWN:
        if (!handled) DialogKey(window, uint32_t(wParam));
        return 0;
    default:
        break;
    }
    if (handled) return handled;
    return DefaultWindowProc(window, message, wParam, lParam);
}

intptr_t RunDialog(Hwnd dialog, LParam initParam) {
    DialogState* st = DialogOf(dialog);
    if (!st) return -1;
    Hwnd owner = IsWindowAlive(st->owner) ? st->owner : nullptr;
    Hwnd previousFocus = GetFocusWin();
    bool disabledOwner = owner && IsWinEnabled(owner);
    if (disabledOwner) EnableWin(owner, false);
    std::u16string caption = st->caption;
    if (IsHeadless()) {
        std::fprintf(stderr, "dialog \"%s\"\n", Utf16ToUtf8(caption).c_str());
        std::fflush(stderr);
    }
    SendWinMessage(dialog, WM_INITDIALOG, 0, initParam);
    ShowWin(dialog, SW_SHOW);
    // The focus goes into the dialog (the owner gets WM_KILLFOCUS): to the control that the
    // dialog procedure chose, else to the first one that takes it, else to the dialog.
    if (!st->done && !Inside(GetFocusWin(), dialog)) {
        FocusNextControl(st->sheetPage ? st->sheetPage : dialog, nullptr, false);
        if (!Inside(GetFocusWin(), dialog)) SetFocusWin(dialog);
    }
    AnswerDialog(dialog);
    if (!st->done) RunModalLoop(&st->done);
    intptr_t result = st->done ? st->result : 0;
    if (disabledOwner) EnableWin(owner, true);
    Hwnd back = previousFocus && IsWindowAlive(previousFocus) && !Inside(previousFocus, dialog)
                    ? previousFocus
                    : owner;
    SetFocusWin(back); // the owner gets WM_SETFOCUS
    DestroyWin(dialog);
    return result;
}

} // namespace plat::dlg

namespace plat {

intptr_t DialogBox(int32_t templateId, Hwnd owner, DialogProc proc, LParam initParam) {
    const DialogTemplate* tmpl = FindDialogTemplate(templateId);
    if (!tmpl || !proc) return -1;
    Hwnd dialog = dlg::BuildDialog(*tmpl, owner, proc, nullptr);
    if (!dialog) return -1;
    return dlg::RunDialog(dialog, initParam);
}

bool EndDialog(Hwnd dialog, intptr_t result) {
    dlg::DialogState* st = dlg::DialogOf(dlg::FrameDialog(dialog));
    if (!st) return false;
    st->result = result;
    st->done = true;
    return true;
}

std::u16string DialogCaption(Hwnd dialog) {
    dlg::DialogState* st = dlg::DialogOf(dialog);
    return st ? st->caption : std::u16string();
}

Hwnd DialogOwner(Hwnd dialog) {
    dlg::DialogState* st = dlg::DialogOf(dialog);
    return st ? st->owner : nullptr;
}

int32_t DialogTemplateId(Hwnd dialog) {
    dlg::DialogState* st = dlg::DialogOf(dialog);
    return st ? st->templateId : 0;
}

Hwnd PropertySheetPage(Hwnd sheet) {
    dlg::DialogState* st = dlg::DialogOf(sheet);
    return st ? st->sheetPage : nullptr;
}

} // namespace plat
