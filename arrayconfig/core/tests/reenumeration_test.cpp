/*
 * Enumerates device trees from a scripted world, changes that world, enumerates again and checks
 * what ran, what the results say and what became of the devices. The usual path is
 * buildSmallWorld, a first reenumerate, find to take handles, the change, and a second run judged
 * through those handles. Handles must be taken before the change, because a dropped device can no
 * longer be found by its identifier. The world's log records notices, filter evaluations and
 * operations in order, so tests that compare it whole clear it right before the step they examine.
 */
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/attributes.h"
#include "core/device.h"
#include "core/device_events.h"
#include "core/module_switches.h"
#include "core/tests/scripted_world.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/event.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "testing/test_schema.h"

namespace reenumeration_test {

namespace {

using namespace ScriptedWorld;
using Common::shared_ptr;
using Core::Device;
using Core::OperationReturn;

// "STATUS OPERATION DEVICE" per result, the status without its prefix.
std::vector<std::string> summarize(const Common::list<OperationReturn>& results)
{
    // Stripped at the front only: "ATTR_VALUE_STATUS_SUCCESS" becomes "SUCCESS", while a status
    // without this prefix is kept whole and so still shows up in a comparison.
    const std::string prefix = "ATTR_VALUE_STATUS_";
    std::vector<std::string> lines;
    for (const OperationReturn& result : results) {
        std::string status = result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS).c_str();
        if (status.compare(0, prefix.size(), prefix) == 0)
            status = status.substr(prefix.size());
        lines.push_back(status + " " +
                        result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_OPERATION_NAME).c_str() +
                        " " + result.getValueString(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID).c_str());
    }
    return lines;
}

// Lists the identifiers in the association's own order. A missing association gives an empty list
// just as an association without devices would, so tests that mean "absent" ask hasAssociation
// instead.
std::vector<std::string> associated(Device& device, const char* name)
{
    std::vector<std::string> ids;
    shared_ptr<Core::DeviceAssociation> association = device.getAssociation(name);
    if (!association)
        return ids;
    for (Core::DeviceList::iterator it = association->devicesBegin(); it != association->devicesEnd(); ++it)
        ids.push_back(idOf(**it));
    return ids;
}

// Keeps the order of the child list, which the tests rely on to check where new and remaining
// children are placed.
std::vector<std::string> childIds(Device& device)
{
    std::vector<std::string> ids;
    for (Core::DeviceList::iterator it = device.childrenBegin(); it != device.childrenEnd(); ++it)
        ids.push_back(idOf(**it));
    return ids;
}

