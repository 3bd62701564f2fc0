// Device-independent bitmaps and memory drawing contexts.
#include <cstdlib>

#include "platform/gdi/gdi_internal.h"

namespace plat {
namespace {

void FreeBitmap(Bitmap* b) {
    std::free(b->bits);
    delete b;
}

// Bitmaps deleted while a context still holds them are freed when it lets go.
std::vector<Bitmap*> Orphans;

void LetGo(Bitmap* b) {
    if (!b) return;
    --b->selections;
    for (auto it = Orphans.begin(); it != Orphans.end(); ++it)
        if (*it == b && b->selections <= 0) {
            Orphans.erase(it);
            FreeBitmap(b);
            return;
        }
}

} // namespace

namespace detail {

Bitmap* NewBitmap(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) return nullptr;
    int32_t stride = DibStride(width);
    uint64_t bytes = uint64_t(stride) * uint64_t(height);
    if (bytes > kMaxBitmapBytes) return nullptr;
    uint8_t* bits = static_cast<uint8_t*>(std::calloc(size_t(bytes), 1));
    if (!bits) return nullptr;
    Bitmap* b = new Bitmap;
    b->width = width;
    b->height = height;
    b->stride = stride;
    b->bits = bits;
    return b;
}

std::vector<Rect> ClipRects(const Dc* dc, const Rect& r) {
    std::vector<Rect> out;
    if (!dc || !dc->target) return out;
    Rect bounds = Intersect(r, Rect{0, 0, dc->target->width, dc->target->height});
    if (bounds.Empty()) return out;
    if (dc->clipToTarget) {
        out.push_back(bounds);
        return out;
    }
    for (const Rect& c : dc->clip) {
        Rect i = Intersect(c, bounds);
        if (!i.Empty()) out.push_back(i);
    }
    return out;
}

void BitmapChanged(const Bitmap* bitmap, const Rect& r) {
    if (bitmap && bitmap->isScreen) MarkScreenDirty(r);
}

} // namespace detail

Bitmap* CreateDibSection(int32_t width, int32_t height, uint8_t** bits) {
    Bitmap* b = detail::NewBitmap(width, height);
    if (bits) *bits = b ? b->bits : nullptr;
    return b;
}

Bitmap* CreateCompatibleBitmap(Dc*, int32_t width, int32_t height) {
    return detail::NewBitmap(width, height);
}

void DeleteBitmap(Bitmap* b) {
    if (!b || b->isScreen) return;
    if (b->selections > 0) {
        Orphans.push_back(b);
        return;
    }
    FreeBitmap(b);
}

int32_t BitmapWidth(const Bitmap* b) {
    return b ? b->width : 0;
}
int32_t BitmapHeight(const Bitmap* b) {
    return b ? b->height : 0;
}
uint8_t* BitmapBits(Bitmap* b) {
    return b ? b->bits : nullptr;
}

Dc* CreateCompatibleDc(Dc*) {
    return new Dc;
}

void DeleteDc(Dc* dc) {
    if (!dc) return;
    if (dc->isScreenDc) {
        delete dc;
        return;
    }
    LetGo(dc->target);
    delete dc;
}

Bitmap* SelectBitmap(Dc* dc, Bitmap* b) {
    if (!dc || dc->isScreenDc) return nullptr;
    Bitmap* old = dc->target;
    if (b == old) return old;
    if (b) ++b->selections;
    dc->target = b;
    LetGo(old);
    return old;
}

Bitmap* GetSelectedBitmap(Dc* dc) {
    return dc && !dc->isScreenDc ? dc->target : nullptr;
}

} // namespace plat
