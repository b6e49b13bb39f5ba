#pragma once
#include <cstdint>
#include <vector>

#include "json_values.h"

// Disk extents: the operating-system volumes the library lists below a
// logical drive (object type 0x8008), each with its record of information
// class 9. A logical drive's fixture entry lists them in `disk_extents`:
// {"number", "start" and "length" in bytes, "mount_point" (optional)}.
namespace StandIn::DeviceDiscovery {

constexpr std::uint32_t DISK_EXTENT_OBJECT_TYPE = 0x8008;
constexpr std::uint32_t DISK_EXTENT_INFO_CLASS = 9;
constexpr std::size_t DISK_EXTENT_RECORD_SIZE = 544;

// number (4 bytes) at 0, start (8) at 8, length (8) at 16, mount-point flag
// (4) at 24: 1 with a mount point, else 0; the mount point from 28, ending
// in a zero byte.
std::vector<std::uint8_t> diskExtentRecord(const Json& extent);

}  // namespace StandIn::DeviceDiscovery
