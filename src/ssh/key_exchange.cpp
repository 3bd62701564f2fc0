// The client side of the key exchange (RFC 4253 sections 7 and 8): curve25519-sha256 (RFC 8731),
// diffie-hellman-group14-sha256 (RFC 8268) and diffie-hellman-group1-sha1, the host key check by
// the negotiated algorithm, key derivation and the switch of both directions' protection.
#include "ssh/key_exchange.h"

#include <cstring>
#include <string>

#include "crypto/modp_group14.h"
#include "crypto/x25519.h"
#include "platform/registry/protect.h"
#include "platform/window/messages.h"
#include "shell/shell_state.h"
#include "ssh/channel.h"
#include "ssh/host_key_signature.h"
#include "ssh/host_keys.h"
#include "ssh/kex_negotiation.h"
#include "ssh/packet_layer.h"
#include "ssh/sign_on.h"
#include "ssh/tunnel_state.h"
#include "surface/status_lines.h"

const uint8_t kOakleyGroup2Prime[128] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC9, 0x0F, 0xDA, 0xA2, 0x21, 0x68, 0xC2, 0x34,
    0xC4, 0xC6, 0x62, 0x8B, 0x80, 0xDC, 0x1C, 0xD1, 0x29, 0x02, 0x4E, 0x08, 0x8A, 0x67, 0xCC, 0x74,
    0x02, 0x0B, 0xBE, 0xA6, 0x3B, 0x13, 0x9B, 0x22, 0x51, 0x4A, 0x08, 0x79, 0x8E, 0x34, 0x04, 0xDD,
    0xEF, 0x95, 0x19, 0xB3, 0xCD, 0x3A, 0x43, 0x1B, 0x30, 0x2B, 0x0A, 0x6D, 0xF2, 0x5F, 0x14, 0x37,
    0x4F, 0xE1, 0x35, 0x6D, 0x6D, 0x51, 0xC2, 0x45, 0xE4, 0x85, 0xB5, 0x76, 0x62, 0x5E, 0x7E, 0xC6,
    0xF4, 0x4C, 0x42, 0xE9, 0xA6, 0x37, 0xED, 0x6B, 0x0B, 0xFF, 0x5C, 0xB6, 0xF4, 0x06, 0xB7, 0xED,
    0xEE, 0x38, 0x6B, 0xFB, 0x5A, 0x89, 0x9F, 0xA5, 0xAE, 0x9F, 0x24, 0x11, 0x7C, 0x4B, 0x1F, 0xE6,
    0x49, 0x28, 0x66, 0x51, 0xEC, 0xE6, 0x53, 0x81, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
};

