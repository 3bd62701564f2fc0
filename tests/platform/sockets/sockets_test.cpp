// The socket subset: non-blocking connect outcomes through select, end of stream, errors,
// address parsing and look-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/sockets/sockets.h"
#include "sockets_peer.h"

using namespace plat;

namespace {

// A socket on 127.0.0.1 (the peer side).
struct Listener {
    int fd = -1;
    uint16_t port = 0;
    explicit Listener(bool listening = true) {
        fd = PeerBind(listening, &port);
        EXPECT_GE(fd, 0);
    }
    ~Listener() { PeerClose(fd); }
};

const uint32_t kLoopback = PeerNetworkOrder(0x7F000001);

// Non-blocking connect, then one select over the write and exception sets.
SocketSets ConnectAndWait(Socket s, uint16_t port, bool withExcept = true, int32_t timeoutMs = 10000) {
    EXPECT_EQ(SetNonBlocking(s, true), 0);
    const int32_t rc = ConnectSocket(s, kLoopback, port);
    if (rc != 0) {
        EXPECT_EQ(rc, SOCKET_ERROR);
        EXPECT_EQ(GetLastSocketError(), WSAEWOULDBLOCK);
    }
    SocketSets sets;
    sets.write = {s};
    if (withExcept) sets.except = {s};
    EXPECT_GE(SelectSockets(sets, timeoutMs), 0);
    return sets;
}

// A connected pair: our socket and the accepted peer.
struct Connection {
    Listener listener;
    Socket ours = OpenTcpSocket();
    int peer = -1;
    Connection() {
        const SocketSets sets = ConnectAndWait(ours, listener.port);
        EXPECT_TRUE(InSet(sets.write, ours));
        peer = PeerAccept(listener.fd);
        EXPECT_GE(peer, 0);
    }
    ~Connection() {
        if (ours != INVALID_SOCKET) CloseSocket(ours);
        if (peer >= 0) PeerClose(peer);
    }
};

} // namespace

TEST(Sockets, StartupCanBeMadeToFailOnce) {
    EXPECT_EQ(SocketStartup(0x0101), 0);
    SocketFailStartupForTest(true);
    EXPECT_NE(SocketStartup(0x0101), 0);
    EXPECT_EQ(SocketStartup(0x0101), 0);
    EXPECT_EQ(SocketCleanup(), 0);
}

TEST(Sockets, ConnectToAListeningPortBecomesWritable) {
    Listener listener;
    const Socket s = OpenTcpSocket();
    ASSERT_NE(s, INVALID_SOCKET);
    const SocketSets sets = ConnectAndWait(s, listener.port);
    EXPECT_TRUE(InSet(sets.write, s));
    EXPECT_FALSE(InSet(sets.except, s));
    CloseSocket(s);
}

TEST(Sockets, RefusedConnectIsAnExceptionAndNeverWritable) {
    uint16_t closedPort;
    {
        Listener bound(false); // bound, not listening: connections are refused
        closedPort = bound.port;
        const Socket s = OpenTcpSocket();
        SocketSets sets = ConnectAndWait(s, closedPort);
        EXPECT_TRUE(InSet(sets.except, s));
        EXPECT_FALSE(InSet(sets.write, s));
        // Asked again, the failure is still reported the same way.
        sets = SocketSets{};
        sets.write = {s};
        sets.except = {s};
        EXPECT_EQ(SelectSockets(sets, 10000), 1);
        EXPECT_TRUE(InSet(sets.except, s));
        EXPECT_FALSE(InSet(sets.write, s));
        CloseSocket(s);
    }
}

TEST(Sockets, RefusedConnectWithoutExceptionSetIsNotWritable) {
    Listener bound(false);
    const Socket s = OpenTcpSocket();
    const SocketSets sets = ConnectAndWait(s, bound.port, false, 300);
    EXPECT_FALSE(InSet(sets.write, s));
    CloseSocket(s);
}

