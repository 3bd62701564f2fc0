// The raw send path's stage: a non-blocking client socket made with the platform's calls on a
// real loopback connection, the peer's end, and failed sends counted instead of ending the program.
#pragma once

#include "net/net_test_support.h"
#include "platform/system/system.h"

// POSIX after the platform's headers, whose names its macros would otherwise hide.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

namespace sendtest {

inline std::atomic<int32_t> FailedSends{0};
inline void CountFailure() {
    FailedSends.fetch_add(1);
}

class SendRawTest : public testing::Test {
  protected:
    void SetUp() override {
        nettest::ResetNetWorld();
        FailedSends = 0;
        SendFailureHookForTest = CountFailure;
        // A non-blocking client socket made with the platform's calls, as the worker makes it.
        plat::Socket s = plat::OpenTcpSocket();
        ASSERT_NE(s, plat::INVALID_SOCKET);
        plat::SetNonBlocking(s, true);
        plat::ConnectSocket(s, plat::ParseDottedAddress("127.0.0.1"), server.port);
        peer = server.Accept();
        ASSERT_GE(peer, 0);
        SessionState.Socket.store(s);
        SessionState.Active.store(1);
        SessionState.Connected.store(1);
    }
    void TearDown() override {
        SendFailureHookForTest = nullptr;
        SendStallMs = kSendStallMs;
        if (peer >= 0) ::close(peer);
        nettest::ResetNetWorld();
    }
    // Whether the client socket would block on a send now.
    bool SocketFull() {
        pollfd p{int(SessionState.Socket.load()), POLLOUT, 0};
        return ::poll(&p, 1, 0) == 0;
    }
    nettest::Listener server;
    int peer = -1;
};

// More than the send and receive buffers of a loopback connection can hold together.
constexpr size_t kMoreThanSocketsHold = 24 << 20;

inline std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + i / 251);
    return v;
}

} // namespace sendtest
