// The framebuffer surface: bitmaps, drawing primitives, view invalidation and the rotated copy.
#include "surface/frame_surface.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "config/config.h"
#include "shell/hooks.h"
#include "surface/view_scroll.h"

FrameSurface Surface;
uint32_t SurfacePalette[256] = {};
bool RotatedCopyStale = true;
bool RepaintDeferred = false;
ViewTransformRecord ViewTransform;
PixelLayout SurfaceLayout = PixelLayout::Index8;

namespace {

void DeleteDcIf(plat::Dc*& dc) {
    if (dc) plat::DeleteDc(dc);
    dc = nullptr;
}

void DeleteBitmapIf(plat::Bitmap*& bitmap) {
    if (bitmap) plat::DeleteBitmap(bitmap);
    bitmap = nullptr;
}

// A 24-bit bottom-up section of w x h, or null (also for an empty or oversized one: the
// platform refuses those, and nothing draws into a missing bitmap).
plat::Bitmap* MakeSection(int32_t w, int32_t h, uint8_t** bits) {
    *bits = nullptr;
    if (w <= 0 || h <= 0) return nullptr;
    plat::Bitmap* bitmap = plat::CreateDibSection(w, h, bits);
    if (!bitmap) *bits = nullptr;
    return bitmap;
}

// A memory context compatible with dc with bitmap (if any) selected.
plat::Dc* MakeContext(plat::Dc* dc, plat::Bitmap* bitmap) {
    plat::Dc* memory = plat::CreateCompatibleDc(dc);
    if (memory && bitmap) plat::SelectBitmap(memory, bitmap);
    return memory;
}

// Solid brushes kept by colour, so that the many small fills of a decoded rectangle do not
// each create and delete one. Slot by a hash of the colour; a slot holds the last colour
// that used it.
struct BrushSlot {
    uint32_t colour = 0;
    plat::Brush* brush = nullptr;
};
BrushSlot BrushCache[256];

plat::Brush* SolidBrush(uint32_t colour) {
    BrushSlot& slot = BrushCache[(colour ^ (colour >> 8) ^ (colour >> 16)) & 0xFF];
    if (slot.brush && slot.colour == colour) return slot.brush;
    if (slot.brush) plat::DeleteBrush(slot.brush);
    slot.brush = plat::CreateSolidBrush(colour);
    slot.colour = colour;
    return slot.brush;
}

void ReleaseBrushes() {
    for (BrushSlot& slot : BrushCache) {
        if (slot.brush) plat::DeleteBrush(slot.brush);
        slot = BrushSlot{};
    }
}

// One row of colour-map indices as blue, green, red bytes. Each pixel is one palette lookup;
// on little-endian hosts four pixels are stored as three 32-bit words.
void ConvertRow(const uint8_t* in, uint8_t* out, int32_t w) {
    int32_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        auto bgr = [](uint32_t colour) { return __builtin_bswap32(colour) >> 8; }; // b | g << 8 | r << 16
        for (; i + 4 <= w; i += 4, out += 12) {
            const uint32_t a = bgr(SurfacePalette[in[i]]), b = bgr(SurfacePalette[in[i + 1]]);
            const uint32_t c = bgr(SurfacePalette[in[i + 2]]), d = bgr(SurfacePalette[in[i + 3]]);
            const uint32_t w0 = a | b << 24, w1 = b >> 8 | c << 16, w2 = c >> 16 | d << 8;
            std::memcpy(out, &w0, 4);
            std::memcpy(out + 4, &w1, 4);
            std::memcpy(out + 8, &w2, 4);
        }
    }
    for (; i < w; ++i, out += 3) {
        const uint32_t colour = SurfacePalette[in[i]];
        out[0] = uint8_t(colour >> 16);
        out[1] = uint8_t(colour >> 8);
        out[2] = uint8_t(colour);
    }
}

// Two neighbouring indices at once: blue, green, red of both pixels in the low six bytes of one
// entry, built from SurfacePalette and rebuilt whenever it has changed since. Used for large
// blocks (Raw rows, Zlib rectangles, ZRLE tiles), where one lookup per two pixels pays for
// comparing the palette with the one the table was built from.
constexpr int64_t kPairBlockPixels = 1024;
uint64_t PairTable[65536];
uint32_t PairPalette[256];
bool PairTableReady = false;

