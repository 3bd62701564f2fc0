// The scripted user's test stage: a stand-in main window whose commands drive the events the
// waits look for, logging what reaches it, and a fixture that loads and runs a script. Shared by
// the script's tests and the tests of the parts above that take the script's answers.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/script/script.h"
#include "platform/window/window.h"
#include "platform/window/window_internal.h"

namespace scripttest {

using namespace plat;

inline std::vector<std::string> Log;
// What command 4 does beyond being logged (a part above sets it: the shell shows message boxes).
inline void (*CommandFour)(Hwnd main) = nullptr;

inline std::string Name(uint32_t m) {
    switch (m) {
    case WM_LBUTTONDOWN:
        return "down";
    case WM_LBUTTONUP:
        return "up";
    case WM_LBUTTONDBLCLK:
        return "dbl";
    case WM_MOUSEMOVE:
        return "move";
    case WM_KEYDOWN:
        return "key";
    case WM_KEYUP:
        return "keyup";
    case WM_CHAR:
        return "char";
    default:
        return std::to_string(m);
    }
}

// The stand-in main window: commands drive the events the waits look for.
inline LResult MainProc(Hwnd w, uint32_t m, WParam wp, LParam lp) {
    switch (m) {
    case WM_COMMAND:
        Log.push_back("command " + std::to_string(wp));
        if (wp == 1) {
            ScriptNotifyStatus(u"old beta");
            ScriptNotifyStatus(u"line alpha here");
        } else if (wp == 2) {
            for (int i = 0; i < 3; ++i) ScriptNotifyUpdateComplete();
        } else if (wp == 3) {
            ScriptNotifyStatus(u"beta");
        } else if (wp == 4 && CommandFour) {
            CommandFour(w);
        }
        return 0;
    case WM_CLOSE:
        Log.push_back("close");
        PostQuit(0);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
        Log.push_back(Name(m) + " " + std::to_string(PointX(lp)) + "," + std::to_string(PointY(lp)));
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        Log.push_back(Name(m) + " " + std::to_string(wp));
        return 0;
    default:
        return DefaultWindowProc(w, m, wp, lp);
    }
}

struct ScriptRunTest : ::testing::Test {
    Hwnd main = nullptr;
    void SetUp() override {
        detail::ResetMessageState();
        detail::InitScreen(200, 200);
        WindowClass c;
        c.name = u"KELW";
        c.proc = MainProc;
        c.style = CS_DBLCLKS;
        RegisterWindowClass(c);
        main = CreateWin(u"KELW", u"Main", WS_VISIBLE, 10, 20, 100, 100, nullptr, 0);
        Log.clear();
    }
    void TearDown() override {
        DestroyWin(main);
        UnregisterWindowClass(u"KELW");
        detail::ResetMessageState();
        detail::FreeScreen();
    }
    void Load(const std::string& text) {
        // One file per test: ctest runs the tests of this suite in parallel processes.
        std::string path = std::string(CORVALE_BINARY_DIR) + "/script_run_test_" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
        {
            std::ofstream f(path);
            f << text;
        }
        std::string error;
        ASSERT_TRUE(LoadScript(path, error)) << error;
    }
    int Run() {
        Message m;
        while (GetMessage(m)) DispatchMessage(m);
        return int(m.wParam);
    }
};

} // namespace scripttest