// A second run after the world lost drive 1 (and array 1 with it) and
// gained drive 3; the log is the order the rules give, written out by hand.
TEST(ReenumerationGoldenLog, SecondRunOverAChangedWorld)
{
    WorldTree tree;
    buildSmallWorld(tree.world);
    // With this predicate a run leaves the write lists unbuilt, which is why the log has no filter
    // line until an operation is looked up on a drive.
    DeferringPredicate deferring;
    tree.root->reenumerate(deferring);

    // These shared pointers keep the objects alive past the second run, so the dropped drive can
    // still be questioned and array 1 compared by address.
    shared_ptr<Device> drive0 = tree.find("AC:C1,PD:0");
    shared_ptr<Device> drive1 = tree.find("AC:C1,PD:1");
    shared_ptr<Device> array1 = tree.find("AC:C1,A:1");
    ASSERT_TRUE(drive0 && drive1 && array1);

    ControllerInWorld& c1 = *tree.world.controller("C1");
    // Array 1 stays in the world with a map in which only bit 0 is set. Drive 0 is therefore its
    // one data drive, and drives 2 and 3 must turn up as unassigned.
    c1.arrays = {{1, 0x1}};
    c1.drives = {{0, "model-d0"}, {2, "model-d2"}, {3, "model-d3"}};
    tree.world.log.clear();

    const Common::list<OperationReturn> results = tree.root->reenumerate(deferring);

    // Write lists are deferred: the first look-up builds the drive's lists
    // once (one filter evaluation), the second builds nothing.
    EXPECT_TRUE(drive0->hasOperation(WRITE_BLINK));
    EXPECT_TRUE(drive0->hasOperation(WRITE_BLINK));
    shared_ptr<Core::DeviceOperation> blink = drive0->getOperation(WRITE_BLINK);
    // The argument goes onto the operation object obtained from the drive and appears as "args
    // TEST_NAME_DURATION=30" on the last expected log line.
    blink->setArgument(
        Core::DeviceOperation::Argument(Core::DeviceOperation::eActionApply, Core::AttributePair(ATTR_DURATION, "30")));
    EXPECT_TRUE(drive0->performOperation(blink).isSuccess());
    // The same operation is now offered to the dropped drive. It adds no log line, so the refusal
    // comes before the operation's own code is reached.
    const OperationReturn deleted = drive1->performOperation(blink);

    // The comparison is exact, so an extra, missing or reordered step fails. The controller and
    // array reads appear twice, parent first in phase 1 and child first in phase 2; the storage
    // system and the drives are read in phase 1 alone.
    const std::vector<std::string> expectedLog = {
        "notice ROOT",
        // Pass 2, discovery and reads, each device before its children.
        "OPERATION_DISCOVER_TEST_STORAGE_SYSTEMS ROOT phase 1",
        "OPERATION_READ_TEST_STORAGE_SYSTEM SS:S1 phase 1",
        "OPERATION_DISCOVER_TEST_CONTROLLERS SS:S1 phase 1",
        "OPERATION_READ_TEST_CONTROLLER AC:C1 phase 1",
        "OPERATION_DISCOVER_TEST_ARRAYS AC:C1 phase 1",
        "OPERATION_DISCOVER_TEST_DRIVES AC:C1 phase 1",
        "OPERATION_READ_TEST_ARRAY AC:C1,A:1 phase 1",
        "OPERATION_READ_TEST_DRIVE AC:C1,PD:0 phase 1",
        "OPERATION_READ_TEST_DRIVE AC:C1,PD:2 phase 1",
        "OPERATION_READ_TEST_DRIVE AC:C1,PD:3 phase 1",
        // Pass 3, associations: no context is handed to them.
        "OPERATION_ASSOCIATION_TEST_UNASSIGNED_DRIVES AC:C1 no run context",
        "OPERATION_ASSOCIATION_TEST_DATA_DRIVES AC:C1,A:1 no run context",
        // Pass 4, late reads of mask 15, children before parents.
        "OPERATION_READ_TEST_ARRAY AC:C1,A:1 phase 2",
        "OPERATION_READ_TEST_CONTROLLER AC:C1 phase 2",
        // Pass 5 built nothing; the first look-up builds the drive's lists.
        "filter OPERATION_WRITE_TEST_BLINK AC:C1,PD:0",
        "OPERATION_WRITE_TEST_BLINK AC:C1,PD:0 no run context args TEST_NAME_DURATION=30",
    };
    EXPECT_EQ(tree.world.log, expectedLog);

    // One entry per operation the run performed, in log order: 10 discoveries and reads, 2
    // associations and 2 late reads, then the run's own entry, 15 in all. Notices and filter
    // evaluations give no entry, and the blink came after the list was returned.
    const std::vector<std::string> expectedResults = {
        "SUCCESS OPERATION_DISCOVER_TEST_STORAGE_SYSTEMS ROOT",
        "SUCCESS OPERATION_READ_TEST_STORAGE_SYSTEM SS:S1",
        "SUCCESS OPERATION_DISCOVER_TEST_CONTROLLERS SS:S1",
        "SUCCESS OPERATION_READ_TEST_CONTROLLER AC:C1",
        "SUCCESS OPERATION_DISCOVER_TEST_ARRAYS AC:C1",
        "SUCCESS OPERATION_DISCOVER_TEST_DRIVES AC:C1",
        "SUCCESS OPERATION_READ_TEST_ARRAY AC:C1,A:1",
        "SUCCESS OPERATION_READ_TEST_DRIVE AC:C1,PD:0",
        "SUCCESS OPERATION_READ_TEST_DRIVE AC:C1,PD:2",
        "SUCCESS OPERATION_READ_TEST_DRIVE AC:C1,PD:3",
        "SUCCESS OPERATION_ASSOCIATION_TEST_UNASSIGNED_DRIVES AC:C1",
        "SUCCESS OPERATION_ASSOCIATION_TEST_DATA_DRIVES AC:C1,A:1",
        "SUCCESS OPERATION_READ_TEST_ARRAY AC:C1,A:1",
        "SUCCESS OPERATION_READ_TEST_CONTROLLER AC:C1",
        "SUCCESS OPERATION_DEVICE_INTERFACE ROOT",
    };
    EXPECT_EQ(summarize(results), expectedResults);

    // The stale drive was dropped: no parent, not valid, nothing runs on it.
    EXPECT_FALSE(drive1->isValid());
    EXPECT_FALSE(drive1->hasParent());
    EXPECT_EQ(deleted.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS),
              Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_DEVICE_DELETED);
    // The refusal still names the operation and the device, so a caller can tell what was turned
    // down although nothing ran.
    EXPECT_EQ(deleted.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_OPERATION_NAME), WRITE_BLINK);
    EXPECT_EQ(deleted.getValueString(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID), "AC:C1,PD:1");

    // The controller places arrays before drives; the new drive is attached.
    shared_ptr<Device> controller = tree.find("AC:C1");
    ASSERT_TRUE(controller);
    // Drive 3 joins at the end of the drives, while the remaining children keep their relative
    // order after drive 1 has gone.
    EXPECT_EQ(childIds(*controller), (std::vector<std::string>{"AC:C1,A:1", "AC:C1,PD:0", "AC:C1,PD:2", "AC:C1,PD:3"}));
    // Rediscovered devices are the same objects, updated from their twins.
    EXPECT_EQ(tree.find("AC:C1,A:1").get(), array1.get());
    // Same address but new contents: the old object has taken over the map of the newly discovered
    // array, and the drive count read from it follows.
    EXPECT_EQ(dynamic_cast<TestSchema::Array&>(*array1).driveMap(), 0x1u);
    EXPECT_EQ(array1->getValueString(ATTR_DRIVE_COUNT), "1");

    // Associations made afresh from the new state.
    EXPECT_EQ(associated(*controller, ASSOCIATION_UNASSIGNED_DRIVE),
              (std::vector<std::string>{"AC:C1,PD:2", "AC:C1,PD:3"}));
    // One association operation on the array serves both ends: the array lists drive 0, and drive
    // 0 lists the array under the same association name.
    EXPECT_EQ(associated(*array1, ASSOCIATION_DATA_DRIVE), (std::vector<std::string>{"AC:C1,PD:0"}));
    EXPECT_EQ(associated(*drive0, ASSOCIATION_DATA_DRIVE), (std::vector<std::string>{"AC:C1,A:1"}));
    EXPECT_FALSE(drive0->hasAssociation(ASSOCIATION_UNASSIGNED_DRIVE));
    // Late reads saw their children's late reads done: only the array
    // carries a late mark among the controller's children.
    EXPECT_EQ(controller->getValueString(ATTR_LATE_PASS), "1 children marked");
}

