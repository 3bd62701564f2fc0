// The scripted user's answers taken by message boxes: in order for their caption, a box
// without one gets its default button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/script/script_run_support.h"
#include "platform/shell/shell.h"

using namespace plat;
using scripttest::Log;

namespace {

void ThreeBoxes(Hwnd w) {
    Log.push_back("box " + std::to_string(MessageBox(w, u"Sure?", u"Question", MB_OKCANCEL)));
    Log.push_back("box " + std::to_string(MessageBox(w, u"Again?", u"Question", MB_OKCANCEL)));
    Log.push_back("box " +
                  std::to_string(MessageBox(w, u"Really?", u"Question", MB_OKCANCEL | MB_DEFBUTTON2)));
}

struct ScriptRunTest : scripttest::ScriptRunTest {
    void SetUp() override {
        scripttest::ScriptRunTest::SetUp();
        scripttest::CommandFour = ThreeBoxes;
    }
    void TearDown() override {
        scripttest::CommandFour = nullptr;
        scripttest::ScriptRunTest::TearDown();
    }
};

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

} // namespace
