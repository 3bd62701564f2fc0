// The composed screen read out for a backend: the 32-bit words a window surface takes equal the
// RGB bytes, pixel for pixel, wait cursor included, for any rectangle (clipped to the screen).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi/cursor.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/screen.h"

using namespace plat;

TEST(GdiCompose, WordsEqualTheRgbBytesWithTheWaitCursor) {
    detail::InitScreen(48, 40);
    Bitmap* s = detail::ScreenBitmap();
    ASSERT_NE(s, nullptr);
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 48; ++x) {
            uint8_t* p = detail::PixelAt(s, x, y);
            p[0] = uint8_t(x * 5), p[1] = uint8_t(y * 7), p[2] = uint8_t(x ^ y);
        }
    // Widths on either side of the four-pixel steps, and rectangles clipped by the screen.
    const Rect cases[] = {{0, 0, 48, 40}, {3, 5, 20, 9},   {1, 1, 2, 2},     {2, 0, 7, 3},
                          {9, 4, 15, 6},  {0, 39, 48, 40}, {40, 30, 60, 50}, {-4, -2, 6, 3}};
    for (bool cursor : {false, true}) {
        ShowWaitCursor(cursor);
        for (const Rect& r : cases) {
            const int32_t w = r.Width(), h = r.Height();
            std::vector<uint8_t> rgb(size_t(w) * h * 3, 0xEE), words(size_t(w) * h * 4 + 8, 0xEE);
            detail::ComposeRgb(r, rgb.data(), 3 * w);
            detail::ComposeXrgb(r, words.data(), 4 * w);
            const Rect inside = detail::Intersect(r, Rect{0, 0, 48, 40});
            for (int32_t y = inside.top; y < inside.bottom; ++y)
                for (int32_t x = inside.left; x < inside.right; ++x) {
                    const size_t i = size_t(y - r.top) * w + size_t(x - r.left);
                    uint32_t word = 0;
                    std::memcpy(&word, &words[i * 4], 4);
                    const uint32_t expected =
                        uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
                    ASSERT_EQ(word, expected) << x << "," << y << " cursor " << cursor;
                }
            EXPECT_EQ(words[size_t(w) * h * 4], 0xEE); // nothing written past the rectangle
        }
    }
    ShowWaitCursor(false);
    detail::FreeScreen();
}
