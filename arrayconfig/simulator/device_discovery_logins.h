#pragma once
#include <cstdint>
#include <vector>

#include "json_values.h"

// GET LOGGED IN DEVICES (BMIC 0xD8, data in): the initiators logged in to a
// controller, per selector (the top byte of the parameter). The domain's
// `logged_in_devices` maps the selector in decimal to a list of 16-byte
// entries as hexadecimal texts. The reply is an 8-byte header whose first
// four bytes hold the entry count big-endian, then the entries.
namespace StandIn::DeviceDiscovery {

constexpr std::uint8_t GET_LOGGED_IN_DEVICES_OPCODE = 0xD8;

std::vector<std::uint8_t> loggedInDevices(const Json& domain, std::uint32_t parameter);

}  // namespace StandIn::DeviceDiscovery
