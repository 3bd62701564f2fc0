// Reading a --record file and scanning its server bytes: handshake (3.3 or 3.8, security None),
// then FramebufferUpdate (Raw, CopyRect, Hextile, Zlib and ZRLE at one byte per pixel),
// SetColourMapEntries, Bell and ServerCutText.
#include "capture.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "net/record.h"

namespace {

uint16_t U16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool ReadWhole(const std::string& path, Bytes& out) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t buf[65536];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
    bool ok = n == 0;
    gzclose(f);
    return ok;
}

// The scan's cursor: every read checks what is left first.
struct Cursor {
    const Bytes& s;
    size_t at;
    bool Has(size_t n) const { return n <= s.size() - at; }
};

// Hextile data of one rectangle of pixels of bpp bytes: its length, or 0 when incomplete.
size_t HextileLength(const Cursor& c, uint16_t x, uint16_t y, uint16_t w, uint16_t h, size_t bpp) {
    size_t p = c.at;
    const size_t end = c.s.size();
    for (uint32_t ty = y; ty < uint32_t(y) + h; ty += 16) {
        const uint32_t th = std::min<uint32_t>(16, uint32_t(y) + h - ty);
        for (uint32_t tx = x; tx < uint32_t(x) + w; tx += 16) {
            const uint32_t tw = std::min<uint32_t>(16, uint32_t(x) + w - tx);
            if (1 > end - p) return 0;
            const uint8_t sub = c.s[p++];
            if (sub & 1) {
                if (tw * th * bpp > end - p) return 0;
                p += tw * th * bpp;
                continue;
            }
            size_t extra = (sub & 2 ? bpp : 0) + (sub & 4 ? bpp : 0);
            if (extra > end - p) return 0;
            p += extra;
            if (sub & 8) {
                if (1 > end - p) return 0;
                const size_t each = sub & 16 ? bpp + 2 : 2;
                const size_t n = c.s[p++] * each;
                if (n > end - p) return 0;
                p += n;
            }
        }
    }
    return p - c.at;
}

int32_t EncodingIndex(int32_t encoding) {
    switch (encoding) {
    case 0:
        return EncRaw;
    case 1:
        return EncCopyRect;
    case 5:
        return EncHextile;
    case 6:
        return EncZlib;
    case 16:
        return EncZrle;
    case 7:
        return EncTight;
    default:
        return -1;
    }
}

// A Tight compact length at p: its value, advancing p; false when cut short.
bool TightCompact(const Cursor& c, size_t& p, size_t& value) {
    value = 0;
    for (int i = 0; i < 3; ++i) {
        if (1 > c.s.size() - p) return false;
        const uint8_t b = c.s[p++];
        if (i == 2) return value |= size_t(b) << 14, true;
        value |= size_t(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) return true;
    }
    return true;
}

// Tight data of one rectangle with pixels of bpp bytes (Tight's own 3 for 32-bit pixels): its
// length, or 0 when incomplete or not followed.
size_t TightLength(const Cursor& c, uint16_t w, uint16_t h, size_t bpp) {
    const size_t tp = bpp == 4 ? 3 : bpp;
    size_t p = c.at, n = 0;
    if (!c.Has(1)) return 0;
    const uint8_t kind = c.s[p++] >> 4;
    if (kind == 8) return c.Has(1 + tp) ? 1 + tp : 0;
    if (kind == 9) {
        if (!TightCompact(c, p, n) || n > c.s.size() - p) return 0;
        return p + n - c.at;
    }
    if (kind > 7) return 0;
    uint8_t filter = 0;
    if (kind & 4) {
        if (1 > c.s.size() - p) return 0;
        filter = c.s[p++];
    }
    size_t bits = tp * 8;
    if (filter == 1) {
        if (1 > c.s.size() - p) return 0;
        const size_t colours = size_t(c.s[p++]) + 1;
        if (colours * tp > c.s.size() - p) return 0;
        p += colours * tp;
        bits = colours == 2 ? 1 : 8;
    }
    const size_t data = bits == 1 ? (size_t(w) + 7) / 8 * h : size_t(w) * h * (bits / 8);
    if (data < 12) {
        n = data;
    } else if (!TightCompact(c, p, n)) {
        return 0;
    }
    if (n > c.s.size() - p) return 0;
    return p + n - c.at;
}

