// The worker loop, driven round by round on this thread against loopback peers.
#include "net/buffer_handback.h"
#include "net/net_test_support.h"
#include "net/receive_wanted.h"

#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

struct Posted {
    uint32_t message;
    plat::WParam wParam;
    plat::LParam lParam;
};

class Worker : public testing::Test {
  protected:
    void SetUp() override { nettest::ResetNetWorld(); }
    void TearDown() override { nettest::ResetNetWorld(); }

    // Runs worker rounds until a message for the main window is posted (at most `rounds`).
    bool RoundsUntilPost(Posted& out, int rounds = 40) {
        for (int i = 0; i < rounds; ++i) {
            NetworkWorkerRound();
            plat::Message msg;
            while (plat::PeekMessage(msg)) {
                if (msg.message == WM_NET_EVENT || msg.message == WM_NET_CONNECTED) {
                    out = {msg.message, msg.wParam, msg.lParam};
                    return true;
                }
                plat::DispatchMessage(msg);
            }
        }
        return false;
    }
    void Request(const char* host, int32_t port) {
        ASSERT_EQ(SessionState.Active.load(), 0);
        nettest::RequestForWorker(host, port);
        tag = plat::LParam(SessionState.SessionId.load()) * 256;
    }
    // A session connected to server: the worker's connect reported, the peer's end accepted.
    int ConnectedPeer(nettest::Listener& server) {
        Request("127.0.0.1", server.port);
        Posted p;
        EXPECT_TRUE(RoundsUntilPost(p));
        return server.Accept();
    }
    plat::LParam tag = 0;
};

TEST_F(Worker, IdleWithoutSession) {
    Posted p;
    EXPECT_FALSE(RoundsUntilPost(p, 2));
}

TEST_F(Worker, ConnectsReceivesAndSeesTheClose) {
    nettest::Listener server;
    Request("127.0.0.1", server.port);
    Posted p;
    ASSERT_TRUE(RoundsUntilPost(p));
    EXPECT_EQ(p.message, WM_NET_CONNECTED);
    EXPECT_EQ(p.lParam, tag);
    EXPECT_EQ(SessionState.Connected.load(), 1);
    EXPECT_EQ(SessionState.BufferReleased.load(), 1);
    EXPECT_EQ(SessionState.Request.load(), 0);

    int peer = server.Accept();
    ASSERT_GE(peer, 0);
    ASSERT_EQ(::write(peer, "RFB 003.008\n", 12), 12);
    int32_t before = BytesReceived.load();
    ASSERT_TRUE(RoundsUntilPost(p));
    EXPECT_EQ(p.message, WM_NET_EVENT);
    EXPECT_EQ(p.wParam, 0u);
    EXPECT_EQ(p.lParam, tag);
    EXPECT_EQ(SessionState.ReceivedLength, 12);
    EXPECT_EQ(std::memcmp(SessionState.ReceiveBuffer, "RFB 003.008\n", 12), 0);
    EXPECT_EQ(SessionState.BufferReleased.load(), 0);
    EXPECT_EQ(BytesReceived.load() - before, 12);

    // While the buffer is held nothing more is received.
    ASSERT_EQ(::write(peer, "more", 4), 4);
    EXPECT_FALSE(RoundsUntilPost(p, 2));
    SessionState.BufferReleased.store(1);
    ASSERT_TRUE(RoundsUntilPost(p));
    EXPECT_EQ(p.wParam, 0u);
    EXPECT_EQ(SessionState.ReceivedLength, 4);

    SessionState.BufferReleased.store(1);
    ::close(peer);
    ASSERT_TRUE(RoundsUntilPost(p));
    EXPECT_EQ(p.message, WM_NET_EVENT);
    EXPECT_EQ(p.wParam, 1u);
    EXPECT_EQ(SessionState.Failed.load(), 1);
    EXPECT_EQ(SessionState.Socket.load(), plat::INVALID_SOCKET);
    // Once failed, nothing more is posted for the session.
    EXPECT_FALSE(RoundsUntilPost(p, 2));
}

// The parser's need: with 100 bytes wanted, 60 waiting are not reported; the chunk comes once
// all 100 are there. A need of nothing reports the next byte.
TEST_F(Worker, AChunkWaitsForTheBytesTheParserWants) {
    nettest::Listener server;
    const int peer = ConnectedPeer(server);
    ASSERT_GE(peer, 0);
    Posted p;
    WantReceiveBytes(100);
    std::vector<uint8_t> data(100, 0x42);
    ASSERT_EQ(::write(peer, data.data(), 60), 60);
    const int ours = int(SessionState.Socket.load());
    for (int i = 0; i < 10000 && nettest::Pending(ours) < 60; ++i) plat::SleepMs(1);
    ASSERT_EQ(nettest::Pending(ours), 60);
    ASSERT_EQ(::write(peer, data.data(), 40), 40);
    ASSERT_TRUE(RoundsUntilPost(p));
    EXPECT_EQ(p.wParam, 0u);
    EXPECT_EQ(SessionState.ReceivedLength, 100);

    // Until the RFB machine has stepped over the chunk its need is unknown: any byte will do.
    EXPECT_EQ(SessionState.WantedBytes.load(), kWantUnknown);
    WantReceiveBytes(0);
    SessionState.BufferReleased.store(1);
    ASSERT_EQ(::write(peer, "z", 1), 1);
    ASSERT_TRUE(RoundsUntilPost(p));
    EXPECT_EQ(SessionState.ReceivedLength, 1);

    // A need said after the mark was set (while the select waited) is above it: the readiness
    // the select saw is not enough to receive; the next mark is.
    SessionState.BufferReleased.store(1);
    ApplyWantedBytes(SessionState.Socket.load());
    EXPECT_FALSE(MarkBelowWant());
    WantReceiveBytes(300);
    EXPECT_TRUE(MarkBelowWant());
    ApplyWantedBytes(SessionState.Socket.load());
    EXPECT_FALSE(MarkBelowWant());
    WantReceiveBytes(20);
    EXPECT_FALSE(MarkBelowWant());
    ::close(peer);
}

