/*
 * Decides whether a logical drive can be deleted, and whether an array or logical drive is a
 * split-mirror backup. The deletion check compares the drive's number with the last deletable
 * number held by its array, and that one answer steers which later checks run. The checks go in a
 * fixed order and a later one runs only while the result is still available, so the first refusal
 * is the one the caller sees. A caching primary also has its cache drive judged by a second
 * instance of the same filter. The code counts on a fresh FilterReturn being available until a
 * check refuses.
 */
#include "schema/filters/deleteable_logical_drive_filters.h"

#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "schema/controller_status_filters.h"
#include "schema/filters/filter_support.h"
#include "schema/filters/transformation_filters.h"
#include "schema/logical_drive.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

using namespace FilterSupport;

namespace {

Common::shared_ptr<Core::Device> arrayOf(const Common::shared_ptr<Core::Device>& logicalDrive)
{
    // Empty when the drive is empty or has no array above it; the attribute helpers accept that,
    // so callers can read from the answer without testing it.
    return findFirstAboveOfType(logicalDrive, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY);
}

// The first array controller at or below the owning controller of the device.
Common::shared_ptr<Core::Device> arrayControllerOf(const Common::shared_ptr<Core::Device>& device)
{
    Common::shared_ptr<Core::Device> controller = owningController(device);
    // An owner that is not itself an array controller, such as a storage system, is replaced by
    // the first array controller below it. An empty owner also takes this branch and stays empty.
    if (!isOfType(controller, Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER))
        controller =
            findFirstOfType(controller, Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER);
    return controller;
}

// A failed logical drive of the array other than the one to delete blocks
// the deletion: the drives behind it would have to move over a hole.
bool arrayHasOtherFailedLogicalDrive(const Common::shared_ptr<Core::Device>& array,
                                     const Common::shared_ptr<Core::Device>& logicalDrive)
{
    // Without an array there is nothing to search, and a finder must not be built on an empty
    // pointer.
    if (!array)
        return false;
    DeviceList failed;
    Core::DeviceFinder finder(array);
    // Both criteria are needed: the status alone could also match a device of another type.
    finder.addCriterion(Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                            StorageLogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE));
    finder.addCriterion(Core::AttributePair(StorageLogicalDrive::ATTR_NAME_STATUS,
                                            StorageLogicalDrive::ATTR_VALUE_STATUS_FAILED));
    finder.findAll(failed, Core::DeviceFinder::SEARCH_DOWN);
    if (failed.empty())
        return false;
    // A single failed drive is harmless when it is the one being deleted. With drive 3 to delete,
    // a failed list of just 3 gives false, while a list of just 4, or of 3 and 4, gives true. A
    // failed drive without a number does not match and so counts as another drive.
    if (failed.size() == 1 && text(failed.front(), StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER) ==
                                  text(logicalDrive, StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER))
        return false;
    return true;
}

}  // namespace

void FilterDeleteableLogicalDrive::checkCacheLogicalDrive(Core::FilterReturn& result,
                                                          const Common::shared_ptr<Core::Device>& primary)
{
    // A primary that names no cache drive leaves the result as it is, as does one whose cache
    // drive cannot be found further down.
    if (!hasAttribute(primary, StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER) ||
        !hasAttribute(primary, StorageLogicalDrive::ATTR_NAME_CACHE_LUN))
        return;
    const Common::string cacheNumber = text(primary, StorageLogicalDrive::ATTR_NAME_CACHE_LUN);
    // A primary that names its own number as its cache has no separate drive to judge.
    if (text(primary, StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER) == cacheNumber)
        return;

    const Common::shared_ptr<Core::Device> controller = arrayControllerOf(primary);
    if (!controller)
        return;
    // The search starts at the controller, not at the primary's array, because the cache drive
    // sits in a cache array of its own.
    Core::DeviceFinder finder(controller);
    finder.addCriterion(Core::AttributePair(StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER, cacheNumber));
    const Common::shared_ptr<Core::Device> cacheDrive = finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
    if (!cacheDrive)
        return;

    FilterDeleteableLogicalDrive cacheFilter(true);
    // A cache drive that passes in its own right settles the matter; only a refused one needs the
    // comparison with its array's last number.
    if (cacheFilter.apply(cacheDrive).isAvailable())
        return;
    // The array asked here is the cache drive's, not the primary's. Suppose a primary names cache
    // drive 5 and that drive is refused: if its array's last deletable number is 5 the primary
    // still passes, if it is 7 the primary is refused. The refusal's own reason is dropped and
    // this one is reported instead.
    if (text(arrayOf(cacheDrive), Interface::StorageMod::Array::ATTR_NAME_LAST_DELETEABLE_LOGICAL_DRIVE) != cacheNumber)
        result.setUnavailableReason(
            ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_LAST_CACHE_LOGICAL_DRIVE_IN_CACHE_ARRAY);
}

