// Sign-on: the password request from stored or asked credentials, cancelled and empty sign-ons,
// the server's answers, and no sign-on to a server that has not been authenticated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/dialog/dialog.h"
#include "session/tunnel_session_support.h"
#include "shell/hooks.h"
#include "ssh/sign_on_buffers.h"
#include "ssh/tunnel_state.h"

using namespace sshtest;

namespace {

constexpr int32_t kUserField = 1002, kPasswordField = 1003;

// The stand-in user at the sign-on dialog.
struct DialogUser {
    bool answer = false; // false: nobody answers (headless Cancel)
    bool pressOk = true;
    std::u16string user, password;
    int32_t opened = 0;
    std::u16string userFieldAtStart = u"?";
    // When not empty: the (user, password) typed at each opening in turn; OK each time, Cancel
    // once they are used up.
    std::vector<std::pair<std::u16string, std::u16string>> turns = {};
};
DialogUser User;

bool AnswerSignOn(plat::Hwnd dialog, const std::u16string& caption) {
    if (caption != u"SSH2 Sign On") return false;
    User.opened += 1;
    User.userFieldAtStart = plat::GetDlgItemText(dialog, kUserField, 100);
    if (!User.turns.empty()) {
        if (size_t(User.opened) > User.turns.size()) return false; // Cancel
        User.user = User.turns[size_t(User.opened) - 1].first;
        User.password = User.turns[size_t(User.opened) - 1].second;
        User.answer = true;
        User.pressOk = true;
    }
    if (!User.answer) return false;
    plat::ApplyDialogAction(dialog, {plat::ScriptActionKind::Set, kUserField, User.user});
    plat::ApplyDialogAction(dialog, {plat::ScriptActionKind::Set, kPasswordField, User.password});
    plat::ApplyDialogAction(dialog,
                            {plat::ScriptActionKind::Press, User.pressOk ? plat::IDOK : plat::IDCANCEL, u""});
    return true;
}

Bytes PasswordRequest(const Bytes& user, const Bytes& password) {
    return Cat({{50}, Str(user), Str("ssh-connection"), Str("password"), {0}, Str(password)});
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

struct SignOnTest : TunnelTest {
    void SetUp() override {
        TunnelTest::SetUp();
        User = DialogUser{};
        plat::SetDialogOpenHook(AnswerSignOn);
        Connect();
    }
    std::vector<Bytes> ServiceAccept() {
        Feed(server.Packet(Cat({{6}, Str("ssh-userauth")})));
        return Sent();
    }
    static bool BuffersWiped() {
        for (size_t i = 0; i < kSignOnBufferSize; ++i)
            if (SignOnUserName[i] || SignOnPassword[i]) return false;
        return true;
    }
};

} // namespace

TEST_F(SignOnTest, StoredCredentialsAreSent) {
    std::vector<Bytes> sent = ServiceAccept();
    EXPECT_EQ(sent, std::vector<Bytes>{PasswordRequest(Text("vnctest"), Text("vncpass123"))});
    EXPECT_EQ(User.opened, 0);
    EXPECT_TRUE(BuffersWiped());
    // Opened for the request only: still sealed, nothing of it in clear in the settings.
    EXPECT_EQ(std::u16string(Config.Ssh2Password, kPasswordCapacity),
              std::u16string(kPasswordCapacity, u'\0'));
    EXPECT_NE(Config.Ssh2PasswordSealed.size, 0u);
}

TEST_F(SignOnTest, StoredTextsAreCutTo29BytesInTheAnsiCodePage) {
    StoreCredentials(u"abcdefghijklmnopqrstuvwxyz0123456789", u"\u00e9t\u00e9-password-that-is-long-enough");
    std::vector<Bytes> sent = ServiceAccept();
    Bytes password = Text("\xe9t\xe9-password-that-is-long-eno");
    ASSERT_EQ(password.size(), 29u);
    EXPECT_EQ(sent, std::vector<Bytes>{PasswordRequest(Text("abcdefghijklmnopqrstuvwxyz012"), password)});
}

TEST_F(SignOnTest, MissingOrOddCredentialsAreAsked) {
    struct Case {
        const char16_t* user;
        const char16_t* password;
    };
    const Case cases[] = {
        {u"", u"secret"}, {u"vnctest", u""}, {u"vnctest", u" secret"}, {u"\tvnctest", u"x"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::Utf16ToUtf8(c.user) + "/" + plat::Utf16ToUtf8(c.password));
        StoreCredentials(c.user, c.password);
        User = DialogUser{true, true, u"typed", u"typed pw"};
        std::vector<Bytes> sent = ServiceAccept();
        EXPECT_EQ(User.opened, 1);
        // The first prompt of the tunnel starts empty; later ones offer the name given before.
        EXPECT_EQ(User.userFieldAtStart, &c == cases ? u"" : u"typed");
        EXPECT_EQ(sent, std::vector<Bytes>{PasswordRequest(Text("typed"), Text("typed pw"))});
        // The typed texts are not stored.
        EXPECT_EQ(plat::FieldText(Config.Ssh2User, kSsh2UserCapacity), c.user);
        EXPECT_TRUE(BuffersWiped());
    }
}

TEST_F(SignOnTest, AskedWithAnEmptyPasswordSendsAnEmptyString) {
    StoreCredentials(u"", u"");
    User = DialogUser{true, true, u"alice", u""};
    EXPECT_EQ(ServiceAccept(), std::vector<Bytes>{PasswordRequest(Text("alice"), {})});
}

TEST_F(SignOnTest, CancelledSignOnAbandons) {
    StoreCredentials(u"", u"");
    nettest::StderrCapture capture;
    User = DialogUser{true, false, u"alice", u"pw"};
    EXPECT_TRUE(ServiceAccept().empty());
    std::vector<std::string> lines = nettest::Lines(capture.Take());
    EXPECT_TRUE(Has(lines, "SSH: User aborts sign on"));
    EXPECT_EQ(SshTunnel.Abandoned, 1);
    EXPECT_TRUE(BuffersWiped());
    // No RFB traffic can follow.
    Feed(server.Packet(ChannelData(Text("RFB 003.008\n"))));
    EXPECT_EQ(RfbSession.FillCount, 0);
}

TEST_F(SignOnTest, HeadlessDialogWithoutAnAnswerIsACancel) {
    StoreCredentials(u"", u"");
    nettest::StderrCapture capture;
    EXPECT_TRUE(ServiceAccept().empty());
    EXPECT_TRUE(Has(nettest::Lines(capture.Take()), "SSH: User aborts sign on"));
    EXPECT_EQ(User.opened, 1);
}

TEST_F(SignOnTest, EmptyUserNameAbandons) {
    StoreCredentials(u"", u"");
    nettest::StderrCapture capture;
    User = DialogUser{true, true, u"", u"pw"};
    EXPECT_TRUE(ServiceAccept().empty());
    std::vector<std::string> lines = nettest::Lines(capture.Take());
    auto at = std::find(lines.begin(), lines.end(), "Cannot sign on to the host");
    ASSERT_NE(at, lines.end());
    ASSERT_NE(at + 1, lines.end());
    EXPECT_EQ(*(at + 1), "without a valid user name");
    EXPECT_EQ(SshTunnel.Abandoned, 1);
}

// After the server refuses the stored password the user is asked; a user name and password the
// server has refused are never sent again; Cancel ends the session.
TEST_F(SignOnTest, RefusedPasswordIsNeverSentAgain) {
    using Turns = std::vector<std::pair<std::u16string, std::u16string>>;
    struct Case {
        const char* name;
        Turns turns;
        std::vector<Bytes> sentAfterRefusal; // password requests after the stored one was refused
        int32_t opened;
    };
    const Case cases[] = {
        {"cancel", {}, {}, 1},
        {"another password", {{u"vnctest", u"right"}}, {PasswordRequest(Text("vnctest"), Text("right"))}, 1},
        {"the refused one typed again",
         {{u"vnctest", u"vncpass123"}, {u"vnctest", u"right"}},
         {PasswordRequest(Text("vnctest"), Text("right"))},
         2},
        {"the same user with another password",
         {{u"other", u"vncpass123"}},
         {PasswordRequest(Text("other"), Text("vncpass123"))},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTunnelIdentification();
        server.Reset();
        exchange.sessionId.clear();
        ClientBytes().clear();
        Connect();
        User = DialogUser{};
        User.turns = c.turns;
        EXPECT_EQ(ServiceAccept(), std::vector<Bytes>{PasswordRequest(Text("vnctest"), Text("vncpass123"))});
        nettest::StderrCapture capture;
        Feed(server.Packet(Cat({{51}, Str("password"), {0}})));
        EXPECT_EQ(Sent(), c.sentAfterRefusal);
        EXPECT_EQ(User.opened, c.opened);
        if (c.opened > 0 && c.turns.size() < 2) {
            EXPECT_EQ(User.userFieldAtStart, u"vnctest"); // the refused stored user name is offered
        }
        std::vector<std::string> lines = nettest::Lines(capture.Take());
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "SSH: Your password is not valid"), c.opened);
        EXPECT_EQ(SshTunnel.Abandoned, c.turns.empty() ? 1 : 0);
        if (c.turns.empty()) {
            EXPECT_TRUE(Has(lines, "SSH: User aborts sign on"));
        }
        EXPECT_TRUE(BuffersWiped());
    }
}

