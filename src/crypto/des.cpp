// DES (FIPS 46-3): key schedule, table-driven block function, and the VNC key order.
#include "crypto/des.h"

#include "crypto/big_endian.h"
#include "crypto/wipe.h"

DesKeySchedule VncKeySchedule;

namespace {

inline uint32_t RotateLeft(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// The standard's tables; entries are bit numbers counted from 1 at the most significant bit.
constexpr uint8_t PermutedChoice1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                         10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                         63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                         14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr uint8_t PermutedChoice2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                         26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                         51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// Left rotations of C and D before rounds 1 to 16.
constexpr uint8_t KeyShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr uint8_t Permutation[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                     2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

// S-boxes 1 to 8, each 4 rows of 16 columns.
constexpr uint8_t SBoxes[8][64] = {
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

// The round function's tables: for S-box j and a 6-bit input (first bit most significant), the
// 4-bit output put in the S-box's place, passed through P and rotated left by one bit, the form
// in which the rounds keep the halves.
struct SpTableSet {
    uint32_t Table[8][64];
};

constexpr SpTableSet MakeSpTables() {
    SpTableSet set{};
    for (int box = 0; box < 8; box++) {
        for (int input = 0; input < 64; input++) {
            int row = ((input >> 4) & 2) | (input & 1);
            int column = (input >> 1) & 15;
            uint32_t placed = uint32_t(SBoxes[box][row * 16 + column]) << (28 - 4 * box);
            uint32_t permuted = 0;
            for (int bit = 0; bit < 32; bit++)
                if ((placed >> (32 - Permutation[bit])) & 1) permuted |= 1u << (31 - bit);
            set.Table[box][input] = (permuted << 1) | (permuted >> 31);
        }
    }
    return set;
}

constexpr SpTableSet SpTables = MakeSpTables();

// f(R, K) on a half kept rotated left by one bit: the expansion's 6-bit groups then sit at bit
// offsets 24, 16, 8 and 0 of the half (groups 2, 4, 6, 8) and of the half rotated right by four
// bits (groups 1, 3, 5, 7), matching the split subkey words.
inline uint32_t RoundFunction(uint32_t right, const uint32_t* subkey) {
    const uint32_t(*sp)[64] = SpTables.Table;
    uint32_t odd = RotateLeft(right, 28) ^ subkey[0];
    uint32_t even = right ^ subkey[1];
    return sp[0][(odd >> 24) & 0x3f] | sp[2][(odd >> 16) & 0x3f] | sp[4][(odd >> 8) & 0x3f] |
           sp[6][odd & 0x3f] | sp[1][(even >> 24) & 0x3f] | sp[3][(even >> 16) & 0x3f] |
           sp[5][(even >> 8) & 0x3f] | sp[7][even & 0x3f];
}

// Exchanges the bits of a selected by mask << shift with the bits of b selected by mask.
inline void SwapBits(uint32_t& a, uint32_t& b, int shift, uint32_t mask) {
    uint32_t t = ((a >> shift) ^ b) & mask;
    b ^= t;
    a ^= t << shift;
}

inline uint8_t ReverseBits(uint8_t b) {
    b = uint8_t(((b & 0xf0) >> 4) | ((b & 0x0f) << 4));
    b = uint8_t(((b & 0xcc) >> 2) | ((b & 0x33) << 2));
    return uint8_t(((b & 0xaa) >> 1) | ((b & 0x55) << 1));
}

} // namespace

void DesSetKey(DesKeySchedule& schedule, const uint8_t key[8], DesDirection direction) {
    uint64_t keyBits = (uint64_t(ReadBigEndian32(key)) << 32) | ReadBigEndian32(key + 4);
    // Permuted choice 1 into the 28-bit registers C (bits 1-28) and D (bits 29-56).
    uint64_t cd = 0;
    for (int i = 0; i < 56; i++) cd = (cd << 1) | ((keyBits >> (64 - PermutedChoice1[i])) & 1);
    uint32_t c = uint32_t(cd >> 28), d = uint32_t(cd & 0x0fffffff);

    for (int round = 0; round < 16; round++) {
        int shift = KeyShifts[round];
        c = ((c << shift) | (c >> (28 - shift))) & 0x0fffffff;
        d = ((d << shift) | (d >> (28 - shift))) & 0x0fffffff;
        cd = (uint64_t(c) << 28) | d;
        // Permuted choice 2, one 6-bit group per S-box, into the split words.
        uint32_t words[2] = {0, 0};
        for (int group = 0; group < 8; group++) {
            uint32_t bits = 0;
            for (int i = 0; i < 6; i++)
                bits = (bits << 1) | ((cd >> (56 - PermutedChoice2[group * 6 + i])) & 1);
            words[group & 1] |= bits << (24 - 8 * (group >> 1));
        }
        int slot = direction == DesEncrypt ? round : 15 - round;
        schedule.Subkeys[2 * slot] = words[0];
        schedule.Subkeys[2 * slot + 1] = words[1];
        WipeCryptoSecret(words, sizeof words);
    }
    WipeCryptoSecret(&keyBits, sizeof keyBits);
    WipeCryptoSecret(&cd, sizeof cd);
    WipeCryptoSecret(&c, sizeof c);
    WipeCryptoSecret(&d, sizeof d);
}

void DesWipeKeySchedule(DesKeySchedule& schedule) {
    WipeCryptoSecret(&schedule, sizeof schedule);
}

void DesInitialPermutation(uint32_t& left, uint32_t& right) {
    SwapBits(left, right, 4, 0x0f0f0f0f);
    SwapBits(left, right, 16, 0x0000ffff);
    SwapBits(right, left, 2, 0x33333333);
    SwapBits(right, left, 8, 0x00ff00ff);
    right = RotateLeft(right, 1);
    SwapBits(left, right, 0, 0xaaaaaaaa);
    left = RotateLeft(left, 1);
}

void DesFinalPermutation(uint32_t& left, uint32_t& right) {
    left = RotateLeft(left, 31);
    SwapBits(left, right, 0, 0xaaaaaaaa);
    right = RotateLeft(right, 31);
    SwapBits(right, left, 8, 0x00ff00ff);
    SwapBits(right, left, 2, 0x33333333);
    SwapBits(left, right, 16, 0x0000ffff);
    SwapBits(left, right, 4, 0x0f0f0f0f);
}

void DesRounds(const DesKeySchedule& schedule, uint32_t& left, uint32_t& right) {
    uint32_t l = left, r = right;
    const uint32_t* k = schedule.Subkeys;
#pragma GCC unroll 8
    for (int i = 0; i < 32; i += 4) {
        l ^= RoundFunction(r, k + i);
        r ^= RoundFunction(l, k + i + 2);
    }
    // The halves leave the last round exchanged.
    left = r;
    right = l;
}

void DesRoundsTwice(const DesKeySchedule& schedule, uint32_t& left0, uint32_t& right0, uint32_t& left1,
                    uint32_t& right1) {
    uint32_t l0 = left0, r0 = right0, l1 = left1, r1 = right1;
    const uint32_t* k = schedule.Subkeys;
    // Two independent blocks side by side: the table lookups of one overlap those of the other.
#pragma GCC unroll 8
    for (int i = 0; i < 32; i += 4) {
        l0 ^= RoundFunction(r0, k + i);
        l1 ^= RoundFunction(r1, k + i);
        r0 ^= RoundFunction(l0, k + i + 2);
        r1 ^= RoundFunction(l1, k + i + 2);
    }
    left0 = r0;
    right0 = l0;
    left1 = r1;
    right1 = l1;
}

void DesBlock(const DesKeySchedule& schedule, const uint8_t in[8], uint8_t out[8]) {
    uint32_t left = ReadBigEndian32(in), right = ReadBigEndian32(in + 4);
    DesInitialPermutation(left, right);
    DesRounds(schedule, left, right);
    DesFinalPermutation(left, right);
    WriteBigEndian32(out, left);
    WriteBigEndian32(out + 4, right);
}

void SetVncKey(const uint8_t key[8]) {
    uint8_t reversed[8];
    for (int i = 0; i < 8; i++) reversed[i] = ReverseBits(key[i]);
    DesSetKey(VncKeySchedule, reversed, DesEncrypt);
    WipeCryptoSecret(reversed, sizeof reversed);
}

void EncryptVncBlock(const uint8_t in[8], uint8_t out[8]) {
    DesBlock(VncKeySchedule, in, out);
}

void EncryptVncChallenge(const uint8_t key[8], uint8_t challenge[16]) {
    SetVncKey(key);
    EncryptVncBlock(challenge, challenge);
    EncryptVncBlock(challenge + 8, challenge + 8);
    DesWipeKeySchedule(VncKeySchedule);
}