// What a device is after the second run.
struct DeviceAfter {
    std::string id;
    bool inTree;           // found below the root by its identifier
    std::string parentId;  // "" when detached
    bool valid;
    std::string model;  // TEST_NAME_MODEL; "" when absent
    // The status expected from performing the read that probeOf picks for the device; it shows
    // whether operations still run on it.
    const char* probeStatus;
};

// One row of the table: the change made between two runs, how the second run is done, and the
// state expected of the devices afterwards.
struct WorldChange {
    const char* name;
    // Receives the world and not the tree, so a change can reach the devices only through what the
    // second run finds.
    void (*change)(World& world);
    // When false, the second run uses NoRediscoveryPredicate, and a drive that has left the world
    // is expected to stay in the tree.
    bool rediscover;
    const char* runStatus;  // the run's own entry
    std::vector<DeviceAfter> devices;
};

void PrintTo(const WorldChange& change, std::ostream* out)
{
    *out << change.name;
}

void nothing(World&) {}
// Drive 3 is absent from the small world, so its expectation is appended to the untouched list
// instead of replacing an entry.
void addDrive3(World& world)
{
    world.controller("C1")->drives.push_back({3, "model-d3"});
}
// Picks the drive by its position in the list, not by its number; the row relies on drive 0
// standing first.
void changeModelOfDrive0(World& world)
{
    world.controller("C1")->drives[0].model = "model-d0-v2";
}
// The removal is what gives the failure meaning: with drive 1 still in the world, keeping the old
// children would look the same as finding them again.
void failDriveDiscoveryAndRemoveDrive1(World& world)
{
    removeDrive1(world);
    world.fail(DISCOVER_DRIVES, "AC:C1");
}
// A refused discovery is not run at all, whereas a failed one runs and reports failure. Both must
// end alike, with the run marked as failed and drive 1 kept.
void refuseDriveDiscoveryAndRemoveDrive1(World& world)
{
    removeDrive1(world);
    world.refuse(DISCOVER_DRIVES, "AC:C1");
}
// Array 1 is deleted while the drives' discovery cannot run.
void refuseDriveDiscoveryAndDeleteArray1(World& world)
{
    world.controller("C1")->arrays.clear();
    world.refuse(DISCOVER_DRIVES, "AC:C1");
}
// The two discoveries of one controller part ways here: the arrays' discovery works and reports
// none, the drives' discovery fails. So array 1 goes while the drives stay.
void failDriveDiscoveryAndDeleteArray1(World& world)
{
    world.controller("C1")->arrays.clear();
    world.fail(DISCOVER_DRIVES, "AC:C1");
}
// Fails one level higher, so what must survive is a whole subtree: the controller together with
// its array and drives.
void failControllerDiscovery(World& world)
{
    world.fail(DISCOVER_CONTROLLERS, "SS:S1");
}
// Takes away the top device below the root. Its children are not dropped one by one, which is why
// their rows stay valid and keep answering.
void removeStorageSystem(World& world)
{
    world.systems.clear();
}

const char* SUCCESS = Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;
const char* FAILURE = Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE;
const char* DELETED = Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_DEVICE_DELETED;

// The small world as the first run leaves it, six devices below the root. The storage system and
// the array carry no model, so theirs is empty.
std::vector<DeviceAfter> untouched()
{
    return {
        {"SS:S1", true, "ROOT", true, "", SUCCESS},
        {"AC:C1", true, "SS:S1", true, "model-c1", SUCCESS},
        {"AC:C1,A:1", true, "AC:C1", true, "", SUCCESS},
        {"AC:C1,PD:0", true, "AC:C1", true, "model-d0", SUCCESS},
        {"AC:C1,PD:1", true, "AC:C1", true, "model-d1", SUCCESS},
        {"AC:C1,PD:2", true, "AC:C1", true, "model-d2", SUCCESS},
    };
}

