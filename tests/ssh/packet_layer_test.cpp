// The packet layer: the client's packets (padding, sequence numbers, MAC and encryption checked by
// the stand-in server), and reassembly of the server's packets from chunks of every size, with
// the length limits, MAC failures and a NEWKEYS in the middle of a chunk.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>

#include "tunnel_fixture.h"

using namespace sshtest;

namespace {

struct PacketLayer : TunnelTest {
    DirectionKeys toServer{Bytes(24, 0x11), Bytes(8, 0x22), Bytes(20, 0x33)};
    DirectionKeys toClient{Bytes(24, 0x44), Bytes(8, 0x55), Bytes(20, 0x66)};

    // Keys in force as after a first exchange, and an open channel.
    void Protect() {
        TripleDesCbc.SetClientToServerKey(toServer.key.data());
        TripleDesCbc.SetClientToServerIv(toServer.iv.data());
        TripleDesCbc.SetServerToClientKey(toClient.key.data());
        TripleDesCbc.SetServerToClientIv(toClient.iv.data());
        HmacSha1Mac.SetClientToServerKey(toServer.mac.data());
        HmacSha1Mac.SetServerToClientKey(toClient.mac.data());
        SshTunnel.Protection = &TripleDesCbc;
        SshTunnel.FirstExchangePending = 0;
        SshTunnel.ChannelOpen = 1;
        SshTunnel.ServerChannel = kServerChannel;
        SshTunnel.LocalWindow = kChannelWindow;
        server.StartSending(toClient);
        server.StartReceiving(toServer);
    }

    // A new connection: identification done, keys in force, the RFB buffer empty.
    void Restart(bool protect = true) {
        ResetTunnelIdentification();
        Rfb() = StandInRfb{};
        server.Reset();
        ClientBytes().clear();
        Identify();
        if (protect) Protect();
    }

    static Bytes RfbBytes() { return Rfb().held; }

    // Sends one client packet with this payload; returns the bytes as they went out.
    static Bytes SendPayload(const Bytes& payload) {
        ClientBytes().clear();
        StartPacket(payload[0], int32_t(payload.size()));
        std::copy(payload.begin(), payload.end(), SshTunnel.Outgoing + kPayloadStart);
        SendPacket();
        return ClientBytes();
    }
};

Bytes Pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i * 7);
    return b;
}

} // namespace

TEST_F(PacketLayer, PaddingMakesWholeBlocksOfFourToElevenBytes) {
    Identify();
    for (int32_t length = 1; length <= 80; ++length) {
        SCOPED_TRACE(length);
        Bytes wire = SendPayload(Pattern(size_t(length), 1));
        int32_t expected = 8 - (length + 5) % 8;
        if (expected < 4) expected += 8;
        ASSERT_GE(wire.size(), 5u);
        EXPECT_EQ(wire[4], expected);
        EXPECT_EQ(wire.size(), size_t(length + expected + 5));
        EXPECT_EQ(wire.size() % 8, 0u);
        EXPECT_GE(wire.size(), 16u);
        EXPECT_EQ(server.Take(wire), std::vector<Bytes>{Pattern(size_t(length), 1)});
    }
    EXPECT_EQ(SshTunnel.SendSequence, 80u);
}

TEST_F(PacketLayer, PaddingExamples) {
    Identify();
    Bytes wire = SendPayload(Pattern(24, 3)); // (24 + 5) mod 8 = 5: 3 is below 4, so 11
    EXPECT_EQ(wire.size(), 40u);
    EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 5), Cat({U32(36), {11}}));
    wire = SendPayload({21}); // NEWKEYS
    EXPECT_EQ(wire.size(), 16u);
    EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 5), Cat({U32(12), {10}}));
}

TEST_F(PacketLayer, PaddingIsRandom) {
    Identify();
    Bytes a = SendPayload({2, 0, 0, 0, 0});
    Bytes b = SendPayload({2, 0, 0, 0, 0});
    ASSERT_EQ(a.size(), b.size());
    EXPECT_NE(a, b);
}

