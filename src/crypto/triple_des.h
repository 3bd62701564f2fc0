// "3des-cbc" (RFC 4253): three-key triple DES, encrypt-decrypt-encrypt, in outer CBC mode, one
// state per direction, reached by the SSH packet layer through the SshCipher descriptor.
// The two direction states are process-wide: user-interface thread only.
#pragma once

#include <cstdint>

#include "crypto/des.h"

// The cipher descriptor of the SSH packet layer: six operations, then three constants.
struct SshCipher {
    void (*SetClientToServerIv)(const uint8_t iv[8]);
    // Keys are 24 bytes: K1, K2, K3. Setting a key sets the chaining value to 0, so set the
    // key first and the IV after it.
    void (*SetClientToServerKey)(const uint8_t key[24]);
    void (*SetServerToClientIv)(const uint8_t iv[8]);
    void (*SetServerToClientKey)(const uint8_t key[24]);
    // In place, ceil(count / 8) whole blocks (the buffer must hold them); count 0 does nothing.
    // The chaining value carries over from one call to the next.
    void (*Encrypt)(uint8_t* bytes, uint32_t count); // client-to-server state
    void (*Decrypt)(uint8_t* bytes, uint32_t count); // server-to-client state
    const char* Name;                                // "3des-cbc"
    int32_t BlockSize;                               // 8
    int32_t KeySize;                                 // 168 bits
};

// One direction: K1, K2, K3, each scheduled in the direction its stage needs (encrypting:
// E K1, D K2, E K3; decrypting: D K3, E K2, D K1), and the chaining value (the IV, then the
// last ciphertext block) as two big-endian halves.
struct TripleDesState {
    DesKeySchedule Schedules[3];
    uint32_t Chaining[2];
};

extern TripleDesState TripleDesClientToServer;
extern TripleDesState TripleDesServerToClient;

// The one "3des-cbc" instance.
extern const SshCipher TripleDesCbc;

// Wipes both direction states (end of a tunnel).
void TripleDesWipeStates();
