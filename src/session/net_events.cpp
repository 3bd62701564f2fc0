// The user-interface side of the worker's messages: hands received bytes to the RFB machine or
// the tunnel, and ends the session when the worker reports a failure.
#include "session/net_events.h"

#include <cstring>

#include "config/config.h"
#include "net/buffer_handback.h"
#include "net/session_state.h"
#include "rfb/handshake.h"
#include "rfb/rfb_session.h"
#include "rfb/server_messages.h"
#include "session/session_control.h"
#include "ssh/tunnel.h"

namespace {

// The tag of a held failure report, or -1.
plat::LParam DeferredLoss = -1;

// The tunnel decrypts and parses each chunk from a copy of its own, so that ReceiveBuffer goes
// back to the worker at once and the next chunk is received meanwhile. TunnelReceive is never
// re-entered: a chunk that arrives while it runs (a dialog is up inside it) stays in
// ReceiveBuffer, still held by this thread, and is taken once TunnelReceive has returned.
uint8_t TunnelChunk[kReceiveBufferSize];
bool TunnelBusy = false;
plat::LParam WaitingChunk = -1; // tag of the chunk left in ReceiveBuffer meanwhile, or -1

bool FromThisSession(plat::LParam lParam) {
    return int32_t(lParam >> 8) == SessionState.SessionId.load();
}

void Release() {
    HandBackReceiveBuffer(SessionState.BufferReleased);
}

// The session of a waiting chunk is still going: its bytes are to be taken.
bool SessionGoesOn() {
    return SessionState.Active.load(std::memory_order_acquire) &&
           !SessionState.Failed.load(std::memory_order_acquire) &&
           SessionState.Connected.load(std::memory_order_acquire);
}

void TakeTunnelChunk(plat::LParam tag) {
    if (TunnelBusy) {
        WaitingChunk = tag; // the buffer stays held until TunnelReceive returns
        return;
    }
    TunnelBusy = true;
    for (;;) {
        int32_t n = SessionState.ReceivedLength;
        if (n < 0 || n > kReceiveLimit) n = 0;
        std::memcpy(TunnelChunk, SessionState.ReceiveBuffer, size_t(n));
        Release();
        TunnelReceive(TunnelChunk, n);
        if (WaitingChunk < 0) break;
        plat::LParam waiting = WaitingChunk;
        WaitingChunk = -1;
        // A later session, or a release meanwhile, means the buffer is no longer this chunk's.
        if (!FromThisSession(waiting) || SessionState.BufferReleased.load(std::memory_order_acquire)) break;
        if (!SessionGoesOn()) {
            Release();
            break;
        }
    }
    TunnelBusy = false;
}

void TakeBytes(plat::LParam tag) {
    if (!SessionState.Connected.load(std::memory_order_acquire) ||
        SessionState.BufferReleased.load(std::memory_order_acquire)) {
        Release();
        return;
    }
    if (!Config.Ssh2) {
        // RfbReceive releases the buffer itself once it has copied the bytes.
        RfbReceive(SessionState.ReceiveBuffer, SessionState.ReceivedLength, SessionState.BufferReleased);
        return;
    }
    TakeTunnelChunk(tag);
}

void ConnectionLost() {
    if (!SessionState.Active.load(std::memory_order_acquire)) {
        Release();
        return;
    }
    plat::Socket s = SessionState.Socket.load();
    if (s != plat::INVALID_SOCKET) {
        CloseSocketOnce(s);
        SessionState.Socket.store(plat::INVALID_SOCKET);
    }
    ReleaseDecoderState();
    HandleConnectionLost();
    SessionState.Active.store(0, std::memory_order_release);
}

} // namespace

plat::LResult NetEventHandler(plat::Hwnd, uint32_t, plat::WParam wParam, plat::LParam lParam) {
    if (!FromThisSession(lParam)) return 0;
    if (wParam == 1 && RfbSession.StepRunning && SessionState.Active.load(std::memory_order_acquire))
        DeferredLoss = lParam;
    else if (wParam == 1)
        ConnectionLost();
    else if (wParam == 0)
        TakeBytes(lParam);
    else
        Release();
    return 0;
}

plat::LResult NetConnectedHandler(plat::Hwnd, uint32_t, plat::WParam, plat::LParam lParam) {
    if (!FromThisSession(lParam) || !SessionState.Active.load(std::memory_order_acquire) ||
        SessionState.Failed.load(std::memory_order_acquire))
        return 0;
    SessionState.Connected.store(1, std::memory_order_release);
    MarkSessionEstablished();
    return 0;
}

void RunDeferredNetEvents() {
    if (DeferredLoss < 0) return;
    plat::LParam tag = DeferredLoss;
    DeferredLoss = -1;
    if (FromThisSession(tag)) ConnectionLost();
}