// A pseudo-rectangle the viewer may have asked for beside the encodings: 0 when ENC is none, 1
// with its data's length, -1 when its data is incomplete.
int PseudoLength(const Cursor& c, int32_t encoding, uint16_t w, uint16_t h, size_t bpp, size_t& length) {
    switch (encoding) {
    case -224: // LastRect
    case -232: // PointerPos
        length = 0;
        return 1;
    case -239: // Cursor: pixels, then the mask's rows
        length = size_t(w) * h * bpp + (size_t(w) + 7) / 8 * h;
        break;
    case -240: // XCursor: two colours, then two bitmaps
        length = w && h ? 6 + (size_t(w) + 7) / 8 * h * 2 : 0;
        break;
    default:
        return 0;
    }
    return c.Has(length) ? 1 : -1;
}

// One rectangle's data: true with its length, false when incomplete.
bool RectLength(const Cursor& c, uint16_t x, uint16_t y, uint16_t w, uint16_t h, int32_t encoding, size_t bpp,
                size_t& length) {
    switch (encoding) {
    case 0:
        length = size_t(w) * h * bpp;
        return c.Has(length);
    case 1:
        length = 4;
        return c.Has(4);
    case 5:
        if (w == 0 || h == 0) return length = 0, true;
        length = HextileLength(c, x, y, w, h, bpp);
        return length != 0;
    case 7:
        length = TightLength(c, w, h, bpp);
        return length != 0;
    default: // Zlib, ZRLE
        if (!c.Has(4)) return false;
        length = 4 + size_t(U32(&c.s[c.at]));
        return c.Has(length);
    }
}

// The handshake up to ServerInit (the viewer answers 3.8 or 3.3; security None only).
bool ScanHandshake(Capture& cap, size_t& at, std::string& error) {
    const Bytes& s = cap.stream;
    if (s.size() < 12 || std::memcmp(s.data(), "RFB ", 4) != 0) return error = "no RFB version", false;
    const bool v38 =
        std::memcmp(s.data(), "RFB 003.008", 11) == 0 || std::memcmp(s.data(), "RFB 004.", 8) == 0;
    at = 12;
    if (v38) {
        if (s.size() - at < 1 || s.size() - at < size_t(1) + s[at]) return error = "no security types", false;
        const uint8_t n = s[at];
        bool none = false, auth = false;
        for (uint8_t i = 0; i < n; ++i) none |= s[at + 1 + i] == 1, auth |= s[at + 1 + i] == 2;
        if (auth || !none) return error = "the server asked for authentication", false;
        at += 1 + n;
        if (s.size() - at < 4 || U32(&s[at]) != 0) return error = "no SecurityResult", false;
        at += 4;
    } else {
        if (s.size() - at < 4 || U32(&s[at]) != 1) return error = "3.3 security is not None", false;
        at += 4;
    }
    if (s.size() - at < 24) return error = "no ServerInit", false;
    cap.width = U16(&s[at]);
    cap.height = U16(&s[at + 2]);
    const size_t nameLength = U32(&s[at + 20]);
    if (s.size() - at - 24 < nameLength) return error = "ServerInit incomplete", false;
    at += 24 + nameLength;
    return true;
}

void ApplyColourMap(Capture& cap, const uint8_t* m) {
    const uint16_t first = U16(m + 2), count = U16(m + 4);
    for (uint32_t i = 0; i < count; ++i) {
        if (first + i > 255) continue;
        const uint8_t* c = m + 6 + 6 * i;
        cap.palette[first + i] = uint32_t(c[0]) | uint32_t(c[2]) << 8 | uint32_t(c[4]) << 16;
    }
}

