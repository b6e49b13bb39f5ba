/*
 * Checks the filters that decide whether an array or a logical drive may be created, and which
 * reason is given when it may not. Scenario functions build a tree in which creation is allowed;
 * most cases then change one attribute or count, so the expected reason can be traced to that
 * change. Cases with two faults fix the order of the checks, since the first failing check gives
 * the reason. Free space depends on a process-wide alignment switch, which tests that calculate
 * with it set for their own scope.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/attributes.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/unavailable_operation_reason.h"
#include "schema/array.h"
#include "schema/filters/creation_filters.h"
#include "schema/global_capability_mask.h"
#include "schema/logical_drive.h"
#include "schema/physical_drive.h"
#include "testing/filter_test_tree.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace StorageArray = Interface::StorageMod::Array;
namespace StorageArrayController = Interface::StorageMod::ArrayController;
namespace StorageReason = Interface::StorageMod::UnavailableOperationReason;

namespace creation_filters_test {

namespace {

using namespace FilterTestTree;
using Interface::StorageMod::GlobalCapabilityMaskClass;

// Cases use this mostly to overwrite what a scenario has already published, so the later value has
// to win over the earlier one.
void set(const Ptr& device, const char* name, const char* value)
{
    device->publishAttribute(Core::AttributePair(name, value));
}

// Absence is a case of its own for the filters: an array without a status counts as OK, while one
// without a next data offset is refused.
void unset(const Ptr& device, const char* name)
{
    device->unpublishAttribute(name);
}

// Sets the process-wide alignment switch for one scope.
class AlignmentSupport {
public:
    // The initialiser list runs before the body, so the old value is saved before the switch is
    // overwritten.
    explicit AlignmentSupport(bool on) : m_saved(GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport)
    {
        GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport = on;
    }
    // Restoring in the destructor also covers a test that returns early, so the setting cannot
    // leak into the tests that run after it.
    ~AlignmentSupport() { GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport = m_saved; }

private:
    bool m_saved;
};

// Gives the status alone. HBA mode, location and encryption lockout stay absent, and the filters
// must read that as nothing standing in the way.
const Attributes CONTROLLER_OK = {
    {Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS, StorageArray::ATTR_VALUE_STATUS_OK}};
// A drive needs both parts to be usable for a new array: the unassigned type and an acceptable
// status. The cases take away one at a time.
const Attributes UNASSIGNED_OK = {
    {Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
     Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED},
    {Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS, StorageArray::ATTR_VALUE_STATUS_OK}};
// Such a drive still counts as available unless the controller has predictive spare rebuild
// enabled.
const Attributes UNASSIGNED_PREDICTIVE = {{Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
                                           Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED},
                                          {Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
                                           Interface::StorageMod::PhysicalDrive::ATTR_VALUE_STATUS_PREDICTIVE_FAILURE}};

// The drive hangs below a host bus adapter, so a search for an owning array controller finds none.
// The filters answer this with the reason for a controller not yet discovered.
Ptr driveBelowAdapter(const Ptr& root)
{
    return addPhysicalDrive(addHostBusAdapter(root, "3"), "0");
}

// --- FilterIsDataLogicalDevice ---

std::function<Ptr(const Ptr&)> arrayOfType(const char* type)
{
    // A null type leaves the attribute unpublished. The builder keeps the bare pointer and runs
    // later, so the text must outlive it; the callers pass string constants.
    return [type](const Ptr& root) {
        const Ptr array = addArray(addController(root, "1"), 0, {0});
        if (type != nullptr)
            set(array, StorageArray::ATTR_NAME_ARRAY_TYPE, type);
        return array;
    };
}

std::function<Ptr(const Ptr&)> logicalDriveOfType(const char* type)
{
    // Works as the array builder above, but returns the logical drive, whose type is held in an
    // attribute of its own. The array above it gets no type, so the answer depends on the drive's.
    return [type](const Ptr& root) {
        const Ptr drive = addLogicalDrive(addArray(addController(root, "1"), 0, {0}), 0);
        if (type != nullptr)
            set(drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_LOGICAL_DRIVE_TYPE, type);
        return drive;
    };
}

TEST(FilterIsDataLogicalDeviceTest, DataDevicesOnly)
{
    const std::string refused = ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_UNSUPPORTED_FOR_THIS_DRIVE_TYPE;
    // The type matters for arrays and logical drives only, where a missing type is refused like a
    // wrong one. A physical drive and a controller pass without being judged.
    checkCases<FilterIsDataLogicalDevice>({
        {"data array", arrayOfType(StorageArray::ATTR_VALUE_ARRAY_TYPE_DATA), ""},
        {"cache array", arrayOfType(StorageArray::ATTR_VALUE_ARRAY_TYPE_CACHE), refused},
        {"array without a type", arrayOfType(nullptr), refused},
        {"data logical drive",
         logicalDriveOfType(Interface::StorageMod::LogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_DATA), ""},
        {"backup logical drive",
         logicalDriveOfType(Interface::StorageMod::LogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_SPLIT_MIRROR_SET_BACKUP),
         refused},
        {"logical drive without a type", logicalDriveOfType(nullptr), refused},
        {"physical drive", [](const Ptr& root) { return addPhysicalDrive(addController(root, "1"), "0"); }, ""},
        {"controller", [](const Ptr& root) { return addController(root, "1"); }, ""},
    });
}

TEST(FilterIsDataLogicalDeviceTest, CachingAsksForCacheArrays)
{
    const std::string refused = ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_UNSUPPORTED_FOR_THIS_DRIVE_TYPE;
    // The flag exchanges the type wanted of an array: cache passes and data is refused. It does
    // not do the same for logical drives, where data still passes and another type is refused. The
    // last argument makes the filter, because this test needs one built with the flag.
    checkCases<FilterIsDataLogicalDevice>(
        {
            {"cache array", arrayOfType(StorageArray::ATTR_VALUE_ARRAY_TYPE_CACHE), ""},
            {"data array", arrayOfType(StorageArray::ATTR_VALUE_ARRAY_TYPE_DATA), refused},
            {"data logical drive",
             logicalDriveOfType(Interface::StorageMod::LogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_DATA), ""},
            {"logical drive of another type", logicalDriveOfType("ATTR_VALUE_LOGICAL_DRIVE_TYPE_CACHE"), refused},
        },
        [] { return FilterIsDataLogicalDevice(true); });
}

// --- FilterControllerStatusHBAMode ---

TEST(FilterControllerStatusHBAModeTest, NoControllerInHBAMode)
{
    // The cases below capture this by reference, which holds because they are run before the test
    // body ends.
    const Attributes hbaMode = {{StorageArrayController::ATTR_NAME_HBA_MODE_ENABLED,
                                 StorageArrayController::ATTR_VALUE_HBA_MODE_ENABLED_TRUE}};
    checkCases<FilterControllerStatusHBAMode>({
        {"controller not in HBA mode", [](const Ptr& root) { return addController(root, "1"); }, ""},
        {"the status is not looked at",
         [](const Ptr& root) {
             // A bad status passes here, while the filters for creating arrays and logical drives
             // refuse the same controller. Whoever uses this filter alone gets no status check
             // from it.
             return addController(root, "1",
                                  {{Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
                                    StorageArrayController::ATTR_VALUE_STATUS_NOT_OK}});
         },
         ""},
        {"controller in HBA mode",
         [&](const Ptr& root) { return addPhysicalDrive(addController(root, "1", hbaMode), "0"); },
         StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_IN_HBA_MODE},
        {"second controller of a storage system in HBA mode",
         [&](const Ptr& root) {
             // The first controller is in order and the second is in HBA mode. The refusal shows
             // that the search does not stop at the first controller of a system.
             const Ptr system = addStorageSystem(root, "CHASSIS1");
             addController(system, "1");
             addController(system, "2", hbaMode);
             return system;
         },
         StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_IN_HBA_MODE},
        {"no array controller", driveBelowAdapter,
         StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_YET_DISCOVERED},
    });
}

// --- FilterCreateArray ---

// A controller in order (limit of 32 logical drives) with one unassigned drive
// in good status; cases change one thing.
struct ArrayScenario {
    // Both devices are handed out so that a case can spoil either one and still return the
    // controller as the device to ask.
    Ptr controller, drive;
};

// A small maximum lets a case reach the limit with one or two arrays.
ArrayScenario arrayScenario(const Ptr& root, std::uint16_t maxLogicalDrives = 32)
{
    ArrayScenario tree;
    tree.controller = addController(root, "1", CONTROLLER_OK, maxLogicalDrives);
    // The one unassigned drive is number 0. Cases that add arrays start at drive 1 for that
    // reason, so that this drive stays free and a refusal cannot come from a lack of drives.
    tree.drive = addPhysicalDrive(tree.controller, "0", UNASSIGNED_OK);
    return tree;
}

TEST(FilterCreateArrayTest, EveryReasonInStepOrder)
{
    checkCases<FilterCreateArray>({
        {"all in order", [](const Ptr& root) { return arrayScenario(root).controller; }, ""},
        {"no owning controller", driveBelowAdapter,
         StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_YET_DISCOVERED},
        {"controller in HBA mode",
         [](const Ptr& root) {
             // Everything else stays in order, so the HBA mode alone explains the refusal.
             const ArrayScenario tree = arrayScenario(root);
             set(tree.controller, StorageArrayController::ATTR_NAME_HBA_MODE_ENABLED,
                 StorageArrayController::ATTR_VALUE_HBA_MODE_ENABLED_TRUE);
             return tree.controller;
         },
         StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_IN_HBA_MODE},
        {"remote controller",
         [](const Ptr& root) {
             // A remote controller alone gives the reason that the operation does not apply; the
             // next case adds HBA mode to see which of the two is reported.
             const ArrayScenario tree = arrayScenario(root);
             set(tree.controller, StorageArrayController::ATTR_NAME_LOCATION,
                 StorageArrayController::ATTR_VALUE_LOCATION_REMOTE);
             return tree.controller;
         },
         Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE},
        {"remote controller in HBA mode",
         [](const Ptr& root) {
             // With both faults present the HBA reason is reported, so HBA mode has to be checked
             // before the location. The filter for unassigned drives, tested at the end, answers
             // the other way round.
             const ArrayScenario tree = arrayScenario(root);
             set(tree.controller, StorageArrayController::ATTR_NAME_LOCATION,
                 StorageArrayController::ATTR_VALUE_LOCATION_REMOTE);
             set(tree.controller, StorageArrayController::ATTR_NAME_HBA_MODE_ENABLED,
                 StorageArrayController::ATTR_VALUE_HBA_MODE_ENABLED_TRUE);
             return tree.controller;
         },
         StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_IN_HBA_MODE},
        {"controller status not OK",
         [](const Ptr& root) {
             const ArrayScenario tree = arrayScenario(root);
             set(tree.controller, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
                 StorageArrayController::ATTR_VALUE_STATUS_NOT_OK);
             return tree.controller;
         },
         StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_STATUS_NOT_OK},
        {"as many arrays as the limit",
         [](const Ptr& root) {
             // The limit is a number of logical drives, but arrays are held against it too: two
             // arrays without any logical drive reach a limit of 2.
             const ArrayScenario tree = arrayScenario(root, 2);
             addArray(tree.controller, 0, {1});
             addArray(tree.controller, 1, {2});
             return tree.controller;
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_MAX_ARRAY_COUNT_REACHED},
        {"31 arrays but 32 logical drives of 32",
         [](const Ptr& root) {
             // The 31 arrays alone stay below the limit of 32, so the refusal has to come from the
             // logical drives: numbers 0 to 30, one in each array, and number 31 make 32.
             const ArrayScenario tree = arrayScenario(root);
             for (unsigned number = 0; number < 31; ++number) {
                 // Array n takes drive n + 1, so the drives used run from 1 to 31 and drive 0
                 // remains unassigned.
                 const Ptr array = addArray(tree.controller, static_cast<std::uint16_t>(number), {number + 1});
                 addLogicalDrive(array, number);
                 // The last array gets a second logical drive, which lifts the count of logical
                 // drives to the limit without adding an array.
                 if (number == 30)
                     addLogicalDrive(array, 31);
             }
             return tree.controller;
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_MAX_ARRAY_COUNT_REACHED},
        {"one array below the limit",
         [](const Ptr& root) {
             // One array and one logical drive are both below the limit of 2. Together with the
             // case that reaches 2, this pins the comparison: equal to the limit is refused, one
             // less is allowed.
             const ArrayScenario tree = arrayScenario(root, 2);
             addLogicalDrive(addArray(tree.controller, 0, {1}), 0);
             return tree.controller;
         },
         ""},
        {"no unassigned drive",
         [](const Ptr& root) {
             // The only candidate becomes a data drive. Its good status does not help, since the
             // type no longer says unassigned.
             const ArrayScenario tree = arrayScenario(root);
             set(tree.drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE, "ATTR_VALUE_DRIVE_TYPE_DATA");
             return tree.controller;
         },

             ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_UNASSIGNED_DRIVES_FOR_CREATION_NOT_AVAILABLE},
        {"an unassigned drive that failed",
         [](const Ptr& root) {
             // Here the type is right and the status wrong. The reason is the same as for no
             // unassigned drive at all, so a caller cannot tell the two apart.
             const ArrayScenario tree = arrayScenario(root);
             set(tree.drive, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS, "ATTR_VALUE_STATUS_FAILED");
             return tree.controller;
         },

             ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_UNASSIGNED_DRIVES_FOR_CREATION_NOT_AVAILABLE},
        {"only a predictive-failure drive, no predictive spare rebuild",
         [](const Ptr& root) {
             // A drive that predicts its failure is still accepted while the controller says
             // nothing about predictive spare rebuild.
             const ArrayScenario tree = arrayScenario(root);
             set(tree.drive, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
                 Interface::StorageMod::PhysicalDrive::ATTR_VALUE_STATUS_PREDICTIVE_FAILURE);
             return tree.controller;
         },
         ""},
        {"only a predictive-failure drive, predictive spare rebuild on",
         [](const Ptr& root) {
             const ArrayScenario tree = arrayScenario(root);
             set(tree.drive, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
                 Interface::StorageMod::PhysicalDrive::ATTR_VALUE_STATUS_PREDICTIVE_FAILURE);
             // The same drive as in the case before, but now the rebuild mode is enabled, and the
             // drive no longer counts as available. The setting is published privately on the
             // controller, and the filter has to see it there.
             publishPrivate(*tree.controller,
                            {{StorageArrayController::ATTR_NAME_PREDICTIVE_SPARE_REBUILD,
                              StorageArrayController::ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_ENABLED}});
             return tree.controller;
         },

             ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_UNASSIGNED_DRIVES_FOR_CREATION_NOT_AVAILABLE},
        {"encryption configuration locked out",
         [](const Ptr& root) {
             // The drive and the limit are in order, so the check for the lockout is reached and
             // gives the reason.
             const ArrayScenario tree = arrayScenario(root);
             set(tree.controller, StorageArrayController::ATTR_NAME_ENCRYPTION_CONFIG_LOCKOUT,
                 StorageArrayController::ATTR_VALUE_ENCRYPTION_CONFIG_LOCKOUT_TRUE);
             return tree.controller;
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ENCRYPTION_CONFIG_LOCKOUT},
        {"locked out and no drive: the drive reason comes first",
         [](const Ptr& root) {
             const ArrayScenario tree = arrayScenario(root);
             set(tree.controller, StorageArrayController::ATTR_NAME_ENCRYPTION_CONFIG_LOCKOUT,
                 StorageArrayController::ATTR_VALUE_ENCRYPTION_CONFIG_LOCKOUT_TRUE);
             // Without a type the drive does not count as unassigned. Both faults are now present,
             // and the drive reason must win, so the lockout is checked after the drives.
             unset(tree.drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE);
             return tree.controller;
         },

             ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_UNASSIGNED_DRIVES_FOR_CREATION_NOT_AVAILABLE},
        {"storage system counts against its own limit",
         [](const Ptr& root) {
             // The limit of 1 is given to the system, and the one array sits on the controller
             // below it. The filter therefore has to count the arrays of the system's controllers
             // and compare them with the system's limit.
             const Ptr system = addStorageSystem(root, "CHASSIS1", 1);
             const Ptr controller = addController(system, "1", CONTROLLER_OK);
             addPhysicalDrive(controller, "0", UNASSIGNED_OK);
             addArray(controller, 0, {1});
             return system;
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_MAX_ARRAY_COUNT_REACHED},
    });
}

// --- FilterCreateLogicalDrive ---

// A controller in order with data array 0 on drives 0 and 1: next data offset
// 0 and 64260 free blocks. The stripe maximum of a controller that answers no
// IDENTIFY CONTROLLER is 512 blocks, so the room is P = 32130 per drive,
// R = 32130 mod 512 = 386, U = (32130 - 386) x 2 + 386 = 63874, rounded down
// to whole 16065-block cylinders: 48195, above the two-cylinder minimum.
struct DriveScenario {
    // The controller is kept beside the array so that a case can spoil either one; the array is
    // the device most cases ask about.
    Ptr controller, array;
};

// The maximum is 32 unless a case wants to reach the limit with a few logical drives.
DriveScenario driveScenario(const Ptr& root, std::uint16_t maxLogicalDrives = 32)
{
    DriveScenario tree;
    tree.controller = addController(root, "1", CONTROLLER_OK, maxLogicalDrives);
    // The space figures are published as decimal text, as the filter reads them. The 64260 free
    // blocks are four cylinders of 16065, spread over two data drives, so each drive has two
    // cylinders of room before rounding to stripes.
    tree.array = addArray(
        tree.controller, 0, {0, 1},
        {{StorageArray::ATTR_NAME_ARRAY_TYPE, StorageArray::ATTR_VALUE_ARRAY_TYPE_DATA},
         {Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS, StorageArray::ATTR_VALUE_STATUS_OK},
         {StorageArray::ATTR_NAME_NEXT_DATA_OFFSET, "0"},
         {StorageArray::ATTR_NAME_FREE_BLOCKS, "64260"}});
    return tree;
}

// The scenario's array with one attribute replaced.
std::function<Ptr(const Ptr&)> arrayWith(const char* name, const char* value)
{
    // Copies the two pointers, not the texts, and uses them when the case runs. The arguments must
    // live that long, as string constants do.
    return [=](const Ptr& root) {
        const DriveScenario tree = driveScenario(root);
        set(tree.array, name, value);
        return tree.array;
    };
}

std::function<Ptr(const Ptr&)> bigDriveArrayWith(const char* name, const char* value)
{
    return [=](const Ptr& root) {
        const DriveScenario tree = driveScenario(root);
        // Support for physical drives above 2 TiB lifts the 32-bit bound on the next data offset.
        // Apart from this the builder equals the one above, so a pair of cases with the same
        // offset shows the effect of the support alone.
        publishPrivate(
            *tree.controller,
            {{StorageArrayController::ATTR_NAME_GREATER_THAN_2TIB_PHYSICAL_DRIVES_SUPPORTED,
              StorageArrayController::ATTR_VALUE_GREATER_THAN_2TIB_PHYSICAL_DRIVES_SUPPORTED_TRUE}});
        set(tree.array, name, value);
        return tree.array;
    };
}

TEST(FilterCreateLogicalDriveTest, EveryReasonInStepOrder)
{
    // With the switch off no blocks are set aside, so the free blocks in the cases go into the
    // calculation unreduced, whatever the setting was before.
    AlignmentSupport alignment(false);
    // The minimum is two cylinders, 2 x 16065 = 32130 blocks. 32512 free blocks leave 32128 usable
    // ones, two too few; 32768 leave all 32768, which is enough.
    const std::string noSpace = ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_SPACE_FOR_CREATION_NOT_AVAILABLE;
    // Without support for large drives the last offset accepted is 4294967295, the highest 32-bit
    // number; 4294967296 gets this reason.
    const std::string offsetReached = ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_MAX_CREATEABLE_OFFSET_REACHED;
    checkCases<FilterCreateLogicalDrive>({
        {"all in order", [](const Ptr& root) { return driveScenario(root).array; }, ""},
        {"cache array",
         arrayWith(StorageArray::ATTR_NAME_ARRAY_TYPE,
                   StorageArray::ATTR_VALUE_ARRAY_TYPE_CACHE),

             ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_UNSUPPORTED_FOR_THIS_DRIVE_TYPE},
        {"no owning controller",
         [](const Ptr& root) {
             // The array is given the data type so that the type check cannot be what refuses it;
             // the missing controller is the fault under test.
             return addArray(addHostBusAdapter(root, "3"), 0, {0},
                             {{StorageArray::ATTR_NAME_ARRAY_TYPE,
                               StorageArray::ATTR_VALUE_ARRAY_TYPE_DATA}});
         },
         StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_YET_DISCOVERED},
        {"controller status not OK",
         [](const Ptr& root) {
             // The fault is on the controller while the array is the device asked, so the filter
             // has to look at the owner's status too.
             const DriveScenario tree = driveScenario(root);
             set(tree.controller, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
                 StorageArrayController::ATTR_VALUE_STATUS_NOT_OK);
             return tree.array;
         },
         StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_STATUS_NOT_OK},
        {"controller in HBA mode",
         [](const Ptr& root) {
             // The status remains OK here; HBA mode is enough for a refusal.
             const DriveScenario tree = driveScenario(root);
             set(tree.controller, StorageArrayController::ATTR_NAME_HBA_MODE_ENABLED,
                 StorageArrayController::ATTR_VALUE_HBA_MODE_ENABLED_TRUE);
             return tree.array;
         },
         StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_IN_HBA_MODE},
        {"initialising drive without enhanced rapid parity initialisation",
         arrayWith(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
                   StorageArray::ATTR_VALUE_STATUS_HAS_INITIALIZING_LOGICAL_DRIVE),

             ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_INITIALIZING_LOGICAL_DRIVE},
        {"initialising drive with enhanced rapid parity initialisation",
         [](const Ptr& root) {
             const DriveScenario tree = driveScenario(root);
             // With this support a logical drive that is still initialising no longer blocks the
             // creation of another one. The same array status without it is refused in the case
             // before.
             publishPrivate(*tree.controller,
                            {{StorageArrayController::ATTR_NAME_ENHANCED_RPI_SUPPORTED,
                              StorageArrayController::ATTR_VALUE_ENHANCED_RPI_SUPPORTED_TRUE}});
             set(tree.array, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
                 StorageArray::ATTR_VALUE_STATUS_HAS_INITIALIZING_LOGICAL_DRIVE);
             return tree.array;
         },
         ""},
        {"array status not OK",
         arrayWith(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS, "ATTR_VALUE_STATUS_FAILED"),
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK},
        {"array status absent counts as OK",
         [](const Ptr& root) {
             const DriveScenario tree = driveScenario(root);
             // Only a status that is present and bad is refused; an array that publishes none is
             // treated as being in order.
             unset(tree.array, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS);
             return tree.array;
         },
         ""},
        {"no next data offset",
         [](const Ptr& root) {
             const DriveScenario tree = driveScenario(root);
             // Without the offset there is no place to put a new drive. The reason given is the
             // array's status, although the published status is still OK.
             unset(tree.array, StorageArray::ATTR_NAME_NEXT_DATA_OFFSET);
             return tree.array;
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK},
        {"no free blocks",
         [](const Ptr& root) {
             const DriveScenario tree = driveScenario(root);
             // Missing free blocks are reported like a missing offset, as a bad array status and
             // not as a lack of space. A published "0" would be a lack of space.
             unset(tree.array, StorageArray::ATTR_NAME_FREE_BLOCKS);
             return tree.array;
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK},
        {"as many logical drives as the limit",
         [](const Ptr& root) {
             // Logical drives 0 and 1 reach the limit of 2. The free blocks are untouched, so
             // space is not what refuses the array.
             const DriveScenario tree = driveScenario(root, 2);
             addLogicalDrive(tree.array, 0);
             addLogicalDrive(tree.array, 1);
             return tree.array;
         },

             ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_MAX_LOGICAL_DRIVE_COUNT_REACHED},
        {"one logical drive below the limit",
         [](const Ptr& root) {
             // With one logical drive of two allowed, another may be created, so the limit refuses
             // from equality onwards.
             const DriveScenario tree = driveScenario(root, 2);
             addLogicalDrive(tree.array, 0);
             return tree.array;
         },
         ""},
        {"offset 2^32 - 1 without large drives",
         arrayWith(StorageArray::ATTR_NAME_NEXT_DATA_OFFSET, "4294967295"), ""},
        {"offset 2^32 without large drives",
         arrayWith(StorageArray::ATTR_NAME_NEXT_DATA_OFFSET, "4294967296"), offsetReached},
        {"offset 2^32 with large drives",
         bigDriveArrayWith(StorageArray::ATTR_NAME_NEXT_DATA_OFFSET, "4294967296"), ""},
        // A negative offset read as unsigned lies beyond every 32-bit block.
        {"offset -1 without large drives", arrayWith(StorageArray::ATTR_NAME_NEXT_DATA_OFFSET, "-1"),
         offsetReached},
        {"offset -1 with large drives",
         bigDriveArrayWith(StorageArray::ATTR_NAME_NEXT_DATA_OFFSET, "-1"), ""},
        // P = 16256, R = 384, U = 15872 x 2 + 384 = 32128: one cylinder.
        {"one cylinder of room", arrayWith(StorageArray::ATTR_NAME_FREE_BLOCKS, "32512"), noSpace},
        // P = 16384, R = 0, U = 32768: exactly two cylinders, 32130 blocks.
        {"exactly two cylinders of room", arrayWith(StorageArray::ATTR_NAME_FREE_BLOCKS, "32768"), ""},
        {"no data drives",
         [](const Ptr& root) {
             // The room is worked out per data drive, and here there is no drive to divide it
             // among. The expected answer is a lack of space in spite of the 64260 free blocks.
             const Ptr controller = addController(root, "1", CONTROLLER_OK);
             return addArray(controller, 0, {},
                             {{StorageArray::ATTR_NAME_ARRAY_TYPE,
                               StorageArray::ATTR_VALUE_ARRAY_TYPE_DATA},
                              {StorageArray::ATTR_NAME_NEXT_DATA_OFFSET, "0"},
                              {StorageArray::ATTR_NAME_FREE_BLOCKS, "64260"}});
         },
         noSpace},
        {"encryption configuration locked out",
         [](const Ptr& root) {
             // The lockout is set on the controller and the array is otherwise usable, so this
             // reaches the last step and gets its reason.
             const DriveScenario tree = driveScenario(root);
             set(tree.controller, StorageArrayController::ATTR_NAME_ENCRYPTION_CONFIG_LOCKOUT,
                 StorageArrayController::ATTR_VALUE_ENCRYPTION_CONFIG_LOCKOUT_TRUE);
             return tree.array;
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ENCRYPTION_CONFIG_LOCKOUT},
    });
}

TEST(FilterCreateLogicalDriveTest, IgnoringTheLimit)
{
    // The first constructor argument switches the limit off. The alignment setting is left as it
    // is, because the scenario publishes no alignment blocks and has room either way.
    checkCases<FilterCreateLogicalDrive>(
        {
            {"as many logical drives as the limit",
             [](const Ptr& root) {
                 // One logical drive reaches the limit of 1, which the default filter would
                 // refuse.
                 const DriveScenario tree = driveScenario(root, 1);
                 addLogicalDrive(tree.array, 0);
                 return tree.array;
             },
             ""},
        },
        [] { return FilterCreateLogicalDrive(true, false); });
}

TEST(FilterCreateLogicalDriveTest, AlignmentReservesBlocks)
{
    // Turns on the reserve, so that the published alignment blocks are taken from the free blocks
    // before the room is calculated.
    AlignmentSupport alignment(true);
    const std::string noSpace = ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_SPACE_FOR_CREATION_NOT_AVAILABLE;
    // Absent alignment blocks count as none. A reserve of 64260 leaves 0 blocks, and one of 70000
    // exceeds the free blocks by 5740. That last subtraction must not wrap round to a huge
    // unsigned number, which would pass as plenty of room.
    checkCases<FilterCreateLogicalDrive>({
        {"alignment blocks absent", [](const Ptr& root) { return driveScenario(root).array; }, ""},
        {"alignment takes all", arrayWith(StorageArray::ATTR_NAME_TOTAL_BLOCKS_FOR_ALIGNMENT, "64260"),
         noSpace},
        {"alignment takes more than all",
         arrayWith(StorageArray::ATTR_NAME_TOTAL_BLOCKS_FOR_ALIGNMENT, "70000"), noSpace},
        // 64260 - 31748 = 32512 blocks left: one cylinder, as above.
        {"alignment leaves one cylinder",
         arrayWith(StorageArray::ATTR_NAME_TOTAL_BLOCKS_FOR_ALIGNMENT, "31748"), noSpace},
        // 64260 - 31492 = 32768 blocks left: two cylinders.
        {"alignment leaves two cylinders",
         arrayWith(StorageArray::ATTR_NAME_TOTAL_BLOCKS_FOR_ALIGNMENT, "31492"), ""},
    });
}

TEST(FilterCreateLogicalDriveTest, CachingAsksForACacheArray)
{
    // The second constructor argument asks for a cache array in place of a data array. The same
    // two arrays as in the default test give the opposite answers, and the first argument stays
    // false, so the limit still applies.
    checkCases<FilterCreateLogicalDrive>(
        {
            {"cache array",
             arrayWith(StorageArray::ATTR_NAME_ARRAY_TYPE,
                       StorageArray::ATTR_VALUE_ARRAY_TYPE_CACHE),
             ""},
            {"data array", [](const Ptr& root) { return driveScenario(root).array; },

                 ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_UNSUPPORTED_FOR_THIS_DRIVE_TYPE},
        },
        [] { return FilterCreateLogicalDrive(false, true); });
}

// --- FilterConfigureUnusedSpace ---

TEST(FilterConfigureUnusedSpaceTest, SomeArrayMustHaveRoom)
{
    // Alignment is switched off so that the 64260 free blocks count in full, as in the scenario's
    // own calculation.
    AlignmentSupport alignment(false);
    // One array with room is enough. Without arrays there is no reason to pass on, so the filter
    // must give the lack of space itself.
    checkCases<FilterConfigureUnusedSpace>({
        {"no array", [](const Ptr& root) { return addController(root, "1", CONTROLLER_OK); },

             ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_SPACE_FOR_CREATION_NOT_AVAILABLE},
        {"one array with room", [](const Ptr& root) { return driveScenario(root).controller; }, ""},
        {"the array itself", [](const Ptr& root) { return driveScenario(root).array; }, ""},
        {"first array full, second with room",
         [](const Ptr& root) {
             const DriveScenario tree = driveScenario(root);
             set(tree.array, StorageArray::ATTR_NAME_FREE_BLOCKS, "0");
             // The second array uses drives 2 and 3, apart from the first array's 0 and 1. It
             // publishes no status, which counts as OK. The search has to go on past the full
             // first array to find it.
             addArray(tree.controller, 1, {2, 3},
                      {{StorageArray::ATTR_NAME_ARRAY_TYPE,
                        StorageArray::ATTR_VALUE_ARRAY_TYPE_DATA},
                       {StorageArray::ATTR_NAME_NEXT_DATA_OFFSET, "0"},
                       {StorageArray::ATTR_NAME_FREE_BLOCKS, "64260"}});
             return tree.controller;
         },
         ""},
        {"no array with room: the last array's reason",
         [](const Ptr& root) {
             const DriveScenario tree = driveScenario(root);
             set(tree.array, StorageArray::ATTR_NAME_FREE_BLOCKS, "0");
             // The two arrays fail for different reasons: the first has no space, the second a
             // failed status. The status reason is expected, so a later array's reason replaces an
             // earlier one, and the order of the arrays decides what the user is told.
             addArray(tree.controller, 1, {2, 3},
                      {{StorageArray::ATTR_NAME_ARRAY_TYPE,
                        StorageArray::ATTR_VALUE_ARRAY_TYPE_DATA},
                       {Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS, "ATTR_VALUE_STATUS_FAILED"},
                       {StorageArray::ATTR_NAME_NEXT_DATA_OFFSET, "0"},
                       {StorageArray::ATTR_NAME_FREE_BLOCKS, "64260"}});
             return tree.controller;
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK},
    });
}

// --- FilterConfigureUnassignedPhysicalDrive ---

TEST(FilterConfigureUnassignedPhysicalDriveTest, NewArrayFromUnassignedDrives)
{
    // This filter starts from the same scenario as the one for creating arrays, but the order of
    // its checks differs, as the remote case shows.
    checkCases<FilterConfigureUnassignedPhysicalDrive>({
        {"unassigned drive in order", [](const Ptr& root) { return arrayScenario(root).controller; }, ""},
        {"remote controller, whatever else",
         [](const Ptr& root) {
             // The controller is both remote and in HBA mode. Here the remote location is
             // reported, whereas the filter for creating arrays reports HBA mode for the same
             // tree.
             const ArrayScenario tree = arrayScenario(root);
             set(tree.controller, StorageArrayController::ATTR_NAME_LOCATION,
                 StorageArrayController::ATTR_VALUE_LOCATION_REMOTE);
             set(tree.controller, StorageArrayController::ATTR_NAME_HBA_MODE_ENABLED,
                 StorageArrayController::ATTR_VALUE_HBA_MODE_ENABLED_TRUE);
             return tree.controller;
         },
         Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE},
        {"no unassigned drive",
         [](const Ptr& root) {
             const ArrayScenario tree = arrayScenario(root);
             // An absent type is enough to make the drive unavailable; it need not name another
             // use.
             unset(tree.drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE);
             return tree.controller;
         },

             ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_UNASSIGNED_DRIVES_FOR_CREATION_NOT_AVAILABLE},
        {"a controller below a storage system asks for the system",
         [](const Ptr& root) {
             // The question is put to the second controller, but the system above it is what gets
             // examined. The first controller has no drives at all, which must not cause a refusal
             // as long as the system has a usable one.
             const Ptr system = addStorageSystem(root, "CHASSIS1");
             addController(system, "1", CONTROLLER_OK);
             const Ptr second = addController(system, "2", CONTROLLER_OK);
             // The only candidate predicts its failure. It is accepted because neither controller
             // has predictive spare rebuild enabled.
             addPhysicalDrive(second, "0", UNASSIGNED_PREDICTIVE);
             return second;
         },
         ""},
        {"no owning controller", driveBelowAdapter,
         StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_YET_DISCOVERED},
    });
}

}  // namespace

}  // namespace creation_filters_test
