// Shared set-up of the viewer's dialog tests: a headless screen, a main window, the program's
// templates, the settings at their defaults, and answers to the dialogs by caption, given as
// the user would give them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "config/config.h"
#include "platform/base/text.h"
#include "platform/dialog/dialog.h"
#include "platform/window/window.h"
#include "platform/window/window_internal.h"
#include "shell/session_flags.h"
#include "shell/shell_state.h"
#include "view/dialogs.h"

namespace dialogs_test {

using plat::Hwnd;

// What the user does when a dialog with that caption opens; true: the user has answered
// (press OK or Cancel there), false: nobody answers (headless Cancel).
inline std::map<std::u16string, std::function<bool(Hwnd)>> Answers;
inline std::vector<std::u16string> Opened; // captions, in the order the dialogs opened

inline bool AnswerByCaption(Hwnd dialog, const std::u16string& caption) {
    Opened.push_back(caption);
    auto found = Answers.find(caption);
    return found != Answers.end() && found->second(dialog);
}

inline bool Act(Hwnd dialog, plat::ScriptActionKind kind, int32_t id, const std::u16string& text = u"") {
    return plat::ApplyDialogAction(dialog, plat::ScriptAction{kind, id, text});
}
inline bool SetText(Hwnd d, int32_t id, const std::u16string& text) {
    return Act(d, plat::ScriptActionKind::Set, id, text);
}
inline bool Tick(Hwnd d, int32_t id) {
    return Act(d, plat::ScriptActionKind::Tick, id);
}
inline bool Press(Hwnd d, int32_t id) {
    return Act(d, plat::ScriptActionKind::Press, id);
}

inline plat::LResult TestMainProc(Hwnd w, uint32_t m, plat::WParam wp, plat::LParam lp) {
    return plat::DefaultWindowProc(w, m, wp, lp);
}

inline std::u16string Field(const char16_t* field, size_t capacity) {
    return plat::FieldText(field, capacity);
}

// A stored password as its user gets it (opened from its sealed form).
inline std::u16string StoredPassword(const char16_t* name) {
    char16_t clear[kPasswordCapacity];
    OpenPassword(name, clear);
    std::u16string text = plat::FieldText(clear, kPasswordCapacity);
    WipePassword(clear);
    return text;
}

struct DialogsFixture : ::testing::Test {
    static void SetUpTestSuite() {
        static bool started = false;
        if (started) return;
        plat::WindowClass cls;
        cls.name = u"DialogsTestMain";
        cls.proc = TestMainProc;
        plat::RegisterWindowClass(cls);
        RegisterDialogTemplates();
        started = true;
    }
    Hwnd savedMain = nullptr, savedClient = nullptr;
    void SetUp() override {
        plat::detail::InitScreen(480, 640); // the headless screen, without a taskbar
        plat::detail::ResetMessageState();
        plat::detail::ClearInput();
        savedMain = MainWindow;
        savedClient = ClientWindow;
        MainWindow = plat::CreateWin(u"DialogsTestMain", u"", plat::WS_VISIBLE, 0, 0, 480, 640, nullptr, 0);
        ClientWindow = nullptr;
        ASSERT_NE(MainWindow, nullptr);
        plat::SetFocusWin(MainWindow);
        ApplyConfigDefaults();
        ServerHistoryClear();
        ConnectRequested = 0;
        ConnectCheckPending = 0;
        Answers.clear();
        Opened.clear();
        plat::SetDialogOpenHook(AnswerByCaption);
    }
    void TearDown() override {
        plat::SetDialogOpenHook(nullptr);
        Answers.clear();
        plat::DestroyWin(MainWindow);
        plat::detail::ClearInput();
        plat::detail::ResetMessageState();
        MainWindow = savedMain;
        ClientWindow = savedClient;
    }
};

} // namespace dialogs_test