// Messages after ServerInit. Stops at the first incomplete message; *complete is where it starts.
bool ScanMessages(Capture& cap, size_t at, size_t* complete,
                  std::vector<std::pair<size_t, size_t>>& notForReference, std::string& error) {
    const Bytes& s = cap.stream;
    Cursor c{s, at};
    *complete = at;
    while (c.at < s.size()) {
        const uint8_t type = s[c.at];
        if (type == 0) {
            if (!c.Has(4)) break;
            uint16_t n = U16(&s[c.at + 2]);
            Cursor r{s, c.at + 4};
            int32_t rects[EncCount] = {};
            uint64_t pixels[EncCount] = {};
            std::vector<ZlibPiece> zlib;
            std::vector<Capture::RectEnd> ends;
            bool whole = true;
            for (uint16_t i = 0; i < n && whole; ++i) {
                if (!r.Has(12)) {
                    whole = false;
                    break;
                }
                const uint8_t* h = &s[r.at];
                const uint16_t x = U16(h), y = U16(h + 2), w = U16(h + 4), hh = U16(h + 6);
                const int32_t enc = int32_t(U32(h + 8));
                if (enc == -223 || enc == -308) {
                    // The desktop size pseudo-rectangles (the extended one with its screens): no
                    // pixels; a size the server gives (status 0) is the framebuffer's from then on.
                    r.at += 12;
                    if (enc == -308) {
                        if (!r.Has(4) || !r.Has(4 + size_t(16) * s[r.at])) {
                            whole = false;
                            break;
                        }
                        r.at += 4 + size_t(16) * s[r.at];
                    }
                    if (enc == -223 || y == 0) cap.width = w, cap.height = hh;
                    continue;
                }
                size_t pseudo = 0;
                const int kind =
                    PseudoLength(Cursor{s, r.at + 12}, enc, w, hh, size_t(cap.pixelBytes), pseudo);
                if (kind < 0) {
                    whole = false;
                    break;
                }
                if (kind > 0) {
                    r.at += 12 + pseudo;
                    if (enc == -224) break; // the update's last rectangle
                    continue;
                }
                const int32_t index = EncodingIndex(enc);
                if (index < 0) return error = "encoding " + std::to_string(enc) + " in the stream", false;
                if (uint32_t(x) + w > cap.width || uint32_t(y) + hh > cap.height)
                    return error = "rectangle outside the framebuffer", false;
                r.at += 12;
                size_t length = 0;
                if (!RectLength(r, x, y, w, hh, enc, size_t(cap.pixelBytes), length)) {
                    whole = false;
                    break;
                }
                if (enc == 6)
                    zlib.push_back({r.at + 4, U32(&s[r.at]), uint32_t(w) * hh * uint32_t(cap.pixelBytes)});
                r.at += length;
                rects[index]++;
                pixels[index] += uint64_t(w) * hh;
                ends.push_back({r.at, uint32_t(w) * hh});
            }
            if (!whole) break;
            for (int e = 0; e < EncCount; ++e) cap.rectangles[e] += rects[e], cap.pixels[e] += pixels[e];
            cap.zlibPieces.insert(cap.zlibPieces.end(), zlib.begin(), zlib.end());
            cap.rectangleEnds.insert(cap.rectangleEnds.end(), ends.begin(), ends.end());
            cap.updates++;
            c.at = r.at;
        } else if (type == 1) {
            if (!c.Has(6) || !c.Has(6 + size_t(6) * U16(&s[c.at + 4]))) break;
            ApplyColourMap(cap, &s[c.at]);
            cap.colourMaps++;
            const size_t start = c.at;
            c.at += 6 + size_t(6) * U16(&s[c.at + 4]);
            notForReference.emplace_back(start, c.at);
        } else if (type == 2) {
            c.at += 1;
        } else if (type == 3) {
            // ServerCutText; a negative length is the extended clipboard's, its size the magnitude.
            if (!c.Has(8)) break;
            const int64_t length = int32_t(U32(&s[c.at + 4]));
            const size_t size = size_t(length < 0 ? -length : length);
            if (!c.Has(8 + size)) break;
            // libvncclient 0.9.14 does not read the extended clipboard: its messages leave its stream.
            if (length < 0) notForReference.emplace_back(c.at, c.at + 8 + size);
            c.at += 8 + size;
        } else {
            return error = "server message type " + std::to_string(type), false;
        }
        *complete = c.at;
    }
    return true;
}

