// ClientWnd creation, erase and paint: the framebuffer by view mode and rotation, or the
// start-up picture while no session is shown. The background is never erased, so that
// repainting does not flicker; nothing is drawn in the bottom 26 pixels (the menu bar).
#include "view/view_render.h"

#include <algorithm>

#include "config/config.h"
#include "rfb/rfb_session.h"
#include "shell/session_flags.h"
#include "shell/shell_state.h"
#include "surface/frame_surface.h"
#include "surface/view_scroll.h"
#include "view/cursor_overlay.h"
#include "view/view_smooth.h"

int32_t PaintState = 0;

namespace {

// a * b / c in 64 bits, truncating toward zero; 0 for a zero divisor.
int32_t MulDiv(int64_t a, int64_t b, int64_t c) {
    return c == 0 ? 0 : int32_t(a * b / c);
}

// The fit that keeps the shape: the framebuffer stretched into its centred area, the bands
// around it painted black.
void PaintShapeKeepingFit(plat::Dc* dc, plat::Dc* source, int32_t x, int32_t y, int32_t w, int32_t h,
                          bool rotated) {
    const ViewTransformRecord& v = ViewTransform;
    const int32_t W = Surface.width, H = Surface.height;
    plat::Rect area = FitShapeArea(rotated ? H : W, rotated ? W : H, v.ViewWidth, v.ViewHeight);
    plat::Rect paint{x, y, x + w, y + h};
    plat::Brush* black = plat::GetStockBrush(plat::StockBrush::Black);
    const plat::Rect bands[] = {{paint.left, paint.top, paint.right, std::min(paint.bottom, area.top)},
                                {paint.left, std::max(paint.top, area.bottom), paint.right, paint.bottom},
                                {paint.left, paint.top, std::min(paint.right, area.left), paint.bottom},
                                {std::max(paint.left, area.right), paint.top, paint.right, paint.bottom}};
    for (const plat::Rect& band : bands)
        if (band.right > band.left && band.bottom > band.top) plat::FillRect(dc, band, black);
    const int32_t left = std::max(paint.left, area.left), top = std::max(paint.top, area.top);
    const int32_t right = std::min(paint.right, area.right), bottom = std::min(paint.bottom, area.bottom);
    if (right <= left || bottom <= top) return;
    plat::Point covered;
    if (PaintSmoothly(dc, plat::Rect{left, top, right, bottom}, 3, rotated, area, &covered)) return;
    // Within the area the ordinary fit applies, with the area as the view: the whole area is
    // stretched, the paint's clip keeping it to what is painted.
    PaintSource s = PaintSourceRect(0, 0, area.Width(), area.Height(), 3, rotated, 0, 0, 20, W, H,
                                    area.Width(), area.Height());
    if (s.op == PaintOp::Stretch)
        plat::StretchBlt(dc, area.left, area.top, area.Width(), area.Height(), source, s.x, s.y, s.w, s.h);
}

void PaintFramebuffer(plat::Dc* dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    const ViewTransformRecord& v = ViewTransform;
    if (v.ViewRotated && RotatedCopyStale) MakeRotatedCopy();
    plat::Dc* source = v.ViewRotated ? Surface.rotatedDc : Surface.mainDc;
    int32_t mode = v.ViewMode;
    bool rotated = v.ViewRotated;
    if (!RemoteViewActive) {
        // Handshake and status lines only: one to one from the main bitmap.
        mode = 1;
        rotated = false;
        source = Surface.mainDc;
    }
    // Coming from another picture (the handshake's one-to-one view, the stretched fit), the
    // bands around the area still hold it: the whole view is painted once more.
    static bool shapeShown = false;
    if (mode == 3 && FitKeepsShape()) {
        PaintShapeKeepingFit(dc, source, x, y, w, h, rotated);
        if (!shapeShown) InvalidateView();
        shapeShown = true;
        return;
    }
    shapeShown = false;
    plat::Point covered;
    const bool smooth = PaintSmoothly(dc, plat::Rect{x, y, x + w, y + h}, mode, rotated,
                                      plat::Rect{0, 0, v.ViewWidth, v.ViewHeight}, &covered);
    // The source is computed for the whole view and the paint's clip keeps the copy to the
    // paint rectangle: a part painted alone then maps each view pixel to the framebuffer pixel a
    // whole repaint gives it (a stretch of the part's own truncated source rectangle shifts
    // columns and rows against the rest).
    const int32_t VW = v.ViewWidth, VH = v.ViewHeight;
    const PaintSource s = smooth
                              ? PaintSource{}
                              : PaintSourceRect(0, 0, VW, VH, mode, rotated, v.ScrollX, v.ScrollY,
                                                ClampedZoomFactor(), Surface.width, Surface.height, VW, VH);
    if (s.op == PaintOp::Blit) plat::BitBlt(dc, 0, 0, VW, VH, source, s.x, s.y);
    if (s.op == PaintOp::Stretch) plat::StretchBlt(dc, 0, 0, VW, VH, source, s.x, s.y, s.w, s.h);
    // What lies beyond the framebuffer's right and bottom edges shows the background, never
    // what an earlier mode, zoom factor or the start-up picture left there.
    if (!smooth)
        covered = FramebufferExtent(s, 0, 0, VW, VH, rotated ? Surface.height : Surface.width,
                                    rotated ? Surface.width : Surface.height);
    plat::Brush* background = plat::GetStockBrush(plat::StockBrush::White);
    const int32_t right = x + w, bottom = y + h;
    if (covered.x < right)
        plat::FillRect(dc, plat::Rect{std::max(x, covered.x), y, right, bottom}, background);
    if (covered.y < bottom)
        plat::FillRect(dc, plat::Rect{x, std::max(y, covered.y), std::min(right, covered.x), bottom},
                       background);
}

// The framebuffer into the update region, whose bounds are x, y, w, h. Smooth scaling computes
// every pixel it paints, so it is given each part of the region in turn; a copy or stretch is
// clipped to the region anyway and is made once.
void PaintRegion(plat::Dc* dc, const std::vector<plat::Rect>& parts, int32_t x, int32_t y, int32_t w,
                 int32_t h) {
    const ViewTransformRecord& v = ViewTransform;
    const bool computed = Config.Smooth && RemoteViewActive && (v.ViewMode == 2 || v.ViewMode == 3);
    if (!computed || parts.size() < 2) {
        PaintFramebuffer(dc, x, y, w, h);
        return;
    }
    for (const plat::Rect& part : parts) {
        const int32_t right = std::min(part.right, v.ViewWidth), bottom = std::min(part.bottom, v.ViewHeight);
        if (right > part.left && bottom > part.top)
            PaintFramebuffer(dc, part.left, part.top, right - part.left, bottom - part.top);
    }
}

} // namespace

