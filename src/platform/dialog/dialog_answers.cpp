// The scripted user's answers to a dialog: set a control's text, tick a check box, press a
// button, applied in order once the dialog has been initialised.
#include <cstdio>

#include "platform/base/text.h"
#include "platform/dialog/dialog_internal.h"

namespace plat {

namespace {

DialogOpenHook Hook = nullptr;

// A control of the dialog, or of the page of a property sheet.
Hwnd FindAnswerControl(Hwnd dialog, int32_t id) {
    if (dlg::DialogState* st = dlg::DialogOf(dialog); st && st->sheetPage)
        if (Hwnd c = GetChildById(st->sheetPage, id)) return c;
    return GetChildById(dialog, id);
}

void ReportMissing(Hwnd dialog, int32_t id) {
    std::fprintf(stderr, "dialog \"%s\": no control %d\n", Utf16ToUtf8(DialogCaption(dialog)).c_str(),
                 int(id));
    std::fflush(stderr);
}

} // namespace

void SetDialogOpenHook(DialogOpenHook hook) {
    Hook = hook;
}

bool ApplyDialogAction(Hwnd dialog, const ScriptAction& action) {
    Hwnd control = FindAnswerControl(dialog, action.id);
    dlg::ControlState* cs = dlg::ControlOf(control);
    switch (action.kind) {
    case ScriptActionKind::Set:
        if (!control) return false;
        if (cs && cs->kind == dlg::Kind::Edit)
            dlg::EditSetText(control, action.text, true);
        else if (cs && cs->kind == dlg::Kind::Combo)
            dlg::ComboSetText(control, action.text, true);
        else
            SetDlgItemText(GetParentWin(control), action.id, action.text);
        return true;
    case ScriptActionKind::Tick:
        if (!cs || cs->kind != dlg::Kind::CheckBox) return false;
        dlg::NotifyParent(control, BN_CLICKED);
        return true;
    case ScriptActionKind::Press:
        if (cs && (cs->kind == dlg::Kind::Button || cs->kind == dlg::Kind::CheckBox)) {
            dlg::NotifyParent(control, BN_CLICKED);
            return true;
        }
        if (action.id == IDOK || action.id == IDCANCEL) {
            SendWinMessage(dialog, WM_COMMAND, WParam(action.id), 0);
            return true;
        }
        return false;
    }
    return false;
}

namespace dlg {

void AnswerDialog(Hwnd dialog) {
    DialogState* st = DialogOf(dialog);
    if (!st) return;
    std::u16string caption = st->caption;
    bool answered = Hook && Hook(dialog, caption);
    std::vector<ScriptAction> actions;
    if (!st->done && ScriptTakeAnswer(caption, actions)) {
        answered = true;
        for (const ScriptAction& action : actions) {
            if (st->done) break;
            if (!ApplyDialogAction(dialog, action)) ReportMissing(dialog, action.id);
        }
    }
    if (!st->done && !answered && IsHeadless()) { // nobody to answer: Cancel
        SendWinMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        if (!st->done) EndDialog(dialog, IDCANCEL);
    }
}

} // namespace dlg
} // namespace plat
