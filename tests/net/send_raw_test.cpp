// The raw send path on a real loopback connection: a full socket buffer is waited out, and a
// stalled or broken connection ends the program.
#include "net/send_raw_fixture.h"

namespace {

using sendtest::FailedSends;
using sendtest::kMoreThanSocketsHold;
using sendtest::Pattern;
using sendtest::SendRawTest;

TEST_F(SendRawTest, FullSocketIsWaitedOut) {
    std::vector<uint8_t> data = Pattern(kMoreThanSocketsHold);
    std::atomic<bool> sawFull{false};
    std::atomic<bool> sending{true};
    std::vector<uint8_t> received;
    std::thread reader([&] {
        // Start reading only once the sender has filled the socket and must wait.
        while (sending && !SocketFull()) plat::SleepMs(5);
        sawFull = SocketFull();
        uint8_t buf[65536];
        while (received.size() < data.size()) {
            ssize_t n = ::read(peer, buf, sizeof buf);
            if (n <= 0) break;
            received.insert(received.end(), buf, buf + n);
        }
    });
    int32_t before = BytesSent.load();
    SendRaw(data.data(), int32_t(data.size()));
    sending = false;
    reader.join();
    EXPECT_TRUE(sawFull.load());
    EXPECT_EQ(FailedSends.load(), 0);
    EXPECT_EQ(BytesSent.load() - before, int32_t(data.size()));
    EXPECT_EQ(received, data);
}

TEST_F(SendRawTest, StalledPeerEndsTheProgram) {
    SendStallMs = 300;
    std::vector<uint8_t> data = Pattern(kMoreThanSocketsHold); // nobody reads
    SendRaw(data.data(), int32_t(data.size()));
    EXPECT_EQ(FailedSends.load(), 1);
}

TEST_F(SendRawTest, BrokenConnectionEndsTheProgram) {
    linger hard{1, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(peer); // reset
    peer = -1;
    plat::SleepMs(50);
    std::vector<uint8_t> data = Pattern(1024);
    for (int i = 0; i < 4 && FailedSends.load() == 0; ++i) SendRaw(data.data(), int32_t(data.size()));
    EXPECT_EQ(FailedSends.load(), 1);
}

TEST_F(SendRawTest, NoSocketCountsAndSendsNothing) {
    plat::CloseSocket(SessionState.Socket.load());
    SessionState.Socket.store(plat::INVALID_SOCKET);
    int32_t before = BytesSent.load();
    const uint8_t bytes[3] = {1, 2, 3};
    SendRaw(bytes, 3);
    EXPECT_EQ(BytesSent.load() - before, 3);
    EXPECT_EQ(FailedSends.load(), 0);
}

TEST_F(SendRawTest, WhenConnectedDropsOutsideAConnection) {
    const uint8_t bytes[4] = {9, 8, 7, 6};
    SessionState.Connected.store(0);
    int32_t before = BytesSent.load();
    SendRawWhenConnected(bytes, 4);
    EXPECT_EQ(BytesSent.load(), before);
    SessionState.Connected.store(1);
    SendRawWhenConnected(bytes, 4);
    uint8_t got[4] = {};
    ASSERT_EQ(::read(peer, got, 4), 4);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 4), std::vector<uint8_t>(bytes, bytes + 4));
}

} // namespace
