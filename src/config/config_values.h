// The two passwords: REG_BINARY values sealed by the platform's data protection. Internal to
// the configuration store.
#pragma once

#include <cstddef>
#include <string>

// The password stored under name: a sealed REG_BINARY value unsealed, or a clear REG_SZ value of
// earlier builds. Empty when absent, unsealable, or too long for capacity with its terminator.
std::u16string ReadSealedSetting(const char16_t* name, size_t capacity);
// Stores text sealed as REG_BINARY. If sealing fails the value is deleted: never kept in clear.
void WriteSealedSetting(const char16_t* name, const std::u16string& text);