namespace {

constexpr const char16_t* kUnexpected = u"SSH: Unexpected key exchange message";
constexpr const char16_t* kExchangeFailed = u"SSH: Key exchange failed";

constexpr uint8_t kMsgKexInit = 20;
constexpr uint8_t kMsgNewKeys = 21;
constexpr uint8_t kMsgKexDhInit = 30;   // also SSH_MSG_KEX_ECDH_INIT
constexpr uint32_t kExponentBits = 256; // below the one bit set above them

const char* Chosen(int32_t slot) {
    return ChosenName(slot, SshTunnel.Chosen[slot]);
}

bool IsCurve25519() {
    return std::strncmp(Chosen(KexSlotKex), "curve25519-sha256", 17) == 0;
}

bool IsGroup14() {
    return std::strcmp(Chosen(KexSlotKex), "diffie-hellman-group14-sha256") == 0;
}

SshHashKind ExchangeHashKind() {
    return std::strcmp(Chosen(KexSlotKex), "diffie-hellman-group1-sha1") == 0 ? SshHashKind::Sha1
                                                                              : SshHashKind::Sha256;
}

// p, g, q = (p - 1) / 2, and x = 2^256 + 256 random bits (least significant bit of each byte
// first), so 1 < x < q; then e = g^x mod p.
bool MakeExponent() {
    if (IsGroup14())
        SshTunnel.P = BigNumFromBytes(ModpGroup14Prime, ModpGroup14Bytes);
    else
        SshTunnel.P = BigNumFromBytes(kOakleyGroup2Prime, sizeof kOakleyGroup2Prime);
    const uint8_t two = 2;
    SshTunnel.G = BigNumFromBytes(&two, 1);
    SshTunnel.Q = BigNumShiftRight(SshTunnel.P, 1);
    SshTunnel.X = BigNumPowerOfTwo(kExponentBits);
    if (!SshTunnel.P || !SshTunnel.G || !SshTunnel.Q || !SshTunnel.X) return false;
    RandomFailed = 0;
    for (uint32_t i = 0; i < kExponentBits / 8; ++i) {
        uint8_t b = RandomByte();
        for (uint32_t bit = 0; bit < 8; ++bit) BigNumSetBit(SshTunnel.X, i * 8 + bit, (b >> bit) & 1u);
        b = 0;
    }
    if (RandomFailed) return false;
    if (BigNumCompare(SshTunnel.X, BigNumOne) <= 0 || BigNumCompare(SshTunnel.X, SshTunnel.Q) >= 0)
        return false;
    SshTunnel.E = BigNumModPow(SshTunnel.G, SshTunnel.X, SshTunnel.P);
    return SshTunnel.E != nullptr;
}

// curve25519: 32 random secret bytes and their public value.
bool MakeEcdhPair() {
    RandomFailed = 0;
    for (uint8_t& b : SshTunnel.EcdhSecret) b = RandomByte();
    return !RandomFailed && X25519PublicValue(SshTunnel.EcdhSecret, SshTunnel.EcdhPublic);
}

// 1 < f < p - 1: a value outside gives away the shared secret.
bool ServerValueInRange(ConstBigNum f) {
    if (BigNumCompare(f, BigNumOne) <= 0) return false;
    BigNum fPlusOne = BigNumMulAdd(f, BigNumOne, BigNumOne);
    bool inside = fPlusOne && BigNumCompare(fPlusOne, SshTunnel.P) < 0;
    BigNumFree(fPlusOne);
    return inside;
}

void FinishHash() {
    SshTunnel.ExchangeHashLength = SshHashLength(SshTunnel.HashContext.Kind);
    SshHashFinal(SshTunnel.HashContext, SshTunnel.ExchangeHash);
}

// DH: K = f^x mod p; H over string K_S, mpint e, mpint f, mpint K.
bool DhSecretAndHash(const uint8_t* hostKey, uint32_t hostKeyLength) {
    BigNum f = GetMpint(SshTunnel.Read);
    bool ok = f && ServerValueInRange(f);
    if (ok) {
        BigNumFree(SshTunnel.K);
        SshTunnel.K = BigNumModPow(f, SshTunnel.X, SshTunnel.P);
        SshExchangeHash& h = SshTunnel.HashContext;
        SshHashUpdateString(h, hostKey, hostKeyLength);
        ok = SshTunnel.K && SshHashUpdateMpint(h, SshTunnel.E) && SshHashUpdateMpint(h, f) &&
             SshHashUpdateMpint(h, SshTunnel.K);
        if (ok) FinishHash();
    }
    BigNumFree(f);
    return ok;
}

// curve25519: K = X25519(secret, Q_S) read as a big-endian number; H over string K_S,
// string Q_C, string Q_S, mpint K.
bool EcdhSecretAndHash(const uint8_t* hostKey, uint32_t hostKeyLength) {
    const uint8_t* serverPublic = nullptr;
    uint32_t length = 0;
    if (!GetString(SshTunnel.Read, &serverPublic, &length) || length != uint32_t(X25519Length)) return false;
    uint8_t shared[X25519Length];
    bool ok = X25519SharedSecret(SshTunnel.EcdhSecret, serverPublic, shared);
    if (ok) {
        BigNumFree(SshTunnel.K);
        SshTunnel.K = BigNumFromBytes(shared, X25519Length);
        SshExchangeHash& h = SshTunnel.HashContext;
        SshHashUpdateString(h, hostKey, hostKeyLength);
        SshHashUpdateString(h, SshTunnel.EcdhPublic, X25519Length);
        SshHashUpdateString(h, serverPublic, length);
        ok = SshTunnel.K && SshHashUpdateMpint(h, SshTunnel.K);
        if (ok) FinishHash();
    }
    plat::WipeSecret(shared, sizeof shared);
    plat::WipeSecret(SshTunnel.EcdhSecret, sizeof SshTunnel.EcdhSecret);
    return ok;
}

// KEXDH_REPLY / KEX_ECDH_REPLY: string K_S, the server's value, string signature of H. Null when
// all is well, else the status line of the failure.
const char16_t* FinishExchange() {
    bool curve = IsCurve25519();
    if (!curve && (!SshTunnel.X || !SshTunnel.P || !SshTunnel.E)) return kExchangeFailed;
    const uint8_t* hostKey = nullptr;
    const uint8_t* signature = nullptr;
    uint32_t hostKeyLength = 0, signatureLength = 0;
    if (!GetString(SshTunnel.Read, &hostKey, &hostKeyLength)) return kExchangeFailed;
    bool ok = curve ? EcdhSecretAndHash(hostKey, hostKeyLength) : DhSecretAndHash(hostKey, hostKeyLength);
    ok = ok && GetString(SshTunnel.Read, &signature, &signatureLength);
    ReleaseExchangeNumbers();
    if (!ok) return kExchangeFailed;
    switch (VerifyHostKeySignature(Chosen(KexSlotHostKey), hostKey, hostKeyLength, signature, signatureLength,
                                   SshTunnel.ExchangeHash, uint32_t(SshTunnel.ExchangeHashLength))) {
    case HostKeyCheck::Valid:
        break;
    case HostKeyCheck::UnreadableKey:
        return u"SSH: The server's host key cannot be read";
    case HostKeyCheck::BadSignature:
        return u"SSH: The server's signature does not verify";
    }
    if (!AcceptHostKey(hostKey, hostKeyLength)) {
        SshTunnel.EndToldInBox = 1; // the user has seen the question or the warning
        return u"SSH: The server's host key is not accepted";
    }
    return nullptr;
}

// One direction's algorithms: the packet mode, the MAC, and the key lengths they take.
struct DirectionPlan {
    SshPacketMode Mode;
    const SshMac* Mac; // null for the authenticated-encryption modes
    int32_t KeyLength;
    int32_t IvLength;
};

DirectionPlan PlanFor(const char* cipher, const char* mac) {
    DirectionPlan plan{SshPacketMode::CbcMac, &HmacSha1Mac, 24, 8};
    if (std::strcmp(cipher, "chacha20-poly1305@openssh.com") == 0) {
        plan = {SshPacketMode::ChaChaPoly, nullptr, AeadKeyLength(SshPacketMode::ChaChaPoly), 0};
    } else if (std::strcmp(cipher, "aes256-gcm@openssh.com") == 0) {
        plan = {SshPacketMode::AesGcm, nullptr, AeadKeyLength(SshPacketMode::AesGcm),
                AeadIvLength(SshPacketMode::AesGcm)};
    } else if (std::strcmp(mac, "hmac-sha2-256-etm@openssh.com") == 0) {
        plan.Mode = SshPacketMode::CbcEtm;
        plan.Mac = &HmacSha256Mac;
    } else if (std::strcmp(mac, "hmac-sha2-256") == 0) {
        plan.Mac = &HmacSha256Mac;
    }
    return plan;
}

// Derives all six keys first; only when every derivation succeeded are they installed, in their
// order (setting a 3DES key resets that direction's chaining value, so the IVs come after).
bool SetCipherKeys() {
    const char letters[6] = {'C', 'D', 'A', 'B', 'E', 'F'};
    uint8_t keys[6][sizeof SshTunnel.KeyMaterial];
    bool ok = true;
    for (int32_t i = 0; i < 6; ++i) {
        ok = DeriveKey(letters[i]) && ok;
        std::memcpy(keys[i], SshTunnel.KeyMaterial, sizeof keys[i]);
    }
    plat::WipeSecret(SshTunnel.KeyMaterial, sizeof SshTunnel.KeyMaterial);
    DirectionPlan send = PlanFor(Chosen(KexSlotCipherToServer), Chosen(KexSlotMacToServer));
    DirectionPlan receive = PlanFor(Chosen(KexSlotCipherToClient), Chosen(KexSlotMacToClient));
    if (ok) {
        if (send.Mac) {
            TripleDesCbc.SetClientToServerKey(keys[0]);
            TripleDesCbc.SetClientToServerIv(keys[2]);
            send.Mac->SetClientToServerKey(keys[4]);
        } else {
            ok = SetSendAead(send.Mode, keys[0], keys[2]);
        }
        if (receive.Mac) {
            TripleDesCbc.SetServerToClientKey(keys[1]);
            TripleDesCbc.SetServerToClientIv(keys[3]);
            receive.Mac->SetServerToClientKey(keys[5]);
        } else {
            ok = SetReceiveAead(receive.Mode, keys[1], keys[3]) && ok;
        }
    }
    plat::WipeSecret(keys, sizeof keys);
    if (!ok) return false;
    SshTunnel.SendMode = send.Mode;
    SshTunnel.ReceiveMode = receive.Mode;
    if (send.Mac) SshTunnel.SendMac = send.Mac;
    if (receive.Mac) SshTunnel.ReceiveMac = receive.Mac;
    return true;
}

// "SSH: KEX, HOST KEY, CIPHER" (and the MAC for the ciphers that need one).
void ShowAgreement() {
    std::string line = std::string("SSH: ") + Chosen(KexSlotKex) + ", " + Chosen(KexSlotHostKey) + ", " +
                       Chosen(KexSlotCipherToClient);
    if (SshTunnel.ReceiveMode == SshPacketMode::CbcMac || SshTunnel.ReceiveMode == SshPacketMode::CbcEtm)
        line += std::string(", ") + Chosen(KexSlotMacToClient);
    std::u16string wide(line.begin(), line.end());
    ShowStatus(wide.c_str());
}

// No name in common in one list: a box and the status lines name the list and what the server
// offered for it.
void TellNoAgreement(const KexOutcome& outcome) {
    std::string offered =
        outcome.offered.size() > 200 ? outcome.offered.substr(0, 200) + "..." : outcome.offered;
    std::u16string wideOffer;
    for (char c : offered) wideOffer += (c >= 32 && c < 127) ? char16_t(c) : u'?';
    std::u16string line = u"The server offers: " + wideOffer;
    std::u16string text = std::u16string(outcome.failure) + u".\n" + line;
    GuardedMessageBox(text.c_str(), u"SSH", plat::MB_OK | plat::MB_ICONWARNING);
    SshTunnel.EndToldInBox = 1;
    AbandonTunnel(outcome.failure, line.c_str());
}

} // namespace

