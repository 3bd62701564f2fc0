// Giving the tunnel up ends the session: the socket is closed at once and the session ends as
// for a connection the server closed, with the reason in the status lines; the server's
// DISCONNECT text is shown cleaned and cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "session/session_control.h"
#include "session/tunnel_session_support.h"
#include "shell/session_flags.h"

using namespace sshtest;

namespace sshtest {
bool MakeSocketPair(int fds[2]);
bool ReadsEndOfFile(int fd);
void CloseDescriptor(int fd);
} // namespace sshtest

namespace {

struct TunnelEnd : TunnelTest {
    int peer = -1;

    // An active, established session whose socket is one end of a socket pair.
    void SetUp() override {
        TunnelTest::SetUp();
        int fds[2];
        ASSERT_TRUE(MakeSocketPair(fds));
        peer = fds[1];
        SessionState.Socket.store(fds[0]);
        SessionState.SessionId.store(42);
        SessionState.Connected.store(1);
        SessionState.Active.store(1);
        SessionEstablished = 1;
        SessionInProgress = 1;
    }
    void TearDown() override {
        if (peer >= 0) CloseDescriptor(peer);
        peer = -1;
        TunnelTest::TearDown();
    }
    // Whether the viewer's end is closed: the peer reads end of file at once.
    bool PeerSeesClose() { return ReadsEndOfFile(peer); }
};

Bytes Disconnect(const Bytes& description) {
    return Cat({{1}, U32(11), Str(description), Str("en")});
}

} // namespace

TEST_F(TunnelEnd, GivingUpClosesTheConnectionAndEndsTheSession) {
    struct Case {
        const char* name;
        std::function<Bytes(PeerTransport&)> bytes;
        std::vector<std::string> reason;
    };
    const Case cases[] = {
        {"DISCONNECT",
         [](PeerTransport& s) { return s.Packet(Disconnect(Text("Too many sessions"))); },
         {"SSH: Server disconnected: Too many sessions"}},
        {"damaged packet",
         [](PeerTransport& s) {
             return s.Raw(Cat({U32(21), {4, 2, 0, 0}}));
         },
         {"SSH: Damaged packet from the server"}},
        {"KEXINIT without a common method",
         [](PeerTransport& s) { return s.Packet(ServerKexInit("ecdh-sha2-nistp256")); },
         {"SSH: No key exchange method in common with the server"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Identify();
        nettest::StderrCapture capture;
        Feed(c.bytes(server));
        EXPECT_EQ(SshTunnel.Abandoned, 1);
        EXPECT_TRUE(PeerSeesClose()); // at once, not when the server closes
        EXPECT_EQ(SessionState.Socket.load(), plat::INVALID_SOCKET);
        nettest::DrainMessages(); // the session ends as for a closed connection
        EXPECT_EQ(SessionState.Active.load(), 0);
        EXPECT_EQ(SessionEstablished, 0);
        std::vector<std::string> lines = nettest::Lines(capture.Take());
        // The reason stays readable after the session's picture was cleared.
        auto closed = std::find(lines.begin(), lines.end(), "Server has closed the session");
        ASSERT_NE(closed, lines.end());
        ASSERT_NE(closed + 1, lines.end());
        EXPECT_EQ(*(closed + 1), c.reason[0]);
        // The next case: a fresh session (and the registry folder of this one removed).
        TearDown();
        SetUp();
        server.Reset();
        ClientBytes().clear();
    }
}

// A refused channel (sshd's answer when nothing listens at the target) ends the session with the
// server's reason, cleaned like a DISCONNECT's, instead of leaving it waiting for RFB bytes.
TEST_F(TunnelEnd, RefusedChannelEndsTheSessionWithTheServersReason) {
    SignOn();
    nettest::StderrCapture capture;
    Feed(server.Packet(
        Cat({{92}, U32(27), U32(2), Str(Text("connect failed: Connection refused\r\n")), Str("")})));
    EXPECT_EQ(SshTunnel.Abandoned, 1);
    EXPECT_TRUE(PeerSeesClose());
    nettest::DrainMessages();
    EXPECT_EQ(SessionState.Active.load(), 0);
    std::vector<std::string> lines = nettest::Lines(capture.Take());
    auto closed = std::find(lines.begin(), lines.end(), "Server has closed the session");
    ASSERT_NE(closed, lines.end());
    ASSERT_NE(closed + 1, lines.end());
    EXPECT_EQ(*(closed + 1), "SSH: The server refused the channel: connect failed: Connection refused??");
}

TEST_F(TunnelEnd, DisconnectTextIsShownPrintableAndCut) {
    struct Case {
        const char* name;
        Bytes description;
        std::string line;
    };
    const Case cases[] = {
        {"plain", Text("bye"), "SSH: Server disconnected: bye"},
        {"empty", Text(""), "SSH: Server disconnected"},
        {"control characters", Text("a\r\nb\x1b[2Jc\x7f"), "SSH: Server disconnected: a??b?[2Jc?"},
        {"not ASCII", Text("caf\xc3\xa9 \xe2\x80\xae"), "SSH: Server disconnected: caf?? ???"},
        {"long", Bytes(200, 'x'), "SSH: Server disconnected: " + std::string(80, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string line = DisconnectStatusLine(c.description.data(), uint32_t(c.description.size()));
        EXPECT_EQ(plat::Utf16ToUtf8(line), c.line);
    }
    // A DISCONNECT whose fields are cut short still ends the tunnel.
    Identify();
    nettest::StderrCapture capture;
    Feed(server.Packet(Cat({{1}, U32(2), U32(50)})));
    EXPECT_EQ(SshTunnel.Abandoned, 1);
    std::vector<std::string> lines = nettest::Lines(capture.Take());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "SSH: Server disconnected"), lines.end());
}
