// The receive limit: a chunk that does not fit is taken in parts while the parser makes room;
// bytes that can never fit end the session with a status line and a message box.
#include <gtest/gtest.h>

#include "platform/system/system.h"
#include "rfb/handshake_support.h"
#include "rfb/server_messages.h"
#include "session/session_test_support.h"

namespace {

using hstest::Bytes;
using hstest::Cut;

class ReceiveLimit : public testing::Test {
  protected:
    void SetUp() override {
        sesstest::FreshHandshake();
        ASSERT_EQ(RequestConnect("127.0.0.1", 5900), 1);
        SessionState.Request.store(0);
        SessionState.Connected.store(1);
        SessionState.Socket.store(plat::OpenTcpSocket());
        SessionEstablished = 1;
    }
    void TearDown() override { sesstest::ResetSessionWorld(); }
    void ExpectEndedOverLimit(const std::string& out) {
        EXPECT_NE(out.find("Server data exceeds the receive buffer\n"), std::string::npos) << out;
        EXPECT_NE(out.find("message box \"Warning\": Server data exceeds the receive buffer"),
                  std::string::npos)
            << out;
        EXPECT_EQ(SessionState.Active.load(), 0);
        EXPECT_EQ(SessionEstablished, 0);
        EXPECT_EQ(SessionInProgress, 0);
        EXPECT_EQ(RfbSession.FillCount, 0);
        EXPECT_EQ(RfbSession.State, RfbState::Idle);
        EXPECT_EQ(ModalActive, 0);
    }
};

TEST_F(ReceiveLimit, ChunkThatCanNeverFitEndsTheSession) {
    RfbSession.State = RfbState::Idle; // nothing is parsed, so nothing makes room
    Bytes big(kRfbInputCapacity - 10, 'x');
    hstest::Feed(big, Cut::Whole);
    EXPECT_EQ(RfbSession.FillCount, kRfbInputCapacity - 10);
    nettest::StderrCapture err;
    std::atomic<int32_t> handoff{0};
    Bytes more(11, 'y');
    RfbReceive(more.data(), int32_t(more.size()), handoff);
    EXPECT_EQ(handoff.load(), 1);
    ExpectEndedOverLimit(err.Take());
}

TEST_F(ReceiveLimit, ExactlyTheLimitFits) {
    RfbSession.State = RfbState::Idle;
    Bytes big(kRfbInputCapacity, 'x');
    hstest::Feed(big, Cut::Whole);
    EXPECT_EQ(RfbSession.FillCount, kRfbInputCapacity);
    EXPECT_EQ(SessionState.Active.load(), 1);
}

TEST_F(ReceiveLimit, DesktopNameLargerThanTheBufferEndsTheSession) {
    RfbSession.State = RfbState::AwaitServerInit;
    Bytes init = hstest::ServerInit(640, 480, "");
    init[20] = 0x7F; // name-length 0x7F000000
    nettest::StderrCapture err;
    hstest::Feed(init, Cut::Whole);
    ExpectEndedOverLimit(err.Take());
}

TEST_F(ReceiveLimit, RunningStreamLargerThanTheBufferIsTakenInParts) {
    RfbSession.State = RfbState::Running;
    RfbSession.FramebufferWidth = 64;
    RfbSession.FramebufferHeight = 64;
    int32_t beeps = plat::BeepCount();
    Bytes bells(kRfbInputCapacity + 5000, 2); // Bell messages, one byte each
    nettest::StderrCapture err;
    std::atomic<int32_t> handoff{0};
    RfbReceive(bells.data(), int32_t(bells.size()), handoff);
    std::string out = err.Take();
    EXPECT_EQ(handoff.load(), 1);
    EXPECT_EQ(RfbSession.FillCount, 0);
    EXPECT_EQ(SessionState.Active.load(), 1);
    EXPECT_EQ(out.find("exceeds"), std::string::npos) << out;
    EXPECT_EQ(plat::BeepCount() - beeps, int32_t(bells.size()));
}

} // namespace
