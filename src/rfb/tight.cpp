// Tight rectangles (encoding 7): a compression-control byte (bits 0-3 reset one of four zlib
// streams each, bits 4-7 the kind), then a fill pixel, a JPEG picture, or basic compression: an
// optional filter (copy, palette of 1 to 256 colours, gradient) and the filtered data, raw when
// shorter than 12 bytes, else a compact length and that many bytes of one of the four streams.
// Pixels are Tight's own: 3 bytes red, green, blue for 32-bit pixels of depth 24, otherwise
// those of the session's pixel format.
//
// A rectangle whose data fits the receive buffer is decoded once all of it is there. Data that
// cannot fit is gathered into a buffer of this decoder as it arrives (it only grows within a
// session) and decoded at its end. JPEG pictures are decoded straight into the surface.
#include <turbojpeg.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "rfb/decoder.h"
#include "rfb/pixel_values.h"
#include "rfb/server_messages.h"
#include "surface/frame_surface.h"

namespace {

constexpr int32_t kStreams = 4;
constexpr uint8_t kFill = 8;
constexpr uint8_t kJpeg = 9;
constexpr uint8_t kExplicitFilter = 4; // of the kind's nibble
constexpr uint8_t kFilterCopy = 0, kFilterPalette = 1, kFilterGradient = 2;
constexpr uint32_t kMinToCompress = 12;
// Buffers never grow past this (about the largest bitmap the platform makes, 4 bytes a pixel).
constexpr uint64_t kMaxBuffer = (256ull << 20) / 3 * 4;

constexpr int32_t kIncomplete = 0;
constexpr int32_t kWrong = -1;

z_stream Streams[kStreams];
bool StreamReady[kStreams] = {};
tjhandle Jpeg = nullptr;

// A buffer that only grows (freed when the session ends).
struct GrowingBuffer {
    uint8_t* data = nullptr;
    uint64_t capacity = 0;
    bool Ensure(uint64_t need) {
        if (need <= capacity && data) return true;
        std::free(data);
        data = nullptr;
        capacity = 0;
        if (need > kMaxBuffer) return false;
        data = static_cast<uint8_t*>(std::malloc(size_t(need ? need : 1)));
        if (!data) return false;
        capacity = need;
        return true;
    }
    void Release() {
        std::free(data);
        data = nullptr;
        capacity = 0;
    }
};
GrowingBuffer Inflated; // the filtered data of a compressed rectangle
GrowingBuffer Gathered; // the data of a rectangle larger than the receive buffer
GrowingBuffer Unpacked; // palette pixels turned into Tight pixels

// What the bytes before a rectangle's data say.
struct TightHeader {
    uint8_t control = 0;
    uint8_t kind = 0;   // kFill, kJpeg, or a basic kind (0 to 7)
    int32_t stream = 0; // basic: the zlib stream
    uint8_t filter = kFilterCopy;
    int32_t paletteSize = 0;
    uint8_t palette[256 * 3] = {}; // Tight pixels
    uint32_t fill = 0;             // kFill: the pixel value
    uint64_t dataSize = 0;         // basic: bytes of the filtered data
    bool compressed = false;       // basic: the data is zlib data of the stream
    uint32_t length = 0;           // bytes of data after the header
    int32_t headerBytes = 0;
};

// Where a rectangle larger than the receive buffer stands.
struct TightProgress {
    bool gathering = false;
    TightHeader header;
    uint32_t gathered = 0;
};
TightProgress Progress;

// Tight's pixel: its size and how the surface reads it.
PixelLayout TightLayout() {
    return SurfaceLayout == PixelLayout::Bgrx32 ? PixelLayout::Rgb24 : SurfaceLayout;
}

uint32_t ReadTightPixel(const uint8_t* p, int32_t bytes) {
    switch (bytes) {
    case 1:
        return ReadPixel<1>(p);
    case 2:
        return ReadPixel<2>(p);
    default:
        return ReadPixel<3>(p);
    }
}

// A compact length: 1 to 3 bytes, 7 bits in each of the first two (the top bit says another
// follows), 8 in the third.
int32_t ReadCompactLength(const uint8_t* p, int32_t available, int32_t& used, uint32_t& length) {
    length = 0;
    for (int32_t i = 0; i < 3; ++i) {
        if (available - used < 1) return kIncomplete;
        const uint8_t b = p[used++];
        if (i == 2) {
            length |= uint32_t(b) << 14;
            return 1;
        }
        length |= uint32_t(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) return 1;
    }
    return 1;
}

// The header at p: 1 with h filled, kIncomplete, or kWrong.
int32_t ParseHeader(const uint8_t* p, int32_t available, TightHeader& h) {
    const int32_t tp = LayoutBytes(TightLayout());
    const bool trueColour = SurfaceLayout != PixelLayout::Index8;
    const uint64_t w = UpdateParser.rectWidth, rows = UpdateParser.rectHeight;
    int32_t used = 0;
    if (available < 1) return kIncomplete;
    h.control = p[used++];
    h.kind = h.control >> 4;
    if (h.kind == kFill) {
        if (available - used < tp) return kIncomplete;
        h.fill = ReadTightPixel(p + used, tp);
        h.headerBytes = used + tp;
        h.length = 0;
        return 1;
    }
    if (h.kind == kJpeg) {
        if (!trueColour) return kWrong; // JPEG only for true-colour pixels
        if (ReadCompactLength(p, available, used, h.length) == kIncomplete) return kIncomplete;
        h.headerBytes = used;
        return 1;
    }
    if (h.kind > 7) return kWrong;
    h.stream = h.kind & 3;
    h.filter = kFilterCopy;
    if (h.kind & kExplicitFilter) {
        if (available - used < 1) return kIncomplete;
        h.filter = p[used++];
    }
    uint64_t bitsPerPixel = uint64_t(tp) * 8;
    if (h.filter == kFilterPalette) {
        if (available - used < 1) return kIncomplete;
        h.paletteSize = p[used++] + 1;
        if (available - used < h.paletteSize * tp) return kIncomplete;
        std::memcpy(h.palette, p + used, size_t(h.paletteSize * tp));
        used += h.paletteSize * tp;
        bitsPerPixel = h.paletteSize == 2 ? 1 : 8;
    } else if (h.filter == kFilterGradient) {
        if (!trueColour) return kWrong; // a colour map has no channels to predict
    } else if (h.filter != kFilterCopy) {
        return kWrong;
    }
    h.dataSize = bitsPerPixel == 1 ? (w + 7) / 8 * rows : w * rows * (bitsPerPixel / 8);
    h.compressed = h.dataSize >= kMinToCompress;
    if (h.compressed) {
        if (ReadCompactLength(p, available, used, h.length) == kIncomplete) return kIncomplete;
    } else {
        h.length = uint32_t(h.dataSize);
    }
    h.headerBytes = used;
    return 1;
}

void ResetStreams(uint8_t control) {
    for (int32_t i = 0; i < kStreams; ++i)
        if ((control & (1 << i)) && StreamReady[i]) inflateReset(&Streams[i]);
}

bool EnsureStream(int32_t i) {
    if (StreamReady[i]) return true;
    std::memset(&Streams[i], 0, sizeof Streams[i]);
    if (inflateInit(&Streams[i]) != Z_OK) return false;
    inflateValidate(&Streams[i], 0); // the stream never ends: its check value is never reached
    StreamReady[i] = true;
    return true;
}

// Inflates all of in into out[0 .. size): false unless exactly size bytes came out and every
// input byte was taken (the stream stays in step with the server's either way, or is broken).
bool InflateWhole(int32_t stream, const uint8_t* in, uint32_t inLength, uint8_t* out, uint64_t size) {
    if (!EnsureStream(stream)) return false;
    z_stream& z = Streams[stream];
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = inLength;
    z.next_out = out;
    z.avail_out = uInt(size);
    const int status = inflate(&z, Z_SYNC_FLUSH);
    if ((status < 0 && status != Z_BUF_ERROR) || status == Z_NEED_DICT || status == Z_STREAM_END)
        return false;
    if (z.avail_out != 0) return false;
    if (z.avail_in != 0) {
        // More than the filtered data: inflated and thrown away, so the next rectangle is in step.
        uint8_t sink[1024];
        while (z.avail_in != 0) {
            z.next_out = sink;
            z.avail_out = sizeof sink;
            const int more = inflate(&z, Z_SYNC_FLUSH);
            if (more < 0 || more == Z_STREAM_END) return false;
            if (z.avail_out == sizeof sink) break;
        }
        return false;
    }
    return true;
}

// The gradient filter in place: each channel is the data plus left + above - above-left,
// clamped to the channel's range, modulo the channel's range.
void Ungradient(uint8_t* data, int32_t w, int32_t h, PixelLayout layout) {
    const int32_t tp = LayoutBytes(layout);
    const size_t rowBytes = size_t(w) * size_t(tp);
    auto channels = [&](const uint8_t* px, int32_t c[3]) {
        if (layout == PixelLayout::Rgb565) {
            const uint32_t v = ReadPixel<2>(px);
            c[0] = int32_t(v >> 11), c[1] = int32_t(v >> 5 & 63), c[2] = int32_t(v & 31);
        } else {
            c[0] = px[0], c[1] = px[1], c[2] = px[2];
        }
    };
    const int32_t max565[3] = {31, 63, 31}, max888[3] = {255, 255, 255};
    const int32_t* max = layout == PixelLayout::Rgb565 ? max565 : max888;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = data + size_t(y) * rowBytes;
        const uint8_t* above = y > 0 ? row - rowBytes : nullptr;
        for (int32_t x = 0; x < w; ++x) {
            int32_t left[3] = {0, 0, 0}, up[3] = {0, 0, 0}, upLeft[3] = {0, 0, 0}, d[3];
            if (x > 0) channels(row + (x - 1) * tp, left);
            if (above) channels(above + x * tp, up);
            if (above && x > 0) channels(above + (x - 1) * tp, upLeft);
            channels(row + x * tp, d);
            int32_t out[3];
            for (int32_t k = 0; k < 3; ++k) {
                const int32_t predicted = std::clamp(left[k] + up[k] - upLeft[k], 0, max[k]);
                out[k] = (predicted + d[k]) & max[k];
            }
            uint8_t* px = row + x * tp;
            if (layout == PixelLayout::Rgb565)
                WritePixel<2>(px, uint32_t(out[0]) << 11 | uint32_t(out[1]) << 5 | uint32_t(out[2]));
            else
                px[0] = uint8_t(out[0]), px[1] = uint8_t(out[1]), px[2] = uint8_t(out[2]);
        }
    }
}

