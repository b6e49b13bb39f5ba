/*
 * Two filters that decide from the state of the owning controller whether an operation is
 * available on a device. Both start with a blank result and set a reason only when something
 * stands in the way; the first reads published attributes, the second queries the command cache
 * through the controller's handle.
 */
#include "schema/controller_status_filters.h"

#include "commands/device_access.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/cache_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/unavailable_operation_reason.h"
#include "schema/command_cache_state.h"
#include "schema/owning_controller.h"

namespace CacheReason = Interface::CacheMod::UnavailableOperationReason;

Core::FilterReturn FilterControllerStatus::apply(Common::shared_ptr<Core::Device> device)
{
    Core::FilterReturn result;
    // result is passed in so that the lookup can record why it found nothing; the early return
    // below hands that reason on.
    const Common::list<Common::shared_ptr<Core::Device> > controllers =
        Operations::owningArrayControllers(device, result);
    if (controllers.empty())
        return result;
    for (const Common::shared_ptr<Core::Device>& controller : controllers) {
        if (controller->getValueString(Interface::StorageMod::ArrayController::ATTR_NAME_STATUS) ==
            Interface::StorageMod::ArrayController::ATTR_VALUE_STATUS_OK)
            continue;
        // A controller reported absent does not hold the others back.
        if (controller->hasAttributeWithValue(
                Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_STATE,
                Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_STATE_CONTROLLER_NOT_PRESENT))
            continue;
        // One such controller is enough, so the loop stops here and later controllers are not
        // examined.
        result.setUnavailableReason(
            Interface::StorageMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_STATUS_NOT_OK);
        break;
    }
    return result;
}

Core::FilterReturn FilterIsVirtualStateCacheEmpty::apply(Common::shared_ptr<Core::Device> device)
{
    Core::FilterReturn result;
    Common::shared_ptr<Core::Device> owner = Operations::findOwningController(device);
    // Null both when no owner was found and when the owner has no such access; either way the
    // result goes back without a reason.
    const ConcreteBMICDevice* access = dynamic_cast<const ConcreteBMICDevice*>(owner.get());
    if (access == nullptr)
        return result;
    std::uint16_t hasUnsaved = 0;
    // The count is trusted only if the query succeeds. A failed query leaves the operation
    // available.
    if (CacheMod::hasUnsavedCommands(access->handle(), &hasUnsaved, nullptr) == CacheMod::CACHE_STATUS_SUCCESS &&
        hasUnsaved != 0)
        result.setUnavailableReason(CacheReason::ATTR_VALUE_UNAVAILABLE_REASON_VIRTUAL_STATE_HAS_UNSAVED_COMMANDS);
    return result;
}
