// DSA verification: NIST CAVS vectors, a key made by ssh-keygen with a signature made by OpenSSL,
// keys and signatures made by libcrypto at run time, tampering, range checks and both blob forms.
#include "crypto/dsa.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/dsa.h>
#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Hex(const std::string& hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

void PutUint32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void PutString(Bytes& out, const Bytes& s) {
    PutUint32(out, uint32_t(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

// mpint body of an unsigned big-endian number
Bytes Mpint(Bytes v) {
    size_t zeros = 0;
    while (zeros < v.size() && v[zeros] == 0) ++zeros;
    v.erase(v.begin(), v.begin() + long(zeros));
    if (!v.empty() && (v[0] & 0x80)) v.insert(v.begin(), 0);
    return v;
}

// Left-pads or checks a number to exactly n bytes.
Bytes Fixed(Bytes v, size_t n) {
    while (v.size() > n && v[0] == 0) v.erase(v.begin());
    while (v.size() < n) v.insert(v.begin(), 0);
    return v;
}

Bytes KeyBlob(const Bytes& p, const Bytes& q, const Bytes& g, const Bytes& y) {
    Bytes blob;
    PutString(blob, Text("ssh-dss"));
    for (const Bytes* n : {&p, &q, &g, &y}) PutString(blob, Mpint(*n));
    return blob;
}

Bytes BareSignature(const Bytes& r, const Bytes& s) {
    Bytes sig = Fixed(r, 20);
    Bytes s20 = Fixed(s, 20);
    sig.insert(sig.end(), s20.begin(), s20.end());
    return sig;
}

Bytes LongSignature(const Bytes& r, const Bytes& s, uint32_t innerLength = 40) {
    Bytes sig;
    PutString(sig, Text("ssh-dss"));
    PutUint32(sig, innerLength);
    Bytes bare = BareSignature(r, s);
    sig.insert(sig.end(), bare.begin(), bare.end());
    return sig;
}

struct KeyFree {
    void operator()(DssHostKey* k) const { FreeDssHostKey(k); }
};
using Key = std::unique_ptr<DssHostKey, KeyFree>;

Key Parse(const Bytes& blob) {
    return Key(ParseDssHostKey(blob.data(), uint32_t(blob.size())));
}

bool Verify(const DssHostKey* key, const Bytes& sig, const Bytes& data) {
    return VerifyDssSignature(key, sig.data(), uint32_t(sig.size()), data.data(), uint32_t(data.size()));
}

// --- NIST CAVS SigVer vectors (L = 1024, N = 160, SHA-1) ----------------------------------------------

struct SigVerVector {
    Bytes p, q, g, y, msg, r, s;
    bool pass;
    std::string result;
};

std::vector<SigVerVector> ReadSigVer(const std::string& name) {
    std::ifstream in(std::string(CORVALE_SOURCE_DIR) + "/tests/crypto/" + name);
    std::vector<SigVerVector> out;
    SigVerVector cur;
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find(" = ");
        if (line.empty() || line[0] == '#' || line[0] == '[' || eq == std::string::npos) continue;
        std::string field = line.substr(0, eq), value = line.substr(eq + 3);
        if (field == "P")
            cur.p = Hex(value);
        else if (field == "Q")
            cur.q = Hex(value);
        else if (field == "G")
            cur.g = Hex(value);
        else if (field == "Y")
            cur.y = Hex(value);
        else if (field == "Msg")
            cur.msg = Hex(value);
        else if (field == "R")
            cur.r = Hex(value);
        else if (field == "S")
            cur.s = Hex(value);
        else if (field == "Result") {
            cur.pass = value[0] == 'P';
            cur.result = value;
            out.push_back(cur);
        }
    }
    return out;
}

TEST(Dsa, CavsSigVerVectors) {
    int passes = 0, failures = 0;
    for (const char* file : {"dsa_sigver_fips186_2.rsp", "dsa_sigver_fips186_3.rsp"}) {
        std::vector<SigVerVector> vectors = ReadSigVer(file);
        ASSERT_EQ(vectors.size(), 15u) << file;
        for (size_t i = 0; i < vectors.size(); ++i) {
            const SigVerVector& v = vectors[i];
            Key key = Parse(KeyBlob(v.p, v.q, v.g, v.y));
            ASSERT_TRUE(key) << file << " #" << i;
            EXPECT_EQ(Verify(key.get(), BareSignature(v.r, v.s), v.msg), v.pass)
                << file << " #" << i << " " << v.result;
            EXPECT_EQ(Verify(key.get(), LongSignature(v.r, v.s), v.msg), v.pass)
                << file << " #" << i << " " << v.result;
            (v.pass ? passes : failures)++;
        }
    }
    EXPECT_EQ(passes, 14);
    EXPECT_EQ(failures, 16);
}

// --- A key made by ssh-keygen -t dsa, signed by openssl dgst -sha1 -sign ------------------------------

const char SshKeygenBlob[] =
    "000000077373682d6473730000008100de139a6d143204a9ce98a3072af38d4de6523290751758e5fb5b75a097f1a6bc9d81"
    "40d5fb71b22daef2cb96458e7a39301700e4e18e378de2c6896208449e5470016726fd944477e358acb2c91ac0484c93dc87"
    "9f6bec3258a19665ec8772bbb2d9a1380e8d2f2571b9f3fadee71aae2311353f1a771d5cf1947f721d1f001f0000001500f6"
    "f5d55d2c6e27bd32e7cd5430856a04255e5b9d0000008100c112d231074f5ee456d4937c310bc41c633af5b2041efb6f02bc"
    "0abb377234d02812129879c52cfd2d74187d14758ddba4f30de5106b60594535f396fd3ffa9d9c6e904b81016a105b96fd82"
    "c5721838ccd7c331979fb7ac8147c6ab7332d14fc3fa1a707e7c3f893fdc2b15406e912e7fc450209cf57d4a50f7ef033017"
    "73970000008100c4c5dabf81d089512bf1530e49c43e422780e62ef6a9a4516fc56759f3112bfb7a2e4f69b87dbda10bfb12"
    "88da85395e5c4edee8ba42e8ca5b19aed7f62040d0d406df6c7f36f667ad4be7f8f2633febe863681d96b7ef7e224191f40a"
    "bfd75431053660e97c09675405ea9f6b9d1303b44e238a5e36b80ee66fd9fb63ba3699";
const char SshKeygenMessage[] = "Corvale host key check";
const char SshKeygenR[] = "27e66d2e37db7de8277449ca527ca08f9a4b6342";
const char SshKeygenS[] = "1bf8a55218bc0caea23b6537e66c70951c9e82f6";

// Offset of q's mpint body inside the ssh-keygen blob: type string, p string (4 + 129), q length.
constexpr size_t QBodyOffset = 11 + 4 + 129 + 4;

struct SshKeygenCase : ::testing::Test {
    Bytes blob = Hex(SshKeygenBlob);
    Bytes msg = Text(SshKeygenMessage);
    Bytes r = Hex(SshKeygenR), s = Hex(SshKeygenS);
    Key key = Parse(blob);
};

TEST_F(SshKeygenCase, ValidInBothForms) {
    ASSERT_TRUE(key);
    EXPECT_EQ(BigNumBitCount(key->p), 1024u);
    EXPECT_EQ(BigNumBitCount(key->q), 160u);
    EXPECT_TRUE(Verify(key.get(), BareSignature(r, s), msg));
    EXPECT_TRUE(Verify(key.get(), LongSignature(r, s), msg));
}

TEST_F(SshKeygenCase, InnerLengthFieldIsNotExamined) {
    ASSERT_TRUE(key);
    for (uint32_t inner : {0u, 20u, 41u, 0xffffffffu})
        EXPECT_TRUE(Verify(key.get(), LongSignature(r, s, inner), msg)) << inner;
}

TEST_F(SshKeygenCase, FlippedSignatureBitsFail) {
    ASSERT_TRUE(key);
    Bytes sig = BareSignature(r, s);
    for (size_t bit = 0; bit < sig.size() * 8; bit += 3) {
        Bytes bad = sig;
        bad[bit / 8] ^= uint8_t(1u << (bit % 8));
        EXPECT_FALSE(Verify(key.get(), bad, msg)) << "bit " << bit;
        if (HasFailure()) return;
    }
}

TEST_F(SshKeygenCase, FlippedMessageBitsFail) {
    ASSERT_TRUE(key);
    Bytes sig = BareSignature(r, s);
    for (size_t bit = 0; bit < msg.size() * 8; bit += 5) {
        Bytes bad = msg;
        bad[bit / 8] ^= uint8_t(1u << (bit % 8));
        EXPECT_FALSE(Verify(key.get(), sig, bad)) << "bit " << bit;
    }
    Bytes shorter(msg.begin(), msg.end() - 1);
    EXPECT_FALSE(Verify(key.get(), sig, shorter));
}

// A changed bit in p, q, g or y either makes the key unreadable or the signature invalid.
TEST_F(SshKeygenCase, FlippedKeyBitsFail) {
    ASSERT_TRUE(key);
    Bytes sig = BareSignature(r, s);
    int verified = 0;
    for (size_t pos = 15; pos < blob.size(); pos += 13) {
        for (int bit : {0, 7}) {
            Bytes bad = blob;
            bad[pos] ^= uint8_t(1u << bit);
            Key k = Parse(bad);
            if (!k) continue;
            EXPECT_FALSE(Verify(k.get(), sig, msg)) << "byte " << pos << " bit " << bit;
            ++verified;
        }
    }
    EXPECT_GT(verified, 50); // most flips leave a readable key
}

// Allocations made during a verification that stops at the range check: r and s only.
uint32_t AllocationsOf(const DssHostKey* key, const Bytes& sig, const Bytes& msg, bool* valid) {
    uint32_t before = BigNumAllocationCount();
    *valid = Verify(key, sig, msg);
    return BigNumAllocationCount() - before;
}

TEST_F(SshKeygenCase, ROrSOfZeroOrQFailWithoutArithmetic) {
    ASSERT_TRUE(key);
    Bytes q(blob.begin() + QBodyOffset + 1, blob.begin() + QBodyOffset + 21); // after the sign byte
    Bytes zero(20, 0);
    Bytes qPlus = q;
    qPlus[19]++;
    const struct {
        const char* name;
        Bytes r, s;
    } cases[] = {
        {"r = 0", zero, s}, {"r = q", q, s},     {"s = 0", r, zero},
        {"s = q", r, q},    {"r > q", qPlus, s}, {"s > q", r, qPlus},
    };
    for (const auto& c : cases) {
        for (const Bytes& sig : {BareSignature(c.r, c.s), LongSignature(c.r, c.s)}) {
            bool valid = true;
            EXPECT_LE(AllocationsOf(key.get(), sig, msg, &valid), 2u) << c.name;
            EXPECT_FALSE(valid) << c.name;
        }
    }
    bool valid = false;
    EXPECT_GT(AllocationsOf(key.get(), BareSignature(r, s), msg, &valid), 10u);
    EXPECT_TRUE(valid);
}

TEST_F(SshKeygenCase, FortyBytesAreAlwaysTheBareForm) {
    ASSERT_TRUE(key);
    // Begins like the long form; read as bare r || s, both in range, so the arithmetic runs.
    Bytes sig;
    PutString(sig, Text("ssh-dss"));
    sig.resize(40, 0x11);
    bool valid = true;
    EXPECT_GT(AllocationsOf(key.get(), sig, msg, &valid), 10u);
    EXPECT_FALSE(valid);
}

TEST_F(SshKeygenCase, MalformedLongFormsFail) {
    ASSERT_TRUE(key);
    Bytes bare = BareSignature(r, s);
    auto withType = [&](const Bytes& type, size_t keep) {
        Bytes sig;
        PutString(sig, type);
        PutUint32(sig, 40);
        sig.insert(sig.end(), bare.begin(), bare.begin() + long(keep));
        return sig;
    };
    EXPECT_TRUE(Verify(key.get(), withType(Text("ssh-dss"), 40), msg));
    EXPECT_FALSE(Verify(key.get(), withType(Text("ssh-rsa"), 40), msg));
    EXPECT_FALSE(Verify(key.get(), withType(Text("ssh-dsx"), 40), msg));
    EXPECT_FALSE(Verify(key.get(), withType(Text("ssh-dssx"), 40), msg));
    EXPECT_FALSE(Verify(key.get(), withType(Text("ssh-ds"), 40), msg));
    EXPECT_FALSE(Verify(key.get(), withType(Text("ssh-dss"), 39), msg));
    // Every truncation of the long form fails (40 bytes excepted: that is the bare form).
    Bytes full = LongSignature(r, s);
    for (size_t n = 0; n < full.size(); ++n) {
        if (n == 40) continue;
        Bytes cut(full.begin(), full.begin() + long(n));
        EXPECT_FALSE(Verify(key.get(), cut, msg)) << n;
    }
    // A type length that runs past the end
    Bytes huge = full;
    huge[0] = 0xff;
    EXPECT_FALSE(Verify(key.get(), huge, msg));
    EXPECT_FALSE(VerifyDssSignature(key.get(), nullptr, 40, msg.data(), uint32_t(msg.size())));
    EXPECT_FALSE(VerifyDssSignature(nullptr, bare.data(), 40, msg.data(), uint32_t(msg.size())));
}

// --- Key blobs -------------------------------------------------------------------------------------

TEST_F(SshKeygenCase, KeyBlobTruncatedAnywhereIsNotAKey) {
    for (size_t n = 0; n < blob.size(); ++n) {
        Bytes cut(blob.begin(), blob.begin() + long(n));
        EXPECT_FALSE(Parse(cut)) << n;
    }
    EXPECT_FALSE(ParseDssHostKey(nullptr, 0));
}

TEST(Dsa, OtherKeyTypesAreNotKeys) {
    Bytes p = Hex("00e3"), q = Hex("05"), g = Hex("02"), y = Hex("03");
    for (const char* type : {"ssh-rsa", "ssh-dsa", "ssh-dssx", "ssh-dss-cert", "ssh-ds", "", "SSH-DSS"}) {
        Bytes blob;
        PutString(blob, Text(type));
        for (const Bytes* n : {&p, &q, &g, &y}) PutString(blob, *n);
        EXPECT_FALSE(Parse(blob)) << type;
    }
    Key ok = Parse(KeyBlob(p, q, g, y));
    EXPECT_TRUE(ok);
}

TEST(Dsa, NegativeOrOversizedNumbersAreNotKeys) {
    Bytes small = Hex("05");
    for (int which = 0; which < 4; ++which) {
        // A q above 160 bits would make every check cost exponents of its size: refused.
        Bytes tooLong = which == 1 ? Bytes(22, 0x01) : Bytes(386, 0x01);
        for (const Bytes& bad : {Hex("80"), Hex("ff01"), tooLong}) {
            Bytes blob;
            PutString(blob, Text("ssh-dss"));
            for (int i = 0; i < 4; ++i) PutString(blob, i == which ? bad : small);
            EXPECT_FALSE(Parse(blob)) << which << " " << bad.size();
        }
    }
    // 3072-bit numbers (385 bytes with the sign byte) are still accepted; an empty mpint is zero.
    Bytes big(385, 0xff);
    big[0] = 0;
    Bytes blob;
    PutString(blob, Text("ssh-dss"));
    PutString(blob, big);
    PutString(blob, Bytes());
    PutString(blob, small);
    PutString(blob, small);
    Key k = Parse(blob);
    ASSERT_TRUE(k);
    EXPECT_EQ(BigNumBitCount(k->p), 3072u);
    EXPECT_EQ(BigNumBitCount(k->q), 0u);
    // q = 0: nothing lies strictly between 0 and q
    Bytes sig = BareSignature(Hex("01"), Hex("01"));
    EXPECT_FALSE(Verify(k.get(), sig, Text("x")));
}

// Degenerate groups (zero p, q without inverses) read as invalid, never as valid or a crash.
TEST(Dsa, DegenerateKeysFail) {
    Bytes r = Hex("03"), s = Hex("02"), msg = Text("abc");
    const struct {
        Bytes p, q, g, y;
    } keys[] = {
        {Hex(""), Hex("0b"), Hex("02"), Hex("03")},   // p = 0
        {Hex("17"), Hex("0c"), Hex("02"), Hex("03")}, // s = 2 has no inverse modulo 12
        {Hex("01"), Hex("0b"), Hex("02"), Hex("03")}, // p = 1
        {Hex("17"), Hex("0b"), Hex(""), Hex("")},     // g = y = 0
    };
    for (const auto& k : keys) {
        Key key = Parse(KeyBlob(k.p, k.q, k.g, k.y));
        ASSERT_TRUE(key);
        EXPECT_FALSE(Verify(key.get(), BareSignature(r, s), msg));
    }
}

// --- Keys and signatures made by libcrypto at run time ----------------------------------------------

Bytes BnBytes(const BIGNUM* n) {
    Bytes out(size_t(BN_num_bytes(n)));
    BN_bn2bin(n, out.data());
    return out;
}

Bytes KeyParam(EVP_PKEY* key, const char* name) {
    BIGNUM* n = nullptr;
    EXPECT_EQ(EVP_PKEY_get_bn_param(key, name, &n), 1) << name;
    Bytes out = n ? BnBytes(n) : Bytes();
    BN_free(n);
    return out;
}

EVP_PKEY* MakeDsaKey() {
    EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new_from_name(nullptr, "DSA", nullptr);
    EVP_PKEY* params = nullptr;
    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_paramgen_init(pctx) == 1 && EVP_PKEY_CTX_set_dsa_paramgen_bits(pctx, 1024) == 1 &&
        EVP_PKEY_CTX_set_dsa_paramgen_q_bits(pctx, 160) == 1 && EVP_PKEY_paramgen(pctx, &params) == 1) {
        EVP_PKEY_CTX* kctx = EVP_PKEY_CTX_new_from_pkey(nullptr, params, nullptr);
        if (EVP_PKEY_keygen_init(kctx) != 1 || EVP_PKEY_keygen(kctx, &key) != 1) key = nullptr;
        EVP_PKEY_CTX_free(kctx);
    }
    EVP_PKEY_free(params);
    EVP_PKEY_CTX_free(pctx);
    return key;
}

// Signs with SHA-1 and returns the bare r || s.
Bytes Sign(EVP_PKEY* key, const Bytes& msg) {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    size_t length = 0;
    Bytes der;
    if (EVP_DigestSignInit(md, nullptr, EVP_sha1(), nullptr, key) == 1 &&
        EVP_DigestSign(md, nullptr, &length, msg.data(), msg.size()) == 1) {
        der.resize(length);
        if (EVP_DigestSign(md, der.data(), &length, msg.data(), msg.size()) != 1) length = 0;
        der.resize(length);
    }
    EVP_MD_CTX_free(md);
    const unsigned char* p = der.data();
    DSA_SIG* sig = d2i_DSA_SIG(nullptr, &p, long(der.size()));
    if (sig == nullptr) return Bytes();
    const BIGNUM *r = nullptr, *s = nullptr;
    DSA_SIG_get0(sig, &r, &s);
    Bytes out = BareSignature(BnBytes(r), BnBytes(s));
    DSA_SIG_free(sig);
    return out;
}

TEST(Dsa, LibcryptoSignaturesVerify) {
    EVP_PKEY* pkey = MakeDsaKey();
    ASSERT_NE(pkey, nullptr);
    Bytes blob = KeyBlob(KeyParam(pkey, OSSL_PKEY_PARAM_FFC_P), KeyParam(pkey, OSSL_PKEY_PARAM_FFC_Q),
                         KeyParam(pkey, OSSL_PKEY_PARAM_FFC_G), KeyParam(pkey, OSSL_PKEY_PARAM_PUB_KEY));
    Key key = Parse(blob);
    ASSERT_TRUE(key);
    for (size_t len : {0u, 1u, 20u, 55u, 64u, 200u}) {
        Bytes msg(len);
        for (size_t i = 0; i < len; ++i) msg[i] = uint8_t(i * 37 + len);
        Bytes sig = Sign(pkey, msg);
        ASSERT_EQ(sig.size(), 40u);
        EXPECT_TRUE(Verify(key.get(), sig, msg)) << len;
        Bytes r(sig.begin(), sig.begin() + 20), s(sig.begin() + 20, sig.end());
        EXPECT_TRUE(Verify(key.get(), LongSignature(r, s), msg)) << len;
        Bytes other = msg;
        other.push_back(0);
        EXPECT_FALSE(Verify(key.get(), sig, other)) << len;
    }
    EVP_PKEY_free(pkey);
}

// Each allocation of a verification, failed in turn, gives "invalid"; with enough memory it verifies.
TEST_F(SshKeygenCase, FailedAllocationsReadAsInvalid) {
    ASSERT_TRUE(key);
    Bytes sig = BareSignature(r, s);
    bool verified = false;
    for (int32_t k = 0; k < 10000 && !verified; ++k) {
        BigNumFailAllocationsAfter(k);
        verified = Verify(key.get(), sig, msg);
        BigNumFailAllocationsAfter(-1);
    }
    EXPECT_TRUE(verified);
    bool parsed = false;
    for (int32_t k = 0; k < 20 && !parsed; ++k) {
        BigNumFailAllocationsAfter(k);
        Key again = Parse(blob);
        BigNumFailAllocationsAfter(-1);
        if (again) {
            parsed = true;
            EXPECT_TRUE(Verify(again.get(), sig, msg));
        }
    }
    EXPECT_TRUE(parsed);
}

} // namespace
