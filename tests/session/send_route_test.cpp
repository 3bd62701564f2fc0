// The send route on the raw send path's stage: the tunnel never touches the socket.
#include "config/config.h"
#include "net/send_raw_fixture.h"

namespace {

using sendtest::SendRawTest;

TEST_F(SendRawTest, TunnelNeverTouchesTheSocket) {
    // Outside a connection the tunnel drops what it is given; the direct path still writes.
    SessionState.Connected.store(0);
    Config.Ssh2 = 1;
    const uint8_t bytes[4] = {1, 1, 1, 1};
    SendToServer(bytes, 4);
    Config.Ssh2 = 0;
    SendToServer(bytes, 2);
    uint8_t got[8];
    ssize_t n = ::read(peer, got, sizeof got);
    EXPECT_EQ(n, 2); // only the direct send arrived
}

} // namespace
