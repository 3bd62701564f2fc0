// Source-copy blits between drawing contexts: BitBlt row by row, StretchBlt by nearest
// neighbour through a precomputed column table. Both clip to the source bitmap, to the
// destination bitmap and to the destination context's clip.
#include <cstring>
#include <memory>

#include "platform/gdi_internal.h"

namespace plat {
namespace {

bool Usable(const Dc* dc) {
    return dc && dc->target && dc->target->bits;
}

// Copies rows of pieces (destination pixels) from the source at offset (-dx, -dy).
void CopyPieces(Bitmap* dst, const Bitmap* src, const std::vector<Rect>& pieces, int32_t dx, int32_t dy) {
    for (const Rect& p : pieces) {
        size_t bytes = size_t(3) * size_t(p.Width());
        bool upward = dst == src && dy > 0; // destination below its source: bottom rows first
        for (int32_t k = 0; k < p.Height(); ++k) {
            int32_t y = upward ? p.bottom - 1 - k : p.top + k;
            uint8_t* d = detail::PixelAt(dst, p.left, y);
            const uint8_t* s = detail::PixelAt(const_cast<Bitmap*>(src), p.left - dx, y - dy);
            std::memmove(d, s, bytes);
        }
        detail::BitmapChanged(dst, p);
    }
}

// A private copy of a bitmap, for copies within one bitmap that the clip splits up.
std::unique_ptr<Bitmap, void (*)(Bitmap*)> Snapshot(const Bitmap* b) {
    auto del = [](Bitmap* x) {
        delete[] x->bits;
        delete x;
    };
    Bitmap* copy = new Bitmap(*b);
    copy->isScreen = false;
    size_t bytes = size_t(b->stride) * size_t(b->height);
    copy->bits = new uint8_t[bytes];
    std::memcpy(copy->bits, b->bits, bytes);
    return std::unique_ptr<Bitmap, void (*)(Bitmap*)>(copy, del);
}

} // namespace

bool BitBlt(Dc* dst, int32_t x, int32_t y, int32_t w, int32_t h, Dc* src, int32_t sx, int32_t sy) {
    if (!Usable(dst) || !Usable(src) || w <= 0 || h <= 0) return false;
    int32_t X = x + dst->origin.x, Y = y + dst->origin.y;
    int32_t dx = X - (sx + src->origin.x), dy = Y - (sy + src->origin.y);
    Rect srcInDst{dx, dy, dx + src->target->width, dy + src->target->height};
    Rect want = detail::Intersect(Rect{X, Y, X + w, Y + h}, srcInDst);
    std::vector<Rect> pieces = detail::ClipRects(dst, want);
    if (pieces.empty()) return true;
    if (dst->target == src->target && pieces.size() > 1) {
        auto copy = Snapshot(src->target);
        CopyPieces(dst->target, copy.get(), pieces, dx, dy);
    } else {
        CopyPieces(dst->target, src->target, pieces, dx, dy);
    }
    return true;
}

bool StretchBlt(Dc* dst, int32_t x, int32_t y, int32_t w, int32_t h, Dc* src, int32_t sx, int32_t sy,
                int32_t sw, int32_t sh) {
    if (!Usable(dst) || !Usable(src) || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return false;
    if (w == sw && h == sh) return BitBlt(dst, x, y, w, h, src, sx, sy);
    int32_t X = x + dst->origin.x, Y = y + dst->origin.y;
    int32_t SX = sx + src->origin.x, SY = sy + src->origin.y;
    const Bitmap* sb = src->target;
    std::unique_ptr<Bitmap, void (*)(Bitmap*)> copy(nullptr, [](Bitmap*) {});
    if (sb == dst->target) {
        copy = Snapshot(sb);
        sb = copy.get();
    }
    // Column table: byte offset of the source pixel for each destination column i, and the
    // range of i whose source lies inside the source bitmap.
    std::vector<int32_t> column(size_t(w), -1);
    int32_t i0 = w, i1 = 0;
    for (int32_t i = 0; i < w; ++i) {
        int64_t s = SX + int64_t(i) * sw / w;
        if (s < 0 || s >= sb->width) continue;
        column[size_t(i)] = int32_t(3 * s);
        if (i < i0) i0 = i;
        i1 = i + 1;
    }
    if (i0 >= i1) return true;
    std::vector<Rect> pieces = detail::ClipRects(dst, Rect{X + i0, Y, X + i1, Y + h});
    for (const Rect& p : pieces) {
        int64_t lastRow = -1;
        uint8_t* lastDst = nullptr;
        const int32_t* cols = column.data() + (p.left - X);
        size_t bytes = size_t(3) * size_t(p.Width());
        for (int32_t yy = p.top; yy < p.bottom; ++yy) {
            int64_t s = SY + int64_t(yy - Y) * sh / h;
            if (s < 0 || s >= sb->height) continue;
            uint8_t* d = detail::PixelAt(dst->target, p.left, yy);
            if (s == lastRow) {
                std::memcpy(d, lastDst, bytes);
            } else {
                const uint8_t* row = sb->bits + int64_t(sb->height - 1 - s) * sb->stride;
                for (int32_t k = 0, n = p.Width(); k < n; ++k) {
                    const uint8_t* q = row + cols[k];
                    d[3 * k] = q[0];
                    d[3 * k + 1] = q[1];
                    d[3 * k + 2] = q[2];
                }
            }
            lastRow = s;
            lastDst = d;
        }
        detail::BitmapChanged(dst->target, p);
    }
    return true;
}

} // namespace plat
