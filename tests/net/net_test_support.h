// Helpers of the network tests and of the tests of the folders above: a headless screen with a
// stand-in main window, captured sends and status lines, and loopback peers. The stand-in window
// hands the worker's messages to NetMessageRoute when a higher folder's fixture sets one (the
// session tests route them to the session's handlers); otherwise they are dropped.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "config/config.h"
#include "config/options.h"
#include "net/send.h"
#include "net/session_state.h"
#include "platform/backend/backend.h"
#include "platform/base/text.h"
#include "platform/window/window.h"
#include "shell/session_flags.h"
#include "shell/shell_state.h"

namespace nettest {

// Where the stand-in window sends WM_NET_EVENT and WM_NET_CONNECTED (null: nowhere).
inline plat::LResult (*NetMessageRoute)(plat::Hwnd, uint32_t, plat::WParam, plat::LParam) = nullptr;

inline plat::LResult StandInProc(plat::Hwnd window, uint32_t message, plat::WParam wParam,
                                 plat::LParam lParam) {
    if ((message == WM_NET_EVENT || message == WM_NET_CONNECTED) && NetMessageRoute)
        return NetMessageRoute(window, message, wParam, lParam);
    return plat::DefaultWindowProc(window, message, wParam, lParam);
}

// The headless screen and one stand-in window serving as main and client window.
inline void EnsureStage() {
    static bool ready = false;
    if (ready) return;
    ready = true;
    plat::BackendOptions options;
    options.kind = plat::BackendKind::Headless;
    plat::StartBackend(options);
    plat::WindowClass cls;
    cls.name = u"SessionTestWnd";
    cls.proc = StandInProc;
    plat::RegisterWindowClass(cls);
    MainWindow = plat::CreateWin(u"SessionTestWnd", u"", plat::WS_VISIBLE, 0, 0, 480, 640, nullptr, 0);
    ClientWindow = MainWindow;
}

// Every posted message that is waiting, dispatched.
inline void DrainMessages() {
    plat::Message msg;
    while (plat::PeekMessage(msg)) plat::DispatchMessage(msg);
}

// Sends go to this list while a test holds a SendCapture.
inline std::vector<uint8_t>& Sent() {
    static std::vector<uint8_t> sent;
    return sent;
}
inline void CaptureSink(const uint8_t* bytes, int32_t count) {
    Sent().insert(Sent().end(), bytes, bytes + count);
}
struct SendCapture {
    SendCapture() {
        Sent().clear();
        SendToServerSinkForTest = CaptureSink;
    }
    ~SendCapture() { SendToServerSinkForTest = nullptr; }
};

// Status lines and message boxes as written to stderr while a test holds a StderrCapture.
struct StderrCapture {
    StderrCapture() {
        Options.statusToStderr = true;
        testing::internal::CaptureStderr();
    }
    std::string Take() {
        Options.statusToStderr = false;
        taken = true;
        return testing::internal::GetCapturedStderr();
    }
    ~StderrCapture() {
        if (!taken) Take();
    }
    bool taken = false;
};
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The network's state back to program start: no socket, the session record, the flags and the
// settings cleared, nothing posted.
inline void ResetNetWorld() {
    EnsureStage();
    if (SessionState.Socket.load() != plat::INVALID_SOCKET) plat::CloseSocket(SessionState.Socket.load());
    ClearSessionState();
    DrainMessages();
    ResetSessionFlagsForTest();
    ApplyConfigDefaults();
    ModalActive = 0;
}

// A connect request as session control hands it to the worker: the record cleared, the next
// session id, host and port, the request, and Active last.
inline void RequestForWorker(const char* host, int32_t port) {
    ClearSessionState();
    SessionState.SessionId.store(SessionCounter);
    if (++SessionCounter > 255) SessionCounter = 0;
    std::snprintf(SessionState.Host, sizeof SessionState.Host, "%s", host);
    SessionState.Port = port;
    SessionState.Request.store(kConnectRequest);
    SessionState.Active.store(1, std::memory_order_release);
}

// The session's connection ended from this side as session control ends it: -1 without a socket.
inline int32_t CloseForWorker() {
    plat::Socket s = SessionState.Socket.load();
    if (s == plat::INVALID_SOCKET) return -1;
    CloseSocketOnce(s);
    SessionState.Socket.store(plat::INVALID_SOCKET);
    SessionState.Active.store(0, std::memory_order_release);
    return 0;
}

// A listening TCP socket on 127.0.0.1 with a kernel-chosen port (loopback.cpp).
struct Listener {
    int fd = -1;
    uint16_t port = 0;
    Listener();
    ~Listener();
    int Accept();
};
// A port with nobody listening on it.
uint16_t ClosedPort();
// Bytes waiting to be received on descriptor fd (FIONREAD), or -1.
long Pending(int fd);
// The socket's receive low-water mark, or -1.
int ReceiveMark(int fd);

// A peer on its own thread: accepts one connection, then for each turn writes its bytes and
// reads exactly `expect` bytes of the client's into *received; closes the connection at the end.
struct ServerTurn {
    std::vector<uint8_t> send;
    size_t expect = 0;
};
std::thread PlayServer(Listener& listener, std::vector<ServerTurn> turns, std::vector<uint8_t>* received);

} // namespace nettest
