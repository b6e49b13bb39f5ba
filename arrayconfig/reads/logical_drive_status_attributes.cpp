// A logical drive's status and the progress of what the controller is doing
// with it, from its status block; the physical drives being rebuilt for it
// are marked.
#include <cstdio>

#include "commands/drive_map_instances.h"
#include "common/string_utils.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/expander.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/storage_enclosure.h"
#include "reads/attribute_publishing.h"
#include "reads/logical_drive_information_read.h"
#include "schema/filters/controller_feature_filters.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"

namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace Operations {

namespace {

using namespace AttributePublishing;

constexpr std::uint32_t LOGICAL_DRIVE_STATUS_FIELD_32_FULL = 0xFFFFFFFFu;
constexpr std::uint8_t NO_DRIVE_8 = 0xFF;
constexpr std::uint16_t NO_DRIVE_16 = 0xFFFF;
// bRedundantCablingFlags bit 1: a redundant path has failed.
constexpr std::uint8_t LOGICAL_DRIVE_STATUS_CABLING_PATH_FAILED = 0x02;
// bEncryptionFlags.
constexpr std::uint8_t ENCRYPTED = 0x01;
constexpr std::uint8_t WAITING_FOR_KEY = 0x02;
constexpr std::uint8_t WAITING_TO_REKEY = 0x04;
constexpr std::uint8_t REKEYING = 0x08;

Common::shared_ptr<Core::Device> findDown(const Common::shared_ptr<Core::Device>& start, const char* type,
                                          const char* name = nullptr, const Common::string& value = Common::string())
{
    Core::DeviceFinder finder(start);
    finder.addCriterion(Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE, Core::AttributeValue(type)));
    if (name != nullptr)
        finder.addCriterion(Core::AttributePair(name, Core::AttributeValue(value)));
    return finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
}

Common::shared_ptr<Core::Device> arrayControllerOf(const Core::Device& logicalDrive)
{
    const Common::shared_ptr<Core::Device> parent = logicalDrive.getParent();
    const Common::shared_ptr<Core::Device> owner = parent ? findOwningController(parent) : parent;
    return owner ? findDown(owner, Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER) : owner;
}

void flag(Core::Device& device, const char* name, bool set, const char* whenSet, const char* otherwise)
{
    publishText(device, name, set ? whenSet : otherwise);
}

std::uint64_t attributeNumber(const Core::Device& device, const char* name)
{
    std::int64_t value = 0;
    StringUtils::toInt64(value, device.getValueString(name));
    return static_cast<std::uint64_t>(value);
}

Common::string fixed6(double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%f", value);
    return Common::string(text);
}

void markRebuilding(Schema::LogicalDrive& logicalDrive, const Common::copy_ptr<LOGICAL_DRIVE_STATUS>& payload)
{
    const Common::shared_ptr<Core::Device> self = logicalDrive.getSharedThis();
    const Common::shared_ptr<Core::Device> owner = self ? findOwningController(self) : self;
    if (!owner)
        return;
    FilterSASControllerFeatures sas;
    const std::uint16_t base = sas.apply(owner).isAvailable() ? 0 : ReadLogicalDriveInfo::NON_SAS_DRIVE_INDEX_BASE;

    const LOGICAL_DRIVE_STATUS& status = *payload;
    Common::list<std::uint16_t> indexes;
    if (status.bBigDriveRebuilding != NO_DRIVE_8) {
        indexes.push_back(status.bBigDriveRebuilding);
    } else if (status.wExtendedDriveRebuilding != NO_DRIVE_16) {
        indexes.push_back(status.wExtendedDriveRebuilding);
    } else {
        DriveMaps::DriveRebuildPercentage percentages(logicalDrive);
        if (percentages.readFrom(payload))
            for (std::uint64_t i = 0; i < percentages.entryCount(); ++i)
                if (percentages.bytes()[i] >= 1 && percentages.bytes()[i] <= 99)
                    indexes.push_back(static_cast<std::uint16_t>(i));
    }
    for (const std::uint16_t index : indexes) {
        const Common::shared_ptr<Core::Device> drive =
            findDown(owner, Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE,
                     Interface::StorageMod::Expander::ATTR_NAME_DEVICE_NUMBER,
                     decimal(static_cast<std::uint16_t>(index - base)));
        if (drive)
            publishText(*drive, StorageLogicalDrive::ATTR_NAME_STATUS,
                        Interface::StorageMod::PhysicalDrive::ATTR_VALUE_STATUS_REBUILDING);
    }
}

// Share of `total` done with `left` blocks to go. A total the drive does
// not (yet) report, or one the controller's count exceeds, shows no
// progress instead of a division by zero or a negative share.
double percentDone(std::uint64_t total, std::uint64_t left)
{
    if (total == 0 || left > total)
        return 0.0;
    return static_cast<double>(total - left) * 100.0 / static_cast<double>(total);
}

}  // namespace

