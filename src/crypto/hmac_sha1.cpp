// HMAC-SHA1 (RFC 2104) over the packet sequence number and the packet, from precomputed states.
#include "crypto/hmac_sha1.h"

#include <cstring>

#include "crypto/wipe.h"

namespace {

// State after absorbing the key block XOR pad.
void AbsorbPaddedKey(Sha1Context& context, const uint8_t* keyBytes, size_t keyLength, uint8_t pad) {
    uint8_t block[Sha1BlockLength];
    std::memset(block, pad, sizeof block);
    for (size_t i = 0; i < keyLength; i++) block[i] ^= keyBytes[i];
    Sha1Init(context);
    Sha1Update(context, block, sizeof block);
    WipeCryptoSecret(block, sizeof block);
}

} // namespace

void HmacSha1SetKey(HmacSha1Key& key, const uint8_t* keyBytes, size_t keyLength) {
    // A key longer than the block is replaced by its digest.
    uint8_t hashedKey[Sha1DigestLength];
    if (keyLength > size_t(Sha1BlockLength)) {
        Sha1Digest(keyBytes, keyLength, hashedKey);
        keyBytes = hashedKey;
        keyLength = sizeof hashedKey;
    }
    AbsorbPaddedKey(key.Inner, keyBytes, keyLength, 0x36);
    AbsorbPaddedKey(key.Outer, keyBytes, keyLength, 0x5c);
    WipeCryptoSecret(hashedKey, sizeof hashedKey);
}

void HmacSha1Compute(const HmacSha1Key& key, uint32_t sequenceNumber, const uint8_t* data, size_t length,
                     uint8_t out[HmacSha1Length]) {
    const uint8_t sequence[4] = {uint8_t(sequenceNumber >> 24), uint8_t(sequenceNumber >> 16),
                                 uint8_t(sequenceNumber >> 8), uint8_t(sequenceNumber)};
    uint8_t innerDigest[Sha1DigestLength];
    Sha1Context context = key.Inner;
    Sha1Update(context, sequence, sizeof sequence);
    Sha1Update(context, data, length);
    Sha1Final(context, innerDigest);

    context = key.Outer;
    Sha1Update(context, innerDigest, sizeof innerDigest);
    Sha1Final(context, out);
    WipeCryptoSecret(innerDigest, sizeof innerDigest);
}

void HmacSha1Plain(const uint8_t* keyBytes, size_t keyLength, const uint8_t* data, size_t length,
                   uint8_t out[HmacSha1Length]) {
    HmacSha1Key key;
    HmacSha1SetKey(key, keyBytes, keyLength);
    uint8_t innerDigest[Sha1DigestLength];
    Sha1Context context = key.Inner;
    Sha1Update(context, data, length);
    Sha1Final(context, innerDigest);
    context = key.Outer;
    Sha1Update(context, innerDigest, sizeof innerDigest);
    Sha1Final(context, out);
    WipeCryptoSecret(innerDigest, sizeof innerDigest);
    HmacSha1WipeKey(key);
}

bool HmacSha1Verify(const HmacSha1Key& key, uint32_t sequenceNumber, const uint8_t* data, size_t length,
                    const uint8_t mac[HmacSha1Length]) {
    uint8_t expected[HmacSha1Length];
    HmacSha1Compute(key, sequenceNumber, data, length, expected);
    bool equal = ConstantTimeEqual(expected, mac, sizeof expected);
    WipeCryptoSecret(expected, sizeof expected);
    return equal;
}

bool ConstantTimeEqual(const uint8_t* a, const uint8_t* b, size_t count) {
    // Fold the differences of all bytes; no early exit.
    volatile uint8_t difference = 0;
    for (size_t i = 0; i < count; i++) difference = difference | uint8_t(a[i] ^ b[i]);
    return difference == 0;
}

void HmacSha1WipeKey(HmacSha1Key& key) {
    WipeCryptoSecret(&key, sizeof key);
}
