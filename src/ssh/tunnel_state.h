// The one SSH tunnel of the process: its transport, key-exchange and channel fields in one
// record, and the points where a tunnel starts and ends. User-interface thread only.
#pragma once

#include <cstdint>

#include "crypto/bignum.h"
#include "crypto/sha1.h"
#include "crypto/triple_des.h"
#include "ssh/aead_protection.h"
#include "ssh/data_types.h"
#include "ssh/exchange_hash.h"
#include "ssh/mac.h"

// Packet buffers. Ciphers work on whole blocks (of up to 16 bytes) and a MAC of up to 32 bytes
// follows the largest packet, so each buffer has slack behind its 65,536 bytes.
constexpr int32_t kSshBufferSize = 65536;
constexpr int32_t kSshBufferSlack = 64;
constexpr int32_t kReassemblyLimit = 65535; // bytes the reassembly buffer takes at most
constexpr int32_t kSshBlockSize = 8;
// The shortest packet: 4 + 1 + a message number + 4 bytes of padding, in whole blocks.
constexpr int32_t kSmallestPacketLength = 12;
constexpr int32_t kPayloadStart = 5;           // packet_length (4), padding_length (1)
constexpr int32_t kFieldStart = 6;             // after the message number
constexpr int32_t kMaxOutgoingPayload = 65500; // message number included

// The channel's fixed values.
constexpr uint32_t kClientChannel = 27;
// The receive window and the largest data packet the client announces, chosen from measurement
// (bench/tunnel): the window keeps a link of 50 ms round trip full at the speed of 3DES; data is
// granted back once the RFB machine has consumed it, in steps of at least a quarter window.
constexpr int32_t kChannelWindow = 2 * 1024 * 1024;
constexpr int32_t kChannelMaxPacket = 32768;
constexpr int32_t kChannelGrantStep = kChannelWindow / 4;
constexpr uint32_t kOriginatorPort = 5959;
constexpr int32_t kTargetHostCapacity = 254; // 253 bytes and the terminator
// RFB bytes held back while a key exchange runs or the server's window is used up (whole
// messages; what does not fit is dropped). The buffer grows from the first size as needed, up
// to room for the largest message the viewer sends (a clipboard text of 1 MiB) several times.
constexpr int32_t kHeldDataFirst = 16384;
constexpr int32_t kHeldDataMost = 4 * 1024 * 1024;
// The identification line, CR and LF included (RFC 4253 section 4.2), and the bytes the server
// may send before it (other lines).
constexpr int32_t kIdentificationLimit = 255;
constexpr int32_t kBeforeIdentificationLimit = 65536;
// Texts of a given-up tunnel, shown again once its session has ended.
constexpr int32_t kEndReasonCapacity = 128;
// Refused sign-ons remembered per connection (as keyed digests, never in clear).
constexpr int32_t kRefusedSignOns = 8;

struct SshTunnelRecord {
    // Transport.
    int32_t IdentificationDone = 0;
    uint8_t IdentificationLine[kIdentificationLimit] = {}; // the server's line so far
    int32_t IdentificationLength = 0;
    int32_t IdentificationSkipping = 0; // inside a long line that is not the identification
    int32_t IdentificationSeen = 0;     // bytes received before the identification
    uint8_t Reassembly[kSshBufferSize + kSshBufferSlack] = {};
    int32_t BufferedCount = 0;
    int32_t FirstBlockDecrypted = 0;
    uint8_t Incoming[kSshBufferSize + kSshBufferSlack] = {}; // packet_length through MAC
    int32_t IncomingTotal = 0;                               // packet_length + 4
    uint8_t IncomingNumber = 0;
    uint32_t IncomingSequence = 0; // the receive sequence number of the incoming packet
    SshCursor Read;                // over the incoming payload, from 6
    uint8_t Outgoing[kSshBufferSize + kSshBufferSlack] = {};
    int32_t OutgoingPayloadLength = 0;
    uint8_t OutgoingNumber = 0;
    uint32_t SendSequence = 0;
    uint32_t ReceiveSequence = 0;
    // None: clear packets without MAC. Set once keys are in force (the 3des-cbc descriptor, which
    // the CBC modes encrypt with; the authenticated-encryption modes keep their own states).
    const SshCipher* Protection = nullptr;
    const SshMac* SendMac = nullptr;
    const SshMac* ReceiveMac = nullptr;
    // How each direction's packets are protected while Protection is set.
    SshPacketMode SendMode = SshPacketMode::CbcMac;
    SshPacketMode ReceiveMode = SshPacketMode::CbcMac;
    uint32_t PendingLength = 0; // length of the packet at the front, once learnt (authenticated modes)
    int32_t Abandoned = 0;
    uint32_t Generation = 0; // changes whenever a tunnel starts or ends
    // The status lines of the give-up, shown again when the session has ended.
    char16_t EndReason[2][kEndReasonCapacity] = {};
    int32_t EndToldInBox = 0; // the reason was shown in a box of its own

