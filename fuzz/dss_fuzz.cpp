// "ssh-dss" host key blobs, signature blobs and SSH mpints: ParseDssHostKey, VerifyDssSignature
// and the mpint conversions of the big integers.
//
// Input: a mode byte. Mode bit 0 clear: key length (16-bit), key blob, signature length (16-bit),
// signature blob, then the signed data. Mode bit 0 set: the rest is one mpint body, converted to
// a number and back (the result must be the shortest form of the same number).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "crypto/bignum.h"
#include "crypto/dsa.h"
#include "fuzz_support.h"

namespace {

// A heap copy of exactly n bytes, so that a read past the field is caught.
std::unique_ptr<uint8_t[]> Exact(const uint8_t* p, size_t n) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[n ? n : 1]);
    if (n) std::memcpy(copy.get(), p, n);
    return copy;
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

// mpint body -> number -> mpint body: equal to the input once redundant leading zero bytes are
// dropped (a zero byte stays in front of a first byte with its top bit set).
void MpintRoundTrip(const uint8_t* data, size_t size) {
    auto body = Exact(data, size);
    BigNum value = BigNumFromMpint(body.get(), uint32_t(size));
    bool negative = size > 0 && (data[0] & 0x80);
    if (negative) {
        if (value) Fail("a negative mpint gave a number");
        return;
    }
    if (!value) return; // no memory
    size_t start = 0;
    while (start < size && data[start] == 0 && !(start + 1 < size && (data[start + 1] & 0x80))) ++start;
    uint32_t length = 0;
    uint8_t* back = BigNumToMpint(value, &length);
    if (back) {
        if (length != size - start || (length && std::memcmp(back, data + start, length) != 0))
            Fail("mpint round trip changed the value");
        BigNum again = BigNumFromMpint(back, length);
        if (BigNumCompare(again, value) != 0) Fail("mpint read back differs");
        BigNumFree(again);
        BigNumFreeBytes(back, length);
    }
    BigNumFree(value);
}

void KeyAndSignature(const uint8_t* data, size_t size) {
    size_t keyLength = fuzz::TakeU16(data, size);
    if (keyLength > size) keyLength = size;
    auto key = Exact(data, keyLength);
    data += keyLength;
    size -= keyLength;
    size_t sigLength = fuzz::TakeU16(data, size);
    if (sigLength > size) sigLength = size;
    auto signature = Exact(data, sigLength);
    data += sigLength;
    size -= sigLength;
    auto signedData = Exact(data, size);
    DssHostKey* parsed = ParseDssHostKey(key.get(), uint32_t(keyLength));
    if (!parsed) return;
    VerifyDssSignature(parsed, signature.get(), uint32_t(sigLength), signedData.get(), uint32_t(size));
    FreeDssHostKey(parsed);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t mode = fuzz::TakeU8(data, size);
    if (mode & 1)
        MpintRoundTrip(data, size);
    else
        KeyAndSignature(data, size);
    return 0;
}
