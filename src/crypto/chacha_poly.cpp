#include "crypto/chacha_poly.h"

#include <sodium.h>

#include <cstring>

#include "crypto/sodium_init.h"
#include "crypto/wipe.h"

namespace {

void Nonce(uint32_t sequenceNumber, uint8_t nonce[8]) {
    std::memset(nonce, 0, 8);
    nonce[4] = uint8_t(sequenceNumber >> 24);
    nonce[5] = uint8_t(sequenceNumber >> 16);
    nonce[6] = uint8_t(sequenceNumber >> 8);
    nonce[7] = uint8_t(sequenceNumber);
}

// Poly1305 key: the first 32 bytes of the main key's block 0.
void PolyKey(const ChaChaPolyKeys& keys, const uint8_t nonce[8], uint8_t polyKey[32]) {
    std::memset(polyKey, 0, 32);
    crypto_stream_chacha20_xor_ic(polyKey, polyKey, 32, nonce, 0, keys.Main);
}

} // namespace

void ChaChaPolySetKey(ChaChaPolyKeys& keys, const uint8_t key[ChaChaPolyKeyLength]) {
    SodiumReady();
    std::memcpy(keys.Main, key, 32);
    std::memcpy(keys.Header, key + 32, 32);
}

void ChaChaPolyWipe(ChaChaPolyKeys& keys) {
    WipeCryptoSecret(&keys, sizeof keys);
}

uint32_t ChaChaPolyPacketLength(const ChaChaPolyKeys& keys, uint32_t sequenceNumber,
                                const uint8_t encrypted[4]) {
    uint8_t nonce[8], clear[4];
    Nonce(sequenceNumber, nonce);
    crypto_stream_chacha20_xor_ic(clear, encrypted, 4, nonce, 0, keys.Header);
    return uint32_t(clear[0]) << 24 | uint32_t(clear[1]) << 16 | uint32_t(clear[2]) << 8 | clear[3];
}

void ChaChaPolySeal(const ChaChaPolyKeys& keys, uint32_t sequenceNumber, uint8_t* packet, uint32_t total) {
    uint8_t nonce[8], polyKey[32];
    Nonce(sequenceNumber, nonce);
    crypto_stream_chacha20_xor_ic(packet, packet, 4, nonce, 0, keys.Header);
    if (total > 4) crypto_stream_chacha20_xor_ic(packet + 4, packet + 4, total - 4, nonce, 1, keys.Main);
    PolyKey(keys, nonce, polyKey);
    crypto_onetimeauth_poly1305(packet + total, packet, total, polyKey);
    WipeCryptoSecret(polyKey, sizeof polyKey);
}

bool ChaChaPolyOpen(const ChaChaPolyKeys& keys, uint32_t sequenceNumber, uint8_t* packet, uint32_t total) {
    uint8_t nonce[8], polyKey[32];
    Nonce(sequenceNumber, nonce);
    PolyKey(keys, nonce, polyKey);
    bool authentic = crypto_onetimeauth_poly1305_verify(packet + total, packet, total, polyKey) == 0;
    WipeCryptoSecret(polyKey, sizeof polyKey);
    if (!authentic) return false;
    crypto_stream_chacha20_xor_ic(packet, packet, 4, nonce, 0, keys.Header);
    if (total > 4) crypto_stream_chacha20_xor_ic(packet + 4, packet + 4, total - 4, nonce, 1, keys.Main);
    return true;
}
