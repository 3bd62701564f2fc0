// Session control and the user-interface side of the worker's messages: session ids, stale
// messages, connection lost with and without "autorecon", the timer's connect step.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/system/system.h"
#include "session/session_test_support.h"
#include "ssh/tunnel_state.h"

namespace {

using nettest::Lines;
using nettest::StderrCapture;

class SessionControl : public testing::Test {
  protected:
    void SetUp() override { sesstest::ResetSessionWorld(); }
    void TearDown() override { sesstest::ResetSessionWorld(); }
    // A session whose connection is up, without a worker.
    void FakeEstablished() {
        ASSERT_EQ(RequestConnect("127.0.0.1", 5900), 1);
        SessionState.Request.store(0);
        SessionState.Connected.store(1);
        NetConnectedHandler(MainWindow, WM_NET_CONNECTED, 0, SessionState.SessionId.load() * 256);
        ASSERT_EQ(SessionEstablished, 1);
    }
    plat::LParam Tag() const { return plat::LParam(SessionState.SessionId.load()) * 256; }
};

TEST_F(SessionControl, SessionIdsStartAt27AndWrapAfter255) {
    SessionCounter = 27;
    ASSERT_EQ(RequestConnect("h", 1), 1);
    EXPECT_EQ(SessionState.SessionId.load(), 27);
    EXPECT_EQ(Tag(), 6912);
    EXPECT_EQ(SessionCounter, 28);
    EXPECT_EQ(SessionState.Request.load(), kConnectRequest);
    EXPECT_EQ(SessionState.Port, 1);
    EXPECT_STREQ(SessionState.Host, "h");
    EXPECT_EQ(SessionInProgress, 1);

    SessionState.Active.store(0);
    SessionCounter = 255;
    ASSERT_EQ(RequestConnect("h", 1), 1);
    EXPECT_EQ(SessionState.SessionId.load(), 255);
    EXPECT_EQ(SessionCounter, 0);
    SessionState.Active.store(0);
    ASSERT_EQ(RequestConnect("h", 1), 1);
    EXPECT_EQ(SessionState.SessionId.load(), 0);
}

TEST_F(SessionControl, RequestRefusedWhileActive) {
    ASSERT_EQ(RequestConnect("first", 1), 1);
    int32_t id = SessionState.SessionId.load();
    EXPECT_EQ(RequestConnect("second", 2), 0);
    EXPECT_EQ(SessionState.SessionId.load(), id);
    EXPECT_STREQ(SessionState.Host, "first");
}

TEST_F(SessionControl, StaleMessagesChangeNothing) {
    FakeEstablished();
    SessionState.BufferReleased.store(0);
    plat::LParam stale = plat::LParam((SessionState.SessionId.load() + 1) % 256) * 256;
    NetEventHandler(MainWindow, WM_NET_EVENT, 0, stale);
    NetEventHandler(MainWindow, WM_NET_EVENT, 1, stale);
    NetEventHandler(MainWindow, WM_NET_EVENT, 7, stale);
    NetConnectedHandler(MainWindow, WM_NET_CONNECTED, 0, stale);
    EXPECT_EQ(SessionState.BufferReleased.load(), 0);
    EXPECT_EQ(SessionState.Active.load(), 1);
    EXPECT_EQ(SessionEstablished, 1);
}

TEST_F(SessionControl, BytesWithoutConnectionOrWithReleasedBufferOnlyRelease) {
    ASSERT_EQ(RequestConnect("h", 1), 1);
    RfbSession.State = RfbState::AwaitVersion;
    SessionState.ReceivedLength = 12;
    std::memcpy(SessionState.ReceiveBuffer, "RFB 003.008\n", 12);
    nettest::SendCapture capture;
    NetEventHandler(MainWindow, WM_NET_EVENT, 0, Tag()); // connected clear
    EXPECT_EQ(SessionState.BufferReleased.load(), 1);
    EXPECT_EQ(RfbSession.FillCount, 0);

    SessionState.Connected.store(1);
    SessionState.BufferReleased.store(1);
    NetEventHandler(MainWindow, WM_NET_EVENT, 0, Tag()); // buffer already released
    EXPECT_EQ(RfbSession.FillCount, 0);
    EXPECT_TRUE(nettest::Sent().empty());

    SessionState.BufferReleased.store(0);
    NetEventHandler(MainWindow, WM_NET_EVENT, 3, Tag()); // unknown wParam
    EXPECT_EQ(SessionState.BufferReleased.load(), 1);
    EXPECT_EQ(RfbSession.FillCount, 0);
}

TEST_F(SessionControl, BytesGoToTheRfbMachineAndReleaseTheBuffer) {
    FakeEstablished();
    SessionState.BufferReleased.store(0);
    SessionState.ReceivedLength = 12;
    std::memcpy(SessionState.ReceiveBuffer, "RFB 003.008\n", 12);
    nettest::SendCapture capture;
    NetEventHandler(MainWindow, WM_NET_EVENT, 0, Tag());
    EXPECT_EQ(SessionState.BufferReleased.load(), 1);
    EXPECT_EQ(RfbSession.State, RfbState::AwaitSecurity);
    EXPECT_EQ(std::string(nettest::Sent().begin(), nettest::Sent().end()), "RFB 003.008\n");
}

TEST_F(SessionControl, ClosedAfterUserEndOnlyReleases) {
    FakeEstablished();
    ASSERT_EQ(Disconnect(), -1); // no socket in this fake session
    SessionState.Active.store(0);
    SessionState.BufferReleased.store(0);
    StderrCapture err;
    NetEventHandler(MainWindow, WM_NET_EVENT, 1, Tag());
    std::string out = err.Take();
    EXPECT_EQ(SessionState.BufferReleased.load(), 1);
    EXPECT_EQ(out.find("message box"), std::string::npos) << out;
}

TEST_F(SessionControl, ConnectFailureWithoutAutoReconnectShowsBoxAndLine) {
    ASSERT_EQ(RequestConnect("h", 1), 1);
    StderrCapture err;
    NetEventHandler(MainWindow, WM_NET_EVENT, 1, Tag());
    std::string out = err.Take();
    EXPECT_NE(out.find("message box \"Warning\": Could not create a connection"), std::string::npos) << out;
    EXPECT_NE(out.find("\nCould not create a connection\n"), std::string::npos) << out;
    EXPECT_EQ(SessionState.Active.load(), 0);
    EXPECT_EQ(SessionInProgress, 0);
    EXPECT_EQ(StatusLineNumber, 1);
    EXPECT_EQ(ConnectRequested, 0);
    EXPECT_EQ(ModalActive, 0);
}

TEST_F(SessionControl, ConnectFailureWithAutoReconnectIsNotRetried) {
    Config.AutoReconnect = 1;
    ASSERT_EQ(RequestConnect("h", 1), 1);
    StderrCapture err;
    NetEventHandler(MainWindow, WM_NET_EVENT, 1, Tag());
    std::string out = err.Take();
    EXPECT_EQ(out.find("message box"), std::string::npos) << out;
    EXPECT_NE(out.find("Could not create a connection"), std::string::npos) << out;
    EXPECT_EQ(ConnectRequested, 0);
    EXPECT_EQ(ConnectCheckPending, 0);
}

TEST_F(SessionControl, ServerCloseWithAutoReconnectStartsAgainAtNextTick) {
    Config.AutoReconnect = 1;
    plat::CopyToField(Config.Host, kHostCapacity, u"127.0.0.1:5999");
    FakeEstablished();
    int32_t oldId = SessionState.SessionId.load();
    StderrCapture err;
    NetEventHandler(MainWindow, WM_NET_EVENT, 1, Tag());
    EXPECT_EQ(SessionState.Active.load(), 0);
    EXPECT_EQ(ConnectRequested, 1);
    EXPECT_EQ(ConnectCheckPending, 1);
    EXPECT_EQ(SessionEstablished, 0);
    TimerTick(MainWindow, plat::WM_TIMER, 1, 0);
    std::string out = err.Take();
    std::vector<std::string> lines = Lines(out);
    ASSERT_GE(lines.size(), 5u) << out;
    EXPECT_EQ(lines[0], "Server has closed the session");
    EXPECT_EQ(lines[1], "Starting a new session");
    EXPECT_EQ(out.find("message box"), std::string::npos) << out;
    EXPECT_NE(out.find("Connect request\nPlease wait on network\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Connects to 127.0.0.1:5999\n"), std::string::npos) << out;
    EXPECT_EQ(SessionState.Active.load(), 1);
    EXPECT_NE(SessionState.SessionId.load(), oldId);
    EXPECT_STREQ(SessionState.Host, "127.0.0.1");
    EXPECT_EQ(SessionState.Port, 5999);
    EXPECT_EQ(ConnectRequested, 0);
    EXPECT_EQ(ConnectCheckPending, 0);
}

TEST_F(SessionControl, ServerCloseWithoutAutoReconnectShowsBox) {
    FakeEstablished();
    StderrCapture err;
    NetEventHandler(MainWindow, WM_NET_EVENT, 1, Tag());
    std::string out = err.Take();
    EXPECT_NE(out.find("message box \"Warning\": Server has closed the session"), std::string::npos) << out;
    EXPECT_EQ(ConnectCheckPending, 0);
    EXPECT_EQ(SessionEstablished, 0);
    EXPECT_EQ(SessionInProgress, 0);
    EXPECT_EQ(SessionState.Active.load(), 0);
}

TEST_F(SessionControl, TickConnectsOnlyWithAutoOrRequest) {
    plat::CopyToField(Config.Host, kHostCapacity, u"example.invalid:5902");
    ConnectCheckPending = 1;
    TimerTick(MainWindow, plat::WM_TIMER, 1, 0);
    EXPECT_EQ(SessionState.Active.load(), 0); // "auto" off, nothing requested
    EXPECT_EQ(ConnectCheckPending, 0);

    Config.AutoConnect = 1;
    ConnectCheckPending = 1;
    TimerTick(MainWindow, plat::WM_TIMER, 1, 0);
    EXPECT_EQ(SessionState.Active.load(), 1);
    EXPECT_STREQ(SessionState.Host, "example.invalid");
    EXPECT_EQ(SessionState.Port, 5902);
    EXPECT_EQ(RfbSession.State, RfbState::Idle);
    EXPECT_EQ(InputBlocked, 1);
}

TEST_F(SessionControl, TunnelledSessionConnectsToTheSshServer) {
    Config.Ssh2 = 1;
    Config.Ssh2Port = 2222;
    plat::CopyToField(Config.Ssh2Host, kSsh2HostCapacity, u"gate.example");
    StderrCapture err;
    StartSession("inner:5902");
    std::string out = err.Take();
    EXPECT_STREQ(SessionState.Host, "gate.example");
    EXPECT_EQ(SessionState.Port, 2222);
    EXPECT_NE(out.find("SSH to gate.example\nVNC Server inner:5902\n"), std::string::npos) << out;
}

TEST_F(SessionControl, TunnelTargetAndAFreshIdentificationEverySession) {
    Config.Ssh2 = 1;
    plat::CopyToField(Config.Ssh2Host, kSsh2HostCapacity, u"gate.example");
    StartSession("inner:5902");
    EXPECT_STREQ(SshTunnel.TargetHost, "inner");
    EXPECT_EQ(SshTunnel.TargetPort, 5902);
    EXPECT_EQ(SessionState.Port, 22); // the "ssh2_port" default
    SshTunnel.IdentificationDone = 1; // the first session's exchange
    ASSERT_EQ(CloseConnection(), -1);
    SessionState.Active.store(0);
    StartSession("inner");
    EXPECT_EQ(SshTunnel.IdentificationDone, 0);
    EXPECT_EQ(SshTunnel.TargetPort, 5900);
}

TEST_F(SessionControl, StartWhileActiveKeepsTheOldConnection) {
    ASSERT_EQ(RequestConnect("old", 1), 1);
    int32_t id = SessionState.SessionId.load();
    RfbSession.State = RfbState::Running;
    StartSession("new:2");
    EXPECT_EQ(SessionState.SessionId.load(), id);
    EXPECT_STREQ(SessionState.Host, "old");
    EXPECT_EQ(RfbSession.State, RfbState::Idle); // the RFB side is reset all the same
}

TEST_F(SessionControl, UserDisconnectAtNextTick) {
    FakeEstablished();
    DisconnectRequested = 1;
    TimerTick(MainWindow, plat::WM_TIMER, 1, 0);
    EXPECT_EQ(DisconnectRequested, 0);
    EXPECT_EQ(SessionEstablished, 0);
    EXPECT_EQ(SessionInProgress, 0);
    EXPECT_EQ(UserDisconnected, 1);
}

TEST_F(SessionControl, CloseConnectionClosesTheSocketOnce) {
    ASSERT_EQ(RequestConnect("h", 1), 1);
    plat::Socket s = plat::OpenTcpSocket();
    ASSERT_NE(s, plat::INVALID_SOCKET);
    SessionState.Socket.store(s);
    EXPECT_EQ(CloseConnection(), 0);
    EXPECT_EQ(SessionState.Socket.load(), plat::INVALID_SOCKET);
    EXPECT_EQ(SessionState.Failed.load(), 1);
    EXPECT_EQ(SessionState.Active.load(), 0);
    EXPECT_EQ(CloseConnection(), -1);
}

TEST_F(SessionControl, TimerSendsADueUpdateRequest) {
    nettest::SendCapture capture;
    RfbSession.FramebufferWidth = 0x0320;
    RfbSession.FramebufferHeight = 0x0258;
    RfbSession.UpdateRequestDue = 1;
    TimerTick(MainWindow, plat::WM_TIMER, 1, 0);
    EXPECT_EQ(RfbSession.UpdateRequestDue, 0);
    std::vector<uint8_t> expected = {3, 1, 0, 0, 0, 0, 0x03, 0x20, 0x02, 0x58};
    EXPECT_EQ(nettest::Sent(), expected);
    TimerTick(MainWindow, plat::WM_TIMER, 1, 0);
    EXPECT_EQ(nettest::Sent().size(), 10u); // nothing due: nothing sent
}

TEST_F(SessionControl, WaitCursorGoesWhenItsTicksRunOut) {
    WaitCursorShown = 1;
    WaitCursorTicks = 2;
    plat::ShowWaitCursor(true);
    TimerTick(MainWindow, plat::WM_TIMER, 1, 0);
    EXPECT_EQ(WaitCursorShown, 1);
    TimerTick(MainWindow, plat::WM_TIMER, 1, 0);
    EXPECT_EQ(WaitCursorShown, 0);
    EXPECT_FALSE(plat::WaitCursorVisible());
}

bool IsDotted(const std::u16string& text) {
    int dots = 0;
    for (char16_t c : text) {
        if (c == u'.')
            ++dots;
        else if (c < u'0' || c > u'9')
            return false;
    }
    return dots == 3;
}

int32_t FakeStatusConnected(void*, uint32_t* status) {
    *status = 0x10;
    return 0;
}
int32_t FakeStatusIdle(void*, uint32_t* status) {
    *status = 0;
    return 0;
}
int32_t FakeEstablishCalls = 0;
uint32_t FakeEstablishTimeout = 0;
uint32_t FakeEstablishSize = 0;
int32_t FakeEstablish(void* info, void**, uint32_t timeoutMs, uint32_t*) {
    ++FakeEstablishCalls;
    FakeEstablishTimeout = timeoutMs;
    std::memcpy(&FakeEstablishSize, info, 4);
    return 0;
}

TEST(LocalAddress, DottedNonLoopbackOrNothing) {
    char16_t text[kLocalAddressCapacity] = {u'x'};
    int32_t found = GetLocalAddress(text);
    if (found) {
        EXPECT_TRUE(IsDotted(text));
        EXPECT_NE(std::u16string(text).rfind(u"127.", 0), 0u);
    } else {
        EXPECT_EQ(text[0], 0);
    }
    // Without a place for the text the result is false even when an address exists.
    EXPECT_EQ(GetLocalAddress(nullptr), 0);
}

TEST(LocalAddress, ConnectionManagerWhenTheDeviceHasNoAddress) {
    char16_t text[kLocalAddressCapacity];
    if (GetLocalAddress(text)) GTEST_SKIP() << "this machine has an address of its own";
    FakeEstablishCalls = 0;
    plat::RegisterFakeModule(u"cellcore.dll", "ConnMgrConnectionStatus",
                             reinterpret_cast<void*>(FakeStatusConnected));
    plat::RegisterFakeModule(u"cellcore.dll", "ConnMgrEstablishConnectionSync",
                             reinterpret_cast<void*>(FakeEstablish));
    EXPECT_EQ(GetLocalAddress(text), 0); // connected already: nothing to bring up
    EXPECT_EQ(FakeEstablishCalls, 0);
    plat::RegisterFakeModule(u"cellcore.dll", "ConnMgrConnectionStatus",
                             reinterpret_cast<void*>(FakeStatusIdle));
    EXPECT_EQ(GetLocalAddress(text), 1); // brought up, even though no address follows
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(FakeEstablishCalls, 1);
    EXPECT_EQ(FakeEstablishTimeout, 60000u);
    EXPECT_EQ(FakeEstablishSize, 64u);
    // Leave a manager that reports a connection, which acts like none for the other tests.
    plat::RegisterFakeModule(u"cellcore.dll", "ConnMgrConnectionStatus",
                             reinterpret_cast<void*>(FakeStatusConnected));
}

} // namespace
