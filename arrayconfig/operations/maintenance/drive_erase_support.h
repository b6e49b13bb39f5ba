// What the drive erase, its stop and the re-enabling of an erased drive share:
// the request word placed in a copy of the controller's erase-state block
// (0xE5 read, 0xE4 write), and the spare maps a logical drive's configuration
// record gives up while it is erased.
#ifndef ARRAYCONFIG_OPERATIONS_DRIVE_ERASE_SUPPORT_H
#define ARRAYCONFIG_OPERATIONS_DRIVE_ERASE_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <functional>

#include "commands/device_access.h"
#include "commands/payloads/logical_drive_payloads.h"
#include "core/device.h"
#include "core/operation_return.h"

namespace Operations::DriveErase {

// Request words: bits 0-2 the action, bits 3-7 the pattern code, bit 15 a
// logical drive.
constexpr std::uint16_t START_REQUEST = 0x0001;
constexpr std::uint16_t STOP_REQUEST = 0x0002;
constexpr std::uint16_t LOGICAL_DRIVE_REQUEST = 0x8000;

// The fixed fields of the block end here; the word arrays lie behind them.
constexpr std::size_t FIXED_FIELDS_END = 22;

// Turns the block read from the controller (`size` bytes) into the request:
// every word of the arrays the controller has is zero, the drive's word is
// `word`. A controller has a physical-drive array only beyond 128 physical
// drives and a logical-drive array only beyond 32 logical drives. False, the
// block untouched, when the drive's kind has no array there, an array lies
// outside the block, over its fixed fields or over the other array, or the
// index is past its array: a request built then would name another drive or
// none.
bool placeRequest(std::uint8_t* block, std::size_t size, std::uint16_t maxPhysicalDrives,
                  std::uint16_t maxLogicalDrives, bool logicalDrive, std::uint16_t index, std::uint16_t word);

// Zeroes the spare maps of a configuration record of `size` bytes: the
// 32-drive and 128-drive maps, and beyond 128 drives the extended map at the
// record's offset. False, the record untouched, when that map lies outside
// the record's free area behind its named fields.
bool zeroSpareMaps(LOGICAL_DRIVE_CONFIG& record, std::size_t size, std::uint16_t maxPhysicalDrives);

// Reads the erase-state block through `access`, places the drive's word and
// sends the block back. Nothing is written when the read fails or the block
// has no sound place for the word (FAILURE on the result); `beforeWrite` runs
// between the checks and the write and may fail the result, which then
// keeps the block from going out.
void sendRequest(BMICDevice& access, bool logicalDrive, std::uint16_t index, std::uint16_t word,
                 Core::OperationReturn& result, const std::function<void()>& beforeWrite);

// The reason an array the drive is a data drive of gives against its erase
// or its stop: a split-mirror backup, and with `cacheAndInitializing` also a
// cache array or an array whose logical drive initialises. Null when none.
const char* associatedArrayReason(const Core::Device& drive, bool cacheAndInitializing);

// The first array above the logical drive, or none.
Common::shared_ptr<Core::Device> arrayOf(Core::Device& logicalDrive);

}  // namespace Operations::DriveErase

#endif