void EnsurePairTable() {
    if (PairTableReady && std::memcmp(PairPalette, SurfacePalette, sizeof PairPalette) == 0) return;
    std::memcpy(PairPalette, SurfacePalette, sizeof PairPalette);
    uint64_t bgr[256];
    for (int32_t i = 0; i < 256; ++i)
        bgr[i] = __builtin_bswap32(SurfacePalette[i]) >> 8; // b | g << 8 | r << 16
    for (int32_t second = 0; second < 256; ++second)
        for (int32_t first = 0; first < 256; ++first)
            PairTable[second << 8 | first] = bgr[first] | bgr[second] << 24;
    PairTableReady = true;
}

// ConvertRow through the pair table (little-endian hosts). Each entry is stored as 8 bytes: the
// two beyond the pair fall on the next pixel, which is written after it, so the last pixels of a
// row are written one by one.
void ConvertRowByPairs(const uint8_t* in, uint8_t* out, int32_t w) {
    int32_t i = 0;
    for (; i + 2 < w; i += 2, out += 6) {
        uint16_t pair;
        std::memcpy(&pair, in + i, 2);
        std::memcpy(out, &PairTable[pair], 8);
    }
    for (; i < w; ++i, out += 3) {
        const uint32_t colour = SurfacePalette[in[i]];
        out[0] = uint8_t(colour >> 16);
        out[1] = uint8_t(colour >> 8);
        out[2] = uint8_t(colour);
    }
}

// 5-6-5 pixels to blue, green, red, each channel widened by repeating its top bits (so 0 stays
// 0 and the largest value becomes 255). Built at the first 16-bit pixel.
uint32_t Rgb565Table[65536];
bool Rgb565TableReady = false;

void EnsureRgb565Table() {
    if (Rgb565TableReady) return;
    for (uint32_t v = 0; v < 65536; ++v) {
        const uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
        Rgb565Table[v] = (b << 3 | b >> 2) | (g << 2 | g >> 4) << 8 | (r << 3 | r >> 2) << 16;
    }
    Rgb565TableReady = true;
}

void ConvertRow565(const uint8_t* in, uint8_t* out, int32_t w) {
    for (int32_t i = 0; i < w; ++i, in += 2, out += 3) {
        const uint32_t c = Rgb565Table[uint32_t(in[0]) | uint32_t(in[1]) << 8]; // b | g << 8 | r << 16
        out[0] = uint8_t(c);
        out[1] = uint8_t(c >> 8);
        out[2] = uint8_t(c >> 16);
    }
}

// Little-endian blue, green, red, unused: the surface's bytes, the fourth dropped.
void ConvertRowBgrx(const uint8_t* in, uint8_t* out, int32_t w) {
    int32_t i = 0;
    for (; i + 1 < w; ++i, in += 4, out += 3) std::memcpy(out, in, 4); // the spare byte is overwritten next
    if (i < w) out[0] = in[0], out[1] = in[1], out[2] = in[2];
}

void ConvertRowRgb(const uint8_t* in, uint8_t* out, int32_t w) {
    for (int32_t i = 0; i < w; ++i, in += 3, out += 3) out[0] = in[2], out[1] = in[1], out[2] = in[0];
}

// One row of pixels of the layout into the surface's blue, green, red bytes.
void ConvertRowAs(PixelLayout layout, const uint8_t* in, uint8_t* out, int32_t w, bool pairs) {
    switch (layout) {
    case PixelLayout::Index8:
        if (pairs)
            ConvertRowByPairs(in, out, w);
        else
            ConvertRow(in, out, w);
        break;
    case PixelLayout::Rgb565:
        ConvertRow565(in, out, w);
        break;
    case PixelLayout::Bgrx32:
        ConvertRowBgrx(in, out, w);
        break;
    case PixelLayout::Bgr24:
        std::memcpy(out, in, size_t(w) * 3);
        break;
    case PixelLayout::Rgb24:
        ConvertRowRgb(in, out, w);
        break;
    }
}

