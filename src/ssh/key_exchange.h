// The key exchange of the tunnel: "diffie-hellman-group1-sha1" with an "ssh-dss" host key,
// answered whenever the server starts one; the exchange hash, key derivation and the switch to
// "3des-cbc" with "hmac-sha1". User-interface thread only.
#pragma once

#include <cstdint>

// The Oakley group 2 prime (1024 bits), big-endian; the generator is 2.
extern const uint8_t kOakleyGroup2Prime[128];
constexpr int32_t kClientKexInitLength = 137; // payload, message number included

// The exchange-hash prefix: string V_C, string V_S (texts without CR and LF).
void StartExchangeHash(const uint8_t* clientIdentification, uint32_t clientLength,
                       const uint8_t* serverIdentification, uint32_t serverLength);
// On the server's KEXINIT (the incoming packet): sends the client's KEXINIT and KEXDH_INIT.
void SendKexInit();
// On KEXDH_REPLY: K and H, the server's signature and host key; NEWKEYS when all is well.
// A failed exchange sends nothing.
void HandleKexDhReply();
// On the server's NEWKEYS: installs the keys when the client has sent its NEWKEYS (else the
// tunnel is given up); after the first exchange asks for the user authentication service;
// sends what the channel held back meanwhile.
void HandleNewKeys();
// Derives the six keys in their order and switches protection on.
void InstallNewKeys();
// 40 bytes of key material for one letter ('A' to 'F') into SshTunnel.KeyMaterial.
bool DeriveKey(char letter);
