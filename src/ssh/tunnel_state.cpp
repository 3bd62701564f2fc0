// The tunnel record, its start at every session and the wiping of its secrets.
#include "ssh/tunnel_state.h"

#include <cstdlib>

#include "platform/registry/protect.h"
#include "ssh/sign_on_buffers.h"
#include "ssh/sign_on_methods.h"
#include "ssh/tunnel.h"
#include "surface/status_lines.h"

SshTunnelRecord SshTunnel;

bool TunnelKeysInForce() {
    return SshTunnel.Protection != nullptr && !SshTunnel.FirstExchangePending && !SshTunnel.Abandoned;
}

void ReleaseExchangeNumbers() {
    BigNumFree(SshTunnel.P);
    BigNumFree(SshTunnel.G);
    BigNumFree(SshTunnel.Q);
    BigNumFree(SshTunnel.X);
    BigNumFree(SshTunnel.E);
    SshTunnel.P = SshTunnel.G = SshTunnel.Q = SshTunnel.X = SshTunnel.E = nullptr;
}

void ReleaseHeldData() {
    if (SshTunnel.HeldData) plat::WipeSecret(SshTunnel.HeldData, size_t(SshTunnel.HeldCapacity));
    std::free(SshTunnel.HeldData);
    SshTunnel.HeldData = nullptr;
    SshTunnel.HeldCapacity = 0;
    SshTunnel.HeldCount = 0;
}

void EndTunnel() {
    SshTunnel.Protection = nullptr;
    TripleDesWipeStates();
    WipeMacKeys();
    WipeAeadStates();
    ResetSignOnMethods();
    SshTunnel.SendMode = SshPacketMode::CbcMac;
    SshTunnel.ReceiveMode = SshPacketMode::CbcMac;
    SshTunnel.PendingLength = 0;
    plat::WipeSecret(SshTunnel.EcdhSecret, sizeof SshTunnel.EcdhSecret);
    ReleaseExchangeNumbers();
    BigNumFree(SshTunnel.K);
    SshTunnel.K = nullptr;
    plat::WipeSecret(SshTunnel.KeyMaterial, sizeof SshTunnel.KeyMaterial);
    SshHashWipe(SshTunnel.HashContext);
    ReleaseHeldData();
    SshTunnel.ExchangeRunning = 0;
    SshTunnel.ClientNewKeysSent = 0;
    SshTunnel.ReplyAwaited = 0;
    SshTunnel.SkipNextPacket = 0;
    plat::WipeSecret(SshTunnel.SignOnDigestKey, sizeof SshTunnel.SignOnDigestKey);
    plat::WipeSecret(SshTunnel.LastSignOn, sizeof SshTunnel.LastSignOn);
    plat::WipeSecret(SshTunnel.RefusedSignOns, sizeof SshTunnel.RefusedSignOns);
    SshTunnel.RefusedCount = 0;
    SshTunnel.RefusedNext = 0;
    SshTunnel.StoredPasswordRefused = 0;
    SshTunnel.LastSignOnStored = 0;
    plat::WipeSecret(SignOnUserName, sizeof SignOnUserName);
    plat::WipeSecret(SignOnPassword, sizeof SignOnPassword);
}

// Session start: the next chunk is the server's identification. The channel's target, set just
// before, stays.
void ResetTunnelIdentification() {
    EndTunnel();
    ForgetSignOnUserName(); // a new session's sign-on prompt starts empty
    SshTunnel.IdentificationDone = 0;
    SshTunnel.IdentificationLength = 0;
    SshTunnel.IdentificationSkipping = 0;
    SshTunnel.IdentificationSeen = 0;
    SshTunnel.BufferedCount = 0;
    SshTunnel.FirstBlockDecrypted = 0;
    SshTunnel.Abandoned = 0;
    SshTunnel.ChannelOpen = 0;
    SshTunnel.StrictKex = 0;
    SshTunnel.EndReason[0][0] = SshTunnel.EndReason[1][0] = 0;
    SshTunnel.EndToldInBox = 0;
    SshTunnel.Generation += 1;
}

void SetTunnelEndReason(const char16_t* first, const char16_t* second) {
    const char16_t* texts[2] = {first, second};
    for (int32_t line = 0; line < 2; ++line) {
        int32_t n = 0;
        for (const char16_t* t = texts[line]; t && t[n] && n < kEndReasonCapacity - 1; ++n)
            SshTunnel.EndReason[line][n] = t[n];
        SshTunnel.EndReason[line][n] = 0;
    }
}

bool TunnelEndAlreadyTold() {
    return SshTunnel.Abandoned && SshTunnel.EndToldInBox;
}

void ShowTunnelEndReason() {
    for (char16_t* line : SshTunnel.EndReason) {
        if (line[0]) ShowStatus(line);
        line[0] = 0;
    }
}
