// The sign-on methods besides the password against the stand-in server: publickey requests signed
// by a real ssh-agent (ed25519 first, RSA with the SHA-2 algorithm that server-sig-algs allows)
// and checked with our own verification over the session identifier; the key file's key; the
// password after the keys; keyboard-interactive where the server takes no password.
#include <gtest/gtest.h>

#include "crypto/ed25519.h"
#include "crypto/rsa.h"
#include "ssh/agent_client.h"
#include "ssh/sign_on_methods.h"
#include "ssh_tools.h"
#include "tunnel_fixture.h"

using namespace sshtest;

namespace {

// The fields of a publickey request: user, algorithm, key blob, signature.
struct PublicKeyRequest {
    Bytes user, algorithm, blob, signature;
};

bool ReadString(const Bytes& b, size_t& at, Bytes& out) {
    if (b.size() - at < 4) return false;
    uint32_t n = uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
    if (n > b.size() - at - 4) return false;
    out.assign(b.begin() + long(at + 4), b.begin() + long(at + 4 + n));
    at += 4 + n;
    return true;
}

bool ParsePublicKey(const Bytes& m, PublicKeyRequest& r) {
    size_t at = 1;
    Bytes service, method;
    if (m.empty() || m[0] != 50 || !ReadString(m, at, r.user) || !ReadString(m, at, service) ||
        !ReadString(m, at, method) || method != Text("publickey") || at >= m.size() || m[at++] != 1)
        return false;
    return ReadString(m, at, r.algorithm) && ReadString(m, at, r.blob) && ReadString(m, at, r.signature) &&
           at == m.size();
}

// The data the signature must cover.
Bytes SignedData(const PublicKeyRequest& r) {
    Bytes sid(SshTunnel.SessionIdentifier, SshTunnel.SessionIdentifier + SshTunnel.SessionIdentifierLength);
    return Cat({Str(sid),
                {50},
                Str(r.user),
                Str("ssh-connection"),
                Str("publickey"),
                {1},
                Str(r.algorithm),
                Str(r.blob)});
}

Bytes Failure(const std::string& methods) {
    return Cat({{51}, Str(methods), {0}});
}

struct SignOnMethods : TunnelTest {
    sshtools::Dir dir;
    void SetUp() override {
        TunnelTest::SetUp();
        Connect();
    }
    void TearDown() override {
        KeyFilePathForTest.clear();
        TunnelTest::TearDown();
    }
    std::vector<Bytes> ServiceAccept() {
        Feed(server.Packet(Cat({{6}, Str("ssh-userauth")})));
        return Sent();
    }
};

} // namespace

TEST_F(SignOnMethods, AgentKeysSignBeforeThePassword) {
    ASSERT_TRUE(sshtools::MakeKey(dir, "ed", "ed25519"));
    ASSERT_TRUE(sshtools::MakeKey(dir, "rsa", "rsa"));
    sshtools::Agent agent(dir);
    ASSERT_TRUE(agent.Add(dir.File("ed")));
    ASSERT_TRUE(agent.Add(dir.File("rsa")));
    AgentSocketPathForTest = agent.Socket;
    // The server allows only rsa-sha2-256 for RSA signatures.
    Feed(server.Packet(Cat({{7}, U32(1), Str("server-sig-algs"), Str("ssh-ed25519,rsa-sha2-256")})));

    std::vector<Bytes> sent = ServiceAccept();
    ASSERT_EQ(sent.size(), 1u);
    PublicKeyRequest first;
    ASSERT_TRUE(ParsePublicKey(sent[0], first));
    EXPECT_EQ(first.user, Text("vnctest"));
    EXPECT_EQ(first.algorithm, Text("ssh-ed25519"));
    EXPECT_EQ(first.blob, sshtools::PublicBlob(dir.File("ed.pub")));
    Bytes data = SignedData(first);
    EXPECT_TRUE(VerifyEd25519Signature(first.blob.data(), uint32_t(first.blob.size()), first.signature.data(),
                                       uint32_t(first.signature.size()), data.data(), uint32_t(data.size())));

    Feed(server.Packet(Failure("publickey,password")));
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    PublicKeyRequest second;
    ASSERT_TRUE(ParsePublicKey(sent[0], second));
    EXPECT_EQ(second.algorithm, Text("rsa-sha2-256"));
    RsaHostKey* key = ParseRsaHostKey(second.blob.data(), uint32_t(second.blob.size()));
    ASSERT_NE(key, nullptr);
    data = SignedData(second);
    EXPECT_TRUE(VerifyRsaSignature(key, "rsa-sha2-256", second.signature.data(),
                                   uint32_t(second.signature.size()), data.data(), uint32_t(data.size())));
    FreeRsaHostKey(key);

    // Both keys refused: the stored password goes out next, once.
    Feed(server.Packet(Failure("publickey,password")));
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0],
              Cat({{50}, Str("vnctest"), Str("ssh-connection"), Str("password"), {0}, Str("vncpass123")}));
    Feed(server.Packet({52}));
    EXPECT_EQ(SshTunnel.Abandoned, 0);
}

