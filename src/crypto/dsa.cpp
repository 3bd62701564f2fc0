// "ssh-dss" host keys and DSA verification over SHA-1. The numbers come from the server: every read
// checks what remains, numbers are capped in size before any arithmetic, and verification starts from
// "invalid", range-checks r and s first, and releases every intermediate at its single exit.
#include "crypto/dsa.h"

#include <cstring>
#include <new>

#include "crypto/sha1.h"

namespace {

const uint8_t DssKeyType[] = {'s', 's', 'h', '-', 'd', 's', 's'};
constexpr uint32_t DssKeyTypeLength = sizeof DssKeyType;
constexpr uint32_t SignatureNumberLength = 20; // r and s, each
// Largest mpint bodies accepted, each with room for a sign byte: p, g and y up to 3072 bits, q up
// to 160 bits (r and s travel as 20 bytes and must lie below q, so no real "ssh-dss" key has a
// larger one). They bound the cost of verification with a hostile key: the exponents u1 and u2
// are reduced mod q.
constexpr uint32_t MaxNumberBytes = 385;
constexpr uint32_t MaxSubgroupBytes = 21;

// A position and the count of bytes remaining in one blob.
struct BlobReader {
    const uint8_t* position;
    uint32_t remaining;
};

// string: uint32 length, then that many bytes. False (nothing consumed) when it does not fit.
bool ReadString(BlobReader& reader, const uint8_t** bytes, uint32_t* count) {
    if (reader.remaining < 4) return false;
    const uint8_t* p = reader.position;
    uint32_t length = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    if (length > reader.remaining - 4) return false;
    *bytes = p + 4;
    *count = length;
    reader.position += 4 + length;
    reader.remaining -= 4 + length;
    return true;
}

// mpint: a string; empty is zero; negative, oversized or unreadable is absent.
BigNum ReadMpint(BlobReader& reader, uint32_t maxBytes) {
    const uint8_t* bytes = nullptr;
    uint32_t count = 0;
    if (!ReadString(reader, &bytes, &count) || count > maxBytes) return nullptr;
    return BigNumFromMpint(bytes, count);
}

bool ReadDssType(BlobReader& reader) {
    const uint8_t* type = nullptr;
    uint32_t count = 0;
    return ReadString(reader, &type, &count) && count == DssKeyTypeLength &&
           std::memcmp(type, DssKeyType, DssKeyTypeLength) == 0;
}

// The 40 bytes r || s of a signature blob, in the form its length selects, or null.
const uint8_t* SignatureNumbers(const uint8_t* signature, uint32_t length) {
    if (signature == nullptr) return nullptr;
    if (length == 2 * SignatureNumberLength) return signature; // bare r || s
    BlobReader reader{signature, length};
    if (!ReadDssType(reader)) return nullptr;
    if (reader.remaining < 4) return nullptr;
    reader.position += 4; // length field of the r || s string, not examined
    reader.remaining -= 4;
    if (reader.remaining < 2 * SignatureNumberLength) return nullptr;
    return reader.position;
}

// 0 < x < q
bool InOpenRange(ConstBigNum x, ConstBigNum q) {
    return BigNumCompare(x, BigNumZero) > 0 && BigNumCompare(x, q) < 0;
}

bool KeyComplete(const DssHostKey* key) {
    return key != nullptr && key->p != nullptr && key->q != nullptr && key->g != nullptr && key->y != nullptr;
}

} // namespace

DssHostKey* ParseDssHostKey(const uint8_t* blob, uint32_t length) {
    if (blob == nullptr) return nullptr;
    BlobReader reader{blob, length};
    if (!ReadDssType(reader)) return nullptr;
    DssHostKey* key = new (std::nothrow) DssHostKey{nullptr, nullptr, nullptr, nullptr};
    if (key == nullptr) return nullptr;
    key->p = ReadMpint(reader, MaxNumberBytes);
    key->q = key->p ? ReadMpint(reader, MaxSubgroupBytes) : nullptr;
    key->g = key->q ? ReadMpint(reader, MaxNumberBytes) : nullptr;
    key->y = key->g ? ReadMpint(reader, MaxNumberBytes) : nullptr;
    if (!KeyComplete(key)) {
        FreeDssHostKey(key);
        return nullptr;
    }
    return key;
}

void FreeDssHostKey(DssHostKey* key) {
    if (key == nullptr) return;
    BigNumFree(key->p);
    BigNumFree(key->q);
    BigNumFree(key->g);
    BigNumFree(key->y);
    delete key;
}

bool VerifyDssSignature(const DssHostKey* key, const uint8_t* signature, uint32_t signatureLength,
                        const uint8_t* data, uint32_t dataLength) {
    bool valid = false;
    BigNum r = nullptr, s = nullptr, w = nullptr, h = nullptr, u1 = nullptr, u2 = nullptr;
    BigNum gu1 = nullptr, yu2 = nullptr, product = nullptr, v = nullptr;
    const uint8_t* numbers = SignatureNumbers(signature, signatureLength);
    if (KeyComplete(key) && numbers != nullptr && (data != nullptr || dataLength == 0)) {
        r = BigNumFromBytes(numbers, SignatureNumberLength);
        s = BigNumFromBytes(numbers + SignatureNumberLength, SignatureNumberLength);
    }
    if (r != nullptr && s != nullptr && InOpenRange(r, key->q) && InOpenRange(s, key->q)) {
        static const uint8_t none = 0;
        uint8_t digest[Sha1DigestLength];
        w = BigNumModInverse(s, key->q); // w = s^-1 mod q
        Sha1Digest(data != nullptr ? data : &none, dataLength, digest);
        h = BigNumFromBytes(digest, Sha1DigestLength); // h = SHA-1(data)
        u1 = BigNumModMul(h, w, key->q);               // u1 = h w mod q
        u2 = BigNumModMul(r, w, key->q);               // u2 = r w mod q
        gu1 = BigNumModPow(key->g, u1, key->p);        // g^u1 mod p
        yu2 = BigNumModPow(key->y, u2, key->p);        // y^u2 mod p
        product = BigNumModMul(gu1, yu2, key->p);      // g^u1 y^u2 mod p
        v = BigNumModMul(product, BigNumOne, key->q);  // v = (g^u1 y^u2 mod p) mod q
        valid = v != nullptr && BigNumCompare(v, r) == 0;
    }
    BigNum all[] = {r, s, w, h, u1, u2, gu1, yu2, product, v};
    for (BigNum n : all) BigNumFree(n);
    return valid;
}
