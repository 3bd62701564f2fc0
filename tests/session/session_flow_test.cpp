// A whole direct session against a scripted peer on loopback: the worker's rounds, the message
// handlers, the handshake, the timer's update request and the server's close.
#include <gtest/gtest.h>

#include <string>

#include "session/session_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const char* s) {
    return Bytes(s, s + std::char_traits<char>::length(s));
}

class SessionFlow : public testing::Test {
  protected:
    void SetUp() override { sesstest::ResetSessionWorld(); }
    void TearDown() override { sesstest::ResetSessionWorld(); }
    // Worker rounds and message dispatch until done() or the rounds run out.
    template <typename F> bool Until(F done, int rounds = 200) {
        for (int i = 0; i < rounds && !done(); ++i) {
            NetworkWorkerRound();
            nettest::DrainMessages();
        }
        return done();
    }
};

TEST_F(SessionFlow, DirectSessionFromConnectToServerClose) {
    nettest::Listener server;
    Bytes init = {0x01, 0x00, 0x00, 0xC0, 32, 24, 0, 1, 0, 255, 0, 255,
                  0,    255,  16,   8,    0,  0,  0, 0, 0, 0,   0, 4};
    for (char c : std::string("desk")) init.push_back(uint8_t(c));
    Bytes received;
    std::thread peer = nettest::PlayServer(server,
                                           {
                                               {Text("RFB 003.008\n"), 12},
                                               {{1, 1}, 1},
                                               {{0, 0, 0, 0}, 1},
                                               {init, 56}, // SetPixelFormat, SetEncodings
                                               {{}, 10},
                                           },
                                           &received);
    plat::CopyToField(Config.Host, kHostCapacity,
                      plat::AnsiToUtf16("127.0.0.1:" + std::to_string(server.port)));
    ConnectRequested = 1;
    ConnectCheckPending = 1;
    nettest::StderrCapture err;
    TimerTick(MainWindow, plat::WM_TIMER, 1, 0);
    EXPECT_TRUE(Until([] { return RfbSession.State == RfbState::Running; }));
    EXPECT_EQ(RfbSession.FramebufferWidth, 256);
    EXPECT_EQ(RfbSession.FramebufferHeight, 192);
    EXPECT_EQ(RfbSession.UpdateRequestDue, 1);
    EXPECT_EQ(InputBlocked, 0);
    TimerTick(MainWindow, plat::WM_TIMER, 1, 0); // the first update request
    EXPECT_TRUE(Until([] { return SessionState.Active.load() == 0; }));
    peer.join();
    std::string out = err.Take();

    Bytes expected = Text("RFB 003.008\n");
    expected.push_back(1); // security None
    expected.push_back(1); // ClientInit, shared
    Bytes setup = {0, 0, 0, 0, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 8, 0, 0, 0, 1, 0, 0,
                   0, 16, 0, 0, 0, 6, 0, 0, 0, 5, 0, 0, 0, 0,
                   // the desktop-size pseudo-encodings: -308, -223; then the extended clipboard
                   0xFF, 0xFF, 0xFE, 0xCC, 0xFF, 0xFF, 0xFF, 0x21, 0xC0, 0xA1, 0xE5, 0xCE};
    expected.insert(expected.end(), setup.begin(), setup.end());
    Bytes request = {3, 1, 0, 0, 0, 0, 0x01, 0x00, 0x00, 0xC0};
    expected.insert(expected.end(), request.begin(), request.end());
    EXPECT_EQ(received, expected);

    for (const char* line : {"Connect request", "Please wait on network", "TCP session established",
                             "VNC auth none", "message box \"Warning\": Server has closed the session"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_NE(out.find("Connects to 127.0.0.1:" + std::to_string(server.port)), std::string::npos) << out;
    EXPECT_EQ(SessionEstablished, 0);
    EXPECT_EQ(SessionInProgress, 0);
    EXPECT_EQ(SessionState.Socket.load(), plat::INVALID_SOCKET);
}

TEST_F(SessionFlow, RefusedConnectionEndsWithoutReconnect) {
    Config.AutoReconnect = 1;
    plat::CopyToField(Config.Host, kHostCapacity,
                      plat::AnsiToUtf16("127.0.0.1:" + std::to_string(nettest::ClosedPort())));
    ConnectRequested = 1;
    ConnectCheckPending = 1;
    nettest::StderrCapture err;
    TimerTick(MainWindow, plat::WM_TIMER, 1, 0);
    EXPECT_TRUE(Until([] { return SessionState.Active.load() == 0; }));
    TimerTick(MainWindow, plat::WM_TIMER, 1, 0);
    std::string out = err.Take();
    EXPECT_NE(out.find("Could not create a connection"), std::string::npos) << out;
    EXPECT_EQ(out.find("message box"), std::string::npos) << out;
    EXPECT_EQ(SessionState.Active.load(), 0); // not retried
}

} // namespace