TEST_F(PacketLayer, ProtectedPacketsCarryAMacAndAreEncrypted) {
    Restart();
    for (int32_t length = 1; length <= 40; ++length) {
        SCOPED_TRACE(length);
        Bytes payload = Pattern(size_t(length), uint8_t(length));
        Bytes wire = SendPayload(payload);
        EXPECT_EQ((wire.size() - 20) % 8, 0u);
        if (length >= 4) { // no payload in clear
            EXPECT_EQ(std::search(wire.begin(), wire.end(), payload.begin(), payload.end()), wire.end());
        }
        EXPECT_EQ(server.Take(wire), std::vector<Bytes>{payload});
        EXPECT_TRUE(server.ClientStreamGood());
    }
}

TEST_F(PacketLayer, PacketsThatCannotGoOutAreNotSent) {
    // Before the identification exchange nothing is sent.
    EXPECT_TRUE(SendPayload({2, 1}).empty());
    Identify();
    StartPacket(2, 0);
    SendPacket();
    StartPacket(2, kMaxOutgoingPayload + 1);
    SendPacket();
    EXPECT_TRUE(ClientBytes().empty());
    StartPacket(2, kMaxOutgoingPayload);
    SendPacket();
    EXPECT_EQ(ClientBytes().size(), size_t(kMaxOutgoingPayload + 7 + 5)); // (65500 + 5) mod 8 = 1
    FinishAndSendPacket(2, -1);                                           // a field did not fit
    EXPECT_EQ(SshTunnel.SendSequence, 1u);
    // After the tunnel is abandoned nothing goes out (it would be in clear).
    AbandonTunnel(u"SSH: test");
    EXPECT_TRUE(SendPayload({2, 1}).empty());
}

TEST_F(PacketLayer, KexInitRightBehindTheIdentificationLineIsProcessed) {
    Remember(*exchange.hostKey);
    Feed(Cat({Text(exchange.serverIdentification + "\r\n"), server.Packet(exchange.serverKexInit)}));
    Bytes& out = ClientBytes();
    Bytes identification = Text("SSH-2.0-1.0.00\n");
    ASSERT_GE(out.size(), identification.size());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + long(identification.size())), identification);
    out.erase(out.begin(), out.begin() + long(identification.size()));
    std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 2u); // KEXINIT and KEXDH_INIT
    EXPECT_EQ(SshTunnel.ReceiveSequence, 1u);
    Feed(server.Packet(exchange.Reply(sent[0], sent[1])));
    EXPECT_EQ(Sent(), std::vector<Bytes>{Bytes{21}});
}

TEST_F(PacketLayer, IdentificationLineInPiecesAfterOtherLines) {
    // Lines before the identification that do not start with "SSH-" are skipped; the line
    // itself comes in three pieces, the last one with the server's KEXINIT behind it.
    Remember(*exchange.hostKey);
    const std::string line = exchange.serverIdentification + "\r\n";
    Feed(Text("Welcome, visitor\r\nSSH is not"));
    Feed(Text(" here yet\r\n" + line.substr(0, 5)));
    EXPECT_TRUE(ClientBytes().empty()); // nothing before the server's identification
    Feed(Text(line.substr(5, 7)));
    EXPECT_TRUE(ClientBytes().empty());
    Feed(Cat({Text(line.substr(12)), server.Packet(exchange.serverKexInit)}));
    Bytes identification = Text("SSH-2.0-1.0.00\n");
    Bytes& out = ClientBytes();
    ASSERT_GE(out.size(), identification.size());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + long(identification.size())), identification);
    out.erase(out.begin(), out.begin() + long(identification.size()));
    std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    // The exchange only succeeds when V_S is the line without CR and LF.
    Feed(server.Packet(exchange.Reply(sent[0], sent[1])));
    EXPECT_EQ(Sent(), std::vector<Bytes>{Bytes{21}});
}

