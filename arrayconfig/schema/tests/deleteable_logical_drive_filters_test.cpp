/*
 * Checks two filters that decide whether an operation on a storage device is available, by
 * comparing the reason they give with the one expected. Each case is a function that gets a root,
 * builds a small device tree under it, disturbs some attributes and returns the device to be
 * judged; checkCases runs the table against the filter named as its template argument. The
 * deletion cases start from a tree in which both logical drives may be deleted, so a refusal can
 * be traced to what the case changed. The backup cases build a minimal tree around one type
 * attribute instead.
 */
#include <gtest/gtest.h>

#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/unavailable_operation_reason.h"
#include "schema/array.h"
#include "schema/filters/deleteable_logical_drive_filters.h"
#include "schema/logical_drive.h"
#include "testing/filter_test_tree.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace deleteable_logical_drive_filters_test {

namespace {

using namespace FilterTestTree;

// Changes a tree that is already built. Cases that turn a status from OK to something else rely on
// this later publish taking the place of the value given to the builder.
void set(const Ptr& device, const char* name, const char* value)
{
    device->publishAttribute(Core::AttributePair(name, value));
}

// Takes the attribute away altogether instead of giving it another value. The difference matters
// because the filter reads absence differently per attribute: a missing array status passes, while
// a missing in-use flag or controller cache status refuses.
void unset(const Ptr& device, const char* name)
{
    device->unpublishAttribute(name);
}

// Has to be stated on each drive that should pass, since a drive without the in-use attribute
// counts as in use and would be refused.
const Attributes FREE_OF_HOST = {{StorageLogicalDrive::ATTR_NAME_DRIVE_IN_USE_BY_OS,
                                  StorageLogicalDrive::ATTR_VALUE_DRIVE_IN_USE_BY_OS_FALSE}};

// A controller in order that can move logical drives, with array 0 holding
// logical drives 0 and 1 (1 being the last deletable one), both free of the
// host; every case changes one thing.
struct Scenario {
    // The two drives take different routes through the filter: first is held to the controller,
    // array, move and failure checks, while last is spared them. A case must therefore return the
    // drive whose route it means to test.
    Ptr controller, array, first, last;
};

Scenario scenario(const Ptr& root)
{
    Scenario tree;
    // The status attribute's name comes from the logical drive constants even on controllers and
    // arrays, and the cases below use the same name to overwrite it.
    tree.controller = addController(
        root, "1",
        {{StorageLogicalDrive::ATTR_NAME_STATUS, Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK},
         {Interface::StorageMod::ArrayController::ATTR_NAME_TRANSFORMATION_CACHE_SIZE, "256"},
         {Interface::StorageMod::ArrayController::ATTR_NAME_CACHE_STATUS,
          Interface::StorageMod::ArrayController::ATTR_VALUE_CACHE_STATUS_OK}});
    // Move support is a private attribute, kept apart from the public ones above, so a case that
    // withdraws it must call unpublishPrivateAttribute and cannot use unset.
    publishPrivate(*tree.controller, {{Interface::StorageMod::ArrayController::ATTR_NAME_MOVE_LUN_SUPPORTED,
                                       Interface::StorageMod::ArrayController::ATTR_VALUE_MOVE_LUN_SUPPORTED_TRUE}});
    // The list {0, 1} does not give the logical drive numbers: the cache array further down passes
    // {2} and yet holds drives 5 and 6. The logical drives are added separately below.
    tree.array = addArray(
        tree.controller, 0, {0, 1},
        {{StorageLogicalDrive::ATTR_NAME_STATUS, Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK},
         {Interface::StorageMod::Array::ATTR_NAME_LAST_DELETEABLE_LOGICAL_DRIVE, "1"}});
    // The number passed here is what the filter compares with the array's last deletable number.
    // With that set to 1, drive 0 is not the last one and drive 1 is.
    tree.first = addLogicalDrive(tree.array, 0, FREE_OF_HOST);
    tree.last = addLogicalDrive(tree.array, 1, FREE_OF_HOST);
    return tree;
}

// The scenario plus a cache array (1) holding cache logical drives 5 and 6,
// 6 being its last deletable one; logical drive 1 is the primary of cache
// drive `cacheNumber`.
Scenario cachingScenario(const Ptr& root, const char* cacheNumber)
{
    // The value of cacheNumber picks the situation: 6 is the last cache drive, 5 is a cache drive
    // that is not last, 1 is the primary itself, and 9 matches no drive in the tree.
    Scenario tree = scenario(root);
    // This array is not kept in Scenario, so a case that wants to alter one of its drives has to
    // search for it from the controller.
    const Ptr cacheArray = addArray(
        tree.controller, 1, {2},
        {{StorageLogicalDrive::ATTR_NAME_STATUS, Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK},
         {Interface::StorageMod::Array::ATTR_NAME_LAST_DELETEABLE_LOGICAL_DRIVE, "6"}});
    // Both cache drives are free of the host, so that drive 5 is refused for its position and not
    // for being in use.
    for (unsigned number : {5u, 6u})
        addLogicalDrive(cacheArray, number,
                        {{StorageLogicalDrive::ATTR_NAME_DRIVE_IN_USE_BY_OS,
                          StorageLogicalDrive::ATTR_VALUE_DRIVE_IN_USE_BY_OS_FALSE},
                         {StorageLogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
                          StorageLogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_CACHE_LUN}});
    set(tree.last, StorageLogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
        StorageLogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_PRIMARY_LUN);
    set(tree.last, StorageLogicalDrive::ATTR_NAME_CACHE_LUN, cacheNumber);
    return tree;
}

// Several cases break two things at once and expect the reason of the earlier check, which pins
// the order of the checks as well as their results. Moving a check in the filter can therefore
// fail a case even though each check still works alone.
TEST(FilterDeleteableLogicalDriveTest, EveryReasonInStepOrder)
{
    // Each entry holds a description, the function that builds the tree and returns the device,
    // and the expected reason, which is left empty where deletion should be allowed.
    checkCases<FilterDeleteableLogicalDrive>({
        {"a drive that is not the last one, all in order", [](const Ptr& root) { return scenario(root).first; }, ""},
        {"the last deletable drive", [](const Ptr& root) { return scenario(root).last; }, ""},
        {"no drive number, even when in use",
         [](const Ptr& root) {
             // Both attributes go, and a missing in-use attribute would by itself give the in-use
             // reason. Expecting the unknown reason shows that the drive number is looked at
             // first.
             const Scenario tree = scenario(root);
             unset(tree.first, StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER);
             unset(tree.first, StorageLogicalDrive::ATTR_NAME_DRIVE_IN_USE_BY_OS);
             return tree.first;
         },
         Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN},
        {"array without a last deletable number",
         [](const Ptr& root) {
             // The drive still has its number 1, but there is nothing left to compare it with, so
             // the filter cannot tell whether it is the last one and answers with the unknown
             // reason.
             const Scenario tree = scenario(root);
             unset(tree.array, Interface::StorageMod::Array::ATTR_NAME_LAST_DELETEABLE_LOGICAL_DRIVE);
             return tree.last;
         },
         Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN},
        {"a primary that is not the last one",
         [](const Ptr& root) {
             // Drive 0 becomes a primary without naming a cache drive. The refusal rests on its
             // position alone, 0 against a last deletable number of 1.
             const Scenario tree = scenario(root);
             set(tree.first, StorageLogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
                 StorageLogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_PRIMARY_LUN);
             return tree.first;
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_LAST_PRIMARY_LOGICAL_DRIVE_IN_ARRAY},
        {"a last primary whose cache drive is deletable",
         [](const Ptr& root) { return cachingScenario(root, "6").last; }, ""},
        {"a last primary whose cache drive is neither deletable nor last",
         [](const Ptr& root) { return cachingScenario(root, "5").last; },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_LAST_CACHE_LOGICAL_DRIVE_IN_CACHE_ARRAY},
        {"a last primary whose cache drive is last but in use",
         [](const Ptr& root) {
             // Drive 6 must be the one in use here: it can't be deleted itself, but being last in
             // the cache array is enough for the primary to pass. Drive 5 would be refused for its
             // position anyway.
             const Scenario tree = cachingScenario(root, "6");
             Core::DeviceFinder finder(tree.controller);
             // The logical drives in this tree are numbered 0, 1, 5 and 6, so the number alone
             // singles out the cache drive even though the search starts at the controller and
             // covers both arrays.
             finder.addCriterion(Core::AttributePair(StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER, "6"));
             unset(finder.findFirst(Core::DeviceFinder::SEARCH_DOWN),
                   StorageLogicalDrive::ATTR_NAME_DRIVE_IN_USE_BY_OS);
             return tree.last;
         },
         ""},
        // Such data would send the cache-drive check round in a circle.
        {"two primaries naming each other as their cache drive",
         [](const Ptr& root) {
             // The chain runs from drive 1 to drive 5 and back to drive 1. The case asks for an
             // accepted drive, and also that the filter comes to an answer at all instead of
             // following the references for ever.
             const Scenario tree = scenario(root);
             // Drive 5 is made the last one of its own array, so neither primary is refused for
             // its position and the check gets as far as the cache references.
             const Ptr otherArray =
                 addArray(tree.controller, 1, {2},
                          {{Interface::StorageMod::Array::ATTR_NAME_LAST_DELETEABLE_LOGICAL_DRIVE, "5"}});
             addLogicalDrive(otherArray, 5,
                             {{StorageLogicalDrive::ATTR_NAME_DRIVE_IN_USE_BY_OS,
                               StorageLogicalDrive::ATTR_VALUE_DRIVE_IN_USE_BY_OS_FALSE},
                              {StorageLogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
                               StorageLogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_PRIMARY_LUN},
                              {StorageLogicalDrive::ATTR_NAME_CACHE_LUN, "1"}});
             set(tree.last, StorageLogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
                 StorageLogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_PRIMARY_LUN);
             set(tree.last, StorageLogicalDrive::ATTR_NAME_CACHE_LUN, "5");
             return tree.last;
         },
         ""},
        {"a primary that caches itself skips the cache check",
         [](const Ptr& root) { return cachingScenario(root, "1").last; }, ""},
        {"a primary whose cache drive is not found", [](const Ptr& root) { return cachingScenario(root, "9").last; },
         ""},
        {"a cache drive that is not the last one",
         [](const Ptr& root) {
             // Drive 0 has the same position as in the case of the primary that is not last, but
             // the cache association selects a different reason.
             const Scenario tree = scenario(root);
             set(tree.first, StorageLogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
                 StorageLogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_CACHE_LUN);
             return tree.first;
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_LAST_CACHE_LOGICAL_DRIVE_IN_CACHE_ARRAY},
        {"controller status not OK",
         [](const Ptr& root) {
             // Two faults are set up, a bad controller status and a drive that counts as in use.
             // The controller's reason is expected, so that check has to come before the in-use
             // one.
             const Scenario tree = scenario(root);
             set(tree.controller, StorageLogicalDrive::ATTR_NAME_STATUS,
                 Interface::StorageMod::ArrayController::ATTR_VALUE_STATUS_NOT_OK);
             unset(tree.first, StorageLogicalDrive::ATTR_NAME_DRIVE_IN_USE_BY_OS);
             return tree.first;
         },
         Interface::StorageMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_STATUS_NOT_OK},
        {"array transforming",
         [](const Ptr& root) {
             // Drive 0 is returned because the last drive is let through while its array is
             // transforming, as the final case shows.
             const Scenario tree = scenario(root);
             set(tree.array, Interface::StorageMod::Array::ATTR_NAME_IS_ARRAY_TRANSFORMING,
                 Interface::StorageMod::Array::ATTR_VALUE_IS_ARRAY_TRANSFORMING_TRUE);
             return tree.first;
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_TRANSFORMING},
        {"controller cache not in order",
         [](const Ptr& root) {
             // A missing cache status is treated as not OK, the opposite of a missing array
             // status, which passes.
             const Scenario tree = scenario(root);
             unset(tree.controller, Interface::StorageMod::ArrayController::ATTR_NAME_CACHE_STATUS);
             return tree.first;
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_CACHE_STATUS_NOT_OK},
        {"controller with a cache array",
         [](const Ptr& root) {
             // Only the count on the controller is changed and no cache array is added to the
             // tree, so the refusal follows from the published count.
             const Scenario tree = scenario(root);
             set(tree.controller, Interface::StorageMod::ArrayController::ATTR_NAME_CACHE_ARRAY_COUNT, "1");
             return tree.first;
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_UNSUPPORTED_CONTROLLER_HAS_CACHE_DRIVE},
        {"the last drive not configured",
         [](const Ptr& root) {
             // The last drive is used on purpose: unlike the controller and array checks, this one
             // applies to it too.
             const Scenario tree = scenario(root);
             set(tree.last, StorageLogicalDrive::ATTR_NAME_STATUS,
                 StorageLogicalDrive::ATTR_VALUE_STATUS_NOT_CONFIGURED);
             return tree.last;
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_NOT_CONFIGURED},
        {"array with an initialising drive",
         [](const Ptr& root) {
             // This value replaces the array's OK status, yet the more specific reason is
             // expected. The filter has to recognise initialisation before it falls back on the
             // general array status reason.
             const Scenario tree = scenario(root);
             set(tree.array, StorageLogicalDrive::ATTR_NAME_STATUS,
                 Interface::StorageMod::Array::ATTR_VALUE_STATUS_HAS_INITIALIZING_LOGICAL_DRIVE);
             return tree.first;
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_INITIALIZING_LOGICAL_DRIVE},
        {"array status not OK",
         [](const Ptr& root) {
             // The status is given as literal text. What counts is that it is neither the OK value
             // nor the initialising one, so that the general reason results.
             const Scenario tree = scenario(root);
             set(tree.array, StorageLogicalDrive::ATTR_NAME_STATUS, "ATTR_VALUE_STATUS_FAILED");
             return tree.first;
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK},
        {"array status absent counts as OK",
         [](const Ptr& root) {
             // Differs from the previous case only in having no status at all instead of a bad
             // one, and the drive then passes.
             const Scenario tree = scenario(root);
             unset(tree.array, StorageLogicalDrive::ATTR_NAME_STATUS);
             return tree.first;
         },
         ""},
        {"controller cannot move logical drives",
         [](const Ptr& root) {
             // Drive 0 is not the last one, so it depends on the controller being able to move
             // logical drives; the last drive passes without that ability.
             const Scenario tree = scenario(root);
             tree.controller->unpublishPrivateAttribute(
                 Interface::StorageMod::ArrayController::ATTR_NAME_MOVE_LUN_SUPPORTED);
             return tree.first;
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_SUPPORTED},
        {"the only failed drive is the one to delete",
         [](const Ptr& root) {
             // A failure of the drive being deleted does not stand in its own way; only failures
             // of other drives in the array do.
             const Scenario tree = scenario(root);
             set(tree.first, StorageLogicalDrive::ATTR_NAME_STATUS, StorageLogicalDrive::ATTR_VALUE_STATUS_FAILED);
             return tree.first;
         },
         ""},
        {"another failed drive",
         [](const Ptr& root) {
             // Same single failure as before, but now on drive 1 while drive 0 is to be deleted,
             // so one failed drive would remain.
             const Scenario tree = scenario(root);
             set(tree.last, StorageLogicalDrive::ATTR_NAME_STATUS, StorageLogicalDrive::ATTR_VALUE_STATUS_FAILED);
             return tree.first;
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_FAILED_LOGICAL_DRIVE},
        {"two failed drives, this one among them",
         [](const Ptr& root) {
             // Guards against excusing the array as soon as the drive itself has failed: of the
             // two failed drives one is the drive to delete, which still leaves drive 1.
             const Scenario tree = scenario(root);
             set(tree.first, StorageLogicalDrive::ATTR_NAME_STATUS, StorageLogicalDrive::ATTR_VALUE_STATUS_FAILED);
             set(tree.last, StorageLogicalDrive::ATTR_NAME_STATUS, StorageLogicalDrive::ATTR_VALUE_STATUS_FAILED);
             return tree.first;
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_FAILED_LOGICAL_DRIVE},
        {"in use by the host",
         [](const Ptr& root) {
             // Everything else is in order, so drive 0 gets through the other checks and is
             // refused for its use by the host alone.
             const Scenario tree = scenario(root);
             set(tree.first, StorageLogicalDrive::ATTR_NAME_DRIVE_IN_USE_BY_OS,
                 StorageLogicalDrive::ATTR_VALUE_DRIVE_IN_USE_BY_OS_TRUE);
             return tree.first;
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_IN_USE_BY_OS},
        {"in-use attribute absent counts as in use",
         [](const Ptr& root) {
             // Drive 1 is returned to show that being last does not excuse a drive from the in-use
             // check.
             const Scenario tree = scenario(root);
             unset(tree.last, StorageLogicalDrive::ATTR_NAME_DRIVE_IN_USE_BY_OS);
             return tree.last;
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_IN_USE_BY_OS},
        {"the last drive is spared the controller, array, move and failure checks",
         [](const Ptr& root) {
             // Each of these faults refuses drive 0 in a case above; together they must leave
             // drive 1 untouched. Its own status and in-use flag stay as they were, because those
             // two checks do apply to the last drive.
             const Scenario tree = scenario(root);
             set(tree.controller, StorageLogicalDrive::ATTR_NAME_STATUS,
                 Interface::StorageMod::ArrayController::ATTR_VALUE_STATUS_NOT_OK);
             set(tree.array, StorageLogicalDrive::ATTR_NAME_STATUS, "ATTR_VALUE_STATUS_FAILED");
             set(tree.array, Interface::StorageMod::Array::ATTR_NAME_IS_ARRAY_TRANSFORMING,
                 Interface::StorageMod::Array::ATTR_VALUE_IS_ARRAY_TRANSFORMING_TRUE);
             set(tree.first, StorageLogicalDrive::ATTR_NAME_STATUS, StorageLogicalDrive::ATTR_VALUE_STATUS_FAILED);
             tree.controller->unpublishPrivateAttribute(
                 Interface::StorageMod::ArrayController::ATTR_NAME_MOVE_LUN_SUPPORTED);
             return tree.last;
         },
         ""},
    });
}

// This filter is given arrays, logical drives, a controller and a physical drive, and should
// refuse only the first two kinds, and then only for the backup types, orphaned ones included.
TEST(FilterIsNotBackupLogicalDeviceTest, RefusesOnlySplitMirrorBackups)
{
    const std::string refused = ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_UNSUPPORTED_FOR_THIS_DRIVE_TYPE;
    // Returns a builder for the table that runs later, inside checkCases. The type is captured by
    // copy because the parameter is gone by then; only the pointer is copied, so the text must
    // outlive the table.
    const auto arrayOfType = [](const char* type) {
        return [type](const Ptr& root) {
            // The array itself is the device under test, and no status or last deletable number is
            // passed, since these cases turn on the type alone.
            return addArray(addController(root, "1"), 0, {0},
                            {{Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE, type}});
        };
    };
    // Counterpart for logical drives. The type goes on the drive only and none is passed for the
    // array around it, so a refusal must come from the drive's own attribute.
    const auto driveOfType = [](const char* type) {
        return [type](const Ptr& root) {
            return addLogicalDrive(addArray(addController(root, "1"), 0, {0}), 0,
                                   {{StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_TYPE, type}});
        };
    };
    // Each kind of device is matched against its own set of type values. The controller and the
    // physical drive are given no type here and are expected to pass.
    checkCases<FilterIsNotBackupLogicalDevice>({
        {"data array", arrayOfType(Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_DATA), ""},
        {"backup array", arrayOfType(Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_SPLIT_MIRROR_SET_BACKUP),
         refused},
        {"orphaned backup array",
         arrayOfType(Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_SPLIT_MIRROR_SET_BACKUP_ORPHAN), refused},
        {"data logical drive", driveOfType(StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_DATA),
         ""},
        {"backup logical drive",
         driveOfType(StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_SPLIT_MIRROR_SET_BACKUP),
         refused},
        {"orphaned backup logical drive",
         driveOfType(StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_SPLIT_MIRROR_SET_BACKUP_ORPHAN),
         refused},
        // The array-type values mean nothing on a logical drive.
        {"logical drive with an array's backup type",
         driveOfType(Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_SPLIT_MIRROR_SET_BACKUP), ""},
        {"controller", [](const Ptr& root) { return addController(root, "1"); }, ""},
        {"physical drive", [](const Ptr& root) { return addPhysicalDrive(addController(root, "1"), "0"); }, ""},
    });
}

}  // namespace

}  // namespace deleteable_logical_drive_filters_test
