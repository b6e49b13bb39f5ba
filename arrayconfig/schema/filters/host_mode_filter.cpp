/*
 * Decides host-mode support from the owning controller's storage-system name and the model and
 * firmware of its first array controller. The result starts as refused and is turned back to
 * available only when one of the supported combinations matches, so every early exit already
 * carries its reason.
 */
#include "schema/filters/host_mode_filter.h"

#include <cstdlib>
#include <string>

#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/storage_system.h"
#include "interface/storage_mod/unavailable_operation_reason.h"
#include "schema/filters/filter_support.h"

using namespace FilterSupport;

namespace {

// The version text read as a decimal number and held in single precision:
// the comparison with the first supporting version is made there, so "2.15"
// passes and "2.14" does not. Trailing text after the number is ignored.
float firmwareNumber(const Common::string& text)
{
    // Text that does not start with a number gives 0, which lies below the first supporting
    // version and so leaves the gated model refused.
    return static_cast<float>(std::strtod(text.c_str(), nullptr));
}

}  // namespace

Core::FilterReturn FilterIsHostModeController::apply(Common::shared_ptr<Core::Device> device)
{
    Core::FilterReturn result;
    result.setUnavailableReason(
        Interface::StorageMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_HOST_MODES_NOT_SUPPORTED);
    const Common::shared_ptr<Core::Device> owner = owningController(device);
    const Common::shared_ptr<Core::Device> controller = firstArrayControllerOfOwner(device);
    // All three attributes are required up front, even for a model whose firmware version is not
    // compared afterwards. Empty devices fail here too.
    if (!hasAttribute(owner, Interface::StorageMod::StorageSystem::ATTR_NAME_STORAGE_SYSTEM_NAME) ||
        !hasAttribute(controller, Interface::StorageMod::ArrayController::ATTR_NAME_FIRMWARE_VERSION) ||
        !hasAttribute(controller, Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME))
        return result;

    const Common::string model = text(controller, Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME);
    // One match is enough: the model that has host modes at any version, the storage system whose
    // controllers all have them, or the gated model with recent firmware. For the gated model
    // "2.20" passes and "2.10" does not.
    const bool supported =
        model == Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_NAME_MORROWAY ||
        text(owner, Interface::StorageMod::StorageSystem::ATTR_NAME_STORAGE_SYSTEM_NAME) ==
            Interface::StorageMod::StorageSystem::ATTR_VALUE_STORAGE_SYSTEM_NAME_HALCYON ||
        (model == Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_NAME_LINDQUAY &&
         firmwareNumber(text(controller, Interface::StorageMod::ArrayController::ATTR_NAME_FIRMWARE_VERSION)) >=
             GATED_MODEL_FIRST_FIRMWARE);
    if (supported)
        makeAvailable(result);
    return result;
}
