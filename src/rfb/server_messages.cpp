// The server-message parser of a running session: message types, rectangle headers, and the
// hand-over of each rectangle's data to its decoder.
#include "rfb/server_messages.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "platform/script/script.h"
#include "platform/system/system.h"
#include "rfb/auto_quality.h"
#include "rfb/clipboard_share.h"
#include "rfb/continuous_updates.h"
#include "rfb/cursor_shape.h"
#include "rfb/cut_text.h"
#include "rfb/desktop_size.h"
#include "rfb/extended_clipboard.h"
#include "rfb/fence.h"
#include "rfb/handshake.h"
#include "rfb/rfb_bytes.h"
#include "rfb/rfb_session.h"
#include "rfb/surface_size.h"
#include "surface/frame_surface.h"

UpdateParserRecord UpdateParser;
uint8_t ColourMapTable[256][3] = {};
int32_t EncodingCounters[6] = {};

namespace {

constexpr uint32_t kBeepExclamation = 0x30;

// An update is complete. Paced: the next request goes out at the next tick. Prompt: it went
// out as the update began (see AskAhead), else at once, so one request is outstanding at a
// time; after an empty update (a server that answers at once when nothing changed) the tick
// paces it, so the two sides never spin. Continuous updates: none, the server sends the next
// unasked.
void UpdateComplete(bool drewRectangles, bool countsForScript = true) {
    UpdateParser.updatesDone += 1;
    if (countsForScript) plat::ScriptNotifyUpdateComplete();
    UpdateParser.lastUpdateEmpty = !drewRectangles;
    if (ContinuousUpdatesOn()) return;
    if (std::exchange(UpdateParser.askedAhead, false)) return;
    if (RfbSession.PromptUpdates && drewRectangles && RfbSession.State == RfbState::Running)
        SendPendingUpdateRequest();
    else
        RfbSession.UpdateRequestDue = 1;
}

// Prompt: the update that answers the outstanding request has begun, so the next request goes
// out now, still one at a time, and the server has it while this update is on its way (a round
// trip sooner than at the update's end). Not where the automatic quality may change the pixel
// format at this update's end: that needs no request on its way.
void AskAhead() {
    if (!RfbSession.PromptUpdates || RfbSession.State != RfbState::Running || ContinuousUpdatesOn()) return;
    // After an update with no picture (a LastRect alone) the next is not asked ahead: a server
    // that answers at once when nothing changed is then paced by the tick, not by us.
    if (!AutoQualityMayAskAhead() || UpdateParser.lastUpdateEmpty) return;
    SendPendingUpdateRequest();
    UpdateParser.askedAhead = true;
}

void RebuildSurfacePalette() {
    for (int32_t i = 0; i < 256; ++i)
        SurfacePalette[i] = uint32_t(ColourMapTable[i][0]) | uint32_t(ColourMapTable[i][1]) << 8 |
                            uint32_t(ColourMapTable[i][2]) << 16;
}

// Message type 0: 4 bytes.
int32_t ParseFramebufferUpdate(const uint8_t* p, int32_t n) {
    RfbCursor in(p, n);
    uint16_t count = 0;
    if (!in.Skip(2) || !in.U16(count)) return 0;
    UpdateParser.rectanglesLeft = count;
    UpdateParser.sizeOnly = true;
    AutoQualityUpdateStarted();
    if (count != 0) {
        UpdateParser.UpdateState = RectHeader;
        AskAhead();
    } else {
        UpdateComplete(false);
    }
    return 4;
}

// Message type 1: 6 bytes, then 6 per colour. Entries past index 255 are ignored; a map too
// large for the receive buffer has its ignored tail skipped as it arrives.
int32_t ParseColourMap(const uint8_t* p, int32_t n) {
    RfbCursor in(p, n);
    uint16_t first = 0, count = 0;
    if (!in.Skip(2) || !in.U16(first) || !in.U16(count)) return 0;
    int64_t total = 6 + 6 * int64_t(count);
    int32_t stored = count; // colours read from this buffer
    if (total > kServerMessageLimit) stored = std::clamp<int32_t>(256 - int32_t(first), 0, count);
    if (!in.Has(6 * int64_t(stored))) return 0;
    for (int32_t i = 0; i < stored; ++i) {
        uint16_t red = 0, green = 0, blue = 0;
        in.U16(red), in.U16(green), in.U16(blue);
        int32_t index = int32_t(first) + i;
        if (index >= 256) continue;
        ColourMapTable[index][0] = uint8_t(red >> 8);
        ColourMapTable[index][1] = uint8_t(green >> 8);
        ColourMapTable[index][2] = uint8_t(blue >> 8);
    }
    UpdateParser.skipLeft = 6 * uint64_t(count - stored);
    RebuildSurfacePalette();
    SendUpdateRequest(0, 0, 0, RfbSession.FramebufferWidth, RfbSession.FramebufferHeight);
    return 6 + 6 * stored;
}

// The text of a ServerCutText longer than the receive buffer, collected as it arrives.
std::string CutTextCollected;

// A whole cut text, Latin-1 or an extended payload.
void CutTextComplete(const uint8_t* p, size_t n) {
    if (UpdateParser.cutTextExtended)
        ExtendedCutTextArrived(p, n);
    else
        ServerCutTextArrived(p, n);
}

// Message type 3: 8 bytes, then the text for the clipboard. A text over the limit is skipped
// as it arrives; one within it but too long for the receive buffer is collected as it arrives.
int32_t ParseServerCutText(const uint8_t* p, int32_t n) {
    RfbCursor in(p, n);
    uint32_t length = 0;
    if (!in.Skip(4) || !in.U32(length)) return 0;
    // A negative length is the extended form when this session offered it: its payload is
    // -length bytes, flags first.
    const bool extended = ExtendedClipboard.offered && int32_t(length) < 0;
    if (extended) length = uint32_t(-int64_t(int32_t(length)));
    const uint32_t limit = extended ? kExtendedCutLimit : kCutTextLimit;
    UpdateParser.cutTextExtended = extended;
    if (length > limit) {
        UpdateParser.skipLeft = length;
        return 8;
    }
    if (8 + int64_t(length) > kServerMessageLimit) {
        UpdateParser.cutTextLeft = length;
        CutTextCollected.clear();
        CutTextCollected.reserve(length);
        return 8;
    }
    if (!in.Has(length)) return 0;
    CutTextComplete(in.p, length);
    return 8 + int32_t(length);
}

// Collects bytes of a long cut text; hands the text on when it is complete.
int32_t CollectCutText(const uint8_t* p, int32_t n) {
    int32_t take = int32_t(std::min<uint64_t>(UpdateParser.cutTextLeft, uint64_t(n)));
    CutTextCollected.append(reinterpret_cast<const char*>(p), size_t(take));
    UpdateParser.cutTextLeft -= uint32_t(take);
    if (UpdateParser.cutTextLeft == 0) {
        std::string text;
        text.swap(CutTextCollected);
        CutTextComplete(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    return take;
}

// Message type 15: 12 bytes; the new framebuffer size at offsets 6 and 8.
int32_t ParseResize(const uint8_t* p, int32_t n) {
    RfbCursor in(p, n);
    uint16_t width = 0, height = 0;
    if (!in.Has(12)) return 0;
    in.Skip(6), in.U16(width), in.U16(height);
    RfbSession.FramebufferWidth = width;
    RfbSession.FramebufferHeight = height;
    CreateSurfaceForServer(width, height);
    ContinuousUpdatesFramebufferChanged();
    return 12;
}

// One whole message at p (its type byte first): bytes consumed, or 0 when incomplete.
int32_t ParseMessage(const uint8_t* p, int32_t n) {
    switch (p[0]) {
    case 0:
        return ParseFramebufferUpdate(p, n);
    case 1:
        return ParseColourMap(p, n);
    case 2:
        plat::Beep(kBeepExclamation);
        return 1;
    case 3:
        return ParseServerCutText(p, n);
    case 15:
        return ParseResize(p, n);
    // Only where this session offered the extension; otherwise an unknown type as before.
    case kMessageContinuousUpdates:
        return ContinuousUpdates.offered ? ParseEndOfContinuousUpdates(p, n) : 1;
    case kMessageFence:
        return Fence.offered ? ParseServerFence(p, n) : 1;
    default:
        return 1; // unknown type: only its byte is consumed
    }
}

// A rectangle header (12 bytes): 12, 0 when incomplete, -1 outside the framebuffer.
int32_t ParseRectHeader(const uint8_t* p, int32_t n) {
    RfbCursor in(p, n);
    uint16_t x = 0, y = 0, w = 0, h = 0;
    uint32_t encoding = 0;
    if (!in.Has(12)) return 0;
    in.U16(x), in.U16(y), in.U16(w), in.U16(h), in.U32(encoding);
    // A desktop-size rectangle carries the new size (and a reason and status), not an area; a
    // cursor shape its hot spot and size.
    const int32_t e = int32_t(encoding);
    const bool notArea = e == kEncodingDesktopSize || e == kEncodingExtendedDesktopSize ||
                         e == kEncodingCursor || e == kEncodingXCursor;
    if (!notArea &&
        (int32_t(x) + w > RfbSession.FramebufferWidth || int32_t(y) + h > RfbSession.FramebufferHeight))
        return -1;
    UpdateParser.rectX = x, UpdateParser.rectY = y;
    UpdateParser.rectWidth = w, UpdateParser.rectHeight = h;
    UpdateParser.encoding = int32_t(encoding);
    UpdateParser.rowsDone = 0;
    UpdateParser.stream = StreamedRect{};
    UpdateParser.rectanglesLeft -= 1;
    UpdateParser.UpdateState = RectData;
    return 12;
}

EncodingCounterIndex CounterOf(int32_t encoding) {
    switch (encoding) {
    case kEncodingRaw:
        return CounterRaw;
    case kEncodingHextile:
        return CounterHextile;
    default:
        return CounterNone;
    }
}

// The current rectangle's data at p: bytes consumed, 0 when more are needed. Sets *progress
// when the rectangle moved on without consuming (finished empty, or a skip was started).
int32_t RectangleData(const uint8_t* p, int32_t n, bool* progress) {
    const int32_t encoding = UpdateParser.encoding;
    *progress = false;
    if (encoding == kEncodingDesktopSize || encoding == kEncodingExtendedDesktopSize) {
        int32_t used = DesktopSizeRect(p, n);
        *progress = UpdateParser.UpdateState != RectData;
        return used;
    }
    if (encoding == kEncodingLastRect) {
        UpdateParser.rectanglesLeft = 0;
        FinishRectangle(CounterNone);
        *progress = true;
        return 0;
    }
    if (encoding == kEncodingCursor || encoding == kEncodingXCursor) {
        int32_t used = CursorShapeRect(n, p);
        *progress = UpdateParser.skipLeft > 0 || UpdateParser.UpdateState != RectData;
        return used;
    }
    if ((encoding == kEncodingRaw || encoding == kEncodingHextile) &&
        (UpdateParser.rectWidth == 0 || UpdateParser.rectHeight == 0)) {
        FinishRectangle(CounterOf(encoding));
        *progress = true;
        return 0;
    }
    if (n <= 0) return 0;
    RectDecoder decoder = FindDecoder(encoding);
    if (!decoder) {
        // The rectangle cannot be followed: every buffered byte is discarded, now and later.
        ShowDecoderError(u"server bug, wrong encoding");
        return n;
    }
    return std::max(decoder(n, p), 0);
}

// Skips bytes of an oversized message or cursor shape; finishes the cursor rectangle at the end.
int32_t SkipPending(int32_t n) {
    int32_t take = int32_t(std::min<uint64_t>(UpdateParser.skipLeft, uint64_t(n)));
    UpdateParser.skipLeft -= uint64_t(take);
    if (UpdateParser.skipLeft == 0 && UpdateParser.skipEndsRectangle) {
        UpdateParser.skipEndsRectangle = false;
        FinishRectangle(CounterNone);
    }
    return take;
}

} // namespace

void FinishRectangle(EncodingCounterIndex counter) {
    if (counter != CounterNone) EncodingCounters[counter] += 1;
    UpdateParser.stream = StreamedRect{};
    const int32_t e = UpdateParser.encoding;
    // Only a rectangle with a picture makes the update one (LastRect is none).
    if (e != kEncodingDesktopSize && e != kEncodingExtendedDesktopSize && e != kEncodingLastRect)
        UpdateParser.sizeOnly = false;
    if (UpdateParser.rectanglesLeft == 0) {
        UpdateParser.UpdateState = MessageStart;
        // An update that only told of the desktop's size brought no picture to wait for.
        const bool picture = !UpdateParser.sizeOnly;
        AutoQualityUpdateComplete(); // a new SetEncodings goes before the next request
        UpdateComplete(picture, picture);
    } else {
        UpdateParser.UpdateState = RectHeader;
    }
}

int32_t ProcessServerMessages(const uint8_t* buffer, int32_t count) {
    int32_t position = 0;
    // After a rectangle header its data step runs at once, even with no byte left: an empty
    // rectangle (or the last one of an update) is then finished in this pass.
    bool dataDue = false;
    while (position < count || dataDue) {
        dataDue = false;
        UpdateParser.wantMore = 0; // only the step that stops the pass may say what it waits for
        const int32_t left = count - position;
        if (UpdateParser.skipLeft > 0) {
            position += SkipPending(left);
            continue;
        }
        if (UpdateParser.cutTextLeft > 0) {
            position += CollectCutText(buffer + position, left);
            continue;
        }
        if (UpdateParser.UpdateState == MessageStart) {
            int32_t used = ParseMessage(buffer + position, left);
            if (used == 0) return position;
            position += used;
        } else if (UpdateParser.UpdateState == RectHeader) {
            int32_t used = ParseRectHeader(buffer + position, left);
            if (used < 0) return -1;
            if (used == 0) return position;
            position += used;
            dataDue = true;
        } else {
            bool progress = false;
            int32_t used = RectangleData(buffer + position, left, &progress);
            if (used == 0 && !progress) return position;
            position += used;
        }
    }
    return count;
}

void WantRectangleBytes(int64_t total, int32_t available) {
    UpdateParser.wantMore = total > available ? total - available : 0;
}

int64_t ServerMessageBytesWanted() {
    return UpdateParser.wantMore;
}

bool RfbUpdateInProgress() {
    return RfbSession.State == RfbState::Running && UpdateParser.UpdateState != MessageStart;
}

void ResetUpdateParser() {
    UpdateParser = UpdateParserRecord{};
    std::string().swap(CutTextCollected);
    ResetDesktopSize();
    ResetClipboardShare();
    ResetContinuousUpdates();
    AutoQualityReset();
    std::memset(ColourMapTable, 0, sizeof ColourMapTable);
    std::memset(EncodingCounters, 0, sizeof EncodingCounters);
    RepaintDeferred = false;
    SurfaceLayout = PixelLayout::Index8; // until ServerInit sets the session's pixel format
    // A session always starts with a fresh inflate stream, even if the last one's end was missed.
    ReleaseDecoderState();
}
