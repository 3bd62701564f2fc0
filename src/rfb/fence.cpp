// ServerFence and the answering ClientFence.
#include "rfb/fence.h"

#include "net/send.h"
#include "rfb/auto_quality.h"
#include "rfb/continuous_updates.h"
#include "rfb/handshake.h"
#include "rfb/rfb_bytes.h"

FenceRecord Fence;

namespace {

constexpr const char16_t* kFenceTooLongText = u"VNC server error: fence payload too long";

} // namespace

int32_t ParseServerFence(const uint8_t* p, int32_t n) {
    RfbCursor in(p, n);
    uint32_t flags = 0;
    uint8_t length = 0;
    if (!in.Skip(4) || !in.U32(flags) || !in.U8(length)) return 0;
    if (length > kFencePayloadLimit) {
        EndSessionOnProtocolError(kFenceTooLongText);
        return n;
    }
    if (!in.Has(length)) return 0;
    Fence.serverSupports = true;
    if (flags & kFenceRequest) {
        SendClientFence(flags & kFenceFlagsHonoured, in.p, length);
        Fence.answered += 1;
    } else {
        // An answer to ours: the automatic quality's change of pixel format takes effect.
        AutoQualityFenceAnswered(in.p, length);
    }
    ContinuousUpdatesMaybeEnable();
    return kFenceHeaderLength + length;
}

void SendClientFence(uint32_t flags, const uint8_t* payload, uint8_t length) {
    if (length > kFencePayloadLimit) return;
    uint8_t message[kFenceHeaderLength + kFencePayloadLimit] = {};
    message[0] = kMessageFence; // type, then 3 padding bytes
    uint8_t* q = WriteU32BE(message + 4, flags);
    *q++ = length;
    for (uint8_t i = 0; i < length; ++i) *q++ = payload[i];
    SendToServer(message, int32_t(q - message));
}

void ResetFence() {
    Fence = FenceRecord{};
}
