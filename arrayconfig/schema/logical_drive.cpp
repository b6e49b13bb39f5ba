#include "schema/logical_drive.h"

#include "core/attributes.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "schema/array_controller.h"
#include "schema/number_parsing.h"
#include "schema/remote_volume.h"

namespace Schema {

namespace {

constexpr std::uint8_t ERASE_IN_PROGRESS_FLAG = 0x80;  // bUnitFlags bit 7
constexpr std::uint8_t STRIPED_PARITY_MODE = 2;         // bDataDistributionMode

}  // namespace

LogicalDrive::LogicalDrive(std::uint16_t driveNumber, const Common::string& busId, const Common::string& targetId,
                           const Common::string& lunId, const Common::string& diskId, void* handle, bool inUseByOS,
                           const Common::string& accessName)
    : ConcreteSCSIDevice(handle)
{
    publishType(*this, Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
    publishAttribute(
        Core::AttributePair(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER, decimalText(driveNumber)));
    publishAttribute(Core::AttributePair(Interface::StorageMod::LogicalDrive::ATTR_NAME_VOLUME_BUS_ID, busId));
    publishAttribute(Core::AttributePair(Interface::StorageMod::LogicalDrive::ATTR_NAME_VOLUME_TARGET_ID, targetId));
    publishAttribute(Core::AttributePair(Interface::StorageMod::LogicalDrive::ATTR_NAME_VOLUME_LUN_ID, lunId));
    publishAttribute(Core::AttributePair(Interface::StorageMod::LogicalDrive::ATTR_NAME_VOLUME_DISK_ID, diskId));
    publishAttribute(Core::AttributePair(
        Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_IN_USE_BY_OS,
        Core::AttributeValue(inUseByOS ? Interface::StorageMod::LogicalDrive::ATTR_VALUE_DRIVE_IN_USE_BY_OS_TRUE
                                       : Interface::StorageMod::LogicalDrive::ATTR_VALUE_DRIVE_IN_USE_BY_OS_FALSE)));
    if (!accessName.empty())
        publishAttribute(
            Core::AttributePair(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_ACCESS_NAME, accessName));
}

LogicalDrive::LogicalDrive(const LogicalDrive& other)
    : DeviceBase<LogicalDrive, Core::DeviceComposite>(other),
      BMICForwardDevice(other),
      ConcreteSCSIDevice(other),
      DeviceOperationRegistry<LogicalDrive>(other),
      PoolMarker<LogicalDrive, 33>(other)
{
}

LogicalDrive::~LogicalDrive() = default;

bool LogicalDrive::isSameDevice(const Core::Device* other) const
{
    return hasType(other, Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE) &&
           other->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER) ==
               getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER);
}

Common::string LogicalDrive::buildUniqueId() const
{
    return owningControllerIdOfParent(*this) +
           ",LD:" + getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER);
}

Core::OperationReturn LogicalDrive::accept(Core::VisitorDevice* visitor)
{
    return acceptVisitor<VisitorLogicalDrive>(*this, visitor);
}

std::uint16_t LogicalDrive::getDriveNumber(const Core::Device& device)
{
    return static_cast<std::uint16_t>(parseLeadingNumber<std::int16_t>(
        device.getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER)));
}

bool LogicalDrive::isAccessible(const Core::Device& device)
{
    static const char* const INACCESSIBLE[] = {
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_FAILED,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_NOT_CONFIGURED,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_WRONG_DRIVE_REPLACED,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_NOT_YET_AVAILABLE,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_DRIVE_IMPROPERLY_CONNECTED,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_EJECTED,
        Interface::StorageMod::PhysicalDrive::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_RPI_IN_PROGRESS,
    };
    const Common::string status = device.getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_STATUS);
    for (const char* text : INACCESSIBLE)
        if (status == text)
            return false;
    return true;
}

bool LogicalDrive::isInUseByOS(const Core::Device& device)
{
    return device.hasAttributeWithValue(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_IN_USE_BY_OS,
                                        Interface::StorageMod::LogicalDrive::ATTR_VALUE_DRIVE_IN_USE_BY_OS_TRUE);
}

Common::string LogicalDrive::statusText(const LOGICAL_DRIVE_STATUS& status)
{
    static const char* const TEXTS[] = {
        Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_FAILED,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_NOT_CONFIGURED,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_INTERIM_RECOVERY,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_READY_FOR_RECOVERY,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_RECOVERING,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_WRONG_DRIVE_REPLACED,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_DRIVE_IMPROPERLY_CONNECTED,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_HARDWARE_IS_OVERHEATING,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_HARDWARE_HAS_OVERHEATED,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_EXPANDING,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_NOT_YET_AVAILABLE,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_QUEUED_FOR_EXPANSION,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_DISABLED_FROM_SCSI_ID_CONFLICT,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_EJECTED,
        Interface::StorageMod::PhysicalDrive::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_UNKNOWN,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_UNKNOWN,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_RPI_IN_PROGRESS,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_RPI_QUEUED,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_ENCRYPTED_VOLUME_WITHOUT_KEY,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_PLAINTEXT_VOLUME_REJECTED_IN_ENCRYPTING_MODE,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_ENCRYPTION_MIGRATION,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_ENCRYPTED_VOLUME_REKEYING,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_ENCRYPTED_VOLUME_ENCRYPTION_OFF,
    };
    const char* text = status.bUnitStatus < sizeof TEXTS / sizeof TEXTS[0]
                           ? TEXTS[status.bUnitStatus]
                           : Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_UNKNOWN;
    // A drive being erased reports OK in its status code; the flag tells.
    if (status.bUnitStatus == 0 && (status.bUnitFlags & ERASE_IN_PROGRESS_FLAG) != 0)
        text = Interface::StorageMod::PhysicalDrive::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS;
    return text;
}

