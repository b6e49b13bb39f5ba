// The reconfigure run and its logical-drive changes: order of arrays and drives,
// missing arrays and drives, deletion, renumbering, migration, extension, caching
// volumes and the array accelerator; every operation missing, refused and failing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "actioneers/actioneer_support.h"
#include "actioneers/reconfigure.h"
#include "actioneers/tests/reconfigure_fixture.h"
#include "core/device_operation.h"
#include "core/operation_registry.h"
#include "schema/logical_drive.h"

namespace reconfigure_test {

namespace {

using namespace ReconfigureFixture;
using Harness::World;

const std::string DELETE_DRIVE = "OPERATION_WRITE_DELETE_LOGICAL_DRIVE";
const std::string DELETE_ARRAY = "OPERATION_WRITE_DELETE_ARRAY";
const std::string REORDER = "OPERATION_WRITE_REORDER_LOGICAL_DRIVE";
const std::string MIGRATE = "OPERATION_WRITE_MIGRATE_LOGICAL_DRIVE";
const std::string EXTEND = "OPERATION_WRITE_EXTEND_LOGICAL_DRIVE";
const std::string CACHING_PARAMETERS = "OPERATION_WRITE_MODIFY_SSD_CACHING_PARAMETERS";
const std::string ACCELERATOR = "OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR";
const std::string CONTROLLER_PARAMETERS = "OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS";

// 100 MiB in blocks of 512 bytes.
const Harness::Attributes HUNDRED_MIB_RAID_1 = {
    {"ATTR_NAME_USEABLE_BLOCKS", "204800"}, {"ATTR_NAME_RAID", "ATTR_VALUE_RAID_1"}, {"ATTR_NAME_STRIPE_SIZE", "128"}};

// Slot 1: array A (drives 0, 1) with logical drives 1 and 2, B (2, 3) with 3, C (4, 5)
// with 4; drives 6 and 7 unassigned; at most 32 logical drives.
Harness::Controller threeArrays()
{
    Harness::Controller controller;
    controller.key = "1";
    controller.attributes["ATTR_NAME_SLOT"] = "1";
    controller.privateAttributes["ATTR_NAME_MAX_LOGICAL_VOLUMES"] = "32";
    controller.arrays.push_back(
        array(0, {0, 1}, {logicalDrive(0, HUNDRED_MIB_RAID_1), logicalDrive(1, HUNDRED_MIB_RAID_1)}));
    controller.arrays.push_back(array(1, {2, 3}, {logicalDrive(2, HUNDRED_MIB_RAID_1)}));
    controller.arrays.push_back(array(2, {4, 5}, {logicalDrive(3, HUNDRED_MIB_RAID_1)}));
    for (unsigned index = 0; index < 8; ++index)
        controller.drives.push_back(drive(index));
    return controller;
}

// The extension offers up to 200 MiB.
void extensionUpTo200MiB(World& world)
{
    world.on(EXTEND).capabilities = [](const Harness::DevicePtr&) {
        return tree({describedClass("ATTR_NAME_USEABLE_BLOCKS", {{"ATTR_NAME_MAXIMUM_VALUE", "409600"}})});
    };
}

std::string logicalDriveId(World& world, unsigned number)
{
    return uniqueId(
        findDevice(world, "ATTR_VALUE_TYPE_LOGICAL_DRIVE", "ATTR_NAME_DRIVE_NUMBER", std::to_string(number)));
}

std::vector<std::string> script(const std::vector<std::string>& body)
{
    std::vector<std::string> lines = {"Action= Reconfigure", "Method= Custom", "Controller= SLOT 1"};
    lines.insert(lines.end(), body.begin(), body.end());
    return lines;
}

struct Ran {
    std::vector<std::string> performs;
    std::vector<std::string> entries;  // each without the controller context
};

// Runs the reconfigure actioneer; every entry must carry the section's context, which
// is cut off here. prepare may add commands no keyword makes.
Ran reconfigure(World& world, const std::vector<std::string>& body,
                const std::function<void(ScriptCommandTable&)>& prepare = {})
{
    Bound<CReconfigActioneer> bound(world, script(body), false, prepare);
    EXPECT_TRUE(bound.script.readOk);
    EXPECT_FALSE(bound.script.errors->hasErrors());
    const std::string context = bound.context();
    bound.actioneer.run();
    Ran ran;
    ran.performs = world.performs();
    for (const std::string& entry : bound.entries()) {
        const bool carried = entry.size() >= context.size() &&
                             entry.compare(entry.size() - context.size(), context.size(), context) == 0;
        EXPECT_TRUE(carried) << entry;
        ran.entries.push_back(carried ? entry.substr(0, entry.size() - context.size()) : entry);
    }
    return ran;
}

std::vector<std::string> operationsOf(const std::vector<std::string>& performs)
{
    std::vector<std::string> operations;
    for (const std::string& line : performs)
        operations.push_back(line.substr(0, line.find(' ')));
    return operations;
}

TEST(ReconfigureRun, AppliesArraysAndTheirDrivesFromLastToFirstThenTheControllerSettings)
{
    World world;
    world.controllers.push_back(threeArrays());
    extensionUpTo200MiB(world);
    const Ran ran = reconfigure(
        world, {"ExpandPriority= High", "Array= A", "LogicalDrive= 1", "Size= 150", "LogicalDrive= 2", "Size= 150",
                "Array= B", "LogicalDrive= 3", "Size= 150", "Array= C", "LogicalDrive= 4", "Size= 150"});
    EXPECT_EQ(ran.entries, std::vector<std::string>());
    const std::string size = " ATTR_NAME_USEABLE_BLOCKS=307200/8";
    EXPECT_EQ(ran.performs, (std::vector<std::string>{
                                EXTEND + " " + logicalDriveId(world, 3) + size,
                                EXTEND + " " + logicalDriveId(world, 2) + size,
                                EXTEND + " " + logicalDriveId(world, 1) + size,
                                EXTEND + " " + logicalDriveId(world, 0) + size,
                                CONTROLLER_PARAMETERS + " " + uniqueId(*world.root()->childrenBegin()) +
                                    " ATTR_NAME_EXPAND_PRIORITY=ATTR_VALUE_EXPAND_PRIORITY_HIGH/8",
                            }));
}

TEST(ReconfigureRun, MissingArrayOrLogicalDriveEndsTheWholeRun)
{
    struct Row {
        const char* name;
        std::vector<std::string> body;
        std::string entry;
    };
    const Row rows[] = {
        {"UnknownArray",
         {"Array= D", "LogicalDrive= 1", "Size= 150"},
         "ERROR: (3030) Invalid or missing Array for Reconfigure: D"},
        // The script's number, read as a number: 02 is drive 2, which is array A's.
        {"DriveOfAnotherArray",
         {"Array= B", "LogicalDrive= 02", "Size= 150"},
         "ERROR: (2834) Invalid Logical Drive, Drive = \"2\"."},
        {"NoSuchDrive",
         {"Array= A", "LogicalDrive= 9", "Size= 150"},
         "ERROR: (2834) Invalid Logical Drive, Drive = \"9\"."},
        // Too long to be a drive number: must not wrap onto a drive that exists.
        {"NumberTooLongToRead",
         {"Array= A", "LogicalDrive= 4294967297", "Size= 150"},
         "ERROR: (2834) Invalid Logical Drive, Drive = \"4294967297\"."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        world.controllers.push_back(threeArrays());
        extensionUpTo200MiB(world);
        std::vector<std::string> body = {"ExpandPriority= High", "Array= C", "LogicalDrive= 4", "Size= 150"};
        body.insert(body.begin() + 1, row.body.begin(), row.body.end());
        const Ran ran = reconfigure(world, body);
        EXPECT_EQ(ran.entries, std::vector<std::string>{row.entry});
        // Array C, the last, ran first; nothing after the failure, no controller
        // setting.
        EXPECT_EQ(operationsOf(ran.performs), std::vector<std::string>{EXTEND});
    }
}

TEST(ReconfigureRun, ScriptWithoutMatchedSectionDoesNothing)
{
    World world;
    Harness::Script parsed({"Action= Reconfigure", "Method= Custom"});
    CReconfigActioneer actioneer(parsed.errors.get());
    actioneer.run();
    EXPECT_EQ(world.performs(), std::vector<std::string>());
    EXPECT_EQ(parsed.entries(), std::vector<std::string>());
}

TEST(LogicalDriveDeletion, SizeZeroDeletesTheDriveAndAnEmptiedArrayAndSaysSo)
{
    struct Row {
        const char* name;
        std::vector<std::string> body;
        std::function<void(World&)> setUp;
        std::vector<std::string> operations;
        std::vector<std::string> entries;
    };
    const auto none = [](World&) {};
    const auto refused = [](const char* reason) {
        return [=](World& world) {
            world.on(DELETE_DRIVE).unavailable = true;
            world.on(DELETE_DRIVE).unavailableReason = reason;
        };
    };
    const auto failing = [](const char* reason) {
        return [=](World& world) {
            world.on(DELETE_DRIVE).status = "ATTR_VALUE_STATUS_FAILURE";
            world.on(DELETE_DRIVE).failureReason = reason;
        };
    };
    const Row rows[] = {
        {"OneOfTwo",
         {"Array= A", "LogicalDrive= 2", "Size= 0"},
         none,
         {DELETE_DRIVE},
         {"Warning: (2843) Invalid Size, SIZE=0 deleted Logical Drive 2."}},
        {"OnlyDriveOfItsArray",
         {"Array= B", "LogicalDrive= 3", "Size= 0"},
         none,
         {DELETE_DRIVE, DELETE_ARRAY},
         {"Warning: (2843) Invalid Size, SIZE=0 deleted Logical Drive 3 and Array B."}},
        {"EmptiedArrayNotDeleted",
         {"Array= B", "LogicalDrive= 3", "Size= 0"},
         [](World& world) { world.on(DELETE_ARRAY).status = "ATTR_VALUE_STATUS_FAILURE"; },
         {DELETE_DRIVE, DELETE_ARRAY},
         {"ERROR: (3005) Cannot delete Array, Array: B",
          "Warning: (2843) Invalid Size, SIZE=0 deleted Logical Drive 3."}},
        {"EmptiedArrayWithoutDeletion",
         {"Array= B", "LogicalDrive= 3", "Size= 0"},
         [](World& world) { world.on(DELETE_ARRAY).exists = false; },
         {DELETE_DRIVE},
         {"Warning: (2843) Invalid Size, SIZE=0 deleted Logical Drive 3."}},
        // The drive is gone: what else the section asked of it is reported, not run.
        {"LaterChangesOfADeletedDrive",
         {"Array= A", "LogicalDrive= 2", "Size= 0", "RAID= 5"},
         none,
         {DELETE_DRIVE},
         {"Warning: (2843) Invalid Size, SIZE=0 deleted Logical Drive 2.",
          "ERROR: (4009) This parameter cannot be modified Line = 7. RAID = 5 was not applied: SIZE=0 deleted the "
          "Logical Drive."}},
        {"NotTheLastDrive",
         {"Array= A", "LogicalDrive= 1", "Size= 0"},
         refused("ATTR_VALUE_UNAVAILABLE_REASON_NOT_LAST_LOGICAL_DRIVE_IN_ARRAY"),
         {},
         {"ERROR: (3036) Cannot delete Logical Drive, Volume = 1, Can only delete the last logical drive in an "
          "array."}},
        {"RefusedForAKnownReason",
         {"Array= A", "LogicalDrive= 2", "Size= 0"},
         refused("ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_TRANSFORMING"),
         {},
         {"ERROR: (3036) Cannot delete Logical Drive, Volume = 2. The array is transforming."}},
        {"RefusedForAnotherReason",
         {"Array= A", "LogicalDrive= 2", "Size= 0"},
         refused("ATTR_VALUE_UNAVAILABLE_REASON_IN_USE_BY_HOST"),
         {},
         {"ERROR: (3036) Cannot delete Logical Drive, Volume = 2. In use by host."}},
        {"OperationMissing",
         {"Array= A", "LogicalDrive= 2", "Size= 0"},
         [](World& world) { world.on(DELETE_DRIVE).exists = false; },
         {},
         {"ERROR: (3036) Cannot delete Logical Drive, Volume = 2"}},
        {"FailsWithoutReason",
         {"Array= A", "LogicalDrive= 2", "Size= 0"},
         failing(""),
         {DELETE_DRIVE},
         {"ERROR: (3036) Cannot delete Logical Drive, Volume = 2, status: failure"}},
        {"FailsWithReason",
         {"Array= A", "LogicalDrive= 2", "Size= 0"},
         failing("ATTR_VALUE_OPERATION_FAILURE_REASON_BUSY"),
         {DELETE_DRIVE},
         {"ERROR: (3036) Cannot delete Logical Drive, Volume = 2, busy"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        world.controllers.push_back(threeArrays());
        row.setUp(world);
        const Ran ran = reconfigure(world, row.body);
        EXPECT_EQ(operationsOf(ran.performs), row.operations);
        EXPECT_EQ(ran.entries, row.entries);
    }
}

TEST(LogicalDriveRenumbering, TargetWithinTheControllerMaximumIsSentCountedFromZero)
{
    struct Row {
        const char* name;
        std::string target;
        std::function<void(World&)> setUp;
        bool result;
        std::string sent;  // empty: nothing sent
        std::vector<std::string> entries;
    };
    const std::string range =
        "ERROR: (2834) Invalid Logical Drive. The target volume ID must be in the range "
        "1..Max Number of Supported Volumes";
    const auto none = [](World&) {};
    const Row rows[] = {
        {"First", "1", none, true, "0", {}},
        {"Maximum", "32", none, true, "31", {}},
        {"Zero", "0", none, false, "", {range}},
        {"Negative", "-3", none, false, "", {range}},
        {"AboveMaximum", "33", none, false, "", {range}},
        {"TooLongToRead", "18446744073709551617", none, false, "", {range}},
        {"ControllerWithoutMaximum",
         "1",
         [](World& world) { world.controllers.front().privateAttributes.clear(); },
         false,
         "",
         {range}},
        {"OperationMissing",
         "2",
         [](World& world) { world.on(REORDER).exists = false; },
         false,
         "",
         {"ERROR: (3045) The RENUMBER command is not availalbe for this volume"}},
        {"OperationRefused",
         "2",
         [](World& world) {
             world.on(REORDER).unavailable = true;
             world.on(REORDER).unavailableReason = "ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_TRANSFORMING";
         },
         false,
         "",
         {"ERROR: (3045) The RENUMBER command is not availalbe for this volume. The array is transforming."}},
        {"FailsWithoutReason",
         "2",
         [](World& world) { world.on(REORDER).status = "ATTR_VALUE_STATUS_FAILURE"; },
         false,
         "1",
         {"ERROR: (3044) The RENUMBER command failed, Volume = 2, Renumber = 2, status: failure"}},
        {"FailsWithReason",
         "2",
         [](World& world) {
             world.on(REORDER).status = "ATTR_VALUE_STATUS_FAILURE";
             world.on(REORDER).failureReason = "ATTR_VALUE_OPERATION_FAILURE_REASON_BUSY";
         },
         false,
         "1",
         {"ERROR: (3044) The RENUMBER command failed, Volume = 2, Renumber = 2, busy"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        world.controllers.push_back(threeArrays());
        row.setUp(world);
        Bound<> bound(world, script({}));
        const ActioneerDevice drive = findDevice(world, "ATTR_VALUE_TYPE_LOGICAL_DRIVE", "ATTR_NAME_DRIVE_NUMBER", "1");
        EXPECT_EQ(renumberLogicalDrive(bound.section()->device(), drive, row.target, *bound.script.errors,
                                       bound.actioneer), row.result);
        EXPECT_EQ(bound.entries(), row.entries);
        EXPECT_EQ(world.performs(), row.sent.empty()
                                        ? std::vector<std::string>()
                                        : std::vector<std::string>{REORDER + " " + uniqueId(drive) +
                                                                   " ATTR_NAME_DRIVE_NUMBER=" + row.sent + "/8"});
    }
}

// A successful renumbering does not clear an earlier failure of the section.
TEST(LogicalDriveRenumbering, SuccessDoesNotHideAFailedCollection)
{
    World world;
    world.controllers.push_back(threeArrays());
    extensionUpTo200MiB(world);
    ExtraCommands extra;
    const Ran ran =
        reconfigure(world, {"Array= A", "LogicalDrive= 2", "Size= huge", "Array= B", "LogicalDrive= 3", "Size= 150"},
                    [&](ScriptCommandTable& table) {
                        extra.insert(table, 5, CommandType::RENUMBER, SCOPE_LOGICAL_DRIVE, "5", 50);
                    });
    EXPECT_EQ(ran.entries, std::vector<std::string>{"ERROR: (2843) Invalid Size, \"SIZE=HUGE\""});
    // Array B ran first; A's drive was renumbered, then the run ended.
    EXPECT_EQ(operationsOf(ran.performs), (std::vector<std::string>{EXTEND, REORDER}));
}

// Migration capabilities: RAID 5 and RAID 60 (parity groups 2) with strips of 128 and
// 512 blocks; RAID 1 with 128.
Harness::CapabilityPtr migrationTree()
{
    Harness::CapabilityPtr raids = Harness::argumentClass("ATTR_NAME_RAID");
    for (const char* level : {"ATTR_VALUE_RAID_1", "ATTR_VALUE_RAID_5"}) {
        Harness::CapabilityPtr node = Harness::addValue(raids, level);
        Harness::CapabilityPtr strips = Harness::addChild(node, Harness::argumentClass("ATTR_NAME_STRIPE_SIZE"));
        Harness::addValue(strips, "128");
        Harness::addValue(strips, "512");
    }
    Harness::CapabilityPtr sixty = Harness::addValue(raids, "ATTR_VALUE_RAID_60");
    Harness::CapabilityPtr groups = Harness::addChild(sixty, Harness::argumentClass("ATTR_NAME_PARITY_GROUP_COUNT"));
    Harness::CapabilityPtr two = Harness::addValue(groups, "2");
    Harness::addValue(Harness::addChild(two, Harness::argumentClass("ATTR_NAME_STRIPE_SIZE")), "128");
    return tree({raids});
}

TEST(LogicalDriveMigration, ChecksTheRequestAgainstTheDrivesMigrationCapabilities)
{
    struct Row {
        const char* name;
        std::vector<std::string> changes;
        std::function<void(World&)> setUp;
        std::string sent;  // the arguments; empty: nothing sent
        std::vector<std::string> entries;
    };
    const auto none = [](World&) {};
    const auto failing = [](const char* reason) {
        return [=](World& world) {
            world.on(MIGRATE).status = "ATTR_VALUE_STATUS_FAILURE";
            world.on(MIGRATE).failureReason = reason;
        };
    };
    const Row rows[] = {
        {"RaidKeepsTheStrip",
         {"RAID= 5"},
         none,
         "ATTR_NAME_RAID=ATTR_VALUE_RAID_5/8 ATTR_NAME_STRIPE_SIZE=128/8 ATTR_NAME_PARITY_GROUP_COUNT=/8",
         {}},
        {"StripAloneKeepsTheRaid",
         {"StripSize= 256"},
         none,
         "ATTR_NAME_RAID=ATTR_VALUE_RAID_1/8 ATTR_NAME_STRIPE_SIZE=512/8 ATTR_NAME_PARITY_GROUP_COUNT=/8",
         {}},
        {"SixtyWithoutParityGroupsSendsTwo",
         {"RAID= 60"},
         none,
         "ATTR_NAME_RAID=ATTR_VALUE_RAID_60/8 ATTR_NAME_STRIPE_SIZE=128/8 ATTR_NAME_PARITY_GROUP_COUNT=2/8",
         {}},
        {"NothingChanges", {"RAID= 1", "StripSize= 64"}, none, "", {}},
        {"LevelNotOffered", {"RAID= 6"}, none, "", {"ERROR: (2842) Invalid Raid, Requested: RAID6"}},
        {"ParityGroupsNotOffered",
         {"RAID= 60", "NPG= 3"},
         none,
         "",
         {"ERROR: (3006) Invalid Number of Parity Groups, Requested: 3"}},
        {"ParityGroupsForAPlainLevel",
         {"RAID= 5", "NPG= 2"},
         none,
         "",
         {"ERROR: (3006) Invalid Number of Parity Groups, Requested: 2"}},
        {"StripNotOffered",
         {"RAID= 5", "StripSize= 32"},
         none,
         "",
         {"ERROR: (2844) Invalid Strip Size, Requested: 32, Allowed: 64, 256"}},
        {"ArrayTransforming",
         {"RAID= 5"},
         [](World& world) {
             world.controllers.front().arrays.front().attributes["ATTR_NAME_IS_ARRAY_TRANSFORMING"] =
                 "ATTR_VALUE_IS_ARRAY_TRANSFORMING_TRUE";
         },
         "",
         {"ERROR: (3034) Operations on this Array are temporarily unavailable while the Array is transforming. "
          "Array: A"}},
        {"OperationMissing",
         {"RAID= 5"},
         [](World& world) { world.on(MIGRATE).exists = false; },
         "",
         {"ERROR: (2839) Cannot migrate Logical Drive Raid"}},
        {"OperationRefused",
         {"RAID= 5"},
         [](World& world) {
             world.on(MIGRATE).unavailable = true;
             world.on(MIGRATE).unavailableReason = "ATTR_VALUE_UNAVAILABLE_REASON_TRANSFORMATION_SIZE_ZERO";
         },
         "",
         {"ERROR: (2839) Cannot migrate Logical Drive Raid. You cannot extend or migrate logical drives on this "
          "controller because the controller does not contain a battery backed cache. Without a battery backed "
          "cache, a loss of power or other interruption during extension or migration would cause data loss. "}},
        {"FailsWithoutReason",
         {"RAID= 5"},
         failing(""),
         "ATTR_NAME_RAID=ATTR_VALUE_RAID_5/8 ATTR_NAME_STRIPE_SIZE=128/8 ATTR_NAME_PARITY_GROUP_COUNT=/8",
         {"ERROR: (2839) Cannot migrate Logical Drive Raid"}},
        {"FailsWithReason",
         {"RAID= 5"},
         failing("ATTR_VALUE_OPERATION_FAILURE_REASON_BUSY"),
         "ATTR_NAME_RAID=ATTR_VALUE_RAID_5/8 ATTR_NAME_STRIPE_SIZE=128/8 ATTR_NAME_PARITY_GROUP_COUNT=/8",
         {"ERROR: (2839) Cannot migrate Logical Drive Raid"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        world.controllers.push_back(threeArrays());
        world.on(MIGRATE).capabilities = [](const Harness::DevicePtr&) { return migrationTree(); };
        row.setUp(world);
        std::vector<std::string> body = {"Array= A", "LogicalDrive= 1"};
        body.insert(body.end(), row.changes.begin(), row.changes.end());
        const Ran ran = reconfigure(world, body);
        EXPECT_EQ(ran.entries, row.entries);
        EXPECT_EQ(ran.performs, row.sent.empty() ? std::vector<std::string>()
                                                 : std::vector<std::string>{MIGRATE + " " + logicalDriveId(world, 0) +
                                                                            " " + row.sent});
    }
}

TEST(LogicalDriveExtension, SizesAreComparedByTheMebibyteAndHeldToTheOfferedMaximum)
{
    struct Row {
        const char* name;
        std::vector<std::string> changes;
        std::function<void(World&)> setUp;
        std::string sentBlocks;  // empty: nothing sent
        std::vector<std::string> entries;
    };
    const auto none = [](World&) {};
    const auto refused = [](const char* reason) {
        return [=](World& world) {
            world.on(EXTEND).unavailable = true;
            world.on(EXTEND).unavailableReason = reason;
        };
    };
    const Row rows[] = {
        {"Larger", {"Size= 150"}, none, "307200", {}},
        {"Maximum", {"Size= MAX"}, none, "409600", {}},
        {"Wildcard", {"Size= *"}, none, "409600", {}},
        {"InBlocks", {"SizeBlocks= 300000"}, none, "300000", {}},
        {"WithinTheSameMebibyte", {"SizeBlocks= 206847"}, none, "", {}},
        {"Smaller", {"Size= 50"}, none, "", {"ERROR: (3011) Cannot extend logical drive, requested size is too small"}},
        {"ShrinkAllowed", {"ShrinkSize= 50"}, none, "102400", {}},
        {"AboveTheMaximum",
         {"Size= 300"},
         none,
         "",
         {"ERROR: (3010) Cannot extend logical drive, not enough free space for the requested size"}},
        {"NotANumber", {"Size= huge"}, none, "", {"ERROR: (2843) Invalid Size, \"SIZE=HUGE\""}},
        // Its block count would overflow 64 bits.
        {"TooLargeForBlocks",
         {"Size= 18014398509481984"},
         none,
         "",
         {"ERROR: (2843) Invalid Size, \"SIZE=18014398509481984\""}},
        {"TooLargeToRead",
         {"SizeBlocks= 99999999999999999999"},
         none,
         "",
         {"ERROR: (2843) Invalid Size, \"SIZEBLOCKS=99999999999999999999\""}},
        {"SizeAndBlocks",
         {"Size= 150", "SizeBlocks= 300000"},
         none,
         "",
         {"ERROR: (3012) Cannot specify more than one volume size parameter, SIZE and SIZEBLOCKS were both found."}},
        {"AllThreeSizes",
         {"Size= 150", "SizeBlocks= 300000", "ShrinkSize= 50"},
         none,
         "",
         {"ERROR: (3012) Cannot specify more than one volume size parameter, SIZE and SIZEBLOCKS were both found.",
          "ERROR: (3012) Cannot specify more than one volume size parameter, SIZE and SHRINKSIZE were both found.",
          "ERROR: (3012) Cannot specify more than one volume size parameter, SHRINKSIZE and SIZEBLOCKS were both "
          "found."}},
        {"ArrayTransforming",
         {"Size= 150"},
         [](World& world) {
             world.controllers.front().arrays.front().attributes["ATTR_NAME_IS_ARRAY_TRANSFORMING"] =
                 "ATTR_VALUE_IS_ARRAY_TRANSFORMING_TRUE";
         },
         "",
         {"ERROR: (3034) Operations on this Array are temporarily unavailable while the Array is transforming. "
          "Array: A"}},
        {"RefusedWithoutBattery",
         {"Size= 150"},
         refused("ATTR_VALUE_UNAVAILABLE_REASON_TRANSFORMATION_SIZE_ZERO"),
         "",
         {"ERROR: (2841) Cannot extend Logical Drive. You cannot extend or migrate logical drives on this controller "
          "because the controller does not contain a battery backed cache. Without a battery backed cache, a loss of "
          "power or other interruption during extension or migration would cause data loss. "}},
        {"RefusedForSpace",
         {"Size= 150"},
         refused("ATTR_VALUE_UNAVAILABLE_REASON_SPACE_FOR_TRANSFORMATION_NOT_AVAILABLE"),
         "",
         {"ERROR: (2841) Cannot extend Logical Drive, no space available."}},
        {"OperationMissing",
         {"Size= 150"},
         [](World& world) { world.on(EXTEND).exists = false; },
         "",
         {"ERROR: (2841) Cannot extend Logical Drive"}},
        {"FailsWithoutReason",
         {"Size= 150"},
         [](World& world) { world.on(EXTEND).status = "ATTR_VALUE_STATUS_FAILURE"; },
         "307200",
         {"ERROR: (2841) Cannot extend Logical Drive, Command \"Size= 150\" Failed"}},
        {"FailsWithReason",
         {"Size= 150"},
         [](World& world) {
             world.on(EXTEND).status = "ATTR_VALUE_STATUS_FAILURE";
             world.on(EXTEND).failureReason = "ATTR_VALUE_OPERATION_FAILURE_REASON_BUSY";
         },
         "307200",
         {"ERROR: (2841) Cannot extend Logical Drive, Command \"Size= 150\" Failed"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        world.controllers.push_back(threeArrays());
        extensionUpTo200MiB(world);
        row.setUp(world);
        std::vector<std::string> body = {"Array= A", "LogicalDrive= 1"};
        body.insert(body.end(), row.changes.begin(), row.changes.end());
        const Ran ran = reconfigure(world, body);
        EXPECT_EQ(ran.entries, row.entries);
        EXPECT_EQ(ran.performs, row.sentBlocks.empty()
                                    ? std::vector<std::string>()
                                    : std::vector<std::string>{EXTEND + " " + logicalDriveId(world, 0) +
                                                               " ATTR_NAME_USEABLE_BLOCKS=" + row.sentBlocks + "/8"});
    }
}

TEST(LogicalDriveExtension, ResizeComesBeforeTheMigration)
{
    World world;
    world.controllers.push_back(threeArrays());
    extensionUpTo200MiB(world);
    world.on(MIGRATE).capabilities = [](const Harness::DevicePtr&) { return migrationTree(); };
    const Ran ran = reconfigure(world, {"Array= A", "LogicalDrive= 1", "RAID= 5", "Size= 150"});
    EXPECT_EQ(ran.entries, std::vector<std::string>());
    EXPECT_EQ(operationsOf(ran.performs), (std::vector<std::string>{EXTEND, MIGRATE}));
}

TEST(CachingLogicalDrive, TakesOnlyAWritePolicy)
{
    struct Row {
        const char* name;
        std::vector<std::string> changes;
        std::string policy;  // inserted after the drive's line; empty: none
        std::function<void(World&)> setUp;
        std::string sent;
        std::vector<std::string> entries;
    };
    const auto none = [](World&) {};
    const Row rows[] = {
        {"ParametersRefused",
         {"RAID= 5", "Size= 150", "StripSize= 64"},
         "",
         none,
         "",
         {"ERROR: (4009) This parameter cannot be modified Line = 6. The RAID level cannot be changed on a caching "
          "volume.",
          "ERROR: (4009) This parameter cannot be modified Line = 7. The Volume Size cannot be changed on a caching "
          "volume.",
          "ERROR: (4009) This parameter cannot be modified Line = 8. The Strip Size cannot be changed on a caching "
          "volume."}},
        {"PolicySent",
         {},
         "ATTR_VALUE_CACHE_WRITE_POLICY_WRITE_BACK",
         none,
         CACHING_PARAMETERS + " ATTR_NAME_CACHE_WRITE_POLICY=ATTR_VALUE_CACHE_WRITE_POLICY_WRITE_BACK/8",
         {}},
        {"PolicyOperationMissing",
         {},
         "WB",
         [](World& world) { world.on(CACHING_PARAMETERS).exists = false; },
         "",
         {"ERROR: (2887) Unable to modify the Caching Volume"}},
        {"PolicyOperationRefused",
         {},
         "WB",
         [](World& world) {
             world.on(CACHING_PARAMETERS).unavailable = true;
             world.on(CACHING_PARAMETERS).unavailableReason = "ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_TRANSFORMING";
         },
         "",
         {"ERROR: (2887) Unable to modify the Caching Volume. The array is transforming."}},
        {"PolicyFailsWithoutReason",
         {},
         "WB",
         [](World& world) { world.on(CACHING_PARAMETERS).status = "ATTR_VALUE_STATUS_FAILURE"; },
         CACHING_PARAMETERS + " ATTR_NAME_CACHE_WRITE_POLICY=WB/8",
         {"ERROR: (2887) Unable to modify the Caching Volume"}},
        {"PolicyFailsWithReason",
         {},
         "WB",
         [](World& world) {
             world.on(CACHING_PARAMETERS).status = "ATTR_VALUE_STATUS_FAILURE";
             world.on(CACHING_PARAMETERS).failureReason = "ATTR_VALUE_OPERATION_FAILURE_REASON_BUSY";
         },
         CACHING_PARAMETERS + " ATTR_NAME_CACHE_WRITE_POLICY=WB/8",
         {"ERROR: (2887) Unable to modify the Caching VolumeATTR_VALUE_OPERATION_FAILURE_REASON_BUSY"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        world.controllers.push_back(threeArrays());
        row.setUp(world);
        std::vector<std::string> body = {"Array= A", "CachingLogicalDrive= 1"};
        body.insert(body.end(), row.changes.begin(), row.changes.end());
        ExtraCommands extra;
        const Ran ran = reconfigure(world, body, [&](ScriptCommandTable& table) {
            if (!row.policy.empty())
                extra.insert(table, 5, CommandType::CACHE_WRITE_POLICY, SCOPE_LOGICAL_DRIVE, row.policy, 60);
        });
        EXPECT_EQ(ran.entries, row.entries);
        std::vector<std::string> expected;
        if (!row.sent.empty()) {
            const std::string operation = row.sent.substr(0, row.sent.find(' '));
            expected.push_back(operation + " " + logicalDriveId(world, 0) + row.sent.substr(operation.size()));
        }
        EXPECT_EQ(ran.performs, expected);
    }
}

TEST(CachingLogicalDrive, CachingParametersOnADataDriveAreRefusedAndTheRestApplied)
{
    World world;
    world.controllers.push_back(threeArrays());
    extensionUpTo200MiB(world);
    ExtraCommands extra;
    const Ran ran = reconfigure(world, {"Array= A", "LogicalDrive= 1", "Size= 150"}, [&](ScriptCommandTable& table) {
        extra.insert(table, 5, CommandType::CACHE_WRITE_POLICY, SCOPE_LOGICAL_DRIVE, "WB", 60);
    });
    EXPECT_EQ(ran.entries,
              std::vector<std::string>{"ERROR: (3047) Caching Volume parameters are not valid for a data Volume"});
    EXPECT_EQ(operationsOf(ran.performs), std::vector<std::string>{EXTEND});
}

// A read operation of the drive's class: the program's logical drives can be read,
// and only writes are listed among a device's offered operations.
class ReadLogicalDriveInfo : public Core::DeviceOperation {
public:
    ReadLogicalDriveInfo() : Core::DeviceOperation(0) {}
    Common::string getName() const override { return "OPERATION_READ_LOGICAL_DRIVE_INFO"; }
    int getKind() const override { return 0; }
};

void logicalDrivesAreReadable()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    DeviceOperationRegistry<Schema::LogicalDrive>::classOperations().push_back(
        Common::shared_ptr<Core::DeviceOperation>(new ReadLogicalDriveInfo()));
}

TEST(ArrayAccelerator, EnablesOrDisablesTheDrivesCacheOnTheController)
{
    logicalDrivesAreReadable();
    struct Row {
        const char* name;
        const char* setting;
        std::function<void(World&)> setUp;
        std::string sentAction;  // empty: nothing sent
        std::vector<std::string> entries;
    };
    const auto none = [](World&) {};
    const Row rows[] = {
        {"Enable", "ArrayAccelerator= Enable", none, "1", {}},
        {"Disable", "ArrayAccelerator= Disable", none, "4", {}},
        {"FailsWithoutReason",
         "ArrayAccelerator= Enable",
         [](World& world) { world.on(ACCELERATOR).status = "ATTR_VALUE_STATUS_FAILURE"; },
         "1",
         {"ERROR: (3002) Command Failed, Set Array Accelerator, Logical Drive = 0"}},
        {"FailsWithReason",
         "ArrayAccelerator= Disable",
         [](World& world) {
             world.on(ACCELERATOR).status = "ATTR_VALUE_STATUS_FAILURE";
             world.on(ACCELERATOR).failureReason = "ATTR_VALUE_OPERATION_FAILURE_REASON_NO_CACHE";
         },
         "4",
         {"ERROR: (3002) Command Failed, Set Array Accelerator, Logical Drive = 0, "
          "ATTR_VALUE_OPERATION_FAILURE_REASON_NO_CACHE"}},
        {"MissingEnable",
         "ArrayAccelerator= Enable",
         [](World& world) { world.on(ACCELERATOR).exists = false; },
         "",
         {"Warning: (4006) Unable to set the Cache Module for this volume. The Cache Module may be missing or have a "
          "bad status, or the controller may not support a cache, Logical Drive = 0"}},
        {"MissingDisable",
         "ArrayAccelerator= Disable",
         [](World& world) { world.on(ACCELERATOR).exists = false; },
         "",
         {}},
        {"RefusedEnable",
         "ArrayAccelerator= Enable",
         [](World& world) {
             world.on(ACCELERATOR).unavailable = true;
             world.on(ACCELERATOR).unavailableReason = "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE";
         },
         "",
         {"Warning: (4006) Unable to set the Cache Module for this volume. The Cache Module may be missing or "
          "have a bad status, or the controller may not support a cache, Logical Drive = 0"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        world.controllers.push_back(threeArrays());
        row.setUp(world);
        const Ran ran = reconfigure(world, {"Array= A", "LogicalDrive= 1", row.setting});
        EXPECT_EQ(ran.entries, row.entries);
        const ActioneerDevice controller = *world.root()->childrenBegin();
        EXPECT_EQ(ran.performs, row.sentAction.empty()
                                    ? std::vector<std::string>()
                                    : std::vector<std::string>{ACCELERATOR + " " + uniqueId(controller) +
                                                               " ATTR_NAME_UNIQUE_ID=" + logicalDriveId(world, 0) +
                                                               "/" + row.sentAction});
    }
}

TEST(ArrayAccelerator, ValueOtherThanEnabledOrDisabledIsRefused)
{
    logicalDrivesAreReadable();
    World world;
    world.controllers.push_back(threeArrays());
    Bound<> bound(world, script({}));
    const ActioneerDevice drive = findDevice(world, "ATTR_VALUE_TYPE_LOGICAL_DRIVE", "ATTR_NAME_DRIVE_NUMBER", "0");
    EXPECT_FALSE(bound.actioneer.setArrayAccelerator(bound.section()->device(), drive,
                                                     "ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_IO_BYPASS"));
    EXPECT_EQ(bound.entries(), std::vector<std::string>{"ERROR: (3000) Invalid Option, Invalid array accelerator "
                                                        "argument."});
    EXPECT_EQ(world.performs(), std::vector<std::string>());
}

TEST(ReconfigureHelpers, Counts)
{
    World world;
    world.controllers.push_back(threeArrays());
    const ActioneerDevice arrayA = findDevice(world, "ATTR_VALUE_TYPE_ARRAY", "ATTR_NAME_ARRAY_LABEL", "A");
    EXPECT_EQ(countLogicalDrives(arrayA), 2);
    EXPECT_EQ(countLogicalDrives(ActioneerDevice()), 0);

    Common::string text("kept");
    EXPECT_FALSE(getAttributeString(ActioneerDevice(), "ATTR_NAME_ARRAY_LABEL", text));
    EXPECT_EQ(std::string(text.c_str()), "kept");
    EXPECT_FALSE(getAttributeString(arrayA, "ATTR_NAME_NOT_THERE", text));
    EXPECT_EQ(std::string(text.c_str()), "");
    EXPECT_TRUE(getAttributeString(arrayA, "ATTR_NAME_ARRAY_LABEL", text));
    EXPECT_EQ(std::string(text.c_str()), "A");
}

}  // namespace

}  // namespace reconfigure_test
