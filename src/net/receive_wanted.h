// How many bytes the network worker waits for before it reports the socket readable: on a slow
// link a rectangle's bytes arrive a packet at a time, and waking both threads for each packet
// costs more than decoding it. The RFB machine says how many it needs; the worker sets that as
// its socket's receive low-water mark, so it wakes once the rectangle can be decoded.
#pragma once

#include <cstdint>

#include "platform/sockets/sockets.h"

// The most bytes the worker waits for at once: a picture larger than this arrives in pieces of
// this size (so its progress still shows on a slow link).
constexpr int32_t kMostWantedBytes = 65536;
// WantedBytes from a receive until the RFB machine says what it needs after that chunk: the
// worker waits for any byte meanwhile.
constexpr int32_t kWantUnknown = -1;

// UI thread: the RFB machine needs `more` bytes beyond those it holds (0 or less: any). A
// smaller need than before wakes the worker, which may be waiting for the larger one (the first
// need after a chunk follows kWantUnknown, so it never wakes it).
void WantReceiveBytes(int64_t more);

// Worker thread, before each select: the socket's low-water mark follows WantedBytes.
void ApplyWantedBytes(plat::Socket s);
// Worker thread, the socket readable: the need grew past the mark the select waited for (it
// was said after the select began), so the bytes there may not be enough yet: select again.
bool MarkBelowWant();
// Worker thread, as it opens a session's connection: no socket has a mark of ours yet (the new
// socket may have the last session's number).
void ForgetSocketMark();
// Worker thread, at a receive: the need is unknown until the RFB machine has the chunk.
void ForgetWantedBytes();
