// Secret wiping through libsodium, whose zeroing is kept by the compiler.
#include "crypto/wipe.h"

#include <sodium.h>

void WipeCryptoSecret(void* data, size_t size) {
    sodium_memzero(data, size);
}
