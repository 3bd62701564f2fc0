// The record shared by the user-interface thread and the network worker, the worker itself, the
// two private window messages it posts and the process-wide byte counters.
//
// The two threads meet only here. Every flag is a 32-bit atomic word; the hand-over points use
// release stores and acquire loads: `Active` (session start), `BufferReleased` (ownership of
// ReceiveBuffer) and `Failed` (test-and-set decides which thread closes the socket).
#pragma once

#include <atomic>
#include <cstdint>

#include "net/receive_limit.h"
#include "platform/sockets/sockets.h"
#include "platform/system/system.h"

// Posted by the worker to the main window; lParam = session id * 256.
constexpr uint32_t WM_NET_EVENT = 1326;     // wParam 0: bytes in ReceiveBuffer; 1: failed or closed
constexpr uint32_t WM_NET_CONNECTED = 1327; // wParam 0

constexpr int32_t kReceiveBufferSize = 327680;
constexpr int32_t kConnectRequest = 27; // `Request` value: open the connection now
constexpr int32_t kHostFieldSize = 256;

struct SessionStateRecord {
    std::atomic<int32_t> Active{0}; // UI thread: a session is in progress
    std::atomic<plat::Socket> Socket{plat::INVALID_SOCKET};
    std::atomic<int32_t> Connected{0}; // the TCP connection is established
    std::atomic<int32_t> SessionId{0}; // 0 to 255, tag of every posted message
    std::atomic<int32_t> Failed{0};    // failed or closed; the worker leaves the session alone
                                       // (2 while the worker moves to the host's next address)
    uint8_t ReceiveBuffer[kReceiveBufferSize] = {};
    int32_t ReceivedLength = 0;             // valid bytes in ReceiveBuffer, 1 to kReceiveLimit
    std::atomic<int32_t> BufferReleased{0}; // set: the worker may receive into ReceiveBuffer
    std::atomic<int32_t> Request{0};        // kConnectRequest or 0
    int32_t Port = 0;                       // written before Active is set
    char Host[kHostFieldSize] = {};         // 8-bit, NUL-terminated; written before Active is set
    // Why the connection could not be made (a platform error: WSAECONNREFUSED, WSAHOST_NOT_FOUND,
    // ...), 0 when unknown; the worker writes it before it posts the failure.
    std::atomic<int32_t> FailReason{0};
    // Bytes the RFB machine must have beyond those it holds before its next step can do
    // anything (0: any byte will do; kWantUnknown from a receive until the RFB machine has
    // stepped over that chunk). The worker's select waits for that many on the socket.
    std::atomic<int32_t> WantedBytes{0};
    // Set by the worker when the socket turned readable while the user-interface thread still
    // held ReceiveBuffer: the hand-back then wakes the worker (otherwise it need not).
    std::atomic<int32_t> AwaitingRelease{0};
    // Worker only, reset by the worker as it opens each session's connection (the user-interface
    // thread may start the next session while the worker still ends a round of the last): the
    // socket whose receive low-water mark it set, that mark, whether the socket refused it, and
    // whether the socket was seen readable while the buffer was held.
    plat::Socket MarkedSocket = plat::INVALID_SOCKET;
    int32_t Mark = 1;
    bool MarkRefused = false;
    bool ReadableWhileHeld = false;
};

extern SessionStateRecord SessionState;

// The id of the next session: starts at 27, wraps from 255 to 0. UI thread only.
extern int32_t SessionCounter;
// Totals since start, never reset (the About dialog shows them divided by 1024).
extern std::atomic<int32_t> BytesReceived;
extern std::atomic<int32_t> BytesSent;
// The worker thread, created by start-up and ended at the end of the program.
extern plat::Thread* WorkerHandle;

// Clears every field of SessionState (socket to -1) but the worker's own. UI thread, only while
// Active is clear.
void ClearSessionState();
// Either thread: whoever turns Failed from clear to set closes the socket s. true when this call
// closed it.
bool CloseSocketOnce(plat::Socket s);

// The worker's thread procedure: rounds until StopNetworkWorker asks it to end. The argument is
// not used.
void NetworkWorker(void* unused);
// Creates the worker thread with a priority just below normal and stores its handle.
plat::Thread* StartNetworkWorker();
// Ends the worker at the end of the program, before the process takes down what it posts to:
// asks, wakes its select and waits for it (a bounded time). true once it has ended.
bool StopNetworkWorker();

// One round of the worker loop (the loop calls it until the stop); exposed for tests.
void NetworkWorkerRound();
