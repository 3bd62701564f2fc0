// The scripted user running inside the message loop: waits that consume events in order,
// input delivered like the backend's, failure exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/script/script_run_support.h"

using namespace plat;
using scripttest::Log;
using scripttest::ScriptRunTest;

namespace {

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

TEST_F(ScriptRunTest, WaitMsWaitsWithoutHoldingTheLoop) {
    Load("wait-ms 50\ncommand 7\nquit\n");
    PostWinMessage(main, WM_COMMAND, 6, 0); // handled while the script waits
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Log, (std::vector<std::string>{"command 6", "command 7", "close"}));
}

} // namespace
