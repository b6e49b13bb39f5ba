// A Reconfigure array section: moves, shrinks and expansions of the data drives,
// spare changes, split and join; refused requests and every operation missing,
// refused and failing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "actioneers/reconfigure.h"
#include "actioneers/tests/reconfigure_fixture.h"

namespace reconfigure_array_test {

namespace {

using namespace ReconfigureFixture;
using Harness::World;

// These names select the behaviour to change through world.on() and also begin the expected lines
// of performed operations.
const std::string MOVE = "OPERATION_WRITE_MOVE_ARRAY";
const std::string SHRINK = "OPERATION_WRITE_SHRINK_ARRAY";
const std::string EXPAND = "OPERATION_WRITE_EXPAND_ARRAY";
const std::string SPARES = "OPERATION_WRITE_MANAGE_SPARE_DRIVE";
const std::string SPLIT = "OPERATION_WRITE_SPLIT_ARRAY";
const std::string JOIN = "OPERATION_WRITE_JOIN_ARRAY";

// Slot 1: array A on drives 1:1 to 1:4 with one logical drive; array B on 1:5 with
// the spare 1:6; 1:7 and 1:8 unassigned.
Harness::Controller twoArrays()
{
    // Drive indexes count from 0 while the script names box and bay from 1, so index 6 is drive
    // 1:7. Expected lines use indexes and script lines use bays; keep the two in step when
    // changing a row.
    Harness::Controller controller;
    controller.key = "1";
    controller.attributes["ATTR_NAME_SLOT"] = "1";
    controller.arrays.push_back(array(0, {0, 1, 2, 3}, {logicalDrive(0)}));
    // The second array is built apart because its spare has to be set before the array is copied
    // into the controller.
    Harness::Array second = array(1, {4}, {logicalDrive(1)});
    second.spareDrives = {5};
    controller.arrays.push_back(second);
    for (unsigned index = 0; index < 8; ++index)
        controller.drives.push_back(drive(index));
    return controller;
}

// The transformation publishes the drive step of its type.
void driveStep(World& world, const std::string& operation, const std::string& typeAttribute,
               const std::string& typeValue, const std::string& increment)
{
    // The function is stored in the world and runs later, when the capabilities are read, after
    // driveStep has returned. It therefore captures copies of the strings; captured references
    // could dangle by then.
    world.on(operation).capabilities = [=](const Harness::DevicePtr&) {
        Harness::CapabilityPtr types = Harness::argumentClass(typeAttribute);
        Harness::CapabilityPtr type = Harness::addValue(types, typeValue);
        // The increment sits on the drive class below the type value, not beside it, so it belongs
        // to that type of transformation alone.
        Harness::addChild(
            type, describedClass("ATTR_NAME_UNIQUE_ID", {{"ATTR_NAME_CARDINALITY_MULTIPLE_INCREMENT", increment}}));
        return tree({types});
    };
}

std::string driveId(World& world, unsigned index)
{
    // Ids are looked up in the world instead of being written into the rows. A drive that is not
    // found gives an empty string, which would show up as a mismatch in the expected line.
    return uniqueId(
        findDevice(world, "ATTR_VALUE_TYPE_PHYSICAL_DRIVE", "ATTR_NAME_DEVICE_NUMBER", std::to_string(index)));
}

std::string arrayId(World& world, const std::string& label)
{
    return uniqueId(findDevice(world, "ATTR_VALUE_TYPE_ARRAY", "ATTR_NAME_ARRAY_LABEL", label));
}

// The drive arguments of a transformation, in order.
std::string driveArguments(World& world, const std::vector<unsigned>& indexes)
{
    // Each piece starts with a blank, so the result can be put straight after the array id. The
    // indexes {2, 3} give two arguments, for drives 1:3 and 1:4. Lines are compared as text, so
    // the order of the indexes matters.
    std::string text;
    for (unsigned index : indexes)
        text += " ATTR_NAME_UNIQUE_ID=" + driveId(world, index) + "/8";
    return text;
}

// What one run left behind: the operations it sent and the messages it reported, the latter
// without the controller text at their end.
struct Ran {
    std::vector<std::string> performs;
    std::vector<std::string> entries;
};

Ran reconfigure(World& world, const std::vector<std::string>& body,
                const std::function<void(ScriptCommandTable&)>& prepare = {})
{
    std::vector<std::string> lines = {"Action= Reconfigure", "Method= Custom", "Controller= SLOT 1"};
    lines.insert(lines.end(), body.begin(), body.end());
    // The constructor reads the script, lets prepare change the parsed table and then matches the
    // controllers, so the world must be fully set up before this point.
    Bound<CReconfigActioneer> bound(world, lines, false, prepare);
    EXPECT_TRUE(bound.script.readOk);
    const std::string context = bound.context();
    bound.actioneer.run();
    Ran ran;
    ran.performs = world.performs();
    for (std::string entry : bound.entries()) {
        // The ending is cut off so that rows need not repeat the controller's name and id. The
        // size test comes first because the unsigned subtraction would wrap for an entry shorter
        // than the context. An entry without this ending is kept whole.
        if (entry.size() >= context.size() &&
            entry.compare(entry.size() - context.size(), context.size(), context) == 0)
            entry.resize(entry.size() - context.size());
        ran.entries.push_back(entry);
    }
    return ran;
}

// The common start of the invalid drive messages; the rows append the drive that was not accepted.
const std::string INVALID_DRIVE =
    "ERROR: (2832) Invalid Physical Drive.  Possible reasons for this include: a typing error, the drive already "
    "exists in an Array, the drive type does not match, or it is a failed drive.";

// Array A has the four drives 1:1 to 1:4, and the listed drives decide the operation. A list with
// only some of them shrinks, all of them plus others expands, and four with a replacement moves.
// The same four in another order do nothing. Five drives without 1:4 fit none of these and are
// refused.
TEST(ArrayDriveChanges, ListDecidesBetweenShrinkExpandAndMove)
{
    // The expected operations come from a function because the ids in them exist only once the
    // row's world is built. setUp is called without a test for empty, so a row with nothing to
    // prepare passes an empty lambda.
    struct Row {
        const char* name;
        std::vector<std::string> section;
        std::function<void(World&)> setUp;
        std::function<std::vector<std::string>(World&)> performs;
        std::vector<std::string> entries;
    };
    // Publishes the same step for shrinking and expanding, so a row need not say which of the two
    // its list leads to. Only the pointer to the increment is captured, which is enough because
    // the rows pass string literals.
    const auto stepsOf = [](const char* increment) {
        return [=](World& world) {
            driveStep(world, SHRINK, "ATTR_NAME_SHRINK_TYPE", "ATTR_VALUE_SHRINK_TYPE_ORIGINAL", increment);
            driveStep(world, EXPAND, "ATTR_NAME_EXPAND_TYPE", "ATTR_VALUE_EXPAND_TYPE_ORIGINAL", increment);
        };
    };
    const auto nothing = [](World&) { return std::vector<std::string>(); };
    // The type argument follows the drive arguments in the expected line; a move has no such
    // argument.
    const std::string shrinkType = " ATTR_NAME_SHRINK_TYPE=ATTR_VALUE_SHRINK_TYPE_ORIGINAL/8";
    const std::string expandType = " ATTR_NAME_EXPAND_TYPE=ATTR_VALUE_EXPAND_TYPE_ORIGINAL/8";
    const Row rows[] = {
        {"ShrinkByTheStep",
         {"Drive= 1:1,1:2"},
         stepsOf("2"),
         [&](World& world) {
             // A shrink names the drives that leave, not those that stay: keeping 1:1 and 1:2
             // sends indexes 2 and 3. Two drives leave, which fits the step of 2, while the next
             // row removes one and is refused.
             return std::vector<std::string>{SHRINK + " " + arrayId(world, "A") + driveArguments(world, {2, 3}) +
                                             shrinkType};
         },
         {}},
        {"ShrinkOffTheStep",
         {"Drive= 1:1,1:2,1:3"},
         stepsOf("2"),
         nothing,
         {"ERROR: (3018) Invalid number of physical disks, to shrink this array disks must be removed in increments "
          "of 2"}},
        {"ShrinkWithoutAPublishedStep",
         {"Drive= 1:1,1:2,1:3"},
         [](World&) {},
         [&](World& world) {
             // Without a published step any count is accepted, so the single drive 1:4 may leave.
             return std::vector<std::string>{SHRINK + " " + arrayId(world, "A") + driveArguments(world, {3}) +
                                             shrinkType};
         },
         {}},
        // A step of 0 would stop the count test from dividing.
        {"ShrinkWithAStepOfZero",
         {"Drive= 1:1,1:2,1:3"},
         stepsOf("0"),
         [&](World& world) {
             // A step of zero is treated like no step at all: removing one drive goes through, as
             // in the row above.
             return std::vector<std::string>{SHRINK + " " + arrayId(world, "A") + driveArguments(world, {3}) +
                                             shrinkType};
         },
         {}},
        {"ExpandBelowTheStep",
         {"Drive= 1:1,1:2,1:3,1:4,1:7"},
         stepsOf("2"),
         nothing,
         {"ERROR: (3018) Invalid number of physical disks, to expand this array disks must be added in increments "
          "of 2"}},
        {"ExpandByTheStep",
         {"Drive= 1:1,1:2,1:3,1:4,1:7,1:8"},
         stepsOf("2"),
         [&](World& world) {
             // An expansion names only the added drives: 1:7 and 1:8 are indexes 6 and 7. With 1:7
             // alone, one added drive does not fill the step of 2 and nothing is sent.
             return std::vector<std::string>{EXPAND + " " + arrayId(world, "A") + driveArguments(world, {6, 7}) +
                                             expandType};
         },
         {}},
        {"ExpandByAnUnknownDrive",
         {"Drive= 1:1,1:2,1:3,1:4,1:9"},
         stepsOf("1"),
         nothing,
         {INVALID_DRIVE + "  Drive \"1:9\" is not valid"}},
        {"Move",
         {"Drive= 1:1,1:2,1:3,1:7"},
         [](World&) {},
         [&](World& world) {
             // A move names the complete new set, kept drives included: indexes 0, 1 and 2 stay,
             // and 6 takes the place of 3.
             return std::vector<std::string>{MOVE + " " + arrayId(world, "A") + driveArguments(world, {0, 1, 2, 6})};
         },
         {}},
        {"MoveToAnUnknownDrive",
         {"Drive= 1:1,1:2,1:3,1:9"},
         [](World&) {},
         nothing,
         {INVALID_DRIVE + "  Drive \"1:9\" is not valid"}},
        {"SameDrivesInAnotherOrder", {"Drive= 1:4,1:3,1:2,1:1"}, [](World&) {}, nothing, {}},
        // Kept, dropped and added drives at once: no transformation makes it, and it
        // must not pass as done.
        {"KeptDroppedAndAddedDrives",
         {"Drive= 1:1,1:2,1:3,1:7,1:8"},
         [](World&) {},
         nothing,
         {"ERROR: (3018) Invalid number of physical disks, list every drive of the array and the drives to add, "
          "only the drives to keep, or as many other drives as the array has"}},
        {"DrivesByCount",
         {"Drive= 3"},
         [](World&) {},
         nothing,
         {"ERROR: (3017) Disk drives cannot be specified by a count in Reconfigure mode"}},
        {"DrivesByWildcard",
         {"Drive= *", "OnlineSpare= 1:7"},
         [](World&) {},
         nothing,
         {"ERROR: (3017) Disk drives cannot be specified by a count in Reconfigure mode"}},
        {"SparesByCount",
         {"Drive= 1:1,1:2", "OnlineSpare= 2"},
         [](World&) {},
         nothing,
         {"ERROR: (3016) Spare drives cannot be specified by a count in Reconfigure mode"}},
        {"DriveType",
         {"Drive= 1:1,1:2", "DriveType= SAS"},
         [](World&) {},
         nothing,
         {"ERROR: (2880) Invalid Physical Disk Type Specified, DRIVETYPE is not valid in Reconfig mode"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        world.controllers.push_back(twoArrays());
        // The behaviour is set before the run, since the actioneer reads the capabilities while it
        // runs.
        row.setUp(world);
        std::vector<std::string> body = {"Array= A"};
        body.insert(body.end(), row.section.begin(), row.section.end());
        const Ran ran = reconfigure(world, body);
        EXPECT_EQ(ran.entries, row.entries);
        // The expected lines are built from the same world as the run, so the looked-up ids are
        // those the operation was sent with.
        EXPECT_EQ(ran.performs, row.performs(world));
    }
}

// Takes each of the three transformations through four cases: the operation is absent, is
// unavailable, fails, or fails with a reason. The first two must stop before anything is sent; the
// last two are sent once and then reported.
TEST(ArrayDriveChanges, EveryTransformationMissingRefusedOrFailing)
{
    struct Row {
        const char* name;
        const char* drives;
        std::string operation;
        std::function<void(Harness::Behaviour&)> behave;
        bool performed;
        std::string entry;
    };
    const auto missing = [](Harness::Behaviour& b) { b.exists = false; };
    const auto refused = [](Harness::Behaviour& b) {
        b.unavailable = true;
        b.unavailableReason = "ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_TRANSFORMING";
    };
    const auto failing = [](Harness::Behaviour& b) { b.status = "ATTR_VALUE_STATUS_FAILURE"; };
    const auto failingWithReason = [](Harness::Behaviour& b) {
        b.status = "ATTR_VALUE_STATUS_FAILURE";
        b.failureReason = "ATTR_VALUE_OPERATION_FAILURE_REASON_EXCEEDED_MAXIMUM_PHYSICAL_DRIVES_PER_ARRAY";
    };
    // Each list leads to exactly one transformation of array A: four drives with one replaced,
    // three of the four, or all four and one more. No step is published in these worlds, so a
    // change by one drive passes the count test.
    const char* move = "Drive= 1:1,1:2,1:3,1:7";
    const char* shrink = "Drive= 1:1,1:2,1:3";
    const char* expand = "Drive= 1:1,1:2,1:3,1:4,1:7";
    const std::string cannotMove = "ERROR: (3014) Cannot move Array";
    const std::string cannotShrink = "ERROR: (3013) Cannot shrink Array";
    const std::string cannotExpand = "ERROR: (2830) Cannot expand Array";
    // The three messages differ in what they add. A move adds the reason as readable text, both
    // for a refusal and for a failure. An expansion adds a refusal as text but a failure reason as
    // its constant name after " Error = ". A shrink message stays the same in all four cases.
    const Row rows[] = {
        {"MoveMissing", move, MOVE, missing, false, cannotMove},
        {"MoveRefused", move, MOVE, refused, false, cannotMove + ". The array is transforming."},
        {"MoveFails", move, MOVE, failing, true, cannotMove},
        {"MoveFailsWithReason", move, MOVE, failingWithReason, true,
         cannotMove + ", exceeded maximum physical drives per array"},
        {"ShrinkMissing", shrink, SHRINK, missing, false, cannotShrink},
        {"ShrinkRefused", shrink, SHRINK, refused, false, cannotShrink},
        {"ShrinkFails", shrink, SHRINK, failing, true, cannotShrink},
        {"ShrinkFailsWithReason", shrink, SHRINK, failingWithReason, true, cannotShrink},
        {"ExpandMissing", expand, EXPAND, missing, false, cannotExpand},
        {"ExpandRefused", expand, EXPAND, refused, false, cannotExpand + ". The array is transforming."},
        // A failure without a reason ends with the text, not an empty " Error = ".
        {"ExpandFails", expand, EXPAND, failing, true, cannotExpand},
        {"ExpandFailsWithReason", expand, EXPAND, failingWithReason, true,
         cannotExpand + " Error = ATTR_VALUE_OPERATION_FAILURE_REASON_EXCEEDED_MAXIMUM_PHYSICAL_DRIVES_PER_ARRAY"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        world.controllers.push_back(twoArrays());
        row.behave(world.on(row.operation));
        const Ran ran = reconfigure(world, {"Array= A", row.drives});
        EXPECT_EQ(ran.entries, std::vector<std::string>{row.entry});
        // Only the number of operations is compared here; their full text is checked by the test
        // of the drive lists.
        EXPECT_EQ(ran.performs.size(), row.performed ? 1u : 0u);
    }
}

// The request is compared with what the array has, and the spare operation is sent only for a
// difference in the spares or their mode. Array A starts without spares and array B with 1:6, so
// the same "NO" changes nothing on A but removes a spare on B.
TEST(ArraySpareChanges, SpareSetAndModeChangeOnlyWhenTheyDiffer)
{
    struct Row {
        const char* name;
        std::vector<std::string> section;
        bool sent;
        std::vector<std::string> entries;
    };
    // Three drives can be spares: 1:6, 1:7 and 1:8. The wildcard therefore passes the count but
    // fails later, because 1:6 is already taken by array B. Four listed drives exceed the three,
    // and the message is about the count, not about 1:9 and 1:10, which do not exist. For a
    // caching array the general refusal appears in both rows, and the second message only when the
    // listed drives differ from the array's own.
    const Row rows[] = {
        {"NewSpare", {"Array= A", "OnlineSpare= 1:7"}, true, {}},
        {"NoSparesAndNoneAsked", {"Array= A", "OnlineSpare= NO"}, false, {}},
        {"SparesRemoved", {"Array= B", "OnlineSpare= NO"}, true, {}},
        {"SameSpares", {"Array= B", "OnlineSpare= 1:6"}, false, {}},
        {"OnlyTheModeChanges", {"Array= A", "OnlineSpare= NO", "OnlineSpareMode= AutoReplace"}, true, {}},
        // Every candidate counts, another array's spare too, but only unassigned
        // drives can be taken: the spare step refuses the request.
        {"WildcardWhileAnotherArrayHasASpare", {"Array= A", "OnlineSpare= *"}, false, {"ERROR: (2833) Invalid Spare "}},
        {"MoreThanTheControllerHolds",
         {"Array= A", "OnlineSpare= 1:7,1:8,1:9,1:10"},
         false,
         {"ERROR: (2877) Array: A, OnlineSpare= 1:7,1:8,1:9,1:10: only 3 drives can be spares"}},
        // A mode without a spare list is not applied; that must not pass unnoticed.
        {"ModeWithoutSpares",
         {"Array= A", "OnlineSpareMode= Dedicated"},
         false,
         {"ERROR: (3048) Invalid Spare Mode, ONLINESPAREMODE needs ONLINESPARE in Reconfigure mode"}},
        {"CachingArray",
         {"CachingArray= A", "Drive= 1:1,1:2"},
         false,
         {"ERROR: (2888) Unable to modify Caching Arrays. The configuration of the Caching Array cannot be changed.",
          "ERROR: (4009) This parameter cannot be modified. The physical drive assignments in a Caching Array cannot "
          "be changed."}},
        {"CachingArraySameDrives",
         {"CachingArray= A", "Drive= 1:1,1:2,1:3,1:4"},
         false,
         {"ERROR: (2888) Unable to modify Caching Arrays. The configuration of the Caching Array cannot be changed."}},
        {"UnknownArray",
         {"Array= Z", "OnlineSpare= 1:7"},
         false,
         {"ERROR: (3030) Invalid or missing Array for Reconfigure: Z"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        world.controllers.push_back(twoArrays());
        const Ran ran = reconfigure(world, row.section);
        EXPECT_EQ(ran.entries, row.entries);
        // Only the operation name, the text up to the first blank, is kept: these rows check
        // whether the spare operation was sent, not its arguments.
        std::vector<std::string> operations;
        for (const std::string& line : ran.performs)
            operations.push_back(line.substr(0, line.find(' ')));
        EXPECT_EQ(operations, row.sent ? std::vector<std::string>{SPARES} : std::vector<std::string>());
    }
}

// The split proposes drives 1:1 and 1:3 of array A's four.
Harness::CapabilityPtr proposedSplit(World& world)
{
    // Index 1 is offered without the mark that 0 and 2 carry, and index 3 is not offered at all.
    // The expected split names just 0 and 2, so sending every offered drive would fail the test.
    Harness::CapabilityPtr drives = Harness::argumentClass("ATTR_NAME_UNIQUE_ID");
    Harness::addValue(drives, driveId(world, 0), true);
    Harness::addValue(drives, driveId(world, 1));
    Harness::addValue(drives, driveId(world, 2), true);
    return tree({drives});
}

// Runs split and join through commands placed in the parsed script by hand. The split takes its
// drives from the marked values of its capabilities, whereas the join takes its target from the
// command and needs the offline switch.
TEST(SplitAndJoin, RunTheirOperationsWithTheProposedDrivesOrTheTarget)
{
    struct Row {
        const char* name;
        bool offline;
        std::vector<std::pair<CommandType::Value, std::string>> extra;  // after "Array= A"
        std::function<void(World&)> setUp;
        std::function<std::vector<std::string>(World&)> performs;
        std::vector<std::string> entries;
    };
    const auto splitProposes = [](World& world) {
        // The stored function keeps a pointer, as capturing the world by value would copy it. The
        // ids are looked up when the capabilities are read, so the world must still exist then.
        World* at = &world;
        world.on(SPLIT).capabilities = [at](const Harness::DevicePtr&) { return proposedSplit(*at); };
    };
    const auto nothing = [](World&) { return std::vector<std::string>(); };
    // This argument is expected only when the split command says HIDDEN; TRUE sends the drives
    // alone.
    const std::string hide = " ATTR_NAME_HIDE_BACKUP_VOLUME=ATTR_VALUE_HIDE_BACKUP_VOLUME_TRUE/8";
    const std::string expose = " ATTR_NAME_EXPOSE_JOIN_VOLUME=ATTR_VALUE_EXPOSE_JOIN_VOLUME_TRUE/8";
    const auto splitSent = [](bool hidden, std::string hideArgument) {
        return [=](World& world) {
            return std::vector<std::string>{SPLIT + " " + arrayId(world, "A") + driveArguments(world, {0, 2}) +
                                            (hidden ? hideArgument : std::string())};
        };
    };
    // The line holds array A, then the id of the target array B, then the expose argument, which
    // every join in the rows carries.
    const auto joinSent = [=](World& world) {
        return std::vector<std::string>{JOIN + " " + arrayId(world, "A") +
                                        " ATTR_NAME_UNIQUE_ID=" + arrayId(world, "B") + "/8" + expose};
    };
    // An empty reason stands for a failure without one; the message then ends with "status:
    // failure" instead of a reason.
    const auto joinFails = [](const char* reason) {
        return [=](World& world) {
            world.on(JOIN).status = "ATTR_VALUE_STATUS_FAILURE";
            world.on(JOIN).failureReason = reason;
        };
    };
    // With the join operation absent, the message draws its explanation from why a split is
    // unavailable. An array without mirrored volumes and a transforming array each get their own
    // ending. An empty reason leaves the split available, and the message then ends without an
    // explanation.
    const auto joinMissing = [](const char* splitReason) {
        return [=](World& world) {
            world.on(JOIN).exists = false;
            if (*splitReason != '\0') {
                world.on(SPLIT).unavailable = true;
                world.on(SPLIT).unavailableReason = splitReason;
            }
        };
    };
    // The text ends with a blank, and the reasons are appended with their own punctuation, so the
    // odd spacing in the expected entries is part of the comparison.
    const std::string cannotSplit = "ERROR: (3038) The specified Array Cannot be SPLIT ";
    const Row rows[] = {
        {"Split", false, {{CommandType::SPLIT, "TRUE"}}, splitProposes, splitSent(false, hide), {}},
        {"SplitHidden", false, {{CommandType::SPLIT, "HIDDEN"}}, splitProposes, splitSent(true, hide), {}},
        {"SplitProposesNothing",
         false,
         {{CommandType::SPLIT, "TRUE"}},
         [](World&) {},
         nothing,
         {cannotSplit + "No default devices found"}},
        {"SplitMissing",
         false,
         {{CommandType::SPLIT, "TRUE"}},
         [](World& world) { world.on(SPLIT).exists = false; },
         nothing,
         {cannotSplit}},
        {"SplitRefused",
         false,
         {{CommandType::SPLIT, "TRUE"}},
         [](World& world) {
             world.on(SPLIT).unavailable = true;
             world.on(SPLIT).unavailableReason = "ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_NOT_RAID_1_OR_RAID_10";
         },
         nothing,
         {cannotSplit + ". Logical drive not RAID 1 or RAID 10."}},
        // A split that did not happen ends the run; it says so.
        {"SplitFails",
         false,
         {{CommandType::SPLIT, "TRUE"}},
         [=](World& world) {
             // The drives must still be proposed: without them the run would stop at "No default
             // devices found" and never reach the failing operation.
             splitProposes(world);
             world.on(SPLIT).status = "ATTR_VALUE_STATUS_FAILURE";
         },
         splitSent(false, hide),
         {cannotSplit}},
        {"SplitFailsWithReason",
         false,
         {{CommandType::SPLIT, "TRUE"}},
         [=](World& world) {
             // As in the row above, the proposal is needed to get as far as the failure; here the
             // reason is appended as its constant name.
             splitProposes(world);
             world.on(SPLIT).status = "ATTR_VALUE_STATUS_FAILURE";
             world.on(SPLIT).failureReason = "ATTR_VALUE_OPERATION_FAILURE_REASON_BUSY";
         },
         splitSent(false, hide),
         {cannotSplit + " ATTR_VALUE_OPERATION_FAILURE_REASON_BUSY"}},
        {"SplitBeforeJoin",
         true,
         {{CommandType::SPLIT, "TRUE"}, {CommandType::JOIN, "B"}},
         splitProposes,
         splitSent(false, hide),
         {}},
        {"JoinOnline",
         false,
         {{CommandType::JOIN, "B"}},
         [](World&) {},
         nothing,
         {"ERROR: (3046) This command is only available when running offline - JOIN must be run offline."}},
        {"Join", true, {{CommandType::JOIN, "B"}}, [](World&) {}, joinSent, {}},
        {"JoinTargetUnknown",
         true,
         {{CommandType::JOIN, "Q"}},
         [](World&) {},
         nothing,
         {"ERROR: (3040) Invalid JOIN target :Q"}},
        {"JoinSignaturesDiffer",
         true,
         {{CommandType::JOIN, "B"}},
         joinFails("ATTR_VALUE_OPERATION_FAILURE_REASON_NO_SIGNATURE_MATCH"),
         joinSent,
         {"ERROR: (3041) The JOIN operation failed The logical volume signatures do not match."}},
        {"JoinFailsForAnotherReason",
         true,
         {{CommandType::JOIN, "B"}},
         joinFails("ATTR_VALUE_OPERATION_FAILURE_REASON_BUSY"),
         joinSent,
         {"ERROR: (3041) The JOIN operation failed, Array = A, busy"}},
        {"JoinFailsWithoutReason",
         true,
         {{CommandType::JOIN, "B"}},
         joinFails(""),
         joinSent,
         {"ERROR: (3041) The JOIN operation failed, Array = A, status: failure"}},
        {"JoinMissingNoMirrors",
         true,
         {{CommandType::JOIN, "B"}},
         joinMissing("ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_NOT_RAID_1_OR_RAID_10"),
         nothing,
         {"ERROR: (3042) There are no valid arrays to JOIN to  Array has no RAID1 or RAID10 volumes."}},
        {"JoinMissingArrayTransforming",
         true,
         {{CommandType::JOIN, "B"}},
         joinMissing("ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_TRANSFORMING"),
         nothing,
         {"ERROR: (3042) There are no valid arrays to JOIN to . The array is transforming."}},
        {"JoinMissing",
         true,
         {{CommandType::JOIN, "B"}},
         joinMissing(""),
         nothing,
         {"ERROR: (3042) There are no valid arrays to JOIN to "}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Sets the program-wide switch for this row and restores it at the end of the loop body,
        // so an offline row cannot affect the next one.
        const OfflineSwitch offline(row.offline);
        World world;
        world.controllers.push_back(twoArrays());
        row.setUp(world);
        // Owns the inserted commands, while the script's table holds only pointers to them. It is
        // declared outside the call so that it outlives the run.
        ExtraCommands extra;
        const Ran ran = reconfigure(world, {"Array= A"}, [&](ScriptCommandTable& table) {
            int line = 100;
            for (const auto& command : row.extra)
                extra.insert(table, 4, command.first, SCOPE_ARRAY, command.second, line++);
        });
        EXPECT_EQ(ran.entries, row.entries);
        EXPECT_EQ(ran.performs, row.performs(world));
    }
}

// An array labelled A exists, but it is named by CachingArray, which a split does not accept as
// its array command. The message carries no label, unlike the one for the unknown array Z.
TEST(SplitAndJoin, SplitNeedsAnArrayCommand)
{
    World world;
    world.controllers.push_back(twoArrays());
    ExtraCommands extra;
    const Ran ran = reconfigure(world, {"CachingArray= A"}, [&](ScriptCommandTable& table) {
        extra.insert(table, 4, CommandType::SPLIT, SCOPE_ARRAY, "TRUE", 100);
    });
    EXPECT_EQ(ran.entries, std::vector<std::string>{"ERROR: (3030) Invalid or missing Array for Reconfigure"});
    // The split must be refused before it is sent, not merely reported afterwards.
    EXPECT_EQ(ran.performs, std::vector<std::string>());
}

}  // namespace

}  // namespace reconfigure_array_test
