// Painting the scaled view through the smoothing filter: the mapping of the zoom and the fit
// as filter axes, and the view-sized buffer the filtered pixels are blitted from.
#include <algorithm>

#include "config/config.h"
#include "platform/gdi/gdi.h"
#include "surface/frame_surface.h"
#include "view/view_render.h"
#include "view/view_smooth.h"

namespace {

// The scaled buffer, the size of the view; made again when the view's size changes.
struct ScaledBuffer {
    plat::Bitmap* bitmap = nullptr;
    uint8_t* bits = nullptr;
    plat::Dc* dc = nullptr;
    int32_t width = 0, height = 0;
};
ScaledBuffer Scaled;

bool EnsureScaled(plat::Dc* paintDc, int32_t width, int32_t height) {
    if (Scaled.bits && Scaled.dc && Scaled.width == width && Scaled.height == height) return true;
    if (Scaled.dc) plat::DeleteDc(Scaled.dc);
    if (Scaled.bitmap) plat::DeleteBitmap(Scaled.bitmap);
    Scaled = ScaledBuffer{};
    if (width <= 0 || height <= 0) return false;
    Scaled.bitmap = plat::CreateDibSection(width, height, &Scaled.bits);
    if (!Scaled.bitmap) return false;
    Scaled.dc = plat::CreateCompatibleDc(paintDc);
    if (!Scaled.dc) return false;
    plat::SelectBitmap(Scaled.dc, Scaled.bitmap);
    Scaled.width = width;
    Scaled.height = height;
    return true;
}

} // namespace

bool PaintSmoothly(plat::Dc* dc, const plat::Rect& paint, int32_t mode, bool rotated, const plat::Rect& area,
                   plat::Point* covered) {
    if (!Config.Smooth || (mode != 2 && mode != 3)) return false;
    const ViewTransformRecord& v = ViewTransform;
    uint8_t* bits = rotated ? Surface.rotatedBits : Surface.mainBits;
    const int32_t W = rotated ? Surface.height : Surface.width;
    const int32_t H = rotated ? Surface.width : Surface.height;
    if (!bits || W <= 0 || H <= 0) return false;
    SmoothAxis x, y;
    if (mode == 2) {
        // View position c shows source scroll + c * 30 / f.
        const int64_t f = ClampedZoomFactor();
        x = SmoothAxis{int64_t(v.ScrollX) * f, 30, f, W};
        y = SmoothAxis{int64_t(v.ScrollY) * f, 30, f, H};
    } else {
        if (area.Empty()) return false;
        // View position c shows source (c - area's edge) * shown size / area size.
        x = SmoothAxis{-int64_t(area.left) * W, W, area.Width(), W};
        y = SmoothAxis{-int64_t(area.top) * H, H, area.Height(), H};
    }
    if (!EnsureScaled(dc, v.ViewWidth, v.ViewHeight)) return false;
    const plat::Rect within{paint.left, paint.top, std::min(paint.right, SmoothShownEnd(x)),
                            std::min(paint.bottom, SmoothShownEnd(y))};
    *covered = plat::Point{std::max(within.right, paint.left), std::max(within.bottom, paint.top)};
    if (within.Empty()) return true;
    SmoothScale(BottomUpPlane(bits, W, H), x, y, within,
                BottomUpPlane(Scaled.bits, Scaled.width, Scaled.height));
    plat::BitBlt(dc, within.left, within.top, within.Width(), within.Height(), Scaled.dc, within.left,
                 within.top);
    return true;
}
