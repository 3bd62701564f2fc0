// VNC authentication: the key made from the password, the response to a known challenge
// (computed by a separate plain DES), the password dialog and bytes that arrive while it is up.
#include <gtest/gtest.h>

#include <cstring>

#include "handshake_support.h"
#include "platform/registry/protect.h"
#include "platform/registry/registry.h"
#include "rfb/vnc_auth.h"
#include "support/temp_dir.h"

namespace {

using hstest::Bytes;
using hstest::Cat;
using hstest::Cut;
using hstest::Text;
using hstest::U32;

using hstest::kChallenge;

TEST(VncAuthOracle, TextbookDesMatchesTheStandardsExample) {
    const uint8_t key[8] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
    const uint8_t plain[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    const uint8_t cipher[8] = {0x85, 0xE8, 0x13, 0x54, 0x0F, 0x0A, 0xB4, 0x05};
    uint8_t out[8];
    hstest::des::Encrypt(key, plain, out);
    EXPECT_EQ(0, std::memcmp(out, cipher, 8));
}

struct KeyCase {
    const char16_t* password;
    uint8_t key[8];
};

TEST(VncKey, FromPassword) {
    const KeyCase cases[] = {
        {u"abc", {'a', 'b', 'c', 0, 0, 0, 0, 0}},
        {u"secret12", {'s', 'e', 'c', 'r', 'e', 't', '1', '2'}},
        {u"secret123456", {'s', 'e', 'c', 'r', 'e', 't', '1', '2'}},
        {u"\u00e9t\u20ac\u4e2d", {0xE9, 't', 0x80, '?', 0, 0, 0, 0}}, // Windows-1252, '?' for the rest
        {u"", {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const KeyCase& c : cases) {
        uint8_t key[8];
        MakeVncKey(c.password, key);
        EXPECT_EQ(0, std::memcmp(key, c.key, 8)) << plat::Utf16ToUtf8(c.password);
    }
}

void PromptGivesPwForSealedTest(char16_t* buffer);

class VncAuth : public testing::Test {
  protected:
    void SetUp() override {
        hstest::FreshHandshake();
        prompts = 0;
        VncPasswordPromptForTest = nullptr;
    }
    void TearDown() override {
        VncPasswordPromptForTest = nullptr;
        hstest::ResetRfbWorld();
    }
    // The response AnswerVncChallenge sends for this stored password.
    Bytes StoredResponse(const char16_t* password) {
        plat::CopyToField(Config.VncPassword, kPasswordCapacity, password);
        nettest::SendCapture capture;
        Bytes challenge = kChallenge;
        EXPECT_TRUE(AnswerVncChallenge(challenge.data()));
        EXPECT_EQ(challenge, nettest::Sent()); // written over the challenge, then sent
        return nettest::Sent();
    }

  public:
    static inline int prompts = 0;
};

TEST_F(VncAuth, StoredPasswordResponseMatchesPlainDes) {
    EXPECT_EQ(StoredResponse(u"secret12"), hstest::des::VncResponse("secret12", kChallenge));
    EXPECT_EQ(StoredResponse(u"pw"), hstest::des::VncResponse("pw", kChallenge));
}

// As loaded from the file: the password is kept sealed, opened for the answer only, and is not
// left in clear in the settings afterwards.
TEST_F(VncAuth, SealedStoredPasswordAnswersAndStaysSealed) {
    VncPasswordPromptForTest = PromptGivesPwForSealedTest;
    plat::CopyToField(Config.VncPassword, kPasswordCapacity, u"secret12");
    SealPassword(kVncPasswordName);
    ASSERT_EQ(Config.VncPassword[0], 0);
    nettest::SendCapture capture;
    Bytes challenge = kChallenge;
    EXPECT_TRUE(AnswerVncChallenge(challenge.data()));
    EXPECT_EQ(nettest::Sent(), hstest::des::VncResponse("secret12", kChallenge));
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(std::u16string(Config.VncPassword, kPasswordCapacity),
              std::u16string(kPasswordCapacity, u'\0'));
}

// The SSH password moved under "vncpass" in the file does not open there: the user is asked,
// as when no password is stored, and the SSH password is never sent as a VNC response.
TEST_F(VncAuth, ASwappedSealedPasswordIsNotSentTheUserIsAsked) {
    VncPasswordPromptForTest = PromptGivesPwForSealedTest;
    TempDir dir;
    const std::string file = dir.File("registry.reg"), savedFile = plat::RegFilePath();
    plat::ProtectUseMachineId("0123456789abcdef0123456789abcdef");
    plat::RegUseFile(file);
    plat::CopyToField(Config.Ssh2Password, kPasswordCapacity, u"ssh-secret");
    SaveConfig();
    std::string text = ReadTextFile(file);
    const size_t ssh = text.find("\"ssh2password\"=hex:");
    const size_t vnc = text.find("\"vncpass\"=hex:");
    ASSERT_NE(ssh, std::string::npos);
    ASSERT_NE(vnc, std::string::npos);
    const size_t nameSize = std::string("\"ssh2password\"").size();
    const std::string sshValue =
        text.substr(ssh + nameSize, text.find('\n', ssh) - ssh - nameSize); // =hex:...
    text.replace(vnc, text.find('\n', vnc) - vnc, "\"vncpass\"" + sshValue);
    WriteTextFile(file, text);
    ApplyConfigDefaults();
    plat::RegUseFile(file);
    LoadConfig();
    nettest::SendCapture capture;
    Bytes challenge = kChallenge;
    EXPECT_TRUE(AnswerVncChallenge(challenge.data()));
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(nettest::Sent(), hstest::des::VncResponse("pw", kChallenge));
    EXPECT_NE(nettest::Sent(), hstest::des::VncResponse("ssh-secret", kChallenge));
    // Unswapped, the same file's value opens where it belongs.
    char16_t opened[kPasswordCapacity];
    OpenPassword(kSsh2PasswordName, opened);
    EXPECT_EQ(plat::FieldText(opened, kPasswordCapacity), u"ssh-secret");
    WipePassword(opened);
    plat::ProtectUseMachineId("");
    plat::RegUseFile(savedFile);
}

TEST_F(VncAuth, OnlyTheFirstEightBytesCount) {
    EXPECT_EQ(StoredResponse(u"secret12-and-more"), StoredResponse(u"secret12"));
}

TEST_F(VncAuth, TopBitOfAKeyByteDoesNotCount) {
    // 'a' is 0x61 and U+00E1 is 0xE1 in the ANSI code page: they differ only in the top bit.
    EXPECT_EQ(StoredResponse(u"xa"), StoredResponse(u"x\u00e1"));
}

void PromptGivesPwForSealedTest(char16_t* buffer) {
    ++VncAuth::prompts;
    plat::CopyToField(buffer, kPasswordCapacity, u"pw");
}
void PromptGivesPw(char16_t* buffer) {
    ++VncAuth::prompts;
    plat::CopyToField(buffer, kPasswordCapacity, u"pw");
}
void PromptCancelled(char16_t*) {
    ++VncAuth::prompts;
}

TEST_F(VncAuth, StoredPasswordOpensNoDialog) {
    VncPasswordPromptForTest = PromptGivesPw;
    StoredResponse(u"stored");
    EXPECT_EQ(prompts, 0);
}

TEST_F(VncAuth, AskedPasswordAnswersTheThreePointEightChallenge) {
    VncPasswordPromptForTest = PromptGivesPw;
    RfbSession.State = RfbState::AwaitChallenge;
    RfbSession.AuthRequired = 1;
    nettest::SendCapture capture;
    hstest::Feed(kChallenge, Cut::Whole);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(nettest::Sent(), hstest::des::VncResponse("pw", kChallenge));
    EXPECT_EQ(RfbSession.State, RfbState::AwaitSecurityResult);
}

// Cancel (or OK on an empty field) sends nothing and ends the session: the handshake goes idle,
// its bytes are dropped and the next connect starts afresh.
TEST_F(VncAuth, CancelledDialogSendsNothingAndEndsTheSession) {
    VncPasswordPromptForTest = PromptCancelled;
    RfbSession.State = RfbState::AwaitChallenge;
    nettest::SendCapture capture;
    nettest::StderrCapture err;
    hstest::Feed(kChallenge, Cut::Whole);
    std::vector<std::string> lines = nettest::Lines(err.Take());
    EXPECT_EQ(prompts, 1);
    EXPECT_TRUE(nettest::Sent().empty());
    EXPECT_EQ(lines, std::vector<std::string>{"VNC: Security negotiation failed"});
    EXPECT_EQ(RfbSession.State, RfbState::Idle);
    EXPECT_EQ(RfbSession.FillCount, 0);
    EXPECT_EQ(RfbSession.PasswordRefused, 0);
    EXPECT_EQ(SessionEstablished, 0);
    EXPECT_EQ(rfbtest::RefusedSessionsEnded, 1); // the session's end asked for through the hook
}

// Bytes delivered while the dialog is up (as the dialog's message loop would deliver them).
Bytes DuringDialog;
void PromptWhileBytesArrive(char16_t* buffer) {
    ++VncAuth::prompts;
    std::atomic<int32_t> handoff{0};
    RfbState before = RfbSession.State;
    int32_t fill = RfbSession.FillCount;
    RfbReceive(DuringDialog.data(), int32_t(DuringDialog.size()), handoff);
    EXPECT_EQ(handoff.load(), 1);
    EXPECT_EQ(RfbSession.State, before); // appended only: no nested step ran
    EXPECT_EQ(RfbSession.FillCount, fill + int32_t(DuringDialog.size()));
    plat::CopyToField(buffer, kPasswordCapacity, u"pw");
}

TEST_F(VncAuth, BytesArrivingDuringTheDialogAreAppendedNotParsed) {
    VncPasswordPromptForTest = PromptWhileBytesArrive;
    DuringDialog = U32(0); // the server's SecurityResult, early
    RfbSession.UseRfb33 = 1;
    RfbSession.State = RfbState::AwaitSecurity;
    nettest::SendCapture capture;
    nettest::StderrCapture err;
    hstest::Feed(Cat({U32(2), kChallenge}), Cut::Whole);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(nettest::Sent(), hstest::des::VncResponse("pw", kChallenge));
    EXPECT_EQ(RfbSession.State, RfbState::AwaitSecurityResult33);
    EXPECT_EQ(RfbSession.FillCount, 4); // kept for the next step
    hstest::Feed(Bytes{}, Cut::Whole);  // nothing new: an empty chunk runs no step
    EXPECT_EQ(RfbSession.State, RfbState::AwaitSecurityResult33);
    // The next chunk runs the next step on the kept bytes.
    hstest::Feed(Bytes{0}, Cut::Whole);
    std::vector<std::string> lines = hstest::Distinct(err.Take());
    EXPECT_EQ(lines, (std::vector<std::string>{"VNC Authentication", "Password accepted"}));
    EXPECT_EQ(RfbSession.State, RfbState::AwaitServerInit);
    EXPECT_EQ(nettest::Sent(), Cat({hstest::des::VncResponse("pw", kChallenge), {1}}));
}

void PromptWhileSessionIsReset(char16_t* buffer) {
    ++VncAuth::prompts;
    RfbResetSession(); // a new session started while the dialog was up
    plat::CopyToField(buffer, kPasswordCapacity, u"pw");
}

TEST_F(VncAuth, NoAnswerAfterTheSessionChangedUnderTheDialog) {
    VncPasswordPromptForTest = PromptWhileSessionIsReset;
    RfbSession.State = RfbState::AwaitChallenge;
    nettest::SendCapture capture;
    nettest::StderrCapture err;
    hstest::Feed(kChallenge, Cut::Whole);
    std::string out = err.Take();
    EXPECT_EQ(prompts, 1);
    EXPECT_TRUE(nettest::Sent().empty());
    EXPECT_EQ(RfbSession.State, RfbState::Idle);
    EXPECT_EQ(RfbSession.FillCount, 0);
    EXPECT_EQ(out, "");
}

} // namespace
