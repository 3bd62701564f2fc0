// Brushes and filled shapes.
#include <cstring>

#include "platform/gdi_internal.h"

namespace plat {
namespace {

Brush StockWhite{0x00FFFFFF, true};
Brush StockBlack{0x00000000, true};
Brush StockLightGray{0x00C0C0C0, true};
Brush StockGray{0x00808080, true};

// Fills pieces (target pixels) with one colour: one pattern row, then a memcpy per row.
void FillPieces(Bitmap* b, const std::vector<Rect>& pieces, uint32_t colour) {
    uint8_t bgr[3] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
    for (const Rect& p : pieces) {
        uint8_t* first = detail::PixelAt(b, p.left, p.top);
        for (int32_t x = 0; x < p.Width(); ++x) std::memcpy(first + 3 * x, bgr, 3);
        size_t bytes = size_t(3) * size_t(p.Width());
        for (int32_t y = p.top + 1; y < p.bottom; ++y)
            std::memcpy(detail::PixelAt(b, p.left, y), first, bytes);
        detail::BitmapChanged(b, p);
    }
}

void FillTarget(Dc* dc, const Rect& r, uint32_t colour) {
    if (!dc || !dc->target || !dc->target->bits) return;
    Rect t = detail::OffsetRect(r, dc->origin.x, dc->origin.y);
    FillPieces(dc->target, detail::ClipRects(dc, t), colour);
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
