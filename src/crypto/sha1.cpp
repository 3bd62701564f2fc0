// SHA-1 (FIPS 180-1): context operations and the SSH string form.
#include "crypto/sha1.h"

#include <cstring>

#include "crypto/big_endian.h"
#include "crypto/wipe.h"

namespace {

inline uint32_t RotateLeft(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// Message schedule word t (t >= 16) in a ring of 16: W(t-3) ^ W(t-8) ^ W(t-14) ^ W(t-16), rotated.
#define SHA1_W(t)                                                                                            \
    (w[(t)&15] = RotateLeft(w[((t) + 13) & 15] ^ w[((t) + 8) & 15] ^ w[((t) + 2) & 15] ^ w[(t)&15], 1))

// One step: e += rotl(a, 5) + f(b, c, d) + K + W; b := rotl(b, 30). The callers rotate the names
// of the five words instead of moving the values.
#define SHA1_STEP(a, b, c, d, e, f, k, wt)                                                                   \
    do {                                                                                                     \
        e += RotateLeft(a, 5) + (f) + (k) + (wt);                                                            \
        b = RotateLeft(b, 30);                                                                               \
    } while (0)

#define SHA1_CH(b, c, d) ((((c) ^ (d)) & (b)) ^ (d))
#define SHA1_PARITY(b, c, d) ((b) ^ (c) ^ (d))
#define SHA1_MAJ(b, c, d) (((b) & (c)) | (((b) | (c)) & (d)))

// Five steps of one group, with the word names rotated through all five positions.
#define SHA1_FIVE(F, K, t, W)                                                                                \
    do {                                                                                                     \
        SHA1_STEP(a, b, c, d, e, F(b, c, d), K, W(t));                                                       \
        SHA1_STEP(e, a, b, c, d, F(a, b, c), K, W(t + 1));                                                   \
        SHA1_STEP(d, e, a, b, c, F(e, a, b), K, W(t + 2));                                                   \
        SHA1_STEP(c, d, e, a, b, F(d, e, a), K, W(t + 3));                                                   \
        SHA1_STEP(b, c, d, e, a, F(c, d, e), K, W(t + 4));                                                   \
    } while (0)

#define SHA1_W0(t) (w[t])

// Compresses one 64-byte block into the chaining value.
void Sha1Compress(uint32_t state[5], const uint8_t* block) {
    uint32_t w[16];
    for (int i = 0; i < 16; i++) w[i] = ReadBigEndian32(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];

    SHA1_FIVE(SHA1_CH, 0x5a827999u, 0, SHA1_W0);
    SHA1_FIVE(SHA1_CH, 0x5a827999u, 5, SHA1_W0);
    SHA1_FIVE(SHA1_CH, 0x5a827999u, 10, SHA1_W0);
    SHA1_STEP(a, b, c, d, e, SHA1_CH(b, c, d), 0x5a827999u, w[15]);
    SHA1_STEP(e, a, b, c, d, SHA1_CH(a, b, c), 0x5a827999u, SHA1_W(16));
    SHA1_STEP(d, e, a, b, c, SHA1_CH(e, a, b), 0x5a827999u, SHA1_W(17));
    SHA1_STEP(c, d, e, a, b, SHA1_CH(d, e, a), 0x5a827999u, SHA1_W(18));
    SHA1_STEP(b, c, d, e, a, SHA1_CH(c, d, e), 0x5a827999u, SHA1_W(19));

    SHA1_FIVE(SHA1_PARITY, 0x6ed9eba1u, 20, SHA1_W);
    SHA1_FIVE(SHA1_PARITY, 0x6ed9eba1u, 25, SHA1_W);
    SHA1_FIVE(SHA1_PARITY, 0x6ed9eba1u, 30, SHA1_W);
    SHA1_FIVE(SHA1_PARITY, 0x6ed9eba1u, 35, SHA1_W);

    SHA1_FIVE(SHA1_MAJ, 0x8f1bbcdcu, 40, SHA1_W);
    SHA1_FIVE(SHA1_MAJ, 0x8f1bbcdcu, 45, SHA1_W);
    SHA1_FIVE(SHA1_MAJ, 0x8f1bbcdcu, 50, SHA1_W);
    SHA1_FIVE(SHA1_MAJ, 0x8f1bbcdcu, 55, SHA1_W);

    SHA1_FIVE(SHA1_PARITY, 0xca62c1d6u, 60, SHA1_W);
    SHA1_FIVE(SHA1_PARITY, 0xca62c1d6u, 65, SHA1_W);
    SHA1_FIVE(SHA1_PARITY, 0xca62c1d6u, 70, SHA1_W);
    SHA1_FIVE(SHA1_PARITY, 0xca62c1d6u, 75, SHA1_W);

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

} // namespace

void Sha1Init(Sha1Context& context) {
    context.ChainingValue[0] = 0x67452301u;
    context.ChainingValue[1] = 0xefcdab89u;
    context.ChainingValue[2] = 0x98badcfeu;
    context.ChainingValue[3] = 0x10325476u;
    context.ChainingValue[4] = 0xc3d2e1f0u;
    context.BlockFill = 0;
    context.LengthHigh = 0;
    context.LengthLow = 0;
}

void Sha1Update(Sha1Context& context, const uint8_t* bytes, size_t count) {
    if (count == 0) return;
    // 64-bit byte count, carried from the low word into the high word.
    uint64_t total = ((uint64_t(context.LengthHigh) << 32) | context.LengthLow) + count;
    context.LengthHigh = uint32_t(total >> 32);
    context.LengthLow = uint32_t(total);

    size_t fill = size_t(context.BlockFill);
    if (fill > 0) {
        size_t room = Sha1BlockLength - fill;
        if (count < room) {
            std::memcpy(context.Block + fill, bytes, count);
            context.BlockFill = int32_t(fill + count);
            return;
        }
        std::memcpy(context.Block + fill, bytes, room);
        Sha1Compress(context.ChainingValue, context.Block);
        bytes += room;
        count -= room;
    }
    // Whole blocks straight from the input.
    for (; count >= Sha1BlockLength; bytes += Sha1BlockLength, count -= Sha1BlockLength)
        Sha1Compress(context.ChainingValue, bytes);
    if (count > 0) std::memcpy(context.Block, bytes, count);
    context.BlockFill = int32_t(count);
}

void Sha1Final(Sha1Context& context, uint8_t digest[Sha1DigestLength]) {
    // Bit count = byte count * 8, most significant byte first.
    uint8_t bitCount[8];
    WriteBigEndian32(bitCount, (context.LengthHigh << 3) | (context.LengthLow >> 29));
    WriteBigEndian32(bitCount + 4, context.LengthLow << 3);

    static const uint8_t pad[64] = {0x80};
    int32_t fill = context.BlockFill;
    Sha1Update(context, pad, size_t(fill < 56 ? 56 - fill : 120 - fill));
    Sha1Update(context, bitCount, sizeof bitCount);
    for (int i = 0; i < 5; i++) WriteBigEndian32(digest + 4 * i, context.ChainingValue[i]);
    WipeCryptoSecret(&context, sizeof context);
}

void Sha1Digest(const uint8_t* bytes, size_t count, uint8_t digest[Sha1DigestLength]) {
    Sha1Context context;
    Sha1Init(context);
    Sha1Update(context, bytes, count);
    Sha1Final(context, digest);
}

void Sha1UpdateString(Sha1Context& context, const uint8_t* bytes, uint32_t count) {
    uint8_t length[4];
    WriteBigEndian32(length, count);
    Sha1Update(context, length, sizeof length);
    Sha1Update(context, bytes, count);
}

bool Sha1UpdateMpint(Sha1Context& context, ConstBigNum number) {
    if (number == nullptr) return false;
    uint32_t length = 0;
    uint8_t* bytes = BigNumToMpint(number, &length);
    if (bytes == nullptr) {
        // Zero has no mpint bytes; anything else means the block could not be had.
        if (BigNumBitCount(number) != 0) return false;
        Sha1UpdateString(context, nullptr, 0);
        return true;
    }
    Sha1UpdateString(context, bytes, length);
    BigNumFreeBytes(bytes, length);
    return true;
}
