// Readers over a received packet and writers into the outgoing packet.
#include "ssh/data_types.h"

#include <cstring>

#include "ssh/tunnel_state.h"

namespace {

// End of the room for fields in the outgoing packet.
constexpr int32_t kOutgoingFieldEnd = kPayloadStart + kMaxOutgoingPayload;

bool Remains(const SshCursor& cursor, uint32_t n) {
    if (cursor.Position < 0 || cursor.End < cursor.Position) return false;
    return n <= uint32_t(cursor.End - cursor.Position);
}

bool Fits(int32_t position, uint32_t n) {
    return position >= 0 && position <= kOutgoingFieldEnd && n <= uint32_t(kOutgoingFieldEnd - position);
}

} // namespace

bool GetByte(SshCursor& cursor, uint8_t* value) {
    if (!Remains(cursor, 1)) return false;
    *value = cursor.Bytes[cursor.Position];
    cursor.Position += 1;
    return true;
}

bool GetUint32(SshCursor& cursor, uint32_t* value) {
    if (!Remains(cursor, 4)) return false;
    *value = SshLoad32(cursor.Bytes + cursor.Position);
    cursor.Position += 4;
    return true;
}

bool GetString(SshCursor& cursor, const uint8_t** bytes, uint32_t* length) {
    if (!Remains(cursor, 4)) return false;
    uint32_t n = SshLoad32(cursor.Bytes + cursor.Position);
    if (n & 0x80000000u) return false;
    SshCursor body = cursor;
    body.Position += 4;
    if (!Remains(body, n)) return false;
    *bytes = cursor.Bytes + body.Position;
    *length = n;
    cursor.Position = body.Position + int32_t(n);
    return true;
}

BigNum GetMpint(SshCursor& cursor) {
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    if (!GetString(cursor, &bytes, &length)) return nullptr;
    return BigNumFromMpint(bytes, length);
}

int32_t PutByte(int32_t position, uint8_t value) {
    if (!Fits(position, 1)) return -1;
    SshTunnel.Outgoing[position] = value;
    return position + 1;
}

int32_t PutUint32(int32_t position, uint32_t value) {
    if (!Fits(position, 4)) return -1;
    SshStore32(SshTunnel.Outgoing + position, value);
    return position + 4;
}

int32_t PutBytes(int32_t position, const uint8_t* bytes, uint32_t count) {
    if (!Fits(position, count)) return -1;
    if (count) std::memcpy(SshTunnel.Outgoing + position, bytes, count);
    return position + int32_t(count);
}

int32_t PutString(int32_t position, const uint8_t* bytes, uint32_t count) {
    if (!Fits(position, 4) || !Fits(position + 4, count)) return -1;
    return PutBytes(PutUint32(position, count), bytes, count);
}

int32_t PutText(int32_t position, const char* text) {
    return PutString(position, reinterpret_cast<const uint8_t*>(text), uint32_t(std::strlen(text)));
}

int32_t PutMpint(int32_t position, ConstBigNum value) {
    if (value == nullptr) return -1;
    uint32_t length = 0;
    uint8_t* bytes = BigNumToMpint(value, &length);
    if (bytes == nullptr) return BigNumBitCount(value) == 0 ? PutString(position, nullptr, 0) : -1;
    int32_t after = PutString(position, bytes, length);
    BigNumFreeBytes(bytes, length);
    return after;
}