// Palette indices (1 bit a pixel, rows on a byte, for 2 colours; else a byte a pixel) into
// pixels of TP bytes through table. False when an index lies beyond the palette.
template <int TP>
bool UnpaletteAs(const PixelCell<TP>* table, int32_t size, const uint8_t* in, int32_t w, int32_t rows,
                 uint8_t* outBytes) {
    PixelCell<TP>* out = reinterpret_cast<PixelCell<TP>*>(outBytes);
    if (size == 2) {
        // The four pixels of each half byte, so that a byte of bits is two copies.
        PixelCell<TP> quads[16][4];
        for (int32_t n = 0; n < 16; ++n)
            for (int32_t k = 0; k < 4; ++k) quads[n][k] = table[n >> (3 - k) & 1];
        const int32_t rowBytes = (w + 7) / 8;
        for (int32_t y = 0; y < rows; ++y, in += rowBytes) {
            int32_t x = 0;
            for (; x + 8 <= w; x += 8, out += 8) {
                const uint32_t b = in[x / 8];
                std::memcpy(out, quads[b >> 4], sizeof quads[0]);
                std::memcpy(out + 4, quads[b & 15], sizeof quads[0]);
            }
            for (; x < w; ++x) *out++ = table[in[x / 8] >> (7 - x % 8) & 1];
        }
        return true;
    }
    uint32_t highest = 0;
    const size_t count = size_t(w) * size_t(rows);
    for (size_t i = 0; i < count; ++i) {
        highest = std::max<uint32_t>(highest, in[i]);
        out[i] = table[in[i]];
    }
    return highest < uint32_t(size);
}

