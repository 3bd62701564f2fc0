// Pictures of the screen and of bitmaps as PNG files, through stb_image_write (the only place
// that carries its implementation).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/screen.h"

namespace plat {
namespace {

bool WritePng(const std::string& path, int32_t width, int32_t height, const uint8_t* rgb) {
    return stbi_write_png(path.c_str(), width, height, 3, rgb, 3 * width) != 0;
}

} // namespace

bool SaveScreenPng(const std::string& path) {
    int32_t w = ScreenWidth(), h = ScreenHeight();
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    detail::ComposeRgb(Rect{0, 0, w, h}, rgb.data(), 3 * w);
    return WritePng(path, w, h, rgb.data());
}

bool SaveBitmapPng(const std::string& path, const uint8_t* bits, int32_t width, int32_t height) {
    if (!bits || width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) return false;
    int32_t stride = DibStride(width);
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = bits + int64_t(height - 1 - y) * stride;
        uint8_t* dst = rgb.data() + int64_t(y) * width * 3;
        for (int32_t x = 0; x < width; ++x, src += 3, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    }
    return WritePng(path, width, height, rgb.data());
}

} // namespace plat
