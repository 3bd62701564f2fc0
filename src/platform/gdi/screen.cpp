// The composed screen: one 24-bit bitmap that every window context draws into, and the list
// of its changed parts that the backend shows next.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/screen.h"

namespace plat {
namespace {

int32_t Width = 480;
int32_t Height = 640;
Bitmap* Screen = nullptr;
std::vector<Rect> Dirty;
constexpr size_t kMaxDirtyRects = 32;

void FillDesktop(Bitmap* screen, const std::vector<Rect>& parts) {
    Dc dc;
    dc.target = screen;
    Brush desktop{detail::kDesktopColour, true};
    for (const Rect& r : parts) FillRect(&dc, r, &desktop);
}

} // namespace

namespace detail {

void InitScreen(int32_t width, int32_t height) {
    FreeScreen();
    Width = std::clamp(width, 16, kMaxBitmapSide);
    Height = std::clamp(height, 16, kMaxBitmapSide);
}

void FreeScreen() {
    if (Screen) {
        std::free(Screen->bits);
        delete Screen;
    }
    Screen = nullptr;
    Dirty.clear();
}

Bitmap* ScreenBitmap() {
    if (!Screen) {
        Screen = NewBitmap(Width, Height);
        if (!Screen) return nullptr;
        Screen->isScreen = true;
        FillDesktop(Screen, {Rect{0, 0, Width, Height}});
    }
    return Screen;
}

void PaintDesktop(const std::vector<Rect>& parts) {
    if (Bitmap* screen = ScreenBitmap()) FillDesktop(screen, parts);
}

Dc* NewScreenDc(Point origin, std::vector<Rect> clip) {
    Dc* dc = new Dc;
    dc->isScreenDc = true;
    dc->target = ScreenBitmap();
    dc->origin = origin;
    dc->clipToTarget = false;
    dc->clip = std::move(clip);
    return dc;
}

bool IsScreenDc(const Dc* dc) {
    return dc && dc->isScreenDc;
}

void MarkScreenDirty(const Rect& r) {
    Rect c = Intersect(r, Rect{0, 0, Width, Height});
    AddToRegion(Dirty, c, kMaxDirtyRects);
}

std::vector<Rect> TakeScreenDirty() {
    std::vector<Rect> out;
    out.swap(Dirty);
    return out;
}

bool ScreenDirty() {
    return !Dirty.empty();
}

// The rows of r inside the screen: put(src, dst, count) converts count pixels of one row.
template <typename Put>
void ComposeRows(const Rect& r, uint8_t* out, int32_t pitch, int32_t pixelBytes, Put put) {
    Bitmap* s = ScreenBitmap();
    if (!s) return;
    Rect c = Intersect(r, Rect{0, 0, Width, Height});
    for (int32_t y = c.top; y < c.bottom; ++y)
        put(PixelAt(s, c.left, y), out + int64_t(y - r.top) * pitch + int64_t(pixelBytes) * (c.left - r.left),
            c.right - c.left);
    DrawWaitCursor(r, out, pitch, pixelBytes);
}

void ComposeRgb(const Rect& r, uint8_t* out, int32_t pitch) {
    ComposeRows(r, out, pitch, 3, [](const uint8_t* src, uint8_t* dst, int32_t count) {
        for (int32_t i = 0; i < count; ++i, src += 3, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    });
}

namespace {

// Four bytes read as a little-endian word for each pixel but the row's last (its fourth byte is
// the next pixel's), the top one cleared: blue, green, red in memory order.
void XrgbRow(const uint8_t* src, uint8_t* dst, int32_t count) {
    int32_t i = 0;
    for (; i + 1 < count; ++i, src += 3, dst += 4) {
        uint32_t word = 0;
        std::memcpy(&word, src, 4);
        word &= 0x00FFFFFFu;
        std::memcpy(dst, &word, 4);
    }
    if (i < count) {
        const uint32_t word = uint32_t(src[0]) | uint32_t(src[1]) << 8 | uint32_t(src[2]) << 16;
        std::memcpy(dst, &word, 4);
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Four pixels a shuffle: 16 bytes read (12 used) while all 16 lie inside the row, the rest as
// above. The shuffle's -1 lanes clear the top bytes.
__attribute__((target("ssse3"))) void XrgbRowShuffled(const uint8_t* src, uint8_t* dst, int32_t count) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    int32_t i = 0;
    for (; i + 6 <= count; i += 4, src += 12, dst += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_shuffle_epi8(v, spread));
    }
    XrgbRow(src, dst, count - i);
}

using RowFunction = void (*)(const uint8_t*, uint8_t*, int32_t);
RowFunction ChooseXrgbRow() {
    // This runs among the static constructors, perhaps before the runtime has read the
    // processor's features itself.
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") ? XrgbRowShuffled : XrgbRow;
}
const RowFunction XrgbRowBest = ChooseXrgbRow();
#else
constexpr auto XrgbRowBest = XrgbRow;
#endif

} // namespace

void ComposeXrgb(const Rect& r, uint8_t* out, int32_t pitch) {
    ComposeRows(r, out, pitch, 4, XrgbRowBest);
}

} // namespace detail

int32_t ScreenWidth() {
    return Width;
}
int32_t ScreenHeight() {
    return Height;
}

} // namespace plat