TEST_F(SignOnTest, EveryRefusedPasswordIsRemembered) {
    User.turns = {{u"vnctest", u"second"},
                  {u"vnctest", u"vncpass123"},
                  {u"vnctest", u"second"},
                  {u"vnctest", u"third"}};
    ServiceAccept();
    Feed(server.Packet(Cat({{51}, Str("password"), {0}})));
    EXPECT_EQ(Sent(), std::vector<Bytes>{PasswordRequest(Text("vnctest"), Text("second"))});
    Feed(server.Packet(Cat({{51}, Str("password"), {0}})));
    // Both refused passwords are turned down without being sent; the third goes out.
    EXPECT_EQ(Sent(), std::vector<Bytes>{PasswordRequest(Text("vnctest"), Text("third"))});
    EXPECT_EQ(User.opened, 4);
}

TEST_F(SignOnTest, FailureWithoutStoredCredentialsAsksAgain) {
    StoreCredentials(u"", u"");
    User = DialogUser{true, true, u"bob", u"first"};
    ServiceAccept();
    EXPECT_EQ(User.userFieldAtStart, u"");
    User.password = u"second";
    Feed(server.Packet(Cat({{51}, Str("password"), {0}})));
    EXPECT_EQ(Sent(), std::vector<Bytes>{PasswordRequest(Text("bob"), Text("second"))});
    EXPECT_EQ(User.opened, 2);
    EXPECT_EQ(User.userFieldAtStart, u"bob"); // after the wrong password the name is kept
    // A new session's prompt starts empty again.
    ResetTunnelIdentification();
    Hooks.askSshSignOn();
    EXPECT_EQ(User.opened, 3);
    EXPECT_EQ(User.userFieldAtStart, u"");
}

