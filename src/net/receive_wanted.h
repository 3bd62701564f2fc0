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

// UI thread: the RFB machine needs `more` bytes beyond those it holds (0 or less: any). A
// smaller need than before wakes the worker, which may be waiting for the larger one.
void WantReceiveBytes(int64_t more);

// Worker thread, before each select: the socket's low-water mark follows WantedBytes.
void ApplyWantedBytes(plat::Socket s);
