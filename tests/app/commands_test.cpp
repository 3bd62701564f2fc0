// The command table: guards, texts of the message boxes, the mode-button group, rotation,
// pan mode, the right click, the special keys and the reset with its two confirmations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "app/commands.h"
#include "app/main_window.h"
#include "app/menu_bar.h"
#include "app_test_support.h"
#include "config/config.h"
#include "net/send.h"
#include "platform/base/text.h"
#include "platform/shell/shell.h"
#include "platform/system/system.h"
#include "session/session_control.h"
#include "shell/shell_state.h"
#include "surface/frame_surface.h"
#include "view/input.h"

namespace {

using namespace app_test;

std::vector<uint8_t> Sent;
void Capture(const uint8_t* bytes, int32_t count) {
    Sent.insert(Sent.end(), bytes, bytes + count);
}

class CommandsTest : public testing::Test {
  protected:
    void SetUp() override {
        SeedRegistry("\"host\"=\"10.0.0.9:5901\"\n\"zoom\"=dword:00000003\n");
        CreateMainWindow();
        ASSERT_TRUE(plat::IsWindowAlive(MainWindow));
        Sent.clear();
        SendToServerSinkForTest = Capture;
        ModalActive = 0;
        SessionEstablished = 0;
        DisconnectRequested = 0;
        ConnectRequested = 0;
        ConnectCheckPending = 0;
        PanMode = 0;
        RightClickPending = 0;
        SaveFlag = 1;
        ViewTransform.ScrollX = 0;
        ViewTransform.ScrollY = 0;
        ViewTransform.ViewRotated = false;
    }
    void TearDown() override {
        EndMainWindow();
        SendToServerSinkForTest = nullptr;
        SessionEstablished = 0;
        ViewTransform.ViewRotated = false;
        ViewTransform.ViewMode = 3;
        PanMode = 0;
        SaveFlag = 1;
    }
    // Runs a command through WM_COMMAND and returns the window procedure's result and the
    // message boxes written to stderr.
    plat::LResult Run(uint32_t command, std::string* boxes = nullptr) {
        testing::internal::CaptureStderr();
        plat::LResult r = plat::SendWinMessage(MainWindow, plat::WM_COMMAND, command, 0);
        std::string err = testing::internal::GetCapturedStderr();
        if (boxes) *boxes = err;
        return r;
    }
    // The command handler's own result (the window procedure then hands 1 to the default one).
    plat::LResult RunDirect(uint32_t command, std::string* boxes = nullptr) {
        testing::internal::CaptureStderr();
        plat::LResult r = RunCommand(command);
        std::string err = testing::internal::GetCapturedStderr();
        if (boxes) *boxes = err;
        return r;
    }
    bool Checked(uint32_t button) { return plat::MenuBarIsChecked(MenuBar, button); }
};

TEST_F(CommandsTest, IgnoredWhileModal) {
    ModalActive = 1;
    ViewTransform.ScrollX = 40;
    for (uint32_t command : {1330u, 1332u, 1337u, 40148u, 40165u, 40163u, 40002u}) {
        EXPECT_EQ(RunCommand(command), 1) << command;
    }
    EXPECT_FALSE(ViewTransform.ViewRotated);
    EXPECT_EQ(ViewTransform.ViewMode, 3);
    EXPECT_EQ(PanMode, 0);
    EXPECT_EQ(RightClickPending, 0);
    EXPECT_EQ(DisconnectRequested, 0);
    EXPECT_TRUE(Sent.empty());
    EXPECT_TRUE(plat::IsWindowAlive(MainWindow));
    ModalActive = 0;
}

TEST_F(CommandsTest, OnlyTheLowWordIsTheCommand) {
    EXPECT_EQ(plat::SendWinMessage(MainWindow, plat::WM_COMMAND, (7u << 16) | 1337u, 0), 0);
    EXPECT_EQ(PanMode, 1);
}

TEST_F(CommandsTest, ModeButtonsActAsOneGroup) {
    struct Step {
        uint32_t command;
        int32_t mode;
    };
    const Step steps[] = {{1332, 1}, {1333, 2}, {1334, 3}, {1333, 2}, {1333, 2}, {1332, 1}};
    for (const Step& s : steps) {
        EXPECT_EQ(Run(s.command), 0);
        EXPECT_EQ(ViewTransform.ViewMode, s.mode);
        for (uint32_t b : {1332u, 1333u, 1334u})
            EXPECT_EQ(Checked(b), b == ModeButton(s.mode)) << s.command << b;
    }
    // A tap on the checked button has just unchecked it: the command checks it again.
    plat::MenuBarCheckButton(MenuBar, 1332, false);
    Run(1332);
    EXPECT_TRUE(Checked(1332));
    EXPECT_FALSE(Checked(1333));
    EXPECT_FALSE(Checked(1334));
}

TEST_F(CommandsTest, RotateSwapsTheScrollOffsets) {
    ViewTransform.ScrollX = 40;
    ViewTransform.ScrollY = 100;
    EXPECT_EQ(Run(1330), 0);
    EXPECT_TRUE(ViewTransform.ViewRotated);
    EXPECT_EQ(ViewTransform.ScrollX, 100);
    EXPECT_EQ(ViewTransform.ScrollY, 40);
    EXPECT_TRUE(Checked(1330));
    Run(1330);
    EXPECT_FALSE(ViewTransform.ViewRotated);
    EXPECT_EQ(ViewTransform.ScrollX, 40);
    EXPECT_EQ(ViewTransform.ScrollY, 100);
    EXPECT_FALSE(Checked(1330));
}

TEST_F(CommandsTest, PanAndRightClick) {
    EXPECT_EQ(Run(1337), 0);
    EXPECT_EQ(PanMode, 1);
    EXPECT_TRUE(Checked(1337));
    Run(1337);
    EXPECT_EQ(PanMode, 0);
    EXPECT_FALSE(Checked(1337));
    EXPECT_EQ(Run(40148), 0);
    EXPECT_EQ(RightClickPending, 1);
    EXPECT_TRUE(Sent.empty());
}

TEST_F(CommandsTest, SpecialKeysSentWithoutASession) {
    EXPECT_EQ(Run(40139), 0); // Esc
    const std::vector<uint8_t> esc = {4, 1, 0, 0, 0, 0, 0xFF, 0x1B, 4, 0, 0, 0, 0, 0, 0xFF, 0x1B};
    EXPECT_EQ(Sent, esc);
    Sent.clear();
    EXPECT_EQ(Run(40166), 0);
    EXPECT_EQ(Sent.size(), 6u * 8u);
    Sent.clear();
    for (uint32_t command = 40114; command <= 40125; ++command) EXPECT_EQ(Run(command), 0);
    EXPECT_EQ(Sent.size(), 12u * 2u * 8u);
}

TEST_F(CommandsTest, SpecialKeysButtonNeedsASession) {
    EXPECT_EQ(Run(1331), 0); // no TCP session: nothing shown, nothing sent
    EXPECT_TRUE(Sent.empty());
}

TEST_F(CommandsTest, ConnectRefusedDuringASession) {
    SessionEstablished = 1;
    std::string boxes;
    EXPECT_EQ(Run(40001, &boxes), 0);
    EXPECT_EQ(boxes, "message box \"Warning\": Already a session.\n");
    EXPECT_EQ(Run(1328, &boxes), 0);
    EXPECT_EQ(boxes, "message box \"Warning\": Already an active session.\n");
    EXPECT_EQ(ConnectRequested, 0);
    EXPECT_EQ(ModalActive, 0);
}

TEST_F(CommandsTest, ConnectOpensTheDialog) {
    std::string boxes;
    EXPECT_EQ(Run(40001, &boxes), 0);
    EXPECT_NE(boxes.find("dialog \"Connect\""), std::string::npos) << boxes;
    EXPECT_EQ(ConnectRequested, 0); // cancelled
}

TEST_F(CommandsTest, DisconnectAsksFirst) {
    std::string boxes;
    EXPECT_EQ(Run(40163, &boxes), 0); // headless: the default button, OK
    EXPECT_EQ(boxes, "message box \"Warning\": Do you really want to close the session.\n");
    EXPECT_EQ(DisconnectRequested, 1);
    EXPECT_EQ(ModalActive, 0);
}

// With no help viewer to start (no document opener on the path), a box names the help file.
TEST_F(CommandsTest, HelpWithoutAViewerNamesTheHelpFile) {
    char pattern[] = "/tmp/corvale-nohelp-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const char* path = std::getenv("PATH");
    const std::string oldPath = path != nullptr ? path : "";
    setenv("PATH", pattern, 1); // an empty directory: no opener
    std::string boxes;
    EXPECT_EQ(Run(40113, &boxes), 0);
    setenv("PATH", oldPath.c_str(), 1);
    rmdir(pattern);
    const std::string file = plat::ToPosixPath(plat::FieldText(ProgramDirectory, 260) + u"qarv.htm");
    EXPECT_EQ(boxes,
              "message box \"Help\": No help viewer could be started for the help file " + file + ".\n");
    EXPECT_EQ(ModalActive, 0);
}

TEST_F(CommandsTest, ZoomFactorNeedsASession) {
    std::string boxes;
    EXPECT_EQ(Run(40164, &boxes), 0);
    EXPECT_EQ(boxes, "message box \"Warning\": Zoom factor can only be adjusted, if a session is active.\n");
    EXPECT_EQ(ViewTransform.ViewMode, 3);
    EXPECT_TRUE(Checked(1334));
}

TEST_F(CommandsTest, ZoomFactorSwitchesToModeTwo) {
    SessionEstablished = 1;
    ViewTransform.ScrollX = 40;
    ViewTransform.ScrollY = 50;
    std::string boxes;
    EXPECT_EQ(Run(40164, &boxes), 0);
    EXPECT_NE(boxes.find("dialog \"Select zoom factor\""), std::string::npos) << boxes;
    EXPECT_EQ(ViewTransform.ViewMode, 2);
    EXPECT_EQ(ViewTransform.ScrollX, 0);
    EXPECT_EQ(ViewTransform.ScrollY, 0);
    EXPECT_FALSE(Checked(1332));
    EXPECT_TRUE(Checked(1333));
    EXPECT_FALSE(Checked(1334));
}

TEST_F(CommandsTest, DialogCommandsResults) {
    std::string boxes;
    EXPECT_EQ(RunDirect(40003, &boxes), 1);
    EXPECT_NE(boxes.find("dialog \"About VNC\""), std::string::npos) << boxes;
    EXPECT_EQ(RunDirect(40168, &boxes), 1);
    EXPECT_NE(boxes.find("dialog \"Server Encoding\""), std::string::npos) << boxes;
    EXPECT_EQ(RunDirect(40012, &boxes), 0);
    EXPECT_NE(boxes.find("Properties"), std::string::npos) << boxes;
    EXPECT_EQ(RunDirect(12345), 0); // any other command
    EXPECT_EQ(RunDirect(119), 0);   // the File button itself
}

TEST_F(CommandsTest, StartButtonTapsTheTaskbar) {
    EXPECT_EQ(Run(1329), 0);
    plat::Message msg;
    ASSERT_TRUE(plat::PeekMessage(msg));
    EXPECT_EQ(msg.window, FindTaskbar());
    EXPECT_EQ(msg.message, plat::WM_LBUTTONDOWN);
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_EQ(msg.lParam, 0);
}

TEST_F(CommandsTest, ExitEndsTheProgram) {
    SessionEstablished = 1;
    EXPECT_EQ(RunDirect(40002), 1);
    EXPECT_EQ(SessionEstablished, 0);
    EXPECT_FALSE(plat::IsWindowAlive(MainWindow));
    EXPECT_EQ(SaveFlag, 1);
}

TEST_F(CommandsTest, ResetConfirmedTwiceDeletesAndSkipsTheSave) {
    ASSERT_NE(RegistryText().find("\"host\""), std::string::npos);
    std::string boxes;
    EXPECT_EQ(Run(40111, &boxes), 0);
    EXPECT_EQ(boxes, "message box \"Warning\": Do you really want to reset the configuration\n"
                     "message box \"Warning\": Are you sure!\n"
                     "message box \"Information\": Program will exit to complete the reset\n");
    EXPECT_EQ(SaveFlag, 0);
    EXPECT_FALSE(plat::IsWindowAlive(MainWindow));
    EXPECT_EQ(RegistryText().find("\"host\""), std::string::npos);
    EXPECT_EQ(RegistryText().find("\"zoom\""), std::string::npos);
}

TEST_F(CommandsTest, GuardedMessageBoxClearsModalActive) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(GuardedMessageBox(u"text", u"Caption", plat::MB_OKCANCEL | plat::MB_ICONWARNING), plat::IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "message box \"Caption\": text\n");
    EXPECT_EQ(ModalActive, 0);
}

} // namespace
