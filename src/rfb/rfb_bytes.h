// Big-endian readers and writers of RFB fields. The plain readers check nothing: every parser
// checks the count first. RfbCursor is the checked form for walking received bytes.
#pragma once

#include <cstdint>
#include <cstring>

const uint8_t* ReadU8(const uint8_t* p, uint8_t& value);
const uint8_t* ReadU16BE(const uint8_t* p, uint16_t& value);
const uint8_t* ReadU32BE(const uint8_t* p, uint32_t& value);
uint8_t* WriteU16BE(uint8_t* p, uint16_t value);
uint8_t* WriteU32BE(uint8_t* p, uint32_t value);

// A read position over [p, end). Every read checks what remains first and fails without
// moving when the field is not all there.
struct RfbCursor {
    const uint8_t* p;
    const uint8_t* end;

    RfbCursor(const uint8_t* start, int32_t count) : p(start), end(start + (count > 0 ? count : 0)) {}
    int64_t Remaining() const { return end - p; }
    bool Has(int64_t n) const { return n >= 0 && n <= end - p; }
    bool U8(uint8_t& v) {
        if (!Has(1)) return false;
        p = ReadU8(p, v);
        return true;
    }
    bool U16(uint16_t& v) {
        if (!Has(2)) return false;
        p = ReadU16BE(p, v);
        return true;
    }
    bool U32(uint32_t& v) {
        if (!Has(4)) return false;
        p = ReadU32BE(p, v);
        return true;
    }
    bool Skip(int64_t n) {
        if (!Has(n)) return false;
        p += n;
        return true;
    }
    bool Bytes(uint8_t* out, int64_t n) {
        if (!Has(n)) return false;
        std::memcpy(out, p, size_t(n));
        p += n;
        return true;
    }
};
