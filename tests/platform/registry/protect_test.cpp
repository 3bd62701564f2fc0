// Sealing of stored secrets: round trip, altered values, values from another machine or user or
// under another name, the earlier unbound form, and secrets sealed in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

#include "platform/registry/protect.h"
#include "platform/registry/registry.h"
#include "support/temp_dir.h"

using namespace plat;

namespace {

const std::string kName = std::string("HKEY_LOCAL_MACHINE\\Software\\BRELLIN\\QARV") + '\0' + "vncpass";

std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

struct ProtectTest : ::testing::Test {
    TempDir dir;
    void SetUp() override {
        RegUseFile(dir.File("registry.reg"));
        ProtectUseMachineId("0123456789abcdef0123456789abcdef");
    }
    void TearDown() override { ProtectUseMachineId(""); }
};

} // namespace

TEST_F(ProtectTest, SealedValuesOpenAgain) {
    for (const std::string& text :
         {std::string(), std::string("p"), std::string("password"), std::string(300, 'x')}) {
        std::vector<uint8_t> sealed, opened;
        ASSERT_TRUE(SealData(reinterpret_cast<const uint8_t*>(text.data()), text.size(), kName, sealed));
        EXPECT_EQ(sealed.size(), 1 + 24 + 16 + text.size()); // version, nonce, text, MAC
        EXPECT_EQ(sealed[0], 2);
        if (text.size() >= 8) { // the text does not appear in clear
            EXPECT_EQ(std::search(sealed.begin(), sealed.end(), text.begin(), text.end()), sealed.end());
        }
        ASSERT_TRUE(UnsealData(sealed.data(), sealed.size(), kName, opened));
        EXPECT_EQ(opened, Bytes(text));
    }
}

TEST_F(ProtectTest, EachSealingUsesANewNonce) {
    const std::vector<uint8_t> text = Bytes("same text");
    std::vector<uint8_t> a, b;
    ASSERT_TRUE(SealData(text.data(), text.size(), kName, a));
    ASSERT_TRUE(SealData(text.data(), text.size(), kName, b));
    EXPECT_NE(a, b);
}

TEST_F(ProtectTest, AnyAlteredByteIsRefused) {
    const std::vector<uint8_t> text = Bytes("secret");
    std::vector<uint8_t> sealed, opened;
    ASSERT_TRUE(SealData(text.data(), text.size(), kName, sealed));
    for (size_t i = 0; i < sealed.size(); ++i) {
        for (uint8_t flip : {0x01, 0x80}) {
            std::vector<uint8_t> altered = sealed;
            altered[i] ^= flip;
            EXPECT_FALSE(UnsealData(altered.data(), altered.size(), kName, opened)) << "byte " << i;
            EXPECT_TRUE(opened.empty());
        }
    }
    for (size_t cut = 0; cut < sealed.size(); ++cut)
        EXPECT_FALSE(UnsealData(sealed.data(), cut, kName, opened)) << "cut to " << cut;
    std::vector<uint8_t> longer = sealed;
    longer.push_back(0);
    EXPECT_FALSE(UnsealData(longer.data(), longer.size(), kName, opened));
}

TEST_F(ProtectTest, AValueFromAnotherMachineDoesNotOpen) {
    const std::vector<uint8_t> text = Bytes("secret");
    std::vector<uint8_t> sealed, opened;
    ASSERT_TRUE(SealData(text.data(), text.size(), kName, sealed));
    ProtectUseMachineId("ffffffffffffffffffffffffffffffff");
    EXPECT_FALSE(UnsealData(sealed.data(), sealed.size(), kName, opened));
    ProtectUseMachineId("0123456789abcdef0123456789abcdef");
    EXPECT_TRUE(UnsealData(sealed.data(), sealed.size(), kName, opened));
}

TEST_F(ProtectTest, AValueOfAnotherUserSecretDoesNotOpen) {
    const std::vector<uint8_t> text = Bytes("secret");
    std::vector<uint8_t> sealed, opened;
    ASSERT_TRUE(SealData(text.data(), text.size(), kName, sealed));
    TempDir other; // another secret file beside another registry file
    RegUseFile(other.File("registry.reg"));
    EXPECT_FALSE(UnsealData(sealed.data(), sealed.size(), kName, opened));
    RegUseFile(dir.File("registry.reg"));
    EXPECT_TRUE(UnsealData(sealed.data(), sealed.size(), kName, opened));
}

