// Multi-precision integers on 16-bit digits with 32-bit intermediate products.
//
// Values are LS-first blocks (see bignum.h). Multiplication and reduction work on plain digit arrays
// held most significant digit first: operations copy their inputs into such work arrays, compute, and
// copy the result back. Reduction is Knuth's Algorithm D against the divisor shifted so its top bit is
// set, applied to the unshifted dividend; the remainder that leaves (modulo m * 2^s) is corrected by a
// second pass. Work arrays hold secret exponents and key-exchange values and are wiped before release.
#include "crypto/bignum.h"

#include <cstdlib>
#include <cstring>

#include "crypto/wipe.h"

const uint16_t BigNumZero[1] = {0};
const uint16_t BigNumOne[2] = {1, 1};

namespace {

constexpr uint32_t MaxDigits = 0xFFFF;
constexpr uint32_t DigitMask = 0xFFFF;

int32_t FailAfter = -1;
uint32_t Allocations = 0;

// --- Memory -------------------------------------------------------------------------------------

void* Allocate(size_t bytes) {
    if (FailAfter == 0) return nullptr;
    if (FailAfter > 0) --FailAfter;
    ++Allocations;
    return std::malloc(bytes == 0 ? 1 : bytes);
}

uint16_t* AllocateWords(uint32_t count) {
    return static_cast<uint16_t*>(Allocate(size_t(count) * 2));
}

void WipeWords(uint16_t* words, uint32_t count) {
    WipeCryptoSecret(words, size_t(count) * 2);
}

// A work block: `wide` 32-bit column sums first, then `narrow` 16-bit digits. Wiped when released.
struct Work {
    uint32_t* sums;
    uint16_t* digits;
    size_t bytes;
};

bool AllocateWork(Work& work, uint32_t wide, uint32_t narrow) {
    work.bytes = size_t(wide) * 4 + size_t(narrow) * 2;
    work.sums = static_cast<uint32_t*>(Allocate(work.bytes));
    work.digits = work.sums == nullptr ? nullptr : reinterpret_cast<uint16_t*>(work.sums + wide);
    return work.sums != nullptr;
}

void ReleaseWork(Work& work) {
    if (work.sums == nullptr) return;
    WipeCryptoSecret(work.sums, work.bytes);
    std::free(work.sums);
    work.sums = nullptr;
}

// --- Values ---------------------------------------------------------------------------------------

// Digit count without leading zero digits.
uint32_t UsedDigits(ConstBigNum a) {
    uint32_t n = a[0];
    while (n > 0 && a[n] == 0) --n;
    return n;
}

// Drops leading zero digits in place, keeping at least one digit.
void Normalise(BigNum a) {
    while (a[0] > 1 && a[a[0]] == 0) --a[0];
}

uint32_t LeadingZeroBits(uint32_t digit) {
    uint32_t s = 0;
    while ((digit & 0x8000) == 0) {
        digit <<= 1;
        ++s;
    }
    return s;
}

// The low `count` digits of a into w, most significant first, zero-padded.
void LoadDigits(ConstBigNum a, uint16_t* w, uint32_t count) {
    uint32_t n = a[0] < count ? a[0] : count;
    std::memset(w, 0, size_t(count - n) * 2);
    for (uint32_t i = 0; i < n; ++i) w[count - 1 - i] = a[1 + i];
}

// A normalised value from `count` digits held most significant first.
BigNum StoreDigits(const uint16_t* w, uint32_t count) {
    uint32_t skip = 0;
    while (skip + 1 < count && w[skip] == 0) ++skip;
    uint32_t n = count - skip;
    if (n > MaxDigits) return nullptr;
    BigNum r = AllocateWords((n == 0 ? 1 : n) + 1);
    if (r == nullptr) return nullptr;
    r[0] = n == 0 ? 1 : n;
    r[1] = 0;
    for (uint32_t i = 0; i < n; ++i) r[1 + i] = w[count - 1 - i];
    return r;
}

// Writes `count` MS-first digits into the caller's block, keeping its digit count.
void WriteDigits(const uint16_t* w, uint32_t count, BigNum out) {
    uint32_t n = out[0];
    for (uint32_t i = 0; i < n; ++i) out[1 + i] = i < count ? w[count - 1 - i] : 0;
}

// --- Digit arrays, most significant digit first -----------------------------------------------------

// dst (count + 1 digits) := src (count digits) shifted left by s bits, 0 <= s < 16.
void ShiftLeftDigits(const uint16_t* src, uint32_t count, uint32_t s, uint16_t* dst) {
    uint32_t prev = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t d = src[i];
        dst[i] = uint16_t(((prev << s) | (d >> (16 - s))) & DigitMask);
        prev = d;
    }
    dst[count] = uint16_t((prev << s) & DigitMask);
}