// Works on its own copy of the list. An entry with the same identifier is replaced, otherwise the
// new one is appended: dropping drive 1 keeps six entries, adding drive 3 makes seven.
std::vector<DeviceAfter> with(std::vector<DeviceAfter> devices, const DeviceAfter& replacement)
{
    for (DeviceAfter& device : devices)
        if (device.id == replacement.id) {
            device = replacement;
            return devices;
        }
    devices.push_back(replacement);
    return devices;
}

// A dropped device keeps its attributes: the model can still be read although the drive is
// detached and not valid. These constants stand above WORLD_CHANGES because its initialiser copies
// them.
const DeviceAfter DRIVE1_DROPPED = {"AC:C1,PD:1", false, "", false, "model-d1", DELETED};
const DeviceAfter ARRAY1_DROPPED = {"AC:C1,A:1", false, "", false, "", DELETED};

// Rows state the devices that stay the same as well as the changed ones, so a change that spreads
// further than intended also fails.
const std::vector<WorldChange> WORLD_CHANGES = {
    {"Unchanged", nothing, true, SUCCESS, untouched()},
    {"DriveRemoved", removeDrive1, true, SUCCESS, with(untouched(), DRIVE1_DROPPED)},
    {"DriveAdded", addDrive3, true, SUCCESS,
     with(untouched(), {"AC:C1,PD:3", true, "AC:C1", true, "model-d3", SUCCESS})},
    {"DriveChangedIsMergedIntoTheSameObject", changeModelOfDrive0, true, SUCCESS,
     with(untouched(), {"AC:C1,PD:0", true, "AC:C1", true, "model-d0-v2", SUCCESS})},
    {"RediscoveryOffKeepsTheRemovedDrive", removeDrive1, false, SUCCESS, untouched()},
    {"FailedDiscoveryKeepsThePreviousChildren", failDriveDiscoveryAndRemoveDrive1, true, FAILURE, untouched()},
    {"RefusedDiscoveryKeepsThePreviousChildren", refuseDriveDiscoveryAndRemoveDrive1, true, FAILURE, untouched()},
    // An incomplete discovery keeps only the children it reported itself:
    // the arrays' own discovery ran and no longer finds array 1.
    {"RefusedDiscoveryKeepsNoChildOfAnotherDiscovery", refuseDriveDiscoveryAndDeleteArray1, true, FAILURE,
     with(untouched(), ARRAY1_DROPPED)},
    {"FailedDiscoveryKeepsNoChildOfAnotherDiscovery", failDriveDiscoveryAndDeleteArray1, true, FAILURE,
     with(untouched(), ARRAY1_DROPPED)},
    {"FailedControllerDiscoveryKeepsTheController", failControllerDiscovery, true, FAILURE, untouched()},
    // Only the storage system itself is marked and dropped; the devices
    // below it go with it, out of reach of the tree, but are not marked. The
    // controller's parent has no parent of its own any more, so no shared
    // pointer to it can be had.
    {"StorageSystemRemoved",
     removeStorageSystem,
     true,
     SUCCESS,
     {
         {"SS:S1", false, "", false, "", DELETED},
         {"AC:C1", false, "(unreachable)", true, "model-c1", SUCCESS},
         {"AC:C1,A:1", false, "AC:C1", true, "", SUCCESS},
         {"AC:C1,PD:0", false, "AC:C1", true, "model-d0", SUCCESS},
         {"AC:C1,PD:1", false, "AC:C1", true, "model-d1", SUCCESS},
         {"AC:C1,PD:2", false, "AC:C1", true, "model-d2", SUCCESS},
     }},
};

// Chooses a read that belongs to the device's class. Whatever is not a storage system, controller
// or array is taken for a drive, so a further device class needs a branch of its own.
const char* probeOf(const Device& device)
{
    if (dynamic_cast<const TestSchema::StorageSystem*>(&device))
        return READ_STORAGE_SYSTEM;
    if (dynamic_cast<const TestSchema::Controller*>(&device))
        return READ_CONTROLLER;
    if (dynamic_cast<const TestSchema::Array*>(&device))
        return READ_ARRAY;
    return READ_DRIVE;
}

class WorldChangeTest : public ::testing::TestWithParam<WorldChange> {};

