// The SSH data types (RFC 4251 section 5) as the tunnel reads them from a received packet and
// writes them into its outgoing packet. User-interface thread only.
#pragma once

#include <cstdint>

#include "crypto/bignum.h"

// A checked read position over received bytes: fields are read from Position up to End; every
// read first checks that the whole field lies before End and never steps past it.
struct SshCursor {
    const uint8_t* Bytes = nullptr;
    int32_t Position = 0;
    int32_t End = 0;
};

// Each read advances the cursor and returns true, or leaves it and returns false (the field is
// absent) when the field does not lie wholly before End.
bool GetByte(SshCursor& cursor, uint8_t* value);
bool GetUint32(SshCursor& cursor, uint32_t* value);
// A string: a reference to its bytes inside the packet, no copy. A length with its top bit set
// reads as absent.
bool GetString(SshCursor& cursor, const uint8_t** bytes, uint32_t* length);
// An mpint as a new BigNum (empty is zero); absent (nullptr) when the string is absent, the value
// negative, or memory cannot be had.
BigNum GetMpint(SshCursor& cursor);

// Writers into the tunnel's outgoing packet: each writes its field at the position (an offset
// into the packet) and returns the position after it. A field that would pass the largest
// payload returns -1, and a position of -1 stays -1; SendPacket refuses such a packet.
int32_t PutByte(int32_t position, uint8_t value);
int32_t PutUint32(int32_t position, uint32_t value);
int32_t PutBytes(int32_t position, const uint8_t* bytes, uint32_t count);
int32_t PutString(int32_t position, const uint8_t* bytes, uint32_t count);
// A zero-terminated text as a string, without its terminator.
int32_t PutText(int32_t position, const char* text);
// The minimal two's-complement form of the value, as a string (zero: the empty string).
int32_t PutMpint(int32_t position, ConstBigNum value);

// Big-endian 32-bit value of 4 bytes.
inline uint32_t SshLoad32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline void SshStore32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