// dst (count digits) := src (count digits) shifted right by s bits, 0 <= s < 16.
void ShiftRightDigits(const uint16_t* src, uint32_t count, uint32_t s, uint16_t* dst) {
    uint32_t prev = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t d = src[i];
        dst[i] = uint16_t(((prev << (16 - s)) | (d >> s)) & DigitMask);
        prev = d;
    }
}

// Carries out of 32-bit column sums, least significant column last; leaves 16-bit digits in r.
void PropagateSums(const uint32_t* sums, uint32_t count, uint16_t* r) {
    uint32_t carry = 0;
    for (uint32_t k = count; k-- > 0;) {
        uint32_t t = sums[k] + carry;
        r[k] = uint16_t(t);
        carry = t >> 16;
    }
}

// Rows added into sums between carry passes, so no 32-bit column sum can overflow.
constexpr uint32_t RowsPerPass = 16384;

// r (la + lb digits) := a (la digits) * b (lb digits), schoolbook, one row per digit of a. Each row
// adds the low and high halves of its 32-bit digit products into 32-bit column sums (la + lb words of
// scratch), so the inner loop carries nothing from one digit to the next; one pass at the end turns
// the sums into digits.
void MultiplyDigits(const uint16_t* a, uint32_t la, const uint16_t* b, uint32_t lb, uint16_t* r,
                    uint32_t* sums) {
    const uint32_t len = la + lb;
    std::memset(sums, 0, size_t(len) * 4);
    for (uint32_t i = la; i-- > 0;) {
        const uint32_t ai = a[i];
        if (ai == 0) continue;
        uint32_t* row = sums + i + 1;
        uint32_t high = 0; // high half of the product one column to the right
        for (size_t j = lb; j > 0;) {
            --j;
            uint32_t p = ai * b[j];
            row[j] += (p & DigitMask) + high;
            high = p >> 16;
        }
        sums[i] += high;
        if ((la - i) % RowsPerPass == 0) {
            PropagateSums(sums, len, r);
            for (uint32_t k = 0; k < len; ++k) sums[k] = r[k];
        }
    }
    PropagateSums(sums, len, r);
}

// r (2n digits) := a (n digits) squared: the products of two different digits once, doubled, then the
// squares of the digits; column sums as in MultiplyDigits. Half the digit products of a multiplication.
void SquareDigits(const uint16_t* a, uint32_t n, uint16_t* r, uint32_t* sums) {
    if (n > RowsPerPass / 2) return MultiplyDigits(a, n, a, n, r, sums); // sums could overflow
    const uint32_t len = 2 * n;
    std::memset(sums, 0, size_t(len) * 4);
    for (uint32_t i = n; i-- > 0;) {
        const uint32_t ai = a[i];
        if (ai == 0) continue;
        uint32_t* row = sums + i + 1;
        uint32_t high = 0;
        for (size_t j = n; j > i + 1;) {
            --j;
            uint32_t p = ai * a[j];
            row[j] += (p & DigitMask) + high;
            high = p >> 16;
        }
        sums[2 * i + 1] += high;
    }
    for (uint32_t k = 0; k < len; ++k) sums[k] <<= 1;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t p = uint32_t(a[i]) * a[i];
        sums[2 * i + 1] += p & DigitMask;
        sums[2 * i] += p >> 16;
    }
    PropagateSums(sums, len, r);
}

// Quotient digit estimate for the window u[0..n] against v (top digits v0, v1), refined with v1.
uint32_t EstimateDigit(const uint16_t* u, uint32_t v0, uint32_t v1, bool refine) {
    const uint32_t top = (uint32_t(u[0]) << 16) | u[1];
    uint32_t qhat = top / v0;
    if (qhat > DigitMask) qhat = DigitMask;
    uint32_t rhat = top - qhat * v0;
    if (!refine) return qhat;
    while (rhat <= DigitMask && qhat * v1 > ((rhat << 16) | u[2])) {
        --qhat;
        rhat += v0;
    }
    return qhat;
}

