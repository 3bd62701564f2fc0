// The client's handshake messages and FramebufferUpdateRequest, built byte by byte.
#include "config/config.h"
#include "config/options.h"
#include "net/send.h"
#include "rfb/auto_quality.h"
#include "rfb/continuous_updates.h"
#include "rfb/desktop_size.h"
#include "rfb/extended_clipboard.h"
#include "rfb/handshake.h"
#include "rfb/rfb_bytes.h"
#include "rfb/rfb_session.h"
#include "surface/frame_surface.h"

void SendClientInit() {
    uint8_t shared = Config.SharedDesk ? 1 : 0;
    SendToServer(&shared, 1);
}

int32_t SessionColours(int32_t setting) {
    return setting == 16 || setting == 24 ? setting : 8;
}

PixelLayout ColoursLayout(int32_t colours) {
    if (colours == 16) return PixelLayout::Rgb565;
    if (colours == 24) return PixelLayout::Bgrx32;
    return PixelLayout::Index8;
}

// The session's pixel format: 8 bits through the server's colour map, or true colour,
// little-endian, 16 bits 5-6-5 or 32 bits of depth 24 (red << 16 | green << 8 | blue).
void SendPixelFormat(const WirePixelFormat& f) {
    uint8_t message[20] = {};
    message[0] = 0; // type, then 3 padding bytes
    uint8_t* format = message + 4;
    format[0] = f.bitsPerPixel;
    format[1] = f.depth;
    format[2] = 0; // little-endian
    format[3] = f.trueColour;
    WriteU16BE(format + 4, f.redMax);
    WriteU16BE(format + 6, f.greenMax);
    WriteU16BE(format + 8, f.blueMax);
    format[10] = f.redShift;
    format[11] = f.greenShift;
    format[12] = f.blueShift;
    SendToServer(message, sizeof message);
}

void SendSetPixelFormat() {
    WirePixelFormat f; // 8 bits through the colour map unless the session is true colour
    if (RfbSession.Colours == 16 || RfbSession.Colours == 24) {
        const bool wide = RfbSession.Colours == 24;
        f.bitsPerPixel = wide ? 32 : 16;
        f.depth = wide ? 24 : 16;
        f.trueColour = 1;
        f.redMax = wide ? 255 : 31, f.greenMax = wide ? 255 : 63, f.blueMax = wide ? 255 : 31;
        f.redShift = wide ? 16 : 11, f.greenShift = wide ? 8 : 5, f.blueShift = 0;
    }
    SendPixelFormat(f);
}

void SendSetEncodings() {
    int32_t list[kMaxEncodings];
    const int32_t count = ChooseEncodings(list);
    NoteOfferedExtensions(list, count);
    constexpr int32_t kPseudoCount = int32_t(sizeof kPseudoEncodings / sizeof kPseudoEncodings[0]);
    // The extended clipboard comes last, only while clipboard sharing is on. A list sent again
    // later in the session keeps the first one's offer: the server may already be sending in
    // the extended form.
    if (RfbSession.State != RfbState::Running) ExtendedClipboard.offered = Config.ShareClipboard != 0;
    const int32_t extra = ExtendedClipboard.offered ? 1 : 0;
    uint8_t message[4 + 4 * (kMaxEncodings + kPseudoCount + 1)] = {};
    message[0] = 2; // type, then 1 padding byte
    uint8_t* p = WriteU16BE(message + 2, uint16_t(count + kPseudoCount + extra));
    for (int32_t i = 0; i < count; ++i) p = WriteU32BE(p, uint32_t(list[i]));
    for (int32_t pseudo : kPseudoEncodings) p = WriteU32BE(p, uint32_t(pseudo));
    if (extra) p = WriteU32BE(p, uint32_t(kEncodingExtendedClipboard));
    SendToServer(message, int32_t(p - message));
}

void SendAreaMessage(uint8_t type, uint8_t flag, uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
    uint8_t message[10] = {};
    message[0] = type;
    message[1] = flag;
    uint8_t* p = WriteU16BE(message + 2, x);
    p = WriteU16BE(p, y);
    p = WriteU16BE(p, width);
    WriteU16BE(p, height);
    SendToServer(message, sizeof message);
}

void SendUpdateRequest(int32_t incremental, uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
    SendAreaMessage(3, incremental ? 1 : 0, x, y, width, height);
    AutoQualityRequestSent();
}

void SendPendingUpdateRequest() {
    RfbSession.UpdateRequestDue = 0;
    const bool wholeForQuality = AutoQualityTakeWholeScreen();
    const bool wholeForResize = DesktopSizeTakeWholeScreen();
    const int32_t incremental = wholeForQuality || wholeForResize ? 0 : 1;
    SendUpdateRequest(incremental, 0, 0, RfbSession.FramebufferWidth, RfbSession.FramebufferHeight);
}
