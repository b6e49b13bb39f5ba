/*
 * Each filter turns a device into a verdict by finding the array controllers responsible for it
 * and comparing their published attributes with fixed texts or numbers. A result starts out
 * without a reason and is returned that way when nothing stands in the way; otherwise it carries
 * the reason for the refusal. The filters share no state and can run in any order. They differ in
 * reach: the caching check consults one controller, while the transformation and cache-status
 * checks walk all array controllers found for the owner and stop at the first that fails.
 */
#include "schema/filters/transformation_filters.h"

#include "core/attributes.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "schema/filters/filter_support.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace StorageArrayController = Interface::StorageMod::ArrayController;

using namespace FilterSupport;

namespace {

// The nearest device at or above the device that is an array, following the
// parent links; empty when the top is reached first.
Common::shared_ptr<Core::Device> arrayAtOrAbove(Common::shared_ptr<Core::Device> device)
{
    // The pointer is tested before the type, so the step past the topmost device ends the loop
    // instead of being examined. A device that is itself an array is returned without any step
    // upwards.
    while (device && !isOfType(device, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY))
        device = device->getParent();
    return device;
}

}  // namespace

Core::FilterReturn FilterIsNotCaching::apply(Common::shared_ptr<Core::Device> device)
{
    Core::FilterReturn result;
    Common::shared_ptr<Core::Device> controller = device;
    // A device that already is an array controller answers for itself. For anything else the owner
    // is looked up first, and that owner may be a storage system rather than a controller, hence
    // the second type test.
    if (!isOfType(device, StorageArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)) {
        controller = owningController(device);
        // Only one controller answers for the whole owner, even when a
        // storage system holds several.
        if (!isOfType(controller, StorageArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER))
            controller =
                findFirstOfType(controller, StorageArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER);
    }
    const short cacheArrays =
        toShort(text(controller, StorageArrayController::ATTR_NAME_CACHE_ARRAY_COUNT));
    const short cacheLogicalDrives =
        toShort(text(controller, StorageArrayController::ATTR_NAME_CACHE_LOGICAL_DRIVE_COUNT));
    // Either count alone is enough to refuse: 0 cache arrays with 1 cache logical drive is still
    // reported as caching.
    if (cacheArrays != 0 || cacheLogicalDrives != 0)
        result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_UNSUPPORTED_CONTROLLER_HAS_CACHE_DRIVE);
    return result;
}

Core::FilterReturn FilterTransformationCapable::apply(Common::shared_ptr<Core::Device> device)
{
    Core::FilterReturn result;
    // The checks run from the array to the drive to the controllers, and the first failure
    // returns, so a transforming array hides an unconfigured drive or a missing cache behind it.
    // For a logical drive the array is found through its parents, whereas the status test below
    // looks at the device itself.
    if (hasValue(arrayAtOrAbove(device), Interface::StorageMod::Array::ATTR_NAME_IS_ARRAY_TRANSFORMING,
                 Interface::StorageMod::Array::ATTR_VALUE_IS_ARRAY_TRANSFORMING_TRUE)) {
        result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_TRANSFORMING);
        return result;
    }
    if (hasValue(device, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
                 Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_NOT_CONFIGURED)) {
        result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_NOT_CONFIGURED);
        return result;
    }
    // One controller without transformation cache refuses the whole owner. An absent size counts
    // the same as "0"; an empty list leaves the result without a reason.
    for (const Common::shared_ptr<Core::Device>& controller : findAllOfType(
             owningController(device), StorageArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)) {
        // The comparison is textual: only the exact text "0" means no cache.
        if (!hasAttribute(controller, StorageArrayController::ATTR_NAME_TRANSFORMATION_CACHE_SIZE) ||
            text(controller, StorageArrayController::ATTR_NAME_TRANSFORMATION_CACHE_SIZE) == "0") {
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_TRANSFORMATION_SIZE_ZERO);
            break;
        }
    }
    return result;
}

Core::FilterReturn FilterCacheStatus::apply(Common::shared_ptr<Core::Device> device)
{
    Core::FilterReturn result;
    // The lookup is handed the result too, and when it finds no controller that result is returned
    // as it stands, without any cache status being judged.
    const DeviceList controllers = Operations::owningArrayControllers(device, result);
    if (controllers.empty())
        return result;
    for (const Common::shared_ptr<Core::Device>& controller : controllers) {
        // A controller marked as not present is skipped before its cache status is read, so an
        // empty slot of a redundant pair cannot refuse the operation.
        if (hasValue(controller, StorageArrayController::ATTR_NAME_CONTROLLER_STATE,
                     StorageArrayController::ATTR_VALUE_CONTROLLER_STATE_CONTROLLER_NOT_PRESENT))
            continue;
        // Only the two listed texts pass. Any other status refuses, including one this code does
        // not know.
        if (!hasValue(controller, StorageArrayController::ATTR_NAME_CACHE_STATUS,
                      StorageArrayController::ATTR_VALUE_CACHE_STATUS_OK) &&
            !hasValue(controller, StorageArrayController::ATTR_NAME_CACHE_STATUS,
                      StorageArrayController::ATTR_VALUE_CACHE_STATUS_NOT_CONFIGURED)) {
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_CACHE_STATUS_NOT_OK);
            break;
        }
    }
    return result;
}