void StartExchangeHash(const uint8_t* clientIdentification, uint32_t clientLength,
                       const uint8_t* serverIdentification, uint32_t serverLength) {
    // Kept for every exchange: which hash applies is known only once KEXINIT is negotiated.
    if (clientLength > sizeof SshTunnel.ClientLine) clientLength = sizeof SshTunnel.ClientLine;
    if (serverLength > sizeof SshTunnel.ServerLine) serverLength = sizeof SshTunnel.ServerLine;
    std::memcpy(SshTunnel.ClientLine, clientIdentification, clientLength);
    SshTunnel.ClientLineLength = int32_t(clientLength);
    std::memcpy(SshTunnel.ServerLine, serverIdentification, serverLength);
    SshTunnel.ServerLineLength = int32_t(serverLength);
}

void SendKexInit() {
    // The server starts no second exchange before its first has ended.
    if (SshTunnel.ExchangeRunning) {
        AbandonTunnel(kUnexpected);
        return;
    }
    PreferHostKeyType(RememberedHostKeyType().c_str());
    KexOutcome outcome =
        NegotiateKexInit(SshTunnel.Incoming + kPayloadStart, SshTunnel.Read.End - kPayloadStart);
    if (outcome.failure) {
        if (outcome.failedSlot >= 0) {
            TellNoAgreement(outcome);
            return;
        }
        AbandonTunnel(outcome.failure);
        return;
    }
    if (SshTunnel.FirstExchangePending) {
        // Strict exchange: decided by the first KEXINIT, which must then be the first packet.
        SshTunnel.StrictKex = outcome.strictOffered ? 1 : 0;
        if (SshTunnel.StrictKex && SshTunnel.IncomingSequence != 0) {
            AbandonTunnel(u"SSH: The server's KEXINIT was not its first packet");
            return;
        }
    }
    if (outcome.guessFollows && !outcome.guessRight) SshTunnel.SkipNextPacket = 1;
    for (int32_t slot = 0; slot < KexSlotCount; ++slot) SshTunnel.Chosen[slot] = outcome.chosen[slot];

    SshTunnel.ClientNewKeysSent = 0;
    SshTunnel.ExchangeRunning = 1;
    int32_t end = PutClientKexInitLists(kFieldStart);
    if (end < kFieldStart) {
        AbandonTunnel(kExchangeFailed);
        return;
    }
    StartPacket(kMsgKexInit, end - kPayloadStart);

    // H: string V_C, string V_S, string I_C, string I_S, message numbers included.
    SshHashInit(SshTunnel.HashContext, ExchangeHashKind());
    SshHashUpdateString(SshTunnel.HashContext, SshTunnel.ClientLine, uint32_t(SshTunnel.ClientLineLength));
    SshHashUpdateString(SshTunnel.HashContext, SshTunnel.ServerLine, uint32_t(SshTunnel.ServerLineLength));
    SshHashUpdateString(SshTunnel.HashContext, SshTunnel.Outgoing + kPayloadStart,
                        uint32_t(end - kPayloadStart));
    SshHashUpdateString(SshTunnel.HashContext, SshTunnel.Incoming + kPayloadStart,
                        uint32_t(SshTunnel.Read.End - kPayloadStart));
    SendPacket();

    ReleaseExchangeNumbers();
    BigNumFree(SshTunnel.K);
    SshTunnel.K = nullptr;
    if (IsCurve25519()) {
        if (!MakeEcdhPair()) {
            AbandonTunnel(kExchangeFailed);
            return;
        }
        StartPacket(kMsgKexDhInit, 0);
        FinishAndSendPacket(kMsgKexDhInit, PutString(kFieldStart, SshTunnel.EcdhPublic, X25519Length));
    } else {
        if (!MakeExponent()) {
            AbandonTunnel(kExchangeFailed);
            return;
        }
        StartPacket(kMsgKexDhInit, 0);
        FinishAndSendPacket(kMsgKexDhInit, PutMpint(kFieldStart, SshTunnel.E));
    }
    SshTunnel.ReplyAwaited = 1;
}