// Paints a rectangle with a 0x00BBGGRR colour (stock brushes for black and white).
void FillColour(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    plat::Rect area{x, y, x + w, y + h};
    if (colour == 0) {
        plat::FillRect(Surface.mainDc, area, Surface.blackBrush);
    } else if (colour == 0x00FFFFFF) {
        plat::FillRect(Surface.mainDc, area, Surface.whiteBrush);
    } else {
        plat::FillRect(Surface.mainDc, area, SolidBrush(colour));
    }
    RotatedCopyStale = true;
    InvalidateFrameRect(x, y, x + w, y + h);
}

// How far past a changed framebuffer area's place in the view the repaint reaches along an axis
// shown `to` pixels for `from`: a pixel, and with smooth scaling growing the view, the bilinear
// filter's reach of a source pixel besides.
int64_t Reach(int64_t to, int64_t from) {
    return Config.Smooth && to > from ? 2 + (to + from - 1) / from : 1;
}

} // namespace

void CreateSurface(plat::Dc* dc, int32_t width, int32_t height) {
    Surface.width = width;
    Surface.height = height;
    DeleteDcIf(Surface.mainDc);
    DeleteDcIf(Surface.rotatedDc);
    DeleteBitmapIf(Surface.mainBitmap);
    DeleteBitmapIf(Surface.rotatedBitmap);
    Surface.mainBitmap = MakeSection(width, height, &Surface.mainBits);
    Surface.mainDc = MakeContext(dc, Surface.mainBitmap);
    Surface.rotatedBitmap = MakeSection(height, width, &Surface.rotatedBits);
    Surface.rotatedDc = MakeContext(dc, Surface.rotatedBitmap);
    // The scratch context keeps no full-size default bitmap, which nothing would read.
    DeleteDcIf(Surface.scratchDc);
    Surface.scratchDc = plat::CreateCompatibleDc(Surface.mainDc);
    Surface.whiteBrush = plat::GetStockBrush(plat::StockBrush::White);
    Surface.blackBrush = plat::GetStockBrush(plat::StockBrush::Black);
}

void DestroySurface() {
    ReleaseBrushes();
    DeleteDcIf(Surface.mainDc);
    DeleteDcIf(Surface.rotatedDc);
    DeleteDcIf(Surface.scratchDc);
    DeleteBitmapIf(Surface.mainBitmap);
    DeleteBitmapIf(Surface.rotatedBitmap);
    Surface.mainBits = nullptr;
    Surface.rotatedBits = nullptr;
}

int32_t LayoutBytes(PixelLayout layout) {
    switch (layout) {
    case PixelLayout::Index8:
        return 1;
    case PixelLayout::Rgb565:
        return 2;
    case PixelLayout::Bgrx32:
        return 4;
    default:
        return 3;
    }
}

uint32_t LayoutColour(PixelLayout layout, uint32_t value) {
    switch (layout) {
    case PixelLayout::Index8:
        return SurfacePalette[value & 0xFF];
    case PixelLayout::Rgb565: {
        EnsureRgb565Table();
        const uint32_t c = Rgb565Table[value & 0xFFFF];
        return (c >> 16 & 0xFF) | (c & 0xFF00) | (c & 0xFF) << 16;
    }
    case PixelLayout::Bgrx32:
    case PixelLayout::Bgr24:
        return (value >> 16 & 0xFF) | (value & 0xFF00) | (value & 0xFF) << 16;
    case PixelLayout::Rgb24:
        return value & 0xFFFFFF;
    }
    return 0;
}

void PutPixels(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* pixels) {
    PutPixelsAs(SurfaceLayout, x, y, w, h, pixels);
}