// u[0..n] -= qhat * v[0..n-1]; true when the result went negative. Only the borrow runs from digit to
// digit (it lies in -2 .. 0); the product halves are subtracted in their own columns.
bool SubtractMultiple(uint16_t* u, const uint16_t* v, uint32_t n, uint32_t qhat) {
    int32_t borrow = 0;
    uint32_t high = 0; // high half of the product one column to the right
    uint16_t* w = u + 1;
    for (size_t i = n; i > 0;) {
        --i;
        uint32_t p = qhat * v[i];
        int32_t t = int32_t(w[i]) - int32_t(p & DigitMask) - int32_t(high) + borrow;
        w[i] = uint16_t(t);
        borrow = t >> 16;
        high = p >> 16;
    }
    int32_t t = int32_t(u[0]) - int32_t(high) + borrow;
    u[0] = uint16_t(t);
    return t < 0;
}

// u[0..n] += v[0..n-1], dropping the carry out of u[0].
void AddBack(uint16_t* u, const uint16_t* v, uint32_t n) {
    uint32_t carry = 0;
    for (uint32_t i = n; i-- > 0;) {
        uint32_t t = uint32_t(u[1 + i]) + v[i] + carry;
        u[1 + i] = uint16_t(t);
        carry = t >> 16;
    }
    u[0] = uint16_t(u[0] + carry);
}

// Algorithm D: divides u (ulen digits, u[0] == 0, ulen > n) by v (n digits, top bit set). Leaves the
// remainder in the last n digits of u; writes ulen - n quotient digits to q unless q is null.
void DivideDigits(uint16_t* u, uint32_t ulen, const uint16_t* v, uint32_t n, uint16_t* q) {
    const uint32_t v0 = v[0];
    const uint32_t v1 = n > 1 ? v[1] : 0;
    for (uint32_t j = 0; j + n < ulen; ++j) {
        uint32_t qhat = EstimateDigit(u + j, v0, v1, n > 1);
        if (qhat != 0 && SubtractMultiple(u + j, v, n, qhat)) {
            AddBack(u + j, v, n);
            --qhat;
        }
        if (q != nullptr) q[j] = uint16_t(qhat);
    }
}

// The remainder rem (n digits) is modulo v = m * 2^s; replaces it by rem mod m. w is n + 2 digits of
// scratch; q2, unless null, receives the two quotient digits of (rem * 2^s) / v.
void UndoShift(uint16_t* rem, const uint16_t* v, uint32_t n, uint32_t s, uint16_t* w, uint16_t* q2) {
    w[0] = 0;
    ShiftLeftDigits(rem, n, s, w + 1);
    DivideDigits(w, n + 2, v, n, q2);
    ShiftRightDigits(w + 2, n, s, rem);
}

// The divisor m (n used digits) shifted left so its top bit is set; returns the shift s.
uint32_t LoadDivisor(ConstBigNum m, uint32_t n, uint16_t* v) {
    LoadDigits(m, v, n);
    uint32_t s = LeadingZeroBits(v[0]);
    uint32_t next = 0;
    for (uint32_t i = 0; i < n; ++i) {
        next = i + 1 < n ? v[i + 1] : 0;
        v[i] = uint16_t(((uint32_t(v[i]) << s) | (next >> (16 - s))) & DigitMask);
    }
    return s;
}

// acc (n digits) := acc * b mod v, using prod (2n + 1 digits) and sums (2n words). b == acc squares.
// Otherwise one row per digit of b, so a short base (the generator 2) costs one row.
void MultiplyReduce(uint16_t* acc, const uint16_t* b, const uint16_t* v, uint32_t n, uint16_t* prod,
                    uint32_t* sums) {
    prod[0] = 0;
    if (b == acc)
        SquareDigits(acc, n, prod + 1, sums);
    else
        MultiplyDigits(b, n, acc, n, prod + 1, sums);
    DivideDigits(prod, 2 * n + 1, v, n, nullptr);
    std::memcpy(acc, prod + n + 1, size_t(n) * 2);
}

bool IsOne(ConstBigNum a) {
    return UsedDigits(a) == 1 && a[1] == 1;
}

// m - x for x <= m, normalised.
BigNum Subtract(ConstBigNum m, ConstBigNum x) {
    uint32_t n = UsedDigits(m);
    BigNum r = BigNumNew(n == 0 ? 1 : n);
    if (r == nullptr) return nullptr;
    int32_t borrow = 0;
    for (uint32_t i = 0; i < n; ++i) {
        int32_t t = int32_t(m[1 + i]) - int32_t(i < x[0] ? x[1 + i] : 0) + borrow;
        r[1 + i] = uint16_t(t);
        borrow = t >> 16;
    }
    Normalise(r);
    return r;
}

} // namespace

