#include "ssh/exchange_hash.h"

#include "crypto/wipe.h"

int32_t SshHashLength(SshHashKind kind) {
    return kind == SshHashKind::Sha256 ? Sha256DigestLength : Sha1DigestLength;
}

void SshHashInit(SshExchangeHash& h, SshHashKind kind) {
    h.Kind = kind;
    if (kind == SshHashKind::Sha256)
        Sha256Init(h.Sha256);
    else
        Sha1Init(h.Sha1);
}

void SshHashUpdate(SshExchangeHash& h, const uint8_t* bytes, uint32_t count) {
    if (h.Kind == SshHashKind::Sha256)
        Sha256Update(h.Sha256, bytes, count);
    else
        Sha1Update(h.Sha1, bytes, count);
}

void SshHashUpdateString(SshExchangeHash& h, const uint8_t* bytes, uint32_t count) {
    if (h.Kind == SshHashKind::Sha256)
        Sha256UpdateString(h.Sha256, bytes, count);
    else
        Sha1UpdateString(h.Sha1, bytes, count);
}

bool SshHashUpdateMpint(SshExchangeHash& h, ConstBigNum number) {
    return h.Kind == SshHashKind::Sha256 ? Sha256UpdateMpint(h.Sha256, number)
                                         : Sha1UpdateMpint(h.Sha1, number);
}

void SshHashFinal(SshExchangeHash& h, uint8_t* digest) {
    if (h.Kind == SshHashKind::Sha256)
        Sha256Final(h.Sha256, digest);
    else
        Sha1Final(h.Sha1, digest);
    SshHashWipe(h);
}

void SshHashWipe(SshExchangeHash& h) {
    WipeCryptoSecret(&h.Sha1, sizeof h.Sha1);
    WipeCryptoSecret(&h.Sha256, sizeof h.Sha256);
}
