// The packet MAC descriptor of the SSH tunnel and its one instance, "hmac-sha1".
// User-interface thread only.
#pragma once

#include <cstdint>

constexpr int32_t kSshMacLength = 20;

// Operations in this order, then the name and the MAC length.
struct SshMac {
    void (*SetClientToServerKey)(const uint8_t key[20]);
    void (*SetServerToClientKey)(const uint8_t key[20]);
    // Writes the MAC of (sequence number, the packet's first length bytes) right after them,
    // with the client-to-server key.
    void (*Generate)(uint8_t* packet, int32_t length, uint32_t sequenceNumber);
    // True when the 20 bytes after the packet's first length bytes are its MAC under the
    // server-to-client key; compares in constant time.
    bool (*Verify)(const uint8_t* packet, int32_t length, uint32_t sequenceNumber);
    const char* Name; // "hmac-sha1"
    int32_t Length;   // 20
};

extern const SshMac HmacSha1Mac;

// Wipes both key states (end of a tunnel).
void WipeMacKeys();
