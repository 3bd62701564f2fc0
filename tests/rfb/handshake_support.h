// Helpers of the handshake and VNC authentication tests: the RFB machine's world with the hook
// table bound to stand-ins of the session's services, feeding server bytes to RfbReceive in
// chunks, capturing what the client sends and the status lines shown, and a plain bit-by-bit
// DES written from the standard's tables to compute expected VNC responses independently.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "net/net_test_support.h"
#include "rfb/handshake.h"
#include "rfb/rfb_session.h"
#include "stand_in_hooks.h"
#include "surface/frame_surface.h"
#include "surface/status_lines.h"

namespace hstest {

using Bytes = std::vector<uint8_t>;

// The challenge of the VNC authentication tests.
inline const Bytes kChallenge = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};

inline Bytes Text(const char* s) {
    return Bytes(s, s + std::char_traits<char>::length(s));
}
inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}
inline Bytes U32(uint32_t v) {
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}
inline Bytes U16(uint16_t v) {
    return {uint8_t(v >> 8), uint8_t(v)};
}
// A Fence message (248) with its flags and payload, either way.
inline Bytes FenceMessage(uint32_t flags, const Bytes& payload) {
    return Cat({{248, 0, 0, 0}, U32(flags), {uint8_t(payload.size())}, payload});
}

// ServerInit with a desktop name.
inline Bytes ServerInit(uint16_t width, uint16_t height, const std::string& name) {
    Bytes pf = {32, 24, 0, 1, 0, 255, 0, 255, 0, 255, 16, 8, 0, 0, 0, 0};
    return Cat({U16(width), U16(height), pf, U32(uint32_t(name.size())), Bytes(name.begin(), name.end())});
}

