#include "operations/maintenance/write_enable_erased_drive.h"

#include "core/attributes.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "operations/maintenance/drive_erase_support.h"
#include "operations/maintenance/write_stop_drive_erase.h"
#include "schema/controller_status_filters.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;

namespace Operations {

namespace {

class WriteEnableErasedDriveFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result;
        if (device->hasAttributeWithValue(Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION,
                                          Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_REMOTE))
            result.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        if (const char* reason = DriveErase::associatedArrayReason(*device, false))
            result.setUnavailableReason(reason);
        for (Core::Filter* shared : {static_cast<Core::Filter*>(&m_status), static_cast<Core::Filter*>(&m_cache)})
            if (result.isAvailable())
                result = shared->apply(device);
        if (!result.isAvailable())
            return result;
        if (!device->hasAttribute(Interface::StorageMod::LogicalDrive::ATTR_NAME_ERASE_STATUS))
            return result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_DRIVE_ERASE_NOT_RUNNING);
        if (!device->hasAttributeWithValue(Interface::StorageMod::LogicalDrive::ATTR_NAME_ERASE_STATUS,
                                           Interface::StorageMod::LogicalDrive::ATTR_VALUE_ERASE_STATUS_COMPLETED))
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_DRIVE_ERASE_NOT_YET_COMPLETED);
        return result;
    }

private:
    FilterControllerStatus m_status;
    FilterIsVirtualStateCacheEmpty m_cache;
};

}  // namespace

WriteEnableErasedDrive::WriteEnableErasedDrive() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteEnableErasedDrive::~WriteEnableErasedDrive() = default;

Common::string WriteEnableErasedDrive::getName() const
{
    return Common::string(Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_ENABLE_ERASED_DRIVE);
}

int WriteEnableErasedDrive::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteEnableErasedDrive::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteEnableErasedDriveFilter());
}

Core::OperationReturn WriteEnableErasedDrive::visit(Schema::LogicalDrive& device)
{
    return stopDriveErase(device, device);
}

Core::OperationReturn WriteEnableErasedDrive::visit(Schema::PhysicalDrive& device)
{
    return stopDriveErase(device, device);
}

}  // namespace Operations
