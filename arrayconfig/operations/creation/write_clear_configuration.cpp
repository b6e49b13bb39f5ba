#include "operations/creation/write_clear_configuration.h"

#include "core/attributes.h"
#include "interface/config_mod/storage_system.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "operations/creation/reset_controller_settings.h"
#include "operations/creation_support.h"
#include "schema/array.h"
#include "schema/filters/controller_feature_filters.h"
#include "schema/filters/creation_filters.h"
#include "schema/logical_drive.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;

namespace Operations {

namespace {

using Creation::DevicePtr;

class DeleteableConfigurationFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> controller) override
    {
        Core::FilterReturn result;
        if (controller->hasAttributeWithValue(Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION,
                                              Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_REMOTE))
            return result.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        result = FilterConfiguredController().apply(controller);
        if (!result.isAvailable())
            return result;
        result = FilterControllerStatusHBAMode().apply(controller);
        if (!result.isAvailable())
            return result;
        for (const DevicePtr& drive :
             Creation::findAllOfType(controller, Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE))
            if (!drive->hasAttributeWithValue(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_IN_USE_BY_OS,
                                              Interface::StorageMod::LogicalDrive::ATTR_VALUE_DRIVE_IN_USE_BY_OS_FALSE))
                return result.setUnavailableReason(
                    ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_ALL_LOGICAL_DRIVES_DELETEABLE);
        return result;
    }
};

}  // namespace

WriteClearConfiguration::WriteClearConfiguration() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteClearConfiguration::~WriteClearConfiguration() = default;

Common::string WriteClearConfiguration::getName() const
{
    return Common::string(Interface::ConfigMod::StorageSystem::OPERATION_WRITE_CLEAR_CONFIGURATION);
}

int WriteClearConfiguration::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteClearConfiguration::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new DeleteableConfigurationFilter());
}

Core::OperationReturn WriteClearConfiguration::visit(Schema::StorageSystem& device)
{
    return execute(device);
}

Core::OperationReturn WriteClearConfiguration::visit(Schema::ArrayController& device)
{
    return execute(device);
}

Core::OperationReturn WriteClearConfiguration::execute(Core::Device& controller)
{
    const DevicePtr self = controller.getSharedThis();
    Core::OperationReturn result = resetControllerSettings(self);
    if (!result.isSuccess())
        return result;
    result = Schema::LogicalDrive::deleteLogicalDrive(self, dynamic_cast<BMICDevice*>(&controller), true, false);
    if (!result.isSuccess())
        return result;
    for (const DevicePtr& array : Creation::findAllOfType(self, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY))
        if (auto* deleted = dynamic_cast<Schema::Array*>(array.get()))
            deleted->setDeleted(true);
    return result;
}

}  // namespace Operations
