// The two sides of the ReceiveBuffer hand-back. Both flags are sequentially consistent: either
// the user-interface thread sees AwaitingRelease and wakes the worker, or the worker sees the
// buffer released when it looks again after setting the flag.
#include "net/buffer_handback.h"

#include "net/session_state.h"

void HandBackReceiveBuffer(std::atomic<int32_t>& released) {
    released.store(1);
    // The tunnel hands its decrypted copies to the RFB machine with a word of their own: the
    // worker waits for none of those.
    if (&released != &SessionState.BufferReleased) return;
    if (SessionState.AwaitingRelease.exchange(0)) plat::WakeSelect();
}

bool AwaitHandBack() {
    SessionState.ReadableWhileHeld = true;
    SessionState.AwaitingRelease.store(1);
    if (!SessionState.BufferReleased.load()) return false;
    SessionState.AwaitingRelease.store(0);
    SessionState.ReadableWhileHeld = false;
    return true;
}
