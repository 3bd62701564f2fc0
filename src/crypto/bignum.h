// Non-negative multi-precision integers for the SSH tunnel: Diffie-Hellman values, DSA numbers, mpints.
//
// A value is one heap block of 16-bit words: word 0 holds the digit count n, words 1..n the digits,
// least significant first. Missing digits count as zero; a block with n = 0 is zero.
// Every operation that yields a value returns a new block owned by the caller (release it with
// BigNumFree). Inputs are never modified, except by BigNumSetBit. When memory cannot be had, or a
// modulus is zero, an operation yields nothing (nullptr); an absent (nullptr) input also yields
// nothing. Callers treat nothing as a failed verification or key exchange.
// All of it runs on the user-interface thread.
#pragma once

#include <cstdint>

using BigNum = uint16_t*;            // an owned value
using ConstBigNum = const uint16_t*; // a value that is only read

// Constants, never released: zero (no digits at all) and one (one digit, 1).
extern const uint16_t BigNumZero[1];
extern const uint16_t BigNumOne[2];

// A zero value with n digits, all 0.
BigNum BigNumNew(uint32_t n);
// A copy of a with the same digit count.
BigNum BigNumCopy(ConstBigNum a);
// Releases a (wiping its digits first); nullptr and the constants are ignored.
void BigNumFree(BigNum a);

// The unsigned big-endian number in the bytes: (count + 1) / 2 digits before normalising; count 0 gives
// zero.
BigNum BigNumFromBytes(const uint8_t* bytes, uint32_t count);
// The value of an SSH mpint body: empty is zero; a first byte with its top bit set (negative) yields
// nothing.
BigNum BigNumFromMpint(const uint8_t* bytes, uint32_t count);
// The SSH mpint body of a (shortest two's-complement big-endian form; no bytes for zero) in a new byte
// block owned by the caller, released with BigNumFreeBytes; *length receives its byte count. Nothing
// when memory cannot be had.
uint8_t* BigNumToMpint(ConstBigNum a, uint32_t* length);
// Releases a byte block of BigNumToMpint, wiping its length bytes first; nullptr is ignored.
void BigNumFreeBytes(uint8_t* bytes, uint32_t length);

// Position of the highest 1 bit plus one; 0 for zero.
uint32_t BigNumBitCount(ConstBigNum a);
// Byte i of a, counting from the least significant byte 0; 0 when i lies beyond the digits.
uint8_t BigNumByte(ConstBigNum a, uint32_t i);
// Sets bit i of a to v (0 or 1) in place; no effect when i lies beyond a's digits.
void BigNumSetBit(BigNum a, uint32_t i, uint32_t v);
// 2^n, with n / 16 + 1 digits.
BigNum BigNumPowerOfTwo(uint32_t n);
// a divided by 2^n, rounded down.
BigNum BigNumShiftRight(ConstBigNum a, uint32_t n);
// -1, 0 or 1 as a is less than, equal to or greater than b (an absent value compares as zero).
int32_t BigNumCompare(ConstBigNum a, ConstBigNum b);

// a * b + c; c may be nullptr.
BigNum BigNumMulAdd(ConstBigNum a, ConstBigNum b, ConstBigNum c);
// a * b mod m, for operands of any size.
BigNum BigNumModMul(ConstBigNum a, ConstBigNum b, ConstBigNum m);
// base^exponent mod m (left-to-right square-and-multiply).
BigNum BigNumModPow(ConstBigNum base, ConstBigNum exponent, ConstBigNum m);
// Writes a mod m into remainder and a / m into quotient, each keeping the digit count its block has
// (digits that do not fit are dropped; missing ones are zero). Either may be nullptr. Returns false,
// writing nothing, when m is zero or memory cannot be had.
bool BigNumDivMod(ConstBigNum a, ConstBigNum m, BigNum remainder, BigNum quotient);
// The x in 1 .. m - 1 with a * x = 1 (mod m), or nothing when there is none.
BigNum BigNumModInverse(ConstBigNum a, ConstBigNum m);

// Test seams, unused by the program: make every allocation fail once `count` further ones have
// succeeded (-1: never fail), and the number of allocations made so far.
void BigNumFailAllocationsAfter(int32_t count);
uint32_t BigNumAllocationCount();
