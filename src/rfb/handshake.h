// The client side of the RFB handshake (versions 3.3 and 3.8) up to normal operation, and the
// sender of FramebufferUpdateRequest. User-interface thread only.
//
// Step parsers take (start of RfbInputBuffer, fill count) and return 0 (item incomplete,
// nothing consumed), -1 (item wrong or step failed, nothing consumed) or the bytes consumed.
#pragma once

#include <atomic>
#include <cstdint>

#include "surface/frame_surface.h"

// Appends a received chunk to RfbInputBuffer, sets handoff to 1 once it is copied, and runs one
// step of the machine. A chunk that would pass the buffer's limit ends the session instead.
// The tunnel passes a flag of its own.
void RfbReceive(const uint8_t* bytes, int32_t count, std::atomic<int32_t>& handoff);
// Received bytes the machine holds and has not consumed yet (the tunnel grants its window back
// by what has been consumed).
int32_t RfbHeldCount();
// Session start: buffer empty, state Idle, update parser and colour map reset, encoding
// counters 0, InputBlocked set.
void RfbResetSession();
// A client message of a type byte, a flag byte and an area (FramebufferUpdateRequest,
// EnableContinuousUpdates): 10 bytes.
void SendAreaMessage(uint8_t type, uint8_t flag, uint16_t x, uint16_t y, uint16_t width, uint16_t height);
// FramebufferUpdateRequest (10 bytes).
void SendUpdateRequest(int32_t incremental, uint16_t x, uint16_t y, uint16_t width, uint16_t height);
// Clears UpdateRequestDue and asks for an incremental update of the whole framebuffer.
void SendPendingUpdateRequest();

// The SetEncodings list used unless the command line gives one.
constexpr int32_t kDefaultEncodings[] = {1, 16, 6, 5, 0}; // CopyRect, ZRLE, Zlib, Hextile, Raw
constexpr int32_t kMaxEncodings = 16;
// Pseudo-encodings always added after the list: the server may change the desktop's size.
constexpr int32_t kPseudoEncodings[] = {-308, -223}; // ExtendedDesktopSize, DesktopSize
// The session's SetEncodings list into list (at most kMaxEncodings): the command line's, or the
// default; in full colour the default puts Tight first with the JPEG quality. Returns the count.
int32_t ChooseEncodings(int32_t* list);
// The "quality" setting as a JPEG quality of 0 to 9; automatic: the level chosen for the link
// (6 to start with), -1 when that level sends no JPEG quality.
int32_t SessionJpegQuality();
// The JPEG quality pseudo-encoding for a quality of 0 to 9.
constexpr int32_t kEncodingQualityLevel0 = -32;
constexpr int32_t kEncodingCompressLevel0 = -256;

// The steps (exposed for tests).
int32_t ParseProtocolVersion(const uint8_t* buffer, int32_t count);
int32_t ParseSecurityTypes38(const uint8_t* buffer, int32_t count);
int32_t ParseSecurityType33(uint8_t* buffer, int32_t count);
int32_t ParseSecurityResult(const uint8_t* buffer, int32_t count);
int32_t ParseServerInit(const uint8_t* buffer, int32_t count);
// The client messages.
void SendClientInit();
void SendSetPixelFormat();
// SetPixelFormat (20 bytes) of the given fields, little-endian; the rest of the format is 0.
struct WirePixelFormat {
    uint8_t bitsPerPixel = 8, depth = 8, trueColour = 0;
    uint16_t redMax = 0, greenMax = 0, blueMax = 0;
    uint8_t redShift = 0, greenShift = 0, blueShift = 0;
};
void SendPixelFormat(const WirePixelFormat& f);
// The "colours" setting as a session's pixel format (8, 16 or 24; anything else is 8), and the
// layout of its pixels.
int32_t SessionColours(int32_t setting);
PixelLayout ColoursLayout(int32_t colours);
void SendSetEncodings();

// Ends the session because unconsumed bytes would pass the buffer's limit: the connection is
// closed, the buffered bytes are dropped and the user is told with a status line and a message
// box (kOverLimitText).
void EndSessionOverLimit();
inline constexpr const char16_t* kOverLimitText = u"Server data exceeds the receive buffer";
// Ends the session on a server message that breaks the protocol: the connection is closed,
// the buffered bytes are dropped and text is shown as a status line.
void EndSessionOnProtocolError(const char16_t* text);
