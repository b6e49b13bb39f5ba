#include "operations/maintenance/write_reenable_logical_drive.h"

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/logical_drive.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/filters/deleteable_logical_drive_filters.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;

namespace Operations {

namespace {

class WriteReenableLogicalDriveFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result = FilterIsNotBackupLogicalDevice().apply(device);
        if (!result.isAvailable())
            return result;
        Core::DeviceFinder finder(device);
        finder.addCriterion(
            Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                Core::AttributeValue(Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)));
        const Common::shared_ptr<Core::Device> array = finder.findFirst(Core::DeviceFinder::SEARCH_UP);
        const Common::string status =
            array ? array->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_STATUS) : Common::string();
        if (status != Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK &&
            status != Interface::StorageMod::Array::ATTR_VALUE_STATUS_SPARE_DRIVE_SIZE_TOO_SMALL)
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK);
        // The more telling reason replaces the general one.
        if (status == Interface::StorageMod::Array::ATTR_VALUE_STATUS_HAS_INITIALIZING_LOGICAL_DRIVE)
            result.setUnavailableReason(
                ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_INITIALIZING_LOGICAL_DRIVE);
        if (result.isAvailable() &&
            !device->hasAttributeWithValue(Interface::StorageMod::LogicalDrive::ATTR_NAME_EXPAND_FAILURE,
                                           Interface::StorageMod::LogicalDrive::ATTR_VALUE_EXPAND_FAILURE_TRUE) &&
            !device->hasAttributeWithValue(Interface::StorageMod::LogicalDrive::ATTR_NAME_MEDIA_EXCHANGE_READY,
                                           Interface::StorageMod::LogicalDrive::ATTR_VALUE_MEDIA_EXCHANGE_READY_TRUE))
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_NOT_DISABLED);
        return result;
    }
};

}  // namespace

WriteReenableLogicalDrive::WriteReenableLogicalDrive() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteReenableLogicalDrive::~WriteReenableLogicalDrive() = default;

Common::string WriteReenableLogicalDrive::getName() const
{
    return Common::string(Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_REENABLE_LOGICAL_DRIVE);
}

int WriteReenableLogicalDrive::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteReenableLogicalDrive::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteReenableLogicalDriveFilter());
}

Core::OperationReturn WriteReenableLogicalDrive::visit(Schema::LogicalDrive& device)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    const std::uint16_t number = Schema::LogicalDrive::getDriveNumber(device);
    BMICDevice& access = device;
    // A drive after a failed transformation is bypassed even when its media
    // exchange is also ready: one command per run.
    if (device.hasAttribute(Interface::StorageMod::LogicalDrive::ATTR_NAME_EXPAND_FAILURE)) {
        NoTransferLogicalDriveCommand<BypassVolumeStateTrait> bypass(number);
        sendCommandPublishStatus(bypass, access, result);
    } else if (device.hasAttribute(Interface::StorageMod::LogicalDrive::ATTR_NAME_MEDIA_EXCHANGE_READY)) {
        NoTransferLogicalDriveCommand<AcceptMediaExchangeTrait> accept(number);
        sendCommandPublishStatus(accept, access, result);
    }
    return result;
}

}  // namespace Operations
