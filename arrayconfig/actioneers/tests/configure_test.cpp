// The Configure run: arrays named by letter or NEXT, logical drives with their
// numbering, repeat and size rules, the checks against the creation
// operation's capabilities, and what each refusal reports and leaves unsent.
#include <gtest/gtest.h>

#include "actioneers/configure.h"
#include "actioneers/tests/harness.h"

namespace configure_test {

namespace {

using Harness::Script;
using Harness::World;

const std::string CREATE_ARRAY = "OPERATION_WRITE_CREATE_ARRAY";
const std::string CREATE_DRIVE = "OPERATION_WRITE_CREATE_LOGICAL_DRIVE";
const std::string DELETE_ARRAY = "OPERATION_WRITE_DELETE_ARRAY";
const std::string SPARES = "OPERATION_WRITE_MANAGE_SPARE_DRIVE";
// Ends every entry about the controller in slot 1. The tab is part of the expected text, which is
// compared in full.
const std::string CONTEXT = "\tController VXW ATTR_VALUE_CONTROLLER_NAME_TEST, SLOT 1";
// Blocks of the offered range below RAID 5 / 128 / 32.
const std::string MAXIMUM_BLOCKS = "4096000";

// RAID 0 (default) and 5 with strip sizes 128 (default) and 256 blocks,
// sectors 32 (default) and 63, and a size range; RAID 50 with two parity
// groups; RAID 10; the array accelerator; rapid parity initialisation for
// RAID 5.
Harness::CapabilityPtr creationCapabilities()
{
    using namespace Harness;
    // The tree has no RAID 1 and no RAID 6, which the rows rely on: RAID= 1 has to be turned into
    // RAID 10, and RAID= 6 has to be refused. The offered range of 2048 to 4096000 blocks is 1 to
    // 2000 MB at 2048 blocks each, the limit behind the size refusals further down.
    CapabilityPtr root(new Core::Capability());
    CapabilityPtr raid = addChild(root, argumentClass("ATTR_NAME_RAID"));
    // Takes any parent, so the same strip sizes can hang directly on a level or, for RAID 50, on a
    // parity-group value. Both strip sizes carry both sector counts with the same range, so a
    // choice of geometry does not change the maximum size.
    auto stripes = [](const CapabilityPtr& parent) {
        CapabilityPtr stripe = addChild(parent, argumentClass("ATTR_NAME_STRIPE_SIZE"));
        for (const char* size : {"128", "256"}) {
            // The comparison goes through std::string because comparing two const char pointers
            // would compare addresses and not text.
            CapabilityPtr value = addValue(stripe, size, std::string(size) == "128");
            CapabilityPtr sectors = addChild(value, argumentClass("ATTR_NAME_SECTORS"));
            for (const char* count : {"32", "63"})
                addRange(addValue(sectors, count, std::string(count) == "32"), "ATTR_NAME_USEABLE_BLOCKS", "2048",
                         "4096000");
        }
    };
    stripes(addValue(raid, "ATTR_VALUE_RAID_0", true));
    // The node is kept in a variable because two classes hang on it, the strip sizes and the
    // parity initialisation. No other level has the second one, so RPI= Enable at RAID 0 can only
    // give a warning.
    CapabilityPtr raid5 = addValue(raid, "ATTR_VALUE_RAID_5");
    stripes(raid5);
    addValue(addChild(raid5, argumentClass("ATTR_NAME_PARITY_INITIALIZATION_METHOD")),
             "ATTR_VALUE_PARITY_INITIALIZATION_METHOD_RAPID");
    stripes(addValue(raid, "ATTR_VALUE_RAID_10"));
    CapabilityPtr raid50 = addValue(raid, "ATTR_VALUE_RAID_50");
    // RAID 50 carries its strip sizes below the group count 2 and not on the level, so a request
    // for it cannot be completed without NPG=.
    stripes(addValue(addChild(raid50, argumentClass("ATTR_NAME_PARITY_GROUP_COUNT")), "2"));
    addValue(addChild(root, argumentClass("ATTR_NAME_ARRAY_ACCELERATOR")), "ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED");
    return root;
}

// Slot 1 with four unassigned drives (1I:1:1 to 1I:1:4); with arrays, array A
// on drive 4 (1I:1:5) with logical drive 1.
void prepareWorld(World& world, bool withArray)
{
    // Must run before a row's own preparation, since it replaces the whole controller list and
    // sets the creation capabilities that a row may then change.
    world.controllers = {Harness::localController("1", "1", 4)};
    if (withArray) {
        world.controllers[0].drives.push_back(Harness::driveAt(4, "1I", "1"));
        // Indexes count from zero where a script counts from one or A: array 0 is A, its logical
        // drive 0 is number 1, and drive 4 is bay 5. The next free names in this world are
        // therefore array B and logical drive 2.
        world.controllers[0].arrays.push_back({0, {4}, {}, "", {{0, "VOLUME0", {}, {}}}, {}});
    }
    world.on(CREATE_DRIVE).capabilities = [](const Harness::DevicePtr&) { return creationCapabilities(); };
}

// Runs the lines under a fixed heading for slot 1 and returns the reported entries; the requests
// stay behind in world.log for the caller to compare. A script for another controller has to be
// built by hand.
std::vector<std::string> configure(World& world, const std::vector<std::string>& lines)
{
    std::vector<std::string> script = {"Action= Configure", "Method= Custom", "Controller= Slot 1"};
    script.insert(script.end(), lines.begin(), lines.end());
    Script parsed(script);
    // Reading must succeed even for the rows with bad values, so that a refusal they expect comes
    // from the run and not from the script reader.
    EXPECT_TRUE(parsed.readOk);
    Harness::apply<CConfigActioneer>(world, parsed);
    return parsed.entries();
}

// Builds the complete log line, so the order of the attributes counts as well as their values. The
// modifier follows the way the size was given: a Size= in megabytes expects PER_VOLUME, while
// Size= Max, SizeBlocks= or no size at all expects TOTAL.
std::string createDrive(const std::string& array, const std::string& raid, const std::string& groups,
                        const std::string& stripe, const std::string& sectors, const std::string& blocks,
                        const std::string& count, const std::string& modifier)
{
    return CREATE_DRIVE + " " + array + " ATTR_NAME_RAID=" + raid + "/8 ATTR_NAME_PARITY_GROUP_COUNT=" + groups +
           "/8 ATTR_NAME_STRIPE_SIZE=" + stripe + "/8 ATTR_NAME_SECTORS=" + sectors +
           "/8 ATTR_NAME_USEABLE_BLOCKS=" + blocks + "/8 ATTR_NAME_VOLUMES_TO_CREATE=" + count +
           "/8 ATTR_NAME_AUTO_REENUMERATE=YES/8 ATTR_NAME_ARRAY_ACCELERATOR=ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED/8 "
           "ATTR_NAME_USEABLE_BLOCKS_MODIFIER=ATTR_VALUE_USEABLE_BLOCKS_MODIFIER_" +
           modifier + "/8";
}

// The request to make an array of 1I:1:1 and 1I:1:2. Bays count from one and drive indexes from
// zero, so these are PD:0 and PD:1.
const std::string CREATE_A = CREATE_ARRAY + " AC:1 ATTR_NAME_UNIQUE_ID=AC:1,PD:0/8 ATTR_NAME_UNIQUE_ID=AC:1,PD:1/8";

TEST(ConfigureTest, NewArrayAndLogicalDriveOnAnEmptyController)
{
    World world;
    prepareWorld(world, false);
    EXPECT_EQ(configure(world, {"Array= A", "Drive= 1I:1:1, 1I:1:2", "LogicalDrive= 1", "RAID= 5", "Size= 1000"}),
              std::vector<std::string>{});
    // 1000 MB is asked for as 1000 times 2048 blocks, whatever the
    // creation's geometry makes of them.
    EXPECT_EQ(world.log, (std::vector<std::string>{CREATE_A, createDrive("AC:1,A:0", "ATTR_VALUE_RAID_5", "1", "128",
                                                                          "32", "2048000", "1", "PER_VOLUME")}));
    // The model is checked besides the log, to show that the requests left one array with one
    // logical drive in it. The ASSERT guards the index on the next line.
    ASSERT_EQ(world.controllers[0].arrays.size(), 1u);
    EXPECT_EQ(world.controllers[0].arrays[0].logicalDrives.size(), 1u);
}

// One script and all it should cause. With withArray the world already has array A; prepare may
// stay empty when the standard world will do. The last two lists are compared whole, so an empty
// one demands silence.
struct Row {
    const char* name;
    bool withArray;
    std::vector<std::string> lines;
    std::function<void(World&)> prepare;
    std::vector<std::string> performs;
    std::vector<std::string> entries;
};

void runRows(const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own world, because a run changes the arrays in it as well as the log.
        World world;
        prepareWorld(world, row.withArray);
        // Calling an empty std::function throws std::bad_function_call, and most rows leave this
        // member empty.
        if (row.prepare)
            row.prepare(world);
        // The run has to come before the log is compared, so its entries are held in a variable
        // until then.
        std::vector<std::string> entries = configure(world, row.lines);
        EXPECT_EQ(world.log, row.performs);
        EXPECT_EQ(entries, row.entries);
    }
}

TEST(ConfigureTest, ArrayIdentifiers)
{
    // What a script without RAID level, geometry or size asks for: the default level RAID 0, strip
    // 128, sectors 32, and the whole offered range as one drive.
    const std::string driveOnA = createDrive("AC:1,A:0", "ATTR_VALUE_RAID_0", "1", "128", "32", MAXIMUM_BLOCKS, "1", "TOTAL");
    // The letter is not part of the request, so Array= Next and Array= B are expected to send the
    // same line.
    const std::string createB = CREATE_ARRAY + " AC:1 ATTR_NAME_UNIQUE_ID=AC:1,PD:0/8";
    // An array name is either held already or has to be the next free letter. Array A, once it
    // exists, takes a logical drive, but Drive= or OnlineSpare= beside it would mean making it
    // again and gives 2828. A name that is neither, such as B on an empty controller, 1 or AAA,
    // gives 2827 along with the letter that would be accepted.
    runRows({
        {"ExistingArrayTakesTheDrives", true, {"Array= A", "LogicalDrive= 2"}, {}, {driveOnA}, {}},
        {"ExistingArrayWithDrives", true, {"Array= A", "Drive= 1I:1:1", "LogicalDrive= 2"}, {}, {},
         {"ERROR: (2828) New Array ID already exists, requested Array ID: A" + CONTEXT}},
        {"ExistingArrayWithSpares", true, {"Array= A", "OnlineSpare= 1I:1:1"}, {}, {},
         {"ERROR: (2828) New Array ID already exists, requested Array ID: A" + CONTEXT}},
        {"NotTheNextLetter", false, {"Array= B", "Drive= 1I:1:1"}, {}, {},
         {"ERROR: (2827) New Array ID does not match the next available Array ID,"
          " requested Array ID: B, next available: A" + CONTEXT}},
        {"Number", false, {"Array= 1", "Drive= 1I:1:1"}, {}, {},
         {"ERROR: (2827) New Array ID does not match the next available Array ID,"
          " requested Array ID: 1, next available: A" + CONTEXT}},
        {"ThreeLetters", false, {"Array= AAA", "Drive= 1I:1:1"}, {}, {},
         {"ERROR: (2827) New Array ID does not match the next available Array ID,"
          " requested Array ID: AAA, next available: A" + CONTEXT}},
        {"NextAfterA", true, {"Array= Next", "Drive= 1I:1:1"}, {}, {createB}, {}},
        {"NextLetterAfterA", true, {"Array= B", "Drive= 1I:1:1"}, {}, {createB}, {}},
        // An array the controller holds takes a new logical drive also when
        // no new array could be made.
        {"CreationUnavailableToAnExistingArray", true, {"Array= A", "LogicalDrive= 2"},
         [](World& w) {
             w.on(CREATE_ARRAY).unavailable = true;
             w.on(CREATE_ARRAY).unavailableReason = "ATTR_VALUE_UNAVAILABLE_REASON_UNASSIGNED_DRIVES_FOR_CREATION_NOT_AVAILABLE";
         },
         {driveOnA}, {}},
        {"CreationUnavailable", true, {"Array= B", "Drive= 1I:1:1", "LogicalDrive= 2"},
         [](World& w) {
             // The same state as in the row above, but array B has yet to be made. The unavailable
             // creation now ends the section, and its LogicalDrive= 2 is neither sent nor given an
             // entry of its own.
             w.on(CREATE_ARRAY).unavailable = true;
             w.on(CREATE_ARRAY).unavailableReason = "ATTR_VALUE_UNAVAILABLE_REASON_UNASSIGNED_DRIVES_FOR_CREATION_NOT_AVAILABLE";
         },
         {}, {"ERROR: (2829) Cannot create Array: B. There are no disks available to assign to this array." + CONTEXT}},
        {"CreationNotOffered", false, {"Array= A", "Drive= 1I:1:1"}, [](World& w) { w.on(CREATE_ARRAY).exists = false; },
         {}, {"ERROR: (2829) Cannot create Array: A, Command \"Array= A\" is not available." + CONTEXT}},
        {"CachingArrayNotOffered", false, {"CachingArray= A", "Drive= 1I:1:1"},
         [](World& w) { w.on("OPERATION_WRITE_CREATE_CACHING_ARRAY").exists = false; }, {},
         {"ERROR: (2886) Cannot create Caching Array: A, Command \"CachingArray= A\" is not available." + CONTEXT}},
        {"CreationFails", false, {"Array= A", "Drive= 1I:1:1"},
         [](World& w) { w.on(CREATE_ARRAY).status = "ATTR_VALUE_STATUS_FAILURE"; },
         {CREATE_ARRAY + " AC:1 ATTR_NAME_UNIQUE_ID=AC:1,PD:0/8"}, {"ERROR: (2829) Cannot create Array, Drive = 1I:1:1, status: failure" + CONTEXT}},
        // A creation that reports success and leaves no array is no success;
        // the steps run first on the controller as it is meet it, and
        // nothing is sent.
        {"NewArrayNotFound", false, {"Array= A", "Drive= 1I:1:1", "LogicalDrive= 1"},
         [](World& w) { w.on(CREATE_ARRAY).effect = [](Core::Device&, const Core::DeviceOperation&, Core::OperationReturn&) {}; },
         {},
         {"ERROR: (2829) Cannot create Array, the new array was not found after its creation." + CONTEXT}},
    });
}

TEST(ConfigureTest, DriveSelectionOfNewArrays)
{
    // Listed drives are all judged before the refusal, so one run reports both the unknown 1I:1:9
    // and the repeated 1I:1:1. Drive 1I:1:5 exists but belongs to array A and is refused like an
    // unknown one. A count is held to the unassigned drives: 5 is too many for 4. For Drive= 2 the
    // third drive is enlarged to 5000000 blocks, which puts PD:2 at the head of the request, and
    // PD:3 takes the second place, not PD:0.
    runRows({
        {"NoDrives", false, {"Array= A", "LogicalDrive= 1"}, {}, {},
         {"ERROR: (3019) Cannot create Array - no physical disks specified" + CONTEXT}},
        {"UnknownAndRepeatedDrives", false, {"Array= A", "Drive= 1I:1:9, 1I:1:1, 1I:1:1, 1I:1:2"}, {}, {},
         {"ERROR: (2829) Cannot create Array, Disk Selection Error: Drive \"1I:1:9\" is not valid" + CONTEXT,
          "ERROR: (2829) Cannot create Array, Disk Selection Error: Duplicate drive: 1I:1:1 is listed twice" + CONTEXT}},
        {"DriveOfAnotherArray", true, {"Array= B", "Drive= 1I:1:5"}, {}, {},
         {"ERROR: (2829) Cannot create Array, Disk Selection Error: Drive \"1I:1:5\" is not valid" + CONTEXT}},
        {"WrongShape", false, {"Array= A", "Drive= 1:1"}, {}, {},
         {"ERROR: (2829) Cannot create Array, Disk Selection Error: Drive ID: \"1:1\" is invalid: this controller names a drive port:box:bay, and a list separates drives with \",\"" + CONTEXT}},
        {"TooManyByCount", false, {"Array= A", "Drive= 5"}, {}, {},
         {"ERROR: (2829) Cannot create Array, Disk Selection Error: Too many disks requested" + CONTEXT}},
        {"CountTakesTheLargest", false, {"Array= A", "Drive= 2"},
         [](World& w) { w.controllers[0].drives[2].blocks = 5000000; }, {CREATE_ARRAY + " AC:1 ATTR_NAME_UNIQUE_ID=AC:1,PD:2/8 ATTR_NAME_UNIQUE_ID=AC:1,PD:3/8"}, {}},
    });
}

// Sizes are sent in blocks, 2048 to the megabyte: Size= 500 becomes 1024000. Strip sizes are
// written in kilobytes and sent in blocks, two to the kilobyte: StripSize= 128 goes out as 256,
// and the refusal of 16 names the offered 128 and 256 blocks as 64 and 128.
TEST(ConfigureTest, LogicalDriveRequests)
{
    const std::string onA = "AC:1,A:0";
    // Repeat= 3 sends one request with a count of 3, not three requests. The size is held to the
    // offered 4096000 blocks, or 2000 MB, over all repeated drives: 3000 MB is too large for one,
    // and two of 1500 MB need 3000, so the entry gives 1000 MB as the maximum for each. A setting
    // that is only extra, like rapid parity initialisation at RAID 0, gives a warning and the
    // drive is still made, whereas a level, strip size or size that is not offered sends nothing.
    runRows({
        {"RepeatSendsOneRequestPerVolumeSize", true, {"Array= A", "LogicalDrive= 2", "Repeat= 3", "Size= 500"}, {},
         {createDrive(onA, "ATTR_VALUE_RAID_0", "1", "128", "32", "1024000", "3", "PER_VOLUME")},
         {"Warning: (4004) Using Repeat function, When using \"Repeat=\", the LogicalDrive settings are ignored." +
          CONTEXT}},
        {"MaxSize", true, {"Array= A", "LogicalDrive= 2", "Size= Max"}, {},
         {createDrive(onA, "ATTR_VALUE_RAID_0", "1", "128", "32", MAXIMUM_BLOCKS, "1", "TOTAL")}, {}},
        {"SizeBlocks", true, {"Array= A", "LogicalDrive= 2", "SizeBlocks= 4096"}, {},
         {createDrive(onA, "ATTR_VALUE_RAID_0", "1", "128", "32", "4096", "1", "TOTAL")}, {}},
        {"StripSizeAndSectors", true, {"Array= A", "LogicalDrive= Next", "RAID= 5", "StripSize= 128", "Sectors= 63"}, {},
         {createDrive(onA, "ATTR_VALUE_RAID_5", "1", "256", "63", MAXIMUM_BLOCKS, "1", "TOTAL")}, {}},
        {"Raid1IsSentAsRaid10", true, {"Array= A", "LogicalDrive= 2", "RAID= 1"}, {},
         {createDrive(onA, "ATTR_VALUE_RAID_10", "1", "128", "32", MAXIMUM_BLOCKS, "1", "TOTAL")}, {}},
        {"Raid50WithoutGroups", true, {"Array= A", "LogicalDrive= 2", "RAID= 50"}, {}, {},
         {"ERROR: (3006) Invalid Number of Parity Groups - NPG not specified." + CONTEXT}},
        {"Raid50WithGroups", true, {"Array= A", "LogicalDrive= 2", "RAID= 50", "NPG= 2"}, {},
         {createDrive(onA, "ATTR_VALUE_RAID_50", "2", "128", "32", MAXIMUM_BLOCKS, "1", "TOTAL")}, {}},
        {"RaidNotOffered", true, {"Array= A", "LogicalDrive= 2", "RAID= 6"}, {}, {},
         {"ERROR: (2842) Invalid Raid, Volume: 2, Requested: RAID6, which takes at least 4 drives; the array has 1 drive" +
          CONTEXT}},
        {"StripSizeNotOffered", true, {"Array= A", "LogicalDrive= 2", "StripSize= 16"}, {}, {},
         {"ERROR: (2844) Invalid Strip Size, Volume: 2, Requested: 16, Allowed: 64, 128" + CONTEXT}},
        {"SizeAboveTheRange", true, {"Array= A", "LogicalDrive= 2", "Size= 3000"}, {}, {},
         {"ERROR: (2843) Invalid Size, Volume: 2, Requested: 3000 MB, Maximum: 2000 MB" + CONTEXT}},
        {"RepeatedSizesAboveTheRange", true, {"Array= A", "LogicalDrive= Next", "Repeat= 2", "Size= 1500"}, {}, {},
         {"ERROR: (2843) Invalid Size, Volume: NEXT, Requested: 1500 MB, Maximum: 1000 MB" + CONTEXT}},
        {"TwoSizes", true, {"Array= A", "LogicalDrive= 2", "Size= 10", "SizeBlocks= 4096"}, {}, {},
         {"ERROR: (3012) Cannot specify more than one volume size parameter, SIZE and SIZEBLOCKS were both found." +
          CONTEXT}},
        // A number passed over where the controller holds Logical Drive 1,
        // which the script does not name: the script adds to it, its
        // number is new, and the advice is to number consecutively.
        {"NotTheNextNumber", true, {"Array= A", "LogicalDrive= 3"}, {}, {},
         {"ERROR: (2836) New Logical Drive ID does not match the next available Logical Drive ID. If you are trying "
          "to replicate a configuration that has non-consecutive logical drive numbers, then you must change the "
          "scriptfile so that the logical drive numbers are consecutive. Requested Logical Drive: 3, next available: "
          "2" + CONTEXT}},
        {"NumberExists", true, {"Array= A", "LogicalDrive= 1"}, {}, {},
         {"ERROR: (2837) New Logical Drive ID already exists, requested Logical Drive = 1" + CONTEXT}},
        {"RapidParityInitialization", true, {"Array= A", "LogicalDrive= 2", "RAID= 0", "RPI= Enable"}, {},
         {createDrive(onA, "ATTR_VALUE_RAID_0", "1", "128", "32", MAXIMUM_BLOCKS, "1", "TOTAL")},
         {"Warning: (4010) Rapid Parity Initialization is not available, Logical Drive = 2" + CONTEXT}},
        {"CreationFailsWithReason", true, {"Array= A", "LogicalDrive= 2"},
         [](World& w) {
             // The controller's refusal comes after the request, so the log holds the line and the
             // report explains it. The reason's constant is turned into plain words, "no drives";
             // the next row has no reason, and its entry ends after the volume number.
             w.on(CREATE_DRIVE).status = "ATTR_VALUE_STATUS_FAILURE";
             w.on(CREATE_DRIVE).failureReason = "ATTR_VALUE_OPERATION_FAILURE_REASON_NO_DRIVES";
         },
         {createDrive(onA, "ATTR_VALUE_RAID_0", "1", "128", "32", MAXIMUM_BLOCKS, "1", "TOTAL")},
         {"ERROR: (2838) Cannot create Logical Drive, Volume: 2, no drives" + CONTEXT}},
        {"CreationFailsWithoutReason", true, {"Array= A", "LogicalDrive= 2"},
         [](World& w) { w.on(CREATE_DRIVE).status = "ATTR_VALUE_STATUS_FAILURE"; },
         {createDrive(onA, "ATTR_VALUE_RAID_0", "1", "128", "32", MAXIMUM_BLOCKS, "1", "TOTAL")},
         {"ERROR: (2838) Cannot create Logical Drive, Volume: 2" + CONTEXT}},
        {"CreationUnavailable", true, {"Array= A", "LogicalDrive= 2"},
         [](World& w) {
             // Here the operation says beforehand that it cannot run, so nothing is sent. The
             // entry looks at the array as well: it names Logical Drive 1 as the one that takes
             // all of array A.
             w.on(CREATE_DRIVE).unavailable = true;
             w.on(CREATE_DRIVE).unavailableReason = "ATTR_VALUE_UNAVAILABLE_REASON_SPACE_FOR_CREATION_NOT_AVAILABLE";
         },
         {}, {"ERROR: (2838) Cannot create Logical Drive, Volume: 2. There is no space available on the array. Logical "
              "Drive 1 takes all of array A; a logical drive given Size= MAX takes all its array has left, so one "
              "after it on the same array needs a size of its own." +
              CONTEXT}},
        {"CreationNotOffered", true, {"Array= A", "LogicalDrive= 2"}, [](World& w) { w.on(CREATE_DRIVE).exists = false; },
         {}, {"ERROR: (2838) Cannot create Logical Drive, Volume: 2" + CONTEXT}},
    });
}

// Every number the grammar lets through is checked before anything is sent;
// a bad one gets its keyword's code.
TEST(ConfigureTest, BadNumbersAreRefusedBeforeAnythingIsSent)
{
    // Several values are chosen to turn into a harmless number if they wrapped. 9007199254740992
    // is 2^53, and times 2048 it is 2^64. 2251799813685248 is 2^51, which gives 2^62 blocks and
    // still fits, until Repeat= 4 makes it 2^64. 65536 would be 0 in 16 bits. 4294967298 is 2^32 +
    // 2 and would become the offered group count 2, and 18446744073709551618 is 2^64 + 2 and would
    // become the next free drive number. Each entry repeats the number as text, not a converted
    // value.
    runRows({
        {"NegativeSize", true, {"Array= A", "LogicalDrive= 2", "Size= -5"}, {}, {},
         {"ERROR: (2843) Invalid Size, Volume: 2, Requested: \"-5\"" + CONTEXT}},
        {"WordSize", true, {"Array= A", "LogicalDrive= 2", "Size= ten"}, {}, {},
         {"ERROR: (2843) Invalid Size, Volume: 2, Requested: \"TEN\"" + CONTEXT}},
        {"ZeroSize", true, {"Array= A", "LogicalDrive= 2", "Size= 0"}, {}, {},
         {"ERROR: (2843) Invalid Size, Volume: 2, Requested: \"0\"" + CONTEXT}},
        // 2^64 / 2048 megabytes would wrap to a small block count.
        {"SizeOverflowsInBlocks", true, {"Array= A", "LogicalDrive= 2", "Size= 9007199254740992"}, {}, {},
         {"ERROR: (2843) Invalid Size, Volume: 2, Requested: \"9007199254740992\"" + CONTEXT}},
        {"SizeOverflowsTimesRepeat", true, {"Array= A", "LogicalDrive= Next", "Repeat= 4", "Size= 2251799813685248"}, {},
         {}, {"ERROR: (2843) Invalid Size, Volume: NEXT, Requested: \"2251799813685248\"" + CONTEXT}},
        {"SizeBlocksOverflow", true, {"Array= A", "LogicalDrive= 2", "SizeBlocks= 18446744073709551616"}, {}, {},
         {"ERROR: (2843) Invalid Size, Volume: 2, Requested: \"18446744073709551616\"" + CONTEXT}},
        {"NegativeRepeat", true, {"Array= A", "LogicalDrive= Next", "Repeat= -1"}, {}, {},
         {"ERROR: (4004) Using Repeat function, Repeat = \"-1\" is not a count of logical drives." + CONTEXT}},
        {"HugeRepeat", true, {"Array= A", "LogicalDrive= Next", "Repeat= 65536"}, {}, {},
         {"ERROR: (4004) Using Repeat function, Repeat = \"65536\" is not a count of logical drives." + CONTEXT}},
        {"ParityGroupsOverflow", true, {"Array= A", "LogicalDrive= 2", "RAID= 50", "NPG= 4294967298"}, {}, {},
         {"ERROR: (3006) Invalid Number of Parity Groups, Requested: 4294967298" + CONTEXT}},
        {"LogicalDriveNumberOverflow", true, {"Array= A", "LogicalDrive= 18446744073709551618"}, {}, {},
         {"ERROR: (2836) " + std::string("New Logical Drive ID does not match the next available Logical Drive ID. If "
                                         "you are trying to replicate a configuration that has non-consecutive "
                                         "logical drive numbers, then you must change the scriptfile so that the "
                                         "logical drive numbers are consecutive.") +
          " Requested Logical Drive: 18446744073709551618, next available: 2" + CONTEXT}},
    });
}

TEST(ConfigureTest, RepeatIsHeldToTheControllerMaximum)
{
    const std::string onA = "AC:1,A:0";
    // Gives a preparer that writes the controller's maximum as an attribute. The pointer is copied
    // into the lambda, which suits the string literals passed here, as they live for the whole
    // program.
    auto maximum = [](const char* value) {
        return [value](World& w) { w.controllers[0].privateAttributes["ATTR_NAME_MAX_LOGICAL_VOLUMES"] = value; };
    };
    // Array A already holds one logical drive. Repeat= Max asks for what is left: with a maximum
    // of 1 that is none and the run is refused, and without the attribute the count is still
    // finite, 31. A number is adjusted with a warning instead: 9 against a maximum of 4 is sent as
    // 4, and 0 is sent as 1. With no size given the modifier is TOTAL, so the blocks are those of
    // all drives together.
    runRows({
        {"MaxOnAControllerWithoutMaximum", true, {"Array= A", "LogicalDrive= Next", "Repeat= Max"}, {},
         {createDrive(onA, "ATTR_VALUE_RAID_0", "1", "128", "32", MAXIMUM_BLOCKS, "31", "TOTAL")}, {}},
        {"NumberAboveTheMaximum", true, {"Array= A", "LogicalDrive= Next", "Repeat= 9"}, maximum("4"),
         {createDrive(onA, "ATTR_VALUE_RAID_0", "1", "128", "32", MAXIMUM_BLOCKS, "4", "TOTAL")},
         {"Warning: (4004) Using Repeat function, Repeat is set to the controller maximum number of supported volumes" +
          CONTEXT}},
        {"Zero", true, {"Array= A", "LogicalDrive= Next", "Repeat= 0"}, {},
         {createDrive(onA, "ATTR_VALUE_RAID_0", "1", "128", "32", MAXIMUM_BLOCKS, "1", "TOTAL")},
         {"Warning: (4004) Using Repeat function, Repeat is set to 1" + CONTEXT}},
        // A full controller must not wrap the count around or send a request
        // for no drive.
        {"MaxOnAFullController", true, {"Array= A", "LogicalDrive= Next", "Repeat= Max"}, maximum("1"), {},
         {"ERROR: (2838) Cannot create Logical Drive, Repeat: the controller holds its maximum number of logical "
          "drives." +
          CONTEXT}},
    });
}

TEST(ConfigureTest, AFailedLogicalDriveRemovesOnlyTheArrayMadeForIt)
{
    World world;
    prepareWorld(world, true);
    // Only the creation of the logical drive fails. Array B has been made by then, so the run has
    // something of its own to take back.
    world.on(CREATE_DRIVE).status = "ATTR_VALUE_STATUS_FAILURE";
    configure(world, {"Array= B", "Drive= 1I:1:1", "LogicalDrive= 2"});
    // The three requests are the new array, the refused logical drive and the removal. The ASSERT
    // keeps the index 2 below within the log.
    ASSERT_EQ(world.log.size(), 3u);
    // The removal names A:1, the array B of this run, and not A:0, which was there before.
    EXPECT_EQ(world.log[2], DELETE_ARRAY + " AC:1,A:1");
    EXPECT_EQ(world.controllers[0].arrays.size(), 1u);

    // An existing array that happens to hold no logical drive stays.
    World other;
    prepareWorld(other, true);
    // An array without logical drives looks just like one that was made for a failed drive. The
    // removal must therefore depend on whether this run made the array, not on whether it is
    // empty. With no logical drive left on the controller, the next number is 1 again.
    other.controllers[0].arrays[0].logicalDrives.clear();
    other.on(CREATE_DRIVE).status = "ATTR_VALUE_STATUS_FAILURE";
    configure(other, {"Array= A", "LogicalDrive= 1"});
    ASSERT_EQ(other.log.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix;
    // the rest of the line is covered by other tests.
    EXPECT_EQ(other.log[0].rfind(CREATE_DRIVE, 0), 0u);
    EXPECT_EQ(other.controllers[0].arrays.size(), 1u);
}

TEST(ConfigureTest, FailedArrayRemovalAndCachingDrivesWithoutTheirDataDrive)
{
    World world;
    prepareWorld(world, true);
    world.on(CREATE_DRIVE).status = "ATTR_VALUE_STATUS_FAILURE";
    world.on(DELETE_ARRAY).status = "ATTR_VALUE_STATUS_FAILURE";
    // The failed removal adds its entry after the one for the logical drive and does not replace
    // it, so the reader learns first why the array was to go and then that it is still there.
    EXPECT_EQ(configure(world, {"Array= B", "Drive= 1I:1:1", "LogicalDrive= 2"}),
              (std::vector<std::string>{"ERROR: (2838) Cannot create Logical Drive, Volume: 2" + CONTEXT,
                                        "ERROR: (3005) Cannot delete Array, Array: B" + CONTEXT}));

    // The data drive a caching drive is to serve does not exist: the entry
    // says so, and nothing is asked of the controller.
    World caching;
    prepareWorld(caching, true);
    // Level and size are both given, so the only thing left to refuse is number 7, where the
    // controller holds just Logical Drive 1.
    EXPECT_EQ(configure(caching, {"Array= A", "CachingLogicalDrive= 2", "RAID= 0", "Size= 10",
                                  "CachedLogicalDrive= 7"}),
              (std::vector<std::string>{"ERROR: (2885) Cannot create Caching Logical Drive, Volume: 2, "
                                        "CachedLogicalDrive= 7: the controller holds no Logical Drive 7" +
                                        CONTEXT}));
    EXPECT_TRUE(caching.log.empty());
    World missing;
    prepareWorld(missing, true);
    // A caching drive has no default for its level or its size, unlike an ordinary one. Both
    // omissions are reported in a single run, the size first.
    EXPECT_EQ(configure(missing, {"Array= A", "CachingLogicalDrive= 2"}),
              (std::vector<std::string>{
                  "ERROR: (2843) Invalid Size - Caching volume size must be specified." + CONTEXT,
                  "ERROR: (2842) Invalid Raid - RAID level must be specified for a Caching Volume." + CONTEXT}));
}

TEST(ConfigureTest, AFailureEndsTheRunAndLeavesLaterControllersAlone)
{
    World world;
    prepareWorld(world, false);
    // The second controller has drives of its own and a correct section, so it would have logged a
    // request if the run had reached it.
    world.controllers.push_back(Harness::localController("2", "2", 2));
    // Built directly, because configure() writes a heading for slot 1 only. Array B is wrong on
    // the empty first controller, which fails the run at its first section.
    Script script({"Action= Configure", "Method= Custom", "Controller= Slot 1", "Array= B", "Drive= 1I:1:1",
                   "Controller= Slot 2", "Array= A", "Drive= 1I:1:1"});
    Harness::apply<CConfigActioneer>(world, script);
    EXPECT_TRUE(world.log.empty());
    EXPECT_EQ(script.entries(),
              (std::vector<std::string>{"ERROR: (2827) New Array ID does not match the next available Array ID,"
                                        " requested Array ID: B, next available: A" + CONTEXT}));
}

TEST(ConfigureTest, SparesOfANewArray)
{
    const std::string createOn01 = CREATE_A;
    // Spares are sent on their own after the array exists, since that request is addressed to A:0.
    // A count takes unassigned drives the array left over: after 1I:1:1 and 1I:1:2 it takes PD:2,
    // and 3 is refused because only two are left. OnlineSpareMode= goes into both requests. If the
    // spare request fails, LogicalDrive= 1 is not sent and, unlike after a failed logical drive,
    // the array is not removed. A data drive of another array is refused before anything is sent.
    runRows({
        {"OneSpareByCount", false, {"Array= A", "Drive= 1I:1:1,1I:1:2", "OnlineSpare= 1"}, {},
         {createOn01, SPARES + " AC:1,A:0 ATTR_NAME_UNIQUE_ID=AC:1,PD:2/8"}, {}},
        {"ListedSpareWithMode", false, {"Array= A", "Drive= 1I:1:1,1I:1:2", "OnlineSpare= 1I:1:4", "OnlineSpareMode= Dedicated"}, {},
         {createOn01 + " ATTR_NAME_SPARE_REBUILD_MODE=ATTR_VALUE_SPARE_REBUILD_MODE_DEDICATED/8",
          SPARES + " AC:1,A:0 ATTR_NAME_UNIQUE_ID=AC:1,PD:3/8 ATTR_NAME_SPARE_REBUILD_MODE=ATTR_VALUE_SPARE_REBUILD_MODE_DEDICATED/8"},
         {}},
        // Refused by the steps run first on the controller as it is: nothing
        // is sent.
        {"TooManySpares", false, {"Array= A", "Drive= 1I:1:1,1I:1:2", "OnlineSpare= 3"}, {}, {},
         {"ERROR: (2877) Array: A, OnlineSpare= 3: only 2 drives can be spares" + CONTEXT}},
        // Drives "*" and two spares: the array takes the two largest drives
        // of the interface asked for.
        {"WildcardWithSpareCountKeepsTheDriveType", false,
         {"Array= A", "Drive= *", "DriveType= SATA", "OnlineSpare= 1"},
         [](World& w) {
             // Three of the four drives become SATA, and one is to be the spare, which leaves two
             // for the array. The request names PD:2 before PD:1, and PD:0 remains as the spare.
             for (unsigned i : {0u, 1u, 2u})
                 w.controllers[0].drives[i].interface = "ATTR_VALUE_INTERFACE_SATA";
             // The one drive that is not made SATA becomes 9000000 blocks large, so that a choice
             // by size which forgot DriveType= would show up as PD:3 in the request.
             w.controllers[0].drives[3].blocks = 9000000;
         },
         {CREATE_ARRAY + " AC:1 ATTR_NAME_UNIQUE_ID=AC:1,PD:2/8 ATTR_NAME_UNIQUE_ID=AC:1,PD:1/8",
          SPARES + " AC:1,A:0 ATTR_NAME_UNIQUE_ID=AC:1,PD:0/8"},
         {}},
        {"SpareOperationFails", false, {"Array= A", "Drive= 1I:1:1,1I:1:2", "OnlineSpare= 1I:1:4", "LogicalDrive= 1"},
         [](World& w) { w.on(SPARES).status = "ATTR_VALUE_STATUS_FAILURE"; },
         {createOn01, SPARES + " AC:1,A:0 ATTR_NAME_UNIQUE_ID=AC:1,PD:3/8"},
         {"ERROR: (2831) Cannot change Array Spare" + CONTEXT}},
        {"DataDriveAsSpare", true, {"Array= B", "Drive= 1I:1:1", "OnlineSpare= 1I:1:5"}, {}, {},
         {"ERROR: (2833) Invalid Spare \"1I:1:5\", Drive \"1I:1:5\" is a data drive of another array" + CONTEXT}},
    });
}

// A spare of another array cannot be taken, but must not keep the fitting
// unassigned drives listed after it from being taken.
TEST(ConfigureTest, EverySpareCandidateIsJudgedOnItsOwn)
{
    World world;
    prepareWorld(world, true);
    // Makes PD:0, the first drive a count would meet, a spare of array A. PD:1 is taken by the new
    // array, so the search has to pass over both and arrive at PD:2.
    world.controllers[0].arrays[0].spareDrives = {0};
    configure(world, {"Array= B", "Drive= 1I:1:2", "OnlineSpare= 1"});
    // The two requests are the new array and its spare; no warning or retry for PD:0 reaches the
    // controller.
    ASSERT_EQ(world.log.size(), 2u);
    EXPECT_EQ(world.log[1], SPARES + " AC:1,A:1 ATTR_NAME_UNIQUE_ID=AC:1,PD:2/8");
}

// The section's presentation and path settings reach every drive that one
// REPEAT request makes.
TEST(ConfigureTest, SettingsReachEveryRepeatedDrive)
{
    World world;
    Harness::StorageSystem system;
    system.serial = "BOX1";
    // The system is already in the explicit path mode, so no request to change the mode is
    // expected among the three counted below.
    system.attributes["ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE"] =
        "ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_EXPLICIT";
    // The script finds this system by the name in Controller= WWN 500, while the devices in the
    // log are named after its serial, SS:BOX1.
    system.attributes["ATTR_NAME_NODE_NAME"] = "500";
    Harness::Controller controller = Harness::localController("1", "1");
    // The array starts without logical drives, so the two that are made become LD:0 and LD:1.
    controller.arrays.push_back({0, {0}, {}, "", {}, {}});
    system.controllers.push_back(controller);
    system.drives = {Harness::driveAt(0, "", "1")};
    world.systems.push_back(system);
    world.on(CREATE_DRIVE).capabilities = [](const Harness::DevicePtr&) { return creationCapabilities(); };
    // One request makes both drives, and the path setting then has to be sent once for each.
    // PreferredPath= 2 counts from one and is sent as slot 1.
    Script script({"Action= Configure", "Method= Custom", "Controller= WWN 500", "Array= A", "LogicalDrive= Next",
                   "Repeat= 2", "PreferredPath= 2"});
    Harness::apply<CConfigActioneer>(world, script);
    EXPECT_EQ(script.entries(), std::vector<std::string>{});
    // One creation and two path requests. A setting applied to only the first of the repeated
    // drives would leave the log one line short.
    ASSERT_EQ(world.log.size(), 3u);
    EXPECT_EQ(world.log[1], "OPERATION_WRITE_SET_PREFERRED_PATH SS:BOX1,LD:0 ATTR_NAME_IO_SLOT=1/8");
    EXPECT_EQ(world.log[2], "OPERATION_WRITE_SET_PREFERRED_PATH SS:BOX1,LD:1 ATTR_NAME_IO_SLOT=1/8");
}

}  // namespace

namespace {

// A script that asks for SSP switches it on once its first logical drive
// exists (SSP needs one), with the path mode the script names.
TEST(ConfigureTest, SspIsSwitchedOnAfterTheFirstLogicalDrive)
{
    World world;
    Harness::StorageSystem system;
    system.serial = "BOX1";
    system.attributes["ATTR_NAME_NODE_NAME"] = "500";
    // Starts switched off, so that SSPState= Enable calls for a request. The path mode is left
    // unset here, in contrast to the test before.
    system.attributes["ATTR_NAME_SSP_STATE"] = "ATTR_VALUE_SSP_STATE_DISABLED";
    Harness::Controller controller = Harness::localController("1", "1");
    controller.arrays.push_back({0, {0}, {}, "", {}, {}});
    system.controllers.push_back(controller);
    system.drives = {Harness::driveAt(0, "", "1")};
    world.systems.push_back(system);
    world.on(CREATE_DRIVE).capabilities = [](const Harness::DevicePtr&) { return creationCapabilities(); };
    // The script names the SSP state and the path mode before the array, yet their requests are
    // expected after the creation: the order of sending follows what the controller needs, not the
    // order of the lines.
    Script script({"Action= Configure", "Method= Custom", "Controller= WWN 500", "SSPState= Enable",
                   "PreferredPathMode= Manual", "Array= A", "LogicalDrive= 1"});
    Harness::apply<CConfigActioneer>(world, script);
    EXPECT_EQ(script.entries(), std::vector<std::string>{});
    // At least three, because this test fixes only the order of the first three requests and
    // leaves open whether others follow.
    ASSERT_GE(world.log.size(), 3u);
    EXPECT_EQ(world.log[0].rfind(CREATE_DRIVE + " SS:BOX1,A:0", 0), 0u);
    // The state comes before the path mode. Both are addressed to the whole system, SS:BOX1, and
    // not to the new logical drive.
    EXPECT_EQ(world.log[1], "OPERATION_WRITE_MANAGE_SSP_STATE SS:BOX1 ATTR_NAME_SSP_STATE=ATTR_VALUE_SSP_STATE_ENABLED/8");
    EXPECT_EQ(world.log[2], "OPERATION_WRITE_SET_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE SS:BOX1 "
                            "ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE="
                            "ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_EXPLICIT/8");
    // The model has to hold the new state as well, so the request is shown to have taken effect
    // and not only to have been logged.
    EXPECT_EQ(world.systems[0].attributes["ATTR_NAME_SSP_STATE"], "ATTR_VALUE_SSP_STATE_ENABLED");
}

// A restored count that is not whole cylinders of 8160 blocks (41,943,040:
// 5140 cylinders are 41,942,400, 5141 are 41,950,560), alone on its array
// or with drives after it. A drive after it begins where it ends on each
// drive: at RAID 1 (one data drive) that is its count, so every other count
// moves the drive after it; at RAID 5 over four data drives in strips of
// 512 blocks, whole rows of 2048 blocks, 41,942,400 blocks fill the same
// 10,485,760 blocks of each drive as 41,943,040 and 41,950,560 one row more.
TEST(ConfigureTest, AnUnkeptCountSaysWhatEachCountMakesOfTheDrivesAfterIt)
{
    // The opening shared by all rows. 41943040 lies between 5140 and 5141 cylinders, and the one
    // below, 41942400, is the count named as nearest.
    const std::string asked = ", Volume: 1, Requested: 41943040 blocks, not whole cylinders of 8160 blocks; nearest "
                              "that can be made: 41942400 blocks";
    // Kept apart from the opening because it appears only where the room reaches 41950560 blocks;
    // a room of exactly 41943040 leaves the count above out.
    const std::string above = "; 41950560 blocks, the next count above";
    // Hides the Row of the namespace inside this test; these rows call the text functions directly
    // and need no world or script.
    struct Row {
        const char* name;
        unsigned long long room;
        // Filled as the numbers of the drives that come after, their array's letter, the strip
        // size in blocks and the count of data drives. No numbers means the volume is last on its
        // array; zeros in the last two mean the layout is not known, and the text then says "may
        // move".
        FollowingDrives following;
        std::string detail;
    };
    // At RAID 1 the shifts are plain differences: 41943040 less 41942400 is 640, and 41950560 less
    // 41943040 is 7520. In the row with four data drives, the asked count fills 20480 rows of 2048
    // blocks exactly. The count below still needs all 20480, so nothing moves; the count above
    // needs 20484, and four more rows of 512 blocks on each drive give the 2048 in the text. Since
    // one count keeps the later drives in place there, the text offers no way to give data up.
    const std::vector<Row> rows = {
        {"AloneOnItsArray", 1953492400, {}, asked + above + ", keep every block of the volume"},
        {"AloneWithNoRoomAbove", 41943040, {}, asked},
        {"ADriveAfterItAtRaid1",
         1953492400,
         {{"2"}, "A", 512, 1},
         asked + above +
             "; every count but 41943040 blocks moves Logical Drive 2, which the script makes after it on Array A, "
             "and its data with it: 41942400 blocks by 640 blocks toward the start of each drive, 41950560 blocks by "
             "7520 blocks toward the end of each drive. No run makes Logical Drive 1 with 41943040 blocks, so none "
             "restores this layout exactly. To give that data up, give Logical Drive 1 one of those counts with "
             "SizeBlocks= in place of its size lines: Logical Drive 2 is then made anew after it, and 41942400 "
             "blocks lose the last 640 blocks of Logical Drive 1 as well."},
        {"ADriveAfterItWithNoRoomAbove",
         41943040,
         {{"2"}, "A", 512, 1},
         asked +
             "; every count but 41943040 blocks moves Logical Drive 2, which the script makes after it on Array A, "
             "and its data with it: 41942400 blocks by 640 blocks toward the start of each drive. No run makes "
             "Logical Drive 1 with 41943040 blocks, so none restores this layout exactly. To give that data up, give "
             "Logical Drive 1 one of those counts with SizeBlocks= in place of its size lines: Logical Drive 2 is "
             "then made anew after it, and 41942400 blocks lose the last 640 blocks of Logical Drive 1 as well."},
        {"TwoDrivesAfterItThatTheCountBelowKeepsInPlace",
         1953492400,
         {{"2", "3"}, "B", 512, 4},
         asked + above +
             "; a count other than 41943040 blocks moves Logical Drives 2 and 3, which the script makes after it on "
             "Array B, and their data with them: 41950560 blocks by 2048 blocks toward the end of each drive."},
        {"ADriveAfterItInALayoutNotKnown",
         1953492400,
         {{"2"}, "A", 0, 0},
         asked + above +
             "; a count other than 41943040 blocks may move Logical Drive 2, which the script makes after it on "
             "Array A, and its data with it"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Only the room and the following drives differ between rows. The volume, its count and
        // its 32 sectors stay the same, so each change in the text comes from one of those two.
        UnkeptSizeRefusal refusal;
        refusal.number = "1";
        refusal.blocks = 41943040;
        refusal.sectors = "32";
        refusal.room = row.room;
        refusal.following = row.following;
        EXPECT_EQ(unkeptSizeDetail(refusal), row.detail);
        // Where the controller holds the layout, the detail keeps all but
        // its way to give the data up by a count.
        const std::size_t way = row.detail.find(" To give that data up");
        // In the rows without that sentence find returns npos, and substr(0, npos) is the whole
        // text, so both functions must then agree. Where it is present, all after it is cut off,
        // which requires it to be the last part of the detail.
        EXPECT_EQ(unkeptSizeDetailWithoutCountGivingUp(refusal), row.detail.substr(0, way));
    }
}

}  // namespace

}  // namespace configure_test