TEST_F(SignOnTest, ExpiredPasswordAbandons) {
    ServiceAccept();
    nettest::StderrCapture capture;
    Feed(server.Packet(Cat({{60}, Str("change it"), Str("")})));
    EXPECT_TRUE(Has(nettest::Lines(capture.Take()), "SSH: Your password has expired"));
    EXPECT_EQ(SshTunnel.Abandoned, 1);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(SignOnTest, SuccessOpensTheChannel) {
    ServiceAccept();
    nettest::StderrCapture capture;
    Feed(server.Packet({52}));
    EXPECT_TRUE(Has(nettest::Lines(capture.Take()), "SSH: Authentication successful"));
    std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 90);
}

// Not part of the fixture's first exchange: a server that answers in clear is never signed on to.
TEST_F(TunnelTest, NoSignOnBeforeTheServerIsAuthenticated) {
    Identify();
    for (Bytes message : {Cat({{6}, Str("ssh-userauth")}), Bytes{51}, Bytes{52}, ChannelData(Text("x"))}) {
        Feed(server.Packet(message));
        EXPECT_TRUE(ClientBytes().empty());
    }
    EXPECT_EQ(SshTunnel.ReceiveSequence, 4u);
    EXPECT_EQ(RfbSession.FillCount, 0);
}