TEST_F(PacketLayer, IdentificationLineOverTheLimitGivesUp) {
    // 253 bytes and CR LF make 255: still a line. One more is too long. Other lines may be
    // longer (they are skipped), but not without end.
    const std::string fits = "SSH-2.0-" + std::string(245, 'v');
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        bool identified;
        const char* line;
    };
    const Case cases[] = {
        {"255 bytes", {fits + "\r\n"}, true, nullptr},
        {"256 bytes", {fits + "w", "\r\n"}, false, "SSH: The server's identification line is too long"},
        {"a long other line first", {std::string(1000, 'b') + "\r\n", fits + "\r\n"}, true, nullptr},
        {"other lines without end",
         {std::string(70000, 'b')},
         false,
         "SSH: No identification from the server"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTunnelIdentification();
        ClientBytes().clear();
        nettest::StderrCapture capture;
        for (const std::string& chunk : c.chunks) Feed(Text(chunk));
        EXPECT_EQ(SshTunnel.IdentificationDone, c.identified ? 1 : 0);
        EXPECT_EQ(SshTunnel.Abandoned, c.identified ? 0 : 1);
        EXPECT_EQ(ClientBytes().empty(), !c.identified);
        std::vector<std::string> lines = nettest::Lines(capture.Take());
        if (c.line) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end());
        }
    }
}

TEST_F(PacketLayer, IdentificationEndsAtTheFirstLineBreak) {
    // The exchange only succeeds when V_S is what the server hashed: the text before CR or LF.
    // A line without its LF waits for it.
    for (const char* ending : {"\r\n", "\n", "\r", ""}) {
        SCOPED_TRACE(testing::PrintToString(ending));
        ResetTunnelIdentification();
        server.Reset();
        exchange.sessionId.clear();
        Remember(*exchange.hostKey);
        Feed(Text(exchange.serverIdentification + ending));
        if (std::string(ending).find('\n') == std::string::npos) {
            EXPECT_TRUE(ClientBytes().empty());
            Feed(Text("\n"));
        }
        EXPECT_EQ(ClientBytes(), Text("SSH-2.0-1.0.00\n"));
        ClientBytes().clear();
        EXPECT_EQ(ExchangeUpToReply(), std::vector<Bytes>{Bytes{21}});
    }
}

TEST_F(PacketLayer, SeveralPacketsInOneChunk) {
    Restart();
    Bytes chunk, expected;
    for (size_t n : {1u, 100u, 3999u, 17u, 4000u}) {
        Bytes data = Pattern(n, uint8_t(n));
        chunk = Cat({chunk, server.Packet(ChannelData(data))});
        expected = Cat({expected, data});
    }
    Feed(chunk);
    EXPECT_EQ(RfbBytes(), expected);
    EXPECT_EQ(SshTunnel.ReceiveSequence, 5u);
    EXPECT_EQ(SshTunnel.BufferedCount, 0);
}

TEST_F(PacketLayer, PacketsSplitAtEveryByte) {
    // Three protected packets (one of them not dispatched to the RFB side), cut once at every
    // offset, and fed one byte at a time: the same bytes reach the RFB side each time.
    auto stream = [this](Bytes& expected) {
        Bytes a = Pattern(40, 1), b = Pattern(9, 2);
        expected = Cat({a, b});
        return Cat({server.Packet(ChannelData(a)), server.Packet(Cat({{2}, Str("ignored")})),
                    server.Packet(ChannelData(b))});
    };
    Restart();
    Bytes expected;
    const Bytes whole = stream(expected);
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        Restart();
        Bytes bytes = stream(expected);
        Feed(Bytes(bytes.begin(), bytes.begin() + long(cut)));
        Feed(Bytes(bytes.begin() + long(cut), bytes.end()));
        EXPECT_EQ(RfbBytes(), expected);
        EXPECT_EQ(SshTunnel.ReceiveSequence, 3u);
    }
    Restart();
    Bytes bytes = stream(expected);
    for (uint8_t b : bytes) Feed({b});
    EXPECT_EQ(RfbBytes(), expected);
}

