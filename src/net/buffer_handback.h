// Handing ReceiveBuffer back to the network worker. The worker waits on its socket while the
// user-interface thread holds the buffer; only when bytes arrived meanwhile does it wait for
// the hand-back, and only then does the hand-back wake it (one wake-up a chunk, not two).
#pragma once

#include <atomic>
#include <cstdint>

// UI thread: the bytes of the chunk are taken; `released` (the session's BufferReleased, or a
// test's own word) is set, and the worker is woken if it waits for it.
void HandBackReceiveBuffer(std::atomic<int32_t>& released);

// Worker thread: the socket is readable but the buffer is still held. Marks the worker as
// waiting for the hand-back; true when the buffer was handed back meanwhile (receive now).
// Called again before each wait for the hand-back, so that the mark is always set then.
bool AwaitHandBack();
