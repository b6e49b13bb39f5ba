#include "operations/flash/flash_controller_reset.h"

#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "interface/flash_mod/array_controller.h"
#include "interface/flash_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array_controller.h"
#include "schema/controller_status_filters.h"

namespace FlashReason = Interface::FlashMod::UnavailableOperationReason;

namespace Operations {

namespace {

class WriteSoftResetArrayControllerFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result = FilterIsVirtualStateCacheEmpty().apply(device);
        if (!result.isAvailable())
            return result;
        // Only a controller that reports no state, or reports itself absent,
        // is reset: any other state is one a reset must not disturb.
        if (device->hasAttribute(Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_STATE) &&
            !device->hasAttributeWithValue(
                Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_STATE,
                Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_STATE_CONTROLLER_NOT_PRESENT))
            return result.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN);
        result.unpublishAttribute(Interface::QORLMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON);
        return result;
    }
};

class WriteToggleActiveRomImageFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result = FilterIsVirtualStateCacheEmpty().apply(device);
        if (!result.isAvailable())
            return result;
        result = FilterControllerStatus().apply(device);
        if (!result.isAvailable())
            return result;
        if (device->hasPrivateAttributeWithValue(
                Interface::StorageMod::ArrayController::ATTR_NAME_RECOVERY_ROM_SUPPORTED,
                Interface::StorageMod::ArrayController::ATTR_VALUE_RECOVERY_ROM_SUPPORTED_FALSE))
            return result.setUnavailableReason(FlashReason::ATTR_VALUE_UNAVAILABLE_REASON_RECOVERY_ROM_NOT_SUPPORTED);
        return result;
    }
};

}  // namespace

WriteSoftResetArrayController::WriteSoftResetArrayController() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteSoftResetArrayController::~WriteSoftResetArrayController() = default;

Common::string WriteSoftResetArrayController::getName() const
{
    return Common::string(Interface::FlashMod::ArrayController::OPERATION_WRITE_SOFT_RESET_ARRAY_CONTROLLER);
}

int WriteSoftResetArrayController::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteSoftResetArrayController::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteSoftResetArrayControllerFilter());
}

Core::OperationReturn WriteSoftResetArrayController::visit(Schema::ArrayController& controller)
{
    // A reset the controller refused is reported: the caller would otherwise
    // go on as if the controller had restarted.
    Core::OperationReturn result;
    NoTransferControllerCommand<SoftResetControllerTrait> reset;
    sendCommandPublishStatus(reset, static_cast<BMICDevice&>(controller), result);
    return result;
}

WriteToggleActiveRomImage::WriteToggleActiveRomImage() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteToggleActiveRomImage::~WriteToggleActiveRomImage() = default;

Common::string WriteToggleActiveRomImage::getName() const
{
    return Common::string(Interface::FlashMod::ArrayController::OPERATION_WRITE_TOGGLE_ACTIVE_ROM_IMAGE);
}

int WriteToggleActiveRomImage::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteToggleActiveRomImage::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteToggleActiveRomImageFilter());
}

Core::OperationReturn WriteToggleActiveRomImage::visit(Schema::ArrayController& controller)
{
    Core::OperationReturn result;
    NoTransferControllerCommand<ToggleActiveRomTrait> toggle;
    sendCommandPublishStatus(toggle, static_cast<BMICDevice&>(controller), result);
    return result;
}

}  // namespace Operations
