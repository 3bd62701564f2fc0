// Received bytes of the tunnel: reassembly into packets, first-block decryption to learn the
// length, the limits, decryption of the rest and the MAC check, then dispatch.
#include <cstring>

#include "ssh/dispatch.h"
#include "ssh/packet_layer.h"
#include "ssh/tunnel_state.h"

namespace {

void EmptyReassembly() {
    SshTunnel.BufferedCount = 0;
    SshTunnel.FirstBlockDecrypted = 0;
}

// A protected packet that cannot be decrypted in whole blocks, or that could never be held
// whole with its MAC, ends the tunnel: the stream cannot be followed past it.
bool UnusableProtectedLength(int32_t packetLength) {
    if ((packetLength + 4) % kSshBlockSize != 0) return true;
    return packetLength + 4 + kSshMacLength > kReassemblyLimit;
}

// One whole packet at `packet` (packet_length + 4 bytes, then the MAC while protected).
void ProcessPacket(const uint8_t* packet, int32_t packetLength) {
    int32_t total = packetLength + 4;
    const SshCipher* protection = SshTunnel.Protection;
    std::memcpy(SshTunnel.Incoming, packet, size_t(total + (protection ? kSshMacLength : 0)));
    SshTunnel.IncomingTotal = total;
    bool authentic = true;
    if (protection) {
        // The first block was decrypted in the reassembly buffer.
        if (total > kSshBlockSize)
            protection->Decrypt(SshTunnel.Incoming + kSshBlockSize, uint32_t(total - kSshBlockSize));
        authentic = SshTunnel.ReceiveMac->Verify(SshTunnel.Incoming, total, SshTunnel.ReceiveSequence);
    }
    SshTunnel.ReceiveSequence += 1; // discarded packets count too
    if (!authentic || packetLength < 2) return;
    int32_t payloadLength = packetLength - SshTunnel.Incoming[4] - 1;
    if (payloadLength < 1) return; // no message number
    SshTunnel.IncomingNumber = SshTunnel.Incoming[kPayloadStart];
    SshTunnel.Read = SshCursor{SshTunnel.Incoming, kFieldStart, kPayloadStart + payloadLength};
    DispatchIncoming(SshTunnel.IncomingNumber);
}

} // namespace

void ProcessBufferedPackets() {
    uint32_t generation = SshTunnel.Generation;
    int32_t offset = 0; // start of the next packet in the reassembly buffer
    for (;;) {
        uint8_t* packet = SshTunnel.Reassembly + offset;
        int32_t buffered = SshTunnel.BufferedCount - offset;
        if (buffered < 4) break;
        const SshCipher* protection = SshTunnel.Protection;
        if (protection && !SshTunnel.FirstBlockDecrypted) {
            if (buffered < kSshBlockSize) break;
            protection->Decrypt(packet, kSshBlockSize);
            SshTunnel.FirstBlockDecrypted = 1;
        }
        int32_t packetLength = int32_t(SshLoad32(packet));
        if (packetLength < 0 || packetLength > kPacketLengthLimit) {
            EmptyReassembly();
            return;
        }
        if (packetLength >= kPacketLengthAbandon || (protection && UnusableProtectedLength(packetLength))) {
            AbandonTunnel();
            EmptyReassembly();
            return;
        }
        int32_t needed = packetLength + 4 + (protection ? kSshMacLength : 0);
        if (buffered < needed) break; // the first block stays decrypted
        SshTunnel.FirstBlockDecrypted = 0;
        ProcessPacket(packet, packetLength);
        if (SshTunnel.Generation != generation) return; // a new tunnel has started meanwhile
        if (SshTunnel.Abandoned) {
            EmptyReassembly();
            return;
        }
        offset += needed;
    }
    if (offset > 0) {
        int32_t rest = SshTunnel.BufferedCount - offset;
        std::memmove(SshTunnel.Reassembly, SshTunnel.Reassembly + offset, size_t(rest));
        SshTunnel.BufferedCount = rest;
    }
}

void TunnelReceive(const uint8_t* bytes, int32_t count) {
    if (bytes == nullptr || count <= 0) return;
    if (!SshTunnel.IdentificationDone) {
        IdentificationExchange(bytes, count);
        return;
    }
    // Taken in pieces that fit the reassembly buffer, complete packets processed after each.
    uint32_t generation = SshTunnel.Generation;
    while (count > 0 && !SshTunnel.Abandoned && SshTunnel.Generation == generation) {
        // Full without a complete packet: that packet can never be completed.
        if (SshTunnel.BufferedCount >= kReassemblyLimit) EmptyReassembly();
        int32_t room = kReassemblyLimit - SshTunnel.BufferedCount;
        int32_t piece = count < room ? count : room;
        std::memcpy(SshTunnel.Reassembly + SshTunnel.BufferedCount, bytes, size_t(piece));
        SshTunnel.BufferedCount += piece;
        bytes += piece;
        count -= piece;
        ProcessBufferedPackets();
    }
}
