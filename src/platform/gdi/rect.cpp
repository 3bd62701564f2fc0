// Rectangle arithmetic of the drawing code and the window tree.
#include <algorithm>

#include "platform/gdi/screen.h"

namespace plat::detail {

Rect Intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.Empty()) return Rect{};
    return r;
}

Rect UnionRect(const Rect& a, const Rect& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

namespace {

int64_t Area(const Rect& r) {
    return int64_t(r.Width()) * r.Height();
}

} // namespace

void AddToRegion(std::vector<Rect>& parts, Rect r, size_t most) {
    if (r.Empty()) return;
    for (size_t i = 0; i < parts.size();) {
        Rect u = UnionRect(parts[i], r);
        bool meets = !Intersect(parts[i], r).Empty();
        if (meets || Area(u) <= Area(parts[i]) + Area(r) + 64) {
            r = u;
            parts.erase(parts.begin() + long(i));
            i = 0;
            continue;
        }
        ++i;
    }
    parts.push_back(r);
    if (parts.size() > most) {
        Rect all;
        for (const Rect& d : parts) all = UnionRect(all, d);
        parts.assign(1, all);
    }
}

Rect OffsetRect(const Rect& r, int32_t dx, int32_t dy) {
    return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

} // namespace plat::detail
