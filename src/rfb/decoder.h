// The rectangle decoders: one per encoding, all of one form, found through one table by
// encoding number. User-interface thread only.
//
// decoder(available, data) -> consumed: data is the first unconsumed byte of the current
// rectangle's data and available the number of bytes from there to the end of the buffer.
//   0   not enough bytes yet, nothing consumed;
//   -1  the data is wrong (nothing consumed; the parser treats it as its caller says);
//   n   n bytes consumed.
// The rectangle's x, y, width and height are in UpdateParser (rfb/server_messages.h). A
// decoder ends a finished rectangle with FinishRectangle.
//
// A rectangle whose data is larger than the receive buffer can hold is decoded as its bytes
// arrive: the decoder then consumes part of its data and keeps its position in the parser's
// record until the rectangle is finished.
#pragma once

#include <cstdint>

using RectDecoder = int32_t (*)(int32_t available, const uint8_t* data);

constexpr int32_t kEncodingRaw = 0;
constexpr int32_t kEncodingCopyRect = 1;
constexpr int32_t kEncodingHextile = 5;
constexpr int32_t kEncodingZlib = 6;
constexpr int32_t kEncodingTight = 7;
constexpr int32_t kEncodingZrle = 16;
constexpr int32_t kEncodingCursor = -239;
constexpr int32_t kEncodingXCursor = -240;
// LastRect: a rectangle header with this encoding ends the update (whose header may then give
// 65535 rectangles); Tight servers split out solid areas only for a client that offers it.
constexpr int32_t kEncodingLastRect = -224;

// Index into EncodingCounters of each counted encoding.
enum EncodingCounterIndex : int32_t {
    CounterRaw = 0,
    CounterCopyRect = 1,
    CounterHextile = 2,
    CounterZrle = 3,
    CounterZlib = 4,
    CounterTight = 5,
    CounterNone = -1, // not counted (the cursor pseudo-encodings)
};

struct DecoderEntry {
    int32_t encoding;
    RectDecoder decoder;
};
// The table ends with a row whose decoder is null.
extern const DecoderEntry DecoderTable[];
// The decoder of an encoding, or null for an encoding the client does not decode.
RectDecoder FindDecoder(int32_t encoding);

int32_t DecodeRaw(int32_t available, const uint8_t* data);
int32_t DecodeCopyRect(int32_t available, const uint8_t* data);
int32_t DecodeHextile(int32_t available, const uint8_t* data);
int32_t DecodeZlib(int32_t available, const uint8_t* data);
int32_t DecodeZrle(int32_t available, const uint8_t* data);
int32_t DecodeTight(int32_t available, const uint8_t* data);
// Ends Tight's four zlib streams and JPEG decoder and frees its buffers (at every session's end).
void ReleaseTightState();

// The completion rule: counts the rectangle (unless CounterNone), then either the update is
// complete (UpdateState back to MessageStart, UpdateRequestDue set, the script told) or the
// next rectangle header is due.
void FinishRectangle(EncodingCounterIndex counter);

// Decoder errors: the first of a session is a message box titled "Error" with ModalActive set
// around it; later ones are status lines only.
void ShowDecoderError(const char16_t* text);
// Session start: the next decoder error is a box again.
void ResetDecoderErrors();
