// The one wipe of the cryptographic code: secrets (keys, schedules, hash and cipher states, work
// arrays) are overwritten with zeros in a way the compiler may not drop as a dead store.
#pragma once

#include <cstddef>

void WipeCryptoSecret(void* data, size_t size);
