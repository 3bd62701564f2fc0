// Big-endian field readers and writers.
#include "rfb/rfb_bytes.h"

const uint8_t* ReadU8(const uint8_t* p, uint8_t& value) {
    value = p[0];
    return p + 1;
}

const uint8_t* ReadU16BE(const uint8_t* p, uint16_t& value) {
    value = uint16_t(uint16_t(p[0]) << 8 | p[1]);
    return p + 2;
}

const uint8_t* ReadU32BE(const uint8_t* p, uint32_t& value) {
    value = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    return p + 4;
}

uint8_t* WriteU16BE(uint8_t* p, uint16_t value) {
    p[0] = uint8_t(value >> 8);
    p[1] = uint8_t(value);
    return p + 2;
}

uint8_t* WriteU32BE(uint8_t* p, uint32_t value) {
    p[0] = uint8_t(value >> 24);
    p[1] = uint8_t(value >> 16);
    p[2] = uint8_t(value >> 8);
    p[3] = uint8_t(value);
    return p + 4;
}
