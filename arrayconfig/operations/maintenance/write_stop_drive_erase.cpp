#include "operations/maintenance/write_stop_drive_erase.h"

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "operations/maintenance/drive_erase_support.h"
#include "schema/array_controller.h"
#include "schema/controller_status_filters.h"
#include "schema/filters/deleteable_logical_drive_filters.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;

namespace Operations {

namespace {

constexpr std::uint8_t STOP_DRIVE_ERASE_VOLUME_HIDDEN = 0x02;

bool isLogicalDrive(const Core::Device& device)
{
    return device.hasAttributeWithValue(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                        Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
}

std::size_t logicalDriveCount(const Common::shared_ptr<Core::Device>& array)
{
    if (!array)
        return 0;
    Common::list<Common::shared_ptr<Core::Device>> drives;
    Core::DeviceFinder finder(array);
    finder.addCriterion(
        Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                            Core::AttributeValue(Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)));
    finder.findAll(drives, Core::DeviceFinder::SEARCH_DOWN);
    return drives.size();
}

void showLogicalDriveAgain(Core::Device& device, BMICDevice& access, Core::OperationReturn& result)
{
    const std::uint16_t number = Schema::LogicalDrive::getDriveNumber(device);
    SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> sense(number);
    if (!sendCommandPublishStatus(sense, access, result))
        return;
    Common::copy_ptr<LOGICAL_DRIVE_CONFIG> block = sense.m_payload;
    if ((block->bBIOSDisableFlag & STOP_DRIVE_ERASE_VOLUME_HIDDEN) == 0)
        return;
    block->bBIOSDisableFlag = static_cast<std::uint8_t>(block->bBIOSDisableFlag & ~STOP_DRIVE_ERASE_VOLUME_HIDDEN);
    if (logicalDriveCount(DriveErase::arrayOf(device)) > 1 &&
        !DriveErase::zeroSpareMaps(*block, block.size(), access.maxPhysicalDrives())) {
        Core::AttributePublisher::publishAttribute(
            result,
            Core::AttributePair(Interface::StorageMod::PhysicalDrive::ATTR_NAME_STATUS,
                                Core::AttributeValue(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE)));
        return;
    }
    SetLogicalDriveCommand<SetLogicalDriveConfigurationTrait> set(block, number);
    sendCommandPublishStatus(set, access, result);
}

class WriteStopDriveEraseFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result;
        if (isLogicalDrive(*device))
            result = m_notBackup.apply(device);
        if (result.isAvailable() &&
            device->hasAttributeWithValue(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                          Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE))
            if (const char* reason = DriveErase::associatedArrayReason(*device, false))
                result.setUnavailableReason(reason);
        if (result.isAvailable() &&
            device->hasAttributeWithValue(Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION,
                                          Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_REMOTE))
            result.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        for (Core::Filter* shared : {static_cast<Core::Filter*>(&m_status), static_cast<Core::Filter*>(&m_cache)})
            if (result.isAvailable())
                result = shared->apply(device);
        if (!result.isAvailable())
            return result;
        if (!device->hasAttribute(Interface::StorageMod::LogicalDrive::ATTR_NAME_ERASE_STATUS))
            return result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_DRIVE_ERASE_NOT_RUNNING);
        if (device->hasAttributeWithValue(Interface::StorageMod::LogicalDrive::ATTR_NAME_ERASE_STATUS,
                                          Interface::StorageMod::LogicalDrive::ATTR_VALUE_ERASE_STATUS_COMPLETED))
            return result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_DRIVE_ERASE_COMPLETED);
        // The sanitize methods run inside the drive, which cannot be told to
        // stop half-way.
        const bool sanitizing =
            device->hasAttributeWithValue(
                Interface::StorageMod::LogicalDrive::ATTR_NAME_ERASE_PATTERN,
                Interface::StorageMod::PhysicalDrive::ATTR_VALUE_ERASE_PATTERN_CRYPTO_SCRAMBLE) ||
            device->hasAttributeWithValue(Interface::StorageMod::LogicalDrive::ATTR_NAME_ERASE_PATTERN,
                                          Interface::StorageMod::PhysicalDrive::ATTR_VALUE_ERASE_PATTERN_BLOCK_ERASE) ||
            device->hasAttributeWithValue(Interface::StorageMod::LogicalDrive::ATTR_NAME_ERASE_PATTERN,
                                          Interface::StorageMod::PhysicalDrive::ATTR_VALUE_ERASE_PATTERN_OVERWRITE);
        if (!isLogicalDrive(*device) && sanitizing)
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_DRIVE_ERASE_CANNOT_BE_STOPPED);
        return result;
    }

private:
    FilterIsNotBackupLogicalDevice m_notBackup;
    FilterControllerStatus m_status;
    FilterIsVirtualStateCacheEmpty m_cache;
};

}  // namespace

Core::OperationReturn stopDriveErase(Core::Device& device, BMICDevice& access)
{
    const bool logicalDrive = isLogicalDrive(device);
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    std::uint16_t index = 0;
    if (logicalDrive)
        index = Schema::LogicalDrive::getDriveNumber(device);
    else if (auto* physical = dynamic_cast<Schema::PhysicalDrive*>(&device))
        index = physical->getDriveIndex();
    DriveErase::sendRequest(access, logicalDrive, index, DriveErase::STOP_REQUEST, result, [] {});
    if (result.isSuccess() && logicalDrive)
        showLogicalDriveAgain(device, access, result);
    return result;
}

WriteStopDriveErase::WriteStopDriveErase() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteStopDriveErase::~WriteStopDriveErase() = default;

Common::string WriteStopDriveErase::getName() const
{
    return Common::string(Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_STOP_DRIVE_ERASE);
}

int WriteStopDriveErase::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteStopDriveErase::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteStopDriveEraseFilter());
}

Core::OperationReturn WriteStopDriveErase::visit(Schema::LogicalDrive& device)
{
    return stopDriveErase(device, device);
}

Core::OperationReturn WriteStopDriveErase::visit(Schema::PhysicalDrive& device)
{
    return stopDriveErase(device, device);
}

}  // namespace Operations