    // Key exchange.
    uint8_t ClientLine[64] = {}; // V_C and V_S, without CR and LF, for every exchange's hash
    int32_t ClientLineLength = 0;
    uint8_t ServerLine[kIdentificationLimit] = {};
    int32_t ServerLineLength = 0;
    SshExchangeHash HashContext = {}; // the running exchange's hash
    uint8_t ExchangeHash[kLargestHashLength] = {};
    int32_t ExchangeHashLength = 0;
    uint8_t SessionIdentifier[kLargestHashLength] = {};
    int32_t SessionIdentifierLength = 0;
    // What the running exchange negotiated (indexes into the client's lists).
    int32_t Chosen[8] = {};
    uint8_t EcdhSecret[32] = {}; // curve25519: our secret and public value
    uint8_t EcdhPublic[32] = {};
    int32_t FirstExchangePending = 0;
    int32_t ClientNewKeysSent = 0;
    int32_t ExchangeRunning = 0; // from the client's KEXINIT to the server's NEWKEYS
    int32_t ReplyAwaited = 0;    // KEXDH_INIT sent, KEXDH_REPLY not yet received
    int32_t StrictKex = 0;       // both sides offered strict key exchange in the first KEXINIT
    int32_t SkipNextPacket = 0;  // the server's guessed key-exchange packet is to be ignored
    BigNum P = nullptr, G = nullptr, Q = nullptr;
    BigNum X = nullptr; // secret exponent
    BigNum E = nullptr;
    BigNum K = nullptr; // shared secret, until the keys are derived
    uint8_t KeyMaterial[2 * kLargestHashLength] = {};

    // Channel.
    char TargetHost[kTargetHostCapacity] = {};
    int32_t TargetPort = 0;
    int32_t ChannelOpen = 0;
    uint32_t ServerChannel = 0;
    int32_t LocalWindow = 0;
    int64_t ServerWindow = 0;     // bytes the client may still send on the channel
    uint32_t ServerMaxPacket = 0; // largest data the server takes in one message
    uint8_t* HeldData = nullptr;  // HeldCapacity bytes from the heap, wiped when given up
    int32_t HeldCapacity = 0;
    int32_t HeldCount = 0;

    // Sign-on.
    int32_t StoredPasswordRefused = 0; // the stored credentials failed on this connection
    int32_t LastSignOnStored = 0;      // the last request sent the stored credentials
    uint8_t SignOnDigestKey[20] = {};  // random per connection
    uint8_t LastSignOn[20] = {};       // digest of the last request's user name and password
    uint8_t RefusedSignOns[kRefusedSignOns][20] = {};
    int32_t RefusedCount = 0; // slots in use
    int32_t RefusedNext = 0;  // the slot the next refusal takes
};

extern SshTunnelRecord SshTunnel;

// True once the first key exchange has installed keys: the server is authenticated, and only
// then are sign-on and channel messages acted on.
bool TunnelKeysInForce();

// Releases the exchange's numbers (wiping them).
void ReleaseExchangeNumbers();
// Wipes and frees the held RFB bytes.
void ReleaseHeldData();
// Ends the tunnel's secrets: cipher states, MAC keys, exchange numbers, key material, held data
// and the sign-on buffers are wiped. Called when a tunnel is abandoned or a session starts; the
// session side may call it when the connection closes.
void EndTunnel();
// Keeps the give-up's status lines (either may be null) for ShowTunnelEndReason.
void SetTunnelEndReason(const char16_t* first, const char16_t* second);