void HandleKexDhReply() {
    if (!SshTunnel.ReplyAwaited) {
        AbandonTunnel(kUnexpected);
        return;
    }
    SshTunnel.ReplyAwaited = 0;
    if (const char16_t* failure = FinishExchange()) {
        // No keys ever come from a failed exchange: the tunnel is given up at once.
        AbandonTunnel(failure);
        return;
    }
    StartPacket(kMsgNewKeys, 1);
    SendPacket();
    // Strict exchange: the client's packets after its NEWKEYS count from 0 again.
    if (SshTunnel.StrictKex) SshTunnel.SendSequence = 0;
    SshTunnel.ClientNewKeysSent = 1;
}

bool DeriveKey(char letter) {
    // K1 = HASH(K || H || letter || session_id), Kn = HASH(K || H || K1 || ... || Kn-1), until
    // the key material is full.
    SshHashKind kind = SshTunnel.HashContext.Kind;
    const int32_t step = SshHashLength(kind);
    const int32_t hashLength = SshTunnel.ExchangeHashLength > 0 ? SshTunnel.ExchangeHashLength : step;
    const int32_t sessionLength =
        SshTunnel.SessionIdentifierLength > 0 ? SshTunnel.SessionIdentifierLength : hashLength;
    bool ok = true;
    for (int32_t done = 0; done + step <= int32_t(sizeof SshTunnel.KeyMaterial); done += step) {
        SshExchangeHash c;
        SshHashInit(c, kind);
        ok = SshHashUpdateMpint(c, SshTunnel.K) && ok;
        SshHashUpdate(c, SshTunnel.ExchangeHash, uint32_t(hashLength));
        if (done == 0) {
            const uint8_t l = uint8_t(letter);
            SshHashUpdate(c, &l, 1);
            SshHashUpdate(c, SshTunnel.SessionIdentifier, uint32_t(sessionLength));
        } else {
            SshHashUpdate(c, SshTunnel.KeyMaterial, uint32_t(done));
        }
        SshHashFinal(c, SshTunnel.KeyMaterial + done);
    }
    return ok;
}

