#include "schema/logical_drive.h"

#include "commands/command_names.h"
#include "core/attributes.h"
#include "schema/array_controller.h"
#include "schema/device_types.h"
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
    publishType(*this, Core::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
    publishAttribute(Core::AttributePair(Core::ATTR_NAME_DRIVE_NUMBER, decimalText(driveNumber)));
    publishAttribute(Core::AttributePair(Core::ATTR_NAME_VOLUME_BUS_ID, busId));
    publishAttribute(Core::AttributePair(Core::ATTR_NAME_VOLUME_TARGET_ID, targetId));
    publishAttribute(Core::AttributePair(Core::ATTR_NAME_VOLUME_LUN_ID, lunId));
    publishAttribute(Core::AttributePair(Core::ATTR_NAME_VOLUME_DISK_ID, diskId));
    publishAttribute(Core::AttributePair(
        Core::ATTR_NAME_DRIVE_IN_USE_BY_OS,
        Core::AttributeValue(inUseByOS ? Core::ATTR_VALUE_DRIVE_IN_USE_BY_OS_TRUE : Core::ATTR_VALUE_DRIVE_IN_USE_BY_OS_FALSE)));
    if (!accessName.empty())
        publishAttribute(Core::AttributePair(Core::ATTR_NAME_DRIVE_ACCESS_NAME, accessName));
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
    return hasType(other, Core::ATTR_VALUE_TYPE_LOGICAL_DRIVE) &&
           other->getValueString(Core::ATTR_NAME_DRIVE_NUMBER) == getValueString(Core::ATTR_NAME_DRIVE_NUMBER);
}

Common::string LogicalDrive::buildUniqueId() const
{
    return owningControllerIdOfParent(*this) + ",LD:" + getValueString(Core::ATTR_NAME_DRIVE_NUMBER);
}

Core::OperationReturn LogicalDrive::accept(Core::VisitorDevice* visitor)
{
    return acceptVisitor<VisitorLogicalDrive>(*this, visitor);
}

std::uint16_t LogicalDrive::getDriveNumber(const Core::Device& device)
{
    return static_cast<std::uint16_t>(parseLeadingNumber<std::int16_t>(device.getValueString(Core::ATTR_NAME_DRIVE_NUMBER)));
}

bool LogicalDrive::isAccessible(const Core::Device& device)
{
    static const char* const INACCESSIBLE[] = {
        Core::ATTR_VALUE_STATUS_FAILED,
        Core::ATTR_VALUE_STATUS_NOT_CONFIGURED,
        Core::ATTR_VALUE_STATUS_WRONG_DRIVE_REPLACED,
        Core::ATTR_VALUE_STATUS_NOT_YET_AVAILABLE,
        Core::ATTR_VALUE_STATUS_DRIVE_IMPROPERLY_CONNECTED,
        Core::ATTR_VALUE_STATUS_EJECTED,
        Core::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS,
        Core::ATTR_VALUE_STATUS_RPI_IN_PROGRESS,
    };
    const Common::string status = device.getValueString(Core::ATTR_NAME_STATUS);
    for (const char* text : INACCESSIBLE)
        if (status == text)
            return false;
    return true;
}

bool LogicalDrive::isInUseByOS(const Core::Device& device)
{
    return device.hasAttributeWithValue(Core::ATTR_NAME_DRIVE_IN_USE_BY_OS, Core::ATTR_VALUE_DRIVE_IN_USE_BY_OS_TRUE);
}

Common::string LogicalDrive::statusText(const LOGICAL_DRIVE_STATUS& status)
{
    static const char* const TEXTS[] = {
        Core::ATTR_VALUE_STATUS_OK,
        Core::ATTR_VALUE_STATUS_FAILED,
        Core::ATTR_VALUE_STATUS_NOT_CONFIGURED,
        Core::ATTR_VALUE_STATUS_INTERIM_RECOVERY,
        Core::ATTR_VALUE_STATUS_READY_FOR_RECOVERY,
        Core::ATTR_VALUE_STATUS_RECOVERING,
        Core::ATTR_VALUE_STATUS_WRONG_DRIVE_REPLACED,
        Core::ATTR_VALUE_STATUS_DRIVE_IMPROPERLY_CONNECTED,
        Core::ATTR_VALUE_STATUS_HARDWARE_IS_OVERHEATING,
        Core::ATTR_VALUE_STATUS_HARDWARE_HAS_OVERHEATED,
        Core::ATTR_VALUE_STATUS_EXPANDING,
        Core::ATTR_VALUE_STATUS_NOT_YET_AVAILABLE,
        Core::ATTR_VALUE_STATUS_QUEUED_FOR_EXPANSION,
        Core::ATTR_VALUE_STATUS_DISABLED_FROM_SCSI_ID_CONFLICT,
        Core::ATTR_VALUE_STATUS_EJECTED,
        Core::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS,
        Core::ATTR_VALUE_STATUS_UNKNOWN,
        Core::ATTR_VALUE_STATUS_UNKNOWN,
        Core::ATTR_VALUE_STATUS_RPI_IN_PROGRESS,
        Core::ATTR_VALUE_STATUS_RPI_QUEUED,
        Core::ATTR_VALUE_STATUS_ENCRYPTED_VOLUME_WITHOUT_KEY,
        Core::ATTR_VALUE_STATUS_PLAINTEXT_VOLUME_REJECTED_IN_ENCRYPTING_MODE,
        Core::ATTR_VALUE_STATUS_ENCRYPTION_MIGRATION,
        Core::ATTR_VALUE_STATUS_ENCRYPTED_VOLUME_REKEYING,
        Core::ATTR_VALUE_STATUS_ENCRYPTED_VOLUME_ENCRYPTION_OFF,
    };
    const char* text = status.bUnitStatus < sizeof TEXTS / sizeof TEXTS[0] ? TEXTS[status.bUnitStatus]
                                                                           : Core::ATTR_VALUE_STATUS_UNKNOWN;
    // A drive being erased reports OK in its status code; the flag tells.
    if (status.bUnitStatus == 0 && (status.bUnitFlags & ERASE_IN_PROGRESS_FLAG) != 0)
        text = Core::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS;
    return text;
}

