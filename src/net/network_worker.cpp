// The network worker: connects the session's socket, waits in select and receives into the one
// ReceiveBuffer. It parses nothing; it reports to the main window by posting WM_NET_CONNECTED
// and WM_NET_EVENT, each tagged with the session id.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/buffer_handback.h"
#include "net/receive_wanted.h"
#include "net/session_state.h"
#include "platform/window/window.h"
#include "shell/shell_state.h"

namespace {

constexpr uint32_t kIdleSleepMs = 40;
constexpr int32_t kHeldBufferWaitMs = 200; // the UI thread holds ReceiveBuffer
constexpr int32_t kSocketWaitMs = 600;
// Longer than any one round's wait: the idle sleep, or a select that the stop's wake ends.
constexpr uint32_t kWorkerEndWaitMs = 2000;

std::atomic<int32_t> WorkerStopRequested{0};

bool IsSet(const std::atomic<int32_t>& flag) {
    return flag.load(std::memory_order_acquire) != 0;
}

void Post(uint32_t message, plat::WParam wParam) {
    plat::LParam tag = plat::LParam(SessionState.SessionId.load()) * 256;
    plat::PostWinMessage(MainWindow, message, wParam, tag);
}

// The worker's side of a failed socket. The thread that turns Failed from clear to set closes
// the socket; a socket that is no longer the session's is left alone.
void FailSocket(plat::Socket s) {
    if (SessionState.Socket.load() != s) return;
    if (!CloseSocketOnce(s)) return;
    SessionState.Socket.store(plat::INVALID_SOCKET);
    Post(WM_NET_EVENT, 1);
}

// The host's addresses, tried in turn (worker thread only): a dotted IPv4 address, else every
// address of either family the resolver gives, in its order.
std::vector<plat::SocketAddress> Candidates;
size_t NextCandidate = 0;

bool ResolveCandidates(const char* host) {
    Candidates.clear();
    NextCandidate = 0;
    uint32_t v4 = plat::ParseDottedAddress(host);
    if (v4 != plat::INADDR_NONE) {
        plat::SocketAddress a;
        std::memcpy(a.bytes, &v4, 4);
        Candidates.push_back(a);
        return true;
    }
    Candidates = plat::ResolveAddresses(host);
    return !Candidates.empty();
}

// Starts a connect to the next address that takes one: its socket, or INVALID_SOCKET with
// *error the last failure when no address is left. *done: the connect completed at once.
plat::Socket ConnectNext(int32_t* error, bool* done) {
    *done = false;
    while (NextCandidate < Candidates.size()) {
        const plat::SocketAddress& a = Candidates[NextCandidate++];
        plat::Socket s = plat::OpenTcpSocketFor(a.family);
        if (s == plat::INVALID_SOCKET) {
            *error = plat::GetLastSocketError();
            continue;
        }
        plat::SetNonBlocking(s, true);
        int32_t result = plat::ConnectSocketTo(s, a, uint16_t(SessionState.Port));
        int32_t e = result == 0 ? 0 : plat::GetLastSocketError();
        if (result == 0 || e == plat::WSAEWOULDBLOCK) {
            *done = result == 0;
            return s;
        }
        *error = e;
        plat::CloseSocket(s);
    }
    return plat::INVALID_SOCKET;
}

void FailWithoutSocket(int32_t reason) {
    SessionState.FailReason.store(reason);
    SessionState.Failed.store(1, std::memory_order_release);
    Post(WM_NET_EVENT, 1);
}

void OpenConnection() {
    ForgetSocketMark();
    SessionState.ReadableWhileHeld = false;
    char host[kHostFieldSize];
    std::memcpy(host, SessionState.Host, sizeof host);
    host[kHostFieldSize - 1] = 0;
    // A port that TCP cannot carry fails like a host that cannot be found.
    if (!ResolveCandidates(host) || SessionState.Port < 1 || SessionState.Port > 65535) {
        FailWithoutSocket(plat::WSAHOST_NOT_FOUND);
        return;
    }
    int32_t error = 0;
    bool done = false;
    plat::Socket s = ConnectNext(&error, &done);
    SessionState.BufferReleased.store(1, std::memory_order_release);
    if (s == plat::INVALID_SOCKET) {
        FailWithoutSocket(error);
        return;
    }
    SessionState.Socket.store(s);
    if (done) {
        SessionState.Connected.store(1, std::memory_order_release);
        Post(WM_NET_CONNECTED, 0);
    }
}

// A connect that failed: on to the host's next address if there is one. Failed is held at 2
// meanwhile, so that the user-interface thread leaves the sockets to the worker; it may still
// end the session (Socket set to INVALID_SOCKET), which the swap below notices.
void ConnectFailed(plat::Socket s) {
    int32_t error = plat::ConnectFailure(s);
    if (NextCandidate >= Candidates.size()) {
        SessionState.FailReason.store(error);
        FailSocket(s);
        return;
    }
    int32_t expected = 0;
    if (!SessionState.Failed.compare_exchange_strong(expected, 2, std::memory_order_acq_rel)) return;
    bool done = false;
    plat::Socket next = ConnectNext(&error, &done);
    plat::Socket current = s;
    if (next == plat::INVALID_SOCKET || !SessionState.Socket.compare_exchange_strong(current, next)) {
        if (next != plat::INVALID_SOCKET) plat::CloseSocket(next);
        plat::CloseSocket(s);
        SessionState.Socket.compare_exchange_strong(current = s, plat::INVALID_SOCKET);
        SessionState.FailReason.store(error);
        SessionState.Failed.store(1, std::memory_order_release);
        Post(WM_NET_EVENT, 1);
        return;
    }
    plat::CloseSocket(s);
    SessionState.Failed.store(0, std::memory_order_release);
    if (done) {
        SessionState.Connected.store(1, std::memory_order_release);
        Post(WM_NET_CONNECTED, 0);
    }
    // The session ended while the socket was swapped: nobody else will close this one.
    if (SessionState.Socket.load() != next) {
        expected = 0;
        if (SessionState.Failed.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
            plat::CloseSocket(next);
    }
}

void Receive(plat::Socket s) {
    int32_t n = plat::RecvSocket(s, SessionState.ReceiveBuffer, kReceiveLimit);
    if (n > 0) {
        SessionState.ReceivedLength = n;
        BytesReceived.fetch_add(n);
        ForgetWantedBytes();
        SessionState.BufferReleased.store(0, std::memory_order_release);
        Post(WM_NET_EVENT, 0);
        return;
    }
    // A spurious readiness report is not a failure: select again.
    if (n < 0) {
        int32_t error = plat::GetLastSocketError();
        if (error == plat::WSAEWOULDBLOCK || error == plat::WSAEINTR) return;
    }
    if (IsSet(SessionState.Active) && !IsSet(SessionState.Failed)) FailSocket(s);
}

} // namespace

void NetworkWorkerRound() {
    if (!IsSet(SessionState.Active)) {
        plat::SleepMs(kIdleSleepMs);
        return;
    }
    if (SessionState.Request.load(std::memory_order_acquire) == kConnectRequest) {
        SessionState.Request.store(0);
        OpenConnection();
    }

    // Which waits apply, from the flags as they are now.
    plat::Socket s = SessionState.Socket.load();
    int32_t id = SessionState.SessionId.load();
    bool active = IsSet(SessionState.Active);
    bool connected = IsSet(SessionState.Connected);
    bool failed = IsSet(SessionState.Failed);
    bool released = IsSet(SessionState.BufferReleased);
    if (released) SessionState.ReadableWhileHeld = false;
    // While the user-interface thread holds the buffer the worker still waits on the socket;
    // once bytes are there it waits for the hand-back alone, which then wakes it.
    bool awaitHandBack = connected && !released && SessionState.ReadableWhileHeld;
    if (awaitHandBack && AwaitHandBack()) awaitHandBack = false; // handed back meanwhile
    plat::SocketSets sets;
    sets.wakeable = true;
    if (s != plat::INVALID_SOCKET && active && !failed) {
        if (!connected) sets.write.push_back(s);
        if (connected && !awaitHandBack) sets.read.push_back(s);
        sets.except.push_back(s);
    }
    if (sets.read.empty() && sets.write.empty() && sets.except.empty()) {
        plat::SleepMs(kIdleSleepMs);
        return;
    }
    int32_t timeout = awaitHandBack ? kHeldBufferWaitMs : kSocketWaitMs;
    if (!sets.read.empty()) ApplyWantedBytes(s);
    bool useWrite = !sets.write.empty();
    bool useRead = !sets.read.empty();

    int32_t ready = plat::SelectSockets(sets, timeout);
    if (ready == 0 || ready == plat::SOCKET_ERROR) return;
    // Act only on this session's socket while the session still wants it.
    if (!IsSet(SessionState.Active) || IsSet(SessionState.Failed)) return;
    if (SessionState.Socket.load() != s || SessionState.SessionId.load() != id) return;

    if (useWrite && plat::InSet(sets.write, s) && !IsSet(SessionState.Connected)) {
        SessionState.Connected.store(1, std::memory_order_release);
        Post(WM_NET_CONNECTED, 0);
    }
    if (useRead && plat::InSet(sets.read, s)) {
        SessionState.Connected.store(1, std::memory_order_release);
        // A need said while the select waited may be larger than its mark: select again.
        bool mayReceive = IsSet(SessionState.BufferReleased) || AwaitHandBack();
        if (mayReceive && !MarkBelowWant()) Receive(s);
    }
    if (plat::InSet(sets.except, s) && IsSet(SessionState.Active) && !IsSet(SessionState.Failed)) {
        if (IsSet(SessionState.Connected))
            FailSocket(s);
        else
            ConnectFailed(s);
    }
}

void NetworkWorker(void*) {
    while (!IsSet(WorkerStopRequested)) NetworkWorkerRound();
}

namespace {
// A process that ends by exit() (Xlib does, when the X connection breaks) ends the worker too,
// before the destructors run; once, if the program entry's stop already waited for it.
void StopWorkerAtExit() {
    if (!IsSet(WorkerStopRequested)) StopNetworkWorker();
}
} // namespace

plat::Thread* StartNetworkWorker() {
    static bool exitHookSet = false;
    if (!exitHookSet) exitHookSet = std::atexit(StopWorkerAtExit) == 0;
    WorkerStopRequested.store(0, std::memory_order_release);
    WorkerHandle = plat::StartThread(NetworkWorker, nullptr);
    if (WorkerHandle) plat::SetThreadPriorityLevel(WorkerHandle, plat::THREAD_PRIORITY_BELOW_NORMAL);
    return WorkerHandle;
}

bool StopNetworkWorker() {
    if (!WorkerHandle) return true;
    WorkerStopRequested.store(1, std::memory_order_release);
    plat::WakeSelect();
    if (!plat::WaitForThread(WorkerHandle, kWorkerEndWaitMs)) return false;
    WorkerHandle = nullptr;
    return true;
}