bool FramebufferShown() {
    return SessionEstablished || SessionInProgress || (Config.AutoConnect && !UserDisconnected);
}

void InvalidateClientWindow(const plat::Rect* rect, bool erase) {
    if (ClientWindow) plat::InvalidateWinRect(ClientWindow, rect, erase);
}

int32_t ClampedZoomFactor() {
    return ClampZoom(ViewTransform.ZoomFactor);
}

PaintSource PaintSourceRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t mode, bool rotated,
                            int32_t scrollX, int32_t scrollY, int32_t zoom, int32_t frameWidth,
                            int32_t frameHeight, int32_t viewWidth, int32_t viewHeight) {
    PaintSource s;
    const int32_t W = frameWidth, H = frameHeight, VW = viewWidth, VH = viewHeight;
    switch (mode) {
    case 1:
        s = {PaintOp::Blit, x + scrollX, y + scrollY, w, h};
        break;
    case 2: {
        const int32_t f = ClampZoom(zoom);
        s = {PaintOp::Stretch, scrollX + MulDiv(x, 30, f), scrollY + MulDiv(y, 30, f), MulDiv(w, 30, f),
             MulDiv(h, 30, f)};
        break;
    }
    case 3:
        // An empty framebuffer or view has nothing to fit.
        if (W <= 0 || H <= 0 || VW <= 0 || VH <= 0) break;
        if (rotated)
            s = {PaintOp::Stretch, MulDiv(x, H, VW), MulDiv(y, W, VH), MulDiv(w, H, VW), MulDiv(h, W, VH)};
        else
            s = {PaintOp::Stretch, MulDiv(x, W, VW), MulDiv(y, H, VH), MulDiv(w, W, VW), MulDiv(h, H, VH)};
        break;
    default:
        break;
    }
    return s;
}

plat::Point FramebufferExtent(const PaintSource& s, int32_t x, int32_t y, int32_t w, int32_t h,
                              int32_t shownWidth, int32_t shownHeight) {
    if (s.op == PaintOp::None || s.w <= 0 || s.h <= 0) return plat::Point{x + w, y + h};
    // Destination column c shows source column s.x + (c - x) * s.w / w: inside the bitmap while
    // (c - x) * s.w < (shownWidth - s.x) * w. Rows alike.
    auto edge = [](int64_t at, int64_t size, int64_t source, int64_t sourceSize, int64_t shown) {
        const int64_t inside = ((shown - source) * size + sourceSize - 1) / sourceSize;
        return int32_t(at + std::clamp<int64_t>(inside, 0, size));
    };
    return plat::Point{edge(x, w, s.x, s.w, shownWidth), edge(y, h, s.y, s.h, shownHeight)};
}

bool FitKeepsShape() {
    return Config.FitShape && ViewTransform.ViewMode == 3 && RemoteViewActive;
}

plat::LResult ClientCreate(plat::Hwnd window, uint32_t, plat::WParam, plat::LParam) {
    plat::Dc* dc = plat::GetWinDc(window);
    LoadConfig();
    plat::ReleaseWinDc(window, dc);
    // The view starts in the stored mode and zoom factor.
    ViewTransform.ViewMode = Config.Zoom;
    ViewTransform.ZoomFactor = Config.AutoZoom;
    return 0;
}

plat::LResult ClientEraseBackground(plat::Hwnd, uint32_t, plat::WParam, plat::LParam) {
    return 0;
}

plat::LResult ClientPaint(plat::Hwnd window, uint32_t, plat::WParam, plat::LParam) {
    plat::PaintInfo info;
    plat::Dc* dc = plat::BeginPaint(window, info);
    const ViewTransformRecord& v = ViewTransform;
    const int32_t x = info.paint.left, y = info.paint.top;
    const int32_t w = std::min(info.paint.right, v.ViewWidth) - x;
    const int32_t h = std::min(info.paint.bottom, v.ViewHeight) - y;
    if (PaintState == 1) {
        ClientWindow = window;
        LoadImageDecoder();
        PaintState = 2;
        CreateSurface(dc, Surface.width, Surface.height);
        LoadBackgroundPicture(dc);
    }
    if (PaintState == 2) {
        if (!FramebufferShown())
            plat::StretchBlt(dc, 0, 0, v.ViewWidth, v.ViewHeight, BackgroundDc, 0, 0, BackgroundWidth,
                             BackgroundHeight);
        else if (w > 0 && h > 0) {
            PaintRegion(dc, info.parts, x, y, w, h);
            PaintCursorOverlay(dc, plat::Rect{x, y, x + w, y + h});
        }
    }
    plat::EndPaint(window, info);
    return 0;
}
