// Host keys remembered per SSH server (host and port of the connection) as REG_BINARY values
// "hostkey:HOST:PORT" under the settings key. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

// Whether the server's host key blob may be trusted: true when it equals the remembered key, or
// when none is remembered and the user accepts it (it is then remembered). A different key is
// refused and the user is warned.
bool AcceptHostKey(const uint8_t* blob, uint32_t length);
// The key type of the key remembered for the session's SSH server (from the registry, else the
// first type the user's known_hosts lists for it), or empty: its algorithms are asked for first.
std::string RememberedHostKeyType();
// Deletes the key remembered for one SSH server ("Forget host key"); false when none was.
bool ForgetHostKey(const char* host, int32_t port);
// Deletes every remembered host key (the reset command).
void ForgetHostKeys();

// "SHA256:" and the unpadded base64 of the blob's SHA-256.
std::u16string HostKeyFingerprint(const uint8_t* blob, uint32_t length);
// The registry value name for a server: host in lower case, decimal port.
std::u16string HostKeyValueName(const char* host, int32_t port);

inline constexpr const char16_t* kHostKeyCaption = u"SSH host key";
inline constexpr const char16_t* kHostKeyChangedCaption = u"Warning";