// What the client sends after ServerInit: SetPixelFormat then SetEncodings (default list, then
// the desktop-size pseudo-encodings, then the extended clipboard while sharing is on). Prompt
// updates add ContinuousUpdates and Fence after the list.
inline Bytes PixelFormatAndEncodings(bool prompt = false) {
    Bytes pf = {0, 0, 0, 0, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes extensions = prompt ? Cat({U32(uint32_t(-313)), U32(uint32_t(-312))}) : Bytes{};
    Bytes enc = Cat({{2, 0},
                     U16(prompt ? 10 : 8),
                     U32(1),
                     U32(16),
                     U32(6),
                     U32(5),
                     U32(0),
                     extensions,
                     U32(uint32_t(-308)),
                     U32(uint32_t(-223)),
                     U32(0xC0A1E5CE)});
    return Cat({pf, enc});
}

// How a server message is cut into chunks.
enum class Cut { Whole, Split, Bytewise };

// Feeds one server message as chunks; Split cuts it at `at`. Each chunk's hand-off flag must be
// released by RfbReceive.
inline void Feed(const Bytes& message, Cut cut, size_t at = 0) {
    std::vector<Bytes> chunks;
    if (cut == Cut::Whole || message.size() < 2) {
        chunks.push_back(message);
    } else if (cut == Cut::Split) {
        chunks.emplace_back(message.begin(), message.begin() + long(at));
        chunks.emplace_back(message.begin() + long(at), message.end());
    } else {
        for (uint8_t b : message) chunks.push_back({b});
    }
    for (const Bytes& c : chunks) {
        std::atomic<int32_t> handoff{0};
        RfbReceive(c.data(), int32_t(c.size()), handoff);
        EXPECT_EQ(handoff.load(), 1);
    }
}

// Status lines (and message boxes) without the repeats a re-tried step shows.
inline std::vector<std::string> Distinct(const std::string& stderrText) {
    std::vector<std::string> out;
    for (const std::string& line : nettest::Lines(stderrText))
        if (out.empty() || out.back() != line) out.push_back(line);
    return out;
}

// The RFB machine's state back to program start: the network's, the hook stand-ins, the
// surface at its start size, the RFB session and the status lines.
inline void ResetRfbWorld() {
    static bool surface = false;
    nettest::ResetNetWorld();
    if (!surface) CreateSurface(nullptr, 800, 600);
    surface = true;
    rfbtest::BindStandInHooks();
    RfbResetSession();
    RfbSession.UpdateRequestDue = 0;
    StatusLineNumber = 1;
}

// The world of one handshake: a session whose connection has just come up.
inline void FreshHandshake() {
    ResetRfbWorld();
    RfbResetSession();
    RfbSession.State = RfbState::AwaitVersion;
}

// --- Textbook DES (FIPS 46-3), one bit at a time. ---
namespace des {
constexpr uint8_t IP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                            62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                            57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                            61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
constexpr uint8_t FP[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                            38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                            36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                            34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
constexpr uint8_t E[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                           12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                           22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
constexpr uint8_t P[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                           2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
constexpr uint8_t PC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                             35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                             46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr uint8_t PC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                             26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                             51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
constexpr uint8_t Shifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr uint8_t S[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4, 9,  7,  2, 13, 12, 0,  5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9, 11, 5,  0, 14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0,  8,  13, 3, 12, 9,  7, 5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1, 10, 14, 3,  5,  12, 2,  15, 8, 6,  1,  4, 11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0, 5,  9,  2,  6,  11, 13, 8,  1, 4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2, 8,  4, 6, 15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1,  15, 13, 8, 10, 3,
     7,  4, 12, 5, 6, 11, 0,  14, 9,  2,  7, 11, 4,  1,  9,  12, 14, 2,  0,  6, 10, 13,
     15, 3, 5,  8, 2, 1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11},
};

// Bit n (1 = most significant of byte 0) of a bit array.
inline int Bit(const uint8_t* v, int n) {
    return (v[(n - 1) / 8] >> (7 - (n - 1) % 8)) & 1;
}

inline void Encrypt(const uint8_t key[8], const uint8_t in[8], uint8_t out[8]) {
    int cd[56], k[16][48];
    for (int i = 0; i < 56; ++i) cd[i] = Bit(key, PC1[i]);
    for (int r = 0; r < 16; ++r) {
        for (int s = 0; s < Shifts[r]; ++s) {
            int c0 = cd[0], d0 = cd[28];
            for (int i = 0; i < 27; ++i) {
                cd[i] = cd[i + 1];
                cd[28 + i] = cd[29 + i];
            }
            cd[27] = c0;
            cd[55] = d0;
        }
        for (int i = 0; i < 48; ++i) k[r][i] = cd[PC2[i] - 1];
    }
    int lr[64];
    for (int i = 0; i < 64; ++i) lr[i] = Bit(in, IP[i]);
    int* l = lr;
    int* rr = lr + 32;
    for (int r = 0; r < 16; ++r) {
        int x[48], f[32], pre[32];
        for (int i = 0; i < 48; ++i) x[i] = rr[E[i] - 1] ^ k[r][i];
        for (int s = 0; s < 8; ++s) {
            const int* b = x + 6 * s;
            int row = b[0] * 2 + b[5];
            int col = b[1] * 8 + b[2] * 4 + b[3] * 2 + b[4];
            int v = S[s][row * 16 + col];
            for (int j = 0; j < 4; ++j) pre[4 * s + j] = (v >> (3 - j)) & 1;
        }
        for (int i = 0; i < 32; ++i) f[i] = pre[P[i] - 1];
        for (int i = 0; i < 32; ++i) {
            int t = rr[i];
            rr[i] = l[i] ^ f[i];
            l[i] = t;
        }
    }
    int preout[64];
    for (int i = 0; i < 32; ++i) {
        preout[i] = rr[i];
        preout[32 + i] = l[i];
    }
    for (int i = 0; i < 8; ++i) out[i] = 0;
    for (int i = 0; i < 64; ++i)
        if (preout[FP[i] - 1]) out[i / 8] |= uint8_t(0x80 >> (i % 8));
}

// The VNC response: key bytes each bit-reversed, both halves of the challenge as ECB blocks.
inline Bytes VncResponse(const std::string& password, const Bytes& challenge) {
    uint8_t key[8] = {};
    for (size_t i = 0; i < 8 && i < password.size(); ++i) {
        uint8_t c = uint8_t(password[i]), r = 0;
        for (int b = 0; b < 8; ++b)
            if (c & (1 << b)) r |= uint8_t(0x80 >> b);
        key[i] = r;
    }
    Bytes out(16);
    Encrypt(key, challenge.data(), out.data());
    Encrypt(key, challenge.data() + 8, out.data() + 8);
    return out;
}
} // namespace des

} // namespace hstest
