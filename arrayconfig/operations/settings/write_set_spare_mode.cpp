#include "operations/settings/write_set_spare_mode.h"

#include <algorithm>
#include <cstring>

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/config_mod/array_controller.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "operations/creation_support.h"
#include "operations/settings_support.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/logical_drive.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace QorlReturn = Interface::QORLMod::OperationReturn;
namespace StorageArrayController = Interface::StorageMod::ArrayController;

namespace Operations {

namespace {

using Settings::DevicePtr;

constexpr std::uint8_t PREDICTIVE_SPARE_REBUILD_BIT = 0x80;
constexpr std::uint16_t SET_SPARE_MODE_FIXED_MAP_DRIVES = 128;
constexpr std::size_t SET_SPARE_MODE_FIXED_MAP_BYTES = 16;

bool predictiveEnabled(const Core::Device& controller)
{
    return controller.hasPrivateAttributeWithValue(
        StorageArrayController::ATTR_NAME_PREDICTIVE_SPARE_REBUILD,
        StorageArrayController::ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_ENABLED);
}

bool isRaid0(const DevicePtr& drive)
{
    return drive->hasAttributeWithValue(Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID,
                                        Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_0);
}

class SpareModeFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result;
        if (!device->hasPrivateAttributeWithValue(
                StorageArrayController::ATTR_NAME_PREDICTIVE_SPARE_REBUILD_SUPPORTED,
                StorageArrayController::ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_SUPPORTED_TRUE))
            return result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_SUPPORTED);
        result = Settings::controllerSettingsFilter(device, false);
        if (!result.isAvailable())
            return result;
        const bool predictive = predictiveEnabled(*device);
        const bool roaming = device->hasPrivateAttributeWithValue(
            StorageArrayController::ATTR_NAME_ROAMING_SPARES_SUPPORTED,
            StorageArrayController::ATTR_VALUE_ROAMING_SPARES_SUPPORTED_TRUE);
        for (const DevicePtr& arrayDevice :
             Creation::findAllOfType(device, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)) {
            auto* array = dynamic_cast<Schema::Array*>(arrayDevice.get());
            if (array == nullptr)
                continue;
            for (const DevicePtr& drive : Creation::findAllOfType(
                     arrayDevice, Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)) {
                if (!isRaid0(drive) || !predictive)
                    continue;
                if (!array->getActiveSpareDriveMap().empty())
                    return result.setUnavailableReason(
                        ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_ACTIVE_SPARE);
                if (roaming && array->getSpareRebuildMode() == Schema::Array::SPARE_REBUILD_MODE_ROAMING)
                    return result.setUnavailableReason(
                        ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ROAMING_SPARE_ARRAY_HAS_RAID_0_DRIVE);
            }
            if (arrayDevice->hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_IS_ARRAY_TRANSFORMING,
                                                   Interface::StorageMod::Array::ATTR_VALUE_IS_ARRAY_TRANSFORMING_TRUE))
                return result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_TRANSFORMING);
        }
        return result;
    }
};

}  // namespace

WriteSetSpareMode::WriteSetSpareMode() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteSetSpareMode::~WriteSetSpareMode() = default;

Common::string WriteSetSpareMode::getName() const
{
    return Common::string(Interface::ConfigMod::ArrayController::OPERATION_WRITE_SET_SPARE_MODE);
}

int WriteSetSpareMode::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteSetSpareMode::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new SpareModeFilter());
}

Common::shared_ptr<Core::Capability> WriteSetSpareMode::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    static const char* const VALUES[] = {
        StorageArrayController::ATTR_VALUE_SPARE_MODE_LEGACY,
        StorageArrayController::ATTR_VALUE_SPARE_MODE_PREDICTIVE_SPARE_REBUILD};
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    const bool predictive = device && predictiveEnabled(*device);
    root->publishCapability(Settings::enumerationClass(
        Interface::ConfigMod::ArrayController::ATTR_NAME_SPARE_MODE, VALUES, 2,
        StorageArrayController::ATTR_VALUE_SPARE_MODE_LEGACY,
        predictive ? StorageArrayController::ATTR_VALUE_SPARE_MODE_PREDICTIVE_SPARE_REBUILD
                   : StorageArrayController::ATTR_VALUE_SPARE_MODE_LEGACY));
    return root;
}

