// Server-to-client messages of a running session: FramebufferUpdate with its rectangles,
// SetColourMapEntries, Bell, ServerCutText and the framebuffer resize message (type 15).
// User-interface thread only.
//
// Contract with RfbReceive (Running state): it passes the whole accumulated buffer and removes
// from its front the number of bytes returned. A FramebufferUpdate is consumed piece by piece
// (header, rectangle header, rectangle data); other messages whole, except that data no
// buffer of kServerMessageLimit bytes could hold (a long ServerCutText, a colour map of many
// entries, a cursor shape, a Zlib/ZRLE/Hextile rectangle larger than the buffer) is consumed
// as it arrives. So with a full buffer (kServerMessageLimit bytes) this always consumes at
// least one byte or returns -1: RfbReceive may take a chunk in parts (append what fits, call,
// remove, append the rest) and never needs to drop bytes of a healthy stream.
#pragma once

#include <cstdint>

#include "net/receive_limit.h"
#include "rfb/decoder.h"

// The receive limit: unconsumed bytes RfbInputBuffer can hold.
constexpr int32_t kServerMessageLimit = kReceiveLimit;

// Where the parser stands.
enum UpdateStateValue : int32_t {
    MessageStart = 0, // the next byte is a message type
    RectHeader = 1,   // the next 12 bytes are a rectangle header
    RectData = 2,     // the next bytes belong to the current rectangle
};

// Position of a decoder inside the current rectangle, kept between chunks.
struct StreamedRect {
    bool active = false;         // decoded as its bytes arrive (larger than the receive buffer)
    uint32_t compressedLeft = 0; // Zlib/ZRLE: compressed bytes of the rectangle still to come
    bool kept = false;           // Hextile: the position below is valid
    int32_t keptOffset = 0;      // Hextile: bytes of the unconsumed data already decoded
    int32_t tileX = 0;           // Hextile: next tile's top-left corner (framebuffer coordinates)
    int32_t tileY = 0;
    uint32_t background = 0; // Hextile pixel values at that tile
    uint32_t foreground = 0;
};

// The update parser's part of the RFB session.
struct UpdateParserRecord {
    UpdateStateValue UpdateState = MessageStart;
    uint16_t rectanglesLeft = 0; // rectangles whose header has not been read yet
    uint16_t rectX = 0;          // the current rectangle
    uint16_t rectY = 0;
    uint16_t rectWidth = 0;
    uint16_t rectHeight = 0;
    int32_t encoding = 0;
    uint16_t rowsDone = 0;          // Raw: rows of the current rectangle already written
    uint64_t skipLeft = 0;          // bytes of an oversized message or cursor shape still to skip
    bool skipEndsRectangle = false; // the skipped bytes are a cursor shape: finish it afterwards
    uint32_t cutTextLeft = 0;       // bytes of a long ServerCutText text still to collect
    bool cutTextExtended = false;   // that text is an extended clipboard payload
    bool sizeOnly = false;          // the current update has had only desktop-size rectangles so far
    int64_t wantMore = 0;           // after a pass: bytes the next step needs past the buffer's end (0: any)
    uint32_t updatesDone = 0;       // updates completed in this session (wraps)
    bool askedAhead = false;        // prompt: the next request went out as this update began
    bool lastUpdateEmpty = false;   // the last update brought no picture: the next asks nothing ahead
    StreamedRect stream;
};
extern UpdateParserRecord UpdateParser;

// The server's colour map as received: the high byte of each 16-bit red, green, blue value.
extern uint8_t ColourMapTable[256][3];
// Rectangles decoded in this session, indexed by EncodingCounterIndex: Raw, CopyRect,
// Hextile, ZRLE, Zlib, Tight.
extern int32_t EncodingCounters[6];

// Parses every complete message in buffer[0 .. count). Returns the bytes consumed (0 when
// nothing could be consumed), or -1 when a rectangle lies outside the framebuffer (the caller
// then discards every buffered byte; the parser keeps expecting a rectangle header).
int32_t ProcessServerMessages(const uint8_t* buffer, int32_t count);

// A decoder waiting for a rectangle's data: it needs `total` bytes from where its `available`
// bytes start (their count known from the data's own length fields). The network worker then
// waits for the missing bytes instead of reporting each packet.
void WantRectangleBytes(int64_t total, int32_t available);
// After a pass of ProcessServerMessages: the bytes it needs past those it was given (0: any).
int64_t ServerMessageBytesWanted();

// True while a FramebufferUpdate of the running session has been partly received: its header
// came, its last rectangle has not been finished yet.
bool RfbUpdateInProgress();

// Called by RfbResetSession at the start of every session: UpdateState MessageStart, colour
// map all zero, counters 0, no skip or streamed rectangle pending.
void ResetUpdateParser();

// Called by session control whenever a session ends: ends the inflate stream and frees the
// decode buffer, so that the next session starts a fresh stream.
void ReleaseDecoderState();
