#include "crypto/hmac_sha256.h"

#include "crypto/sodium_init.h"
#include "crypto/wipe.h"

void HmacSha256SetKey(HmacSha256Key& key, const uint8_t* keyBytes, size_t keyLength) {
    SodiumReady();
    crypto_auth_hmacsha256_init(&key.State, keyBytes, keyLength);
}

void HmacSha256Compute(const HmacSha256Key& key, uint32_t sequenceNumber, const uint8_t* data, size_t length,
                       uint8_t out[HmacSha256Length]) {
    crypto_auth_hmacsha256_state state = key.State;
    const uint8_t sequence[4] = {uint8_t(sequenceNumber >> 24), uint8_t(sequenceNumber >> 16),
                                 uint8_t(sequenceNumber >> 8), uint8_t(sequenceNumber)};
    crypto_auth_hmacsha256_update(&state, sequence, 4);
    if (length) crypto_auth_hmacsha256_update(&state, data, length);
    crypto_auth_hmacsha256_final(&state, out);
    WipeCryptoSecret(&state, sizeof state);
}

bool HmacSha256Verify(const HmacSha256Key& key, uint32_t sequenceNumber, const uint8_t* data, size_t length,
                      const uint8_t mac[HmacSha256Length]) {
    uint8_t expected[HmacSha256Length];
    HmacSha256Compute(key, sequenceNumber, data, length, expected);
    bool equal = sodium_memcmp(expected, mac, HmacSha256Length) == 0;
    WipeCryptoSecret(expected, sizeof expected);
    return equal;
}

void HmacSha256WipeKey(HmacSha256Key& key) {
    WipeCryptoSecret(&key, sizeof key);
}
