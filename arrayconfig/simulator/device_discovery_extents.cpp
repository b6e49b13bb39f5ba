/*
 * Turns one disk extent of the fixture into its fixed-size binary record, with absent numbers
 * written as zero.
 */
#include "device_discovery_extents.h"

#include <algorithm>
#include <string>

namespace StandIn::DeviceDiscovery {

namespace {

constexpr std::size_t NUMBER_OFFSET = 0;
constexpr std::size_t START_OFFSET = 8;
constexpr std::size_t LENGTH_OFFSET = 16;
constexpr std::size_t FLAG_OFFSET = 24;
constexpr std::size_t MOUNT_POINT_OFFSET = 28;

// Writes the low byte first, so 0x1234 in four bytes becomes 34 12 00 00. The caller must keep `at
// + width` within the record.
void putLittleEndian(std::vector<std::uint8_t>& record, std::size_t at, std::uint64_t value, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i)
        record[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> diskExtentRecord(const Json& extent)
{
    std::vector<std::uint8_t> record(DISK_EXTENT_RECORD_SIZE, 0);
    putLittleEndian(record, NUMBER_OFFSET, memberNumber(extent, "number", 0), 4);
    putLittleEndian(record, START_OFFSET, memberNumber(extent, "start", 0), 8);
    putLittleEndian(record, LENGTH_OFFSET, memberNumber(extent, "length", 0), 8);
    // The member's presence sets the flag, even when its text is empty.
    if (extent.contains("mount_point")) {
        putLittleEndian(record, FLAG_OFFSET, 1, 4);
        const std::string mountPoint = memberText(extent, "mount_point", "");
        // The last byte stays zero.
        const std::size_t room = DISK_EXTENT_RECORD_SIZE - MOUNT_POINT_OFFSET - 1;
        // Room is 544 - 28 - 1 = 515 bytes, and a longer mount point is cut there instead of
        // running past the record.
        std::copy_n(mountPoint.begin(), std::min(mountPoint.size(), room), record.begin() + MOUNT_POINT_OFFSET);
    }
    return record;
}

}  // namespace StandIn::DeviceDiscovery
