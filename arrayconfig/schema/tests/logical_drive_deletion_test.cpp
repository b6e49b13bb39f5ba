// Deletion of logical drives against the driver-library stand-in: the
// commands in its log, in order, and its saved state afterwards. Every
// scenario runs in a fresh child process (the library binding is
// process-wide) and builds the device tree the way discovery would.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/attributes.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/logical_drive.h"
#include "schema/array_controller.h"
#include "schema/global_capability_mask.h"
#include "schema/logical_drive.h"
#include "schema/logical_drive_blocks.h"
#include "testing/schema_tree.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace logical_drive_deletion_test {

namespace {

using namespace SchemaTree;
using StandInTest::ChildChecks;

// The stand-in's controller slot1 of logical_drive_deletion.json as
// discovery and the reads would leave it.
struct DeletionTree {
    // The call is qualified because the member hides the function of the same name; line order
    // also matters, since the constructor body attaches the controller to this root.
    Ptr root = SchemaTree::root();
    Ptr controller;
    Ptr arrayA, arrayB, arrayC;
    Ptr drives[5];

    // Builds one controller with three arrays: A holds drives 0, 1 and 2, B holds the cache drive
    // 3, and C holds drive 4, which has no tie to the others. The expected command orders in the
    // tests below follow from this layout.
    DeletionTree()
    {
        controller = attach(root, SchemaTree::controller("slot1", StandInHandles::controller()));
        arrayA = attach(controller, array(0, {0, 1}));
        arrayB = attach(controller, array(1, {2, 3}));
        arrayC = attach(controller, array(2, {4, 5}));
        publish(arrayA, Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE,
                Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_DATA);
        publish(arrayB, Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE,
                Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_CACHE);
        publish(arrayC, Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE,
                Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_DATA);
        // homes and offsets run parallel, with the drive number as index. The offsets of drives 0,
        // 1 and 2 rise with their numbers, so going from the end of array A means 2, 1, 0.
        const Ptr homes[5] = {arrayA, arrayA, arrayA, arrayB, arrayC};
        const char* offsets[5] = {"0", "1000", "2000", "0", "0"};
        for (int n = 0; n < 5; ++n) {
            drives[n] = attach(homes[n], logicalDrive(static_cast<std::uint16_t>(n)));
            publish(drives[n], Interface::StorageMod::LogicalDrive::ATTR_NAME_DATA_OFFSET, offsets[n]);
            // The size fixes where the last block lies: 2000 blocks end at block 1999, the number
            // the block-write checks expect for the backup partition header.
            publish(drives[n], Interface::StorageMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS, "2000");
            publish(drives[n], Interface::StorageMod::LogicalDrive::ATTR_NAME_STATUS,
                    Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK);
        }
        // The cache relationship is recorded on both sides: drive 1 names 3 as its cache LUN and
        // drive 3 names 1 as its primary. Change one side and the other has to follow, because
        // deletions start from either end.
        publish(drives[1], Interface::StorageMod::LogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
                Interface::StorageMod::LogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_PRIMARY_LUN);
        publish(drives[1], Interface::StorageMod::LogicalDrive::ATTR_NAME_CACHE_LUN, "3");
        publish(drives[3], Interface::StorageMod::LogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
                Interface::StorageMod::LogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_CACHE_LUN);
        publish(drives[3], Interface::StorageMod::LogicalDrive::ATTR_NAME_PRIMARY_LUN, "1");
    }
};

enum class Start { DRIVE_0, DRIVE_1, DRIVE_2, ARRAY_A, CONTROLLER };

// The tests fill this by position, so the order of the fields is part of their meaning: {DRIVE_0,
// true, false, true} is forced, keeps the cache LUN and marks drive 0 failed. A new field belongs
// at the end, with a default.
struct Scenario {
    Start start;
    bool forced = true;
    bool dropCacheLun = false;
    bool drive0Failed = false;
    bool expectSuccess = true;
    bool checkBlocksRestored = false;
};

Ptr startOf(const DeletionTree& tree, Start start)
{
    // There is no default label, so a compiler can warn about a Start value without a case.
    // CONTROLLER leaves the switch and takes the return below, which also gives the function a
    // result on that path.
    switch (start) {
    case Start::DRIVE_0:
        return tree.drives[0];
    case Start::DRIVE_1:
        return tree.drives[1];
    case Start::DRIVE_2:
        return tree.drives[2];
    case Start::ARRAY_A:
        return tree.arrayA;
    case Start::CONTROLLER:
        break;
    }
    return tree.controller;
}

// Body of the child process. It does not return to the test: finish() ends it, and the parent
// learns the outcome from EXPECT_CHILD_PASSES and from the log and state files.
[[noreturn]] void runDeletion(Scenario scenario)
{
    // A gtest failure recorded in a child process does not reach the parent's results, so the
    // checks are gathered in this object instead.
    ChildChecks checks;
    DeletionTree tree;
    checks.expect(tree.controller.get() != nullptr && StandInHandles::controller() != nullptr, "stand-in controller");
    // Drive 1 stays marked as a primary but no longer says which LUN caches it. The tree has to be
    // complete first, as its constructor publishes the number.
    if (scenario.dropCacheLun)
        tree.drives[1]->unpublishAttribute(Interface::StorageMod::LogicalDrive::ATTR_NAME_CACHE_LUN);
    if (scenario.drive0Failed)
        publish(tree.drives[0], Interface::StorageMod::LogicalDrive::ATTR_NAME_STATUS,
                Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_FAILED);
    const Core::OperationReturn result =
        Schema::LogicalDrive::deleteLogicalDrive(startOf(tree, scenario.start), nullptr, scenario.forced, false);
    // Compares the outcome with the expected one, so a refused deletion passes here when the
    // scenario asks for a refusal. The status text goes into the message to show why the two
    // differ.
    checks.expect(result.isSuccess() == scenario.expectSuccess,
                  std::string("result ") + result.getValueString("ATTR_NAME_STATUS").c_str());
    if (scenario.checkBlocksRestored) {
        // The reference form of dynamic_cast throws std::bad_cast if the drive is not a
        // BMICDevice, so a wrong tree cannot lead to a read through a bad pointer.
        auto& access = dynamic_cast<BMICDevice&>(*tree.drives[0]);
        Schema::LogicalDriveBlocks::Block block{};
        // One buffer serves the three reads; && keeps its bytes from being judged after a failed
        // read, when they could be left over from the read before. 0x55 0xAA at offsets 510 and
        // 511 is the signature that ends a boot record.
        checks.expect(Schema::LogicalDriveBlocks::readBlock(access, 0, 0, 1, block) && block[510] == 0x55 &&
                          block[511] == 0xAA,
                      "boot record restored");
        // The signature has no terminating null, hence the explicit length of 8. Bytes 8 to 11 of
        // a GPT header hold the revision, little-endian: 1.0 is 00 00 01 00, so byte 10 is 1.
        checks.expect(Schema::LogicalDriveBlocks::readBlock(access, 0, 1, 1, block) &&
                          std::string(reinterpret_cast<const char*>(block.data()), 8) == "EFI PART" && block[10] == 1,
                      "primary partition header restored");
        checks.expect(Schema::LogicalDriveBlocks::readBlock(access, 0, 1999, 1, block) &&
                          std::string(reinterpret_cast<const char*>(block.data()), 8) == "EFI PART",
                      "backup partition header restored");
    }
    checks.finish();
}

// One logged command. The opcode stays text and is compared as such, so "0xC0" has to match the
// log's prefix and letter case; unit and param are parsed from hexadecimal.
struct Command {
    std::string opcode;
    unsigned unit;
    unsigned long param;
};

class LogicalDriveDeletion : public StandInRun {
protected:
    // Sets the environment first so that the child starts with it, waits for the child, then
    // collects its commands from the log. The list is appended to, not cleared, so a test calls
    // this once. An empty faults text means no injected failure; otherwise it is a JSON list of
    // opcodes and the status they return.
    void run(const Scenario& scenario, const std::string& faults = "")
    {
        environment("logical_drive_deletion.json", faults, {{"KRNVXM_STATE", file("state.json")}});
        EXPECT_CHILD_PASSES(runDeletion(scenario));
        for (auto line : logged("control"))
            if (line["code"] == "0x8001")
                m_commands.push_back({line["opcode"], static_cast<unsigned>(std::stoul(line["unit"], nullptr, 16)),
                                      std::stoul(line["param"], nullptr, 16)});
    }