TEST_F(PacketLayer, FirstBlockIsDecryptedOnceEightBytesAreThere) {
    Restart();
    Bytes data = Pattern(30, 9);
    Bytes packet = server.Packet(ChannelData(data));
    Feed(Bytes(packet.begin(), packet.begin() + 5));
    EXPECT_EQ(SshTunnel.FirstBlockDecrypted, 0);
    EXPECT_EQ(SshTunnel.BufferedCount, 5);
    Feed(Bytes(packet.begin() + 5, packet.begin() + 8));
    EXPECT_EQ(SshTunnel.FirstBlockDecrypted, 1);
    Feed(Bytes(packet.begin() + 8, packet.end() - 1));
    EXPECT_EQ(SshTunnel.FirstBlockDecrypted, 1); // not decrypted again
    EXPECT_EQ(StandInHeld(), 0);
    Feed(Bytes(packet.end() - 1, packet.end()));
    EXPECT_EQ(RfbBytes(), data);
    EXPECT_EQ(SshTunnel.FirstBlockDecrypted, 0);
}

// Every damaged packet ends the tunnel the same way: one status line, the buffer emptied, the
// connection given up, and nothing after it reaches the RFB side.
TEST_F(PacketLayer, DamagedPacketsEndTheTunnel) {
    struct Case {
        const char* name;
        bool protect;
        std::function<Bytes(PeerTransport&)> packet;
    };
    auto withLength = [](uint32_t length) {
        return [length](PeerTransport& s) { return s.Raw(Cat({U32(length), {4, 2, 0, 0}})); };
    };
    const Case cases[] = {
        {"MAC does not verify", true,
         [](PeerTransport& s) { return s.PacketWithBadMac(ChannelData(Text("x"))); }},
        {"negative length", true, withLength(0x80000000u)},
        {"all ones", true, withLength(0xFFFFFFFFu)},
        {"longer than the buffer", true, withLength(65536)},
        {"too long with the MAC", true, withLength(65516)},
        {"not whole blocks", true, withLength(21)},
        {"too short", true, withLength(4)},
        {"clear: negative length", false, withLength(0x80000000u)},
        {"clear: 65535", false, withLength(65535)},
        {"clear: 65531", false, withLength(65531)},
        {"clear: not whole blocks", false, withLength(65530)},
        {"clear: too short", false, withLength(0)},
        {"clear: padding below 4", false,
         [](PeerTransport& s) { return s.Packet(ChannelData(Text("abcdefg")), 3); }},
        {"clear: no message number", false, [](PeerTransport& s) { return s.Packet(Bytes{}, 11); }},
        {"padding below 4", true, [](PeerTransport& s) { return s.Packet(ChannelData(Text("abcdefg")), 3); }},
        {"padding fills the packet", true, [](PeerTransport& s) { return s.Packet(Bytes{}, 11); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart(c.protect);
        nettest::StderrCapture capture;
        Bytes before = server.Packet(c.protect ? ChannelData(Text("before ")) : Cat({{2}, Str("ignored")}));
        Bytes bad = c.packet(server);
        Bytes after = server.Packet(ChannelData(Text("after")));
        Feed(Cat({before, bad, after}));
        EXPECT_EQ(SshTunnel.Abandoned, 1);
        EXPECT_EQ(SshTunnel.BufferedCount, 0);
        EXPECT_EQ(SshTunnel.Protection, nullptr);
        EXPECT_EQ(RfbBytes(), c.protect ? Text("before ") : Bytes{});
        Feed(server.Packet(ChannelData(Text("later"))));
        EXPECT_EQ(SshTunnel.BufferedCount, 0);
        EXPECT_EQ(RfbBytes(), c.protect ? Text("before ") : Bytes{});
        EXPECT_TRUE(ClientBytes().empty()); // nothing goes out after it
        std::vector<std::string> lines = nettest::Lines(capture.Take());
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "SSH: Damaged packet from the server"), 1);
    }
}

