// The tunnel's channel within a whole session: server data reaches the RFB machine and its
// answer comes back, and SendToServer takes the channel while "ssh2" is on.
#include <gtest/gtest.h>

#include "net/send.h"
#include "rfb/rfb_session.h"
#include "session/tunnel_session_support.h"

using namespace sshtest;

namespace {

using ChannelTest = TunnelTest;

TEST_F(ChannelTest, ServerDataGoesToTheRfbMachineAndItsAnswerComesBack) {
    OpenChannel();
    RfbSession.State = RfbState::AwaitVersion;
    Feed(server.Packet(ChannelData(Text("RFB 003.008\n"))));
    // The RFB machine answers through SendToServer, which wraps it for the server's channel.
    EXPECT_EQ(Sent(), std::vector<Bytes>{Cat({{94}, U32(kServerChannel), Str("RFB 003.008\n")})});
    EXPECT_EQ(RfbSession.State, RfbState::AwaitSecurity);
}

TEST_F(ChannelTest, SendToServerGoesThroughTheChannel) {
    OpenChannel();
    const Bytes message = {3, 1, 0, 0, 0, 0, 0x04, 0x00, 0x03, 0x00}; // an update request
    SendToServer(message.data(), int32_t(message.size()));
    EXPECT_EQ(Sent(), std::vector<Bytes>{Cat({{94}, U32(kServerChannel), Str(message)})});
}

} // namespace
