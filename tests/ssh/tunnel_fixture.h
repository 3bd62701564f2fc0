// The world of one tunnel test: a headless stage, the hook table bound to stand-ins of the
// services above the tunnel (an RFB machine, the sign-on dialog, the host-key question), a
// registry file of its own, the stored SSH settings, the tunnel's output captured, and the
// stand-in server driving the exchange. The session's tests run the same fixture in the whole
// session's world instead (ResetTunnelWorld).
#pragma once

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "net/net_test_support.h"
#include "platform/base/text.h"
#include "platform/dialog/dialog.h"
#include "platform/registry/registry.h"
#include "shell/hooks.h"
#include "ssh/agent_client.h"
#include "ssh/host_keys.h"
#include "ssh/known_hosts.h"
#include "ssh/packet_layer.h"
#include "ssh/sign_on_buffers.h"
#include "ssh/tunnel_state.h"
#include "ssh_test_support.h"
#include "surface/frame_surface.h"

namespace sshtest {

constexpr const char* kSshHost = "127.0.0.1";
constexpr int32_t kSshPort = 2222;
constexpr uint32_t kServerChannel = 0x01020304;

// What the stand-in user answers to the host-key question, and the boxes shown.
inline int32_t HostKeyAnswer = 1; // IDOK
inline std::vector<std::u16string> BoxesShown;
inline int32_t AnswerHostKeyBox(const char16_t* text, const char16_t* caption, uint32_t) {
    BoxesShown.push_back(std::u16string(caption) + u": " + text);
    return HostKeyAnswer;
}

// The RFB machine as the tunnel sees it through the hook table: it holds what it is given and,
// while it consumes, parses whole runs of empty framebuffer updates (4 bytes each) as the real
// one does; it gives the receive buffer back at once.
struct StandInRfb {
    bool consumes = false;
    Bytes held;
};
inline StandInRfb& Rfb() {
    static StandInRfb rfb;
    return rfb;
}
inline void DeliverToStandIn(const uint8_t* bytes, int32_t count, std::atomic<int32_t>& handoff) {
    Bytes& held = Rfb().held;
    held.insert(held.end(), bytes, bytes + count);
    if (Rfb().consumes) held.erase(held.begin(), held.begin() + long(held.size() / 4 * 4));
    handoff.store(1);
}
inline int32_t StandInHeld() {
    return int32_t(Rfb().held.size());
}

// The sign-on dialog's stand-in: each opening takes the next answer as the typed password and
// presses OK; with none left it is cancelled (a headless dialog nobody answers).
inline std::vector<std::string> SignOnAnswers;
inline int32_t AnswerSignOnStandIn() {
    if (SignOnAnswers.empty()) return 0;
    std::snprintf(SignOnPassword, kSignOnBufferSize, "%s", SignOnAnswers.front().c_str());
    SignOnAnswers.erase(SignOnAnswers.begin());
    return 1;
}

// The tunnel's world with the stand-ins bound, and the surface its status lines are drawn on.
inline void ResetStandInWorld() {
    static bool surface = false;
    nettest::ResetNetWorld();
    if (!surface) CreateSurface(nullptr, 800, 600);
    surface = true;
    Hooks = ServiceHookTable{};
    Hooks.routeToServer = [](const uint8_t*, int32_t) {};
    Hooks.deliverTunnelData = DeliverToStandIn;
    Hooks.tunnelDataHeld = StandInHeld;
    Hooks.askSshSignOn = AnswerSignOnStandIn;
    Rfb() = StandInRfb{};
    SignOnAnswers.clear();
}
// What each test starts from: the stand-ins' world, or (the session's tests) the whole session's.
inline void (*ResetTunnelWorld)() = ResetStandInWorld;

struct TunnelTest : ::testing::Test {
    PeerTransport server;
    PeerExchange exchange;
    std::string registryDir;
    std::string registryPath;

    void SetUp() override {
        ResetTunnelWorld();
        // A registry file of this test's own: ctest runs the tests of this program as parallel
        // processes, each of which would otherwise count from the same number.
        char dir[] = "/tmp/corvale-ssh-test-XXXXXX";
        registryDir = mkdtemp(dir) != nullptr ? dir : "/tmp";
        registryPath = registryDir + "/registry.reg";
        plat::RegUseFile(registryPath);
        Config.Ssh2 = 1;
        StoreCredentials(u"vnctest", u"vncpass123");
        std::snprintf(SessionState.Host, sizeof SessionState.Host, "%s", kSshHost);
        SessionState.Port = kSshPort;
        SshSendSinkForTest = CaptureClientBytes;
        Hooks.askHostKey = AnswerHostKeyBox;
        KnownHostsPathForTest = "/nonexistent/corvale-test/known_hosts"; // not the user's own file
        AgentSocketPathForTest = "/nonexistent/corvale-test/agent.sock"; // nor the user's agent
        HostKeyAnswer = 1;
        BoxesShown.clear();
        ClientBytes().clear();
        SetTunnelTarget("10.1.2.3", 5901);
        ResetTunnelIdentification();
    }

