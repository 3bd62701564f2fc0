// The ClientWnd stylus handlers: taps, drags, double taps, the pending right click and pan mode.
// Each tests its conditions in a fixed order; 0 ends the message, 1 passes it on.
#include "config/config.h"
#include "platform/system/system.h"
#include "rfb/cursor_shape.h"
#include "rfb/rfb_session.h"
#include "shell/session_flags.h"
#include "shell/shell_state.h"
#include "surface/frame_surface.h"
#include "surface/view_scroll.h"
#include "view/input.h"
#include "view/view_render.h"

int32_t PanMode = 0;
int32_t RightClickPending = 0;
int32_t LastDragX = 0;
int32_t LastDragY = 0;

namespace {

// The pointer's framebuffer point; the cursor overlay follows it while pointer events are sent.
plat::Point FramePoint(plat::LParam lParam) {
    const uint32_t x = uint32_t(plat::LoWord(uintptr_t(lParam))),
                   y = uint32_t(plat::HiWord(uintptr_t(lParam)));
    const plat::Point p = ViewToFrame(x, y);
    if (!Config.ViewOnly) MoveCursorOverlay(p.x, p.y);
    return p;
}

// Dragging the stylus to the right moves the picture to the right.
void PanTo(int32_t x, int32_t y) {
    ViewTransformRecord& v = ViewTransform;
    v.ScrollX += LastDragX - x;
    LastDragX = x;
    if (v.ScrollX < 0) v.ScrollX = 0;
    v.ScrollY += LastDragY - y;
    LastDragY = y;
    if (v.ScrollY < 0) v.ScrollY = 0;
    LimitScroll();
    InvalidateView();
}

} // namespace

plat::LResult StylusDown(plat::Hwnd, uint32_t, plat::WParam, plat::LParam lParam) {
    if (InputBlocked) return 0;
    if (ModalActive) return 1;
    if (!SessionEstablished) return 0;
    if (RightClickPending) return 0; // the press of a right click is not sent
    if (PanMode) {
        LastDragX = plat::PointX(lParam);
        LastDragY = plat::PointY(lParam);
        return 0;
    }
    plat::Point p = FramePoint(lParam);
    SendPointer(p.x, p.y, kButtonLeft);
    return 0;
}

plat::LResult StylusMove(plat::Hwnd, uint32_t, plat::WParam, plat::LParam lParam) {
    if (ModalActive) return 1;
    if (!SessionEstablished || RightClickPending || InputBlocked) return 0;
    if (PanMode) {
        PanTo(plat::PointX(lParam), plat::PointY(lParam));
        return 0;
    }
    if (Config.MouseMove) {
        plat::Point p = FramePoint(lParam);
        SendPointer(p.x, p.y, kButtonLeft);
    }
    return 0;
}

plat::LResult StylusUp(plat::Hwnd, uint32_t, plat::WParam, plat::LParam lParam) {
    if (InputBlocked || !SessionEstablished || PanMode) return 0;
    plat::Point p = FramePoint(lParam);
    if (RightClickPending) {
        RightClickPending = 0;
        SendPointer(p.x, p.y, kButtonRight);
        SendPointer(p.x, p.y, kButtonNone);
    } else {
        SendPointer(p.x, p.y, kButtonNone);
    }
    return 0;
}

plat::LResult StylusDoubleTap(plat::Hwnd, uint32_t, plat::WParam, plat::LParam lParam) {
    if (!SessionEstablished || InputBlocked || RightClickPending) return 0;
    if (ModalActive) return 1;
    if (PanMode) return 0;
    plat::Point p = FramePoint(lParam);
    if (Config.ShowWait && !WaitCursorShown) {
        plat::ShowWaitCursor(true);
        WaitCursorShown = 1;
        WaitCursorTicks = 8;
    } else if (WaitCursorShown) {
        // Already showing: count again from the start, so that the cursor cannot stay up for
        // good when no data follows this tap.
        WaitCursorTicks = 8;
    } else {
        WaitCursorTicks = 0;
    }
    // The first tap has been sent as a click already: this press makes the second, and the
    // release that follows ends it, so the server sees exactly two clicks.
    SendPointer(p.x, p.y, kButtonLeft);
    return 0;
}

// The wheel: each notch is a press and release of button 4 (up), 5 (down), 6 (left) or 7
// (right) at the pointer's point; in pan mode it scrolls the view instead.
plat::LResult WheelTurned(plat::Hwnd window, uint32_t message, plat::WParam wParam, plat::LParam lParam) {
    if (ModalActive) return 1;
    if (!SessionEstablished || InputBlocked) return 0;
    const bool horizontal = message == plat::WM_MOUSEHWHEEL;
    const int32_t delta = int16_t(uint16_t(uintptr_t(wParam) >> 16));
    const int32_t notches = delta / plat::WHEEL_DELTA;
    if (notches == 0) return 0;
    plat::Point at = plat::ScreenToClient(window, plat::Point{plat::PointX(lParam), plat::PointY(lParam)});
    if (PanMode) {
        // Up and left show what lies above and to the left.
        ViewTransformRecord& v = ViewTransform;
        if (horizontal)
            v.ScrollX += notches * kWheelScrollStep;
        else
            v.ScrollY -= notches * kWheelScrollStep;
        LimitScroll();
        InvalidateView();
        return 0;
    }
    plat::Point p = ViewToFrame(uint32_t(at.x) & 0xFFFF, uint32_t(at.y) & 0xFFFF);
    if (!Config.ViewOnly) MoveCursorOverlay(p.x, p.y);
    uint8_t button = horizontal ? (notches > 0 ? kButtonWheelRight : kButtonWheelLeft)
                                : (notches > 0 ? kButtonWheelUp : kButtonWheelDown);
    for (int32_t i = 0; i < (notches < 0 ? -notches : notches); ++i) {
        SendPointer(p.x, p.y, button);
        SendPointer(p.x, p.y, kButtonNone);
    }
    return 0;
}