    // Units of the configuration writes, in order.
    std::vector<unsigned> configurationWrites() const
    {
        std::vector<unsigned> units;
        for (const Command& command : m_commands)
            if (command.opcode == "0x51")
                units.push_back(command.unit);
        return units;
    }
    // For opcode 0x30 the param is the block number, so the result shows which blocks of the unit
    // were written, in order and with repeats kept.
    std::vector<unsigned long> blockWrites(unsigned unit) const
    {
        std::vector<unsigned long> blocks;
        for (const Command& command : m_commands)
            if (command.opcode == "0x30" && command.unit == unit)
                blocks.push_back(command.param);
        return blocks;
    }
    std::vector<unsigned long> cacheDestroys() const
    {
        std::vector<unsigned long> params;
        for (const Command& command : m_commands)
            if (command.opcode == "0xC0")
                params.push_back(command.param);
        return params;
    }
    // The stand-in saves only after a change: without a state file the
    // fixture is the state.
    std::string state() const
    {
        const std::string saved = StandInTest::readFile(file("state.json"));
        return saved.empty() ? StandInTest::readFile(StandInTest::fixturePath("logical_drive_deletion.json")) : saved;
    }
    // A plain text search, not a JSON parse: the quotes and the single space after the colon have
    // to match the way both the fixture and the saved state are written.
    bool stateHas(const std::string& text) const { return state().find(text) != std::string::npos; }
    bool labelled(const char* label) const { return stateHas(std::string("\"label\": \"") + label + "\""); }