TEST_P(WorldChangeTest, DevicesAfterTheSecondRun)
{
    const WorldChange& row = GetParam();
    WorldTree tree;
    buildSmallWorld(tree.world);
    DeferringPredicate deferring;
    tree.root->reenumerate(deferring);

    // Handles from the first run, by identifier. They are the way to reach devices that the second
    // run drops, and the reference for the same-object check.
    std::map<std::string, shared_ptr<Device>> before;
    for (const char* id : {"SS:S1", "AC:C1", "AC:C1,A:1", "AC:C1,PD:0", "AC:C1,PD:1", "AC:C1,PD:2"}) {
        before[id] = tree.find(id);
        ASSERT_TRUE(before[id]) << id;
    }

    // The change lands after the handles are taken and before the second run, so any difference
    // found below comes from that run.
    row.change(tree.world);
    NoRediscoveryPredicate keeping;
    const Common::list<OperationReturn> results =
        row.rediscover ? tree.root->reenumerate(deferring) : tree.root->reenumerate(keeping);
    // Reading back() of an empty list is undefined, so the test stops here if there are no
    // results. The run's own entry comes last.
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results.back().getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS), row.runStatus);
    EXPECT_EQ(results.back().getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_OPERATION_NAME),
              Interface::QORLMod::Device::OPERATION_DEVICE_INTERFACE);

    for (const DeviceAfter& expected : row.devices) {
        SCOPED_TRACE(expected.id);
        shared_ptr<Device> inTree = tree.find(expected.id);
        EXPECT_EQ(!inTree.isNull(), expected.inTree);
        // The old handle comes first, since a dropped device is reachable in no other way; a new
        // one such as drive 3 is taken from the tree. count is asked beforehand because operator[]
        // would insert an empty pointer for an unknown identifier.
        shared_ptr<Device> device = before.count(expected.id) ? before[expected.id] : inTree;
        ASSERT_TRUE(device);
        if (inTree) {
            EXPECT_EQ(inTree.get(), device.get()) << "a rediscovered device stays the same object";
        }
        shared_ptr<Device> parent = device->getParent();
        // Three outcomes: no parent gives "", a parent that can be had gives its identifier, and a
        // parent that exists but yields no shared pointer gives "(unreachable)", as for the
        // controller below a removed storage system.
        const std::string parentId = !device->hasParent() ? "" : parent ? idOf(*parent) : "(unreachable)";
        EXPECT_EQ(parentId, expected.parentId);
        EXPECT_EQ(device->isValid(), expected.valid);
        EXPECT_EQ(device->getValueString(ATTR_MODEL), expected.model.c_str());
        // Performed on the device itself rather than through the tree, so it works for detached
        // devices too: a dropped one answers DELETED, one lying below it still answers SUCCESS.
        const OperationReturn probe = device->performOperation(device->getOperation(probeOf(*device)));
        EXPECT_EQ(probe.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS), expected.probeStatus);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, WorldChangeTest, ::testing::ValuesIn(WORLD_CHANGES),
                         [](const ::testing::TestParamInfo<WorldChange>& info) {
                             // The row's name becomes part of the test's name, so it must be
                             // unique in the table and made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

// A failed or refused discovery is visible in the results, not only in the
// run's own entry: the refusal, which runs nothing, gets an entry of its own.
TEST(ReenumerationIncompleteDiscovery, TheResultsNameTheDiscovery)
{
    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "refused" : "failed");
        // Each turn gets its own world, so the failure scripted in the first does not carry over
        // into the second.
        WorldTree tree;
        buildSmallWorld(tree.world);
        DeferringPredicate deferring;
        tree.root->reenumerate(deferring);
        // The discovery has already worked once in the first run. That matters: one refused from
        // the start would not count as a failure.
        if (refuse)
            tree.world.refuse(DISCOVER_DRIVES, "AC:C1");
        else
            tree.world.fail(DISCOVER_DRIVES, "AC:C1");

        const Common::list<OperationReturn> results = tree.root->reenumerate(deferring);
        int entries = 0;
        for (const OperationReturn& result : results) {
            if (result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_OPERATION_NAME) != DISCOVER_DRIVES)
                continue;
            ++entries;
            EXPECT_FALSE(result.isSuccess());
            EXPECT_EQ(result.getValueString(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID), "AC:C1");
            // The reason is looked up for the refusal alone, where nothing ran and the entry has
            // to explain why.
            if (refuse) {
                EXPECT_EQ(
                    result.getValueString(Interface::QORLMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON),
                    REASON_SCRIPTED);
            }
        }
        // Without this count the checks in the loop would pass when no entry names the discovery.
        // It also rules out a second entry for the same one.
        EXPECT_EQ(entries, 1);
    }
}

// A discovery that was never available (here refused from the first run on)
// leaves nothing to keep: it is no failure, and removed devices still go.
TEST(ReenumerationIncompleteDiscovery, ADiscoveryNeverAvailableIsNoFailure)
{
    WorldTree tree;
    buildSmallWorld(tree.world);
    // Refused before the first run, in contrast to the table's rows, where the discovery worked
    // once and was refused afterwards.
    tree.world.refuse(DISCOVER_ARRAYS, "AC:C1");
    DeferringPredicate deferring;
    tree.root->reenumerate(deferring);
    shared_ptr<Device> drive1 = tree.find("AC:C1,PD:1");
    ASSERT_TRUE(drive1);

    removeDrive1(tree.world);
    const Common::list<OperationReturn> results = tree.root->reenumerate(deferring);
    // The run succeeds although a discovery could not run, and drive 1 is still dropped because
    // the drives' own discovery was complete.
    EXPECT_TRUE(results.back().isSuccess());
    EXPECT_FALSE(drive1->isValid());
    // Success does not hide the refusal: it stays on record at the controller as an unavailable
    // operation.
    EXPECT_TRUE(tree.find("AC:C1")->hasUnavailableOperation(DISCOVER_ARRAYS));
}

