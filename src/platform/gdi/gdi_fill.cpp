// Brushes and filled shapes.
#include <bit>
#include <cstring>

#include "platform/gdi/gdi_internal.h"

namespace plat {
namespace {

Brush StockWhite{0x00FFFFFF, true};
Brush StockBlack{0x00000000, true};
Brush StockLightGray{0x00C0C0C0, true};
Brush StockGray{0x00808080, true};

// Fills one rectangle of target pixels with one colour: four pixels at a time as three 32-bit
// words, so that the many small fills of a decoded picture make no library call.
void FillPiece(Bitmap* b, const Rect& p, uint32_t colour) {
    const uint32_t bgr = (colour >> 16 & 0xFF) | (colour & 0xFF00) | (colour & 0xFF) << 16;
    const uint8_t c0 = uint8_t(bgr), c1 = uint8_t(bgr >> 8), c2 = uint8_t(bgr >> 16);
    const uint32_t w0 = bgr | bgr << 24, w1 = bgr >> 8 | bgr << 16, w2 = bgr >> 16 | bgr << 8;
    const int32_t width = p.Width();
    uint8_t* row = detail::PixelAt(b, p.left, p.top);
    for (int32_t y = p.top; y < p.bottom; ++y, row -= b->stride) {
        uint8_t* out = row;
        int32_t x = 0;
        if constexpr (std::endian::native == std::endian::little) {
            for (; x + 4 <= width; x += 4, out += 12) {
                std::memcpy(out, &w0, 4);
                std::memcpy(out + 4, &w1, 4);
                std::memcpy(out + 8, &w2, 4);
            }
        }
        for (; x < width; ++x, out += 3) out[0] = c0, out[1] = c1, out[2] = c2;
    }
    detail::BitmapChanged(b, p);
}

void FillTarget(Dc* dc, const Rect& r, uint32_t colour) {
    if (!dc || !dc->target || !dc->target->bits) return;
    Rect t = detail::OffsetRect(r, dc->origin.x, dc->origin.y);
    if (dc->clipToTarget) {
        // A memory context: its clip is the whole bitmap, so no list of pieces is needed.
        Rect bounds = detail::Intersect(t, Rect{0, 0, dc->target->width, dc->target->height});
        if (!bounds.Empty()) FillPiece(dc->target, bounds, colour);
        return;
    }
    for (const Rect& p : detail::ClipRects(dc, t)) FillPiece(dc->target, p, colour);
}

} // namespace

Brush* GetStockBrush(StockBrush which) {
    switch (which) {
    case StockBrush::White:
        return &StockWhite;
    case StockBrush::Black:
        return &StockBlack;
    case StockBrush::LightGray:
        return &StockLightGray;
    case StockBrush::Gray:
        return &StockGray;
    }
    return &StockBlack;
}

Brush* CreateSolidBrush(uint32_t colour) {
    return new Brush{colour & 0x00FFFFFF, false};
}

void DeleteBrush(Brush* brush) {
    if (brush && !brush->stock) delete brush;
}

void FillRect(Dc* dc, const Rect& rect, Brush* brush) {
    if (!brush || rect.Empty()) return;
    FillTarget(dc, rect, brush->colour);
}

void FrameRect(Dc* dc, const Rect& r, Brush* brush) {
    if (!brush || r.Empty()) return;
    FillTarget(dc, Rect{r.left, r.top, r.right, r.top + 1}, brush->colour);
    FillTarget(dc, Rect{r.left, r.bottom - 1, r.right, r.bottom}, brush->colour);
    FillTarget(dc, Rect{r.left, r.top + 1, r.left + 1, r.bottom - 1}, brush->colour);
    FillTarget(dc, Rect{r.right - 1, r.top + 1, r.right, r.bottom - 1}, brush->colour);
}

void SetPixelColour(Dc* dc, int32_t x, int32_t y, uint32_t colour) {
    FillTarget(dc, Rect{x, y, x + 1, y + 1}, colour);
}

} // namespace plat
