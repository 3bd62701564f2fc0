// Weak stand-ins for the SSH tunnel's entries, so that the viewer links before the SSH layer
// does; the SSH layer's own definitions take their place.
#include "net/tunnel_hooks.h"

__attribute__((weak)) void TunnelReceive(const uint8_t*, int32_t) {}
__attribute__((weak)) void SendChannelData(const uint8_t*, int32_t) {}
__attribute__((weak)) void SetTunnelTarget(const char*, int32_t) {}
__attribute__((weak)) void ResetTunnelIdentification() {}