// The walk fetches each next child from the list as it stands: a child that
// leaves the list while its own pass runs does not stop its siblings.
TEST(ReenumerationWalk, AChildLeavingDuringItsPassDoesNotStopItsSiblings)
{
    WorldTree tree;
    buildSmallWorld(tree.world);
    DeferringPredicate deferring;
    tree.root->reenumerate(deferring);
    shared_ptr<Device> controller = tree.find("AC:C1");
    shared_ptr<Device> drive0 = tree.find("AC:C1,PD:0");
    ASSERT_TRUE(controller && drive0);
    // The key is the operation name and the device identifier joined by "@". The action runs
    // during that read, when the controller's discoveries are already done, so nothing in this run
    // puts drive 0 back. It captures the local pointers by reference and must not run after they
    // are gone.
    tree.world.actions["OPERATION_READ_TEST_DRIVE@AC:C1,PD:0"] = [&]() { controller->unpublishDevice(drive0); };
    tree.world.log.clear();

    controller->reenumerate(deferring);

    std::vector<std::string> firstPassReads;
    // 25 is the length of "OPERATION_READ_TEST_DRIVE" and has to change with that text. The filter
    // leaves out discoveries, associations and the reads of other classes.
    for (const std::string& line : tree.world.log)
        if (line.compare(0, 25, "OPERATION_READ_TEST_DRIVE") == 0)
            firstPassReads.push_back(line);
    // Drive 1 is the telling line: once drive 0 has left, drive 1 moves up into its place, and a
    // walk that counted positions would step over it.
    EXPECT_EQ(firstPassReads, (std::vector<std::string>{"OPERATION_READ_TEST_DRIVE AC:C1,PD:0 phase 1",
                                                        "OPERATION_READ_TEST_DRIVE AC:C1,PD:1 phase 1",
                                                        "OPERATION_READ_TEST_DRIVE AC:C1,PD:2 phase 1"}));
    EXPECT_EQ(childIds(*controller), (std::vector<std::string>{"AC:C1,A:1", "AC:C1,PD:1", "AC:C1,PD:2"}));
}

TEST(ReenumerationShorthands, RefreshRedoesOnlyTheDeviceItself)
{
    WorldTree tree;
    buildSmallWorld(tree.world);
    DeferringPredicate deferring;
    tree.root->reenumerate(deferring);
    shared_ptr<Device> controller = tree.find("AC:C1");
    shared_ptr<Device> array1 = tree.find("AC:C1,A:1");
    ASSERT_TRUE(controller && array1);
    // Taken before Refresh, to be compared afterwards: the child's operation list must come
    // through untouched.
    const std::size_t arrayOperations = TestSchema::inspect(*array1).operationCount();
    tree.world.log.clear();

    const Common::list<OperationReturn> results = controller->Refresh();

    // The controller goes through both read phases and its association, but no discovery runs and
    // no line names a child.
    EXPECT_EQ(tree.world.log, (std::vector<std::string>{
                                  "notice AC:C1",
                                  "OPERATION_READ_TEST_CONTROLLER AC:C1 phase 1",
                                  "OPERATION_ASSOCIATION_TEST_UNASSIGNED_DRIVES AC:C1 no run context",
                                  "OPERATION_READ_TEST_CONTROLLER AC:C1 phase 2",
                                  // Refresh does not defer: the write lists are built at once.
                                  "filter OPERATION_WRITE_TEST_CREATE_ARRAY AC:C1",
                              }));
    EXPECT_EQ(summarize(results), (std::vector<std::string>{
                                      "SUCCESS OPERATION_READ_TEST_CONTROLLER AC:C1",
                                      "SUCCESS OPERATION_ASSOCIATION_TEST_UNASSIGNED_DRIVES AC:C1",
                                      "SUCCESS OPERATION_READ_TEST_CONTROLLER AC:C1",
                                      "SUCCESS OPERATION_DEVICE_INTERFACE AC:C1",
                                  }));
    // The children keep their lists and associations.
    EXPECT_EQ(childIds(*controller).size(), 4u);
    EXPECT_EQ(TestSchema::inspect(*array1).operationCount(), arrayOperations);
    // Both data drives are still associated, although the controller made its own association
    // afresh.
    EXPECT_EQ(associated(*array1, ASSOCIATION_DATA_DRIVE), (std::vector<std::string>{"AC:C1,PD:0", "AC:C1,PD:1"}));
    // The run started at the controller, and says so to its operations.
    EXPECT_EQ(controller->getValueString(ATTR_SOURCE), "AC:C1");
}

