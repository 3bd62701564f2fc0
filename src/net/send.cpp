// The send path: SendToServer picks the tunnel or the socket; SendRaw writes to the socket.
#include "net/send.h"

#include "net/session_state.h"
#include "platform/sockets/sockets.h"
#include "platform/system/system.h"
#include "platform/window/window.h"
#include "shell/hooks.h"
#include "shell/shell_state.h"

SendSink SendToServerSinkForTest = nullptr;
SendFailureHook SendFailureHookForTest = nullptr;
int32_t SendStallMs = kSendStallMs;

namespace {

// A send that cannot be completed ends the program through the normal exit sequence; sends
// that fail after that (the exit sequence is under way) change nothing more.
void EndProgramAfterFailedSend() {
    if (SendFailureHookForTest) {
        SendFailureHookForTest();
        return;
    }
    static bool ending = false;
    if (ending) return;
    ending = true;
    if (MainWindow && plat::IsWindowAlive(MainWindow)) plat::DestroyWin(MainWindow);
}

// Waits until the socket can take more bytes, at most timeoutMs. false: error or time-out.
bool WaitWritable(plat::Socket s, int32_t timeoutMs) {
    plat::SocketSets sets;
    sets.write.push_back(s);
    sets.except.push_back(s);
    int32_t ready = plat::SelectSockets(sets, timeoutMs);
    if (ready <= 0) return false;
    return !plat::InSet(sets.except, s) && plat::InSet(sets.write, s);
}

} // namespace

void SendRaw(const uint8_t* bytes, int32_t count) {
    BytesSent.fetch_add(count);
    plat::Socket s = SessionState.Socket.load();
    if (s == plat::INVALID_SOCKET || count <= 0) return;

    // A full socket buffer is waited out; the stall is measured from the last progress.
    int32_t sent = 0;
    uint32_t progressAt = plat::TickCountMs();
    while (sent < count) {
        int32_t n = plat::SendSocket(s, bytes + sent, count - sent);
        if (n > 0) {
            sent += n;
            progressAt = plat::TickCountMs();
            continue;
        }
        int32_t error = n < 0 ? plat::GetLastSocketError() : 0;
        if (error == plat::WSAEINTR) continue;
        int32_t waited = int32_t(plat::TickCountMs() - progressAt);
        if (error == plat::WSAEWOULDBLOCK && waited < SendStallMs && WaitWritable(s, SendStallMs - waited))
            continue;
        EndProgramAfterFailedSend();
        return;
    }
}

void SendWithoutDelay() {
    plat::Socket s = SessionState.Socket.load();
    if (s != plat::INVALID_SOCKET) plat::SetSocketOption(s, plat::IPPROTO_TCP, plat::TCP_NODELAY, 1);
}

void SendRawWhenConnected(const uint8_t* bytes, int32_t count) {
    if (SessionState.Active.load(std::memory_order_acquire) &&
        SessionState.Connected.load(std::memory_order_acquire))
        SendRaw(bytes, count);
}

void SendToServer(const uint8_t* bytes, int32_t count) {
    if (SendToServerSinkForTest) {
        SendToServerSinkForTest(bytes, count);
        return;
    }
    Hooks.routeToServer(bytes, count);
}
