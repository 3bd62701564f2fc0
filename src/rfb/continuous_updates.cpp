// EnableContinuousUpdates and EndOfContinuousUpdates, and when continuous updates are on.
#include "rfb/continuous_updates.h"

#include "rfb/fence.h"
#include "rfb/handshake.h"
#include "rfb/rfb_session.h"

ContinuousUpdatesRecord ContinuousUpdates;

namespace {

void EnableForFramebuffer() {
    RfbSession.UpdateRequestDue = 0; // the tick sends no request while they are on
    ContinuousUpdates.enabled = true;
    ContinuousUpdates.width = RfbSession.FramebufferWidth;
    ContinuousUpdates.height = RfbSession.FramebufferHeight;
    SendEnableContinuousUpdates(true, 0, 0, ContinuousUpdates.width, ContinuousUpdates.height);
}

} // namespace

bool ContinuousUpdatesOn() {
    return ContinuousUpdates.enabled;
}

int32_t ParseEndOfContinuousUpdates(const uint8_t* p, int32_t n) {
    (void)p;
    if (n < 1) return 0;
    ContinuousUpdatesRecord& c = ContinuousUpdates;
    if (c.enabled) {
        // The server stopped them (this client never asks it to): back to one request at a time.
        c.enabled = false;
        c.endedByServer = true;
        if (RfbSession.PromptUpdates && RfbSession.State == RfbState::Running)
            SendPendingUpdateRequest();
        else
            RfbSession.UpdateRequestDue = 1;
        return 1;
    }
    c.serverSupports = true;
    ContinuousUpdatesMaybeEnable();
    return 1;
}

void ContinuousUpdatesMaybeEnable() {
    const ContinuousUpdatesRecord& c = ContinuousUpdates;
    if (!RfbSession.PromptUpdates || RfbSession.State != RfbState::Running) return;
    if (!c.offered || !c.serverSupports || !Fence.serverSupports || c.enabled || c.endedByServer) return;
    // Without fences a server has nothing to pace continuous updates by; requests then keep
    // the rate to what the link delivers.
    EnableForFramebuffer();
}

void ContinuousUpdatesFramebufferChanged() {
    if (ContinuousUpdates.enabled) EnableForFramebuffer();
}

void SendEnableContinuousUpdates(bool enable, uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
    SendAreaMessage(kMessageContinuousUpdates, enable ? 1 : 0, x, y, width, height);
}

void NoteOfferedExtensions(const int32_t* list, int32_t count) {
    ContinuousUpdates.offered = Fence.offered = false;
    for (int32_t i = 0; i < count; ++i) {
        if (list[i] == kEncodingContinuousUpdates) ContinuousUpdates.offered = true;
        if (list[i] == kEncodingFence) Fence.offered = true;
    }
}

void ResetContinuousUpdates() {
    ContinuousUpdates = ContinuousUpdatesRecord{};
    ResetFence();
}
