// The SSH data types: reads that stop at the end of the payload, and the writers' encodings and
// their limit.
#include <gtest/gtest.h>

#include <cstring>

#include "ssh/data_types.h"
#include "ssh/tunnel_state.h"
#include "ssh_test_support.h"

using namespace sshtest;

namespace {

SshCursor Over(const Bytes& b, int32_t end = -1) {
    return SshCursor{b.data(), 0, end < 0 ? int32_t(b.size()) : end};
}

Bytes Written(int32_t from, int32_t to) {
    return Bytes(SshTunnel.Outgoing + from, SshTunnel.Outgoing + to);
}

} // namespace

TEST(SshDataTypes, Uint32NeedsFourBytes) {
    const Bytes b = {0x80, 0x01, 0x02, 0x03, 0x04};
    for (int32_t end = 0; end <= 5; ++end) {
        SCOPED_TRACE(end);
        SshCursor c = Over(b, end);
        uint32_t v = 7;
        EXPECT_EQ(GetUint32(c, &v), end >= 4);
        EXPECT_EQ(c.Position, end >= 4 ? 4 : 0);
        EXPECT_EQ(v, end >= 4 ? 0x80010203u : 7u);
    }
}

TEST(SshDataTypes, StringsMustLieWithinThePayload) {
    struct Case {
        const char* name;
        Bytes bytes;
        int32_t end; // -1: all
        bool present;
        uint32_t length;
    };
    const Case cases[] = {
        {"empty string", U32(0), -1, true, 0},
        {"three bytes", Cat({U32(3), Text("abc")}), -1, true, 3},
        {"one byte short", Cat({U32(3), Text("ab")}), -1, false, 0},
        {"cut by the payload end", Cat({U32(3), Text("abc")}), 6, false, 0},
        {"length only partly there", {0, 0, 0}, -1, false, 0},
        {"top bit set", Cat({U32(0x80000001u), Text("x")}), -1, false, 0},
        {"huge length", Cat({U32(0x7FFFFFFFu), Text("xyz")}), -1, false, 0},
        {"length wraps an int", Cat({U32(0xFFFFFFFCu), Text("abcd")}), -1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SshCursor cursor = Over(c.bytes, c.end);
        const uint8_t* data = nullptr;
        uint32_t length = 99;
        EXPECT_EQ(GetString(cursor, &data, &length), c.present);
        if (c.present) {
            EXPECT_EQ(length, c.length);
            EXPECT_EQ(data, c.bytes.data() + 4); // a reference into the packet
            EXPECT_EQ(cursor.Position, int32_t(4 + c.length));
        } else {
            EXPECT_EQ(cursor.Position, 0);
        }
    }
}

TEST(SshDataTypes, ReadsFollowEachOther) {
    const Bytes b = Cat({{7}, U32(42), Str("ssh"), U32(1)});
    SshCursor c = Over(b);
    uint8_t byte = 0;
    uint32_t v = 0;
    const uint8_t* s = nullptr;
    uint32_t n = 0;
    ASSERT_TRUE(GetByte(c, &byte));
    ASSERT_TRUE(GetUint32(c, &v));
    ASSERT_TRUE(GetString(c, &s, &n));
    EXPECT_EQ(byte, 7);
    EXPECT_EQ(v, 42u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s), n), "ssh");
    ASSERT_TRUE(GetUint32(c, &v));
    EXPECT_FALSE(GetByte(c, &byte));
    EXPECT_EQ(c.Position, c.End);
}

TEST(SshDataTypes, Mpints) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool present;
        uint32_t bits;
    };
    const Case cases[] = {
        {"empty is zero", U32(0), true, 0},
        {"positive", Cat({U32(2), {0x01, 0x00}}), true, 9},
        {"leading zero before a top bit", Cat({U32(2), {0x00, 0x80}}), true, 8},
        {"negative", Cat({U32(1), {0x80}}), false, 0},
        {"cut", Cat({U32(4), {0x01, 0x02}}), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SshCursor cursor = Over(c.bytes);
        BigNum n = GetMpint(cursor);
        EXPECT_EQ(n != nullptr, c.present);
        if (n) {
            EXPECT_EQ(BigNumBitCount(n), c.bits);
        }
        BigNumFree(n);
    }
}

TEST(SshDataTypes, WritersEncodeBigEndianStringsAndMpints) {
    int32_t p = PutByte(kFieldStart, 0xAB);
    p = PutUint32(p, 0x01020304);
    p = PutText(p, "none");
    const uint8_t bytes[] = {0x00, 0xFF};
    p = PutString(p, bytes, 2);
    const uint8_t topBit[] = {0x80, 0x01};
    BigNum a = BigNumFromBytes(topBit, 2);
    p = PutMpint(p, a);
    p = PutMpint(p, BigNumZero);
    const uint8_t small[] = {0x00, 0x7F};
    BigNum b = BigNumFromBytes(small, 2);
    p = PutMpint(p, b);
    EXPECT_EQ(Written(kFieldStart, p), Cat({{0xAB},
                                            U32(0x01020304),
                                            Str("none"),
                                            Str(Bytes{0x00, 0xFF}),
                                            Str(Bytes{0x00, 0x80, 0x01}), // a zero byte before the top bit
                                            U32(0),                       // zero: the empty string
                                            Str(Bytes{0x7F})}));          // minimal form
    BigNumFree(a);
    BigNumFree(b);
}

TEST(SshDataTypes, WritersStopAtTheLargestPayload) {
    const int32_t limit = kPayloadStart + kMaxOutgoingPayload;
    EXPECT_EQ(PutUint32(limit - 4, 1), limit);
    EXPECT_EQ(PutUint32(limit - 3, 1), -1);
    EXPECT_EQ(PutByte(limit, 1), -1);
    static uint8_t big[kSshBufferSize];
    EXPECT_EQ(PutString(kFieldStart, big, uint32_t(kMaxOutgoingPayload - 5)), limit);
    EXPECT_EQ(PutString(kFieldStart, big, uint32_t(kMaxOutgoingPayload - 4)), -1);
    EXPECT_EQ(PutString(kFieldStart, big, 0xFFFFFFF0u), -1);
    // Once past the limit, every later field stays past it.
    EXPECT_EQ(PutUint32(-1, 1), -1);
    EXPECT_EQ(PutText(-1, ""), -1);
    EXPECT_EQ(PutMpint(-1, BigNumOne), -1);
    EXPECT_EQ(PutMpint(kFieldStart, nullptr), -1);
}
