// PNG files through stb_image_write (the only place that carries its implementation).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <string>

namespace plat::detail {

bool WritePng(const std::string& path, int32_t width, int32_t height, const uint8_t* rgb) {
    return stbi_write_png(path.c_str(), width, height, 3, rgb, 3 * width) != 0;
}

} // namespace plat::detail
