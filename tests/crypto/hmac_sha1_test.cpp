// HMAC-SHA1: RFC 2202 vectors through the sequence-number form, OpenSSL's HMAC as an oracle for
// seq || data, verification of every wrong byte, and key states left unchanged.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crypto/hmac_sha1.h"

namespace {

std::vector<uint8_t> Repeat(uint8_t b, size_t count) {
    return std::vector<uint8_t>(count, b);
}
std::vector<uint8_t> Text(const char* text) {
    return std::vector<uint8_t>(text, text + std::strlen(text));
}

std::vector<uint8_t> FromHex(const char* hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
        out.push_back(uint8_t(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    return out;
}

std::vector<uint8_t> Counting(uint8_t first, size_t count) {
    std::vector<uint8_t> out(count);
    for (size_t i = 0; i < count; i++) out[i] = uint8_t(first + i);
    return out;
}

uint32_t ReadBigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

struct HmacVector {
    std::vector<uint8_t> Key;
    std::vector<uint8_t> Data;
    const char* Mac;
};

// RFC 2202 section 3, test cases 1 to 7.
const HmacVector Vectors[] = {
    {Repeat(0x0b, 20), Text("Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00"},
    {Text("Jefe"), Text("what do ya want for nothing?"), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
    {Repeat(0xaa, 20), Repeat(0xdd, 50), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
    {Counting(0x01, 25), Repeat(0xcd, 50), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
    {Repeat(0x0c, 20), Text("Test With Truncation"), "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
    {Repeat(0xaa, 80), Text("Test Using Larger Than Block-Size Key - Hash Key First"),
     "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
    {Repeat(0xaa, 80), Text("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
     "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
};

std::vector<uint8_t> OpenSslHmac(const std::vector<uint8_t>& key, const std::vector<uint8_t>& message) {
    uint8_t out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), int(key.size()), message.data(), message.size(), out, &length);
    return std::vector<uint8_t>(out, out + length);
}

std::vector<uint8_t> Compute(const HmacSha1Key& key, uint32_t sequence, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> mac(HmacSha1Length);
    HmacSha1Compute(key, sequence, data.data(), data.size(), mac.data());
    return mac;
}

TEST(HmacSha1, Rfc2202VectorsWithTheFirstFourBytesAsSequenceNumber) {
    // The MAC covers uint32 sequence number || data: the first four bytes of each vector's data
    // play the sequence number.
    for (const HmacVector& v : Vectors) {
        HmacSha1Key key;
        HmacSha1SetKey(key, v.Key.data(), v.Key.size());
        ASSERT_GE(v.Data.size(), 4u);
        std::vector<uint8_t> rest(v.Data.begin() + 4, v.Data.end());
        EXPECT_EQ(Compute(key, ReadBigEndian32(v.Data.data()), rest), FromHex(v.Mac)) << v.Mac;
        EXPECT_EQ(OpenSslHmac(v.Key, v.Data), FromHex(v.Mac)) << v.Mac;
    }
}

TEST(HmacSha1, SequenceNumberIsPrefixedBigEndian) {
    std::mt19937 random(2202);
    for (int round = 0; round < 300; round++) {
        std::vector<uint8_t> keyBytes(round % 3 == 0 ? 20 : random() % 100);
        for (uint8_t& b : keyBytes) b = uint8_t(random());
        std::vector<uint8_t> data(random() % 300);
        for (uint8_t& b : data) b = uint8_t(random());
        const uint32_t edges[] = {0, 0xffffffffu, 0x80000000u};
        uint32_t sequence = round < 3 ? edges[round] : uint32_t(random());

        HmacSha1Key key;
        HmacSha1SetKey(key, keyBytes.data(), keyBytes.size());
        std::vector<uint8_t> message = {uint8_t(sequence >> 24), uint8_t(sequence >> 16),
                                        uint8_t(sequence >> 8), uint8_t(sequence)};
        message.insert(message.end(), data.begin(), data.end());
        EXPECT_EQ(Compute(key, sequence, data), OpenSslHmac(keyBytes, message)) << round;
    }
}

TEST(HmacSha1, KeyStateIsLeftUnchanged) {
    std::vector<uint8_t> keyBytes = Counting(0x40, 20);
    HmacSha1Key key;
    HmacSha1SetKey(key, keyBytes.data(), keyBytes.size());
    HmacSha1Key before = key;
    std::vector<uint8_t> first = Compute(key, 7, Text("first packet"));
    Compute(key, 8, Repeat(0x11, 200));
    EXPECT_EQ(std::memcmp(&before, &key, sizeof key), 0);
    EXPECT_EQ(Compute(key, 7, Text("first packet")), first);
}

TEST(HmacSha1, VerifyAcceptsTheMacAndRejectsEveryWrongByte) {
    std::vector<uint8_t> keyBytes = Counting(0x90, 20);
    std::vector<uint8_t> packet = Counting(0x00, 64);
    HmacSha1Key key;
    HmacSha1SetKey(key, keyBytes.data(), keyBytes.size());
    std::vector<uint8_t> mac = Compute(key, 3, packet);
    EXPECT_TRUE(HmacSha1Verify(key, 3, packet.data(), packet.size(), mac.data()));
    for (size_t i = 0; i < mac.size(); i++)
        for (uint8_t flip : {0x01, 0x80, 0xff}) {
            std::vector<uint8_t> wrong = mac;
            wrong[i] ^= flip;
            EXPECT_FALSE(HmacSha1Verify(key, 3, packet.data(), packet.size(), wrong.data())) << i;
        }
    EXPECT_FALSE(HmacSha1Verify(key, 4, packet.data(), packet.size(), mac.data()));
    packet[10] ^= 1;
    EXPECT_FALSE(HmacSha1Verify(key, 3, packet.data(), packet.size(), mac.data()));
}

TEST(HmacSha1, ConstantTimeEqualComparesEveryByte) {
    const uint8_t a[] = {1, 2, 3, 4, 5};
    uint8_t b[] = {1, 2, 3, 4, 5};
    EXPECT_TRUE(ConstantTimeEqual(a, b, sizeof a));
    EXPECT_TRUE(ConstantTimeEqual(a, b, 0));
    for (size_t i = 0; i < sizeof b; i++) {
        b[i] ^= 0x10;
        EXPECT_FALSE(ConstantTimeEqual(a, b, sizeof a)) << i;
        b[i] ^= 0x10;
    }
}

TEST(HmacSha1, EmptyDataCoversTheSequenceNumberAlone) {
    std::vector<uint8_t> keyBytes = Repeat(0x0b, 20);
    HmacSha1Key key;
    HmacSha1SetKey(key, keyBytes.data(), keyBytes.size());
    uint8_t mac[HmacSha1Length];
    HmacSha1Compute(key, 0x01020304u, nullptr, 0, mac);
    EXPECT_EQ(std::vector<uint8_t>(mac, mac + sizeof mac), OpenSslHmac(keyBytes, {1, 2, 3, 4}));
}

TEST(HmacSha1, WipeClearsBothStates) {
    std::vector<uint8_t> keyBytes = Repeat(0x5a, 20);
    HmacSha1Key key;
    HmacSha1SetKey(key, keyBytes.data(), keyBytes.size());
    HmacSha1WipeKey(key);
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&key);
    for (size_t i = 0; i < sizeof key; i++) EXPECT_EQ(raw[i], 0) << i;
}

} // namespace
