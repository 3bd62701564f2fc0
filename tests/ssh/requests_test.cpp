// The server's global and channel requests: a failure for each that wants a reply (to our open
// channel, for a channel request), nothing for the others, none while a key exchange runs.
#include <gtest/gtest.h>

#include "tunnel_fixture.h"

using namespace sshtest;

namespace {

struct RequestCase {
    const char* name;
    Bytes request;
    bool channelOpen;
    std::vector<Bytes> answer;
};

const RequestCase kRequestCases[] = {
    {"GlobalWantingAReply", Cat({{80}, Str("keepalive@openssh.com"), {1}}), true, {{82}}},
    {"GlobalBeforeTheChannel", Cat({{80}, Str("keepalive@openssh.com"), {1}}), false, {{82}}},
    {"GlobalWithoutAReply", Cat({{80}, Str("hostkeys-00@openssh.com"), {0}, Str("blob")}), true, {}},
    {"GlobalCutShort", Cat({{80}, Str("keepalive@openssh.com")}), true, {}},
    {"ChannelWantingAReply",
     Cat({{98}, U32(27), Str("keepalive@openssh.com"), {1}}),
     true,
     {Cat({{100}, U32(kServerChannel)})}},
    {"ChannelWithoutAReply", Cat({{98}, U32(27), Str("exit-status"), {0}, U32(0)}), true, {}},
    {"AnotherChannel", Cat({{98}, U32(28), Str("keepalive@openssh.com"), {1}}), true, {}},
    {"ChannelNotYetOpen", Cat({{98}, U32(27), Str("keepalive@openssh.com"), {1}}), false, {}},
    {"ChannelCutShort", Cat({{98}, U32(27), Str("keepalive@openssh.com")}), true, {}},
};

struct RequestTest : TunnelTest, ::testing::WithParamInterface<RequestCase> {};

} // namespace

TEST_P(RequestTest, FailureAnswersWhatWantsAReply) {
    const RequestCase& c = GetParam();
    if (c.channelOpen)
        OpenChannel();
    else
        SignOn();
    Feed(server.Packet(c.request));
    EXPECT_EQ(Sent(), c.answer);
    EXPECT_EQ(SshTunnel.Abandoned, 0);
}
INSTANTIATE_TEST_SUITE_P(Cases, RequestTest, ::testing::ValuesIn(kRequestCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TunnelTest, NoRequestIsAnsweredWhileAKeyExchangeRuns) {
    OpenChannel();
    Feed(server.Packet(exchange.serverKexInit));
    ASSERT_EQ(Sent().size(), 2u); // KEXINIT, KEXDH_INIT
    Feed(server.Packet(Cat({{80}, Str("keepalive@openssh.com"), {1}})));
    Feed(server.Packet(Cat({{98}, U32(27), Str("keepalive@openssh.com"), {1}})));
    EXPECT_TRUE(Sent().empty());
}
