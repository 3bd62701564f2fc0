// VNC authentication within a whole session: bytes that overflow the buffer and a server that
// closes while the password dialog is up end the session only after the dialog's step.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/base/text.h"
#include "platform/sockets/sockets.h"
#include "rfb/handshake_support.h"
#include "rfb/vnc_auth.h"
#include "session/session_test_support.h"

namespace {

using hstest::Bytes;
using hstest::Cut;
using hstest::kChallenge;

int prompts = 0;

void PromptWhileTooMuchArrives(char16_t* buffer) {
    ++prompts;
    Bytes flood(kRfbInputCapacity, 'z');
    std::atomic<int32_t> handoff{0};
    RfbReceive(flood.data(), int32_t(flood.size()), handoff);
    EXPECT_EQ(handoff.load(), 1);
    EXPECT_EQ(SessionState.Active.load(), 1); // the session ends only after the step
    plat::CopyToField(buffer, kPasswordCapacity, u"pw");
}

void PromptWhileTheServerCloses(char16_t* buffer) {
    ++prompts;
    NetEventHandler(MainWindow, WM_NET_EVENT, 1, plat::LParam(SessionState.SessionId.load()) * 256);
    EXPECT_EQ(SessionState.Active.load(), 1); // held until the step has returned
    EXPECT_EQ(SessionEstablished, 1);
    plat::CopyToField(buffer, kPasswordCapacity, u"pw");
}

class VncAuthSession : public testing::Test {
  protected:
    void SetUp() override {
        sesstest::FreshHandshake();
        prompts = 0;
        VncPasswordPromptForTest = nullptr;
        ASSERT_EQ(RequestConnect("127.0.0.1", 5900), 1);
        SessionState.Request.store(0);
        SessionState.Connected.store(1);
        SessionState.Socket.store(plat::OpenTcpSocket());
        SessionEstablished = 1;
        RfbSession.State = RfbState::AwaitChallenge;
    }
    void TearDown() override {
        VncPasswordPromptForTest = nullptr;
        sesstest::ResetSessionWorld();
    }
};

TEST_F(VncAuthSession, FloodDuringTheDialogEndsTheSessionAfterIt) {
    VncPasswordPromptForTest = PromptWhileTooMuchArrives;
    nettest::SendCapture capture;
    nettest::StderrCapture err;
    hstest::Feed(kChallenge, Cut::Whole);
    std::string out = err.Take();
    EXPECT_EQ(prompts, 1);
    EXPECT_NE(out.find("message box \"Warning\": Server data exceeds the receive buffer"), std::string::npos)
        << out;
    EXPECT_EQ(SessionState.Active.load(), 0);
    EXPECT_EQ(RfbSession.FillCount, 0);
    EXPECT_EQ(RfbSession.State, RfbState::Idle);
}

TEST_F(VncAuthSession, ServerCloseDuringTheDialogIsHandledAfterIt) {
    VncPasswordPromptForTest = PromptWhileTheServerCloses;
    nettest::SendCapture capture;
    nettest::StderrCapture err;
    hstest::Feed(kChallenge, Cut::Whole);
    std::string out = err.Take();
    EXPECT_EQ(prompts, 1);
    EXPECT_NE(out.find("message box \"Warning\": Server has closed the session"), std::string::npos) << out;
    EXPECT_EQ(SessionState.Active.load(), 0);
    EXPECT_EQ(SessionEstablished, 0);
}

} // namespace