// The palette filter into Unpacked: true with the layout of the pixels written there. 32-bit
// sessions get the surface's own blue, green, red order, so the rows are then copied as they are.
bool Unpalette(const TightHeader& h, const uint8_t* in, int32_t w, int32_t rows, PixelLayout& layout) {
    const int32_t tp = LayoutBytes(TightLayout());
    if (!Unpacked.Ensure(uint64_t(w) * uint64_t(rows) * uint64_t(tp))) return false;
    switch (tp) {
    case 1: {
        PixelCell<1> table[256] = {};
        for (int32_t i = 0; i < h.paletteSize; ++i) table[i].b[0] = h.palette[i];
        layout = PixelLayout::Index8;
        return UnpaletteAs<1>(table, h.paletteSize, in, w, rows, Unpacked.data);
    }
    case 2: {
        PixelCell<2> table[256] = {};
        std::memcpy(table, h.palette, size_t(h.paletteSize) * 2);
        layout = PixelLayout::Rgb565;
        return UnpaletteAs<2>(table, h.paletteSize, in, w, rows, Unpacked.data);
    }
    default: {
        PixelCell<3> table[256] = {};
        for (int32_t i = 0; i < h.paletteSize; ++i) {
            const uint8_t* rgb = h.palette + i * 3;
            table[i].b[0] = rgb[2], table[i].b[1] = rgb[1], table[i].b[2] = rgb[0];
        }
        layout = PixelLayout::Bgr24;
        return UnpaletteAs<3>(table, h.paletteSize, in, w, rows, Unpacked.data);
    }
    }
}