TEST(ReenumerationShorthands, ResetDropsEveryChildAndRunsNothing)
{
    WorldTree tree;
    buildSmallWorld(tree.world);
    DeferringPredicate deferring;
    tree.root->reenumerate(deferring);
    shared_ptr<Device> controller = tree.find("AC:C1");
    shared_ptr<Device> array1 = tree.find("AC:C1,A:1");
    ASSERT_TRUE(controller && array1);
    tree.world.log.clear();

    // Reset empties the controller itself, in contrast to Refresh, which keeps the children and
    // reads again.
    const Common::list<OperationReturn> results = controller->Reset();

    // The notice still goes out, but there is no read, discovery or filter line, and the results
    // hold just the run's own entry.
    EXPECT_EQ(tree.world.log, (std::vector<std::string>{"notice AC:C1"}));
    EXPECT_EQ(summarize(results), (std::vector<std::string>{"SUCCESS OPERATION_DEVICE_INTERFACE AC:C1"}));
    EXPECT_TRUE(childIds(*controller).empty());
    // The test's own handle keeps the array alive; being invalid shows that it was dropped as a
    // device and not merely taken off the list.
    EXPECT_FALSE(array1->isValid());
    EXPECT_EQ(controller->associationsBegin(), controller->associationsEnd());
    EXPECT_EQ(TestSchema::inspect(*controller).unavailableOperationCount(), 0u);
    // Reads and discovers are still listed; writes are left out.
    EXPECT_TRUE(controller->hasOperation(READ_CONTROLLER));
    EXPECT_TRUE(controller->hasOperation(DISCOVER_DRIVES));
    // The write is missing from both lists: it counts neither as available nor as refused, because
    // its filter was not evaluated.
    EXPECT_FALSE(controller->hasOperation(WRITE_CREATE_ARRAY));
    EXPECT_FALSE(controller->hasUnavailableOperation(WRITE_CREATE_ARRAY));
}

// Mask 0: a read is listed (or recorded) but never run; an association is
// neither run nor recorded.
TEST(ReenumerationPhaseMasks, MaskZeroOperations)
{
    WorldTree tree;
    buildSmallWorld(tree.world);
    // Refusing it gives the last check its force: an association that was evaluated would now
    // leave a record, so finding none shows that mask 0 skips it before that point.
    tree.world.refuse(ASSOCIATE_NEVER, "AC:C1,A:1");
    DeferringPredicate deferring;
    tree.root->reenumerate(deferring);
    shared_ptr<Device> array1 = tree.find("AC:C1,A:1");
    ASSERT_TRUE(array1);

    // Covers the whole run, as the log was not cleared. Neither a filter line nor an operation
    // line may mention the two mask-0 operations.
    for (const std::string& line : tree.world.log) {
        EXPECT_EQ(line.find(READ_ARRAY_ON_REQUEST), std::string::npos) << line;
        EXPECT_EQ(line.find(ASSOCIATE_NEVER), std::string::npos) << line;
    }
    EXPECT_TRUE(array1->hasOperation(READ_ARRAY_ON_REQUEST));
    EXPECT_FALSE(array1->hasOperation(ASSOCIATE_NEVER));
    EXPECT_FALSE(array1->hasUnavailableOperation(ASSOCIATE_NEVER));

    // Refused, the mask-0 read leaves one record per read pass.
    WorldTree refusedTree;
    // A second world, because the refusal has to be in place from the first run on.
    buildSmallWorld(refusedTree.world);
    refusedTree.world.refuse(READ_ARRAY_ON_REQUEST, "AC:C1,A:1");
    refusedTree.root->reenumerate(deferring);
    shared_ptr<Device> refusedArray = refusedTree.find("AC:C1,A:1");
    ASSERT_TRUE(refusedArray);
    // Counted by walking the list, since hasUnavailableOperation could not tell one record from
    // two.
    int records = 0;
    for (Core::UnavailableOperationList::iterator it = refusedArray->unavailableOperationsBegin();
         it != refusedArray->unavailableOperationsEnd(); ++it)
        if ((*it)->getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_OPERATION_NAME) ==
            READ_ARRAY_ON_REQUEST)
            ++records;
    // The phase 1 pass and the late pass each add their own record, and the second does not
    // replace the first.
    EXPECT_EQ(records, 2);
}

TEST(ReenumerationPhaseMasks, ARefusedAssociationLeavesARecord)
{
    WorldTree tree;
    buildSmallWorld(tree.world);
    tree.world.refuse(ASSOCIATE_DATA_DRIVES, "AC:C1,A:1");
    DeferringPredicate deferring;
    tree.root->reenumerate(deferring);
    shared_ptr<Device> array1 = tree.find("AC:C1,A:1");
    ASSERT_TRUE(array1);
    // The counterpart to the mask-0 association, which leaves nothing behind: one that would have
    // run is recorded together with the reason for its refusal.
    shared_ptr<Core::AttributeSource> record = array1->getUnavailableOperation(ASSOCIATE_DATA_DRIVES);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->getValueString(Interface::QORLMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON),
              REASON_SCRIPTED);
    // As the operation did not run, the association it would have made is missing too, and the
    // operation itself is not listed as available.
    EXPECT_FALSE(array1->hasAssociation(ASSOCIATION_DATA_DRIVE));
    EXPECT_FALSE(array1->hasOperation(ASSOCIATE_DATA_DRIVES));
}

