#include "crypto/aes_gcm.h"

#include <cstring>

#include "crypto/sodium_init.h"
#include "crypto/wipe.h"

namespace {

// The invocation counter: the nonce's last 8 bytes as a big-endian number, plus one.
void NextNonce(uint8_t nonce[AesGcmIvLength]) {
    for (int32_t i = AesGcmIvLength - 1; i >= 4; --i)
        if (++nonce[i] != 0) break;
}

} // namespace

bool AesGcmAvailable() {
    return SodiumReady() && crypto_aead_aes256gcm_is_available() == 1;
}

bool AesGcmSetKey(AesGcmState& state, const uint8_t key[AesGcmKeyLength], const uint8_t iv[AesGcmIvLength]) {
    if (!AesGcmAvailable()) return false;
    crypto_aead_aes256gcm_beforenm(&state.Key, key);
    std::memcpy(state.Nonce, iv, AesGcmIvLength);
    return true;
}

void AesGcmWipe(AesGcmState& state) {
    WipeCryptoSecret(&state, sizeof state);
}

void AesGcmSeal(AesGcmState& state, uint8_t* packet, uint32_t total) {
    unsigned long long tagLength = 0;
    crypto_aead_aes256gcm_encrypt_detached_afternm(packet + 4, packet + total, &tagLength, packet + 4,
                                                   total - 4, packet, 4, nullptr, state.Nonce, &state.Key);
    NextNonce(state.Nonce);
}

bool AesGcmOpen(AesGcmState& state, uint8_t* packet, uint32_t total) {
    bool authentic = crypto_aead_aes256gcm_decrypt_detached_afternm(packet + 4, nullptr, packet + 4,
                                                                    total - 4, packet + total, packet, 4,
                                                                    state.Nonce, &state.Key) == 0;
    NextNonce(state.Nonce);
    return authentic;
}
