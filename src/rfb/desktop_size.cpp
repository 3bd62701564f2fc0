// DesktopSize and ExtendedDesktopSize rectangles, and SetDesktopSize.
#include "rfb/desktop_size.h"

#include "config/config.h"
#include "net/send.h"
#include "rfb/continuous_updates.h"
#include "rfb/handshake.h"
#include "rfb/rfb_bytes.h"
#include "rfb/rfb_session.h"
#include "rfb/server_messages.h"
#include "rfb/surface_size.h"
#include "surface/frame_surface.h"
#include "surface/status_lines.h"
#include "surface/view_scroll.h"

DesktopSizeRecord DesktopSize;

namespace {

constexpr uint16_t kReasonClient = 1; // ExtendedDesktopSize: the answer to our SetDesktopSize

// The view's size as the framebuffer would fill it (turned a quarter when rotated).
void ViewSizeForDesktop(uint16_t& width, uint16_t& height) {
    const ViewTransformRecord& v = ViewTransform;
    int32_t w = v.ViewRotated ? v.ViewHeight : v.ViewWidth;
    int32_t h = v.ViewRotated ? v.ViewWidth : v.ViewHeight;
    width = uint16_t(w > 0 ? w : 1);
    height = uint16_t(h > 0 ? h : 1);
}

// With "resizeremote" on, the first time the server shows it can: ask for the view's size.
void MaybeAskForViewSize() {
    if (!Config.ResizeRemote || DesktopSize.requested || !DesktopSize.extendedSupported) return;
    uint16_t w = 0, h = 0;
    ViewSizeForDesktop(w, h);
    DesktopSize.requested = true;
    if (w == RfbSession.FramebufferWidth && h == RfbSession.FramebufferHeight) return;
    SendSetDesktopSize(w, h);
}

// ExtendedDesktopSize: x is the reason, y the status, width and height the desktop's size;
// then the number of screens (1 byte, 3 padding) and 16 bytes per screen.
int32_t ExtendedRect(const uint8_t* p, int32_t n) {
    RfbCursor in(p, n);
    uint8_t screens = 0;
    if (!in.U8(screens) || !in.Skip(3)) return 0;
    if (!in.Has(16 * int64_t(screens))) return 0;
    const UpdateParserRecord& r = UpdateParser;
    if (r.rectY != 0) {
        // A SetDesktopSize of ours was refused; the desktop keeps its size.
        if (r.rectX == kReasonClient) ShowStatus(u"The server did not resize its desktop");
    } else {
        if (screens > 0) {
            uint32_t id = 0, flags = 0;
            in.U32(id), in.Skip(8), in.U32(flags);
            DesktopSize.screenId = id;
            DesktopSize.screenFlags = flags;
        }
        DesktopSize.extendedSupported = true;
        if (r.rectWidth != RfbSession.FramebufferWidth || r.rectHeight != RfbSession.FramebufferHeight)
            ResizeFramebuffer(r.rectWidth, r.rectHeight);
    }
    FinishRectangle(CounterNone);
    MaybeAskForViewSize();
    return 4 + 16 * int32_t(screens);
}

} // namespace

int32_t DesktopSizeRect(const uint8_t* p, int32_t n) {
    if (UpdateParser.encoding == kEncodingExtendedDesktopSize) return ExtendedRect(p, n);
    // DesktopSize: the rectangle's width and height are the new size; no data.
    if (UpdateParser.rectWidth != RfbSession.FramebufferWidth ||
        UpdateParser.rectHeight != RfbSession.FramebufferHeight)
        ResizeFramebuffer(UpdateParser.rectWidth, UpdateParser.rectHeight);
    FinishRectangle(CounterNone);
    return 0;
}

void ResizeFramebuffer(uint16_t width, uint16_t height) {
    RfbSession.FramebufferWidth = width;
    RfbSession.FramebufferHeight = height;
    CreateSurfaceForServer(width, height);
    LimitScroll();
    InvalidateView();
    if (UpdateParser.askedAhead)
        DesktopSize.wholeScreenDue = true;
    else
        SendUpdateRequest(0, 0, 0, width, height);
    ContinuousUpdatesFramebufferChanged();
}

bool DesktopSizeTakeWholeScreen() {
    const bool due = DesktopSize.wholeScreenDue;
    DesktopSize.wholeScreenDue = false;
    return due;
}

void SendSetDesktopSize(uint16_t width, uint16_t height) {
    uint8_t message[24] = {};
    message[0] = 251; // type, then 1 padding byte
    uint8_t* p = WriteU16BE(message + 2, width);
    p = WriteU16BE(p, height);
    *p++ = 1; // number of screens, then 1 padding byte
    p += 1;
    p = WriteU32BE(p, DesktopSize.screenId);
    p = WriteU16BE(p, 0); // x
    p = WriteU16BE(p, 0); // y
    p = WriteU16BE(p, width);
    p = WriteU16BE(p, height);
    WriteU32BE(p, DesktopSize.screenFlags);
    SendToServer(message, int32_t(sizeof message));
}

void DesktopSizeFollowView() {
    if (!Config.ResizeRemote || !DesktopSize.extendedSupported || RfbSession.State != RfbState::Running)
        return;
    uint16_t w = 0, h = 0;
    ViewSizeForDesktop(w, h);
    if (w == RfbSession.FramebufferWidth && h == RfbSession.FramebufferHeight) return;
    DesktopSize.requested = true;
    SendSetDesktopSize(w, h);
}

void ResetDesktopSize() {
    DesktopSize = DesktopSizeRecord{};
}