void PutPixelsAs(PixelLayout layout, int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* pixels) {
    if (w <= 0 || h <= 0 || !Surface.mainBits) return;
    // The indices are turned into blue, green, red straight into the main bitmap, clipped to it:
    // the pixels a temporary bitmap blitted with source copy would leave, without the second copy.
    const int32_t left = std::max(x, 0), right = std::min(x + w, Surface.width);
    const int32_t top = std::max(y, 0), bottom = std::min(y + h, Surface.height);
    if (left < right && top < bottom) {
        const size_t stride = size_t(plat::DibStride(Surface.width));
        const size_t bytes = size_t(LayoutBytes(layout));
        bool pairs = false;
        if constexpr (std::endian::native == std::endian::little) {
            pairs =
                layout == PixelLayout::Index8 && int64_t(right - left) * (bottom - top) >= kPairBlockPixels;
            if (pairs) EnsurePairTable();
        }
        if (layout == PixelLayout::Rgb565) EnsureRgb565Table();
        for (int32_t r = top; r < bottom; ++r) {
            const uint8_t* in = pixels + (size_t(r - y) * size_t(w) + size_t(left - x)) * bytes;
            uint8_t* out =
                Surface.mainBits + size_t(Surface.height - 1 - r) * stride + size_t(3) * size_t(left);
            ConvertRowAs(layout, in, out, right - left, pairs);
        }
    }
    RotatedCopyStale = true;
    InvalidateFrameRect(x, y, x + w, y + h);
}

void MarkSurfaceDrawn(int32_t x, int32_t y, int32_t w, int32_t h) {
    RotatedCopyStale = true;
    InvalidateFrameRect(x, y, x + w, y + h);
}

void CopyArea(int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t sx, int32_t sy) {
    if (w <= 0 || h <= 0 || !Surface.mainBits) return;
    plat::BitBlt(Surface.mainDc, dx, dy, w, h, Surface.mainDc, sx, sy);
    RotatedCopyStale = true;
    InvalidateFrameRect(dx, dy, dx + w, dy + h);
}

void FillArea(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    if (w <= 0 || h <= 0 || !Surface.mainBits) return;
    if (colour <= 255) colour = SurfacePalette[colour & 0xFF];
    FillColour(x, y, w, h, colour);
}

void FillPixel(PixelLayout layout, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t value) {
    if (layout == PixelLayout::Index8) return FillArea(x, y, w, h, value & 0xFF);
    if (w <= 0 || h <= 0 || !Surface.mainBits) return;
    FillColour(x, y, w, h, LayoutColour(layout, value));
}

plat::Rect FrameRectToView(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const int64_t W = Surface.width, H = Surface.height;
    const int64_t VW = ViewTransform.ViewWidth, VH = ViewTransform.ViewHeight;
    const int64_t sx = ViewTransform.ScrollX, sy = ViewTransform.ScrollY;
    const int64_t f = ClampZoom(ViewTransform.ZoomFactor);
    int64_t left = x1, right = x2, top = y1, bottom = y2;
    const bool rotated = ViewTransform.ViewRotated;
    switch (ViewTransform.ViewMode) {
    case 1:
        if (!rotated) {
            left = x1 - sx, right = x2 - sx, top = y1 - sy, bottom = y2 - sy;
        } else {
            left = y1 - sx, right = y2 - sx, top = W - sy - x2, bottom = W - sy - x1;
        }
        break;
    case 2:
        if (!rotated) {
            left = (x1 - sx) * f / 30 - 1, right = (x2 - sx) * f / 30 + 1;
            top = (y1 - sy) * f / 30 - 1, bottom = (y2 - sy) * f / 30 + 1;
        } else {
            left = (y1 - sx) * f / 30 - 1, right = (y2 - sx) * f / 30 + 1;
            top = (W - sy - x2) * f / 30 - 1, bottom = (W - sy - x1) * f / 30 + 1;
        }
        break;
    case 3:
        // An empty framebuffer shows nothing: no division by its size.
        if (W <= 0 || H <= 0) return plat::Rect{};
        if (Config.FitShape) {
            // The fit that keeps the shape: the same mapping inside its centred area.
            plat::Rect a =
                FitShapeArea(int32_t(rotated ? H : W), int32_t(rotated ? W : H), int32_t(VW), int32_t(VH));
            const int64_t aw = a.Width(), ah = a.Height();
            if (!rotated) {
                const int64_t mx = Reach(aw, W), my = Reach(ah, H);
                left = a.left + x1 * aw / W - mx, right = a.left + x2 * aw / W + mx;
                top = a.top + y1 * ah / H - my, bottom = a.top + y2 * ah / H + my;
            } else {
                const int64_t mx = Reach(aw, H), my = Reach(ah, W);
                left = a.left + y1 * aw / H - mx, right = a.left + y2 * aw / H + mx;
                top = a.top + ah * (W - x2) / W - my, bottom = a.top + ah * (W - x1) / W + my;
            }
            break;
        }
        if (!rotated) {
            const int64_t mx = Reach(VW, W), my = Reach(VH, H);
            left = x1 * VW / W - mx, right = x2 * VW / W + mx;
            top = y1 * VH / H - my, bottom = y2 * VH / H + my;
        } else {
            const int64_t mx = Reach(VW, H), my = Reach(VH, W);
            left = y1 * VW / H - mx, right = y2 * VW / H + mx;
            top = VH * (W - x2) / W - my, bottom = VH * (W - x1) / W + my;
        }
        break;
    default:
        break;
    }
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const int64_t maxX = std::max<int64_t>(VW, 0), maxY = std::max<int64_t>(VH, 0);
    return plat::Rect{int32_t(std::clamp<int64_t>(left, 0, maxX)), int32_t(std::clamp<int64_t>(top, 0, maxY)),
                      int32_t(std::clamp<int64_t>(right, 0, maxX)),
                      int32_t(std::clamp<int64_t>(bottom, 0, maxY))};
}