    std::vector<Command> m_commands;
};

// Drive 2 has no cache relationship, so one configuration write is enough and no cache destroy is
// sent. Array A stays because drives 0 and 1 still live on it.
TEST_F(LogicalDriveDeletion, OneDriveGoesAndNothingElse)
{
    run({Start::DRIVE_2});
    EXPECT_EQ(configurationWrites(), std::vector<unsigned>{2});
    EXPECT_TRUE(cacheDestroys().empty());
    EXPECT_FALSE(labelled("two"));
    for (const char* label : {"zero", "one", "cache", "four"})
        EXPECT_TRUE(labelled(label)) << label;
    EXPECT_TRUE(stateHas("\"id\": \"A\""));
}

class LogicalDriveDeletionOfAnArray : public LogicalDriveDeletion {
protected:
    // destroyParam: destroy type x 65536 + the cache LUN.
    void check(unsigned long destroyParam)
    {
        // The param packs two numbers: 0x00020003 is 2 x 65536 + 3, destroy type 2 for cache LUN
        // 3. Comparing the whole list also proves that the destroy was sent once.
        EXPECT_EQ(cacheDestroys(), std::vector<unsigned long>{destroyParam});
        // The cache LUN, then the primary its cache LUN served, then by
        // data offset from the end.
        EXPECT_EQ(configurationWrites(), (std::vector<unsigned>{3, 1, 2, 0}));
        // The boot record, the primary partition header and the backup header in the last block,
        // 2000 - 1 = 1999. A second set of writes here would mean that the signatures had been put
        // back.
        EXPECT_EQ(blockWrites(0), (std::vector<unsigned long>{0, 1, 1999}));
        EXPECT_TRUE(blockWrites(3).empty()) << "a cache LUN keeps its blocks";
        for (const char* label : {"zero", "one", "two", "cache"})
            EXPECT_FALSE(labelled(label)) << label;
        EXPECT_TRUE(labelled("four"));
        EXPECT_FALSE(stateHas("\"id\": \"A\"")) << "the array went with its last drive";
        // Array B held nothing but the cache drive, so it goes too although the deletion started
        // at array A.
        EXPECT_FALSE(stateHas("\"id\": \"B\""));
        EXPECT_TRUE(stateHas("\"id\": \"C\""));
        EXPECT_TRUE(stateHas("\"lu_caches\": {}")) << "the cache relationship is gone";
    }
};

TEST_F(LogicalDriveDeletionOfAnArray, ForcedGoesLastPlacedFirstWithItsPrimarysCache)
{
    run({Start::ARRAY_A, true});
    check(0x00020003);
}

TEST_F(LogicalDriveDeletionOfAnArray, SafeSendsDestroyTypeThree)
{
    run({Start::ARRAY_A, false});
    check(0x00030003);
}

// Starting at the primary pulls in cache drive 3, which is removed first, but not drives 0 and 2,
// its neighbours on array A.
TEST_F(LogicalDriveDeletion, APrimaryGoesWithItsCacheDriveOnly)
{
    run({Start::DRIVE_1});
    EXPECT_EQ(cacheDestroys(), std::vector<unsigned long>{0x00020003});
    EXPECT_EQ(configurationWrites(), (std::vector<unsigned>{3, 1}));
    EXPECT_FALSE(labelled("one"));
    EXPECT_FALSE(labelled("cache"));
    for (const char* label : {"zero", "two", "four"})
        EXPECT_TRUE(labelled(label)) << label;
}

TEST_F(LogicalDriveDeletion, ClearingTheControllerTakesTheCacheArrayFirst)
{
    run({Start::CONTROLLER});
    EXPECT_EQ(cacheDestroys(), std::vector<unsigned long>{0x00020003}) << "the cache LUN's own relationship";
    // Array B is cleared first, then A from its highest offset (2, 1, 0), then C. Drive 1 is not
    // moved ahead of 2 as it is when array A is deleted, because its cache is already gone by
    // then.
    EXPECT_EQ(configurationWrites(), (std::vector<unsigned>{3, 2, 1, 0, 4}));
    for (const char* label : {"zero", "one", "two", "cache", "four"})
        EXPECT_FALSE(labelled(label)) << label;
}

// The cache array comes first in the clearing, so a failing destroy (0xC0) stops the run before a
// configuration write has been sent, and the five drives keep their labels.
TEST_F(LogicalDriveDeletion, AFailedCacheArrayStopsTheClearingAndIsReported)
{
    Scenario clearing{Start::CONTROLLER};
    clearing.expectSuccess = false;
    run(clearing, R"([{"opcode": "0xC0", "command_status": 4}])");
    EXPECT_TRUE(configurationWrites().empty()) << "no data array is cleared while its cache may still be up";
    for (const char* label : {"zero", "one", "two", "cache", "four"})
        EXPECT_TRUE(labelled(label)) << label;
}

// The fourth value marks drive 0 as failed. Deletion still succeeds and sends its configuration
// write, but skips the signature blocks, neither reading nor writing them.
TEST_F(LogicalDriveDeletion, AnInaccessibleDriveKeepsItsBlocksUntouched)
{
    run({Start::DRIVE_0, true, false, true});
    EXPECT_TRUE(blockWrites(0).empty());
    for (const Command& command : m_commands)
        EXPECT_FALSE(command.opcode == "0x20" && command.unit == 0) << "no block read either";
    EXPECT_EQ(configurationWrites(), std::vector<unsigned>{0});
}

// Unit 0 is a real drive in this tree, so a missing cache LUN must not be taken as number 0. The
// deletion fails before a destroy or a configuration write is sent.
TEST_F(LogicalDriveDeletion, APrimaryWithoutACacheLunIsRefusedNotSentToLunZero)
{
    run({Start::DRIVE_1, true, true, false, false});
    EXPECT_TRUE(cacheDestroys().empty());
    EXPECT_TRUE(configurationWrites().empty());
    EXPECT_TRUE(labelled("one"));
    EXPECT_TRUE(labelled("cache"));
}

TEST_F(LogicalDriveDeletion, ARefusedCacheDestroyLeavesBothDrivesConfigured)
{
    run({Start::DRIVE_1, true, false, false, false}, R"([{"opcode": "0xC0", "command_status": 4}])");
    // The log also holds commands that failed, so the count of one shows that the destroy was
    // tried and not repeated.
    EXPECT_EQ(cacheDestroys().size(), 1u);
    EXPECT_TRUE(configurationWrites().empty());
    EXPECT_TRUE(labelled("one"));
    EXPECT_TRUE(labelled("cache"));
    EXPECT_TRUE(stateHas("\"lu_caches\""));
}

TEST_F(LogicalDriveDeletion, AFailedConfigurationWritePutsTheSignaturesBack)
{
    // The last value makes the child read the three blocks back after the failed 0x51 write. The
    // parent then checks the six block writes in the log: three to retire the signatures, three to
    // restore them.
    run({Start::DRIVE_0, true, false, false, false, true}, R"([{"opcode": "0x51", "command_status": 4}])");
    EXPECT_EQ(configurationWrites(), std::vector<unsigned>{0});
    // Retired, then written back in reverse order.
    EXPECT_EQ(blockWrites(0), (std::vector<unsigned long>{0, 1, 1999, 1999, 1, 0}));
    EXPECT_TRUE(labelled("zero"));
}

// The 0x50 sense comes before the first write, so when it fails there is nothing to undo and
// neither blocks nor configuration are touched.
TEST_F(LogicalDriveDeletion, AFailedSenseTouchesNothing)
{
    run({Start::DRIVE_0, true, false, false, false}, R"([{"opcode": "0x50", "command_status": 4}])");
    EXPECT_TRUE(blockWrites(0).empty());
    EXPECT_TRUE(configurationWrites().empty());
}

TEST(LogicalDriveSort, BubbleOrderByNumericAttribute)
{
    std::vector<Ptr> devices;
    Common::list<Ptr> list;
    for (const char* offset : {"1000", "0", "2000", "x", "30"}) {
        Ptr device = logicalDrive(0);
        publish(device, Interface::StorageMod::LogicalDrive::ATTR_NAME_DATA_OFFSET, offset);
        list.push_back(device);
    }
    Schema::LogicalDrive::sortDevicesByAttribute(list, Interface::StorageMod::LogicalDrive::ATTR_NAME_DATA_OFFSET,
                                                 true);
    std::vector<std::string> order;
    for (const Ptr& device : list)
        order.push_back(device->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_DATA_OFFSET).c_str());
    // "x" reads as 0; equal keys are swapped at every meeting, so "0"
    // passes "x" in the first pass and "x" overtakes it again in the second.
    EXPECT_EQ(order, (std::vector<std::string>{"2000", "1000", "30", "x", "0"}));
    Schema::LogicalDrive::sortDevicesByAttribute(list, Interface::StorageMod::LogicalDrive::ATTR_NAME_DATA_OFFSET,
                                                 false);
    order.clear();
    for (const Ptr& device : list)
        order.push_back(device->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_DATA_OFFSET).c_str());
    // "0" and "x" have the same key, so either may come first in ascending order; the test pins
    // the largest value at the end and leaves the tie open.
    EXPECT_EQ(order.front() == "0" || order.front() == "x", true);
    EXPECT_EQ(order.back(), "2000");
}

}  // namespace

}  // namespace logical_drive_deletion_test
