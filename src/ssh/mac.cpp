// "hmac-sha1" for the packet layer: one precomputed key state per direction.
#include "ssh/mac.h"

#include "crypto/hmac_sha1.h"

namespace {

HmacSha1Key ClientToServerKey;
HmacSha1Key ServerToClientKey;

void SetClientToServerKey(const uint8_t key[20]) {
    HmacSha1SetKey(ClientToServerKey, key, kSshMacLength);
}

void SetServerToClientKey(const uint8_t key[20]) {
    HmacSha1SetKey(ServerToClientKey, key, kSshMacLength);
}

void Generate(uint8_t* packet, int32_t length, uint32_t sequenceNumber) {
    HmacSha1Compute(ClientToServerKey, sequenceNumber, packet, size_t(length), packet + length);
}

bool Verify(const uint8_t* packet, int32_t length, uint32_t sequenceNumber) {
    return HmacSha1Verify(ServerToClientKey, sequenceNumber, packet, size_t(length), packet + length);
}

} // namespace

const SshMac HmacSha1Mac = {SetClientToServerKey, SetServerToClientKey, Generate, Verify,
                            "hmac-sha1",          kSshMacLength};

void WipeMacKeys() {
    HmacSha1WipeKey(ClientToServerKey);
    HmacSha1WipeKey(ServerToClientKey);
}
