// The key exchange against the stand-in server: the client's KEXINIT byte for byte, the exchange
// hash and the six keys (checked by the server decrypting and authenticating with keys it derived
// itself), the group, rejected server values and signatures, and re-keying.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "crypto/aes_gcm.h"
#include "crypto/bignum.h"
#include "ssh/key_exchange.h"
#include "tunnel_fixture.h"

using namespace sshtest;

namespace {

using KeyExchange = TunnelTest;

// The client KEXINIT payload with the cookie left out; the host key algorithms as listed when a
// key of that type is remembered (the usual order when none is).
Bytes KexInitWithoutCookie(const std::string& hostKeys = "ssh-ed25519,rsa-sha2-512,rsa-sha2-256,ssh-dss") {
    const std::string ciphers = AesGcmAvailable()
                                    ? "chacha20-poly1305@openssh.com,aes256-gcm@openssh.com,3des-cbc"
                                    : "chacha20-poly1305@openssh.com,3des-cbc";
    return Cat({{20},
                Str("curve25519-sha256,curve25519-sha256@libssh.org,diffie-hellman-group14-sha256,"
                    "diffie-hellman-group1-sha1,ext-info-c,kex-strict-c-v00@openssh.com"),
                Str(hostKeys),
                Str(ciphers),
                Str(ciphers),
                Str("hmac-sha2-256-etm@openssh.com,hmac-sha2-256,hmac-sha1"),
                Str("hmac-sha2-256-etm@openssh.com,hmac-sha2-256,hmac-sha1"),
                Str("none"),
                Str("none"),
                U32(0),
                U32(0),
                {0},
                U32(0)});
}

// A server KEXINIT with these ten name lists and first_kex_packet_follows.
Bytes KexInitWith(const std::vector<std::string>& lists, uint8_t follows = 0) {
    Bytes b = Cat({{20}, Bytes(16, 0x3c)});
    for (const std::string& list : lists) b = Cat({b, Str(list)});
    return Cat({b, {follows}, U32(0)});
}

std::vector<std::string> GoodLists(const std::string& kex = "diffie-hellman-group1-sha1") {
    return {kex, "ssh-dss", "3des-cbc", "3des-cbc", "hmac-sha1", "hmac-sha1", "none", "none", "", ""};
}

bool Shown(const std::string& text, const std::string& line) {
    std::vector<std::string> lines = nettest::Lines(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

Bytes WithoutCookie(const Bytes& kexInit) {
    Bytes b = kexInit;
    if (b.size() > 17) b.erase(b.begin() + 1, b.begin() + 17);
    return b;
}

} // namespace

TEST_F(KeyExchange, ClientKexInitIsFixedButTheCookie) {
    Identify();
    Feed(server.Packet(exchange.serverKexInit));
    std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(WithoutCookie(sent[0]), KexInitWithoutCookie());
    // A later exchange gets a fresh cookie, whatever the server lists first.
    Bytes firstCookie(sent[0].begin() + 1, sent[0].begin() + 17);
    Remember(*exchange.hostKey);
    Feed(server.Packet(exchange.Reply(sent[0], sent[1])));
    ASSERT_EQ(Sent(), std::vector<Bytes>{Bytes{21}});
    ServerNewKeys();
    Feed(server.Packet(ServerKexInit("curve25519-sha256,diffie-hellman-group1-sha1")));
    std::vector<Bytes> again = Sent();
    ASSERT_EQ(again.size(), 2u);
    // The remembered ssh-dss key's algorithm is now asked for first.
    EXPECT_EQ(WithoutCookie(again[0]), KexInitWithoutCookie("ssh-dss,ssh-ed25519,rsa-sha2-512,rsa-sha2-256"));
    EXPECT_NE(Bytes(again[0].begin() + 1, again[0].begin() + 17), firstCookie);
}

TEST_F(KeyExchange, ListWithoutACommonNameIsNamed) {
    struct Case {
        int slot;
        const char* line;
    };
    const Case cases[] = {
        {0, "SSH: No key exchange method in common with the server"},
        {1, "SSH: No host key type in common with the server"},
        {2, "SSH: No cipher (client to server) in common with the server"},
        {3, "SSH: No cipher (server to client) in common with the server"},
        {4, "SSH: No MAC (client to server) in common with the server"},
        {5, "SSH: No MAC (server to client) in common with the server"},
        {6, "SSH: No compression (client to server) in common with the server"},
        {7, "SSH: No compression (server to client) in common with the server"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ResetTunnelIdentification();
        server.Reset();
        Identify();
        std::vector<std::string> lists = GoodLists();
        // Near misses: a longer name, a name that is only a prefix of ours.
        lists[size_t(c.slot)] = lists[size_t(c.slot)] + "x," + lists[size_t(c.slot)].substr(0, 3);
        nettest::StderrCapture capture;
        Feed(server.Packet(KexInitWith(lists)));
        EXPECT_TRUE(Shown(capture.Take(), c.line));
        EXPECT_EQ(SshTunnel.Abandoned, 1);
        EXPECT_TRUE(ClientBytes().empty()); // no KEXINIT hashed or sent blind
    }
}

TEST_F(KeyExchange, MalformedServerKexInitGivesUp) {
    Bytes whole = KexInitWith(GoodLists());
    for (size_t cut : {size_t(10), size_t(30), whole.size() - 1}) {
        SCOPED_TRACE(cut);
        ResetTunnelIdentification();
        server.Reset();
        Identify();
        nettest::StderrCapture capture;
        Feed(server.Packet(Bytes(whole.begin(), whole.begin() + long(cut))));
        EXPECT_TRUE(Shown(capture.Take(), "SSH: Malformed KEXINIT from the server"));
        EXPECT_EQ(SshTunnel.Abandoned, 1);
    }
}

TEST_F(KeyExchange, WrongGuessedPacketIsIgnored) {
    Remember(*exchange.hostKey);
    // The server guessed another method: the packet that follows its KEXINIT is ignored.
    for (bool right : {false, true}) {
        SCOPED_TRACE(right);
        ResetTunnelIdentification();
        server.Reset();
        exchange.sessionId.clear();
        Identify();
        exchange.serverKexInit = KexInitWith(
            // Right: the server's first kex and host key names are the client's first (ssh-dss
            // comes first for the remembered key).
            GoodLists(right ? "curve25519-sha256,diffie-hellman-group1-sha1"
                            : "ecdh-sha2-nistp256,diffie-hellman-group1-sha1"),
            1);
        Feed(server.Packet(exchange.serverKexInit));
        std::vector<Bytes> sent = Sent();
        ASSERT_EQ(sent.size(), 2u);
        // A NEWKEYS out of its place: ignored behind a wrong guess, taken (and refused) otherwise.
        Feed(server.Packet({21}));
        EXPECT_EQ(SshTunnel.Abandoned, right ? 1 : 0);
        if (right) continue;
        Feed(server.Packet(exchange.Reply(sent[0], sent[1])));
        EXPECT_EQ(Sent(), std::vector<Bytes>{Bytes{21}});
    }
}

TEST_F(KeyExchange, KexDhInitCarriesGToTheSecretExponent) {
    Identify();
    Feed(server.Packet(exchange.serverKexInit));
    std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    // e = 2^x mod p with x of exactly 257 bits: check x as the client holds it.
    ASSERT_NE(SshTunnel.X, nullptr);
    EXPECT_EQ(BigNumBitCount(SshTunnel.X), 257u);
    BIGNUM* p = OakleyPrime();
    Bytes prime(128);
    BN_bn2binpad(p, prime.data(), 128);
    EXPECT_EQ(Bytes(kOakleyGroup2Prime, kOakleyGroup2Prime + 128), prime);
    Bytes xBytes(33);
    for (uint32_t i = 0; i < 33; ++i) xBytes[32 - i] = BigNumByte(SshTunnel.X, i);
    BIGNUM* x = BN_bin2bn(xBytes.data(), 33, nullptr);
    BIGNUM *two = BN_new(), *e = BN_new();
    BN_set_word(two, 2);
    BN_CTX* ctx = BN_CTX_new();
    BN_mod_exp(e, two, x, p, ctx);
    EXPECT_EQ(sent[1], Cat({{30}, Mpint(e)}));
    for (BIGNUM* n : {p, x, two, e}) BN_free(n);
    BN_CTX_free(ctx);
}

TEST_F(KeyExchange, FirstExchangeInstallsKeysTheServerDerivedToo) {
    Connect(); // the service request was decrypted and authenticated with the server's keys
    EXPECT_EQ(Bytes(SshTunnel.SessionIdentifier, SshTunnel.SessionIdentifier + 20), exchange.sessionId);
    EXPECT_EQ(Bytes(SshTunnel.ExchangeHash, SshTunnel.ExchangeHash + 20), exchange.h);
    EXPECT_EQ(SshTunnel.Protection, &TripleDesCbc);
    EXPECT_EQ(SshTunnel.FirstExchangePending, 0);
    EXPECT_EQ(SshTunnel.K, nullptr); // the shared secret is gone once the keys are derived
    EXPECT_EQ(SshTunnel.X, nullptr);
    // Server packets under its new keys are accepted: SERVICE_ACCEPT leads to the password request.
    Feed(server.Packet(Cat({{6}, Str("ssh-userauth")})));
    std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 50);
}

TEST_F(KeyExchange, Group14ExchangeHashAndKeysMatchTheStandInServer) {
    exchange.group14 = true;
    exchange.serverKexInit = ServerKexInit("diffie-hellman-group14-sha256");
    Connect(); // the service request was decrypted and authenticated with the server's keys
    ASSERT_EQ(exchange.h.size(), 32u);
    EXPECT_EQ(SshTunnel.ExchangeHashLength, 32);
    EXPECT_EQ(Bytes(SshTunnel.ExchangeHash, SshTunnel.ExchangeHash + 32), exchange.h);
    EXPECT_EQ(Bytes(SshTunnel.SessionIdentifier, SshTunnel.SessionIdentifier + 32), exchange.sessionId);
    Feed(server.Packet(Cat({{6}, Str("ssh-userauth")})));
    std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 50);
}

TEST_F(KeyExchange, DeriveKeyExtendsToFortyBytes) {
    Connect();
    // Put the exchange's K back and derive every letter: both halves match the server's.
    BIGNUM* k = BN_bin2bn(exchange.sharedSecret.data() + 4, int(exchange.sharedSecret.size() - 4), nullptr);
    Bytes kBytes(size_t(BN_num_bytes(k)));
    BN_bn2bin(k, kBytes.data());
    SshTunnel.K = BigNumFromBytes(kBytes.data(), uint32_t(kBytes.size()));
    for (char letter = 'A'; letter <= 'F'; ++letter) {
        SCOPED_TRACE(letter);
        ASSERT_TRUE(DeriveKey(letter));
        EXPECT_EQ(Bytes(SshTunnel.KeyMaterial, SshTunnel.KeyMaterial + 40), exchange.Derive(letter, 40));
    }
    BigNumFree(SshTunnel.K);
    SshTunnel.K = nullptr;
    BN_free(k);
}

TEST_F(KeyExchange, ServerValueOutsideTheGroupFails) {
    BIGNUM* p = OakleyPrime();
    struct Case {
        const char* name;
        int64_t offsetFromP; // f = p + offset, or the small value itself when fromP is false
        bool fromP;
    };
    const Case cases[] = {{"f = 0", 0, false},
                          {"f = 1", 1, false},
                          {"f = p - 1", -1, true},
                          {"f = p", 0, true},
                          {"f = p + 1", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTunnelIdentification();
        Remember(*exchange.hostKey);
        server.Reset();
        exchange.sessionId.clear();
        Identify();
        BIGNUM* f = BN_new();
        if (c.fromP) {
            BN_copy(f, p);
            if (c.offsetFromP < 0) BN_sub_word(f, static_cast<BN_ULONG>(-c.offsetFromP));
            if (c.offsetFromP > 0) BN_add_word(f, static_cast<BN_ULONG>(c.offsetFromP));
        } else {
            BN_set_word(f, static_cast<BN_ULONG>(c.offsetFromP));
        }
        EXPECT_TRUE(ExchangeUpToReply(f).empty()); // no NEWKEYS
        BN_free(f);
        EXPECT_EQ(SshTunnel.Abandoned, 1); // at once, not at the server's NEWKEYS
        EXPECT_TRUE(ServerNewKeys(false).empty());
        EXPECT_EQ(SshTunnel.Protection, nullptr);
    }
    BN_free(p);
}

TEST_F(KeyExchange, BadSignatureSendsNoNewKeys) {
    Remember(*exchange.hostKey);
    Identify();
    nettest::StderrCapture capture;
    EXPECT_TRUE(ExchangeUpToReply(nullptr, true).empty());
    EXPECT_TRUE(Shown(capture.Take(), "SSH: The server's signature does not verify"));
    EXPECT_EQ(SshTunnel.Abandoned, 1);
    EXPECT_TRUE(ServerNewKeys(false).empty());
    EXPECT_EQ(SshTunnel.Abandoned, 1);
    EXPECT_EQ(SshTunnel.Protection, nullptr);
}

TEST_F(KeyExchange, ReplyWithMissingFieldsFails) {
    // Cut inside each field in turn (K_S, f, signature), each time in a fresh connection: no
    // NEWKEYS and the tunnel given up for any of them; the whole reply then succeeds.
    for (int64_t cut : {1, 3, 40, -50, -1, 0}) {
        SCOPED_TRACE(cut);
        ResetTunnelIdentification();
        server.Reset();
        exchange.sessionId.clear();
        Remember(*exchange.hostKey);
        Identify();
        Feed(server.Packet(exchange.serverKexInit));
        std::vector<Bytes> sent = Sent();
        ASSERT_EQ(sent.size(), 2u);
        Bytes reply = exchange.Reply(sent[0], sent[1]);
        if (cut != 0) reply.resize(size_t(cut > 0 ? cut : int64_t(reply.size()) + cut));
        Feed(server.Packet(reply));
        EXPECT_EQ(Sent(), cut != 0 ? std::vector<Bytes>{} : std::vector<Bytes>{Bytes{21}});
        EXPECT_EQ(SshTunnel.Abandoned, cut != 0 ? 1 : 0);
    }
}

TEST_F(KeyExchange, ReplyWithoutAnExchangeOfOursFails) {
    Remember(*exchange.hostKey);
    Identify();
    Bytes fakeInit = Cat({{30}, Mpint(exchange.hostKey->g)});
    Feed(server.Packet(exchange.Reply(ServerKexInit(), fakeInit)));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(SshTunnel.Abandoned, 1);
}

// Key-exchange messages out of their place give the tunnel up, and no keys come of them.
TEST_F(KeyExchange, MessagesOutOfPlaceGiveUp) {
    struct Case {
        const char* name;
        std::function<void(TunnelTest&)> run;
        const char* line = "SSH: Unexpected key exchange message";
    };
    auto kexAndInit = [](TunnelTest& t) {
        t.Feed(t.server.Packet(t.exchange.serverKexInit));
        return t.Sent();
    };
    const Case cases[] = {
        {"a second reply",
         [&](TunnelTest& t) {
             std::vector<Bytes> sent = kexAndInit(t);
             Bytes reply = t.exchange.Reply(sent[0], sent[1]);
             t.Feed(t.server.Packet(reply));
             EXPECT_EQ(t.Sent(), std::vector<Bytes>{Bytes{21}});
             t.Feed(t.server.Packet(reply));
         }},
        {"a second reply after a failed one",
         [&](TunnelTest& t) {
             std::vector<Bytes> sent = kexAndInit(t);
             Bytes reply = t.exchange.Reply(sent[0], sent[1]);
             t.Feed(t.server.Packet(Bytes(reply.begin(), reply.begin() + 20)));
             t.Feed(t.server.Packet(reply));
         },
         "SSH: Key exchange failed"},
        {"NEWKEYS before the reply",
         [&](TunnelTest& t) {
             kexAndInit(t);
             t.Feed(t.server.Packet({21}));
         }},
        {"NEWKEYS twice",
         [&](TunnelTest& t) {
             std::vector<Bytes> sent = kexAndInit(t);
             t.Feed(t.server.Packet(t.exchange.Reply(sent[0], sent[1])));
             Bytes first = t.server.Packet({21});
             t.server.StartSending(t.exchange.ServerToClient());
             t.Feed(Cat({first, t.server.Packet({21})}));
         }},
        {"KEXINIT while an exchange runs",
         [&](TunnelTest& t) {
             kexAndInit(t);
             t.Feed(t.server.Packet(t.exchange.serverKexInit));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTunnelIdentification();
        server.Reset();
        exchange.sessionId.clear();
        ClientBytes().clear();
        Remember(*exchange.hostKey);
        Identify();
        nettest::StderrCapture capture;
        c.run(*this);
        EXPECT_EQ(SshTunnel.Abandoned, 1);
        EXPECT_EQ(SshTunnel.Protection, nullptr);
        EXPECT_TRUE(Shown(capture.Take(), c.line));
    }
}

TEST_F(KeyExchange, FailedDerivationInstallsNoKeys) {
    Remember(*exchange.hostKey);
    Identify();
    ASSERT_EQ(ExchangeUpToReply(), std::vector<Bytes>{Bytes{21}});
    // K lost before the keys are derived: nothing may be installed from the exchange.
    BigNumFree(SshTunnel.K);
    SshTunnel.K = nullptr;
    nettest::StderrCapture capture;
    EXPECT_TRUE(ServerNewKeys(false).empty());
    EXPECT_TRUE(Shown(capture.Take(), "SSH: Key exchange failed"));
    EXPECT_EQ(SshTunnel.Abandoned, 1);
    EXPECT_EQ(SshTunnel.Protection, nullptr);
    EXPECT_EQ(SshTunnel.FirstExchangePending, 1);
}

// Strict key exchange (both sides name it): sequence numbers start again at every NEWKEYS, and
// nothing but the exchange's own messages may come before the first one.
struct StrictKeyExchange : TunnelTest {
    void SetUp() override {
        TunnelTest::SetUp();
        exchange.serverKexInit =
            KexInitWith(GoodLists("diffie-hellman-group1-sha1,kex-strict-s-v00@openssh.com"));
        Remember(*exchange.hostKey);
        Identify();
    }
    // Up to the client's NEWKEYS; the stand-in server's receive count starts again behind it.
    void UpToClientNewKeys() {
        ASSERT_EQ(ExchangeUpToReply(), std::vector<Bytes>{Bytes{21}});
        EXPECT_EQ(SshTunnel.SendSequence, 0u);
        server.receiveSequence = 0;
    }
    std::vector<Bytes> StrictServerNewKeys() {
        Bytes newKeys = server.Packet({21});
        server.sendSequence = 0;
        server.StartSending(exchange.ServerToClient());
        server.StartReceiving(exchange.ClientToServer());
        Feed(newKeys);
        return Sent();
    }
};

TEST_F(StrictKeyExchange, SequenceNumbersStartAgainAtEachNewKeys) {
    UpToClientNewKeys();
    // The service request goes out as the client's packet 0 under the new keys (the stand-in
    // server checks its MAC with 0), and the server's packet 0 is accepted.
    EXPECT_EQ(StrictServerNewKeys(), std::vector<Bytes>{Cat({{5}, Str("ssh-userauth")})});
    EXPECT_EQ(SshTunnel.ReceiveSequence, 0u);
    EXPECT_EQ(SshTunnel.SendSequence, 1u);
    Feed(server.Packet(Cat({{6}, Str("ssh-userauth")})));
    std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 50);
    // A later exchange starts them again too.
    Feed(server.Packet({52}));
    Feed(server.Packet(Cat({{91}, U32(27), U32(kServerChannel), U32(65536), U32(32768)})));
    Sent();
    std::vector<Bytes> rekey = ExchangeUpToReply();
    ASSERT_EQ(rekey, std::vector<Bytes>{Bytes{21}});
    EXPECT_EQ(SshTunnel.SendSequence, 0u);
    server.receiveSequence = 0;
    EXPECT_TRUE(StrictServerNewKeys().empty());
    EXPECT_EQ(SshTunnel.ReceiveSequence, 0u);
    Feed(server.Packet(ChannelData(Text("RFB 003.008\n"))));
    EXPECT_EQ(StandInHeld(), 12);
    EXPECT_EQ(SshTunnel.Abandoned, 0);
}

TEST_F(StrictKeyExchange, OtherMessagesBeforeTheFirstNewKeysGiveUp) {
    for (Bytes message : {Cat({{2}, Str("ignore me")}), Cat({{4}, {0}, Str("debug"), Str("")}), Bytes{53}}) {
        SCOPED_TRACE(int(message[0]));
        ResetTunnelIdentification();
        server.Reset();
        exchange.sessionId.clear();
        Identify();
        Feed(server.Packet(exchange.serverKexInit));
        ASSERT_EQ(Sent().size(), 2u);
        nettest::StderrCapture capture;
        Feed(server.Packet(message));
        EXPECT_TRUE(Shown(capture.Take(), "SSH: Unexpected message during the key exchange"));
        EXPECT_EQ(SshTunnel.Abandoned, 1);
    }
}

TEST_F(StrictKeyExchange, KexInitMustBeTheFirstPacket) {
    Feed(server.Packet(Cat({{2}, Str("first")})));
    nettest::StderrCapture capture;
    Feed(server.Packet(exchange.serverKexInit));
    EXPECT_TRUE(Shown(capture.Take(), "SSH: The server's KEXINIT was not its first packet"));
    EXPECT_EQ(SshTunnel.Abandoned, 1);
    EXPECT_TRUE(ClientBytes().empty());
}

TEST_F(KeyExchange, WithoutStrictExchangeSequenceNumbersRunOn) {
    // The server does not name strict exchange: an IGNORE before its KEXINIT is fine and the
    // numbers are never reset.
    Remember(*exchange.hostKey);
    Identify();
    Feed(server.Packet(Cat({{2}, Str("first")})));
    ASSERT_EQ(ExchangeUpToReply(), std::vector<Bytes>{Bytes{21}});
    EXPECT_EQ(SshTunnel.SendSequence, 3u);
    ServerNewKeys();
    EXPECT_EQ(SshTunnel.ReceiveSequence, 4u);
    EXPECT_EQ(SshTunnel.Abandoned, 0);
}

TEST_F(KeyExchange, NewKeysWithoutAnExchangeAbandons) {
    Identify();
    Feed(server.Packet({21}));
    EXPECT_EQ(SshTunnel.Abandoned, 1);
    EXPECT_TRUE(Sent().empty());
    // Received bytes are discarded from then on.
    Feed(server.Packet(exchange.serverKexInit));
    EXPECT_TRUE(ClientBytes().empty());
}

TEST_F(KeyExchange, ServerStartedReKeyKeepsTheSessionAndTheChannel) {
    OpenChannel();
    Bytes sessionId(SshTunnel.SessionIdentifier, SshTunnel.SessionIdentifier + 20);
    uint32_t sendBefore = SshTunnel.SendSequence, receiveBefore = SshTunnel.ReceiveSequence;

    std::vector<Bytes> reply = ExchangeUpToReply();
    ASSERT_EQ(reply, std::vector<Bytes>{Bytes{21}});
    EXPECT_NE(exchange.h, exchange.sessionId);
    // RFB bytes sent now wait for the server's NEWKEYS.
    const Bytes held = Text("held back");
    SendChannelData(held.data(), int32_t(held.size()));
    EXPECT_TRUE(ClientBytes().empty());

    std::vector<Bytes> after = ServerNewKeys();
    // No second service request; the held bytes follow under the new keys.
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0], Cat({{94}, U32(kServerChannel), Str(held)}));
    EXPECT_EQ(Bytes(SshTunnel.SessionIdentifier, SshTunnel.SessionIdentifier + 20), sessionId);
    EXPECT_EQ(SshTunnel.SendSequence, sendBefore + 4); // KEXINIT, KEXDH_INIT, NEWKEYS, data
    EXPECT_EQ(SshTunnel.ReceiveSequence, receiveBefore + 3);

    // The channel keeps running under the new keys in both directions.
    Feed(server.Packet(ChannelData(Text("RFB 003.008\n"))));
    EXPECT_EQ(StandInHeld(), 12);
    const Bytes more = Text("after");
    SendChannelData(more.data(), int32_t(more.size()));
    EXPECT_EQ(Sent(), std::vector<Bytes>{Cat({{94}, U32(kServerChannel), Str(more)})});
}

TEST_F(KeyExchange, ReKeyWithAChangedHostKeyIsRefused) {
    OpenChannel();
    exchange.hostKey = &HostKey(1);
    EXPECT_TRUE(ExchangeUpToReply().empty());
    ASSERT_EQ(BoxesShown.size(), 1u);
    EXPECT_EQ(BoxesShown[0].rfind(u"Warning: The host key of the SSH server has changed", 0), 0u);
    EXPECT_EQ(SshTunnel.Abandoned, 1);
    EXPECT_TRUE(ServerNewKeys(false).empty());
    EXPECT_EQ(SshTunnel.Abandoned, 1);
}