// The worker waits on its socket while the buffer is held; bytes that arrive meanwhile make it
// wait for the hand-back, which then wakes it (here a wait without limit that only the wake
// ends), and they are the next chunk.
TEST_F(Worker, BytesArrivingWhileTheBufferIsHeldAreTakenAtTheHandBack) {
    nettest::Listener server;
    const int peer = ConnectedPeer(server);
    ASSERT_GE(peer, 0);
    Posted p;
    ASSERT_EQ(::write(peer, "a", 1), 1);
    ASSERT_TRUE(RoundsUntilPost(p));
    ASSERT_EQ(SessionState.BufferReleased.load(), 0);

    ASSERT_EQ(::write(peer, "bc", 2), 2);
    const int ours = int(SessionState.Socket.load());
    for (int i = 0; i < 10000 && nettest::Pending(ours) < 2; ++i) plat::SleepMs(1);
    ASSERT_EQ(nettest::Pending(ours), 2);
    EXPECT_FALSE(RoundsUntilPost(p, 1));
    EXPECT_EQ(SessionState.AwaitingRelease.load(), 1);

    nettest::Listener quiet; // nobody connects: only the wake ends a wait on it
    plat::SocketSets wake;
    wake.read = {plat::Socket(quiet.fd)};
    wake.wakeable = true;
    plat::SelectSockets(wake, 0); // a wake left by earlier calls
    std::atomic<int32_t> copy{0}; // the tunnel's decrypted copy: not what the worker waits for
    HandBackReceiveBuffer(copy);
    EXPECT_EQ(SessionState.AwaitingRelease.load(), 1);
    HandBackReceiveBuffer(SessionState.BufferReleased);
    EXPECT_EQ(SessionState.AwaitingRelease.load(), 0);
    wake.read = {plat::Socket(quiet.fd)};
    EXPECT_EQ(plat::SelectSockets(wake, -1), 0);
    ASSERT_TRUE(RoundsUntilPost(p));
    EXPECT_EQ(SessionState.ReceivedLength, 2);
    EXPECT_EQ(std::memcmp(SessionState.ReceiveBuffer, "bc", 2), 0);
    ::close(peer);
}

// A smaller need than before wakes a worker that may be waiting for the larger one (here a wait
// without limit on a quiet socket, which only the wake ends); needs are held to 0 ..
// kMostWantedBytes.
TEST_F(Worker, ASmallerNeedWakesTheWorkersWait) {
    nettest::Listener server;
    const int peer = ConnectedPeer(server);
    ASSERT_GE(peer, 0);
    WantReceiveBytes(int64_t(1) << 40);
    EXPECT_EQ(SessionState.WantedBytes.load(), kMostWantedBytes);
    plat::SocketSets drain;
    drain.read = {SessionState.Socket.load()};
    drain.wakeable = true;
    plat::SelectSockets(drain, 0); // a wake left by earlier calls
    WantReceiveBytes(10);
    plat::SocketSets sets;
    sets.read = {SessionState.Socket.load()};
    sets.wakeable = true;
    EXPECT_EQ(plat::SelectSockets(sets, -1), 0);
    WantReceiveBytes(-7);
    EXPECT_EQ(SessionState.WantedBytes.load(), 0);
    ::close(peer);
}

TEST_F(Worker, RefusedConnectionFails) {
    Request("127.0.0.1", nettest::ClosedPort());
    Posted p;
    ASSERT_TRUE(RoundsUntilPost(p));
    EXPECT_EQ(p.message, WM_NET_EVENT);
    EXPECT_EQ(p.wParam, 1u);
    EXPECT_EQ(p.lParam, tag);
    EXPECT_EQ(SessionState.Failed.load(), 1);
    EXPECT_EQ(SessionState.Connected.load(), 0);
    EXPECT_EQ(SessionState.Socket.load(), plat::INVALID_SOCKET);
}

