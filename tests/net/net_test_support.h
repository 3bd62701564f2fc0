// Helpers of the session tests: a headless screen with a stand-in main window that routes the
// worker's messages to their handlers, captured status lines, and loopback peers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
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
#include "rfb/handshake.h"
#include "rfb/rfb_session.h"
#include "session/net_events.h"
#include "session/session_control.h"
#include "shell/session_flags.h"
#include "shell/shell_state.h"
#include "surface/frame_surface.h"
#include "surface/status_lines.h"

namespace nettest {

inline plat::LResult StandInProc(plat::Hwnd window, uint32_t message, plat::WParam wParam,
                                 plat::LParam lParam) {
    if (message == WM_NET_EVENT) return NetEventHandler(window, message, wParam, lParam);
    if (message == WM_NET_CONNECTED) return NetConnectedHandler(window, message, wParam, lParam);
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
    CreateSurface(nullptr, 800, 600);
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

// Session-wide state back to program start.
inline void ResetSessionWorld() {
    EnsureStage();
    if (SessionState.Socket.load() != plat::INVALID_SOCKET) plat::CloseSocket(SessionState.Socket.load());
    ClearSessionState();
    DrainMessages();
    ResetSessionFlagsForTest();
    ApplyConfigDefaults();
    RfbResetSession();
    RfbSession.UpdateRequestDue = 0;
    StatusLineNumber = 1;
    ModalActive = 0;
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

// A peer on its own thread: accepts one connection, then for each turn writes its bytes and
// reads exactly `expect` bytes of the client's into *received; closes the connection at the end.
struct ServerTurn {
    std::vector<uint8_t> send;
    size_t expect = 0;
};
std::thread PlayServer(Listener& listener, std::vector<ServerTurn> turns, std::vector<uint8_t>* received);

} // namespace nettest
