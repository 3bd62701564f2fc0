// "ssh-dss" host keys and DSA signature verification (SHA-1), for the key exchange's host
// authentication. Runs on the user-interface thread; never signs.
#pragma once

#include <cstdint>

#include "crypto/bignum.h"

// The public key: p the prime modulus, q the prime order, g the generator, y the public value.
struct DssHostKey {
    BigNum p;
    BigNum q;
    BigNum g;
    BigNum y;
};

// Parses an "ssh-dss" public key blob (string "ssh-dss", mpint p, q, g, y). Nothing (nullptr) when
// the type differs, a number is absent, negative or too large, or memory cannot be had. The caller
// releases the key with FreeDssHostKey.
DssHostKey* ParseDssHostKey(const uint8_t* blob, uint32_t length);
// Releases a parsed key and its numbers; nullptr is ignored.
void FreeDssHostKey(DssHostKey* key);

// True when the signature blob (40 bytes r || s, or string "ssh-dss" then string r || s) is a valid
// DSA signature of the data under the key. Every failure reads as invalid.
bool VerifyDssSignature(const DssHostKey* key, const uint8_t* signature, uint32_t signatureLength,
                        const uint8_t* data, uint32_t dataLength);