Common::string LogicalDrive::raidLevelText(std::uint8_t faultTolerance, std::uint8_t distributionMode,
                                           std::uint16_t drivesConsumed)
{
    const bool striped = distributionMode == STRIPED_PARITY_MODE;
    switch (faultTolerance) {
    case 0:
        return Core::ATTR_VALUE_RAID_0;
    case 1:
        return Core::ATTR_VALUE_RAID_4;
    case 2:
        return drivesConsumed == 1 ? Core::ATTR_VALUE_RAID_1 : Core::ATTR_VALUE_RAID_10;
    case 3:
        return striped ? Core::ATTR_VALUE_RAID_5 : Core::ATTR_VALUE_RAID_50;
    case 4:
        return Core::ATTR_VALUE_RAID_51;
    case 5:
        return striped ? Core::ATTR_VALUE_RAID_6 : Core::ATTR_VALUE_RAID_60;
    case 6:
        if (!striped)
            return Common::string();
        return drivesConsumed <= 2 ? Core::ATTR_VALUE_RAID_1ADM : Core::ATTR_VALUE_RAID_10ADM;
    default:
        return Common::string();
    }
}

void LogicalDrive::publishStateList(Core::Device& device, const Common::string& state)
{
    typedef Common::list<Core::AttributeValue> ValueList;
    ValueList states;
    const Core::AttributeValue current = device.getAttribute(Core::ATTR_NAME_STATE);
    if (const ValueList* held = current.getValue().get<ValueList>())
        states = *held;
    states.push_back(Core::AttributeValue(state));
    device.publishAttribute(Core::AttributePair(Core::ATTR_NAME_STATE, Core::AttributeValue(states)));
}

Common::string LogicalDrive::dataDistributionModeText(std::uint8_t mode)
{
    static const char* const TEXTS[] = {
        Core::ATTR_VALUE_DATA_DISTRIBUTION_MODE_OS_MAPPING,
        Core::ATTR_VALUE_DATA_DISTRIBUTION_MODE_DIRECT_MAPPING,
        Core::ATTR_VALUE_DATA_DISTRIBUTION_MODE_MULTIPLE_BLOCK_INTERLEAVE_MAPPING,
        Core::ATTR_VALUE_DATA_DISTRIBUTION_MODE_BLOCK_INTERLEAVE_MAPPING,
        Core::ATTR_VALUE_DATA_DISTRIBUTION_MODE_DUAL_PARITY_BLOCK_INTERLEAVE_MAPPING,
        Core::ATTR_VALUE_DATA_DISTRIBUTION_MODE_DUAL_PARITY_MULTI_BLOCK_INTERLEAVE_MAPPING,
        Core::ATTR_VALUE_DATA_DISTRIBUTION_MODE_MIXED_DRIVE_CAPACITY_MAPPING,
        Core::ATTR_VALUE_DATA_DISTRIBUTION_MODE_MULTIPLE_PARITY_GROUP_MAPPING,
        nullptr,
        nullptr,
        Core::ATTR_VALUE_DATA_DISTRIBUTION_MODE_DUAL_PARITY_GROUP_INTERLEAVE_MAPPING,
    };
    if (mode < sizeof TEXTS / sizeof TEXTS[0] && TEXTS[mode] != nullptr)
        return TEXTS[mode];
    return Core::ATTR_VALUE_DATA_DISTRIBUTION_MODE_UNKNOWN;
}

Common::string LogicalDrive::expandFailureReasonText(std::uint8_t code)
{
    switch (code) {
    case 0:
        return Core::ATTR_VALUE_EXPAND_FAILURE_REASON_SUCCESS;
    case 0x81:
        return Core::ATTR_VALUE_EXPAND_FAILURE_REASON_CACHE_BOARD_MISSING;
    case 0x82:
        return Core::ATTR_VALUE_EXPAND_FAILURE_REASON_PROGRESS_DATA_INVALID;
    case 0x83:
        return Core::ATTR_VALUE_EXPAND_FAILURE_REASON_FATAL_ERROR;
    case 0x84:
        return Core::ATTR_VALUE_EXPAND_FAILURE_REASON_SET_CONFIG_ISSUED;
    case 0x85:
        return Core::ATTR_VALUE_EXPAND_FAILURE_REASON_FATAL_CACHE_ERROR;
    default:
        return Core::ATTR_VALUE_EXPAND_FAILURE_REASON_ANY;
    }
}

Common::string LogicalDrive::transformationCapabilityText(std::uint8_t code)
{
    switch (code) {
    case 1:
        return Core::ATTR_VALUE_TRANSFORMATION_CAPABILITY_STATUS_DRIVE_NOT_CONFIGURED;
    case 2:
        return Core::ATTR_VALUE_TRANSFORMATION_CAPABILITY_STATUS_DRIVE_FAILED;
    case 3:
        return Core::ATTR_VALUE_TRANSFORMATION_CAPABILITY_STATUS_NO_RESERVED_SECTORS;
    default:
        return Core::ATTR_VALUE_TRANSFORMATION_CAPABILITY_STATUS_OK;
    }
}

}  // namespace Schema
