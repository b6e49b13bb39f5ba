/*
 * Logical drives are built here as bundles of published attributes, and the codes a controller
 * reports about them are turned into the texts those attributes hold. The constructor publishes
 * the identity and operating-system details; comparison, unique id and the static queries later
 * read them back as text. The mappers touch no device and depend only on their arguments, so the
 * position of each table entry and the value of each case label is the contract with the
 * controller's codes. The status texts produced here are also the vocabulary that the
 * accessibility test matches against.
 */
#include "schema/logical_drive.h"

#include "core/attributes.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "schema/array_controller.h"
#include "schema/number_parsing.h"
#include "schema/remote_volume.h"

namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace Schema {

namespace {

constexpr std::uint8_t ERASE_IN_PROGRESS_FLAG = 0x80;  // bUnitFlags bit 7
constexpr std::uint8_t STRIPED_PARITY_MODE = 2;         // bDataDistributionMode

}  // namespace

// Identity and operating-system details are published here, but no status, state or RAID level, so
// queries on those depend on a later publication. The handle goes to the SCSI base and does not
// become an attribute.
LogicalDrive::LogicalDrive(std::uint16_t driveNumber, const Common::string& busId, const Common::string& targetId,
                           const Common::string& lunId, const Common::string& diskId, void* handle, bool inUseByOS,
                           const Common::string& accessName)
    : ConcreteSCSIDevice(handle)
{
    publishType(*this, StorageLogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
    // The number is stored as decimal text, the form that getDriveNumber parses, isSameDevice
    // compares and buildUniqueId appends.
    publishAttribute(Core::AttributePair(StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER, decimalText(driveNumber)));
    publishAttribute(Core::AttributePair(StorageLogicalDrive::ATTR_NAME_VOLUME_BUS_ID, busId));
    publishAttribute(Core::AttributePair(StorageLogicalDrive::ATTR_NAME_VOLUME_TARGET_ID, targetId));
    publishAttribute(Core::AttributePair(StorageLogicalDrive::ATTR_NAME_VOLUME_LUN_ID, lunId));
    publishAttribute(Core::AttributePair(StorageLogicalDrive::ATTR_NAME_VOLUME_DISK_ID, diskId));
    publishAttribute(Core::AttributePair(
        StorageLogicalDrive::ATTR_NAME_DRIVE_IN_USE_BY_OS,
        Core::AttributeValue(inUseByOS ? StorageLogicalDrive::ATTR_VALUE_DRIVE_IN_USE_BY_OS_TRUE
                                       : StorageLogicalDrive::ATTR_VALUE_DRIVE_IN_USE_BY_OS_FALSE)));
    // An empty access name is left unpublished, so the attribute's absence means there is no name.
    // The in-use flag above is different: it is published as an explicit true or false text.
    if (!accessName.empty())
        publishAttribute(Core::AttributePair(StorageLogicalDrive::ATTR_NAME_DRIVE_ACCESS_NAME, accessName));
}

// The attributes are copied through the bases; the class has no members of its own to add. A new
// base must be added to this list, or copies would get a default-constructed one.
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
    // Numbers are compared as text without parsing, so "1" and "01" would be different drives.
    return hasType(other, StorageLogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE) &&
           other->getValueString(StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER) ==
               getValueString(StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER);
}

Common::string LogicalDrive::buildUniqueId() const
{
    // Drive 3 gets the owning controller's id followed by ",LD:3".
    return owningControllerIdOfParent(*this) +
           ",LD:" + getValueString(StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER);
}

Core::OperationReturn LogicalDrive::accept(Core::VisitorDevice* visitor)
{
    return acceptVisitor<VisitorLogicalDrive>(*this, visitor);
}

std::uint16_t LogicalDrive::getDriveNumber(const Core::Device& device)
{
    // Parsing yields a signed 16-bit value that is then converted to unsigned, so a negative
    // result wraps: -1 becomes 65535.
    return static_cast<std::uint16_t>(parseLeadingNumber<std::int16_t>(
        device.getValueString(StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER)));
}

bool LogicalDrive::isAccessible(const Core::Device& device)
{
    // This is a list of exclusions: a status text that is not named here, such as recovering or
    // unknown, counts as accessible. A new status that blocks access has to be added by hand. The
    // erase text comes from the physical-drive interface, the same constant that statusText
    // returns.
    static const char* const INACCESSIBLE[] = {
        StorageLogicalDrive::ATTR_VALUE_STATUS_FAILED,
        StorageLogicalDrive::ATTR_VALUE_STATUS_NOT_CONFIGURED,
        StorageLogicalDrive::ATTR_VALUE_STATUS_WRONG_DRIVE_REPLACED,
        StorageLogicalDrive::ATTR_VALUE_STATUS_NOT_YET_AVAILABLE,
        StorageLogicalDrive::ATTR_VALUE_STATUS_DRIVE_IMPROPERLY_CONNECTED,
        StorageLogicalDrive::ATTR_VALUE_STATUS_EJECTED,
        Interface::StorageMod::PhysicalDrive::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS,
        StorageLogicalDrive::ATTR_VALUE_STATUS_RPI_IN_PROGRESS,
    };
    const Common::string status = device.getValueString(StorageLogicalDrive::ATTR_NAME_STATUS);
    for (const char* text : INACCESSIBLE)
        if (status == text)
            return false;
    return true;
}

bool LogicalDrive::isInUseByOS(const Core::Device& device)
{
    // Only the explicit true text counts, so a device without the attribute is reported as not in
    // use.
    return device.hasAttributeWithValue(StorageLogicalDrive::ATTR_NAME_DRIVE_IN_USE_BY_OS,
                                        StorageLogicalDrive::ATTR_VALUE_DRIVE_IN_USE_BY_OS_TRUE);
}

Common::string LogicalDrive::statusText(const LOGICAL_DRIVE_STATUS& status)
{
    // The status code is the index, so order matters. Codes 16 and 17 have no text of their own
    // and hold the unknown text to keep 18 and later in place; removing them would shift every
    // text after them by two.
    static const char* const TEXTS[] = {
        Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK,
        StorageLogicalDrive::ATTR_VALUE_STATUS_FAILED,
        StorageLogicalDrive::ATTR_VALUE_STATUS_NOT_CONFIGURED,
        StorageLogicalDrive::ATTR_VALUE_STATUS_INTERIM_RECOVERY,
        StorageLogicalDrive::ATTR_VALUE_STATUS_READY_FOR_RECOVERY,
        StorageLogicalDrive::ATTR_VALUE_STATUS_RECOVERING,
        StorageLogicalDrive::ATTR_VALUE_STATUS_WRONG_DRIVE_REPLACED,
        StorageLogicalDrive::ATTR_VALUE_STATUS_DRIVE_IMPROPERLY_CONNECTED,
        StorageLogicalDrive::ATTR_VALUE_STATUS_HARDWARE_IS_OVERHEATING,
        StorageLogicalDrive::ATTR_VALUE_STATUS_HARDWARE_HAS_OVERHEATED,
        StorageLogicalDrive::ATTR_VALUE_STATUS_EXPANDING,
        StorageLogicalDrive::ATTR_VALUE_STATUS_NOT_YET_AVAILABLE,
        StorageLogicalDrive::ATTR_VALUE_STATUS_QUEUED_FOR_EXPANSION,
        StorageLogicalDrive::ATTR_VALUE_STATUS_DISABLED_FROM_SCSI_ID_CONFLICT,
        StorageLogicalDrive::ATTR_VALUE_STATUS_EJECTED,
        Interface::StorageMod::PhysicalDrive::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS,
        StorageLogicalDrive::ATTR_VALUE_STATUS_UNKNOWN,
        StorageLogicalDrive::ATTR_VALUE_STATUS_UNKNOWN,
        StorageLogicalDrive::ATTR_VALUE_STATUS_RPI_IN_PROGRESS,
        StorageLogicalDrive::ATTR_VALUE_STATUS_RPI_QUEUED,
        StorageLogicalDrive::ATTR_VALUE_STATUS_ENCRYPTED_VOLUME_WITHOUT_KEY,
        StorageLogicalDrive::ATTR_VALUE_STATUS_PLAINTEXT_VOLUME_REJECTED_IN_ENCRYPTING_MODE,
        StorageLogicalDrive::ATTR_VALUE_STATUS_ENCRYPTION_MIGRATION,
        StorageLogicalDrive::ATTR_VALUE_STATUS_ENCRYPTED_VOLUME_REKEYING,
        StorageLogicalDrive::ATTR_VALUE_STATUS_ENCRYPTED_VOLUME_ENCRYPTION_OFF,
    };
    // The bound is tested before the table is read. With 25 entries, code 24 is the last one
    // looked up and 25 or more gives the unknown text.
    const char* text = status.bUnitStatus < sizeof TEXTS / sizeof TEXTS[0]
                           ? TEXTS[status.bUnitStatus]
                           : StorageLogicalDrive::ATTR_VALUE_STATUS_UNKNOWN;
    // A drive being erased reports OK in its status code; the flag tells.
    if (status.bUnitStatus == 0 && (status.bUnitFlags & ERASE_IN_PROGRESS_FLAG) != 0)
        text = Interface::StorageMod::PhysicalDrive::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS;
    return text;
}

// The level follows from the fault-tolerance code, refined by the distribution mode or the number
// of drives consumed where one code covers two levels. For example, code 5 with mode 2 is RAID 6,
// and code 5 with any other mode is RAID 60. An empty string means that no level matches, and
// callers have to expect it.
Common::string LogicalDrive::raidLevelText(std::uint8_t faultTolerance, std::uint8_t distributionMode,
                                           std::uint16_t drivesConsumed)
{
    const bool striped = distributionMode == STRIPED_PARITY_MODE;
    switch (faultTolerance) {
    case 0:
        return StorageLogicalDrive::ATTR_VALUE_RAID_0;
    case 1:
        return StorageLogicalDrive::ATTR_VALUE_RAID_4;
    case 2:
        // Exactly 1 gives RAID 1; every other count, 0 included, gives RAID 10.
        return drivesConsumed == 1 ? StorageLogicalDrive::ATTR_VALUE_RAID_1
                                   : StorageLogicalDrive::ATTR_VALUE_RAID_10;
    case 3:
        return striped ? StorageLogicalDrive::ATTR_VALUE_RAID_5
                       : StorageLogicalDrive::ATTR_VALUE_RAID_50;
    case 4:
        return StorageLogicalDrive::ATTR_VALUE_RAID_51;
    case 5:
        return striped ? StorageLogicalDrive::ATTR_VALUE_RAID_6
                       : StorageLogicalDrive::ATTR_VALUE_RAID_60;
    case 6:
        // This is the only code for which the mode decides whether there is a level at all. With
        // mode 2, a count of 2 gives RAID 1 ADM and 3 gives RAID 10 ADM.
        if (!striped)
            return Common::string();
        return drivesConsumed <= 2 ? StorageLogicalDrive::ATTR_VALUE_RAID_1ADM
                                   : StorageLogicalDrive::ATTR_VALUE_RAID_10ADM;
    default:
        return Common::string();
    }
}

void LogicalDrive::publishStateList(Core::Device& device, const Common::string& state)
{
    typedef Common::list<Core::AttributeValue> ValueList;
    ValueList states;
    // The list is extended by reading it, copying it, appending to the copy and publishing the
    // whole list again. When the attribute does not hold a list yet, the copy stays empty and the
    // new state becomes the first entry; a value of another kind is not carried over.
    const Core::AttributeValue current = device.getAttribute(StorageLogicalDrive::ATTR_NAME_STATE);
    if (const ValueList* held = current.getValue().get<ValueList>())
        states = *held;
    // Nothing filters duplicates, so publishing the same state twice lists it twice.
    states.push_back(Core::AttributeValue(state));
    device.publishAttribute(Core::AttributePair(StorageLogicalDrive::ATTR_NAME_STATE, Core::AttributeValue(states)));
}

Common::string LogicalDrive::dataDistributionModeText(std::uint8_t mode)
{
    // The mode is the index here as well. The two null entries keep places 8 and 9, so that mode
    // 10 finds its dual-parity group text.
    static const char* const TEXTS[] = {
        StorageLogicalDrive::ATTR_VALUE_DATA_DISTRIBUTION_MODE_OS_MAPPING,
        StorageLogicalDrive::ATTR_VALUE_DATA_DISTRIBUTION_MODE_DIRECT_MAPPING,
        StorageLogicalDrive::ATTR_VALUE_DATA_DISTRIBUTION_MODE_MULTIPLE_BLOCK_INTERLEAVE_MAPPING,
        StorageLogicalDrive::ATTR_VALUE_DATA_DISTRIBUTION_MODE_BLOCK_INTERLEAVE_MAPPING,
        StorageLogicalDrive::ATTR_VALUE_DATA_DISTRIBUTION_MODE_DUAL_PARITY_BLOCK_INTERLEAVE_MAPPING,

            StorageLogicalDrive::ATTR_VALUE_DATA_DISTRIBUTION_MODE_DUAL_PARITY_MULTI_BLOCK_INTERLEAVE_MAPPING,
        StorageLogicalDrive::ATTR_VALUE_DATA_DISTRIBUTION_MODE_MIXED_DRIVE_CAPACITY_MAPPING,
        StorageLogicalDrive::ATTR_VALUE_DATA_DISTRIBUTION_MODE_MULTIPLE_PARITY_GROUP_MAPPING,
        nullptr,
        nullptr,
        StorageLogicalDrive::ATTR_VALUE_DATA_DISTRIBUTION_MODE_DUAL_PARITY_GROUP_INTERLEAVE_MAPPING,
    };
    // Both tests are needed: the bound stops modes from 11 up, and the null test keeps the gaps at
    // 8 and 9 from being converted to a string. Both cases end in the unknown text.
    if (mode < sizeof TEXTS / sizeof TEXTS[0] && TEXTS[mode] != nullptr)
        return TEXTS[mode];
    return StorageLogicalDrive::ATTR_VALUE_DATA_DISTRIBUTION_MODE_UNKNOWN;
}

Common::string LogicalDrive::expandFailureReasonText(std::uint8_t code)
{
    // Only 0 means success. A code outside 0x81 to 0x85, such as 1 or 0x86, is still a failure and
    // gets the general reason.
    switch (code) {
    case 0:
        return StorageLogicalDrive::ATTR_VALUE_EXPAND_FAILURE_REASON_SUCCESS;
    case 0x81:
        return StorageLogicalDrive::ATTR_VALUE_EXPAND_FAILURE_REASON_CACHE_BOARD_MISSING;
    case 0x82:
        return StorageLogicalDrive::ATTR_VALUE_EXPAND_FAILURE_REASON_PROGRESS_DATA_INVALID;
    case 0x83:
        return StorageLogicalDrive::ATTR_VALUE_EXPAND_FAILURE_REASON_FATAL_ERROR;
    case 0x84:
        return StorageLogicalDrive::ATTR_VALUE_EXPAND_FAILURE_REASON_SET_CONFIG_ISSUED;
    case 0x85:
        return StorageLogicalDrive::ATTR_VALUE_EXPAND_FAILURE_REASON_FATAL_CACHE_ERROR;
    default:
        return StorageLogicalDrive::ATTR_VALUE_EXPAND_FAILURE_REASON_ANY;
    }
}

Common::string LogicalDrive::transformationCapabilityText(std::uint8_t code)
{
    // Here the fallback is the good case: 0 and every code above 3 read as OK, unlike the other
    // mappers, whose fallback is an unknown, general or empty text. A new obstacle code therefore
    // needs its own case, or it would be shown as no obstacle.
    switch (code) {
    case 1:
        return StorageLogicalDrive::ATTR_VALUE_TRANSFORMATION_CAPABILITY_STATUS_DRIVE_NOT_CONFIGURED;
    case 2:
        return StorageLogicalDrive::ATTR_VALUE_TRANSFORMATION_CAPABILITY_STATUS_DRIVE_FAILED;
    case 3:
        return StorageLogicalDrive::ATTR_VALUE_TRANSFORMATION_CAPABILITY_STATUS_NO_RESERVED_SECTORS;
    default:
        return StorageLogicalDrive::ATTR_VALUE_TRANSFORMATION_CAPABILITY_STATUS_OK;
    }
}

}  // namespace Schema