// --- Seams for tests ------------------------------------------------------------------------------

void BigNumFailAllocationsAfter(int32_t count) {
    FailAfter = count;
}
uint32_t BigNumAllocationCount() {
    return Allocations;
}

// --- Blocks ---------------------------------------------------------------------------------------

BigNum BigNumNew(uint32_t n) {
    if (n > MaxDigits) return nullptr;
    BigNum r = AllocateWords(n + 1);
    if (r == nullptr) return nullptr;
    std::memset(r, 0, size_t(n + 1) * 2);
    r[0] = uint16_t(n);
    return r;
}

BigNum BigNumCopy(ConstBigNum a) {
    if (a == nullptr) return nullptr;
    BigNum r = AllocateWords(uint32_t(a[0]) + 1);
    if (r == nullptr) return nullptr;
    std::memcpy(r, a, (size_t(a[0]) + 1) * 2);
    return r;
}

void BigNumFree(BigNum a) {
    if (a == nullptr || a == BigNumZero || a == BigNumOne) return;
    WipeWords(a, uint32_t(a[0]) + 1);
    std::free(a);
}

// --- Bytes and mpints -----------------------------------------------------------------------------

BigNum BigNumFromBytes(const uint8_t* bytes, uint32_t count) {
    if (bytes == nullptr && count != 0) return nullptr;
    uint32_t n = (count + 1) / 2;
    BigNum r = BigNumNew(n == 0 ? 1 : n);
    if (r == nullptr) return nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t pos = count - 1 - i; // byte i counted from the least significant
        r[1 + i / 2] = uint16_t(r[1 + i / 2] | (uint32_t(bytes[pos]) << (8 * (i % 2))));
    }
    Normalise(r);
    return r;
}

BigNum BigNumFromMpint(const uint8_t* bytes, uint32_t count) {
    if (count > 0 && (bytes == nullptr || (bytes[0] & 0x80) != 0)) return nullptr;
    return BigNumFromBytes(bytes, count);
}

uint8_t* BigNumToMpint(ConstBigNum a, uint32_t* length) {
    *length = 0;
    if (a == nullptr) return nullptr;
    uint32_t k = (BigNumBitCount(a) + 7) / 8;
    uint32_t lead = (k > 0 && (BigNumByte(a, k - 1) & 0x80) != 0) ? 1 : 0;
    uint8_t* out = static_cast<uint8_t*>(Allocate(k + lead));
    if (out == nullptr) return nullptr;
    if (lead) out[0] = 0;
    for (uint32_t i = 0; i < k; ++i) out[lead + i] = BigNumByte(a, k - 1 - i);
    *length = k + lead;
    return out;
}

void BigNumFreeBytes(uint8_t* bytes, uint32_t length) {
    if (bytes == nullptr) return;
    WipeCryptoSecret(bytes, length);
    std::free(bytes);
}

// --- Bits -------------------------------------------------------------------------------------------

uint32_t BigNumBitCount(ConstBigNum a) {
    if (a == nullptr) return 0;
    uint32_t n = UsedDigits(a);
    if (n == 0) return 0;
    return 16 * (n - 1) + 16 - LeadingZeroBits(a[n]);
}

uint8_t BigNumByte(ConstBigNum a, uint32_t i) {
    if (a == nullptr || i / 2 >= a[0]) return 0;
    return uint8_t(a[1 + i / 2] >> (8 * (i % 2)));
}

void BigNumSetBit(BigNum a, uint32_t i, uint32_t v) {
    if (a == nullptr || i / 16 >= a[0]) return;
    uint16_t bit = uint16_t(1u << (i % 16));
    if (v)
        a[1 + i / 16] = uint16_t(a[1 + i / 16] | bit);
    else
        a[1 + i / 16] = uint16_t(a[1 + i / 16] & ~bit);
}

BigNum BigNumPowerOfTwo(uint32_t n) {
    BigNum r = BigNumNew(n / 16 + 1);
    if (r != nullptr) r[1 + n / 16] = uint16_t(1u << (n % 16));
    return r;
}

