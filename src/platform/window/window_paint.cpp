// Update regions and painting: invalidation, WM_PAINT's begin/end pair and window contexts.
#include <utility>
#include <vector>

#include "platform/window/window_internal.h"

namespace plat {
namespace {

// An update region of more parts than this is kept as its bounds.
constexpr size_t kMostUpdateParts = 16;

// A context drawing into the screen at the window's origin, clipped to its visible part and,
// when given, to client rectangles (disjoint, as an update region's are).
Dc* NewWindowDc(Hwnd w, const std::vector<Rect>* clientClip) {
    Rect sr = detail::ScreenRectOf(w);
    std::vector<Rect> clip = detail::VisibleRegion(w);
    if (clientClip) {
        std::vector<Rect> clipped;
        for (const Rect& part : *clientClip) {
            Rect limit = detail::OffsetRect(part, sr.left, sr.top);
            for (const Rect& r : clip) {
                Rect i = detail::Intersect(r, limit);
                if (!i.Empty()) clipped.push_back(i);
            }
        }
        clip.swap(clipped);
    }
    return detail::NewScreenDc(Point{sr.left, sr.top}, std::move(clip));
}

} // namespace

void InvalidateWinRect(Hwnd w, const Rect* rect, bool erase) {
    if (!IsWindowAlive(w)) return;
    Rect client = GetClientRect(w);
    Rect r = rect ? detail::Intersect(*rect, client) : client;
    if (r.Empty()) return;
    w->update = detail::UnionRect(w->update, r);
    detail::AddToRegion(w->updateParts, r, kMostUpdateParts);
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
    info.parts.swap(w->updateParts);
    w->update = Rect{};
    w->updateErase = false;
    // The paint draws only where the region is; info.paint is its bounds.
    info.dc = NewWindowDc(w, &info.parts);
    if (info.erase) SendWinMessage(w, WM_ERASEBKGND, WParam(info.dc), 0);
    return info.dc;
}

void EndPaint(Hwnd, const PaintInfo& info) {
    DeleteDc(info.dc);
}

Dc* GetWinDc(Hwnd w) {
    if (!IsWindowAlive(w)) return nullptr;
    return NewWindowDc(w, nullptr);
}

void ReleaseWinDc(Hwnd, Dc* dc) {
    if (detail::IsScreenDc(dc)) DeleteDc(dc);
}

} // namespace plat
