// The viewer's own end of a connection that cannot go on (a tunnel given up).
#include "net/connection_end.h"

#include "net/session_state.h"
#include "platform/window/window.h"
#include "shell/shell_state.h"

void CloseConnectionAsLost() {
    if (!SessionState.Active.load(std::memory_order_acquire)) return;
    plat::Socket s = SessionState.Socket.load();
    if (s == plat::INVALID_SOCKET) return;
    // Whoever turns Failed from clear to set closes the socket and reports it.
    int32_t expected = 0;
    if (!SessionState.Failed.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) return;
    plat::CloseSocket(s);
    SessionState.Socket.store(plat::INVALID_SOCKET);
    plat::LParam tag = plat::LParam(SessionState.SessionId.load()) * 256;
    plat::PostWinMessage(MainWindow, WM_NET_EVENT, 1, tag);
}
