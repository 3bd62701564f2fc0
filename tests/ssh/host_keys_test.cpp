// Remembered host keys: the question for a new key, remembering it, the warning for a changed
// one, the fingerprint and the reset.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "config/config.h"
#include "tunnel_fixture.h"

using namespace sshtest;

namespace {

using HostKeys = TunnelTest;

bool Remembered(const std::u16string& name, Bytes* value = nullptr) {
    plat::HKey key = nullptr;
    if (plat::RegOpenKey(plat::RegRootLocalMachine(), kConfigKeyName, &key) != plat::ERROR_SUCCESS)
        return false;
    uint32_t type = 0, size = 0;
    bool found = plat::RegQueryValue(key, name, &type, nullptr, &size) == plat::ERROR_SUCCESS;
    if (found && value) {
        value->resize(size);
        plat::RegQueryValue(key, name, &type, value->data(), &size);
    }
    plat::RegCloseKey(key);
    return found;
}

// Padded base64, as known_hosts writes keys.
std::string Base64(const Bytes& b) {
    std::string s = Base64NoPadding(b);
    while (s.size() % 4) s += '=';
    return s;
}

const Bytes& BlobOf(int index) {
    return HostKey(index).blob;
}

} // namespace

TEST_F(HostKeys, FingerprintIsUnpaddedBase64OfSha256) {
    const Bytes& blob = BlobOf(0);
    std::u16string expected = plat::Utf8ToUtf16("SHA256:" + Base64NoPadding(Sha256(blob)));
    EXPECT_EQ(HostKeyFingerprint(blob.data(), uint32_t(blob.size())), expected);
    EXPECT_EQ(expected.size(), 7u + 43u);
}

TEST_F(HostKeys, ValueNamePerHostAndPort) {
    EXPECT_EQ(HostKeyValueName("Gate.Example.ORG", 22), u"hostkey:gate.example.org:22");
    EXPECT_EQ(HostKeyValueName("127.0.0.1", 2222), u"hostkey:127.0.0.1:2222");
}

TEST_F(HostKeys, NewKeyIsRememberedOnlyWhenAccepted) {
    const Bytes& blob = BlobOf(0);
    HostKeyAnswer = plat::IDCANCEL;
    EXPECT_FALSE(AcceptHostKey(blob.data(), uint32_t(blob.size())));
    EXPECT_FALSE(Remembered(HostKeyValueName(kSshHost, kSshPort)));
    ASSERT_EQ(BoxesShown.size(), 1u);
    std::u16string question = BoxesShown[0];
    EXPECT_NE(question.find(u"127.0.0.1:2222"), std::u16string::npos);
    EXPECT_NE(question.find(HostKeyFingerprint(blob.data(), uint32_t(blob.size()))), std::u16string::npos);

    HostKeyAnswer = plat::IDOK;
    EXPECT_TRUE(AcceptHostKey(blob.data(), uint32_t(blob.size())));
    Bytes stored;
    ASSERT_TRUE(Remembered(HostKeyValueName(kSshHost, kSshPort), &stored));
    EXPECT_EQ(stored, blob);
    // Next time it is accepted without a question.
    BoxesShown.clear();
    EXPECT_TRUE(AcceptHostKey(blob.data(), uint32_t(blob.size())));
    EXPECT_TRUE(BoxesShown.empty());
}

TEST_F(HostKeys, QuestionDefaultsToCancel) {
    static uint32_t style = 0;
    Hooks.askHostKey = [](const char16_t*, const char16_t* caption, uint32_t s) {
        EXPECT_EQ(std::u16string(caption), u"SSH host key");
        style = s;
        return plat::IDCANCEL;
    };
    const Bytes& blob = BlobOf(0);
    AcceptHostKey(blob.data(), uint32_t(blob.size()));
    EXPECT_EQ(style & 0x0F, plat::MB_OKCANCEL);
    EXPECT_EQ(style & plat::MB_DEFBUTTON2, plat::MB_DEFBUTTON2);
}

TEST_F(HostKeys, KeysArePerServer) {
    Remember(HostKey(0));
    // The same key on another port of the host is a new server: asked about.
    SessionState.Port = 2223;
    const Bytes& blob = BlobOf(0);
    EXPECT_TRUE(AcceptHostKey(blob.data(), uint32_t(blob.size())));
    ASSERT_EQ(BoxesShown.size(), 1u);
    EXPECT_EQ(BoxesShown[0].rfind(u"SSH host key: ", 0), 0u);
}