TEST(Sockets, DataBothWaysThenZeroAfterThePeerCloses) {
    Connection c;
    const uint8_t hello[] = {'h', 'i'};
    EXPECT_EQ(SendSocket(c.ours, hello, 2), 2);
    char got[2];
    ASSERT_EQ(PeerRead(c.peer, got, 2), 2);
    EXPECT_EQ(got[0], 'h');

    uint8_t buffer[16];
    EXPECT_EQ(RecvSocket(c.ours, buffer, sizeof buffer), SOCKET_ERROR); // nothing yet
    EXPECT_EQ(GetLastSocketError(), WSAEWOULDBLOCK);

    ASSERT_EQ(PeerWrite(c.peer, "abc", 3), 3);
    SocketSets sets;
    sets.read = {c.ours};
    sets.except = {c.ours};
    EXPECT_EQ(SelectSockets(sets, 10000), 1);
    EXPECT_TRUE(InSet(sets.read, c.ours));
    EXPECT_EQ(RecvSocket(c.ours, buffer, sizeof buffer), 3);

    PeerClose(c.peer);
    c.peer = -1;
    sets = SocketSets{};
    sets.read = {c.ours};
    sets.except = {c.ours};
    EXPECT_EQ(SelectSockets(sets, 10000), 1);
    EXPECT_TRUE(InSet(sets.read, c.ours));
    EXPECT_FALSE(InSet(sets.except, c.ours));
    EXPECT_EQ(RecvSocket(c.ours, buffer, sizeof buffer), 0);
}

namespace {

void PauseOneMs() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Waits (up to 10 s) until fd has `bytes` waiting.
bool WaitPending(int fd, long bytes) {
    for (int i = 0; i < 10000 && PeerPending(fd) < bytes; ++i) PauseOneMs();
    return PeerPending(fd) >= bytes;
}

} // namespace

TEST(Sockets, ReceiveLowWaterMarkHoldsReadinessUntilThatManyBytesOrTheEnd) {
    Connection c;
    ASSERT_EQ(SetSocketOption(c.ours, SOL_SOCKET, SO_RCVLOWAT, 100), 0);
    EXPECT_EQ(PeerReceiveMark(int(c.ours)), 100);
    char data[100];
    std::memset(data, 'x', sizeof data);
    uint8_t buffer[256];
    SocketSets sets;

    // 50 bytes waiting: not readable yet; 100: readable, and a receive takes them all.
    ASSERT_EQ(PeerWrite(c.peer, data, 50), 50);
    ASSERT_TRUE(WaitPending(int(c.ours), 50));
    sets.read = {c.ours};
    EXPECT_EQ(SelectSockets(sets, 0), 0);
    ASSERT_EQ(PeerWrite(c.peer, data, 50), 50);
    sets = SocketSets{};
    sets.read = {c.ours};
    EXPECT_EQ(SelectSockets(sets, 10000), 1);
    EXPECT_EQ(RecvSocket(c.ours, buffer, sizeof buffer), 100);

    // A receive takes what is there even under the mark; the peer's end is readable at once.
    ASSERT_EQ(PeerWrite(c.peer, data, 10), 10);
    ASSERT_TRUE(WaitPending(int(c.ours), 10));
    EXPECT_EQ(RecvSocket(c.ours, buffer, sizeof buffer), 10);
    ASSERT_EQ(PeerWrite(c.peer, data, 20), 20);
    PeerClose(c.peer);
    c.peer = -1;
    sets = SocketSets{};
    sets.read = {c.ours};
    EXPECT_EQ(SelectSockets(sets, 10000), 1);
    EXPECT_EQ(RecvSocket(c.ours, buffer, sizeof buffer), 20);
    EXPECT_EQ(RecvSocket(c.ours, buffer, sizeof buffer), 0);
}

