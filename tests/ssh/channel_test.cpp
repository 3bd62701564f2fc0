// The direct-tcpip channel: CHANNEL_OPEN, data both ways between the server and the RFB machine,
// the window arithmetic (with a server that overruns it), closing.
#include <gtest/gtest.h>

#include <algorithm>

#include "net/send.h"
#include "ssh/channel.h"
#include "tunnel_fixture.h"

using namespace sshtest;

namespace {

struct ChannelTest : TunnelTest {
    // The client's WINDOW_ADJUST, and the server's.
    static Bytes Adjust(uint32_t bytes) { return Cat({{93}, U32(kServerChannel), U32(bytes)}); }
    static Bytes ServerAdjust(uint32_t bytes) { return Cat({{93}, U32(27), U32(bytes)}); }
    // Data of n bytes from the server; what the client sent in answer.
    std::vector<Bytes> Data(size_t n, uint8_t type = 0, uint8_t fill = 0x20) {
        Bytes data(n, fill);
        Feed(server.Packet(type ? Cat({{95}, U32(27), U32(type), Str(data)}) : ChannelData(data)));
        return Sent();
    }
};

Bytes OpenRequest(const std::string& host, uint32_t port, const std::string& originator) {
    return Cat({{90},
                Str("direct-tcpip"),
                U32(27),
                U32(2097152), // receive window, 2 MiB
                U32(32768),   // largest data packet
                Str(host),
                U32(port),
                Str(originator),
                U32(5959)});
}

} // namespace

TEST_F(ChannelTest, OpenNamesTheTargetAndTheOriginator) {
    Connect();
    Feed(server.Packet(Cat({{6}, Str("ssh-userauth")})));
    Sent();
    Feed(server.Packet({52}));
    char originator[40];
    OriginatorAddress(originator, sizeof originator);
    EXPECT_NE(std::string(originator), "");
    EXPECT_EQ(Sent(), std::vector<Bytes>{OpenRequest("10.1.2.3", 5901, originator)});
    EXPECT_EQ(SshTunnel.ChannelOpen, 0); // until the server confirms
}

TEST_F(ChannelTest, TargetHostOf254BytesOrMoreIsSentEmpty) {
    const std::string fits(253, 'h'), tooLong(254, 'h');
    SetTunnelTarget(fits.c_str(), 5900);
    EXPECT_EQ(std::string(SshTunnel.TargetHost), fits);
    SetTunnelTarget(tooLong.c_str(), 5900);
    EXPECT_EQ(std::string(SshTunnel.TargetHost), "");
    EXPECT_EQ(SshTunnel.TargetPort, 5900);
}

TEST_F(ChannelTest, ServerChannelNumberIsUsedAsItIs) {
    Connect();
    Feed(server.Packet(Cat({{6}, Str("ssh-userauth")})));
    Feed(server.Packet({52}));
    Sent();
    Feed(server.Packet(Cat({{91}, U32(27), U32(0xFFFFFFFFu), U32(1000), U32(1000)})));
    const Bytes b = Text("x");
    SendChannelData(b.data(), 1);
    EXPECT_EQ(Sent(), std::vector<Bytes>{Cat({{94}, U32(0xFFFFFFFFu), Str(b)})});
}

// How the receive window is charged and granted back: by what the RFB machine has consumed, in
// steps of at least a quarter window. "consumes": the RFB machine parses every byte (empty
// updates); "holds": it keeps them unparsed.
struct WindowCase {
    const char* name;
    bool consumes;
    int32_t startWindow; // what the server may still send before the data
    std::vector<size_t> packets;
    std::vector<uint32_t> adjustments; // WINDOW_ADJUST amounts sent after the last packet
    int32_t windowAfter;
};

constexpr size_t kPiece = 32768;
constexpr int32_t kW = kChannelWindow;
const WindowCase kWindowCases[] = {
    {"ConsumedBelowAStep", true, kW, std::vector<size_t>(15, kPiece), {}, kW - 15 * 32768},
    {"ConsumedAStep", true, kW, std::vector<size_t>(16, kPiece), {524288}, kW},
    {"HeldIsNotGranted", false, kW, std::vector<size_t>(9, kPiece), {}, kW - 9 * 32768},
    {"AnUpdateThatUsesTheWindowUp", true, 4, {4}, {uint32_t(kW)}, kW},
};

struct ChannelWindowTest : ChannelTest, ::testing::WithParamInterface<WindowCase> {};

