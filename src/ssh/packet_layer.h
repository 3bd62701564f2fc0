// The SSH packet layer: identification exchange, reassembly, decryption and MAC check of the
// server's packets, and building, padding, protecting and sending the client's. Its entry for
// received chunks, TunnelReceive, is declared with the network side's hooks.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "ssh/tunnel.h"

inline constexpr const char* kClientIdentification = "SSH-2.0-1.0.00";

// Received bytes before the server's identification line is complete: assembles the line (lines
// before it that do not start with "SSH-" are skipped), then starts the transport and answers
// with the client's identification line (15 bytes). Returns the bytes used; the rest of the
// chunk belongs to the packet layer.
int32_t IdentificationExchange(const uint8_t* bytes, int32_t count);
// Resets the transport for a new connection, with the two identification texts (without CR/LF).
void StartTransport(const uint8_t* serverIdentification, uint32_t length);

// Takes complete packets from the front of the reassembly buffer and processes each one.
void ProcessBufferedPackets();

// Starts the outgoing packet: message number as the first payload byte, payload length as
// given. Returns the write position after the message number.
int32_t StartPacket(uint8_t messageNumber, int32_t payloadLength);
// Pads, authenticates, encrypts and sends the outgoing packet. A packet whose payload length
// is out of range is not sent, nor is anything once the tunnel is abandoned or before the
// identification exchange.
void SendPacket();
// Fixed-size shorthand: StartPacket for the payload ending at `end`, then SendPacket.
void FinishAndSendPacket(uint8_t messageNumber, int32_t end);
// Gives the tunnel up: no protection, received bytes discarded from now on; shows the reason
// (one or two status lines), closes the connection and so ends the session as for a closed
// connection, whose picture shows the reason again. Only the first give-up acts.
void AbandonTunnel(const char16_t* reason, const char16_t* second = nullptr);
// The server's DISCONNECT: gives the tunnel up with the server's description in the status line.
void HandleDisconnect();
// "SSH: Server disconnected", and ": " with the description's printable characters (others
// shown as '?'), at most 80 of them.
std::u16string DisconnectStatusLine(const uint8_t* description, uint32_t length);
// `line`, and ": " with the server's text as above when there is any.
std::u16string StatusLineWithServerText(const char16_t* line, const uint8_t* description, uint32_t length);
// One byte from the platform's strong random generator.
uint8_t RandomByte();
// Set when the generator failed since it was last cleared (the key exchange then fails).
extern int32_t RandomFailed;

// Tests: when set, every byte the tunnel would hand to the socket goes here instead.
using SshSendSink = void (*)(const uint8_t* bytes, int32_t count);
extern SshSendSink SshSendSinkForTest;
// The raw send of the tunnel (the sink when set, else the session's socket).
void SendTunnelBytes(const uint8_t* bytes, int32_t count, bool identification);
