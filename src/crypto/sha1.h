// SHA-1 (FIPS 180-1): the exchange hash and key derivation of the SSH tunnel, the digest of DSA
// verification, and the hash inside HMAC-SHA1. User-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/bignum.h"

constexpr int32_t Sha1DigestLength = 20;
constexpr int32_t Sha1BlockLength = 64;

// A plain record: copy it by value to fork a hash; the copies continue independently.
struct Sha1Context {
    uint32_t ChainingValue[5];
    uint8_t Block[Sha1BlockLength]; // input not yet compressed
    int32_t BlockFill;              // bytes in Block, 0 to 63 between calls
    uint32_t LengthHigh;            // 64-bit count of bytes absorbed so far
    uint32_t LengthLow;
};

void Sha1Init(Sha1Context& context);
void Sha1Update(Sha1Context& context, const uint8_t* bytes, size_t count);
// Pads and writes the digest; the context is finished (and wiped) and is not used again.
void Sha1Final(Sha1Context& context, uint8_t digest[Sha1DigestLength]);
// Init, update and final in one call.
void Sha1Digest(const uint8_t* bytes, size_t count, uint8_t digest[Sha1DigestLength]);

// SSH string form: uint32 count, big-endian, then the bytes.
void Sha1UpdateString(Sha1Context& context, const uint8_t* bytes, uint32_t count);
// SSH mpint form of the number (BigNumToMpint), absorbed as a string; the temporary bytes are
// released. Returns false, having absorbed nothing, when the number is absent or the temporary
// bytes cannot be had.
bool Sha1UpdateMpint(Sha1Context& context, ConstBigNum number);
