// The direct-tcpip channel: opening it, the server's data to the RFB machine, and the RFB
// machine's messages to the server within the server's window and packet size.
#include "ssh/channel.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "net/address.h"
#include "platform/base/text.h"
#include "platform/registry/protect.h"
#include "shell/hooks.h"
#include "ssh/packet_layer.h"
#include "ssh/tunnel_state.h"
#include "surface/status_lines.h"

namespace {

constexpr uint8_t kMsgChannelOpen = 90;
constexpr uint8_t kMsgWindowAdjust = 93;
constexpr uint8_t kMsgChannelData = 94;
constexpr uint8_t kMsgChannelClose = 97;
constexpr int32_t kChannelDataOverhead = 9; // message number, recipient channel, string length
constexpr int32_t kOriginatorLimit = 39;
constexpr const char* kFixedOriginator = "127.0.0.1";
constexpr int64_t kLargestWindow = 0xFFFFFFFFll; // RFC 4254: a window never exceeds 2^32 - 1

// The largest piece that may go out now: within the server's window and maximum packet, and
// within one packet of ours.
int64_t SendableNow() {
    int64_t n = SshTunnel.ServerWindow;
    if (n > int64_t(SshTunnel.ServerMaxPacket)) n = SshTunnel.ServerMaxPacket;
    if (n > kMaxOutgoingPayload - kChannelDataOverhead) n = kMaxOutgoingPayload - kChannelDataOverhead;
    return n < 0 ? 0 : n;
}

// Sends count bytes (count within the server's window) in pieces the server takes.
void SendChannelBytes(const uint8_t* data, int32_t count) {
    while (count > 0) {
        int64_t room = SendableNow();
        if (room <= 0) return;
        int32_t piece = count < room ? count : int32_t(room);
        StartPacket(kMsgChannelData, 0);
        int32_t p = PutUint32(kFieldStart, SshTunnel.ServerChannel);
        FinishAndSendPacket(kMsgChannelData, PutString(p, data, uint32_t(piece)));
        SshTunnel.ServerWindow -= piece;
        data += piece;
        count -= piece;
    }
}

// How many of count bytes the server's window lets through now.
int32_t WindowShare(int32_t count) {
    if (SshTunnel.ServerMaxPacket == 0 || SshTunnel.ServerWindow <= 0) return 0;
    return count < SshTunnel.ServerWindow ? count : int32_t(SshTunnel.ServerWindow);
}

// The bytes of a new message that may go out at once (nothing overtakes held bytes, and
// nothing goes out while a key exchange runs).
int32_t DirectShare(int32_t count) {
    if (SshTunnel.ExchangeRunning || SshTunnel.HeldCount > 0) return 0;
    return WindowShare(count);
}

// Room for more held bytes: the buffer grows by doubling (the old one wiped) up to
// kHeldDataMost. False when they would not fit.
bool MakeHeldRoom(int32_t more) {
    const int64_t need = int64_t(SshTunnel.HeldCount) + more;
    if (need > kHeldDataMost) return false;
    if (need <= SshTunnel.HeldCapacity) return true;
    int64_t capacity = std::max<int64_t>(SshTunnel.HeldCapacity, kHeldDataFirst);
    while (capacity < need) capacity *= 2;
    capacity = std::min<int64_t>(capacity, kHeldDataMost);
    auto* grown = static_cast<uint8_t*>(std::malloc(size_t(capacity)));
    if (!grown) return false;
    const int32_t count = SshTunnel.HeldCount;
    if (count > 0) std::memcpy(grown, SshTunnel.HeldData, size_t(count));
    ReleaseHeldData();
    SshTunnel.HeldData = grown;
    SshTunnel.HeldCapacity = int32_t(capacity);
    SshTunnel.HeldCount = count;
    return true;
}

// Held bytes out, as far as the server's window goes.
void SendHeld() {
    if (SshTunnel.ExchangeRunning || !SshTunnel.ChannelOpen || SshTunnel.Abandoned) return;
    int32_t sent = WindowShare(SshTunnel.HeldCount);
    if (sent == 0) return;
    SendChannelBytes(SshTunnel.HeldData, sent);
    int32_t rest = SshTunnel.HeldCount - sent;
    std::memmove(SshTunnel.HeldData, SshTunnel.HeldData + sent, size_t(rest));
    plat::WipeSecret(SshTunnel.HeldData + rest, size_t(sent));
    SshTunnel.HeldCount = rest;
}

// The channel cannot go on: CHANNEL_CLOSE when the server has a number for it, then the tunnel
// is given up (which ends the session).
void CloseChannelAndEnd(const char16_t* reason) {
    if (SshTunnel.ChannelOpen) {
        StartPacket(kMsgChannelClose, 0);
        FinishAndSendPacket(kMsgChannelClose, PutUint32(kFieldStart, SshTunnel.ServerChannel));
    }
    AbandonTunnel(reason);
}

// uint32 recipient channel, [uint32 data type code (ignored)], string data.
void DeliverData(bool extended) {
    uint32_t recipient = 0, type = 0;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    if (!GetUint32(SshTunnel.Read, &recipient)) return;
    if (extended && !GetUint32(SshTunnel.Read, &type)) return;
    if (!GetString(SshTunnel.Read, &data, &length)) return;
    if (!SshTunnel.ChannelOpen) return CloseChannelAndEnd(u"SSH: Channel data before the channel was open");
    if (recipient != kClientChannel) return CloseChannelAndEnd(u"SSH: Channel data for an unknown channel");
    if (length > uint32_t(kChannelMaxPacket))
        return CloseChannelAndEnd(u"SSH: Channel data packet too large");
    if (int64_t(length) > int64_t(SshTunnel.LocalWindow))
        return CloseChannelAndEnd(u"SSH: The server sent more than the channel window");
    uint32_t generation = SshTunnel.Generation;
    std::atomic<int32_t> handoff{0}; // nobody reads it
    Hooks.deliverTunnelData(data, int32_t(length), handoff);
    if (SshTunnel.Generation != generation || SshTunnel.Abandoned) return;
    ChargeChannelWindow(length);
    GrantConsumedWindow();
}

} // namespace

