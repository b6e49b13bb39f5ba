// Raw 512-byte block transfers to a logical drive, sent through a BMIC
// access to the controller. Block data is never byte-swapped.
#ifndef ARRAYCONFIG_SCHEMA_LOGICAL_DRIVE_BLOCKS_H
#define ARRAYCONFIG_SCHEMA_LOGICAL_DRIVE_BLOCKS_H

#include <array>
#include <cstdint>

#include "commands/device_access.h"
#include "core/device.h"

namespace Schema::LogicalDriveBlocks {

constexpr std::size_t BLOCK_SIZE = 512;
typedef std::array<std::uint8_t, BLOCK_SIZE> Block;

// Reads are sent once (retry count 0): a drive that cannot be read is left
// alone rather than waited for.
bool readBlock(BMICDevice& access, std::uint16_t driveNumber, std::uint32_t block, std::uint32_t extraWord,
               Block& data);
// Writes keep the command family's default retry count.
bool writeBlock(BMICDevice& access, std::uint16_t driveNumber, std::uint32_t block, std::uint32_t extraWord,
                const Block& data);

// The extra dword of requests for a drive below this device's parent: 0
// when the parent's owning controller is a storage system, else 1.
std::uint32_t extraWordFor(const Core::Device& logicalDrive);
std::uint32_t extraWordFor(bool isStorageSystem);

}  // namespace Schema::LogicalDriveBlocks

#endif