TEST(ReenumerationArguments, LeftoverArgumentsNeverReachAPassOperation)
{
    WorldTree tree;
    buildSmallWorld(tree.world);
    DeferringPredicate deferring;
    tree.root->reenumerate(deferring);
    shared_ptr<Device> controller = tree.find("AC:C1");
    ASSERT_TRUE(controller);

    // A caller set an argument on the shared read object and never performed it.
    shared_ptr<Core::DeviceOperation> read = controller->getOperation(READ_CONTROLLER);
    // The object stays in the controller's list, so without clearing the argument would still be
    // there when the next run performs the same read.
    read->setArgument(Core::DeviceOperation::Argument(Core::DeviceOperation::eActionApply,
                                                      Core::AttributePair(ATTR_DURATION, "abandoned")));
    tree.world.log.clear();
    controller->Refresh();
    // Entry 0 is the notice, entry 1 the phase 1 read. A leftover argument would show as "args" at
    // the end of the line, as it does for the blink in the golden log.
    EXPECT_EQ(tree.world.log[1], "OPERATION_READ_TEST_CONTROLLER AC:C1 phase 1");
    // The argument is gone from the caller's object as well, so arguments have to be set right
    // before performing, with no run in between.
    EXPECT_FALSE(read->hasArgument(ATTR_DURATION));
}

// Counts the notices it gets; subscriptions last as long as the process.
class CountingSubscriber : public Core::DeviceEventSubscriber {
public:
    // A notice without a device is not counted, so the total stands for runs that named the device
    // they began at.
    void notify(shared_ptr<Device> device) override
    {
        if (device)
            ++notices;
    }
    int notices = 0;
};

TEST(ReenumerationSubscribers, ASubscriberIsListedOnceAndOnlyForItsEventType)
{
    // The raw pointer is kept for reading the count; the shared pointer owns the object, so it
    // must not be deleted here.
    CountingSubscriber* counter = new CountingSubscriber();
    shared_ptr<Core::DeviceEventSubscriber> subscriber(counter);
    const char* beforeReenumerate = Interface::QORLMod::Event::ATTR_VALUE_DEVICE_EVENT_TYPE_BEFORE_REENUMERATE;
    // Other subscribers may already be listed in this process, so the checks compare with this
    // size instead of a fixed number.
    const std::size_t listed = Device::sm_beforeReenumerateSubscribers->m_subscribers.size();

    EXPECT_TRUE(Device::subscribeDeviceEvent(beforeReenumerate, subscriber));
    // Subscribing again also returns true but adds nothing: the result says that the subscriber is
    // listed, not that it was newly added.
    EXPECT_TRUE(Device::subscribeDeviceEvent(beforeReenumerate, subscriber));
    EXPECT_EQ(Device::sm_beforeReenumerateSubscribers->m_subscribers.size(), listed + 1);
    // An event type other than the one before a reenumeration is turned down, and the list keeps
    // its size.
    EXPECT_FALSE(Device::subscribeDeviceEvent("ATTR_VALUE_DEVICE_EVENT_TYPE_OTHER", subscriber));
    EXPECT_EQ(Device::sm_beforeReenumerateSubscribers->m_subscribers.size(), listed + 1);

    WorldTree tree;
    buildSmallWorld(tree.world);
    tree.root->Refresh();
    // One run gives one notice in spite of the two subscriptions; a doubled entry would give 2.
    EXPECT_EQ(counter->notices, 1);
    EXPECT_EQ(tree.world.log.front(), "notice ROOT");
}

TEST(ReenumerationProfiling, PerformTimeOnlyWhenSwitchedOn)
{
    WorldTree tree;
    buildSmallWorld(tree.world);
    DeferringPredicate deferring;
    for (const OperationReturn& result : tree.root->reenumerate(deferring))
        EXPECT_FALSE(result.hasAttribute(Interface::QORLMod::OperationReturn::ATTR_NAME_PERFORM_TIME));

    Interface::QORLMod::m_enableProfiling = true;
    const Common::list<OperationReturn> results = tree.root->reenumerate(deferring);
    // The switch is global, so it is turned off again before the checks: a failing ASSERT leaves
    // the test at once and would otherwise leave profiling on for later tests.
    Interface::QORLMod::m_enableProfiling = false;
    for (const OperationReturn& result : results) {
        const std::string seconds =
            result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_PERFORM_TIME).c_str();
        // "%f" of a non-negative number: digits, a point, six digits.
        ASSERT_GE(seconds.size(), 8u);
        // For "0.000123" the size is 8 and index 8 - 7 = 1 holds the point. The size check above
        // comes first because the unsigned subtraction would wrap around for a shorter text.
        EXPECT_EQ(seconds[seconds.size() - 7], '.');
    }
}

}  // namespace

}  // namespace reenumeration_test