plat::Point FramePointToView(int32_t x, int32_t y) {
    const int64_t W = Surface.width, H = Surface.height;
    const int64_t VW = ViewTransform.ViewWidth, VH = ViewTransform.ViewHeight;
    const int64_t sx = ViewTransform.ScrollX, sy = ViewTransform.ScrollY;
    const int64_t f = ClampZoom(ViewTransform.ZoomFactor);
    const bool rotated = ViewTransform.ViewRotated;
    // The point in the shown (upright or turned) picture, then the first view pixel that a tap
    // maps to it (a tap's mapping truncates, so this rounds up).
    const int64_t u = rotated ? y : x, v = rotated ? W - x : y;
    const int64_t shownW = rotated ? H : W, shownH = rotated ? W : H;
    auto up = [](int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -(-a / b); };
    auto point = [](int64_t px, int64_t py) { return plat::Point{int32_t(px), int32_t(py)}; };
    switch (ViewTransform.ViewMode) {
    case 1:
        return point(u - sx, v - sy);
    case 2:
        return point(up((u - sx) * f, 30), up((v - sy) * f, 30));
    case 3: {
        if (shownW <= 0 || shownH <= 0) return point(0, 0);
        plat::Rect a{0, 0, int32_t(VW), int32_t(VH)};
        if (Config.FitShape) a = FitShapeArea(int32_t(shownW), int32_t(shownH), int32_t(VW), int32_t(VH));
        return point(a.left + up(u * a.Width(), shownW), a.top + up(v * a.Height(), shownH));
    }
    default:
        return point(x, y);
    }
}

void InvalidateFrameRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (RepaintDeferred || !Hooks.damage) return;
    plat::Rect view = FrameRectToView(left, top, right, bottom);
    if (!view.Empty()) Hooks.damage(&view, false);
}

void InvalidateView() {
    if (Hooks.damage) Hooks.damage(nullptr, true);
}

void MakeRotatedCopy() {
    const int32_t W = Surface.width, H = Surface.height;
    if (Surface.mainBits && Surface.rotatedBits && W > 0 && H > 0) {
        const size_t srcStride = size_t(plat::DibStride(W));
        const size_t dstStride = size_t(plat::DibStride(H));
        // Source memory row i, column j goes to destination memory row j, column H - 1 - i.
        // Done in bands of source rows so that the destination columns stay in the cache.
        constexpr int32_t kBand = 32;
        for (int32_t i0 = 0; i0 < H; i0 += kBand) {
            const int32_t i1 = std::min(H, i0 + kBand);
            for (int32_t j = 0; j < W; ++j) {
                uint8_t* dst = Surface.rotatedBits + size_t(j) * dstStride;
                for (int32_t i = i0; i < i1; ++i) {
                    const uint8_t* src = Surface.mainBits + size_t(i) * srcStride + size_t(j) * 3;
                    uint8_t* out = dst + size_t(H - 1 - i) * 3;
                    out[0] = src[0];
                    out[1] = src[1];
                    out[2] = src[2];
                }
            }
        }
    }
    RotatedCopyStale = false;
}
