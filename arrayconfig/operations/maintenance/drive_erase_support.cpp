#include "operations/maintenance/drive_erase_support.h"

#include <cstring>

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/physical_drive.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;

namespace Operations::DriveErase {

namespace {

constexpr std::size_t PHYSICAL_OFFSET_FIELD = 0;
constexpr std::size_t LOGICAL_OFFSET_FIELD = 4;
// Controllers up to these limits keep no word array of that kind.
constexpr std::uint16_t FIXED_FORM_PHYSICAL_DRIVES = 128;
constexpr std::uint16_t FIXED_FORM_LOGICAL_DRIVES = 32;
constexpr std::size_t WORD = 2;
// LOGICAL_DRIVE_CONFIG: the spare maps and the extended map's offset.
constexpr std::size_t SPARE_MAP = 52;
constexpr std::size_t SPARE_MAP_BYTES = 4;
constexpr std::size_t BIG_SPARE_MAP = 114;
constexpr std::size_t BIG_SPARE_MAP_BYTES = 16;
constexpr std::size_t EXTENDED_SPARE_MAP_OFFSET_FIELD = 252;
// The extended maps lie in the record's free area, behind every named field.
constexpr std::uint64_t EXTENDED_MAPS_AREA = 300;

std::uint32_t readDword(const std::uint8_t* at)
{
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

struct WordArray {
    bool present = false;
    std::uint64_t begin = 0;
    std::uint64_t end = 0;  // past the last word
};

WordArray arrayAt(const std::uint8_t* block, std::size_t field, std::uint16_t count, std::uint16_t fixedLimit)
{
    WordArray array;
    if (count <= fixedLimit)
        return array;
    array.present = true;
    array.begin = readDword(block + field);
    array.end = array.begin + WORD * std::uint64_t{count};
    return array;
}

bool liesInside(const WordArray& array, std::size_t size)
{
    return !array.present || (array.begin >= FIXED_FIELDS_END && array.end <= size);
}

void publishFailure(Core::OperationReturn& result)
{
    Core::AttributePublisher::publishAttribute(
        result,
        Core::AttributePair(Interface::StorageMod::PhysicalDrive::ATTR_NAME_STATUS,
                            Core::AttributeValue(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE)));
}

}  // namespace

bool placeRequest(std::uint8_t* block, std::size_t size, std::uint16_t maxPhysicalDrives,
                  std::uint16_t maxLogicalDrives, bool logicalDrive, std::uint16_t index, std::uint16_t word)
{
    if (size < FIXED_FIELDS_END)
        return false;
    const WordArray physical = arrayAt(block, PHYSICAL_OFFSET_FIELD, maxPhysicalDrives, FIXED_FORM_PHYSICAL_DRIVES);
    const WordArray logical = arrayAt(block, LOGICAL_OFFSET_FIELD, maxLogicalDrives, FIXED_FORM_LOGICAL_DRIVES);
    const WordArray& own = logicalDrive ? logical : physical;
    const std::uint16_t count = logicalDrive ? maxLogicalDrives : maxPhysicalDrives;
    if (!own.present || index >= count || !liesInside(physical, size) || !liesInside(logical, size))
        return false;
    if (physical.present && logical.present && physical.begin < logical.end && logical.begin < physical.end)
        return false;
    for (const WordArray* array : {&physical, &logical})
        if (array->present)
            std::memset(block + array->begin, 0, array->end - array->begin);
    const std::uint64_t at = own.begin + WORD * std::uint64_t{index};
    block[at] = static_cast<std::uint8_t>(word & 0xFF);
    block[at + 1] = static_cast<std::uint8_t>(word >> 8);
    return true;
}

bool zeroSpareMaps(LOGICAL_DRIVE_CONFIG& record, std::size_t size, std::uint16_t maxPhysicalDrives)
{
    auto* bytes = reinterpret_cast<std::uint8_t*>(&record);
    std::uint64_t extendedOffset = 0;
    std::uint64_t extendedBytes = 0;
    if (maxPhysicalDrives > FIXED_FORM_PHYSICAL_DRIVES) {
        extendedOffset = static_cast<std::uint64_t>(bytes[EXTENDED_SPARE_MAP_OFFSET_FIELD]) |
                         static_cast<std::uint64_t>(bytes[EXTENDED_SPARE_MAP_OFFSET_FIELD + 1]) << 8;
        extendedBytes = (std::uint64_t{maxPhysicalDrives} + 7) / 8;
        if (extendedOffset < EXTENDED_MAPS_AREA || extendedOffset + extendedBytes > size)
            return false;
    }
    std::memset(bytes + SPARE_MAP, 0, SPARE_MAP_BYTES);
    std::memset(bytes + BIG_SPARE_MAP, 0, BIG_SPARE_MAP_BYTES);
    if (extendedBytes != 0)
        std::memset(bytes + extendedOffset, 0, extendedBytes);
    return true;
}

void sendRequest(BMICDevice& access, bool logicalDrive, std::uint16_t index, std::uint16_t word,
                 Core::OperationReturn& result, const std::function<void()>& beforeWrite)
{
    if (!result.isSuccess())
        return;
    SenseControllerCommand<SenseDriveEraseProgressTrait> sense;
    if (!sendCommandPublishStatus(sense, access, result))
        return;
    Common::copy_ptr<ERASE_STATE> block = sense.m_payload;
    if (!placeRequest(reinterpret_cast<std::uint8_t*>(block.get()), block.size(), access.maxPhysicalDrives(),
                      access.maxLogicalDrives(), logicalDrive, index, word)) {
        publishFailure(result);
        return;
    }
    beforeWrite();
    SetControllerCommand<EraseDriveTrait> request(block);
    sendCommandPublishStatus(request, access, result);
}

const char* associatedArrayReason(const Core::Device& drive, bool cacheAndInitializing)
{
    Common::shared_ptr<Core::DeviceAssociation> association =
        drive.getAssociation(Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE);
    if (!association)
        return nullptr;
    for (auto it = association->devicesBegin(); it != association->devicesEnd(); ++it) {
        const Common::shared_ptr<Core::Device>& array = *it;
        if (!array || !array->hasAttributeWithValue(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                                    Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY))
            continue;
        const bool backup =
            array->hasAttributeWithValue(
                Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE,
                Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_SPLIT_MIRROR_SET_BACKUP_ORPHAN) ||
            array->hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE,
                                         Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_SPLIT_MIRROR_SET_BACKUP);
        if (backup || (cacheAndInitializing &&
                       array->hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE,
                                                    Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_CACHE)))
            return ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_UNSUPPORTED_FOR_THIS_DRIVE_TYPE;
        if (cacheAndInitializing && array->hasAttributeWithValue(
                                        Interface::StorageMod::PhysicalDrive::ATTR_NAME_STATUS,
                                        Interface::StorageMod::Array::ATTR_VALUE_STATUS_HAS_INITIALIZING_LOGICAL_DRIVE))
            return ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_INITIALIZING_LOGICAL_DRIVE;
    }
    return nullptr;
}

Common::shared_ptr<Core::Device> arrayOf(Core::Device& logicalDrive)
{
    Core::DeviceFinder finder(logicalDrive.getSharedThis());
    finder.addCriterion(Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                            Core::AttributeValue(Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)));
    Common::list<Common::shared_ptr<Core::Device>> arrays;
    finder.findAll(arrays, Core::DeviceFinder::SEARCH_UP);
    return arrays.empty() ? Common::shared_ptr<Core::Device>() : *arrays.begin();
}

}  // namespace Operations::DriveErase
