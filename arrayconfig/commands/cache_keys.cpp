#include "commands/cache_keys.h"

#include <cstddef>
#include <cstring>

#include "commands/payloads/logical_drive_payloads.h"
#include "commands/payloads/monitoring_payloads.h"

namespace {

constexpr unsigned BMIC_KEY_PARAMETER_SHIFT = 8;
constexpr unsigned BMIC_KEY_UNIT_SHIFT = 40;

// The opcodes of the progress reads whose replies are merged.
constexpr std::uint8_t OPCODE_SENSE_LOGICAL_DRIVE_STATUS = 0x12;
constexpr std::uint8_t OPCODE_SENSE_SURFACE_STATUS = 0x70;
constexpr std::uint8_t OPCODE_SENSE_MNP_STATUS = 0x72;

// The length field of a CDB by its length: the allocation or transfer length.
struct LengthField {
    std::uint8_t cdbLength;
    std::uint8_t first;
    std::uint8_t count;
};
constexpr LengthField LENGTH_FIELDS[] = {
    {6, 4, 1},
    {10, 7, 2},
    {12, 6, 4},
    {16, 10, 4},
};

// Copies one member of the fresh reply over the cached one, where both
// replies hold it whole.
void copyMember(std::uint8_t* cached, std::uint64_t cachedLength, const std::uint8_t* fresh,
                std::uint64_t freshLength, std::size_t offset, std::size_t size)
{
    if (offset + size > cachedLength || offset + size > freshLength)
        return;
    std::memcpy(cached + offset, fresh + offset, size);
}

}  // namespace

bool makeBMICCacheKey(std::uint64_t& key, const std::uint64_t& opcode, const std::uint64_t& parameter,
                      const std::uint64_t& unit)
{
    key = opcode | (parameter << BMIC_KEY_PARAMETER_SHIFT) | (unit << BMIC_KEY_UNIT_SHIFT);
    return true;
}

std::uint8_t bmicCacheKeyOpcode(const std::uint64_t& key)
{
    return static_cast<std::uint8_t>(key);
}

std::uint32_t bmicCacheKeyParameter(const std::uint64_t& key)
{
    return static_cast<std::uint32_t>(key >> BMIC_KEY_PARAMETER_SHIFT);
}

std::uint16_t bmicCacheKeyUnit(const std::uint64_t& key)
{
    return static_cast<std::uint16_t>(key >> BMIC_KEY_UNIT_SHIFT);
}

bool _SCSI_KEY::operator==(const _SCSI_KEY& other) const
{
    return std::memcmp(bytes, other.bytes, SIZE) == 0;
}

bool _SCSI_KEY::operator<(const _SCSI_KEY& other) const
{
    // memcmp compares as unsigned char.
    return std::memcmp(bytes, other.bytes, SIZE) < 0;
}

bool makeSCSICacheKey(_SCSI_KEY& key, const std::uint8_t* cdb, std::uint8_t cdbLength)
{
    std::memset(key.bytes, 0, sizeof key.bytes);
    if (cdbLength > _SCSI_KEY::SIZE || (cdbLength > 0 && cdb == nullptr))
        return false;
    if (cdbLength > 0)
        std::memcpy(key.bytes, cdb, cdbLength);
    for (const auto& field : LENGTH_FIELDS)
        if (field.cdbLength == cdbLength)
            std::memset(key.bytes + field.first, 0, field.count);
    return true;
}

void mergeBMICCacheEntry(const std::uint64_t& key, std::uint8_t* cached, const std::uint64_t& cachedLength,
                         const std::uint8_t* fresh, const std::uint64_t& freshLength)
{
    if (cached == nullptr || fresh == nullptr)
        return;
    switch (bmicCacheKeyOpcode(key)) {
    case OPCODE_SENSE_LOGICAL_DRIVE_STATUS:
        copyMember(cached, cachedLength, fresh, freshLength, offsetof(LOGICAL_DRIVE_STATUS, dwBlocksLeftToRecover),
                   sizeof(LOGICAL_DRIVE_STATUS::dwBlocksLeftToRecover));
        copyMember(cached, cachedLength, fresh, freshLength, offsetof(LOGICAL_DRIVE_STATUS, qwBigBlocksLeftToRecover),
                   sizeof(LOGICAL_DRIVE_STATUS::qwBigBlocksLeftToRecover));
        break;
    case OPCODE_SENSE_SURFACE_STATUS:
        if (cachedLength == freshLength)
            std::memcpy(cached, fresh, cachedLength);
        break;
    case OPCODE_SENSE_MNP_STATUS:
        copyMember(cached, cachedLength, fresh, freshLength, offsetof(MNP_STATUS, wCurrentDrive),
                   sizeof(MNP_STATUS::wCurrentDrive));
        copyMember(cached, cachedLength, fresh, freshLength, offsetof(MNP_STATUS, wTimerRemaining),
                   sizeof(MNP_STATUS::wTimerRemaining));
        break;
    default:
        break;
    }
}
