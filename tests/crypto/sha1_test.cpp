// SHA-1: FIPS 180-1 vectors, every split of the input, copied contexts, the SSH string and mpint
// forms, and random messages against OpenSSL.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crypto/sha1.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::string Hex(const uint8_t* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < count; i++) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::string DigestHex(const std::vector<uint8_t>& message) {
    uint8_t digest[Sha1DigestLength];
    Sha1Digest(message.data(), message.size(), digest);
    return Hex(digest, sizeof digest);
}

std::string FinalHex(Sha1Context& context) {
    uint8_t digest[Sha1DigestLength];
    Sha1Final(context, digest);
    return Hex(digest, sizeof digest);
}

std::string OpenSslHex(const std::vector<uint8_t>& message) {
    uint8_t digest[SHA_DIGEST_LENGTH];
    SHA1(message.data(), message.size(), digest);
    return Hex(digest, sizeof digest);
}

struct Sha1Vector {
    std::string Message;
    const char* Digest;
};

// FIPS 180-1 appendices A and B, and the empty message.
const Sha1Vector Vectors[] = {
    {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
};

std::vector<uint8_t> Pattern(size_t count) {
    std::vector<uint8_t> message(count);
    for (size_t i = 0; i < count; i++) message[i] = uint8_t(i * 7 + 3);
    return message;
}

TEST(Sha1, PublishedVectors) {
    for (const Sha1Vector& v : Vectors) EXPECT_EQ(DigestHex(Bytes(v.Message)), v.Digest) << v.Message.size();
}

TEST(Sha1, MillionAInPiecesOfSixtyFourAndOdd) {
    const std::string chunk(1000, 'a');
    Sha1Context context;
    Sha1Init(context);
    for (int i = 0; i < 1000; i++) Sha1Update(context, reinterpret_cast<const uint8_t*>(chunk.data()), 1000);
    EXPECT_EQ(FinalHex(context), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Sha1, TwoPiecesAtEverySplit) {
    // 150 bytes: the first piece leaves every fill from 0 to 63, including 55, 56 and 64 (a whole
    // block, compressed at once), and the second piece crosses blocks from each of them.
    std::vector<uint8_t> message = Pattern(150);
    for (const Sha1Vector& v : Vectors)
        if (v.Message.size() < 1000) {
            std::vector<uint8_t> m = Bytes(v.Message);
            for (size_t split = 0; split <= m.size(); split++) {
                Sha1Context context;
                Sha1Init(context);
                Sha1Update(context, m.data(), split);
                Sha1Update(context, m.data() + split, m.size() - split);
                EXPECT_EQ(FinalHex(context), v.Digest) << split;
            }
        }
    const std::string expected = OpenSslHex(message);
    for (size_t split = 0; split <= message.size(); split++) {
        Sha1Context context;
        Sha1Init(context);
        Sha1Update(context, message.data(), split);
        EXPECT_EQ(context.BlockFill, int32_t(split % 64)) << split;
        Sha1Update(context, message.data() + split, message.size() - split);
        EXPECT_EQ(FinalHex(context), expected) << split;
    }
}

TEST(Sha1, ThreePiecesAroundTheFillBoundaries) {
    std::vector<uint8_t> message = Pattern(200);
    const std::string expected = OpenSslHex(message);
    for (size_t first : {0, 1, 55, 56, 63, 64, 65, 127, 128})
        for (size_t second = 0; first + second <= message.size(); second++) {
            Sha1Context context;
            Sha1Init(context);
            Sha1Update(context, message.data(), first);
            Sha1Update(context, message.data() + first, second);
            Sha1Update(context, message.data() + first + second, message.size() - first - second);
            EXPECT_EQ(FinalHex(context), expected) << first << " " << second;
        }
}

TEST(Sha1, OneByteAtATime) {
    std::vector<uint8_t> message = Pattern(300);
    Sha1Context context;
    Sha1Init(context);
    for (uint8_t b : message) Sha1Update(context, &b, 1);
    EXPECT_EQ(FinalHex(context), OpenSslHex(message));
}

TEST(Sha1, EmptyUpdatesChangeNothing) {
    std::vector<uint8_t> message = Bytes("abc");
    Sha1Context context;
    Sha1Init(context);
    Sha1Update(context, nullptr, 0);
    Sha1Update(context, message.data(), 1);
    Sha1Update(context, nullptr, 0);
    Sha1Update(context, message.data() + 1, 2);
    Sha1Update(context, nullptr, 0);
    EXPECT_EQ(FinalHex(context), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Sha1, EveryLengthUpToThreeBlocksMatchesOpenSsl) {
    // Covers 55 bytes (padded within one block) and 56 (a second block needed).
    for (size_t n = 0; n <= 192; n++) {
        std::vector<uint8_t> message = Pattern(n);
        EXPECT_EQ(DigestHex(message), OpenSslHex(message)) << n;
    }
}

TEST(Sha1, RandomMessagesInRandomPiecesMatchOpenSsl) {
    std::mt19937 random(1805);
    for (int round = 0; round < 200; round++) {
        std::vector<uint8_t> message(random() % 2000);
        for (uint8_t& b : message) b = uint8_t(random());
        Sha1Context context;
        Sha1Init(context);
        for (size_t at = 0; at < message.size();) {
            size_t piece = std::min<size_t>(random() % 150, message.size() - at);
            Sha1Update(context, message.data() + at, piece);
            at += piece;
        }
        EXPECT_EQ(FinalHex(context), OpenSslHex(message)) << round;
    }
}

TEST(Sha1, CopiedContextsContinueIndependently) {
    std::vector<uint8_t> message = Pattern(180);
    for (size_t prefix : {0, 20, 55, 56, 64, 100}) {
        Sha1Context source;
        Sha1Init(source);
        Sha1Update(source, message.data(), prefix);
        Sha1Context copy = source;
        Sha1Update(copy, message.data() + prefix, message.size() - prefix);
        EXPECT_EQ(FinalHex(copy), OpenSslHex(message)) << prefix;

        // The source is still usable and holds only the prefix.
        std::vector<uint8_t> other(message.begin(), message.begin() + prefix);
        other.push_back(0x55);
        Sha1Update(source, &other.back(), 1);
        EXPECT_EQ(FinalHex(source), OpenSslHex(other)) << prefix;
    }
}

TEST(Sha1, ByteCountCarriesIntoTheHighWord) {
    Sha1Context context;
    Sha1Init(context);
    context.LengthLow = 0xfffffff0u;
    std::vector<uint8_t> message = Pattern(40);
    Sha1Update(context, message.data(), message.size());
    EXPECT_EQ(context.LengthHigh, 1u);
    EXPECT_EQ(context.LengthLow, 0x18u);
}

TEST(Sha1, BitCountUsesBothLengthWords) {
    // A context claiming 2^32 + 3 bytes: the bit count written at the end must be 2^35 + 24,
    // which is checked by hashing the same padding by hand.
    Sha1Context context;
    Sha1Init(context);
    Sha1Context expected = context;
    context.LengthHigh = 1;
    std::vector<uint8_t> tail = Bytes("xyz");
    Sha1Update(context, tail.data(), tail.size());
    uint8_t byHand[64] = {'x', 'y', 'z', 0x80};
    byHand[56 + 3] = 0x08; // (2^32 * 8) >> 32 = 8 in the high word, low word 24
    byHand[63] = 24;
    Sha1Update(expected, byHand, sizeof byHand);
    // Same state after the whole final block: compare the chaining values via the digests.
    uint8_t digest[Sha1DigestLength];
    Sha1Final(context, digest);
    for (int i = 0; i < 5; i++) {
        uint32_t word = (uint32_t(digest[4 * i]) << 24) | (uint32_t(digest[4 * i + 1]) << 16) |
                        (uint32_t(digest[4 * i + 2]) << 8) | digest[4 * i + 3];
        EXPECT_EQ(word, expected.ChainingValue[i]) << i;
    }
}

TEST(Sha1, StringFormIsLengthThenBytes) {
    std::vector<uint8_t> text = Bytes("SSH-2.0-1.0.00");
    Sha1Context context;
    Sha1Init(context);
    Sha1UpdateString(context, text.data(), uint32_t(text.size()));
    std::vector<uint8_t> encoded = {0, 0, 0, uint8_t(text.size())};
    encoded.insert(encoded.end(), text.begin(), text.end());
    EXPECT_EQ(FinalHex(context), OpenSslHex(encoded));

    Sha1Init(context);
    Sha1UpdateString(context, nullptr, 0);
    EXPECT_EQ(FinalHex(context), OpenSslHex({0, 0, 0, 0}));
}

TEST(Sha1, MpintFormIsTheMinimalTwosComplementString) {
    struct Case {
        std::vector<uint8_t> Magnitude;
        std::vector<uint8_t> Encoded;
    };
    const Case cases[] = {
        {{}, {0, 0, 0, 0}},
        {{0x00, 0x00}, {0, 0, 0, 0}},
        {{0x7f}, {0, 0, 0, 1, 0x7f}},
        {{0x80}, {0, 0, 0, 2, 0x00, 0x80}},
        {{0x01, 0x00}, {0, 0, 0, 2, 0x01, 0x00}},
        {{0x00, 0x00, 0xff, 0x01}, {0, 0, 0, 3, 0x00, 0xff, 0x01}},
    };
    for (const Case& c : cases) {
        BigNum number = BigNumFromBytes(c.Magnitude.data(), uint32_t(c.Magnitude.size()));
        ASSERT_NE(number, nullptr);
        Sha1Context context;
        Sha1Init(context);
        EXPECT_TRUE(Sha1UpdateMpint(context, number));
        EXPECT_EQ(FinalHex(context), OpenSslHex(c.Encoded)) << c.Encoded.size();
        BigNumFree(number);
    }
}

TEST(Sha1, MpintOfAnAbsentNumberAbsorbsNothing) {
    Sha1Context context;
    Sha1Init(context);
    EXPECT_FALSE(Sha1UpdateMpint(context, nullptr));
    EXPECT_EQ(FinalHex(context), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(Sha1, MpintWithoutMemoryAbsorbsNothing) {
    const uint8_t magnitude[] = {0x12, 0x34, 0x56};
    BigNum number = BigNumFromBytes(magnitude, sizeof magnitude);
    ASSERT_NE(number, nullptr);
    Sha1Context context;
    Sha1Init(context);
    BigNumFailAllocationsAfter(0);
    bool absorbed = Sha1UpdateMpint(context, number);
    BigNumFailAllocationsAfter(-1);
    EXPECT_FALSE(absorbed);
    EXPECT_EQ(FinalHex(context), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    BigNumFree(number);
}

TEST(Sha1, FinalWipesTheContext) {
    std::vector<uint8_t> message = Bytes("secret key material");
    Sha1Context context;
    Sha1Init(context);
    Sha1Update(context, message.data(), message.size());
    uint8_t digest[Sha1DigestLength];
    Sha1Final(context, digest);
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&context);
    for (size_t i = 0; i < sizeof context; i++) EXPECT_EQ(raw[i], 0) << i;
}

} // namespace