void DrawJpeg(const uint8_t* data, uint32_t length) {
    const int32_t x = UpdateParser.rectX, y = UpdateParser.rectY;
    const int32_t w = UpdateParser.rectWidth, h = UpdateParser.rectHeight;
    if (!Surface.mainBits || w == 0 || h == 0 || x + w > Surface.width || y + h > Surface.height) return;
    if (!Jpeg) Jpeg = tjInitDecompress();
    if (!Jpeg) return;
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    unsigned char* jpeg = const_cast<unsigned char*>(data);
    if (tjDecompressHeader3(Jpeg, jpeg, length, &width, &height, &subsampling, &colourspace) != 0) return;
    if (width != w || height != h) return; // a picture of another size is wrong
    // The surface is bottom-up: the picture's bottom row is the lowest row in memory.
    const int32_t stride = plat::DibStride(Surface.width);
    uint8_t* bottom =
        Surface.mainBits + size_t(Surface.height - y - h) * size_t(stride) + size_t(3) * size_t(x);
    tjDecompress2(Jpeg, jpeg, length, bottom, w, stride, h, TJPF_BGR, TJFLAG_BOTTOMUP);
    MarkSurfaceDrawn(x, y, w, h);
}

// Decodes a rectangle whose header is h and whose data (h.length bytes) is at data.
void DecodeBody(const TightHeader& h, const uint8_t* data) {
    ResetStreams(h.control);
    const int32_t x = UpdateParser.rectX, y = UpdateParser.rectY;
    const int32_t w = UpdateParser.rectWidth, rows = UpdateParser.rectHeight;
    const PixelLayout layout = TightLayout();
    if (h.kind == kFill) {
        FillPixel(layout, x, y, w, rows, h.fill);
        return;
    }
    if (h.kind == kJpeg) {
        DrawJpeg(data, h.length);
        return;
    }
    // Without pixel memory nothing is drawn, but the stream is still followed.
    const bool drawable = Surface.mainBits != nullptr;
    const uint8_t* filtered = data;
    if (h.compressed) {
        uint8_t sink = 0;
        uint8_t* out = &sink;
        uint64_t room = 0;
        if (drawable && Inflated.Ensure(h.dataSize)) out = Inflated.data, room = h.dataSize;
        const bool whole = InflateWhole(h.stream, data, h.length, out, room);
        if (!whole || room != h.dataSize) return;
        filtered = Inflated.data;
    }
    if (!drawable || w == 0 || rows == 0) return;
    if (h.filter == kFilterPalette) {
        PixelLayout unpacked = layout;
        if (!Unpalette(h, filtered, w, rows, unpacked)) return;
        PutPixelsAs(unpacked, x, y, w, rows, Unpacked.data);
        return;
    }
    if (h.filter == kFilterGradient) {
        // In place: uncompressed data (under 12 bytes) is first copied out of the receive buffer.
        if (!h.compressed) {
            if (!Inflated.Ensure(h.dataSize)) return;
            std::memcpy(Inflated.data, data, size_t(h.dataSize));
        }
        Ungradient(Inflated.data, w, rows, layout);
        filtered = Inflated.data;
    }
    PutPixelsAs(layout, x, y, w, rows, filtered);
}

