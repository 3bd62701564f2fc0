// Update regions and painting: invalidation, WM_PAINT's begin/end pair and window contexts.
#include "platform/gdi/gdi_internal.h"
#include "platform/window/window_internal.h"

namespace plat {
namespace {

// A context drawing into the screen at the window's origin, clipped to its visible part and,
// when given, to a client rectangle.
Dc* NewWindowDc(Hwnd w, const Rect* clientClip) {
    Dc* dc = new Dc;
    dc->isWindowDc = true;
    dc->window = w;
    dc->target = detail::ScreenBitmap();
    Rect sr = detail::ScreenRectOf(w);
    dc->origin = Point{sr.left, sr.top};
    dc->clipToTarget = false;
    dc->clip = detail::VisibleRegion(w);
    if (clientClip) {
        Rect limit = detail::OffsetRect(*clientClip, sr.left, sr.top);
        std::vector<Rect> clipped;
        for (const Rect& r : dc->clip) {
            Rect i = detail::Intersect(r, limit);
            if (!i.Empty()) clipped.push_back(i);
        }
        dc->clip.swap(clipped);
    }
    return dc;
}

} // namespace

void InvalidateWinRect(Hwnd w, const Rect* rect, bool erase) {
    if (!IsWindowAlive(w)) return;
    Rect client = GetClientRect(w);
    Rect r = rect ? detail::Intersect(*rect, client) : client;
    if (r.Empty()) return;
    w->update = detail::UnionRect(w->update, r);
    if (erase) w->updateErase = true;
}

bool GetUpdateRect(Hwnd w, Rect& rect) {
    if (!IsWindowAlive(w)) return false;
    rect = w->update;
    return !rect.Empty();
}

Dc* BeginPaint(Hwnd w, PaintInfo& info) {
    info = PaintInfo{};
    if (!IsWindowAlive(w)) return nullptr;
    info.paint = w->update;
    info.erase = w->updateErase;
    w->update = Rect{};
    w->updateErase = false;
    info.dc = NewWindowDc(w, &info.paint);
    if (info.erase) SendWinMessage(w, WM_ERASEBKGND, WParam(info.dc), 0);
    return info.dc;
}

void EndPaint(Hwnd, const PaintInfo& info) {
    delete info.dc;
}

Dc* GetWinDc(Hwnd w) {
    if (!IsWindowAlive(w)) return nullptr;
    return NewWindowDc(w, nullptr);
}

void ReleaseWinDc(Hwnd, Dc* dc) {
    if (dc && dc->isWindowDc) delete dc;
}

} // namespace plat