TEST_F(HostKeys, ChangedKeyIsRefusedWithAWarning) {
    Remember(HostKey(0));
    const Bytes& other = BlobOf(1);
    HostKeyAnswer = plat::IDOK; // even a user who would press OK is not asked
    EXPECT_FALSE(AcceptHostKey(other.data(), uint32_t(other.size())));
    ASSERT_EQ(BoxesShown.size(), 1u);
    EXPECT_EQ(BoxesShown[0].rfind(u"Warning: The host key of the SSH server has changed", 0), 0u);
    Bytes stored;
    ASSERT_TRUE(Remembered(HostKeyValueName(kSshHost, kSshPort), &stored));
    EXPECT_EQ(stored, BlobOf(0)); // the remembered key stays
    // A key that is a prefix of the remembered one is no match either.
    Bytes prefix(BlobOf(0).begin(), BlobOf(0).end() - 1);
    EXPECT_FALSE(AcceptHostKey(prefix.data(), uint32_t(prefix.size())));
}

TEST_F(HostKeys, RememberedValueOfAnotherTypeIsNoMatch) {
    plat::HKey key = nullptr;
    plat::RegCreateKey(plat::RegRootLocalMachine(), kConfigKeyName, &key);
    const char16_t text[] = u"not a key";
    plat::RegSetValue(key, HostKeyValueName(kSshHost, kSshPort), plat::REG_SZ, text, sizeof text);
    plat::RegCloseKey(key);
    const Bytes& blob = BlobOf(0);
    EXPECT_FALSE(AcceptHostKey(blob.data(), uint32_t(blob.size())));
    ASSERT_EQ(BoxesShown.size(), 1u);
    EXPECT_EQ(BoxesShown[0].rfind(u"Warning: ", 0), 0u);
}

TEST_F(HostKeys, ForgetRemovesOnlyHostKeys) {
    Remember(HostKey(0));
    SessionState.Port = 22;
    const Bytes& other = BlobOf(1);
    AcceptHostKey(other.data(), uint32_t(other.size()));
    WriteDwordSetting(u"zoom", 2);
    ASSERT_TRUE(Remembered(u"hostkey:127.0.0.1:22"));
    ForgetHostKeys();
    EXPECT_FALSE(Remembered(u"hostkey:127.0.0.1:22"));
    EXPECT_FALSE(Remembered(HostKeyValueName(kSshHost, kSshPort)));
    EXPECT_TRUE(Remembered(u"zoom"));
    ForgetHostKeys(); // nothing left to forget
}

TEST_F(HostKeys, ForgettingOneServerLeavesTheOthers) {
    const Bytes& blob = BlobOf(0);
    HostKeyAnswer = plat::IDOK;
    ASSERT_TRUE(AcceptHostKey(blob.data(), uint32_t(blob.size())));
    plat::HKey key = nullptr;
    ASSERT_EQ(plat::RegCreateKey(plat::RegRootLocalMachine(), kConfigKeyName, &key), plat::ERROR_SUCCESS);
    plat::RegSetValue(key, HostKeyValueName("other.example", 22), plat::REG_BINARY, blob.data(),
                      uint32_t(blob.size()));
    plat::RegCloseKey(key);
    EXPECT_EQ(RememberedHostKeyType(), "ssh-dss");

    EXPECT_TRUE(ForgetHostKey(kSshHost, kSshPort));
    EXPECT_FALSE(Remembered(HostKeyValueName(kSshHost, kSshPort)));
    EXPECT_TRUE(Remembered(HostKeyValueName("other.example", 22)));
    EXPECT_FALSE(ForgetHostKey(kSshHost, kSshPort)); // nothing left to forget
    EXPECT_EQ(RememberedHostKeyType(), "");
    ForgetHostKeys();
}

TEST_F(HostKeys, KnownHostsListedKeyIsTrustedAndAContradictionRefused) {
    const Bytes& blob = BlobOf(0);
    const Bytes& other = BlobOf(1);
    std::string path = "/tmp/corvale-known-hosts-" + std::to_string(getpid());
    {
        std::ofstream out(path);
        out << "[" << kSshHost << "]:" << kSshPort << " ssh-dss " << Base64(blob) << "\n";
    }
    KnownHostsPathForTest = path;
    HostKeyAnswer = plat::IDCANCEL; // any question would refuse
    EXPECT_TRUE(AcceptHostKey(blob.data(), uint32_t(blob.size())));
    EXPECT_TRUE(BoxesShown.empty());
    EXPECT_FALSE(Remembered(HostKeyValueName(kSshHost, kSshPort)));
    EXPECT_EQ(RememberedHostKeyType(), "ssh-dss");
    EXPECT_FALSE(AcceptHostKey(other.data(), uint32_t(other.size())));
    ASSERT_EQ(BoxesShown.size(), 1u);
    EXPECT_NE(BoxesShown[0].find(u"Forget host key"), std::u16string::npos);
    std::remove(path.c_str());
}