TEST(Sockets, OptionsOutsideTheSubsetAndMarksUnderOneAreRefused) {
    Connection c;
    struct Case {
        int32_t level, name, value;
    };
    const Case cases[] = {
        {SOL_SOCKET, SO_RCVLOWAT, 0},  {SOL_SOCKET, SO_RCVLOWAT, -5},
        {SOL_SOCKET, TCP_NODELAY, 1}, // the TCP option at the socket level
        {IPPROTO_TCP, SO_RCVLOWAT, 1}, {0, 0, 1},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(SetSocketOption(c.ours, k.level, k.name, k.value), SOCKET_ERROR)
            << k.level << " " << k.name;
        EXPECT_EQ(GetLastSocketError(), WSAEINVAL);
    }
    EXPECT_EQ(PeerReceiveMark(int(c.ours)), 1);
    EXPECT_EQ(SetSocketOption(c.ours, IPPROTO_TCP, TCP_NODELAY, 1), 0);
}

TEST(Sockets, AClosedPeerIsNoExceptionWhileTheBufferIsHeld) {
    Connection c;
    PeerClose(c.peer);
    c.peer = -1;
    SocketSets sets;
    sets.except = {c.ours}; // the worker waits on exceptions only while it holds no buffer
    EXPECT_EQ(SelectSockets(sets, 100), 0);
    EXPECT_TRUE(sets.except.empty());
}

TEST(Sockets, SendToAClosedPeerFailsWithoutASignal) {
    Connection c;
    PeerClose(c.peer);
    c.peer = -1;
    std::vector<uint8_t> data(65536, 0x55);
    int32_t rc = 0;
    for (int i = 0; i < 100 && rc != SOCKET_ERROR; ++i) {
        rc = SendSocket(c.ours, data.data(), int32_t(data.size()));
        if (rc == SOCKET_ERROR && GetLastSocketError() == WSAEWOULDBLOCK) rc = 0, PauseOneMs();
    }
    EXPECT_EQ(rc, SOCKET_ERROR);
    EXPECT_EQ(GetLastSocketError(), WSAECONNRESET);
}

TEST(Sockets, SelectWithNoSocketsIsAnError) {
    SocketSets sets;
    EXPECT_EQ(SelectSockets(sets, 0), SOCKET_ERROR);
    EXPECT_EQ(GetLastSocketError(), WSAEINVAL);
}

TEST(Sockets, DottedAddresses) {
    const struct {
        const char* text;
        uint32_t hostOrder; // INADDR_NONE for "not an address"
    } cases[] = {
        {"127.0.0.1", 0x7F000001},
        {"10.1.2.3", 0x0A010203},
        {"0.0.0.0", 0},
        {"192.168.001.020", 0xC0A80114},
        {"255.255.255.255", 0xFFFFFFFF},
        {"1.2.3", INADDR_NONE},
        {"1.2.3.4.5", INADDR_NONE},
        {"256.1.1.1", INADDR_NONE},
        {"1.2.3.0004", INADDR_NONE},
        {"myhost", INADDR_NONE},
        {"", INADDR_NONE},
        {" 1.2.3.4", INADDR_NONE},
        {"1.2.3.4 ", INADDR_NONE},
        {"1..3.4", INADDR_NONE},
        {"1.2.3.4:5900", INADDR_NONE},
        {"-1.2.3.4", INADDR_NONE},
    };
    for (const auto& c : cases) {
        const uint32_t expected = c.hostOrder == INADDR_NONE ? INADDR_NONE : PeerNetworkOrder(c.hostOrder);
        EXPECT_EQ(ParseDottedAddress(c.text), expected) << c.text;
    }
    EXPECT_EQ(ParseDottedAddress(nullptr), INADDR_NONE);
}

TEST(Sockets, NameLookUp) {
    const std::vector<uint32_t> local = LookUpHost("localhost");
    EXPECT_NE(std::find(local.begin(), local.end(), kLoopback), local.end());
    EXPECT_EQ(LookUpHost("127.0.0.1"), std::vector<uint32_t>{kLoopback});
    EXPECT_TRUE(LookUpHost("no-such-host.invalid").empty());
    EXPECT_TRUE(LookUpHost("").empty());
    EXPECT_TRUE(LookUpHost(std::string(300, 'a').c_str()).empty());
}

