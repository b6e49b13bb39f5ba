#include "operations/maintenance/write_disable_other_controller.h"

#include <cstdlib>

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "discovery/discovery_names.h"
#include "operations/maintenance/maintenance_names.h"
#include "reads/controller_read_names.h"
#include "schema/array_controller.h"
#include "schema/controller_status_filters.h"
#include "schema/filters/filter_attributes.h"
#include "schema/owning_controller.h"
#include "schema/storage_system.h"

namespace Operations {

namespace {

// Firmware from which the designated models take the command unasked.
constexpr float CONTROLLER_MODEL_FIRMWARE = 4.42f;
constexpr float STORAGE_SYSTEM_MODEL_FIRMWARE = 4.86f;

float firmwareVersion(const Core::Device& controller)
{
    return static_cast<float>(std::strtod(controller.getValueString(Core::ATTR_NAME_FIRMWARE_VERSION).c_str(), nullptr));
}

class WriteDisableOtherControllerFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result = FilterIsVirtualStateCacheEmpty().apply(device);
        // A controller in this machine has no partner it could disable.
        if (device->hasAttributeWithValue(Core::ATTR_NAME_LOCATION, Core::ATTR_VALUE_LOCATION_LOCAL))
            result.setUnavailableReason(Core::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        if (!result.isAvailable())
            return result;
        if (!device->hasAttribute(Core::ATTR_NAME_REDUNDANT_STATE))
            return result.setUnavailableReason(Core::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_CONTROLLER_NOT_REDUNDANT);
        if (!device->hasAttributeWithValue(Core::ATTR_NAME_REDUNDANT_STATE, Core::ATTR_VALUE_REDUNDANT_STATE_ACTIVE) &&
            !device->hasAttributeWithValue(Core::ATTR_NAME_REDUNDANT_STATE, Core::ATTR_VALUE_REDUNDANT_STATE_PRIMARY))
            return result.setUnavailableReason(Core::ATTR_VALUE_UNAVAILABLE_REASON_NOT_ACTIVE_OR_PRIMARY_ARRAY_CONTROLLER);
        const bool supported = device->hasAttributeWithValue(Core::ATTR_NAME_SUPPORTS_DISABLE_OTHER_CONTROLLER,
                                                             Core::ATTR_VALUE_SUPPORTS_DISABLE_OTHER_CONTROLLER_TRUE);
        const Common::shared_ptr<Core::Device> owner = findOwningController(device);
        bool excepted = false;
        if (owner && owner->hasAttribute(Core::ATTR_NAME_STORAGE_SYSTEM_NAME) &&
            device->hasAttribute(Core::ATTR_NAME_FIRMWARE_VERSION) && device->hasAttribute(Core::ATTR_NAME_CONTROLLER_NAME)) {
            const float firmware = firmwareVersion(*device);
            excepted = (device->hasAttributeWithValue(Core::ATTR_NAME_CONTROLLER_NAME, Core::ATTR_VALUE_CONTROLLER_NAME_MAREVOLT) &&
                        firmware >= CONTROLLER_MODEL_FIRMWARE) ||
                       (owner->hasAttributeWithValue(Core::ATTR_NAME_STORAGE_SYSTEM_NAME,
                                                     Core::ATTR_VALUE_STORAGE_SYSTEM_NAME_KALMAR) &&
                        firmware >= STORAGE_SYSTEM_MODEL_FIRMWARE);
        }
        if (!supported && !excepted)
            result.setUnavailableReason(Core::ATTR_VALUE_UNAVAILABLE_REASON_DISABLE_OTHER_NOT_SUPPORTED);
        return result;
    }
};

}  // namespace

WriteDisableOtherController::WriteDisableOtherController() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteDisableOtherController::~WriteDisableOtherController() = default;

Common::string WriteDisableOtherController::getName() const
{
    return Common::string(Core::OPERATION_WRITE_DISABLE_OTHER_CONTROLLER);
}

int WriteDisableOtherController::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteDisableOtherController::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteDisableOtherControllerFilter());
}

Core::OperationReturn WriteDisableOtherController::visit(Schema::ArrayController& device)
{
    // The command's outcome is the operation's: a partner left running after
    // a refused or undelivered command must not be reported as disabled.
    Core::OperationReturn result(Core::ATTR_VALUE_STATUS_SUCCESS);
    NoTransferControllerCommand<DisableOtherControllerTrait> command;
    sendCommandPublishStatus(command, device, result);
    return result;
}

}  // namespace Operations
