// The codes of the driver library's host-device record that both the array
// controllers' and the failed controllers' discoveries decode.
#ifndef ARRAYCONFIG_DISCOVERY_HOST_DEVICE_RECORD_H
#define ARRAYCONFIG_DISCOVERY_HOST_DEVICE_RECORD_H

#include <cstdint>

namespace Operations::HostDeviceRecord {

constexpr std::uint32_t BUS_TYPE_EISA = 1;
constexpr std::uint32_t BUS_TYPE_PCI = 2;
constexpr std::uint32_t LOCATION_FORM_CABINET = 0;
constexpr std::uint32_t LOCATION_FORM_PLAIN_SLOT = 1;
constexpr std::uint16_t NO_SLOT = 255;
constexpr std::uint16_t NOT_A_BLADE = 255;
constexpr std::uint16_t NO_PCI_DOMAIN = 0xFFFF;
constexpr std::uint8_t NO_PCI_PART = 0xFF;

}  // namespace Operations::HostDeviceRecord

#endif