TEST(Sockets, AddressesOfBothFamilies) {
    const uint8_t loop6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    std::vector<SocketAddress> v6 = ResolveAddresses("::1");
    ASSERT_EQ(v6.size(), 1u);
    EXPECT_EQ(v6[0].family, AddressFamily::Inet6);
    EXPECT_EQ(std::memcmp(v6[0].bytes, loop6, 16), 0);
    std::vector<SocketAddress> scoped = ResolveAddresses("fe80::1%lo");
    ASSERT_EQ(scoped.size(), 1u);
    EXPECT_EQ(scoped[0].scopeId, PeerLoopbackIndex());
    EXPECT_EQ(scoped[0].bytes[0], 0xFE);
    std::vector<SocketAddress> v4 = ResolveAddresses("127.0.0.1");
    ASSERT_EQ(v4.size(), 1u);
    EXPECT_EQ(v4[0].family, AddressFamily::Inet);
    uint32_t a = 0;
    std::memcpy(&a, v4[0].bytes, 4);
    EXPECT_EQ(a, kLoopback);
    for (const char* bad : {"no-such-host.invalid", "", "[::1]"}) {
        EXPECT_TRUE(ResolveAddresses(bad).empty()) << bad;
        EXPECT_EQ(GetLastSocketError(), WSAHOST_NOT_FOUND) << bad;
    }
}

// A non-blocking connect over IPv6 completes by writability; one to a port nobody listens on
// fails in the exception set and tells why.
TEST(Sockets, Ipv6ConnectOutcomes) {
    uint16_t port = 0;
    const int listener = PeerBind6(true, &port);
    ASSERT_GE(listener, 0);
    SocketAddress loop = ResolveAddresses("::1").at(0);
    Socket s = OpenTcpSocketFor(AddressFamily::Inet6);
    ASSERT_NE(s, INVALID_SOCKET);
    SetNonBlocking(s, true);
    int32_t rc = ConnectSocketTo(s, loop, port);
    EXPECT_TRUE(rc == 0 || GetLastSocketError() == WSAEWOULDBLOCK);
    SocketSets sets;
    sets.write.push_back(s);
    sets.except.push_back(s);
    EXPECT_EQ(SelectSockets(sets, 5000), 1);
    EXPECT_TRUE(InSet(sets.write, s));
    EXPECT_EQ(ConnectFailure(s), 0);
    const int accepted = PeerAccept(listener);
    EXPECT_GE(accepted, 0);
    PeerClose(accepted);
    CloseSocket(s);

    uint16_t closedPort = 0;
    const int holder = PeerBind6(false, &closedPort); // bound, not listening: refuses
    Socket r = OpenTcpSocketFor(AddressFamily::Inet6);
    SetNonBlocking(r, true);
    ConnectSocketTo(r, loop, closedPort);
    SocketSets rsets;
    rsets.write.push_back(r);
    rsets.except.push_back(r);
    EXPECT_EQ(SelectSockets(rsets, 5000), 1);
    EXPECT_TRUE(InSet(rsets.except, r));
    EXPECT_FALSE(InSet(rsets.write, r));
    EXPECT_EQ(ConnectFailure(r), WSAECONNREFUSED);
    CloseSocket(r);
    PeerClose(holder);
    PeerClose(listener);
}

TEST(Sockets, OwnHostName) {
    char name[256] = {};
    ASSERT_EQ(GetOwnHostName(name, sizeof name), 0);
    EXPECT_GT(std::strlen(name), 0u);
    char tiny[1];
    EXPECT_EQ(GetOwnHostName(tiny, sizeof tiny), SOCKET_ERROR);
    EXPECT_EQ(GetLastSocketError(), WSAEFAULT);
}