TEST_F(PacketLayer, BadLengthsAreJudgedOnTheFirstBlock) {
    // Whatever is wrong with the length, the tunnel ends when the eighth byte arrives, not before
    // and not later.
    for (uint32_t length : {0x80000000u, 0xFFFFFFFFu, 65536u, 65516u, 21u, 4u}) {
        SCOPED_TRACE(length);
        Restart();
        Bytes block = server.Raw(Cat({U32(length), {4, 94, 0, 0}}));
        Feed(Bytes(block.begin(), block.begin() + 7));
        EXPECT_EQ(SshTunnel.Abandoned, 0);
        Feed(Bytes(block.begin() + 7, block.end()));
        EXPECT_EQ(SshTunnel.Abandoned, 1);
    }
}

TEST_F(PacketLayer, NewKeysInTheMiddleOfAChunk) {
    Remember(*exchange.hostKey);
    Identify();
    Feed(server.Packet(exchange.serverKexInit));
    std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    // One chunk: the reply and NEWKEYS in clear, then SERVICE_ACCEPT under the new keys.
    Bytes chunk = server.Packet(exchange.Reply(sent[0], sent[1]));
    chunk = Cat({chunk, server.Packet({21})});
    server.StartSending(exchange.ServerToClient());
    chunk = Cat({chunk, server.Packet(Cat({{6}, Str("ssh-userauth")}))});
    server.ReceiveAfterNewKeys(exchange.ClientToServer());
    Feed(chunk);
    // NEWKEYS in clear, then the service request and, on SERVICE_ACCEPT, the password request
    // under the new keys.
    std::vector<Bytes> out = Sent();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], Bytes{21});
    EXPECT_EQ(out[1], Cat({{5}, Str("ssh-userauth")}));
    EXPECT_EQ(out[2][0], 50);
    EXPECT_EQ(SshTunnel.ReceiveSequence, 4u);
    EXPECT_EQ(SshTunnel.SendSequence, 5u);
}

TEST_F(PacketLayer, LargestPacketsAreProcessed) {
    // In clear, 65,528 bytes (the largest whole number of blocks the buffer holds); under
    // protection 65,512 bytes and the MAC.
    for (bool protect : {false, true}) {
        SCOPED_TRACE(protect);
        Restart(protect);
        int32_t total = protect ? 65512 : 65528;
        Bytes ignore = Cat({{2}, Str(Bytes(size_t(total - 4 - 1 - 4 - 1 - 4), 0x61))});
        Bytes packet = server.Packet(ignore, 4);
        ASSERT_EQ(packet.size(), size_t(total + (protect ? 20 : 0)));
        Feed(packet);
        EXPECT_EQ(SshTunnel.ReceiveSequence, 1u);
        EXPECT_EQ(SshTunnel.Abandoned, 0);
    }
}

TEST_F(PacketLayer, ChunksLargerThanTheReassemblyBufferArriveWhole) {
    Restart();
    Bytes chunk, expected;
    for (int i = 0; i < 40; ++i) {
        Bytes data = Pattern(3990, uint8_t(i));
        chunk = Cat({chunk, server.Packet(ChannelData(data))});
        expected = Cat({expected, data});
    }
    ASSERT_GT(chunk.size(), 2u * 65535u);
    // A partial packet is already buffered when the large chunk comes.
    Feed(Bytes(chunk.begin(), chunk.begin() + 1000));
    Feed(Bytes(chunk.begin() + 1000, chunk.end()));
    EXPECT_EQ(RfbBytes(), expected);
    EXPECT_EQ(SshTunnel.ReceiveSequence, 40u);
}

TEST_F(PacketLayer, AbandonedTunnelDiscardsEverything) {
    Restart();
    Bytes a = server.Packet({97}); // CHANNEL_CLOSE
    Bytes b = server.Packet(ChannelData(Text("late")));
    Feed(Cat({a, b}));
    EXPECT_EQ(SshTunnel.Abandoned, 1);
    EXPECT_EQ(SshTunnel.BufferedCount, 0);
    EXPECT_EQ(StandInHeld(), 0);
    Feed(server.Packet(ChannelData(Text("later"))));
    EXPECT_EQ(SshTunnel.BufferedCount, 0);
    EXPECT_EQ(SshTunnel.ReceiveSequence, 1u);
}
