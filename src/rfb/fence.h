// The Fence extension (pseudo-encoding -312; message 248 both ways). The server's fence
// requests are answered at once, in stream order, with the same payload and the flags this
// client honours; the server then paces its updates by these round trips. The client's own
// request marks where the automatic quality's change of pixel format takes effect (its answer
// goes to auto_quality). User-interface thread only.
#pragma once

#include <cstdint>

constexpr int32_t kEncodingFence = -312;
constexpr uint8_t kMessageFence = 248;

constexpr uint32_t kFenceBlockBefore = 1; // what came before has taken effect
constexpr uint32_t kFenceBlockAfter = 2;  // what follows waits for the answer
constexpr uint32_t kFenceSyncNext = 4;    // the next message takes effect at the answer
constexpr uint32_t kFenceRequest = 0x80000000u;
// Messages are handled one after another, each to its end before the next is read, and an
// answer goes out before the next message is read: all three orderings hold by themselves.
constexpr uint32_t kFenceFlagsHonoured = kFenceBlockBefore | kFenceBlockAfter | kFenceSyncNext;
constexpr int32_t kFencePayloadLimit = 64;
constexpr int32_t kFenceHeaderLength = 9; // type, 3 padding, flags, length

struct FenceRecord {
    bool offered = false;        // -312 was in this session's SetEncodings
    bool serverSupports = false; // a fence has arrived from the server
    uint32_t answered = 0;       // requests answered this session
};
extern FenceRecord Fence;

// A ServerFence at p (its type byte first): bytes consumed, 0 while incomplete. A request is
// answered before this returns. A payload over 64 bytes is a protocol error: the session ends
// with a status line and every byte given is consumed.
int32_t ParseServerFence(const uint8_t* p, int32_t n);
// ClientFence (9 bytes and the payload, at most 64).
void SendClientFence(uint32_t flags, const uint8_t* payload, uint8_t length);
// Session start.
void ResetFence();