TEST_F(SignOnMethods, KeyFileKeySigns) {
    ASSERT_TRUE(sshtools::MakeKey(dir, "id", "ed25519"));
    KeyFilePathForTest = dir.File("id");
    std::vector<Bytes> sent = ServiceAccept();
    ASSERT_EQ(sent.size(), 1u);
    PublicKeyRequest r;
    ASSERT_TRUE(ParsePublicKey(sent[0], r));
    EXPECT_EQ(r.blob, sshtools::PublicBlob(dir.File("id.pub")));
    Bytes data = SignedData(r);
    EXPECT_TRUE(VerifyEd25519Signature(r.blob.data(), uint32_t(r.blob.size()), r.signature.data(),
                                       uint32_t(r.signature.size()), data.data(), uint32_t(data.size())));
}

TEST_F(SignOnMethods, KeyboardInteractiveWhereNoPasswordIsTaken) {
    std::vector<Bytes> sent = ServiceAccept(); // no keys: the password
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 50);
    // The server takes no passwords: keyboard-interactive, not a second password request.
    Feed(server.Packet(Failure("publickey,keyboard-interactive")));
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(
        sent[0],
        Cat({{50}, Str("vnctest"), Str("ssh-connection"), Str("keyboard-interactive"), U32(0), U32(0)}));
    // One hidden prompt: the stored password.
    Feed(server.Packet(Cat({{60}, Str(""), Str(""), Str(""), U32(1), Str("Password: "), {0}})));
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Cat({{61}, U32(1), Str("vncpass123")}));
    // Refused: nothing is left, and the password is not sent again.
    Feed(server.Packet(Failure("publickey,keyboard-interactive")));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(SshTunnel.Abandoned, 1);
}

TEST_F(SignOnMethods, OtherPromptsAreAnsweredInTheDialog) {
    ServiceAccept();
    Feed(server.Packet(Failure("keyboard-interactive")));
    ASSERT_EQ(Sent().size(), 1u);
    // The user types the next answer into the dialog's password field and presses OK.
    SignOnAnswers = {"123456", "blue"};
    nettest::StderrCapture capture;
    Feed(server.Packet(
        Cat({{60}, Str("2FA"), Str(""), Str(""), U32(2), Str("Code: "), {1}, Str("Colour: "), {1}})));
    std::string shown = capture.Take();
    std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Cat({{61}, U32(2), Str("123456"), Str("blue")}));
    EXPECT_NE(shown.find("SSH: Code: "), std::string::npos);
    EXPECT_NE(shown.find("SSH: Colour: "), std::string::npos);
    // Nobody answers the next one: the sign-on is given up.
    Feed(server.Packet(Cat({{60}, Str(""), Str(""), Str(""), U32(1), Str("Code: "), {1}})));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(SshTunnel.Abandoned, 1);
}

TEST_F(SignOnMethods, MalformedInfoRequestGivesUp) {
    ServiceAccept();
    Feed(server.Packet(Failure("keyboard-interactive")));
    ASSERT_EQ(Sent().size(), 1u);
    Feed(server.Packet(Cat({{60}, Str(""), Str(""), Str(""), U32(100000)})));
    EXPECT_EQ(SshTunnel.Abandoned, 1);
}

// With no user name stored the first request is the password with the name typed in the sign-on
// dialog; once the server has refused it, the key signs on as that user, whether the server
// takes passwords too or not.
struct TypedUserCase {
    const char* name;
    const char* methods;
};
const TypedUserCase kTypedUserCases[] = {
    {"KeysOnly", "publickey"},
    {"KeysAndPasswords", "publickey,password"},
};
struct TypedUserSignOn : SignOnMethods, ::testing::WithParamInterface<TypedUserCase> {};

TEST_P(TypedUserSignOn, KeysAreTriedForTheTypedUserName) {
    StoreCredentials(u"", u"");
    Hooks.askSshSignOn = [] {
        std::snprintf(SignOnUserName, kSignOnBufferSize, "%s", "typed");
        SignOnPassword[0] = 0;
        return int32_t(1);
    };
    ASSERT_TRUE(sshtools::MakeKey(dir, "id", "ed25519"));
    KeyFilePathForTest = dir.File("id");
    std::vector<Bytes> sent = ServiceAccept();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Cat({{50}, Str("typed"), Str("ssh-connection"), Str("password"), {0}, Str("")}));
    Feed(server.Packet(Failure(GetParam().methods)));
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    PublicKeyRequest r;
    ASSERT_TRUE(ParsePublicKey(sent[0], r));
    EXPECT_EQ(r.user, Text("typed"));
    EXPECT_EQ(r.blob, sshtools::PublicBlob(dir.File("id.pub")));
    Feed(server.Packet({52}));
    EXPECT_EQ(SshTunnel.Abandoned, 0);
}
INSTANTIATE_TEST_SUITE_P(Cases, TypedUserSignOn, ::testing::ValuesIn(kTypedUserCases),
                         [](const auto& info) { return std::string(info.param.name); });