    void TearDown() override {
        SshSendSinkForTest = nullptr;
        KnownHostsPathForTest.clear();
        AgentSocketPathForTest.clear();
        plat::SetDialogOpenHook(nullptr);
        ResetTunnelIdentification();
        std::error_code ignored;
        if (registryDir != "/tmp") std::filesystem::remove_all(registryDir, ignored);
    }

    static void StoreCredentials(const char16_t* user, const char16_t* password) {
        plat::CopyToField(Config.Ssh2User, kSsh2UserCapacity, user);
        plat::CopyToField(Config.Ssh2Password, kPasswordCapacity, password);
        SealPassword(kSsh2PasswordName); // kept sealed, as after loading
    }

    static void Feed(const Bytes& bytes) { TunnelReceive(bytes.data(), int32_t(bytes.size())); }

    // The client's packets since the last call.
    std::vector<Bytes> Sent() {
        std::vector<Bytes> packets = server.Take(ClientBytes());
        ClientBytes().clear();
        EXPECT_TRUE(server.ClientStreamGood());
        return packets;
    }

    void Identify() {
        Feed(Text(exchange.serverIdentification + "\r\n"));
        EXPECT_EQ(ClientBytes(), Text("SSH-2.0-1.0.00\n"));
        ClientBytes().clear();
    }

    static void Remember(const DsaKey& key) {
        plat::HKey k = nullptr;
        ASSERT_EQ(plat::RegCreateKey(plat::RegRootLocalMachine(), kConfigKeyName, &k), plat::ERROR_SUCCESS);
        plat::RegSetValue(k, HostKeyValueName(kSshHost, kSshPort), plat::REG_BINARY, key.blob.data(),
                          uint32_t(key.blob.size()));
        plat::RegCloseKey(k);
    }

    // Server KEXINIT, the client's KEXINIT and KEXDH_INIT, the reply. Returns what the client
    // sent after the reply (NEWKEYS when the exchange succeeded).
    std::vector<Bytes> ExchangeUpToReply(const BIGNUM* fOverride = nullptr, bool badSignature = false) {
        Feed(server.Packet(exchange.serverKexInit));
        std::vector<Bytes> sent = Sent();
        EXPECT_EQ(sent.size(), 2u);
        if (sent.size() != 2) return {};
        EXPECT_EQ(sent[0][0], 20);
        EXPECT_EQ(sent[1][0], 30);
        clientKexInit = sent[0];
        Feed(server.Packet(exchange.Reply(sent[0], sent[1], fOverride, badSignature)));
        return Sent();
    }

    // The server's NEWKEYS (the server's keys switch after it), and what the client sends then,
    // read with the client's new keys when it has sent its own NEWKEYS.
    std::vector<Bytes> ServerNewKeys(bool clientSentNewKeys = true) {
        Bytes newKeys = server.Packet({21});
        server.StartSending(exchange.ServerToClient());
        if (clientSentNewKeys) server.StartReceiving(exchange.ClientToServer());
        Feed(newKeys);
        return Sent();
    }

    // A whole first exchange with the key remembered; the client's service request.
    void Connect() {
        Remember(*exchange.hostKey);
        Identify();
        std::vector<Bytes> reply = ExchangeUpToReply();
        ASSERT_EQ(reply, std::vector<Bytes>{Bytes{21}});
        std::vector<Bytes> after = ServerNewKeys();
        ASSERT_EQ(after, std::vector<Bytes>{Cat({{5}, Str("ssh-userauth")})});
    }

    // Connect and sign on with the stored credentials: the client's CHANNEL_OPEN is out.
    void SignOn() {
        Connect();
        Feed(server.Packet(Cat({{6}, Str("ssh-userauth")})));
        ASSERT_EQ(Sent().size(), 1u); // USERAUTH_REQUEST
        Feed(server.Packet({52}));
        ASSERT_EQ(Sent().size(), 1u); // CHANNEL_OPEN
    }

    // Sign on and get the channel confirmed.
    void OpenChannel() {
        SignOn();
        Feed(server.Packet(Cat({{91}, U32(27), U32(kServerChannel), U32(2097152), U32(32768)})));
        ASSERT_TRUE(Sent().empty());
        ASSERT_EQ(SshTunnel.ChannelOpen, 1);
    }

    Bytes clientKexInit;
};

inline Bytes ChannelData(const Bytes& data, uint32_t channel = 27) {
    return Cat({{94}, U32(channel), Str(data)});
}

} // namespace sshtest
