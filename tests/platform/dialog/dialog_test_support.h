// Shared set-up of the dialog tests: a headless screen, an owner window, test templates, a
// recording dialog procedure, and stylus and key input as the backends deliver it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_internal.h"
#include "platform/window/window.h"
#include "platform/window/window_internal.h"

namespace dialog_test {

using namespace plat;

constexpr int32_t kTestDialog = 9001;
constexpr int32_t kIdText = 101, kIdSecret = 102, kIdTick = 103, kIdPush = 104, kIdSlider = 105;
constexpr int32_t kComboDialog = 9002;
constexpr int32_t kIdCombo = 201, kIdOther = 202;
constexpr int32_t kTestPage = 9003;
constexpr int32_t kIdPageText = 301, kIdPageTick = 302;

struct Seen {
    Hwnd window;
    uint32_t message;
    WParam wParam;
    LParam lParam;
};
inline std::vector<Seen> DialogLog;  // what the test dialog procedure was sent
inline std::vector<Seen> OwnerLog;   // what the owner window was sent
inline std::u16string TextOnOk;      // field 101 (or 201) read back when OK arrived
inline Hwnd CurrentDialog = nullptr; // the dialog of the running test

inline bool Logged(const std::vector<Seen>& log, uint32_t message, WParam wParam) {
    for (const Seen& s : log)
        if (s.message == message && s.wParam == wParam) return true;
    return false;
}

inline intptr_t RecordingProc(Hwnd dialog, uint32_t message, WParam wParam, LParam lParam) {
    if (message == WM_PAINT || message == WM_ERASEBKGND) return 0;
    DialogLog.push_back({dialog, message, wParam, lParam});
    if (message == WM_INITDIALOG) CurrentDialog = dialog;
    if (message == WM_COMMAND && LoWord(wParam) == IDOK) {
        TextOnOk = GetDlgItemText(dialog, GetDlgItem(dialog, kIdText) ? kIdText : kIdCombo, 200);
        EndDialog(dialog, IDOK);
        return 1;
    }
    if (message == WM_COMMAND && LoWord(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return 1;
    }
    return message == WM_INITDIALOG ? 1 : 0;
}

inline LResult OwnerProc(Hwnd w, uint32_t message, WParam wParam, LParam lParam) {
    if (message != WM_PAINT && message != WM_ERASEBKGND) OwnerLog.push_back({w, message, wParam, lParam});
    if (message == WM_USER + 1) { // posted while the dialog is up: answer it from here
        PostWinMessage(CurrentDialog, WM_COMMAND, IDOK, 0);
        return 0;
    }
    return DefaultWindowProc(w, message, wParam, lParam);
}

inline void RegisterTestTemplates() {
    DialogTemplate t;
    t.id = kTestDialog;
    t.caption = u"Test";
    t.font = u"Tahoma";
    t.cx = 100;
    t.cy = 80;
    t.controls = {
        {ControlKind::Edit, kIdText, u"", 5, 5, 60, 14, ES_AUTOHSCROLL},
        {ControlKind::Edit, kIdSecret, u"", 5, 22, 60, 14, ES_AUTOHSCROLL | ES_PASSWORD},
        {ControlKind::CheckBox, kIdTick, u"Tick", 5, 40, 50, 10, 0},
        {ControlKind::Button, kIdPush, u"Push", 60, 40, 30, 14, 0},
        {ControlKind::ScrollBar, kIdSlider, u"", 5, 58, 90, 11, SBS_HORZ},
        {ControlKind::Static, -1, u"Label", 70, 5, 25, 8, 0},
    };
    RegisterDialogTemplate(t);
    DialogTemplate c;
    c.id = kComboDialog;
    c.caption = u"Combo";
    c.font = u"MS Sans Serif";
    c.cx = 120;
    c.cy = 90;
    c.controls = {
        {ControlKind::ComboBox, kIdCombo, u"", 5, 5, 100, 60, CBS_DROPDOWN},
        {ControlKind::Edit, kIdOther, u"", 5, 70, 60, 14, ES_AUTOHSCROLL},
    };
    RegisterDialogTemplate(c);
    DialogTemplate p;
    p.id = kTestPage;
    p.caption = u"Page";
    p.font = u"MS Sans Serif";
    p.cx = 100;
    p.cy = 60;
    p.controls = {
        {ControlKind::Edit, kIdPageText, u"", 5, 5, 80, 14, ES_AUTOHSCROLL},
        {ControlKind::CheckBox, kIdPageTick, u"Tick", 5, 25, 60, 10, 0},
    };
    RegisterDialogTemplate(p);
}

// Input as the backends deliver it, handled once the dialog's modal loop runs.
inline Point CentreOf(Hwnd w) {
    Rect r = GetWindowRect(w);
    return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
inline void Press(Point p) {
    detail::PushInput({detail::InputKind::Press, p, 0, false, false});
}
inline void Move(Point p) {
    detail::PushInput({detail::InputKind::Move, p, 0, false, false});
}
inline void Release(Point p) {
    detail::PushInput({detail::InputKind::Release, p, 0, false, false});
}
inline void Tap(Point p) {
    Press(p);
    Release(p);
}
inline void Tap(Hwnd w) {
    Tap(CentreOf(w));
}
inline void Key(uint32_t vk) {
    detail::PushInput({detail::InputKind::Key, {}, vk, false, false});
}
inline void Type(const std::u16string& text) {
    for (char16_t c : text) detail::PushInput({detail::InputKind::Char, {}, uint32_t(c), false, false});
}

struct DialogFixture : ::testing::Test {
    Hwnd owner = nullptr;
    static void SetUpTestSuite() {
        static bool started = false;
        if (!started) {
            WindowClass cls;
            cls.name = u"DialogTestOwner";
            cls.proc = OwnerProc;
            RegisterWindowClass(cls);
            RegisterTestTemplates();
            started = true;
        }
    }
    void SetUp() override {
        detail::InitScreen(480, 640); // the headless screen, without a taskbar
        detail::ResetMessageState();
        detail::ClearInput();
        DialogLog.clear();
        OwnerLog.clear();
        TextOnOk.clear();
        CurrentDialog = nullptr;
        owner = CreateWin(u"DialogTestOwner", u"", WS_VISIBLE, 0, 0, 480, 640, nullptr, 0);
        ASSERT_NE(owner, nullptr);
        SetFocusWin(owner);
        OwnerLog.clear();
    }
    void TearDown() override {
        SetDialogOpenHook(nullptr);
        DestroyWin(owner);
        detail::ClearInput();
        detail::ResetMessageState();
    }
};

} // namespace dialog_test