Core::FilterReturn FilterDeleteableLogicalDrive::apply(Common::shared_ptr<Core::Device> logicalDrive)
{
    Core::FilterReturn result;
    const Common::shared_ptr<Core::Device> array = arrayOf(logicalDrive);

    bool isLast = false;
    // Presence is tested before the comparison because text gives an empty string for an absent
    // attribute, and two absent numbers would otherwise compare equal and pass as the last drive.
    if (hasAttribute(logicalDrive, StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER) &&
        hasAttribute(array, Interface::StorageMod::Array::ATTR_NAME_LAST_DELETEABLE_LOGICAL_DRIVE)) {
        isLast = text(logicalDrive, StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER) ==
                 text(array, Interface::StorageMod::Array::ATTR_NAME_LAST_DELETEABLE_LOGICAL_DRIVE);
    } else {
        // Without both numbers nothing can be decided, and nothing else is
        // asked: a missing array ends here as well.
        result.setUnavailableReason(
            Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN);
        return result;
    }

    // Both halves of a caching pair must be last in their array, so for them the checks for drives
    // that are not last further down are not reached without a refusal already set.
    if (hasValue(logicalDrive, StorageLogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
                 StorageLogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_PRIMARY_LUN)) {
        if (!isLast)
            result.setUnavailableReason(
                ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_LAST_PRIMARY_LOGICAL_DRIVE_IN_ARRAY);
        // The cache drive is looked at only once the primary itself has passed, so a primary's own
        // refusal is not replaced.
        if (result.isAvailable() && !m_forCacheDrive)
            checkCacheLogicalDrive(result, logicalDrive);
    } else if (!isLast && hasValue(logicalDrive, StorageLogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
                                   StorageLogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_CACHE_LUN)) {
        result.setUnavailableReason(
            ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_LAST_CACHE_LOGICAL_DRIVE_IN_CACHE_ARRAY);
    }

    const Common::shared_ptr<Core::Device> controller = arrayControllerOf(logicalDrive);
    // What still gets through here while not last is a drive that is neither primary nor cache
    // half of a pair. Deleting it affects the drives behind it, so the controller must be in order
    // and capable of a transformation.
    if (!isLast) {
        FilterControllerStatus controllerStatus;
        FilterTransformationCapable transformationCapable;
        FilterCacheStatus cacheStatus;
        FilterIsNotCaching notCaching;
        // The order decides which reason is reported when several conditions fail. The pointers
        // refer to the locals above and own nothing.
        Core::Filter* const conditions[] = {&controllerStatus, &transformationCapable, &cacheStatus, &notCaching};
        for (Core::Filter* condition : conditions) {
            // Stopping here is essential: adopt replaces the whole result, so a later condition
            // that passes would wipe out an earlier refusal.
            if (!result.isAvailable())
                break;
            adopt(result, *condition, logicalDrive);
        }
    }
    // Applies to the last drive as well, since a drive that is not configured cannot be deleted
    // wherever it stands.
    if (result.isAvailable() && hasValue(logicalDrive, StorageLogicalDrive::ATTR_NAME_STATUS,
                                         StorageLogicalDrive::ATTR_VALUE_STATUS_NOT_CONFIGURED))
        result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_NOT_CONFIGURED);
    if (result.isAvailable() && !isLast) {
        // An array that publishes no status is taken as OK, which is why presence is tested apart
        // from the text: an empty text would otherwise count as a status that is not OK.
        Common::string status = text(array, StorageLogicalDrive::ATTR_NAME_STATUS);
        if (!hasAttribute(array, StorageLogicalDrive::ATTR_NAME_STATUS))
            status = Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK;
        // Initialization gets a reason of its own; every other status but OK falls under the
        // general one.
        if (status == Interface::StorageMod::Array::ATTR_VALUE_STATUS_HAS_INITIALIZING_LOGICAL_DRIVE)
            result.setUnavailableReason(
                ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_INITIALIZING_LOGICAL_DRIVE);
        else if (status != Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK)
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK);
    }
    // Deleting a drive that is not the last one moves the drives behind it.
    if (result.isAvailable() && !isLast &&
        !hasPrivateValue(controller, Interface::StorageMod::ArrayController::ATTR_NAME_MOVE_LUN_SUPPORTED,
                         Interface::StorageMod::ArrayController::ATTR_VALUE_MOVE_LUN_SUPPORTED_TRUE))
        result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_SUPPORTED);
    // Comes after the cheaper attribute checks because it searches everything below the array.
    if (result.isAvailable() && !isLast && arrayHasOtherFailedLogicalDrive(array, logicalDrive))
        result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_FAILED_LOGICAL_DRIVE);
    // A drive not known to be free of the host counts as in use.
    if (result.isAvailable() &&
        !hasValue(logicalDrive, StorageLogicalDrive::ATTR_NAME_DRIVE_IN_USE_BY_OS,
                  StorageLogicalDrive::ATTR_VALUE_DRIVE_IN_USE_BY_OS_FALSE))
        result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_IN_USE_BY_OS);
    return result;
}

// Picks the attribute by device type, since arrays and logical drives record the split-mirror role
// under different names. Both a backup and an orphaned backup are refused. A device of another
// type, or an empty one, passes.
Core::FilterReturn FilterIsNotBackupLogicalDevice::apply(Common::shared_ptr<Core::Device> device)
{
    Core::FilterReturn result;
    bool backup = false;
    if (isOfType(device, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)) {
        backup = hasValue(device, Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE,
                          Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_SPLIT_MIRROR_SET_BACKUP) ||
                 hasValue(device, Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE,
                          Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_SPLIT_MIRROR_SET_BACKUP_ORPHAN);
    } else if (isOfType(device, StorageLogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)) {
        backup =
            hasValue(device, StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_TYPE,
                     StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_SPLIT_MIRROR_SET_BACKUP) ||
            hasValue(device, StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_TYPE,
                     StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_SPLIT_MIRROR_SET_BACKUP_ORPHAN);
    }
    if (backup)
        result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_UNSUPPORTED_FOR_THIS_DRIVE_TYPE);
    return result;
}