void ReadLogicalDriveInfo::publishStatusAndProgress(Schema::LogicalDrive& logicalDrive,
                                                    const Common::copy_ptr<LOGICAL_DRIVE_STATUS>& payload)
{
    const LOGICAL_DRIVE_STATUS& status = *payload;
    const Common::shared_ptr<Core::Device> controller = arrayControllerOf(logicalDrive);
    publishText(logicalDrive, StorageLogicalDrive::ATTR_NAME_STATUS, Schema::LogicalDrive::statusText(status));

    if (controller && hasText(*controller, Interface::StorageMod::ArrayController::ATTR_NAME_ENCRYPTION_ENABLED,
                              Interface::StorageMod::ArrayController::ATTR_VALUE_ENCRYPTION_ENABLED_TRUE)) {
        const std::uint8_t bits = status.bEncryptionFlags;
        flag(logicalDrive, StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_ENCRYPTION, bits & ENCRYPTED,
             StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_ENCRYPTION_ON,
             StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_ENCRYPTION_OFF);
        flag(logicalDrive, StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_ENCRYPTION_KEYWAIT,
             bits & WAITING_FOR_KEY,
             StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_ENCRYPTION_KEYWAIT_TRUE,
             StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_ENCRYPTION_KEYWAIT_FALSE);
        flag(logicalDrive, StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_ENCRYPTION_REKEY_WAIT,
             bits & WAITING_TO_REKEY,
             StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_ENCRYPTION_REKEY_WAIT_TRUE,
             StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_ENCRYPTION_REKEY_WAIT_FALSE);
        flag(logicalDrive, StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_ENCRYPTION_REKEY_RUNNING,
             bits & REKEYING,
             StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_ENCRYPTION_REKEY_RUNNING_TRUE,
             StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_ENCRYPTION_REKEY_RUNNING_FALSE);
    }
    if (controller &&
        hasPrivateText(*controller, Interface::StorageMod::ArrayController::ATTR_NAME_MULTI_PATH_SUPPORTED,
                       Interface::StorageMod::ArrayController::ATTR_VALUE_MULTI_PATH_SUPPORTED_TRUE))
        flag(logicalDrive, Interface::StorageMod::StorageEnclosure::ATTR_NAME_MULTI_DOMAIN_STATUS,
             status.bRedundantCablingFlags & LOGICAL_DRIVE_STATUS_CABLING_PATH_FAILED,
             Interface::StorageMod::StorageEnclosure::ATTR_VALUE_MULTI_DOMAIN_STATUS_PATH_FAILURE,
             Interface::StorageMod::StorageEnclosure::ATTR_VALUE_MULTI_DOMAIN_STATUS_OK);

    std::uint64_t left = status.dwBlocksLeftToRecover;
    if (status.dwBlocksLeftToRecover == LOGICAL_DRIVE_STATUS_FIELD_32_FULL && status.qwBigBlocksLeftToRecover != 0)
        left = status.qwBigBlocksLeftToRecover;

    remove(logicalDrive, StorageLogicalDrive::ATTR_NAME_BLOCKS_LEFT_TO_REBUILD);
    remove(logicalDrive, StorageLogicalDrive::ATTR_NAME_BLOCKS_LEFT_TO_EXPAND);
    remove(logicalDrive, StorageLogicalDrive::ATTR_NAME_REBUILD_PERCENT_COMPLETE);
    remove(logicalDrive, StorageLogicalDrive::ATTR_NAME_EXPAND_PERCENT_COMPLETE);
    remove(logicalDrive, StorageLogicalDrive::ATTR_NAME_PARITY_INITIALIZATION_PERCENTAGE_EXTENDED);

    const Common::string now = logicalDrive.getValueString(StorageLogicalDrive::ATTR_NAME_STATUS);
    if (now == StorageLogicalDrive::ATTR_VALUE_STATUS_RECOVERING) {
        markRebuilding(logicalDrive, payload);
        publishNumber(logicalDrive, StorageLogicalDrive::ATTR_NAME_BLOCKS_LEFT_TO_REBUILD, left);
        publishText(
            logicalDrive, StorageLogicalDrive::ATTR_NAME_REBUILD_PERCENT_COMPLETE,
            fixed6(percentDone(
                attributeNumber(logicalDrive, StorageLogicalDrive::ATTR_NAME_BLOCKS_PER_DRIVE), left)));
    } else if (now == StorageLogicalDrive::ATTR_VALUE_STATUS_READY_FOR_RECOVERY) {
        publishNumber(logicalDrive, StorageLogicalDrive::ATTR_NAME_BLOCKS_LEFT_TO_REBUILD, left);
        publishText(logicalDrive, StorageLogicalDrive::ATTR_NAME_REBUILD_PERCENT_COMPLETE, fixed6(0.0));
    } else if (now == StorageLogicalDrive::ATTR_VALUE_STATUS_EXPANDING) {
        publishNumber(logicalDrive, StorageLogicalDrive::ATTR_NAME_BLOCKS_LEFT_TO_EXPAND, left);
        publishText(
            logicalDrive, StorageLogicalDrive::ATTR_NAME_EXPAND_PERCENT_COMPLETE,
            fixed6(percentDone(
                attributeNumber(logicalDrive, StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS), left)));
    } else if (now == StorageLogicalDrive::ATTR_VALUE_STATUS_QUEUED_FOR_EXPANSION) {
        publishNumber(logicalDrive, StorageLogicalDrive::ATTR_NAME_BLOCKS_LEFT_TO_EXPAND, left);
        publishText(logicalDrive, StorageLogicalDrive::ATTR_NAME_EXPAND_PERCENT_COMPLETE, fixed6(0.0));
    } else if (now == StorageLogicalDrive::ATTR_VALUE_STATUS_RPI_IN_PROGRESS) {
        publishValue(
            logicalDrive, StorageLogicalDrive::ATTR_NAME_PARITY_INITIALIZATION_PERCENTAGE_EXTENDED,
            Common::Any(percentDone(
                attributeNumber(logicalDrive, StorageLogicalDrive::ATTR_NAME_BLOCKS_PER_DRIVE), left)));
    }

    remove(logicalDrive, StorageLogicalDrive::ATTR_NAME_MEDIA_EXCHANGE_READY);
    if (status.bMediaExchanged != 0)
        publishText(logicalDrive, StorageLogicalDrive::ATTR_NAME_MEDIA_EXCHANGE_READY,
                    StorageLogicalDrive::ATTR_VALUE_MEDIA_EXCHANGE_READY_TRUE);
    remove(logicalDrive, StorageLogicalDrive::ATTR_NAME_EXPAND_FAILURE);
    if (status.bExpandFailure != 0)
        publishText(logicalDrive, StorageLogicalDrive::ATTR_NAME_EXPAND_FAILURE,
                    StorageLogicalDrive::ATTR_VALUE_EXPAND_FAILURE_TRUE);
}

}  // namespace Operations
