// Failure answers to the server's requests. None goes out while a key exchange runs (a server
// sends no request after its KEXINIT, so such a request is ignored) or after the tunnel was given
// up (SendPacket sends nothing then).
#include "ssh/requests.h"

#include "ssh/data_types.h"
#include "ssh/packet_layer.h"
#include "ssh/tunnel_state.h"

namespace {

constexpr uint8_t kMsgRequestFailure = 82;
constexpr uint8_t kMsgChannelFailure = 100;

// The name (or type) and the want-reply flag that follows it; false when the packet ends first.
bool WantsReply(bool* wanted) {
    const uint8_t* name = nullptr;
    uint32_t length = 0;
    uint8_t flag = 0;
    if (!GetString(SshTunnel.Read, &name, &length) || !GetByte(SshTunnel.Read, &flag)) return false;
    *wanted = flag != 0;
    return true;
}

} // namespace

void HandleGlobalRequest() {
    bool wanted = false;
    if (!WantsReply(&wanted) || !wanted || SshTunnel.ExchangeRunning) return;
    StartPacket(kMsgRequestFailure, 0);
    FinishAndSendPacket(kMsgRequestFailure, kFieldStart);
}

void HandleChannelRequest() {
    uint32_t recipient = 0;
    bool wanted = false;
    if (!GetUint32(SshTunnel.Read, &recipient) || !WantsReply(&wanted) || !wanted) return;
    if (recipient != kClientChannel || !SshTunnel.ChannelOpen || SshTunnel.ExchangeRunning) return;
    StartPacket(kMsgChannelFailure, 0);
    FinishAndSendPacket(kMsgChannelFailure, PutUint32(kFieldStart, SshTunnel.ServerChannel));
}
