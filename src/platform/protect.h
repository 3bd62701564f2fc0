// Data protection: sealing of stored secrets, bound to this user and this machine.
// The key comes from a per-user secret file (mode 0600, beside the registry file) mixed with the
// machine id, so a sealed value copied to another machine, or altered, does not open.
#pragma once

#include <cstdint>
#include <vector>

namespace plat {

bool SealData(const uint8_t* data, size_t size, std::vector<uint8_t>& sealed);
bool UnsealData(const uint8_t* sealed, size_t size, std::vector<uint8_t>& data);
// Tests: use another machine id (empty restores /etc/machine-id).
void ProtectUseMachineId(const std::string& machineId);

} // namespace plat
