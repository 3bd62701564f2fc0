// Thin wrappers over libsodium's SHA-2, with the SSH string and mpint forms.
#include "crypto/sha2.h"

#include "crypto/sodium_init.h"
#include "crypto/wipe.h"

void Sha256Init(Sha256Context& context) {
    SodiumReady();
    crypto_hash_sha256_init(&context.State);
}

void Sha256Update(Sha256Context& context, const uint8_t* bytes, size_t count) {
    if (count) crypto_hash_sha256_update(&context.State, bytes, count);
}

void Sha256Final(Sha256Context& context, uint8_t digest[Sha256DigestLength]) {
    crypto_hash_sha256_final(&context.State, digest);
    WipeCryptoSecret(&context, sizeof context);
}

void Sha256Digest(const uint8_t* bytes, size_t count, uint8_t digest[Sha256DigestLength]) {
    Sha256Context c;
    Sha256Init(c);
    Sha256Update(c, bytes, count);
    Sha256Final(c, digest);
}

void Sha256UpdateString(Sha256Context& context, const uint8_t* bytes, uint32_t count) {
    const uint8_t length[4] = {uint8_t(count >> 24), uint8_t(count >> 16), uint8_t(count >> 8),
                               uint8_t(count)};
    Sha256Update(context, length, 4);
    Sha256Update(context, bytes, count);
}

bool Sha256UpdateMpint(Sha256Context& context, ConstBigNum number) {
    if (number == nullptr) return false;
    uint32_t length = 0;
    uint8_t* body = BigNumToMpint(number, &length);
    if (body == nullptr) {
        if (BigNumBitCount(number) != 0) return false;
        Sha256UpdateString(context, nullptr, 0); // zero: the empty string
        return true;
    }
    Sha256UpdateString(context, body, length);
    BigNumFreeBytes(body, length);
    return true;
}

void Sha512Init(Sha512Context& context) {
    SodiumReady();
    crypto_hash_sha512_init(&context.State);
}

void Sha512Update(Sha512Context& context, const uint8_t* bytes, size_t count) {
    if (count) crypto_hash_sha512_update(&context.State, bytes, count);
}

void Sha512Final(Sha512Context& context, uint8_t digest[Sha512DigestLength]) {
    crypto_hash_sha512_final(&context.State, digest);
    WipeCryptoSecret(&context, sizeof context);
}

void Sha512Digest(const uint8_t* bytes, size_t count, uint8_t digest[Sha512DigestLength]) {
    Sha512Context c;
    Sha512Init(c);
    Sha512Update(c, bytes, count);
    Sha512Final(c, digest);
}
