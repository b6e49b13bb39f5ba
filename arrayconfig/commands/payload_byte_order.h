#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "commands/payloads/cache_payloads.h"
#include "commands/payloads/controller_payloads.h"
#include "commands/payloads/logical_drive_payloads.h"
#include "commands/payloads/monitoring_payloads.h"
#include "commands/payloads/physical_drive_payloads.h"

// Byte order of controller data. BMIC payload members are little-endian and
// are passed through the width conversions below, which leave them as they are
// on a little-endian host; only the big-endian fields of SCSI command blocks
// and replies are ever reversed, with swap16/32/64.
namespace ByteOrder {

constexpr unsigned short swap16(unsigned short value)
{
    return static_cast<unsigned short>((value >> 8) | (value << 8));
}

constexpr unsigned int swap32(unsigned int value)
{
    return ((value & 0x000000FFu) << 24) | ((value & 0x0000FF00u) << 8) | ((value & 0x00FF0000u) >> 8) |
           ((value & 0xFF000000u) >> 24);
}

constexpr unsigned long long swap64(unsigned long long value)
{
    return (static_cast<unsigned long long>(swap32(static_cast<unsigned int>(value))) << 32) |
           swap32(static_cast<unsigned int>(value >> 32));
}

// Host order to controller order (little-endian).
constexpr std::uint16_t noSwap16(std::uint16_t value)
{
    if constexpr (std::endian::native == std::endian::big) return swap16(value);
    return value;
}
constexpr std::uint32_t noSwap32(std::uint32_t value)
{
    if constexpr (std::endian::native == std::endian::big) return swap32(value);
    return value;
}
constexpr std::uint64_t noSwap64(std::uint64_t value)
{
    if constexpr (std::endian::native == std::endian::big) return swap64(value);
    return value;
}

// Controller order to host order.
constexpr std::uint16_t controllerToHost16(std::uint16_t value) { return noSwap16(value); }
constexpr std::uint32_t controllerToHost32(std::uint32_t value) { return noSwap32(value); }
constexpr std::uint64_t controllerToHost64(std::uint64_t value) { return noSwap64(value); }

}  // namespace ByteOrder

// The per-payload conversions that the command traits forward to:
// `Trait::convert(payload, toController)` calls PayloadByteOrder::convert on
// its payload. Each conversion touches exactly the members of its list, in
// place, in list order; arrays, extension offsets and length members are
// never converted.
namespace PayloadByteOrder {

// One member that a conversion touches: its byte offset and width (2, 4 or 8).
struct ConvertedMember {
    std::uint32_t offset;
    std::uint32_t width;
};

// The three width conversions of one direction. Tests pass byte reversals here
// to see exactly which bytes a member list touches.
struct WidthConversions {
    std::uint16_t (*convert16)(std::uint16_t);
    std::uint32_t (*convert32)(std::uint32_t);
    std::uint64_t (*convert64)(std::uint64_t);
};

WidthConversions toController();
WidthConversions toHost();

// Reads each member as an unaligned number, converts it and stores it back.
// Members that do not lie wholly inside `length` bytes are left alone.
void convertMembers(unsigned char* bytes, std::size_t length, std::span<const ConvertedMember> members,
                    const WidthConversions& conversions);

// The member list of each payload's conversion. Payloads of traits that
// convert nothing have no entry here.
template <typename Payload>
std::span<const ConvertedMember> convertedMembers();

void convert(IDENTIFY_CONTROLLER* payload, bool toController);
void convert(CONTROLLER_PARAMETERS* payload, bool toController);
void convert(REDUNDANT_CONTROLLER_PARAMETERS* payload, bool toController);
void convert(SENSE_EXPANSION_ABILITY* payload, bool toController);
void convert(LOGICAL_DRIVE_CONFIG* payload, bool toController);
void convert(IDENTIFY_LOGICAL_DRIVE* payload, bool toController);
void convert(LOGICAL_DRIVE_STATUS* payload, bool toController);
void convert(PHYSICAL_DRIVE_STATUS* payload, bool toController);
void convert(PASS_THROUGH_SPECIAL_INQUIRY* payload, bool toController);
void convert(MAINTENANCE_OPERATION* payload, bool toController);
void convert(SENSE_BUS_PARAMETERS* payload, bool toController);
void convert(CACHE_CONFIG_STATUS* payload, bool toController);
void convert(FLUSH_DISABLE_CACHE* payload, bool toController);
void convert(LOCK_MANAGEMENT_BUFFER* payload, bool toController);
void convert(SENSE_MNP_STATISTICS* payload, bool toController);
void convert(MNP_STATUS* payload, bool toController);
void convert(MNP_DELAY* payload, bool toController);
void convert(SURFACE_STATUS* payload, bool toController);
void convert(SURFACE_DELAY* payload, bool toController);
// Conversions that no command sends yet.
void convert(MNP_PARAMETER_CONTROL* payload, bool toController);
void convert(SENSE_MNP_THRESHOLDS* payload, bool toController);
// The error logs convert every entry, whatever wEntryCount says.
void convert(PARALLEL_SCSI_PHYSICAL_DRIVE_ERROR_LOG* payload, bool toController);
void convert(SERIAL_SCSI_PHYSICAL_DRIVE_ERROR_LOG* payload, bool toController);

// The server-name table (2048 bytes, no registered layout): its first WORD.
void convertFirstWord(void* payload, bool toController);
// The DWORDs at offsets 0 and 4 and nothing else.
void convertFirstTwoDwords(void* payload, bool toController);
// For NVRAMPassThroughTrait, SenseDeferredUpdateStatusTrait, FlashFBWCTrait and
// FlashDrivePellhornTrait: their payloads carry no number to convert.
void convertNothing(void* payload, bool toController);

// Where the parts of a performance-monitoring record lie, as its conversion
// found them.
struct PerformanceRecordLayout {
    std::uint32_t volumeEntrySize;
    std::uint32_t physicalEntrySize;
    std::uint32_t volumeBytesConverted;    // per volume entry
    std::uint32_t physicalBytesConverted;  // per physical entry
    std::uint32_t volumeOffset;            // of the first volume entry
    std::uint32_t physicalOffset;          // of the first physical entry
};

// Converts a performance-monitoring record and its entries to host order; the
// record's dwStructureVersion decides which members exist. The entry offsets
// come from the controller when useStoredOffsets is set, so a member is
// converted only where it lies wholly inside the recordLength bytes received.
PerformanceRecordLayout convertPerformanceRecordToHost(PMS_RECORD* record, bool useStoredOffsets,
                                                       std::uint16_t volumeEntryCount,
                                                       std::uint16_t physicalEntryCount,
                                                       std::size_t recordLength = sizeof(PMS_RECORD));

}  // namespace PayloadByteOrder