TEST_P(ChannelWindowTest, GrantedBackAsTheRfbMachineConsumes) {
    const WindowCase& c = GetParam();
    OpenChannel();
    Rfb().consumes = c.consumes;
    SshTunnel.LocalWindow = c.startWindow;
    std::vector<Bytes> sent;
    for (size_t i = 0; i < c.packets.size(); ++i) {
        // Runs of empty framebuffer updates (4 zero bytes each) are consumed whole.
        sent = Data(c.packets[i], 0, 0);
        if (i + 1 < c.packets.size()) {
            EXPECT_TRUE(sent.empty()) << "after packet " << i;
        }
    }
    std::vector<Bytes> expected;
    for (uint32_t a : c.adjustments) expected.push_back(Adjust(a));
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(SshTunnel.LocalWindow, c.windowAfter);
    if (c.consumes) {
        EXPECT_EQ(StandInHeld(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ChannelWindowTest, ::testing::ValuesIn(kWindowCases),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

TEST_F(ChannelTest, ExtendedDataCountsLikeData) {
    OpenChannel();
    Rfb().consumes = true;
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(Data(32768, 1, 0).empty());
    EXPECT_EQ(Data(32768, 2, 0), std::vector<Bytes>{Adjust(524288)});
}

TEST_F(ChannelTest, GrantWaitsForHeldBytesToBeConsumed) {
    OpenChannel();
    Rfb().consumes = true;
    // An update header cut after 3 bytes is held until its fourth byte comes.
    Feed(server.Packet(ChannelData(Bytes{0, 0, 0})));
    EXPECT_EQ(StandInHeld(), 3);
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(Data(32768, 0, 0).empty());
    // 15 * 32768 + 3 bytes arrived; the 3 held bytes were consumed with the first piece.
    EXPECT_EQ(Data(32768 - 3, 0, 0), std::vector<Bytes>{Adjust(524288)});
    EXPECT_EQ(SshTunnel.LocalWindow, kChannelWindow);
}

// Data the viewer never allowed closes the channel and ends the session; none of it reaches the
// RFB side.
TEST_F(ChannelTest, DataTheViewerDidNotAllowClosesTheChannel) {
    struct Case {
        const char* name;
        bool confirmed;
        int32_t window; // the local window before the data
        Bytes message;
        const char* line;
    };
    const Case cases[] = {
        {"another channel", true, kChannelWindow, ChannelData(Bytes(10, 1), 28),
         "SSH: Channel data for an unknown channel"},
        {"extended data for another channel", true, kChannelWindow,
         Cat({{95}, U32(0), U32(1), Str(Bytes(10, 1))}), "SSH: Channel data for an unknown channel"},
        {"before the confirmation", false, kChannelWindow, ChannelData(Bytes(10, 1)),
         "SSH: Channel data before the channel was open"},
        {"over the maximum packet", true, kChannelWindow, ChannelData(Bytes(32769, 1)),
         "SSH: Channel data packet too large"},
        {"more than the window", true, 100, ChannelData(Bytes(101, 1)),
         "SSH: The server sent more than the channel window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTunnelIdentification();
        server.Reset();
        exchange.sessionId.clear();
        ClientBytes().clear();
        Rfb() = StandInRfb{};
        if (c.confirmed) {
            OpenChannel();
        } else {
            Connect();
            Feed(server.Packet(Cat({{6}, Str("ssh-userauth")})));
            Feed(server.Packet({52}));
            Sent();
        }
        SshTunnel.LocalWindow = c.window;
        nettest::StderrCapture capture;
        Feed(Cat({server.Packet(c.message), server.Packet(ChannelData(Text("later")))}));
        std::vector<std::string> lines = nettest::Lines(capture.Take());
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end());
        EXPECT_EQ(SshTunnel.Abandoned, 1);
        EXPECT_EQ(StandInHeld(), 0);
        // CHANNEL_CLOSE when the server has a number for the channel.
        std::vector<Bytes> expected;
        if (c.confirmed) expected.push_back(Cat({{97}, U32(kServerChannel)}));
        EXPECT_EQ(Sent(), expected);
    }
}

TEST_F(ChannelTest, DataRunningPastThePayloadIsIgnored) {
    OpenChannel();
    Feed(server.Packet(Cat({{94}, U32(27), U32(10), Text("short")})));
    Feed(server.Packet(Cat({{95}, U32(27)})));
    EXPECT_EQ(StandInHeld(), 0);
    EXPECT_EQ(SshTunnel.LocalWindow, kChannelWindow);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ChannelTest, NothingIsSentBeforeTheChannelIsConfirmedOrAfterItCloses) {
    const Bytes key = {4, 1, 0, 0, 0, 0, 0, 0x61};
    SendChannelData(key.data(), int32_t(key.size())); // before the identification exchange
    Connect();
    SendChannelData(key.data(), int32_t(key.size())); // keys, but no channel yet
    EXPECT_TRUE(Sent().empty());
    Feed(server.Packet(Cat({{6}, Str("ssh-userauth")})));
    Feed(server.Packet({52}));
    Feed(server.Packet(Cat({{91}, U32(27), U32(kServerChannel), U32(0), U32(0)})));
    Sent();
    Feed(server.Packet(Cat({{97}, U32(27)}))); // CHANNEL_CLOSE
    EXPECT_EQ(SshTunnel.Abandoned, 1);
    SendChannelData(key.data(), int32_t(key.size()));
    EXPECT_TRUE(ClientBytes().empty());
}

TEST_F(ChannelTest, ChannelFailureAbandonsAndStrayOpenFailuresAreIgnored) {
    OpenChannel();
    // An open failure once the channel is open, or for another channel, answers nothing of ours.
    Feed(server.Packet(Cat({{92}, U32(27), U32(1), Str("no"), Str("")})));
    Feed(server.Packet(Cat({{92}, U32(28), U32(1), Str("no"), Str("")})));
    Feed(server.Packet(Cat({{96}, U32(27)}))); // EOF
    EXPECT_EQ(SshTunnel.Abandoned, 0);
    Feed(server.Packet({100}));
    EXPECT_EQ(SshTunnel.Abandoned, 1);
    EXPECT_TRUE(Sent().empty());
}

struct OpenFailureCase {
    const char* name;
    Bytes payload;
    int32_t abandoned;
};
const OpenFailureCase kOpenFailureCases[] = {
    {"WithAReason", Cat({{92}, U32(27), U32(2), Str("connect failed"), Str("")}), 1},
    {"DescriptionCutShort", Cat({{92}, U32(27), U32(1), U32(40)}), 1},
    {"AnotherChannels", Cat({{92}, U32(28), U32(2), Str("no"), Str("")}), 0},
    {"NoReasonCode", Cat({{92}, U32(27)}), 0},
};
struct OpenFailureTest : ChannelTest, ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(OpenFailureTest, OursGivesTheTunnelUpBeforeTheConfirmation) {
    SignOn();
    Feed(server.Packet(GetParam().payload));
    EXPECT_EQ(SshTunnel.Abandoned, GetParam().abandoned);
    EXPECT_TRUE(Sent().empty()); // no CHANNEL_CLOSE: the server has no number for it
}
INSTANTIATE_TEST_SUITE_P(Cases, OpenFailureTest, ::testing::ValuesIn(kOpenFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChannelTest, LargeMessagesAreCutAtTheServersMaximumPacket) {
    OpenChannel(); // maximum packet 32768
    Bytes big(70000, 0x42);
    SendChannelData(big.data(), int32_t(big.size()));
    std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], Cat({{94}, U32(kServerChannel), Str(Bytes(32768, 0x42))}));
    EXPECT_EQ(sent[1], sent[0]);
    EXPECT_EQ(sent[2], Cat({{94}, U32(kServerChannel), Str(Bytes(70000 - 2 * 32768, 0x42))}));
    EXPECT_EQ(SshTunnel.ServerWindow, 2097152 - 70000);
}

// The server's window and maximum packet bound what goes out; the rest waits for its
// WINDOW_ADJUST, in order.
TEST_F(ChannelTest, ServerWindowIsRespected) {
    Connect();
    Feed(server.Packet(Cat({{6}, Str("ssh-userauth")})));
    Feed(server.Packet({52}));
    Sent();
    Feed(server.Packet(Cat({{91}, U32(27), U32(kServerChannel), U32(100), U32(30)})));
    EXPECT_TRUE(Sent().empty());
    Bytes message(250);
    for (size_t i = 0; i < message.size(); ++i) message[i] = uint8_t(i);
    SendChannelData(message.data(), int32_t(message.size()));
    auto pieces = [](const std::vector<Bytes>& sent, size_t* total) {
        std::vector<size_t> sizes;
        for (const Bytes& p : sent) {
            EXPECT_EQ(p[0], 94);
            sizes.push_back(p.size() - 9);
            *total += p.size() - 9;
        }
        return sizes;
    };
    size_t total = 0;
    EXPECT_EQ(pieces(Sent(), &total), (std::vector<size_t>{30, 30, 30, 10}));
    EXPECT_EQ(SshTunnel.ServerWindow, 0);
    // A message behind held bytes waits behind them.
    const Bytes key = {4, 1, 0, 0, 0, 0, 0, 0x61};
    SendChannelData(key.data(), int32_t(key.size()));
    EXPECT_TRUE(Sent().empty());
    Feed(server.Packet(ServerAdjust(60)));
    EXPECT_EQ(pieces(Sent(), &total), (std::vector<size_t>{30, 30}));
    Feed(server.Packet(ServerAdjust(1000)));
    std::vector<Bytes> last = Sent();
    EXPECT_EQ(pieces(last, &total), (std::vector<size_t>{30, 30, 30, 8}));
    EXPECT_EQ(total, 258u);
    EXPECT_EQ(Bytes(last.back().begin() + 9, last.back().end()), key);
    EXPECT_EQ(SshTunnel.ServerWindow, 1160 - 258);
    EXPECT_EQ(SshTunnel.Abandoned, 0);
}

TEST_F(ChannelTest, WhatWaitsForTheWindowIsBounded) {
    Connect();
    Feed(server.Packet(Cat({{6}, Str("ssh-userauth")})));
    Feed(server.Packet({52}));
    Sent();
    Feed(server.Packet(Cat({{91}, U32(27), U32(kServerChannel), U32(0), U32(32768)})));
    Bytes message(1000, 0x33);
    for (int i = 0; i < 4300; ++i) SendChannelData(message.data(), int32_t(message.size()));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(SshTunnel.HeldCount, 4194000); // 4,194 whole messages fit the 4 MiB held
    Feed(server.Packet(ServerAdjust(0xFFFFFFFFu)));
    size_t total = 0;
    for (const Bytes& p : Sent()) total += p.size() - 9;
    EXPECT_EQ(total, 4194000u);
    // The window never grows past 2^32 - 1.
    Feed(server.Packet(ServerAdjust(0xFFFFFFFFu)));
    EXPECT_EQ(SshTunnel.ServerWindow, 0xFFFFFFFFll);
}

TEST_F(ChannelTest, ConfirmationOrAdjustmentForAnotherChannelGivesUp) {
    Connect();
    Feed(server.Packet(Cat({{6}, Str("ssh-userauth")})));
    Feed(server.Packet({52}));
    Sent();
    Feed(server.Packet(Cat({{91}, U32(26), U32(kServerChannel), U32(100), U32(30)})));
    EXPECT_EQ(SshTunnel.Abandoned, 1);
    EXPECT_EQ(SshTunnel.ChannelOpen, 0);

    ResetTunnelIdentification();
    server.Reset();
    exchange.sessionId.clear();
    ClientBytes().clear();
    OpenChannel();
    Feed(server.Packet(Cat({{93}, U32(28), U32(1000)})));
    EXPECT_EQ(SshTunnel.Abandoned, 1);
    EXPECT_EQ(Sent(), std::vector<Bytes>{Cat({{97}, U32(kServerChannel)})});
}

TEST_F(ChannelTest, HeldDataThatDoesNotFitIsDroppedWholeMessages) {
    OpenChannel();
    Feed(server.Packet(exchange.serverKexInit));
    std::vector<Bytes> kex = Sent();
    ASSERT_EQ(kex.size(), 2u);
    // Clipboard texts of the largest size the viewer sends (1 MiB and the message's 8 bytes),
    // each a different byte, then a key event: three texts fit the 4 MiB held, the fourth and
    // fifth are dropped whole, the key event after them still waits.
    Bytes expected;
    for (uint8_t i = 0; i < 5; ++i) {
        Bytes text(1048576 + 8, uint8_t(0x40 + i));
        SendChannelData(text.data(), int32_t(text.size()));
        if (i < 3) expected.insert(expected.end(), text.begin(), text.end());
    }
    const Bytes key = {4, 1, 0, 0, 0, 0, 0, 0x61};
    SendChannelData(key.data(), int32_t(key.size()));
    expected.insert(expected.end(), key.begin(), key.end());
    EXPECT_TRUE(ClientBytes().empty());
    Feed(server.Packet(exchange.Reply(kex[0], kex[1])));
    ASSERT_EQ(Sent(), std::vector<Bytes>{Bytes{21}});
    std::vector<Bytes> after = ServerNewKeys();
    // The rest follows the server's next window adjustment.
    Feed(server.Packet(ServerAdjust(16 * 1024 * 1024)));
    for (Bytes& p : Sent()) after.push_back(std::move(p));
    Bytes received;
    for (const Bytes& p : after) {
        EXPECT_EQ(p[0], 94);
        EXPECT_LE(p.size(), 32768u + 9u); // the server's maximum packet
        received.insert(received.end(), p.begin() + 9, p.end());
    }
    EXPECT_TRUE(received == expected) << received.size() << " bytes against " << expected.size();
}

TEST_F(ChannelTest, WindowAdjustmentWaitsForTheEndOfAnExchange) {
    OpenChannel();
    Feed(server.Packet(exchange.serverKexInit));
    std::vector<Bytes> kex = Sent();
    ASSERT_EQ(kex.size(), 2u);
    // A server that sends data during its own exchange: no adjustment in the middle of it.
    Rfb().consumes = true;
    for (int i = 0; i < 17; ++i) EXPECT_TRUE(Data(32768, 0, 0).empty());
    Feed(server.Packet(exchange.Reply(kex[0], kex[1])));
    ASSERT_EQ(Sent(), std::vector<Bytes>{Bytes{21}});
    EXPECT_EQ(ServerNewKeys(), std::vector<Bytes>{Adjust(17 * 32768)});
}
