#include "operations/maintenance/write_disable_other_controller.h"

#include <cstdlib>

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "interface/config_mod/array_controller.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/controller_status_filters.h"
#include "schema/owning_controller.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace StorageArrayController = Interface::StorageMod::ArrayController;

namespace Operations {

namespace {

// Firmware from which the designated models take the command unasked.
constexpr float CONTROLLER_MODEL_FIRMWARE = 4.42f;
constexpr float STORAGE_SYSTEM_MODEL_FIRMWARE = 4.86f;

float firmwareVersion(const Core::Device& controller)
{
    return static_cast<float>(std::strtod(
        controller.getValueString(StorageArrayController::ATTR_NAME_FIRMWARE_VERSION).c_str(),
        nullptr));
}

class WriteDisableOtherControllerFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result = FilterIsVirtualStateCacheEmpty().apply(device);
        // A controller in this machine has no partner it could disable.
        if (device->hasAttributeWithValue(StorageArrayController::ATTR_NAME_LOCATION,
                                          StorageArrayController::ATTR_VALUE_LOCATION_LOCAL))
            result.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        if (!result.isAvailable())
            return result;
        if (!device->hasAttribute(StorageArrayController::ATTR_NAME_REDUNDANT_STATE))
            return result.setUnavailableReason(
                ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_CONTROLLER_NOT_REDUNDANT);
        if (!device->hasAttributeWithValue(StorageArrayController::ATTR_NAME_REDUNDANT_STATE,
                                           StorageArrayController::ATTR_VALUE_REDUNDANT_STATE_ACTIVE) &&
            !device->hasAttributeWithValue(StorageArrayController::ATTR_NAME_REDUNDANT_STATE,
                                           StorageArrayController::ATTR_VALUE_REDUNDANT_STATE_PRIMARY))
            return result.setUnavailableReason(
                ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_ACTIVE_OR_PRIMARY_ARRAY_CONTROLLER);
        const bool supported = device->hasAttributeWithValue(
            StorageArrayController::ATTR_NAME_SUPPORTS_DISABLE_OTHER_CONTROLLER,
            StorageArrayController::ATTR_VALUE_SUPPORTS_DISABLE_OTHER_CONTROLLER_TRUE);
        const Common::shared_ptr<Core::Device> owner = findOwningController(device);
        bool excepted = false;
        if (owner && owner->hasAttribute(Interface::StorageMod::StorageSystem::ATTR_NAME_STORAGE_SYSTEM_NAME) &&
            device->hasAttribute(StorageArrayController::ATTR_NAME_FIRMWARE_VERSION) &&
            device->hasAttribute(StorageArrayController::ATTR_NAME_CONTROLLER_NAME)) {
            const float firmware = firmwareVersion(*device);
            excepted = (device->hasAttributeWithValue(
                            StorageArrayController::ATTR_NAME_CONTROLLER_NAME,
                            StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_MAREVOLT) &&
                        firmware >= CONTROLLER_MODEL_FIRMWARE) ||
                       (owner->hasAttributeWithValue(
                            Interface::StorageMod::StorageSystem::ATTR_NAME_STORAGE_SYSTEM_NAME,
                            StorageArrayController::ATTR_VALUE_STORAGE_SYSTEM_NAME_KALMAR) &&
                        firmware >= STORAGE_SYSTEM_MODEL_FIRMWARE);
        }
        if (!supported && !excepted)
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_DISABLE_OTHER_NOT_SUPPORTED);
        return result;
    }
};

}  // namespace

WriteDisableOtherController::WriteDisableOtherController() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteDisableOtherController::~WriteDisableOtherController() = default;

Common::string WriteDisableOtherController::getName() const
{
    return Common::string(Interface::ConfigMod::ArrayController::OPERATION_WRITE_DISABLE_OTHER_CONTROLLER);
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
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    NoTransferControllerCommand<DisableOtherControllerTrait> command;
    sendCommandPublishStatus(command, device, result);
    return result;
}

}  // namespace Operations
