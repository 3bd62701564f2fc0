// The ContinuousUpdates extension (pseudo-encoding -313; client message 150
// EnableContinuousUpdates, server message 150 EndOfContinuousUpdates), used with prompt
// updates: once the server has shown both it and Fence, it is asked to send updates of the
// whole framebuffer as they happen, paced by its fence round trips, and no incremental
// request goes out any more. User-interface thread only.
#pragma once

#include <cstdint>

constexpr int32_t kEncodingContinuousUpdates = -313;
constexpr uint8_t kMessageContinuousUpdates = 150;

struct ContinuousUpdatesRecord {
    bool offered = false;        // -313 was in this session's SetEncodings
    bool serverSupports = false; // EndOfContinuousUpdates has arrived
    bool enabled = false;        // EnableContinuousUpdates sent for the area below, not ended
    bool endedByServer = false;  // the server ended them: requests for the rest of the session
    uint16_t width = 0;          // the area enabled, from the top-left corner
    uint16_t height = 0;
};
extern ContinuousUpdatesRecord ContinuousUpdates;

// The server sends updates unasked: no incremental request is due after an update.
bool ContinuousUpdatesOn();
// EndOfContinuousUpdates at p (1 byte): the first shows support; one while they are on ends
// them, and the incremental request of prompt updates goes out again at once.
int32_t ParseEndOfContinuousUpdates(const uint8_t* p, int32_t n);
// Enables them for the whole framebuffer when this is a prompt session, the server has shown
// ContinuousUpdates and Fence, and they are neither on nor ended.
void ContinuousUpdatesMaybeEnable();
// The framebuffer's size or pixel format changed: while they are on, they are enabled again
// for the whole (new) framebuffer.
void ContinuousUpdatesFramebufferChanged();
// EnableContinuousUpdates (10 bytes).
void SendEnableContinuousUpdates(bool enable, uint16_t x, uint16_t y, uint16_t width, uint16_t height);
// Notes which of the two extensions a SetEncodings list offers (ContinuousUpdates, Fence).
void NoteOfferedExtensions(const int32_t* list, int32_t count);
// Session start (both extensions' records).
void ResetContinuousUpdates();
