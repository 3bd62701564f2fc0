// "3des-cbc": E_K3(D_K2(E_K1(P ^ V))) per block with outer CBC chaining, one state per direction.
#include "crypto/triple_des.h"

#include "crypto/big_endian.h"
#include "crypto/wipe.h"

TripleDesState TripleDesClientToServer;
TripleDesState TripleDesServerToClient;

namespace {

// K1, K2, K3 from bytes 0-7, 8-15, 16-23; the chaining value becomes 0.
void SetKey(TripleDesState& state, const uint8_t key[24], DesDirection outer, DesDirection inner) {
    DesSetKey(state.Schedules[0], key, outer);
    DesSetKey(state.Schedules[1], key + 8, inner);
    DesSetKey(state.Schedules[2], key + 16, outer);
    state.Chaining[0] = 0;
    state.Chaining[1] = 0;
}

void SetIv(TripleDesState& state, const uint8_t iv[8]) {
    state.Chaining[0] = ReadBigEndian32(iv);
    state.Chaining[1] = ReadBigEndian32(iv + 4);
}

// ceil(count / 8) without overflow.
inline uint32_t BlockCount(uint32_t count) {
    return count / 8 + (count % 8 != 0);
}

void SetClientToServerIv(const uint8_t iv[8]) {
    SetIv(TripleDesClientToServer, iv);
}
void SetServerToClientIv(const uint8_t iv[8]) {
    SetIv(TripleDesServerToClient, iv);
}
void SetClientToServerKey(const uint8_t key[24]) {
    SetKey(TripleDesClientToServer, key, DesEncrypt, DesDecrypt);
}
void SetServerToClientKey(const uint8_t key[24]) {
    SetKey(TripleDesServerToClient, key, DesDecrypt, DesEncrypt);
}

void Encrypt(uint8_t* bytes, uint32_t count) {
    TripleDesState& state = TripleDesClientToServer;
    uint32_t v0 = state.Chaining[0], v1 = state.Chaining[1];
    for (uint32_t n = BlockCount(count); n > 0; n--, bytes += 8) {
        uint32_t left = ReadBigEndian32(bytes) ^ v0, right = ReadBigEndian32(bytes + 4) ^ v1;
        // E K1, D K2, E K3 between one initial and one final permutation (the inner final and
        // initial permutations cancel).
        DesInitialPermutation(left, right);
        DesRounds(state.Schedules[0], left, right);
        DesRounds(state.Schedules[1], left, right);
        DesRounds(state.Schedules[2], left, right);
        DesFinalPermutation(left, right);
        WriteBigEndian32(bytes, left);
        WriteBigEndian32(bytes + 4, right);
        v0 = left;
        v1 = right;
    }
    state.Chaining[0] = v0;
    state.Chaining[1] = v1;
}

// D K3, E K2, D K1 on two blocks at once; each ciphertext block is the next one's chaining value.
void DecryptTwoBlocks(const TripleDesState& state, uint8_t* bytes, uint32_t& v0, uint32_t& v1) {
    uint32_t a0 = ReadBigEndian32(bytes), a1 = ReadBigEndian32(bytes + 4);
    uint32_t b0 = ReadBigEndian32(bytes + 8), b1 = ReadBigEndian32(bytes + 12);
    uint32_t la = a0, ra = a1, lb = b0, rb = b1;
    DesInitialPermutation(la, ra);
    DesInitialPermutation(lb, rb);
    DesRoundsTwice(state.Schedules[2], la, ra, lb, rb);
    DesRoundsTwice(state.Schedules[1], la, ra, lb, rb);
    DesRoundsTwice(state.Schedules[0], la, ra, lb, rb);
    DesFinalPermutation(la, ra);
    DesFinalPermutation(lb, rb);
    WriteBigEndian32(bytes, la ^ v0);
    WriteBigEndian32(bytes + 4, ra ^ v1);
    WriteBigEndian32(bytes + 8, lb ^ a0);
    WriteBigEndian32(bytes + 12, rb ^ a1);
    v0 = b0;
    v1 = b1;
}

void Decrypt(uint8_t* bytes, uint32_t count) {
    TripleDesState& state = TripleDesServerToClient;
    uint32_t v0 = state.Chaining[0], v1 = state.Chaining[1];
    uint32_t n = BlockCount(count);
    for (; n >= 2; n -= 2, bytes += 16) DecryptTwoBlocks(state, bytes, v0, v1);
    if (n == 1) {
        uint32_t c0 = ReadBigEndian32(bytes), c1 = ReadBigEndian32(bytes + 4);
        uint32_t left = c0, right = c1;
        // D K3, E K2, D K1.
        DesInitialPermutation(left, right);
        DesRounds(state.Schedules[2], left, right);
        DesRounds(state.Schedules[1], left, right);
        DesRounds(state.Schedules[0], left, right);
        DesFinalPermutation(left, right);
        WriteBigEndian32(bytes, left ^ v0);
        WriteBigEndian32(bytes + 4, right ^ v1);
        v0 = c0;
        v1 = c1;
    }
    state.Chaining[0] = v0;
    state.Chaining[1] = v1;
}

} // namespace

const SshCipher TripleDesCbc = {
    SetClientToServerIv,
    SetClientToServerKey,
    SetServerToClientIv,
    SetServerToClientKey,
    Encrypt,
    Decrypt,
    "3des-cbc",
    8,
    168,
};

void TripleDesWipeStates() {
    WipeCryptoSecret(&TripleDesClientToServer, sizeof TripleDesClientToServer);
    WipeCryptoSecret(&TripleDesServerToClient, sizeof TripleDesServerToClient);
}
