// The whole session's stage: the network tests' stand-in window with the worker's messages routed
// to the session's handlers, the surface, and every session record back to program start.
#pragma once

#include "net/net_test_support.h"
#include "rfb/handshake.h"
#include "rfb/rfb_session.h"
#include "session/bind_hooks.h"
#include "session/net_events.h"
#include "session/session_control.h"
#include "surface/frame_surface.h"
#include "surface/status_lines.h"

namespace sesstest {

inline plat::LResult RouteNetMessage(plat::Hwnd window, uint32_t message, plat::WParam wParam,
                                     plat::LParam lParam) {
    if (message == WM_NET_EVENT) return NetEventHandler(window, message, wParam, lParam);
    return NetConnectedHandler(window, message, wParam, lParam);
}

// The stand-in window routing to the session's handlers, and the surface at its start size.
inline void EnsureStage() {
    nettest::NetMessageRoute = RouteNetMessage;
    BindSessionHooks(); // again, should a test have bound stand-ins
    static bool ready = false;
    if (ready) return;
    ready = true;
    nettest::EnsureStage();
    CreateSurface(nullptr, 800, 600);
}

// Session-wide state back to program start.
inline void ResetSessionWorld() {
    EnsureStage();
    nettest::ResetNetWorld();
    RfbResetSession();
    RfbSession.UpdateRequestDue = 0;
    StatusLineNumber = 1;
}

// The world of one handshake: a session whose connection has just come up.
inline void FreshHandshake() {
    ResetSessionWorld();
    RfbResetSession();
    RfbSession.State = RfbState::AwaitVersion;
}

} // namespace sesstest
