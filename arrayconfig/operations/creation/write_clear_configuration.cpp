#include "operations/creation/write_clear_configuration.h"

#include "core/attributes.h"
#include "operations/creation/creation_names.h"
#include "operations/creation_support.h"
#include "operations/operation_texts.h"
#include "operations/creation/reset_controller_settings.h"
#include "reads/read_names.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/device_types.h"
#include "schema/filters/controller_feature_filters.h"
#include "schema/filters/creation_filters.h"
#include "schema/logical_drive.h"

namespace Operations {

namespace {

using Creation::DevicePtr;

class DeleteableConfigurationFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> controller) override
    {
        Core::FilterReturn result;
        if (controller->hasAttributeWithValue(Core::ATTR_NAME_LOCATION, Core::ATTR_VALUE_LOCATION_REMOTE))
            return result.setUnavailableReason(Core::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        result = FilterConfiguredController().apply(controller);
        if (!result.isAvailable())
            return result;
        result = FilterControllerStatusHBAMode().apply(controller);
        if (!result.isAvailable())
            return result;
        for (const DevicePtr& drive : Creation::findAllOfType(controller, Core::ATTR_VALUE_TYPE_LOGICAL_DRIVE))
            if (!drive->hasAttributeWithValue(Core::ATTR_NAME_DRIVE_IN_USE_BY_OS, Core::ATTR_VALUE_DRIVE_IN_USE_BY_OS_FALSE))
                return result.setUnavailableReason(Core::ATTR_VALUE_UNAVAILABLE_REASON_NOT_ALL_LOGICAL_DRIVES_DELETEABLE);
        return result;
    }
};

}  // namespace

WriteClearConfiguration::WriteClearConfiguration() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteClearConfiguration::~WriteClearConfiguration() = default;

Common::string WriteClearConfiguration::getName() const
{
    return Common::string(Core::OPERATION_WRITE_CLEAR_CONFIGURATION);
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
    for (const DevicePtr& array : Creation::findAllOfType(self, Core::ATTR_VALUE_TYPE_ARRAY))
        if (auto* deleted = dynamic_cast<Schema::Array*>(array.get()))
            deleted->setDeleted(true);
    return result;
}

}  // namespace Operations