// A piece of a rectangle larger than the receive buffer.
int32_t GatherPiece(int32_t available, const uint8_t* data) {
    const uint32_t take = std::min<uint32_t>(Progress.header.length - Progress.gathered, uint32_t(available));
    if (Gathered.data && Gathered.capacity >= Progress.header.length)
        std::memcpy(Gathered.data + Progress.gathered, data, take);
    Progress.gathered += take;
    // Nothing shows before the last byte: the rest is waited for whole.
    WantRectangleBytes(Progress.header.length - Progress.gathered, 0);
    if (Progress.gathered == Progress.header.length) {
        Progress.gathering = false;
        // A buffer that could not be had leaves the rectangle undrawn (its streams out of step).
        if (Gathered.data && Gathered.capacity >= Progress.header.length)
            DecodeBody(Progress.header, Gathered.data);
        FinishRectangle(CounterTight);
    }
    return int32_t(take);
}

} // namespace

int32_t DecodeTight(int32_t available, const uint8_t* data) {
    if (Progress.gathering) return GatherPiece(available, data);
    TightHeader h;
    const int32_t parsed = ParseHeader(data, available, h);
    if (parsed == kIncomplete) return 0;
    if (parsed == kWrong) {
        // The rectangle's length cannot be known: every buffered byte is discarded.
        ShowDecoderError(u"Tight encoding is wrong");
        return available;
    }
    const int64_t total = int64_t(h.headerBytes) + h.length;
    if (total <= available) {
        DecodeBody(h, data + h.headerBytes);
        FinishRectangle(CounterTight);
        return int32_t(total);
    }
    if (total <= kServerMessageLimit) {
        WantRectangleBytes(total, available); // it will fit: wait for the rest
        return 0;
    }
    Progress = TightProgress{};
    Progress.gathering = true;
    Progress.header = h;
    Gathered.Ensure(h.length);
    return h.headerBytes + GatherPiece(available - h.headerBytes, data + h.headerBytes);
}

void ReleaseTightState() {
    for (int32_t i = 0; i < kStreams; ++i) {
        if (StreamReady[i]) inflateEnd(&Streams[i]);
        StreamReady[i] = false;
    }
    if (Jpeg) tjDestroy(Jpeg);
    Jpeg = nullptr;
    Inflated.Release();
    Gathered.Release();
    Unpacked.Release();
    Progress = TightProgress{};
}
