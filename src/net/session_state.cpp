// The shared session record and the process-wide counters.
#include "net/session_state.h"

SessionStateRecord SessionState;
int32_t SessionCounter = 27;
std::atomic<int32_t> BytesReceived{0};
std::atomic<int32_t> BytesSent{0};
plat::Thread* WorkerHandle = nullptr;

bool CloseSocketOnce(plat::Socket s) {
    int32_t expected = 0;
    if (!SessionState.Failed.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) return false;
    // Read again after the test-and-set: the worker may have moved the session to the host's
    // next address (holding Failed at 2 meanwhile) since the caller read it.
    plat::Socket now = SessionState.Socket.load();
    plat::CloseSocket(now != plat::INVALID_SOCKET ? now : s);
    return true;
}

void ClearSessionState() {
    SessionState.Active.store(0, std::memory_order_release);
    SessionState.Socket.store(plat::INVALID_SOCKET);
    SessionState.Connected.store(0);
    SessionState.SessionId.store(0);
    SessionState.Failed.store(0);
    SessionState.ReceivedLength = 0;
    SessionState.BufferReleased.store(0);
    SessionState.Request.store(0);
    SessionState.Port = 0;
    for (char& c : SessionState.Host) c = 0;
    SessionState.FailReason.store(0);
    SessionState.WantedBytes.store(0);
    SessionState.AwaitingRelease.store(0);
}
