// DES: published known-answer vectors in both directions, key parity, the VNC key order and
// challenge response, and random keys and blocks against OpenSSL's DES.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>
#include <openssl/des.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crypto/des.h"

namespace {

struct Block {
    uint8_t Bytes[8];
};

Block FromHex(const char* hex) {
    Block b{};
    for (int i = 0; i < 8; i++) b.Bytes[i] = uint8_t(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
    return b;
}

bool Same(const uint8_t* a, const uint8_t* b) {
    return std::memcmp(a, b, 8) == 0;
}

Block Encrypt(const Block& key, const Block& in) {
    DesKeySchedule schedule;
    DesSetKey(schedule, key.Bytes, DesEncrypt);
    Block out;
    DesBlock(schedule, in.Bytes, out.Bytes);
    return out;
}

Block OpenSslEncrypt(Block key, Block in) {
    DES_cblock keyBlock, inBlock, outBlock;
    std::memcpy(keyBlock, key.Bytes, 8);
    std::memcpy(inBlock, in.Bytes, 8);
    DES_key_schedule schedule;
    DES_set_key_unchecked(&keyBlock, &schedule);
    DES_ecb_encrypt(&inBlock, &outBlock, &schedule, DES_ENCRYPT);
    Block out;
    std::memcpy(out.Bytes, outBlock, 8);
    return out;
}

uint8_t ReverseBits(uint8_t b) {
    uint8_t r = 0;
    for (int i = 0; i < 8; i++)
        if (b & (1 << i)) r |= uint8_t(0x80 >> i);
    return r;
}

struct KnownAnswer {
    const char* Key;
    const char* Plaintext;
    const char* Ciphertext;
};

// NIST SP 800-20 (variable plaintext, variable key, permutation and substitution tables), the
// FIPS 81 ECB example, and further classic single-DES vectors.
const KnownAnswer KnownAnswers[] = {
    {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
    {"0101010101010101", "4000000000000000", "DD7F121CA5015619"},
    {"0101010101010101", "2000000000000000", "2E8653104F3834EA"},
    {"0101010101010101", "1000000000000000", "4BD388FF6CD81D4F"},
    {"0101010101010101", "0800000000000000", "20B9E767B2FB1456"},
    {"0101010101010101", "0400000000000000", "55579380D77138EF"},
    {"0101010101010101", "0200000000000000", "6CC5DEFAAF04512F"},
    {"0101010101010101", "0100000000000000", "0D9F279BA5D87260"},
    {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
    {"4001010101010101", "0000000000000000", "0EEC1487DD8C26D5"},
    {"2001010101010101", "0000000000000000", "7AD16FFB79C45926"},
    {"1001010101010101", "0000000000000000", "D3746294CA6A6CF3"},
    {"0801010101010101", "0000000000000000", "809F5F873C1FD761"},
    {"0401010101010101", "0000000000000000", "C02FAFFEC989D1FC"},
    {"0201010101010101", "0000000000000000", "4615AA1D33E72F10"},
    {"1046913489980131", "0000000000000000", "88D55E54F54C97B4"},
    {"1007103489988020", "0000000000000000", "0C0CC00C83EA48FD"},
    {"10071034C8980120", "0000000000000000", "83BC8EF3A6570183"},
    {"1046103489988020", "0000000000000000", "DF725DCAD94EA2E9"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "7A389D10354BD271"},
    {"07A1133E4A0B2686", "0248D43806F67172", "868EBB51CAB4599A"},
    {"3849674C2602319E", "51454B582DDF440A", "7178876E01F19B2A"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "AF37FB421F8C4095"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "86A560F10EC6D85B"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "0CD3DA020021DC09"},
    {"43297FAD38E373FE", "762514B829BF486A", "EA676B2CB7DB2B7A"},
    {"07A7137045DA2A16", "3BDD119049372802", "DFD64A815CAF1A0F"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "5C513C9C4886C088"},
    {"37D06BB516CB7546", "164D5E404F275232", "0A2AEEAE3FF4AB77"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "EF1BF03E5DFA575A"},
    {"584023641ABA6176", "004BD6EF09176062", "88BF0DB6D70DEE56"},
    {"025816164629B007", "480D39006EE762F2", "A1F9915541020B56"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "6FBF1CAFCFFD0556"},
    {"4FB05E1515AB73A7", "072D43A077075292", "2F22E49BAB7CA1AC"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "5A6B612CC26CCE4A"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "5F4C038ED12B2E41"},
    {"1C587F1C13924FEF", "305532286D6F295A", "63FAC0D034D9F793"},
    {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
    {"0123456789ABCDEF", "68652074696D6520", "6A271787AB8883F9"},
    {"0123456789ABCDEF", "666F7220616C6C20", "893D51EC4B563B53"},
    {"0101010101010101", "0000000000000000", "8CA64DE9C1B123A7"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "7359B2163E4EDC58"},
    {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
};

TEST(Des, KnownAnswersInBothDirections) {
    for (const KnownAnswer& v : KnownAnswers) {
        Block key = FromHex(v.Key), plain = FromHex(v.Plaintext), cipher = FromHex(v.Ciphertext);
        DesKeySchedule encrypt, decrypt;
        DesSetKey(encrypt, key.Bytes, DesEncrypt);
        DesSetKey(decrypt, key.Bytes, DesDecrypt);
        Block out;
        DesBlock(encrypt, plain.Bytes, out.Bytes);
        EXPECT_TRUE(Same(out.Bytes, cipher.Bytes)) << v.Key << " " << v.Plaintext;
        DesBlock(decrypt, cipher.Bytes, out.Bytes);
        EXPECT_TRUE(Same(out.Bytes, plain.Bytes)) << v.Key << " " << v.Ciphertext;
    }
}

TEST(Des, InPlace) {
    const KnownAnswer& v = KnownAnswers[0];
    DesKeySchedule schedule;
    Block key = FromHex(v.Key), block = FromHex(v.Plaintext);
    DesSetKey(schedule, key.Bytes, DesEncrypt);
    DesBlock(schedule, block.Bytes, block.Bytes);
    EXPECT_TRUE(Same(block.Bytes, FromHex(v.Ciphertext).Bytes));
}

TEST(Des, DecryptionScheduleHoldsTheSubkeysReversed) {
    Block key = FromHex("133457799BBCDFF1");
    DesKeySchedule encrypt, decrypt;
    DesSetKey(encrypt, key.Bytes, DesEncrypt);
    DesSetKey(decrypt, key.Bytes, DesDecrypt);
    for (int round = 0; round < 16; round++) {
        EXPECT_EQ(encrypt.Subkeys[2 * round], decrypt.Subkeys[2 * (15 - round)]) << round;
        EXPECT_EQ(encrypt.Subkeys[2 * round + 1], decrypt.Subkeys[2 * (15 - round) + 1]) << round;
    }
}

TEST(Des, ParityBitsHaveNoEffect) {
    Block key = FromHex("133457799BBCDFF1"), plain = FromHex("0123456789ABCDEF");
    Block expected = Encrypt(key, plain);
    for (int i = 0; i < 8; i++) {
        Block changed = key;
        changed.Bytes[i] ^= 0x01;
        EXPECT_TRUE(Same(Encrypt(changed, plain).Bytes, expected.Bytes)) << i;
        changed.Bytes[i] ^= 0x03; // bit 1 does count
        EXPECT_FALSE(Same(Encrypt(changed, plain).Bytes, expected.Bytes)) << i;
    }
}

TEST(Des, RandomKeysAndBlocksMatchOpenSsl) {
    std::mt19937 random(463);
    for (int round = 0; round < 2000; round++) {
        Block key, plain;
        for (int i = 0; i < 8; i++) {
            key.Bytes[i] = uint8_t(random());
            plain.Bytes[i] = uint8_t(random());
        }
        Block cipher = Encrypt(key, plain);
        EXPECT_TRUE(Same(cipher.Bytes, OpenSslEncrypt(key, plain).Bytes)) << round;
        DesKeySchedule decrypt;
        DesSetKey(decrypt, key.Bytes, DesDecrypt);
        Block back;
        DesBlock(decrypt, cipher.Bytes, back.Bytes);
        EXPECT_TRUE(Same(back.Bytes, plain.Bytes)) << round;
    }
}

TEST(Des, PermutationsAndRoundsComposeToTheBlockFunction) {
    Block key = FromHex("0123456789ABCDEF");
    DesKeySchedule schedule;
    DesSetKey(schedule, key.Bytes, DesEncrypt);
    uint32_t left = 0x4E6F7720u, right = 0x69732074u; // "Now is t"
    DesInitialPermutation(left, right);
    DesRounds(schedule, left, right);
    DesFinalPermutation(left, right);
    EXPECT_EQ(left, 0x3FA40E8Au);
    EXPECT_EQ(right, 0x984D4815u);

    // The two permutations are inverse to each other.
    std::mt19937 random(46);
    for (int i = 0; i < 1000; i++) {
        uint32_t l = random(), r = random(), l0 = l, r0 = r;
        DesInitialPermutation(l, r);
        DesFinalPermutation(l, r);
        EXPECT_EQ(l, l0);
        EXPECT_EQ(r, r0);
    }
}

TEST(Des, WipeClearsTheSchedule) {
    Block key = FromHex("133457799BBCDFF1");
    DesKeySchedule schedule;
    DesSetKey(schedule, key.Bytes, DesEncrypt);
    DesWipeKeySchedule(schedule);
    for (uint32_t word : schedule.Subkeys) EXPECT_EQ(word, 0u);
}

TEST(DesVnc, EachKeyBitCountsInReversedOrder) {
    // VNC key bit j of byte i is the standard key's bit 7 - j of that byte: 0x01 acts as 0x80.
    const Block plain = FromHex("0123456789ABCDEF");
    for (int i = 0; i < 8; i++)
        for (int bit = 0; bit < 8; bit++) {
            Block vnc{}, standard{};
            vnc.Bytes[i] = uint8_t(1 << bit);
            standard.Bytes[i] = uint8_t(0x80 >> bit);
            SetVncKey(vnc.Bytes);
            Block out;
            EncryptVncBlock(plain.Bytes, out.Bytes);
            EXPECT_TRUE(Same(out.Bytes, Encrypt(standard, plain).Bytes)) << i << " " << bit;
        }
}

TEST(DesVnc, ByteOneActsAsEightyAndEightyAsAParityBit) {
    const Block plain = FromHex("0011223344556677");
    Block ones, eighties, zeros{};
    std::memset(ones.Bytes, 0x01, 8);
    std::memset(eighties.Bytes, 0x80, 8);
    Block out;
    SetVncKey(ones.Bytes);
    EncryptVncBlock(plain.Bytes, out.Bytes);
    EXPECT_TRUE(Same(out.Bytes, Encrypt(eighties, plain).Bytes));
    SetVncKey(eighties.Bytes);
    EncryptVncBlock(plain.Bytes, out.Bytes);
    EXPECT_TRUE(Same(out.Bytes, Encrypt(zeros, plain).Bytes));
}

TEST(DesVnc, PasswordsDifferingOnlyInTopBitsGiveTheSameResponse) {
    const uint8_t plainPassword[8] = {'s', 'e', 'c', 'r', 'e', 't', '1', '2'};
    uint8_t highPassword[8];
    for (int i = 0; i < 8; i++) highPassword[i] = uint8_t(plainPassword[i] | (i % 2 ? 0x80 : 0));
    uint8_t first[16], second[16];
    for (int i = 0; i < 16; i++) first[i] = second[i] = uint8_t(0xa5 ^ i);
    EncryptVncChallenge(plainPassword, first);
    EncryptVncChallenge(highPassword, second);
    EXPECT_EQ(std::memcmp(first, second, 16), 0);
}

TEST(DesVnc, ChallengeResponseOfAFixedPair) {
    // Computed independently with OpenSSL's DES on the bit-reversed password "password".
    const uint8_t password[8] = {'p', 'a', 's', 's', 'w', 'o', 'r', 'd'};
    uint8_t challenge[16];
    for (int i = 0; i < 16; i++) challenge[i] = uint8_t(0x11 * i);
    const uint8_t expected[16] = {0xb7, 0xb9, 0xc8, 0x77, 0x77, 0x66, 0x1a, 0x7a,
                                  0x22, 0x99, 0x73, 0x32, 0x09, 0xbf, 0xdf, 0xce};
    EncryptVncChallenge(password, challenge);
    EXPECT_EQ(std::memcmp(challenge, expected, 16), 0);
}

TEST(DesVnc, RandomChallengesMatchOpenSslOnTheReversedKey) {
    std::mt19937 random(6143);
    for (int round = 0; round < 200; round++) {
        Block password, reversed;
        for (int i = 0; i < 8; i++) {
            password.Bytes[i] = uint8_t(random());
            reversed.Bytes[i] = ReverseBits(password.Bytes[i]);
        }
        uint8_t challenge[16], expected[16];
        for (uint8_t& b : challenge) b = uint8_t(random());
        for (int half = 0; half < 2; half++) {
            Block in;
            std::memcpy(in.Bytes, challenge + 8 * half, 8);
            std::memcpy(expected + 8 * half, OpenSslEncrypt(reversed, in).Bytes, 8);
        }
        EncryptVncChallenge(password.Bytes, challenge);
        EXPECT_EQ(std::memcmp(challenge, expected, 16), 0) << round;
    }
}

TEST(DesVnc, HalvesAreIndependentBlocks) {
    // ECB: equal halves give equal responses.
    const uint8_t password[8] = {'a', 'b', 'c', 0, 0, 0, 0, 0};
    uint8_t challenge[16];
    for (int i = 0; i < 16; i++) challenge[i] = uint8_t(i % 8);
    EncryptVncChallenge(password, challenge);
    EXPECT_EQ(std::memcmp(challenge, challenge + 8, 8), 0);
}

TEST(DesVnc, ChallengeEncryptionWipesTheSchedule) {
    const uint8_t password[8] = {'s', 'e', 'c', 'r', 'e', 't', '1', '2'};
    uint8_t challenge[16] = {};
    EncryptVncChallenge(password, challenge);
    for (uint32_t word : VncKeySchedule.Subkeys) EXPECT_EQ(word, 0u);
}

} // namespace