TEST_F(Worker, UnknownHostAndBadPortFail) {
    struct Target {
        const char* host;
        int32_t port;
    };
    const Target targets[] = {{"no-such-host.invalid", 5900}, {"127.0.0.1", 70000}, {"127.0.0.1", 0}};
    for (const Target& t : targets) {
        nettest::ResetNetWorld();
        Request(t.host, t.port);
        Posted p;
        ASSERT_TRUE(RoundsUntilPost(p)) << t.host << ":" << t.port;
        EXPECT_EQ(p.message, WM_NET_EVENT);
        EXPECT_EQ(p.wParam, 1u);
        EXPECT_EQ(SessionState.Socket.load(), plat::INVALID_SOCKET);
    }
}

TEST_F(Worker, NameIsResolved) {
    nettest::Listener server;
    Request("localhost", server.port);
    Posted p;
    ASSERT_TRUE(RoundsUntilPost(p));
    EXPECT_EQ(p.message, WM_NET_CONNECTED);
}

TEST_F(Worker, AChunkNeverFillsTheLastByte) {
    nettest::Listener server;
    Request("127.0.0.1", server.port);
    Posted p;
    ASSERT_TRUE(RoundsUntilPost(p));
    int peer = server.Accept();
    std::vector<uint8_t> data(kReceiveBufferSize + 4096, 0xA5);
    SessionState.ReceiveBuffer[kReceiveBufferSize - 1] = 0x5A;
    std::thread writer([&] {
        size_t done = 0;
        while (done < data.size()) {
            ssize_t n = ::write(peer, data.data() + done, data.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
    });
    int64_t total = 0;
    while (total < int64_t(data.size())) {
        ASSERT_TRUE(RoundsUntilPost(p));
        ASSERT_EQ(p.wParam, 0u);
        ASSERT_GE(SessionState.ReceivedLength, 1);
        ASSERT_LE(SessionState.ReceivedLength, kReceiveLimit);
        ASSERT_EQ(SessionState.ReceiveBuffer[kReceiveBufferSize - 1], 0x5A);
        total += SessionState.ReceivedLength;
        SessionState.BufferReleased.store(1);
    }
    writer.join();
    EXPECT_EQ(total, int64_t(data.size()));
    ::close(peer);
}

TEST_F(Worker, ANewSessionIgnoresTheOldSocket) {
    nettest::Listener server;
    Request("127.0.0.1", server.port);
    Posted p;
    ASSERT_TRUE(RoundsUntilPost(p));
    int peer = server.Accept();
    EXPECT_EQ(nettest::CloseForWorker(), 0);
    ASSERT_EQ(::write(peer, "late", 4), 4);
    nettest::Listener second;
    Request("127.0.0.1", second.port);
    ASSERT_TRUE(RoundsUntilPost(p));
    EXPECT_EQ(p.message, WM_NET_CONNECTED);
    EXPECT_EQ(p.lParam, tag);
    ::close(peer);
}

// The worker forgets its receive mark as it opens each session's connection (the user-interface
// thread no longer clears the worker's own fields): a new socket that has the old one's number
// still gets the mark the parser wants.
TEST_F(Worker, ANewSocketWithTheOldNumberGetsItsMark) {
    nettest::Listener server;
    nettest::Listener second; // before the first socket closes, so that its number is free next
    const int peer = ConnectedPeer(server);
    ASSERT_GE(peer, 0);
    const plat::Socket first = SessionState.Socket.load();
    WantReceiveBytes(300);
    ApplyWantedBytes(first);
    EXPECT_EQ(nettest::ReceiveMark(int(first)), 300);
    EXPECT_EQ(nettest::CloseForWorker(), 0);
    Request("127.0.0.1", second.port);
    Posted p;
    ASSERT_TRUE(RoundsUntilPost(p));
    ASSERT_EQ(p.message, WM_NET_CONNECTED);
    ASSERT_EQ(SessionState.Socket.load(), first) << "the fixture needs the number reused";
    EXPECT_EQ(nettest::ReceiveMark(int(first)), 1);
    WantReceiveBytes(300);
    ApplyWantedBytes(first);
    EXPECT_EQ(nettest::ReceiveMark(int(first)), 300);
    EXPECT_FALSE(MarkBelowWant());
    ::close(peer);
}

// The worker on its own thread ends when asked, also while it waits on a connected session's
// socket (the stop wakes that wait), and a new one starts after it.
TEST_F(Worker, TheThreadEndsWhenAskedAndStartsAgain) {
    nettest::Listener server;
    Request("127.0.0.1", server.port);
    ASSERT_NE(StartNetworkWorker(), nullptr);
    const int peer = server.Accept();
    ASSERT_GE(peer, 0);
    for (int i = 0; i < 10000 && !SessionState.Connected.load(); ++i) plat::SleepMs(1);
    ASSERT_EQ(SessionState.Connected.load(), 1);
    EXPECT_TRUE(StopNetworkWorker());
    EXPECT_EQ(WorkerHandle, nullptr);
    EXPECT_TRUE(StopNetworkWorker()); // nothing left to stop
    ASSERT_NE(StartNetworkWorker(), nullptr);
    EXPECT_TRUE(StopNetworkWorker());
    ::close(peer);
}

} // namespace
