// Big-integer operations: fixed cases as tables, then random operands against OpenSSL's BN as oracle.
#include "crypto/bignum.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/err.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

struct NumFree {
    void operator()(uint16_t* a) const { BigNumFree(a); }
};
using Num = std::unique_ptr<uint16_t, NumFree>;

struct BnFree {
    void operator()(BIGNUM* a) const { BN_free(a); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

std::vector<uint8_t> FromHex(const std::string& hex) {
    std::string h = hex.size() % 2 ? "0" + hex : hex;
    std::vector<uint8_t> out;
    for (size_t i = 0; i < h.size(); i += 2) out.push_back(uint8_t(std::stoul(h.substr(i, 2), nullptr, 16)));
    return out;
}

Num Hex(const std::string& hex) {
    std::vector<uint8_t> b = hex.empty() ? std::vector<uint8_t>() : FromHex(hex);
    return Num(BigNumFromBytes(b.data(), uint32_t(b.size())));
}

// Value as minimal lowercase hex, "0" for zero.
std::string ToHex(ConstBigNum a) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint32_t i = uint32_t(a[0]) * 2; i-- > 0;) {
        uint8_t b = BigNumByte(a, i);
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    size_t nz = s.find_first_not_of('0');
    return nz == std::string::npos ? "0" : s.substr(nz);
}

std::string Digits(ConstBigNum a) {
    std::string s;
    for (uint32_t i = 1; i <= a[0]; ++i) s += std::to_string(a[i]) + " ";
    return s;
}

Bn ToBn(ConstBigNum a) {
    std::vector<uint8_t> b(size_t(a[0]) * 2);
    for (size_t i = 0; i < b.size(); ++i) b[b.size() - 1 - i] = BigNumByte(a, uint32_t(i));
    return Bn(BN_bin2bn(b.data(), int(b.size()), nullptr));
}

std::string BnHex(const BIGNUM* a) {
    char* h = BN_bn2hex(a);
    std::string s(h);
    OPENSSL_free(h);
    for (char& c : s) c = char(std::tolower(c));
    return s;
}

// --- Fixed cases ---------------------------------------------------------------------------------

struct FromBytesCase {
    std::string bytes;
    uint16_t digits;
    std::string value;
};

TEST(BigNum, FromBytesTable) {
    const FromBytesCase cases[] = {
        {"ff" + std::string(254, '7'), 64, "ff" + std::string(254, '7')},
        {"000001", 1, "1"},
        {"", 1, "0"},
        {"00", 1, "0"},
        {"0102", 1, "102"},
        {"010203", 2, "10203"},
        {"0000000000abcd", 1, "abcd"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> b = c.bytes.empty() ? std::vector<uint8_t>() : FromHex(c.bytes);
        Num n(BigNumFromBytes(b.data(), uint32_t(b.size())));
        ASSERT_TRUE(n) << c.bytes;
        EXPECT_EQ(n.get()[0], c.digits) << c.bytes;
        EXPECT_EQ(ToHex(n.get()), c.value) << c.bytes;
    }
}

struct MpintCase {
    std::string value;
    std::string mpint;
};

TEST(BigNum, ToMpintTable) {
    const MpintCase cases[] = {
        {"80", "0080"},   {"7f", "7f"},       {"", ""},
        {"0100", "0100"}, {"ff", "00ff"},     {"8000", "008000"},
        {"7fff", "7fff"}, {"00000001", "01"}, {"123456789a", "123456789a"},
    };
    for (const auto& c : cases) {
        Num n = Hex(c.value);
        uint32_t length = 99;
        uint8_t* bytes = BigNumToMpint(n.get(), &length);
        ASSERT_NE(bytes, nullptr) << c.value;
        std::string got;
        for (uint32_t i = 0; i < length; ++i) {
            char h[3];
            snprintf(h, sizeof h, "%02x", bytes[i]);
            got += h;
        }
        EXPECT_EQ(got, c.mpint) << c.value;
        BigNumFreeBytes(bytes, length);
    }
    uint32_t length = 99;
    uint8_t* bytes = BigNumToMpint(BigNumZero, &length);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(length, 0u);
    BigNumFreeBytes(bytes, length);
}

TEST(BigNum, FromMpintRejectsNegative) {
    const uint8_t negative[] = {0x80, 0x01};
    const uint8_t positive[] = {0x00, 0x80, 0x01};
    EXPECT_EQ(BigNumFromMpint(negative, 2), nullptr);
    Num p(BigNumFromMpint(positive, 3));
    ASSERT_TRUE(p);
    EXPECT_EQ(ToHex(p.get()), "8001");
    Num z(BigNumFromMpint(nullptr, 0));
    ASSERT_TRUE(z);
    EXPECT_EQ(BigNumCompare(z.get(), BigNumZero), 0);
}

enum class Op { ModPow, ModMul, ModInverse, MulAdd, Quotient, Remainder, ShiftRight };

struct ArithCase {
    const char* name;
    Op op;
    std::string a, b, c;  // operands in the order of the operation; "" is zero
    const char* expected; // nullptr: the operation yields nothing
};

Num Apply(const ArithCase& c) {
    Num a = Hex(c.a), b = Hex(c.b), m = Hex(c.c);
    switch (c.op) {
    case Op::ModPow:
        return Num(BigNumModPow(a.get(), b.get(), m.get()));
    case Op::ModMul:
        return Num(BigNumModMul(a.get(), b.get(), m.get()));
    case Op::ModInverse:
        return Num(BigNumModInverse(a.get(), b.get()));
    case Op::MulAdd:
        return Num(BigNumMulAdd(a.get(), b.get(), c.c.empty() ? nullptr : m.get()));
    case Op::ShiftRight:
        return Num(BigNumShiftRight(a.get(), uint32_t(std::stoul(c.b, nullptr, 16))));
    case Op::Quotient:
    case Op::Remainder: {
        Num q(BigNumNew(a.get()[0])), r(BigNumNew(b.get()[0]));
        if (!BigNumDivMod(a.get(), b.get(), r.get(), q.get())) return Num();
        return c.op == Op::Quotient ? std::move(q) : std::move(r);
    }
    }
    return Num();
}

TEST(BigNum, ArithmeticTable) {
    const ArithCase cases[] = {
        {"modpow, top digit with leading zero bits", Op::ModPow, "3", "10001", "100007", "ac0d5"},
        {"modpow, exponent 0", Op::ModPow, "1234", "", "100007", "1"},
        {"modpow, exponent 0, modulus 1", Op::ModPow, "1234", "", "1", "0"},
        {"modpow, modulus 1", Op::ModPow, "1234", "5", "1", "0"},
        {"modpow, zero modulus", Op::ModPow, "2", "3", "", nullptr},
        {"modpow, zero base", Op::ModPow, "", "3", "65", "0"},
        {"modpow, base longer than modulus", Op::ModPow, "123456789abcdef0123", "3", "fffb", "69a"},
        {"modmul, one digit each, ten-digit modulus", Op::ModMul, "fffe", "fffd", "1" + std::string(39, '0'),
         "fffb0006"},
        {"modmul, zero modulus", Op::ModMul, "2", "3", "", nullptr},
        {"modmul, product equals modulus", Op::ModMul, "10001", "ffff", "ffffffff", "0"},
        {"modmul, modulus 1", Op::ModMul, "abc", "def", "1", "0"},
        {"inverse of 3 mod 7", Op::ModInverse, "3", "7", "", "5"},
        {"inverse of 0 mod 7", Op::ModInverse, "", "7", "", nullptr},
        {"inverse of 6 mod 9", Op::ModInverse, "6", "9", "", nullptr},
        {"inverse of 1 mod 7", Op::ModInverse, "1", "7", "", "1"},
        {"inverse of 8 mod 7", Op::ModInverse, "8", "7", "", "1"},
        {"inverse mod 1", Op::ModInverse, "1", "1", "", nullptr},
        {"inverse, zero modulus", Op::ModInverse, "3", "", "", nullptr},
        {"inverse of 2 mod 2^16+1", Op::ModInverse, "2", "10001", "", "8001"},
        {"muladd without c", Op::MulAdd, "ffff", "ffff", "", "fffe0001"},
        {"muladd with c", Op::MulAdd, "ffff", "ffff", "1fffe", "ffffffff"},
        {"muladd, long c", Op::MulAdd, "2", "3", "ffffffffffffffff", "10000000000000005"},
        {"muladd, zeros", Op::MulAdd, "", "", "", "0"},
        // Knuth's Algorithm D corners with 16-bit digits (add back; unsigned product-subtract).
        {"quotient, product-subtract is unsigned", Op::Quotient, "7fff800000000000", "800000000001", "",
         "fffe"},
        {"remainder, product-subtract is unsigned", Op::Remainder, "7fff800000000000", "800000000001", "",
         "7fffffff0002"},
        {"quotient, add back", Op::Quotient, "800000000003", "200000000001", "", "3"},
        {"remainder, add back", Op::Remainder, "800000000003", "200000000001", "", "200000000000"},
        {"quotient, add back 2", Op::Quotient, "80000000fffe0000", "80000000ffff", "", "ffff"},
        {"remainder, add back 2", Op::Remainder, "80000000fffe0000", "80000000ffff", "", "7fffffffffff"},
        {"quotient, dividend smaller", Op::Quotient, "5", "12345", "", "0"},
        {"remainder, dividend smaller", Op::Remainder, "5", "12345", "", "5"},
        {"quotient, zero divisor", Op::Quotient, "5", "", "", nullptr},
        {"shift right within a digit", Op::ShiftRight, "12345678", "4", "", "1234567"},
        {"shift right across digits", Op::ShiftRight, "123456789abc", "11", "", "91a2b3c"},
        {"shift right to nothing", Op::ShiftRight, "ff", "8", "", "0"},
        {"shift right beyond", Op::ShiftRight, "ff", "100", "", "0"},
    };
    for (const auto& c : cases) {
        Num r = Apply(c);
        if (c.expected == nullptr) {
            EXPECT_FALSE(r) << c.name;
        } else {
            ASSERT_TRUE(r) << c.name;
            EXPECT_EQ(ToHex(r.get()), c.expected) << c.name;
        }
    }
}

TEST(BigNum, CompareTreatsMissingDigitsAsZero) {
    Num computedZero = Hex("00");
    Num padded(BigNumNew(5));
    padded.get()[1] = 7;
    Num seven = Hex("7");
    EXPECT_EQ(BigNumCompare(BigNumZero, computedZero.get()), 0);
    EXPECT_EQ(BigNumCompare(computedZero.get(), BigNumZero), 0);
    EXPECT_EQ(BigNumCompare(padded.get(), seven.get()), 0);
    EXPECT_EQ(BigNumCompare(seven.get(), BigNumOne), 1);
    EXPECT_EQ(BigNumCompare(BigNumOne, seven.get()), -1);
    EXPECT_EQ(BigNumCompare(BigNumZero, BigNumOne), -1);
}

TEST(BigNum, SetBitBeyondDigitsLeavesValue) {
    Num a = Hex("8001");
    BigNumSetBit(a.get(), 16, 1);
    BigNumSetBit(a.get(), 1000, 1);
    EXPECT_EQ(ToHex(a.get()), "8001");
    BigNumSetBit(a.get(), 15, 0);
    BigNumSetBit(a.get(), 3, 1);
    EXPECT_EQ(ToHex(a.get()), "9");
    EXPECT_EQ(a.get()[0], 1);
}

TEST(BigNum, PowerOfTwoDigitCount) {
    const uint32_t exponents[] = {0, 1, 15, 16, 17, 256, 1023};
    for (uint32_t n : exponents) {
        Num p(BigNumPowerOfTwo(n));
        ASSERT_TRUE(p);
        EXPECT_EQ(p.get()[0], n / 16 + 1) << n;
        EXPECT_EQ(BigNumBitCount(p.get()), n + 1) << n;
    }
}

TEST(BigNum, BitCountAndBytes) {
    EXPECT_EQ(BigNumBitCount(BigNumZero), 0u);
    EXPECT_EQ(BigNumBitCount(BigNumOne), 1u);
    Num a = Hex("0123456789");
    EXPECT_EQ(BigNumBitCount(a.get()), 33u);
    EXPECT_EQ(BigNumByte(a.get(), 0), 0x89);
    EXPECT_EQ(BigNumByte(a.get(), 4), 0x01);
    EXPECT_EQ(BigNumByte(a.get(), 5), 0x00); // inside the top digit
    EXPECT_EQ(BigNumByte(a.get(), 6), 0x00); // beyond the digits
    EXPECT_EQ(BigNumByte(BigNumZero, 0), 0x00);
}

TEST(BigNum, DivModKeepsCallerDigitCounts) {
    Num a = Hex("123456789abcdef0123456789"), m = Hex("fedcba987");
    Num q(BigNumNew(1)), r(BigNumNew(6));
    ASSERT_TRUE(BigNumDivMod(a.get(), m.get(), r.get(), q.get()));
    EXPECT_EQ(q.get()[0], 1);
    EXPECT_EQ(r.get()[0], 6);
    // a / m = 0x124924924998d0e9 (low digit 0xd0e9), a mod m = 0xa14026baa
    EXPECT_EQ(ToHex(q.get()), "d0e9");
    EXPECT_EQ(ToHex(r.get()), "a14026baa");
    EXPECT_TRUE(BigNumDivMod(a.get(), m.get(), nullptr, nullptr));
    EXPECT_FALSE(BigNumDivMod(a.get(), BigNumZero, r.get(), q.get()));
}

TEST(BigNum, AbsentInputsYieldNothing) {
    Num a = Hex("5");
    EXPECT_EQ(BigNumModPow(nullptr, a.get(), a.get()), nullptr);
    EXPECT_EQ(BigNumModMul(a.get(), nullptr, a.get()), nullptr);
    EXPECT_EQ(BigNumModInverse(a.get(), nullptr), nullptr);
    EXPECT_EQ(BigNumMulAdd(nullptr, a.get(), nullptr), nullptr);
    EXPECT_EQ(BigNumCopy(nullptr), nullptr);
    EXPECT_EQ(BigNumNew(0x10000), nullptr);
    BigNumFree(nullptr);
    BigNumFree(const_cast<uint16_t*>(BigNumOne)); // constants are never released
    EXPECT_EQ(BigNumOne[1], 1);
}

// Every allocation of an operation, failed in turn, gives nothing instead of a crash or a wrong value.
TEST(BigNum, FailedAllocationsYieldNothing) {
    Num base = Hex("123456789abcdef123456789abcdef"), e = Hex("10001"), m = Hex("fedcba9876543210fedcba987");
    Num a = Hex("abcdef"), mi = Hex("fffffffffffffffffffffffb");
    using Run = Num (*)(ConstBigNum, ConstBigNum, ConstBigNum);
    const Run runs[] = {
        [](ConstBigNum x, ConstBigNum y, ConstBigNum z) { return Num(BigNumModPow(x, y, z)); },
        [](ConstBigNum x, ConstBigNum y, ConstBigNum z) { return Num(BigNumModMul(x, y, z)); },
        [](ConstBigNum x, ConstBigNum y, ConstBigNum z) { return Num(BigNumMulAdd(x, y, z)); },
        [](ConstBigNum x, ConstBigNum, ConstBigNum z) { return Num(BigNumModInverse(x, z)); },
    };
    for (Run run : runs) {
        Num expected = run(base.get(), e.get(), run == runs[3] ? mi.get() : m.get());
        ASSERT_TRUE(expected);
        bool succeeded = false;
        for (int32_t k = 0; k < 5000 && !succeeded; ++k) {
            BigNumFailAllocationsAfter(k);
            Num r = run(base.get(), e.get(), run == runs[3] ? mi.get() : m.get());
            BigNumFailAllocationsAfter(-1);
            if (r) {
                EXPECT_EQ(BigNumCompare(r.get(), expected.get()), 0) << k;
                succeeded = true;
            }
        }
        EXPECT_TRUE(succeeded);
    }
    BigNumFailAllocationsAfter(0);
    Num q(nullptr);
    EXPECT_FALSE(BigNumDivMod(base.get(), m.get(), a.get(), nullptr));
    EXPECT_EQ(BigNumFromBytes(reinterpret_cast<const uint8_t*>("ab"), 2), nullptr);
    uint32_t length = 7;
    EXPECT_EQ(BigNumToMpint(a.get(), &length), nullptr);
    BigNumFailAllocationsAfter(-1);
}

// --- Random operands against the oracle ----------------------------------------------------------

class Oracle {
  public:
    Oracle() : rng_(20240611) { ctx_ = BN_CTX_new(); }
    ~Oracle() { BN_CTX_free(ctx_); }
    BN_CTX* ctx() { return ctx_; }

    // A random value of at most `bits` bits; some are built from corner digits (0, 1, 0x7fff, 0x8000,
    // 0xffff), some get extra leading zero digits in their block.
    Num Random(uint32_t bits) {
        uint32_t digits = (bits + 15) / 16;
        uint32_t extra = Pick(4) == 0 ? Pick(3) + 1 : 0;
        Num n(BigNumNew(digits + extra));
        bool corners = Pick(3) == 0;
        static const uint16_t cornerDigits[] = {0, 1, 0x7fff, 0x8000, 0xffff};
        for (uint32_t i = 1; i <= digits; ++i)
            n.get()[i] = corners && Pick(2) ? cornerDigits[Pick(5)] : uint16_t(Pick(0x10000));
        if (bits % 16) n.get()[digits] &= uint16_t((1u << (bits % 16)) - 1);
        return n;
    }
    uint32_t Pick(uint32_t below) { return uint32_t(rng_() % below); }

  private:
    std::mt19937_64 rng_;
    BN_CTX* ctx_;
};

void ExpectSame(ConstBigNum ours, const BIGNUM* theirs, const std::string& what, bool normalised = true) {
    ASSERT_NE(ours, nullptr) << what;
    Bn o = ToBn(ours);
    EXPECT_EQ(BN_cmp(o.get(), theirs), 0)
        << what << "\n ours   " << ToHex(ours) << "\n oracle " << BnHex(theirs);
    uint32_t top = ours[0];
    if (normalised) {
        EXPECT_TRUE(top <= 1 || ours[top] != 0) << what << " not normalised: " << Digits(ours);
    }
}

std::vector<uint16_t> Snapshot(ConstBigNum a) {
    return std::vector<uint16_t>(a, a + a[0] + 1);
}

uint32_t RandomModulusBits(Oracle& o, uint32_t maxBits) {
    switch (o.Pick(8)) {
    case 0:
        return 1 + o.Pick(16); // one digit, often with leading zero bits
    case 1:
        return maxBits;
    default:
        return 1 + o.Pick(maxBits);
    }
}

Num NonZero(Oracle& o, uint32_t bits) {
    for (;;) {
        Num m = o.Random(bits);
        if (BigNumBitCount(m.get()) > 0) return m;
    }
}

TEST(BigNumOracle, ModMulAndDivMod) {
    Oracle o;
    for (int iter = 0; iter < 1500; ++iter) {
        uint32_t maxBits = iter % 2 ? 1024 : 2048;
        Num a = o.Random(1 + o.Pick(2 * maxBits)), b = o.Random(1 + o.Pick(maxBits));
        Num m = NonZero(o, RandomModulusBits(o, maxBits));
        Bn ba = ToBn(a.get()), bb = ToBn(b.get()), bm = ToBn(m.get());
        auto sa = Snapshot(a.get()), sb = Snapshot(b.get()), sm = Snapshot(m.get());
        std::string what = "a=" + ToHex(a.get()) + " b=" + ToHex(b.get()) + " m=" + ToHex(m.get());

        Bn want(BN_new());
        BN_mod_mul(want.get(), ba.get(), bb.get(), bm.get(), o.ctx());
        Num got(BigNumModMul(a.get(), b.get(), m.get()));
        ExpectSame(got.get(), want.get(), "modmul " + what);
        EXPECT_LE(got.get()[0], std::max<uint32_t>(1, sm[0]));

        Bn q(BN_new()), r(BN_new());
        BN_div(q.get(), r.get(), ba.get(), bm.get(), o.ctx());
        Num nq(BigNumNew(a.get()[0] + 1)), nr(BigNumNew(m.get()[0]));
        ASSERT_TRUE(BigNumDivMod(a.get(), m.get(), nr.get(), nq.get()));
        ExpectSame(nq.get(), q.get(), "quotient " + what, false);
        ExpectSame(nr.get(), r.get(), "remainder " + what, false);

        Bn mad(BN_new());
        BN_mul(mad.get(), ba.get(), bb.get(), o.ctx());
        BN_add(mad.get(), mad.get(), bm.get());
        Num gm(BigNumMulAdd(a.get(), b.get(), m.get()));
        ExpectSame(gm.get(), mad.get(), "muladd " + what);

        EXPECT_EQ(BigNumCompare(a.get(), b.get()), BN_cmp(ba.get(), bb.get())) << what;
        EXPECT_EQ(int(BigNumBitCount(a.get())), BN_num_bits(ba.get())) << what;
        uint32_t shift = o.Pick(2 * maxBits + 40);
        Bn sr(BN_new());
        BN_rshift(sr.get(), ba.get(), int(shift));
        Num gs(BigNumShiftRight(a.get(), shift));
        ExpectSame(gs.get(), sr.get(), "shift " + std::to_string(shift) + " " + what);

        EXPECT_EQ(Snapshot(a.get()), sa);
        EXPECT_EQ(Snapshot(b.get()), sb);
        EXPECT_EQ(Snapshot(m.get()), sm);
        if (HasFailure()) return;
    }
}

TEST(BigNumOracle, ModPow) {
    Oracle o;
    for (int iter = 0; iter < 300; ++iter) {
        uint32_t maxBits = iter % 3 == 0 ? 2048 : 1024;
        uint32_t expBits = maxBits == 2048 ? 1 + o.Pick(300) : (o.Pick(2) ? 257 : 1 + o.Pick(1100));
        Num base = o.Random(1 + o.Pick(maxBits + maxBits / 2));
        Num e = o.Pick(10) == 0 ? Num(BigNumNew(o.Pick(3))) : o.Random(expBits);
        Num m = o.Pick(20) == 0 ? Hex("1") : NonZero(o, RandomModulusBits(o, maxBits));
        Bn bb = ToBn(base.get()), be = ToBn(e.get()), bm = ToBn(m.get());
        auto sb = Snapshot(base.get()), se = Snapshot(e.get()), sm = Snapshot(m.get());
        Bn want(BN_new());
        BN_mod_exp(want.get(), bb.get(), be.get(), bm.get(), o.ctx());
        Num got(BigNumModPow(base.get(), e.get(), m.get()));
        ExpectSame(got.get(), want.get(),
                   "modpow b=" + ToHex(base.get()) + " e=" + ToHex(e.get()) + " m=" + ToHex(m.get()));
        EXPECT_EQ(Snapshot(base.get()), sb);
        EXPECT_EQ(Snapshot(e.get()), se);
        EXPECT_EQ(Snapshot(m.get()), sm);
        if (HasFailure()) return;
    }
}

TEST(BigNumOracle, ModInverse) {
    Oracle o;
    int found = 0;
    for (int iter = 0; iter < 600; ++iter) {
        uint32_t maxBits = iter % 4 == 0 ? 2048 : 1024;
        Num m = NonZero(o, RandomModulusBits(o, maxBits));
        Num a = o.Random(1 + o.Pick(maxBits + 64));
        Bn ba = ToBn(a.get()), bm = ToBn(m.get());
        Bn want(BN_mod_inverse(nullptr, ba.get(), bm.get(), o.ctx()));
        ERR_clear_error();
        Num got(BigNumModInverse(a.get(), m.get()));
        std::string what = "a=" + ToHex(a.get()) + " m=" + ToHex(m.get());
        if (!want || BN_is_one(bm.get())) {
            EXPECT_FALSE(got) << what;
        } else {
            ExpectSame(got.get(), want.get(), "inverse " + what);
            ++found;
        }
        if (HasFailure()) return;
    }
    EXPECT_GT(found, 100);
}

TEST(BigNumOracle, BytesAndMpint) {
    Oracle o;
    for (int iter = 0; iter < 500; ++iter) {
        std::vector<uint8_t> bytes(o.Pick(300));
        for (auto& b : bytes) b = uint8_t(o.Pick(3) == 0 ? 0 : o.Pick(256));
        Num n(BigNumFromBytes(bytes.data(), uint32_t(bytes.size())));
        ASSERT_TRUE(n);
        Bn want(BN_bin2bn(bytes.data(), int(bytes.size()), nullptr));
        ExpectSame(n.get(), want.get(), "from bytes");
        // BN_bn2mpi writes a 4-byte length then the same mpint body
        std::vector<uint8_t> mpi(size_t(BN_bn2mpi(want.get(), nullptr)));
        BN_bn2mpi(want.get(), mpi.data());
        uint32_t length = 0;
        uint8_t* body = BigNumToMpint(n.get(), &length);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(body, body + length),
                  std::vector<uint8_t>(mpi.begin() + 4, mpi.end()));
        Num back(BigNumFromMpint(body, length));
        BigNumFreeBytes(body, length);
        ASSERT_TRUE(back);
        EXPECT_EQ(BigNumCompare(back.get(), n.get()), 0);
    }
}

} // namespace