// The stream without the given [start, end) spans.
Bytes WithoutSpans(const Bytes& s, const std::vector<std::pair<size_t, size_t>>& spans) {
    Bytes out;
    out.reserve(s.size());
    size_t at = 0;
    for (const auto& [start, end] : spans) {
        out.insert(out.end(), s.begin() + long(at), s.begin() + long(start));
        at = end;
    }
    out.insert(out.end(), s.begin() + long(at), s.end());
    return out;
}

} // namespace

int32_t Capture::TotalRectangles() const {
    int32_t n = 0;
    for (int32_t r : rectangles) n += r;
    return n;
}

uint64_t Capture::TotalPixels() const {
    uint64_t n = 0;
    for (uint64_t p : pixels) n += p;
    return n;
}

// Stream bytes that had reached a file of the given size (whole records only).
size_t StreamBytesAt(const Capture& cap, size_t fileSize) {
    size_t bytes = 0;
    for (size_t i = 0; i < cap.chunks.size() && i < cap.chunkFileEnds.size(); ++i) {
        if (cap.chunkFileEnds[i] > fileSize) break;
        bytes += cap.chunks[i].size();
    }
    return bytes;
}

uint64_t PixelsBetween(const Capture& cap, size_t firstSize, size_t lastSize) {
    const size_t from = StreamBytesAt(cap, firstSize), to = StreamBytesAt(cap, lastSize);
    uint64_t n = 0;
    for (const Capture::RectEnd& r : cap.rectangleEnds)
        if (r.end > from && r.end <= to) n += r.pixels;
    return n;
}

const char* EncodingName(int32_t e) {
    static const char* const names[EncCount] = {"Raw", "CopyRect", "Hextile", "Zlib", "ZRLE", "Tight"};
    return e >= 0 && e < EncCount ? names[e] : "?";
}

bool ReadRecording(const std::string& path, std::vector<std::vector<Bytes>>& sessions, std::string& error,
                   std::vector<size_t>* fileEnds) {
    Bytes file;
    if (!ReadWhole(path, file)) return error = "cannot read " + path, false;
    if (file.size() < size_t(kRecordMagicSize) ||
        std::memcmp(file.data(), kRecordMagic, kRecordMagicSize) != 0)
        return error = path + " is not a recording", false;
    sessions.assign(1, {});
    size_t at = kRecordMagicSize;
    while (at < file.size()) {
        if (4 > file.size() - at) return error = path + ": record header cut short", false;
        const uint32_t n = U32(&file[at]);
        at += 4;
        if (n > file.size() - at) return error = path + ": record cut short", false;
        if (n == 0) {
            sessions.emplace_back();
        } else {
            sessions.back().emplace_back(file.begin() + long(at), file.begin() + long(at + n));
            if (fileEnds && sessions.size() == 1) fileEnds->push_back(at + n);
        }
        at += n;
    }
    return true;
}

bool LoadCapture(const std::string& path, Capture& cap, std::string& error, int32_t pixelBytes) {
    cap.pixelBytes = pixelBytes;
    std::vector<std::vector<Bytes>> sessions;
    if (!ReadRecording(path, sessions, error, &cap.chunkFileEnds)) return false;
    cap.chunks = sessions.front();
    for (const Bytes& c : cap.chunks) cap.stream.insert(cap.stream.end(), c.begin(), c.end());
    size_t at = 0, complete = 0;
    if (!ScanHandshake(cap, at, error)) return false;
    cap.handshakeEnd = at;
    std::vector<std::pair<size_t, size_t>> notForReference;
    if (!ScanMessages(cap, at, &complete, notForReference, error)) return false;
    // Cut the stream and the chunks after the last whole message.
    cap.stream.resize(complete);
    size_t kept = 0;
    std::vector<Bytes> chunks;
    for (Bytes& c : cap.chunks) {
        if (kept >= complete) break;
        if (c.size() > complete - kept) c.resize(complete - kept);
        kept += c.size();
        chunks.push_back(std::move(c));
    }
    cap.chunks = std::move(chunks);
    cap.referenceStream = WithoutSpans(cap.stream, notForReference);
    return true;
}
