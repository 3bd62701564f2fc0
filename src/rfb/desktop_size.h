// The server's desktop changing size: the DesktopSize and ExtendedDesktopSize
// pseudo-rectangles, and SetDesktopSize when the "resizeremote" setting asks for the view's
// size. User-interface thread only.
#pragma once

#include <cstdint>

constexpr int32_t kEncodingDesktopSize = -223;
constexpr int32_t kEncodingExtendedDesktopSize = -308;

// What the server told of its screens this session (ExtendedDesktopSize).
struct DesktopSizeRecord {
    bool extendedSupported = false; // an ExtendedDesktopSize rectangle has arrived
    bool requested = false;         // SetDesktopSize has been sent this session
    uint32_t screenId = 0;          // the first screen's id and flags
    uint32_t screenFlags = 0;
    bool wholeScreenDue = false; // the full update after a resize goes with the next request
};
extern DesktopSizeRecord DesktopSize;

// The current rectangle is one of the two pseudo-encodings (its header already read): bytes
// consumed, 0 when more are needed. Finishes the rectangle when done.
int32_t DesktopSizeRect(const uint8_t* p, int32_t n);
// A new framebuffer size: a new surface, the view follows, a full update is asked for: at
// once, or, where the request for the next update already went out as this one began (prompt
// updates), with the request after it, so that two are never out at once.
void ResizeFramebuffer(uint16_t width, uint16_t height);
// Whether the pending request is to be the full one a resize asked for (once).
bool DesktopSizeTakeWholeScreen();
// SetDesktopSize (type 251) with one screen of the given size.
void SendSetDesktopSize(uint16_t width, uint16_t height);
// With "resizeremote" on and a server that can: asks for the view's current size (after the
// view was turned), unless the desktop has it already.
void DesktopSizeFollowView();
// Session start.
void ResetDesktopSize();