TEST_F(ProtectTest, TheSecretFileIsPrivateAndKept) {
    std::vector<uint8_t> sealed;
    const uint8_t b = 7;
    ASSERT_TRUE(SealData(&b, 1, kName, sealed));
    const std::set<std::string> names = dir.Names();
    ASSERT_EQ(names.size(), 1u); // the secret only: no temporary file left
    const std::string secret = dir.File(*names.begin());
    struct stat st {};
    ASSERT_EQ(stat(secret.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    const std::string first = ReadTextFile(secret);
    ASSERT_TRUE(SealData(&b, 1, kName, sealed));
    EXPECT_EQ(ReadTextFile(secret), first);
}

TEST_F(ProtectTest, GarbageIsNotASealedValue) {
    std::vector<uint8_t> opened;
    const std::vector<uint8_t> garbage(64, 0x01);
    EXPECT_FALSE(UnsealData(garbage.data(), garbage.size(), kName, opened));
    EXPECT_FALSE(UnsealData(nullptr, 0, kName, opened));
}

TEST_F(ProtectTest, AValueUnderAnotherNameDoesNotOpen) {
    const std::vector<uint8_t> text = Bytes("secret");
    std::vector<uint8_t> sealed, opened;
    ASSERT_TRUE(SealData(text.data(), text.size(), kName, sealed));
    const std::string key = "HKEY_LOCAL_MACHINE\\Software\\BRELLIN\\QARV";
    for (const std::string& other :
         {key + '\0' + "ssh2password", key + '\0' + "vncpasS", key + "\\vncpass",
          std::string("HKEY_LOCAL_MACHINE\\Software\\Other") + '\0' + "vncpass", std::string()}) {
        EXPECT_FALSE(UnsealData(sealed.data(), sealed.size(), other, opened)) << other;
        EXPECT_TRUE(opened.empty());
    }
    bool earlier = true;
    EXPECT_TRUE(UnsealData(sealed.data(), sealed.size(), kName, opened, &earlier));
    EXPECT_FALSE(earlier);
}

// Values sealed by earlier builds (version 1, not bound to a name), made with this secret and
// machine id: they still open, under any name, and say so, so that the caller seals them anew.
TEST_F(ProtectTest, ValuesOfTheEarlierFormStillOpen) {
    std::string secret;
    for (int i = 0; i < 32; ++i) secret += char(i * 7 + 3);
    WriteTextFile(dir.File("corvale-secret.key"), secret);
    chmod(dir.File("corvale-secret.key").c_str(), 0600);
    const std::vector<uint8_t> earlier = {
        0x01, 0xb5, 0xb6, 0x23, 0x86, 0x1f, 0x33, 0xa9, 0x74, 0x8e, 0x01, 0x59, 0xbc, 0xd5, 0x90, 0xd4, 0x72,
        0x39, 0xb0, 0xab, 0x83, 0xcf, 0x6f, 0xd3, 0xbe, 0xa7, 0x1a, 0x39, 0x13, 0xfe, 0xf0, 0x82, 0xc8, 0x3a,
        0x34, 0xc0, 0xab, 0x42, 0xc4, 0x94, 0xdd, 0xa6, 0xfd, 0xf5, 0xd7, 0x3e, 0xc9, 0xdd, 0x9d, 0x67, 0xe8};
    std::vector<uint8_t> opened;
    bool earlierForm = false;
    ASSERT_TRUE(UnsealData(earlier.data(), earlier.size(), kName, opened, &earlierForm));
    EXPECT_EQ(opened, Bytes("old-vnc-pw"));
    EXPECT_TRUE(earlierForm);
    std::vector<uint8_t> altered = earlier;
    altered.back() ^= 1;
    EXPECT_FALSE(UnsealData(altered.data(), altered.size(), kName, opened));
    altered = earlier;
    altered[0] = 3; // no such form
    EXPECT_FALSE(UnsealData(altered.data(), altered.size(), kName, opened));
    ProtectUseMachineId("ffffffffffffffffffffffffffffffff");
    EXPECT_FALSE(UnsealData(earlier.data(), earlier.size(), kName, opened));
}

TEST_F(ProtectTest, SecretsSealedInMemoryOpenOnlyUnderTheirName) {
    const std::vector<uint8_t> text = Bytes("in-memory secret");
    uint8_t sealed[64], opened[64];
    size_t size = 0;
    EXPECT_FALSE(SealInMemory(text.data(), text.size(), kName, sealed, text.size() + 39, &size)); // no room
    ASSERT_TRUE(SealInMemory(text.data(), text.size(), kName, sealed, sizeof sealed, &size));
    ASSERT_EQ(size, text.size() + kMemorySealOverhead);
    EXPECT_EQ(std::search(sealed, sealed + size, text.begin(), text.end()), sealed + size);
    ASSERT_TRUE(UnsealInMemory(sealed, size, kName, opened, sizeof opened));
    EXPECT_EQ(std::vector<uint8_t>(opened, opened + text.size()), text);
    EXPECT_FALSE(UnsealInMemory(sealed, size, "ssh2password", opened, sizeof opened));
    EXPECT_EQ(std::vector<uint8_t>(opened, opened + text.size()), std::vector<uint8_t>(text.size(), 0));
    sealed[size - 1] ^= 1;
    EXPECT_FALSE(UnsealInMemory(sealed, size, kName, opened, sizeof opened));
    // The file's key is not the memory's: a value sealed for the file does not open here.
    std::vector<uint8_t> forFile;
    ASSERT_TRUE(SealData(text.data(), text.size(), kName, forFile));
    EXPECT_FALSE(UnsealInMemory(forFile.data() + 1, forFile.size() - 1, kName, opened, sizeof opened));
}
