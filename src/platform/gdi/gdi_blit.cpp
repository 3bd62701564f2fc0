// Source-copy blits between drawing contexts: BitBlt row by row, StretchBlt by nearest
// neighbour through a precomputed column table. Both clip to the source bitmap, to the
// destination bitmap and to the destination context's clip.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/gdi/gdi_internal.h"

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

// For the destination columns the clip lets through: the byte offset of each one's source
// pixel, or -1 when that lies outside the source bitmap.
struct ColumnTable {
    int32_t first = 0; // destination column (target pixels) of offsets[0]
    std::vector<int32_t> offsets;
};

ColumnTable BuildColumns(const std::vector<Rect>& pieces, int32_t X, int32_t w, int64_t SX, int32_t sw,
                         int32_t srcWidth) {
    int32_t lo = pieces[0].left, hi = pieces[0].right;
    for (const Rect& p : pieces) {
        lo = std::min(lo, p.left);
        hi = std::max(hi, p.right);
    }
    ColumnTable t;
    t.first = lo;
    t.offsets.resize(size_t(hi - lo));
    for (int32_t c = lo; c < hi; ++c) {
        int64_t s = SX + int64_t(c - X) * sw / w;
        t.offsets[size_t(c - lo)] = s >= 0 && s < srcWidth ? int32_t(3 * s) : -1;
    }
    return t;
}

// One clip piece of a stretch: rows mapped to source rows, a repeated source row copied from
// the row above.
void StretchPiece(Bitmap* dst, const Bitmap* sb, const ColumnTable& cols, const Rect& p, int32_t Y, int32_t h,
                  int64_t SY, int32_t sh) {
    // The columns with a source pixel form one run (the mapping is monotonic).
    int32_t a = p.left, b = p.right;
    while (a < b && cols.offsets[size_t(a - cols.first)] < 0) ++a;
    while (b > a && cols.offsets[size_t(b - 1 - cols.first)] < 0) --b;
    if (a >= b) return;
    const int32_t* off = cols.offsets.data() + (a - cols.first);
    int32_t n = b - a;
    size_t bytes = size_t(3) * size_t(n);
    int64_t lastRow = -1;
    const uint8_t* lastDst = nullptr;
    Rect changed{a, p.bottom, b, p.top};
    for (int32_t yy = p.top; yy < p.bottom; ++yy) {
        int64_t s = SY + int64_t(yy - Y) * sh / h;
        if (s < 0 || s >= sb->height) continue;
        uint8_t* d = detail::PixelAt(dst, a, yy);
        if (s == lastRow) {
            std::memcpy(d, lastDst, bytes);
        } else {
            const uint8_t* row = sb->bits + int64_t(sb->height - 1 - s) * sb->stride;
            for (int32_t k = 0; k < n; ++k) {
                const uint8_t* q = row + off[k];
                d[3 * k] = q[0];
                d[3 * k + 1] = q[1];
                d[3 * k + 2] = q[2];
            }
        }
        lastRow = s;
        lastDst = d;
        changed.top = std::min(changed.top, yy);
        changed.bottom = std::max(changed.bottom, yy + 1);
    }
    if (!changed.Empty()) detail::BitmapChanged(dst, changed);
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
    std::vector<Rect> pieces =
        detail::ClipRects(dst, Rect{X, Y, int32_t(std::min<int64_t>(int64_t(X) + w, INT32_MAX)),
                                    int32_t(std::min<int64_t>(int64_t(Y) + h, INT32_MAX))});
    if (pieces.empty()) return true;
    const Bitmap* sb = src->target;
    std::unique_ptr<Bitmap, void (*)(Bitmap*)> copy(nullptr, [](Bitmap*) {});
    if (sb == dst->target) {
        copy = Snapshot(sb);
        sb = copy.get();
    }
    ColumnTable cols = BuildColumns(pieces, X, w, int64_t(sx) + src->origin.x, sw, sb->width);
    for (const Rect& p : pieces)
        StretchPiece(dst->target, sb, cols, p, Y, h, int64_t(sy) + src->origin.y, sh);
    return true;
}

} // namespace plat
