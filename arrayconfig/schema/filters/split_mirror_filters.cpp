/*
 * Decides whether split mirrors, and backup with rollback on top of them, can be used on the
 * controllers behind a device. The split-mirror filter prefers the private attributes of the first
 * array controller and falls back on a capability query over all the owning array controllers. The
 * rollback filter asks each controller for its own flag and then runs the split-mirror filter on
 * it, stopping at the first one that passes. A global offline-support switch relaxes the demand
 * for online splitting in both.
 */
#include "schema/filters/split_mirror_filters.h"

#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array_controller.h"
#include "schema/array_controller.h"
#include "schema/filters/filter_support.h"
#include "schema/global_capability_mask.h"
#include "schema/owning_controller.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;

using namespace FilterSupport;

namespace {

bool offlineSupport()
{
    // Read afresh on each call, so a change of the switch takes effect with the next check.
    return Interface::StorageMod::GlobalCapabilityMaskClass::m_EnableOfflineSupport;
}

bool isMirrorGroupInfoSupported(const Common::shared_ptr<Core::Device>& device)
{
    // The cast gives null for an empty pointer and for a device of another class, and both count
    // as not supported.
    const Schema::ArrayController* controller = dynamic_cast<const Schema::ArrayController*>(device.get());
    return controller != nullptr && controller->isMirrorGroupInfoSupported();
}

}  // namespace

Core::FilterReturn FilterSplitMirrorSupported::apply(Common::shared_ptr<Core::Device> device)
{
    Core::FilterReturn result;
    const Common::shared_ptr<Core::Device> owner = owningController(device);
    const Common::shared_ptr<Core::Device> controller =
        findFirstOfType(owner, Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER);

    if (hasPrivateValue(controller, Interface::StorageMod::ArrayController::ATTR_NAME_SPLIT_MIRROR_SUPPORTED,
                        Interface::StorageMod::ArrayController::ATTR_VALUE_SPLIT_MIRROR_SUPPORTED_TRUE)) {
        // Supported alone is not enough: the feature must be enabled as well. With both set,
        // online splitting must also be enabled unless offline support is on.
        if (!hasPrivateValue(controller, Interface::StorageMod::ArrayController::ATTR_NAME_SPLIT_MIRROR_ENABLED,
                             Interface::StorageMod::ArrayController::ATTR_VALUE_SPLIT_MIRROR_ENABLED_TRUE))
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_SPLIT_MIRROR_NOT_SUPPORTED);
        if (result.isAvailable() && !offlineSupport() &&
            !hasPrivateValue(controller, Interface::StorageMod::ArrayController::ATTR_NAME_ONLINE_SPLIT_MIRROR_ENABLED,
                             Interface::StorageMod::ArrayController::ATTR_VALUE_ONLINE_SPLIT_MIRROR_ENABLED_TRUE))
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ONLINE_SPLIT_MIRROR_NOT_SUPPORTED);
        return result;
    }

    // The controller information has not been read (or there is no array
    // controller): fall back on the mirror-group capability bit.
    const DeviceList controllers = Operations::owningArrayControllers(device, result);
    // With no controllers to ask, the answer is whatever the lookup left in the result.
    if (controllers.empty())
        return result;
    // Refused until a controller proves capable, so this reason remains when none has the
    // capability.
    result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_JOIN_SPLIT_NOT_SUPPORTED);
    for (const Common::shared_ptr<Core::Device>& candidate : controllers) {
        if (result.isAvailable())
            break;
        // Skipping leaves the reason as it stands, so a capable controller seen earlier still
        // determines it.
        if (!isMirrorGroupInfoSupported(candidate))
            continue;
        if (offlineSupport())
            makeAvailable(result);
        else
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ONLINE_SPLIT_MIRROR_NOT_SUPPORTED);
    }
    return result;
}

Core::FilterReturn FilterMirrorBackupAndRollbackSupported::apply(Common::shared_ptr<Core::Device> device)
{
    // Handed to the controller lookup first, and returned as the lookup left it when there are no
    // controllers to go through.
    Core::FilterReturn result;
    // Each controller's answer replaces the last, until one says available.
    for (const Common::shared_ptr<Core::Device>& controller : Operations::owningArrayControllers(device, result)) {
        if (!hasPrivateValue(controller, Interface::StorageMod::ArrayController::ATTR_NAME_IS_ROLLBACK_SUPPORTED,
                             Interface::StorageMod::ArrayController::ATTR_VALUE_IS_ROLLBACK_SUPPORTED_TRUE)) {
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ROLLBACK_NOT_SUPPORTED);
            // A later controller can still pass, so the refusal is only provisional. If the first
            // lacks rollback and the second passes everything, the device is available.
            continue;
        }
        FilterSplitMirrorSupported splitMirror;
        // Replaces the whole result, which also clears a rollback refusal left by an earlier
        // controller.
        adopt(result, splitMirror, controller);
        if (result.isAvailable())
            break;
    }
    return result;
}