void WriteSetSpareMode::clearRaid0SpareMaps(Core::Device& controller, Core::OperationReturn& result)
{
    for (const DevicePtr& arrayDevice :
         Creation::findAllOfType(controller.getSharedThis(), Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)) {
        auto* array = dynamic_cast<Schema::Array*>(arrayDevice.get());
        if (array == nullptr)
            continue;
        BMICDevice& access = *array;
        const bool extended = access.maxPhysicalDrives() > SET_SPARE_MODE_FIXED_MAP_DRIVES;
        const std::size_t extendedLength = (static_cast<std::size_t>(access.maxPhysicalDrives()) + 7) / 8;
        for (const DevicePtr& drive :
             Creation::findAllOfType(arrayDevice, Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)) {
            if (!isRaid0(drive) || !drive->hasAttribute(QorlReturn::ATTR_NAME_STATUS) ||
                drive->getValueString(QorlReturn::ATTR_NAME_STATUS) ==
                    Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_FAILED)
                continue;
            const std::uint16_t number = Schema::LogicalDrive::getDriveNumber(*drive);
            SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> sense(number);
            if (!sendCommandPublishStatus(sense, access, result))
                return;
            LOGICAL_DRIVE_CONFIG record;
            std::memcpy(&record, sense.payload(), sizeof record);
            record.dwSpareAssignmentMap = 0;
            std::memset(record.pbBigSpareAssignmentMap, 0, SET_SPARE_MODE_FIXED_MAP_BYTES);
            if (extended) {
                // The extended map must lie inside the block the controller sent.
                const std::size_t offset = record.wOffsetToExtendedSpareAssignmentMap;
                if (offset < SET_SPARE_MODE_FIXED_MAP_BYTES || offset + extendedLength > sizeof record) {
                    result = Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
                    return;
                }
                std::memset(reinterpret_cast<std::uint8_t*>(&record) + offset, 0, extendedLength);
            }
            SetLogicalDriveCommand<SetLogicalDriveConfigurationTrait> set(record, number);
            if (!sendCommandPublishStatus(set, access, result))
                return;
        }
    }
}

Core::OperationReturn WriteSetSpareMode::visit(Schema::ArrayController& device)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    if (!hasArgument(Interface::ConfigMod::ArrayController::ATTR_NAME_SPARE_MODE)) {
        setArgumentStatus(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                          Interface::ConfigMod::ArrayController::ATTR_NAME_SPARE_MODE, result);
        return result;
    }
    const Common::string mode = getArgumentString(Interface::ConfigMod::ArrayController::ATTR_NAME_SPARE_MODE);
    const bool toPredictive =
        mode == StorageArrayController::ATTR_VALUE_SPARE_MODE_PREDICTIVE_SPARE_REBUILD;
    if (!toPredictive && mode != StorageArrayController::ATTR_VALUE_SPARE_MODE_LEGACY) {
        setArgumentStatus(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                          Interface::ConfigMod::ArrayController::ATTR_NAME_SPARE_MODE, result);
        return result;
    }
    // The controller's own block decides, not the tree: the bit is set as
    // asked rather than inverted, so a tree older than the block can neither
    // turn the mode the wrong way nor skip a change; nothing is written when
    // the block already holds the mode.
    Settings::rewriteControllerParameters(device, result, [&](CONTROLLER_PARAMETERS& block) {
        const bool now = (block.bDriveConfigurationFlags & PREDICTIVE_SPARE_REBUILD_BIT) != 0;
        if (now == toPredictive)
            return false;
        clearRaid0SpareMaps(device, result);
        if (!result.isSuccess())
            return false;
        block.bDriveConfigurationFlags = static_cast<std::uint8_t>(
            toPredictive ? block.bDriveConfigurationFlags | PREDICTIVE_SPARE_REBUILD_BIT
                         : block.bDriveConfigurationFlags & ~PREDICTIVE_SPARE_REBUILD_BIT);
        return true;
    });
    return result;
}

}  // namespace Operations