BigNum BigNumShiftRight(ConstBigNum a, uint32_t n) {
    if (a == nullptr) return nullptr;
    uint32_t bits = BigNumBitCount(a);
    uint32_t digits = n >= bits ? 0 : (bits - n + 15) / 16;
    BigNum r = BigNumNew(digits);
    if (r == nullptr) return nullptr;
    uint32_t whole = n / 16, part = n % 16;
    for (uint32_t i = 0; i < digits; ++i) {
        uint32_t lo = a[1 + whole + i];
        uint32_t hi = whole + i + 1 < a[0] ? a[2 + whole + i] : 0;
        r[1 + i] = uint16_t(((lo >> part) | (hi << (16 - part))) & DigitMask);
    }
    return r;
}

int32_t BigNumCompare(ConstBigNum a, ConstBigNum b) {
    uint32_t na = a == nullptr ? 0 : UsedDigits(a);
    uint32_t nb = b == nullptr ? 0 : UsedDigits(b);
    if (na != nb) return na < nb ? -1 : 1;
    for (uint32_t i = na; i > 0; --i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

// --- Arithmetic ---------------------------------------------------------------------------------

BigNum BigNumMulAdd(ConstBigNum a, ConstBigNum b, ConstBigNum c) {
    if (a == nullptr || b == nullptr) return nullptr;
    uint32_t na = UsedDigits(a), nb = UsedDigits(b), nc = c == nullptr ? 0 : UsedDigits(c);
    uint32_t plen = na + nb;
    uint32_t rlen = plen + 1 > nc + 1 ? plen + 1 : nc + 1;
    if (rlen > MaxDigits) return nullptr;
    Work work;
    BigNum r = AllocateWork(work, plen, na + nb + plen) ? BigNumNew(rlen) : nullptr;
    if (r != nullptr) {
        uint16_t* wa = work.digits;
        uint16_t* wb = wa + na;
        uint16_t* prod = wb + nb;
        LoadDigits(a, wa, na);
        LoadDigits(b, wb, nb);
        MultiplyDigits(wa, na, wb, nb, prod, work.sums);
        uint32_t carry = 0;
        for (uint32_t i = 0; i < rlen; ++i) {
            uint32_t t = (i < plen ? prod[plen - 1 - i] : 0) + (i < nc ? c[1 + i] : 0) + carry;
            r[1 + i] = uint16_t(t);
            carry = t >> 16;
        }
        Normalise(r);
    }
    ReleaseWork(work);
    return r;
}

BigNum BigNumModMul(ConstBigNum a, ConstBigNum b, ConstBigNum m) {
    if (a == nullptr || b == nullptr || m == nullptr) return nullptr;
    uint32_t n = UsedDigits(m);
    if (n == 0) return nullptr;
    uint32_t na = UsedDigits(a), nb = UsedDigits(b), plen = na + nb;
    // work: a, b, dividend (leading zero + product), divisor, correction scratch
    Work work;
    if (!AllocateWork(work, plen, na + nb + (plen + 1) + n + (n + 2))) return nullptr;
    uint16_t* wa = work.digits;
    uint16_t* wb = wa + na;
    uint16_t* u = wb + nb;
    uint16_t* v = u + plen + 1;
    uint16_t* w = v + n;
    LoadDigits(a, wa, na);
    LoadDigits(b, wb, nb);
    u[0] = 0;
    MultiplyDigits(wa, na, wb, nb, u + 1, work.sums);
    BigNum r;
    if (plen < n) {
        r = StoreDigits(u + 1, plen); // shorter than m: no reduction
    } else {
        uint32_t s = LoadDivisor(m, n, v);
        DivideDigits(u, plen + 1, v, n, nullptr);
        uint16_t* rem = u + plen + 1 - n;
        if (s != 0) UndoShift(rem, v, n, s, w, nullptr);
        r = StoreDigits(rem, n);
    }
    ReleaseWork(work);
    return r;
}

BigNum BigNumModPow(ConstBigNum base, ConstBigNum exponent, ConstBigNum m) {
    if (base == nullptr || exponent == nullptr || m == nullptr) return nullptr;
    uint32_t n = UsedDigits(m);
    if (n == 0) return nullptr;
    uint32_t nb = UsedDigits(base);
    uint32_t plen = 2 * n + 1 > nb + 1 ? 2 * n + 1 : nb + 1;
    // work: divisor, base, accumulator, product / dividend, correction scratch
    Work work;
    if (!AllocateWork(work, 2 * n, n + n + n + plen + (n + 2))) return nullptr;
    uint16_t* v = work.digits;
    uint16_t* b = v + n;
    uint16_t* acc = b + n;
    uint16_t* prod = acc + n;
    uint16_t* w = prod + plen;
    uint32_t s = LoadDivisor(m, n, v);
    if (nb > n) { // reduce a longer base first
        prod[0] = 0;
        LoadDigits(base, prod + 1, nb);
        DivideDigits(prod, nb + 1, v, n, nullptr);
        std::memcpy(b, prod + nb + 1 - n, size_t(n) * 2);
    } else {
        LoadDigits(base, b, n);
    }
    std::memset(acc, 0, size_t(n) * 2);
    acc[n - 1] = 1;
    for (uint32_t bit = BigNumBitCount(exponent); bit-- > 0;) {
        MultiplyReduce(acc, acc, v, n, prod, work.sums);
        if ((exponent[1 + bit / 16] >> (bit % 16)) & 1) MultiplyReduce(acc, b, v, n, prod, work.sums);
    }
    if (s != 0) UndoShift(acc, v, n, s, w, nullptr);
    BigNum r = StoreDigits(acc, n);
    ReleaseWork(work);
    return r;
}

bool BigNumDivMod(ConstBigNum a, ConstBigNum m, BigNum remainder, BigNum quotient) {
    if (a == nullptr || m == nullptr) return false;
    uint32_t n = UsedDigits(m);
    if (n == 0) return false;
    uint32_t na = UsedDigits(a);
    uint32_t ulen = (na > n ? na : n) + 1; // at least one digit more than m
    uint32_t qlen = ulen - n;
    // work: dividend, divisor, first quotient, correction scratch, second quotient, quotient by m
    Work work;
    if (!AllocateWork(work, 0, ulen + n + qlen + (n + 2) + 2 + (qlen + 1))) return false;
    uint16_t* u = work.digits;
    uint16_t* v = u + ulen;
    uint16_t* q1 = v + n;
    uint16_t* w = q1 + qlen;
    uint16_t* q2 = w + n + 2;
    uint16_t* q = q2 + 2;
    LoadDigits(a, u, ulen);
    uint32_t s = LoadDivisor(m, n, v);
    DivideDigits(u, ulen, v, n, q1);
    uint16_t* rem = u + ulen - n;
    q2[0] = q2[1] = 0;
    if (s != 0) UndoShift(rem, v, n, s, w, q2);
    // a / m = (first quotient) * 2^s + second quotient
    ShiftLeftDigits(q1, qlen, s, q);
    uint32_t carry = (uint32_t(q2[0]) << 16) | q2[1];
    for (uint32_t i = qlen + 1; i-- > 0 && carry != 0;) {
        uint32_t t = q[i] + (carry & DigitMask);
        q[i] = uint16_t(t);
        carry = (carry >> 16) + (t >> 16);
    }
    if (remainder != nullptr) WriteDigits(rem, n, remainder);
    if (quotient != nullptr) WriteDigits(q, qlen + 1, quotient);
    ReleaseWork(work);
    return true;
}

BigNum BigNumModInverse(ConstBigNum a, ConstBigNum m) {
    if (a == nullptr || m == nullptr) return nullptr;
    if (UsedDigits(m) == 0 || IsOne(m)) return nullptr; // no x in 1 .. m - 1
    BigNum r0 = BigNumCopy(m), r1 = BigNumCopy(a);
    BigNum x0 = BigNumNew(1), x1 = BigNumPowerOfTwo(0);
    bool positive = true, failed = false;
    while (!failed && r0 && r1 && x0 && x1 && !IsOne(r1)) {
        if (UsedDigits(r1) == 0) {
            failed = true; // a is 0 or shares a factor with m
            break;
        }
        BigNum t = BigNumNew(r0[0]);
        BigNum r2 = BigNumNew(r1[0]);
        BigNum x2 = nullptr;
        if (t && r2 && BigNumDivMod(r0, r1, r2, t)) x2 = BigNumMulAdd(t, x1, x0);
        BigNumFree(t);
        if (x2 == nullptr) {
            BigNumFree(r2);
            failed = true;
            break;
        }
        Normalise(r2);
        BigNumFree(r0);
        r0 = r1;
        r1 = r2;
        BigNumFree(x0);
        x0 = x1;
        x1 = x2;
        positive = !positive;
    }
    BigNum result = nullptr;
    if (!failed && r0 && r1 && x0 && x1) result = positive ? BigNumCopy(x1) : Subtract(m, x1);
    BigNumFree(r0);
    BigNumFree(r1);
    BigNumFree(x0);
    BigNumFree(x1);
    return result;
}
