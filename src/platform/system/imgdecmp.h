// The image decoder module "Imgdecmp.dll": its entry "DecompressImageIndirect" decodes a GIF,
// PNG, JPEG or BMP picture, read only through the request's read callback, into a 24-bit bitmap
// no larger than the maximum size (scaled down keeping its aspect ratio when needed).
#pragma once

#include <cstdint>

#include "platform/gdi/gdi.h"

namespace plat {

// The request record, in the device's field order.
struct DecompressImageInfo {
    uint32_t size = 0;              // request size: 60
    uint8_t* inputBuffer = nullptr; // buffer the read callback fills
    uint32_t inputBufferSize = 0;   // its size
    uint32_t bytesInBuffer = 0;     // bytes already in the buffer
    Bitmap** outBitmap = nullptr;   // where the resulting bitmap handle is stored
    void* imageRender = nullptr;    // unused
    uint32_t bitDepth = 24;         // output bits per pixel
    void* userParam = nullptr;      // passed to the read callback
    Dc* dc = nullptr;               // display context the bitmap is made for
    int32_t scale = 100;            // percent
    uint32_t maxWidth = 0;
    uint32_t maxHeight = 0;
    // Returns bytes read into buffer, 0 at the end or when userParam is not a valid file.
    uint32_t (*readCallback)(uint8_t* buffer, uint32_t size, void* userParam) = nullptr;
    void (*progressCallback)(void*) = nullptr;
    uint32_t transparentColour = 0xFFFFFFFF;
};
using DecompressImageIndirectFn = int32_t (*)(DecompressImageInfo*); // 0 on success

// The module's entry (reached through LoadModule/GetModuleProc as the viewer does). Failures:
constexpr int32_t kImageDecodeFailed = int32_t(0x80004005);   // unreadable or unsupported picture
constexpr int32_t kImageInvalidRequest = int32_t(0x80070057); // missing buffer, callback or result
int32_t DecompressImageIndirect(DecompressImageInfo* info);

} // namespace plat
