// The wait cursor, drawn over the screen's centre when the backend shows the screen (it is
// not part of any window), and the beep, which is counted.
#include <atomic>

#include "platform/gdi/cursor.h"
#include "platform/gdi/gdi_internal.h"

namespace plat {
namespace {

bool Shown = false;
std::atomic<int32_t> Beeps{0};

// An hourglass, 16 x 20: '#' outline, '.' white inside, '*' sand.
const char* const kHourglass[] = {
    "################", "################", " #............# ", " #............# ", " #.**********.# ",
    "  #.********.#  ", "   #.******.#   ", "    #.****.#    ", "     #.**.#     ", "      #..#      ",
    "      #..#      ", "     #....#     ", "    #..**..#    ", "   #..****..#   ", "  #..******..#  ",
    " #..********..# ", " #.**********.# ", " #............# ", "################", "################",
};
constexpr int32_t kCursorW = 16, kCursorH = 20;

} // namespace

namespace detail {

Rect WaitCursorRect() {
    int32_t x = (ScreenWidth() - kCursorW) / 2, y = (ScreenHeight() - kCursorH) / 2;
    return Rect{x, y, x + kCursorW, y + kCursorH};
}

void DrawWaitCursor(const Rect& r, uint8_t* out, int32_t pitch, int32_t pixelBytes) {
    if (!Shown) return;
    Rect c = WaitCursorRect();
    Rect hit = Intersect(c, r);
    for (int32_t y = hit.top; y < hit.bottom; ++y)
        for (int32_t x = hit.left; x < hit.right; ++x) {
            char k = kHourglass[y - c.top][x - c.left];
            if (k == ' ') continue;
            uint8_t* d = out + int64_t(y - r.top) * pitch + int64_t(pixelBytes) * (x - r.left);
            uint8_t red = k == '*' ? 0xC0 : k == '.' ? 0xFF : 0x00;
            uint8_t green = k == '*' ? 0x90 : k == '.' ? 0xFF : 0x00;
            uint8_t blue = k == '*' ? 0x30 : k == '.' ? 0xFF : 0x00;
            if (pixelBytes == 4) {
                d[0] = blue, d[1] = green, d[2] = red, d[3] = 0;
                continue;
            }
            d[0] = red;
            d[1] = green;
            d[2] = blue;
        }
}

} // namespace detail

void ShowWaitCursor(bool shown) {
    if (shown == Shown) return;
    Shown = shown;
    detail::MarkScreenDirty(detail::WaitCursorRect()); // shown before the loop next sleeps
}

bool WaitCursorVisible() {
    return Shown;
}

void Beep(uint32_t) {
    Beeps.fetch_add(1);
}

int32_t BeepCount() {
    return Beeps.load();
}

} // namespace plat
