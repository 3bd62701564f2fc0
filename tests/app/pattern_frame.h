// The 800 x 600 test picture of the main-window tests: a colour-map pattern put into the
// surface, and the screen colour each framebuffer pixel should show.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"
#include "surface/frame_surface.h"

namespace app_test {

constexpr int32_t kFrameWidth = 800, kFrameHeight = 600;

// A colour per pixel value, distinct for every index.
inline uint32_t PaletteColour(int32_t i) {
    return plat::Rgb(uint8_t(i), uint8_t(255 - i), uint8_t((i * 5) & 0xFF));
}
inline uint8_t PatternIndex(int32_t x, int32_t y) {
    return uint8_t((x * 7 + y * 13) & 0xFF);
}
// The expected screen colour (0x00RRGGBB) of framebuffer pixel (x, y).
inline uint32_t FrameColour(int32_t x, int32_t y) {
    uint32_t c = PaletteColour(PatternIndex(x, y));
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

// The palette and the pattern into the surface (made at kFrameWidth x kFrameHeight).
inline void PutPatternFrame() {
    for (int32_t i = 0; i < 256; ++i) SurfacePalette[i] = PaletteColour(i);
    std::vector<uint8_t> pixels(size_t(kFrameWidth) * kFrameHeight);
    for (int32_t y = 0; y < kFrameHeight; ++y)
        for (int32_t x = 0; x < kFrameWidth; ++x) pixels[size_t(y) * kFrameWidth + x] = PatternIndex(x, y);
    PutPixels(0, 0, kFrameWidth, kFrameHeight, pixels.data());
}

} // namespace app_test