bool InstallNewKeys() {
    SshTunnel.ClientNewKeysSent = 0;
    bool first = SshTunnel.FirstExchangePending;
    if (first) {
        std::memcpy(SshTunnel.SessionIdentifier, SshTunnel.ExchangeHash, sizeof SshTunnel.SessionIdentifier);
        SshTunnel.SessionIdentifierLength = SshTunnel.ExchangeHashLength;
    }
    bool ok = SshTunnel.K != nullptr && SetCipherKeys();
    BigNumFree(SshTunnel.K);
    SshTunnel.K = nullptr;
    if (!ok) return false;
    SshTunnel.FirstExchangePending = 0;
    SshTunnel.Protection = &TripleDesCbc;
    SshTunnel.ExchangeRunning = 0;
    return true;
}

void HandleNewKeys() {
    if (!SshTunnel.ClientNewKeysSent) {
        AbandonTunnel(kUnexpected);
        return;
    }
    bool first = SshTunnel.FirstExchangePending;
    if (!InstallNewKeys()) {
        AbandonTunnel(kExchangeFailed);
        return;
    }
    // Strict exchange: the server's packets after its NEWKEYS count from 0 again.
    if (SshTunnel.StrictKex) SshTunnel.ReceiveSequence = 0;
    if (first) {
        ShowAgreement();
        SendServiceRequest();
    }
    ResumeChannelAfterKeyExchange();
}
