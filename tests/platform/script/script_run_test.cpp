// The scripted user running inside the message loop: waits that consume events in order,
// input delivered like the backend's, answers for message boxes, failure exit codes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/script/script.h"
#include "platform/shell/shell.h"
#include "platform/window/window.h"
#include "platform/window/window_internal.h"

using namespace plat;

namespace {

std::vector<std::string> Log;

std::string Name(uint32_t m) {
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
LResult MainProc(Hwnd w, uint32_t m, WParam wp, LParam lp) {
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
        } else if (wp == 4) {
            Log.push_back("box " + std::to_string(MessageBox(w, u"Sure?", u"Question", MB_OKCANCEL)));
            Log.push_back("box " + std::to_string(MessageBox(w, u"Again?", u"Question", MB_OKCANCEL)));
            Log.push_back(
                "box " + std::to_string(MessageBox(w, u"Really?", u"Question", MB_OKCANCEL | MB_DEFBUTTON2)));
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

TEST_F(ScriptRunTest, WaitsConsumeEventsInOrder) {
    Load("command 1\n"
         "wait-status \"alpha\" 5\n" // matches the second line; the older "beta" is consumed with it
         "command 2\n"
         "wait-updates 2 5\n" // three updates came: two are taken, one is left
         "wait-updates 1 5\n" // the one left
         "command 3\n"
         "wait-status \"beta\" 5\n" // only the new "beta" can match
         "command 5\n"
         "quit\n");
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Log, (std::vector<std::string>{"command 1", "command 2", "command 3", "command 5", "close"}));
    EXPECT_EQ(ScriptExitCode(), 0);
    EXPECT_FALSE(ScriptActive());
    // What an earlier wait consumed does not satisfy a later one.
    struct Case {
        const char* script;
    } cases[] = {{"command 1\nwait-status \"alpha\" 5\nwait-status \"beta\" 0.2\nquit\n"},
                 {"command 2\nwait-updates 3 5\nwait-updates 1 0.2\nquit\n"},
                 {"command 1\nwait-status \"alpha\" 5\nwait-status \"alpha\" 0.2\nquit\n"}};
    for (const Case& c : cases) {
        Load(c.script);
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run(), 4) << c.script;
        testing::internal::GetCapturedStderr();
    }
}

TEST_F(ScriptRunTest, AFailedWaitNamesItselfAndEndsWithCodeFour) {
    Load("command 1\nwait-status \"alpha\" 5\nwait-status \"beta\" 0.2\ncommand 9\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(), 4);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("script: wait-status \"beta\" failed (line 3"), std::string::npos) << err;
    EXPECT_EQ(ScriptExitCode(), 4);
    EXPECT_EQ(Log, (std::vector<std::string>{"command 1"}));

    Load("wait-updates 1 0.1\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(), 4);
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("script: wait-updates 1 failed (line 1"), std::string::npos) << err;
}

TEST_F(ScriptRunTest, StylusAndKeysArriveLikeTheBackendsInput) {
    Load("tap 15 25\n"
         "double 30 40\n"
         "down 11 21\nmove 200 30\nup 12 22\n"
         "tap 500 500\n" // outside every window
         "key Return\nkey F2\nchar x\ntext \"\xe2\x82\xac!\"\n"
         "quit\n");
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Log, (std::vector<std::string>{"down 5,5", "up 5,5", "down 20,20", "up 20,20", "dbl 20,20",
                                             "up 20,20", "down 1,1", "move 190,10", "up 2,2", "key 13",
                                             "char 13", "keyup 13", "key 113", "keyup 113", "char 120",
                                             "char 8364", "char 33", "close"}));
}

TEST_F(ScriptRunTest, AnswersGoToTheirMessageBoxesInOrderAndOthersGetTheDefault) {
    Load("answer \"Question\" press Cancel\n"
         "answer \"Question\" press OK\n"
         "answer \"Other\" press Cancel\n"
         "command 4\n"
         "quit\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Log, (std::vector<std::string>{"command 4", "box 2", "box 1", "box 2", "close"}));
    EXPECT_NE(err.find("message box \"Question\": Sure?"), std::string::npos) << err;
    EXPECT_NE(err.find("message box \"Question\": Really?"), std::string::npos) << err;
    EXPECT_EQ(GetFocusWin(), main) << "the box gives the focus back";
    std::vector<ScriptAction> left;
    EXPECT_TRUE(ScriptTakeAnswer(u"Other", left));
    EXPECT_FALSE(ScriptTakeAnswer(u"Other", left));
}

TEST_F(ScriptRunTest, WaitMsWaitsWithoutHoldingTheLoop) {
    Load("wait-ms 50\ncommand 7\nquit\n");
    PostWinMessage(main, WM_COMMAND, 6, 0); // handled while the script waits
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Log, (std::vector<std::string>{"command 6", "command 7", "close"}));
}

} // namespace
