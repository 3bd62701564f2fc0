// Shared set-up of the fuzz targets: the real viewer code on the headless platform, a registry
// file of its own, a send sink instead of a socket, and the resets between two inputs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Once per process: headless backend, a temporary registry file, the configuration loaded, a
// stand-in main and client window, a surface, and every send going to the sink.
void Init();

// Bytes the viewer tried to send since the last reset (the sink counts them).
uint64_t SentBytes();

// A fresh session whose TCP connection has just come up: RFB state AwaitVersion, update parser,
// colour map and inflate stream reset, status lines from the top, no dialog flag left set.
void ResetSession();

// Cuts a stream into chunks whose sizes come from a short pattern, used in turn: each pattern
// byte b gives a chunk of b bytes, 0 a chunk of all that is left. A long stream is cut into at
// most about 256 chunks (minimum), so that one input stays quick to run.
struct Chunker {
    const uint8_t* pattern;
    size_t patternLength;
    size_t minimum = 1;
    size_t next = 0;
    size_t NextSize(size_t left);
};
// The minimum chunk for a stream of this size.
inline size_t ChunkMinimum(size_t streamSize) {
    return streamSize / 256 + 1;
}

// Hands data to RfbReceive chunk by chunk, as the worker does on the direct road; checks that
// every chunk's hand-off flag is given back.
void FeedRfb(const uint8_t* data, size_t size, Chunker& chunker);

// Reads a big-endian 16-bit value from the front of (data, size), advancing both; 0 when short.
uint16_t TakeU16(const uint8_t*& data, size_t& size);
uint8_t TakeU8(const uint8_t*& data, size_t& size);

} // namespace fuzz