Common::string LogicalDrive::raidLevelText(std::uint8_t faultTolerance, std::uint8_t distributionMode,
                                           std::uint16_t drivesConsumed)
{
    const bool striped = distributionMode == STRIPED_PARITY_MODE;
    switch (faultTolerance) {
    case 0:
        return Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_0;
    case 1:
        return Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_4;
    case 2:
        return drivesConsumed == 1 ? Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_1
                                   : Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_10;
    case 3:
        return striped ? Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_5
                       : Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_50;
    case 4:
        return Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_51;
    case 5:
        return striped ? Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_6
                       : Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_60;
    case 6:
        if (!striped)
            return Common::string();
        return drivesConsumed <= 2 ? Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_1ADM
                                   : Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_10ADM;
    default:
        return Common::string();
    }
}

void LogicalDrive::publishStateList(Core::Device& device, const Common::string& state)
{
    typedef Common::list<Core::AttributeValue> ValueList;
    ValueList states;
    const Core::AttributeValue current = device.getAttribute(Interface::StorageMod::LogicalDrive::ATTR_NAME_STATE);
    if (const ValueList* held = current.getValue().get<ValueList>())
        states = *held;
    states.push_back(Core::AttributeValue(state));
    device.publishAttribute(
        Core::AttributePair(Interface::StorageMod::LogicalDrive::ATTR_NAME_STATE, Core::AttributeValue(states)));
}

Common::string LogicalDrive::dataDistributionModeText(std::uint8_t mode)
{
    static const char* const TEXTS[] = {
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_DATA_DISTRIBUTION_MODE_OS_MAPPING,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_DATA_DISTRIBUTION_MODE_DIRECT_MAPPING,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_DATA_DISTRIBUTION_MODE_MULTIPLE_BLOCK_INTERLEAVE_MAPPING,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_DATA_DISTRIBUTION_MODE_BLOCK_INTERLEAVE_MAPPING,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_DATA_DISTRIBUTION_MODE_DUAL_PARITY_BLOCK_INTERLEAVE_MAPPING,
        Interface::StorageMod::LogicalDrive::
            ATTR_VALUE_DATA_DISTRIBUTION_MODE_DUAL_PARITY_MULTI_BLOCK_INTERLEAVE_MAPPING,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_DATA_DISTRIBUTION_MODE_MIXED_DRIVE_CAPACITY_MAPPING,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_DATA_DISTRIBUTION_MODE_MULTIPLE_PARITY_GROUP_MAPPING,
        nullptr,
        nullptr,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_DATA_DISTRIBUTION_MODE_DUAL_PARITY_GROUP_INTERLEAVE_MAPPING,
    };
    if (mode < sizeof TEXTS / sizeof TEXTS[0] && TEXTS[mode] != nullptr)
        return TEXTS[mode];
    return Interface::StorageMod::LogicalDrive::ATTR_VALUE_DATA_DISTRIBUTION_MODE_UNKNOWN;
}

Common::string LogicalDrive::expandFailureReasonText(std::uint8_t code)
{
    switch (code) {
    case 0:
        return Interface::StorageMod::LogicalDrive::ATTR_VALUE_EXPAND_FAILURE_REASON_SUCCESS;
    case 0x81:
        return Interface::StorageMod::LogicalDrive::ATTR_VALUE_EXPAND_FAILURE_REASON_CACHE_BOARD_MISSING;
    case 0x82:
        return Interface::StorageMod::LogicalDrive::ATTR_VALUE_EXPAND_FAILURE_REASON_PROGRESS_DATA_INVALID;
    case 0x83:
        return Interface::StorageMod::LogicalDrive::ATTR_VALUE_EXPAND_FAILURE_REASON_FATAL_ERROR;
    case 0x84:
        return Interface::StorageMod::LogicalDrive::ATTR_VALUE_EXPAND_FAILURE_REASON_SET_CONFIG_ISSUED;
    case 0x85:
        return Interface::StorageMod::LogicalDrive::ATTR_VALUE_EXPAND_FAILURE_REASON_FATAL_CACHE_ERROR;
    default:
        return Interface::StorageMod::LogicalDrive::ATTR_VALUE_EXPAND_FAILURE_REASON_ANY;
    }
}

Common::string LogicalDrive::transformationCapabilityText(std::uint8_t code)
{
    switch (code) {
    case 1:
        return Interface::StorageMod::LogicalDrive::ATTR_VALUE_TRANSFORMATION_CAPABILITY_STATUS_DRIVE_NOT_CONFIGURED;
    case 2:
        return Interface::StorageMod::LogicalDrive::ATTR_VALUE_TRANSFORMATION_CAPABILITY_STATUS_DRIVE_FAILED;
    case 3:
        return Interface::StorageMod::LogicalDrive::ATTR_VALUE_TRANSFORMATION_CAPABILITY_STATUS_NO_RESERVED_SECTORS;
    default:
        return Interface::StorageMod::LogicalDrive::ATTR_VALUE_TRANSFORMATION_CAPABILITY_STATUS_OK;
    }
}

}  // namespace Schema