TEST_F(TunnelTest, NoPasswordWhenTheHostKeyIsRefused) {
    Identify();
    HostKeyAnswer = plat::IDCANCEL;
    EXPECT_TRUE(ExchangeUpToReply().empty());
    ASSERT_EQ(BoxesShown.size(), 1u);
    EXPECT_EQ(BoxesShown[0].rfind(u"SSH host key: ", 0), 0u);
    EXPECT_TRUE(ServerNewKeys(false).empty());
    EXPECT_EQ(SshTunnel.Abandoned, 1);
    // Nothing is remembered either.
    plat::HKey key = nullptr;
    plat::RegCreateKey(plat::RegRootLocalMachine(), kConfigKeyName, &key);
    uint32_t type = 0, size = 0;
    EXPECT_NE(plat::RegQueryValue(key, HostKeyValueName(kSshHost, kSshPort), &type, nullptr, &size),
              plat::ERROR_SUCCESS);
    plat::RegCloseKey(key);
}

// The network side hands the tunnel each chunk from a copy, giving ReceiveBuffer back to the
// worker at once; a chunk that arrives while the sign-on dialog is up inside the tunnel waits,
// still held, and is processed only after the dialog's chunk is done.
namespace {

struct Arrival {
    Bytes chunk;
    bool releasedAtOpen = false; // the dialog's chunk had given the buffer back
    bool heldInside = false;     // the second chunk stayed held while the dialog was up
    uint32_t sequenceInside = 0; // packets processed when the dialog closed
};
Arrival Second;

plat::LParam SessionTag() {
    return plat::LParam(SessionState.SessionId.load()) * 256;
}

void Deliver(const Bytes& chunk) {
    std::memcpy(SessionState.ReceiveBuffer, chunk.data(), chunk.size());
    SessionState.ReceivedLength = int32_t(chunk.size());
    SessionState.BufferReleased.store(0);
    NetEventHandler(MainWindow, WM_NET_EVENT, 0, SessionTag());
}

bool SecondChunkDuringDialog(plat::Hwnd dialog, const std::u16string& caption) {
    if (caption != u"SSH2 Sign On") return false;
    Second.releasedAtOpen = SessionState.BufferReleased.load() == 1;
    Deliver(Second.chunk); // what the worker does with the released buffer
    Second.heldInside = SessionState.BufferReleased.load() == 0;
    Second.sequenceInside = SshTunnel.ReceiveSequence;
    User = DialogUser{};
    User.answer = true;
    User.user = u"someone";
    return AnswerSignOn(dialog, caption);
}

} // namespace

TEST_F(SignOnTest, ChunkArrivingWhileTheDialogIsUpWaitsForTheTunnel) {
    StoreCredentials(u"", u"");
    plat::SetDialogOpenHook(SecondChunkDuringDialog);
    SessionState.SessionId.store(41);
    SessionState.Active.store(1);
    SessionState.Connected.store(1);
    Second = Arrival{};
    Bytes accept = server.Packet(Cat({{6}, Str("ssh-userauth")}));
    Second.chunk = server.Packet(Cat({{2}, Str("ignored")})); // SSH_MSG_IGNORE, the next packet
    uint32_t before = SshTunnel.ReceiveSequence;
    Deliver(accept);
    EXPECT_TRUE(Second.releasedAtOpen);
    EXPECT_TRUE(Second.heldInside);
    EXPECT_EQ(Second.sequenceInside, before + 1);     // only the dialog's own packet
    EXPECT_EQ(SshTunnel.ReceiveSequence, before + 2); // then the waiting one
    EXPECT_EQ(SessionState.BufferReleased.load(), 1);
    EXPECT_EQ(Sent(), std::vector<Bytes>{PasswordRequest(Text("someone"), Text(""))});
    SessionState.Active.store(0);
}