void SetTunnelTarget(const char* host, int32_t port) {
    size_t n = host ? strnlen(host, kTargetHostCapacity) : 0;
    if (n >= size_t(kTargetHostCapacity)) n = 0; // 254 bytes or more: an empty host
    if (n) std::memcpy(SshTunnel.TargetHost, host, n);
    SshTunnel.TargetHost[n] = 0;
    SshTunnel.TargetPort = port;
}

void OriginatorAddress(char* out, int32_t capacity) {
    char16_t local[kLocalAddressCapacity] = {};
    std::string text;
    if (GetLocalAddress(local)) text = plat::Utf16ToAnsi(plat::FieldText(local, kLocalAddressCapacity));
    if (text.empty()) text = kFixedOriginator;
    size_t n = text.size();
    if (n > size_t(kOriginatorLimit)) n = kOriginatorLimit;
    if (n > size_t(capacity - 1)) n = size_t(capacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

void OpenTunnelChannel() {
    ShowStatus(u"SSH: Authentication successful");
    SshTunnel.LocalWindow = kChannelWindow;
    char originator[kOriginatorLimit + 1];
    OriginatorAddress(originator, sizeof originator);
    StartPacket(kMsgChannelOpen, 0);
    int32_t p = PutText(kFieldStart, "direct-tcpip");
    p = PutUint32(p, kClientChannel);    // sender channel
    p = PutUint32(p, kChannelWindow);    // initial window size
    p = PutUint32(p, kChannelMaxPacket); // maximum packet size
    p = PutText(p, SshTunnel.TargetHost);
    p = PutUint32(p, uint32_t(SshTunnel.TargetPort));
    p = PutText(p, originator);
    p = PutUint32(p, kOriginatorPort);
    FinishAndSendPacket(kMsgChannelOpen, p);
}

// uint32 recipient channel, uint32 sender channel, uint32 initial window, uint32 maximum packet.
void HandleChannelOpenConfirmation() {
    uint32_t recipient = 0, sender = 0, window = 0, maxPacket = 0;
    if (!GetUint32(SshTunnel.Read, &recipient) || !GetUint32(SshTunnel.Read, &sender) ||
        !GetUint32(SshTunnel.Read, &window) || !GetUint32(SshTunnel.Read, &maxPacket))
        return;
    if (recipient != kClientChannel || SshTunnel.ChannelOpen) {
        AbandonTunnel(u"SSH: Unexpected channel confirmation");
        return;
    }
    SshTunnel.ServerChannel = sender;
    SshTunnel.ServerWindow = window;
    SshTunnel.ServerMaxPacket = maxPacket;
    SshTunnel.ChannelOpen = 1;
    SendHeld();
}

// uint32 recipient channel, uint32 reason code, string description, string language tag.
void HandleChannelOpenFailure() {
    uint32_t recipient = 0, reason = 0;
    const uint8_t* description = nullptr;
    uint32_t length = 0;
    if (!GetUint32(SshTunnel.Read, &recipient) || !GetUint32(SshTunnel.Read, &reason)) return;
    if (recipient != kClientChannel || SshTunnel.ChannelOpen) return;
    if (!GetString(SshTunnel.Read, &description, &length)) {
        description = nullptr;
        length = 0;
    }
    std::u16string line =
        StatusLineWithServerText(u"SSH: The server refused the channel", description, length);
    AbandonTunnel(line.c_str());
}

// uint32 recipient channel, uint32 bytes to add to the server's window.
void HandleWindowAdjust() {
    uint32_t recipient = 0, bytes = 0;
    if (!GetUint32(SshTunnel.Read, &recipient) || !GetUint32(SshTunnel.Read, &bytes)) return;
    if (!SshTunnel.ChannelOpen || recipient != kClientChannel) {
        CloseChannelAndEnd(u"SSH: Window adjustment for an unknown channel");
        return;
    }
    SshTunnel.ServerWindow += bytes;
    if (SshTunnel.ServerWindow > kLargestWindow) SshTunnel.ServerWindow = kLargestWindow;
    SendHeld();
}

void HandleChannelData() {
    DeliverData(false);
}

void HandleChannelExtendedData() {
    DeliverData(true);
}

void HandleChannelClose() {
    AbandonTunnel(u"SSH: The server closed the channel");
}

void HandleChannelFailure() {
    AbandonTunnel(u"SSH: Channel failure");
}

void ResumeChannelAfterKeyExchange() {
    SendHeld();
    GrantConsumedWindow();
}

void SendChannelData(const uint8_t* data, int32_t count) {
    if (data == nullptr || count <= 0) return;
    // Nothing goes out before the server has confirmed the channel (there is no channel number
    // to send to, and no keys yet) nor after the tunnel was given up.
    if (!SshTunnel.ChannelOpen || SshTunnel.Abandoned || !TunnelKeysInForce()) return;
    // What the server's window does not take now waits for its WINDOW_ADJUST (and everything
    // waits while a key exchange runs); a message that cannot wait whole is dropped whole.
    int32_t now = DirectShare(count);
    if (!MakeHeldRoom(count - now)) return;
    SendChannelBytes(data, now);
    if (count == now) return;
    std::memcpy(SshTunnel.HeldData + SshTunnel.HeldCount, data + now, size_t(count - now));
    SshTunnel.HeldCount += count - now;
}
