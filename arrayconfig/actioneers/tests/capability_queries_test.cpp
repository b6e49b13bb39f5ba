// Reading capability trees: levels, parity groups, strip sizes, sectors,
// defaults, size ranges, migration and extension.
#include <gtest/gtest.h>

#include "actioneers/capability_queries.h"
#include "actioneers/tests/harness.h"

namespace capability_queries_test {

namespace {

using namespace Harness;

const std::string CREATE = "OPERATION_WRITE_CREATE_LOGICAL_DRIVE";

// RAID 5 with strip 128 (default; sectors 32 default, range 100..900) and
// 256 (no sectors: its first child is the range 10..90); RAID 50 with parity
// groups 2, whose only strip is 64; RAID 10.
CapabilityPtr tree()
{
    CapabilityPtr root(new Core::Capability());
    CapabilityPtr raid = addChild(root, argumentClass("ATTR_NAME_RAID"));
    CapabilityPtr raid5 = addValue(raid, "ATTR_VALUE_RAID_5", true);
    CapabilityPtr stripes = addChild(raid5, argumentClass("ATTR_NAME_STRIPE_SIZE"));
    // The value node comes back from addValue, so the sectors class hangs below strip 128 and not
    // beside it. Queries have to descend in the same order: level, strip size, sectors, range.
    CapabilityPtr sectors = addChild(addValue(stripes, "128", true), argumentClass("ATTR_NAME_SECTORS"));
    addRange(addValue(sectors, "32", true), "ATTR_NAME_USEABLE_BLOCKS", "100", "900");
    addRange(addValue(stripes, "256"), "ATTR_NAME_USEABLE_BLOCKS", "10", "90");
    CapabilityPtr raid50 = addValue(raid, "ATTR_VALUE_RAID_50");
    CapabilityPtr groups = addValue(addChild(raid50, argumentClass("ATTR_NAME_PARITY_GROUP_COUNT")), "2");
    addValue(addChild(groups, argumentClass("ATTR_NAME_STRIPE_SIZE")), "64", true);
    // This second strip class sits on RAID 50 itself and holds no value. Strip 64 can therefore be
    // reached only through the parity-group value 2.
    addChild(raid50, argumentClass("ATTR_NAME_STRIPE_SIZE"));
    addValue(raid, "ATTR_VALUE_RAID_10");
    return root;
}

class CapabilityQueriesTest : public ::testing::Test {
protected:
    // The controller, its array and the capabilities are in place before the array device and its
    // operation are looked up, so each test starts with handles that belong to a finished world.
    void SetUp() override
    {
        world.controllers = {localController("1", "1", 1)};
        world.controllers[0].arrays.push_back({0, {0}, {}, "", {{0, "V", {}, {}}}, {}});
        // Each call builds a new tree, so no query can see nodes that another one was given.
        world.on(CREATE).capabilities = [](const DevicePtr&) { return tree(); };
        world.on("OPERATION_WRITE_MIGRATE_LOGICAL_DRIVE").capabilities = [](const DevicePtr&) { return tree(); };
        array = world.device("AC:1,A:0");
        op = array->getOperation(CREATE.c_str());
    }

    // Declared first and so destroyed last, after the device and the operation that were obtained
    // from it.
    World world;
    DevicePtr array;
    OperationPointer op;
};

TEST_F(CapabilityQueriesTest, CreationQueries)
{
    EXPECT_TRUE(isRaidSupported(array, op, "ATTR_VALUE_RAID_5"));
    EXPECT_FALSE(isRaidSupported(array, op, "ATTR_VALUE_RAID_6"));
    // An empty operation pointer is a permitted argument and means that nothing is supported.
    EXPECT_FALSE(isRaidSupported(array, OperationPointer(), "ATTR_VALUE_RAID_5"));
    EXPECT_EQ(getDefaultRaid(array, op), "ATTR_VALUE_RAID_5");

    // RAID 5 has no parity-group class, and then a count of "1" is accepted while an empty count
    // is not. RAID 50 has the class, so its count must be among the listed values.
    EXPECT_TRUE(isParityGroupCountSupported(array, op, "ATTR_VALUE_RAID_5", "1"));
    EXPECT_FALSE(isParityGroupCountSupported(array, op, "ATTR_VALUE_RAID_5", ""));
    EXPECT_TRUE(isParityGroupCountSupported(array, op, "ATTR_VALUE_RAID_50", "2"));
    EXPECT_FALSE(isParityGroupCountSupported(array, op, "ATTR_VALUE_RAID_50", "3"));

    EXPECT_TRUE(isStripeSizeSupported(array, op, "ATTR_VALUE_RAID_5", "1", "256"));
    // A matching parity-group node is the only place its strip sizes are sought.
    EXPECT_TRUE(isStripeSizeSupported(array, op, "ATTR_VALUE_RAID_50", "2", "64"));
    EXPECT_FALSE(isStripeSizeSupported(array, op, "ATTR_VALUE_RAID_50", "2", "128"));
    EXPECT_EQ(getDefaultStripeSize(array, op, "ATTR_VALUE_RAID_5", "1"), "128");
    EXPECT_EQ(getDefaultStripeSize(array, op, "ATTR_VALUE_RAID_50", "2"), "64");
    EXPECT_EQ(getDefaultStripeSize(array, op, "ATTR_VALUE_RAID_6", "1"), "");

    EXPECT_TRUE(isSectorsSupported(array, op, "ATTR_VALUE_RAID_5", "1", "128", "32"));
    EXPECT_FALSE(isSectorsSupported(array, op, "ATTR_VALUE_RAID_5", "1", "128", "63"));
    EXPECT_EQ(getDefaultSectors(array, op, "ATTR_VALUE_RAID_5", "1", "128"), "32");

    // The seeds tell an output left alone from one that was cleared: an unlisted level must leave
    // both strings as they were.
    std::string minimum = "kept";
    std::string maximum = "kept";
    getSizeRange(array, op, "ATTR_VALUE_RAID_6", "1", "128", "32", minimum, maximum);
    EXPECT_EQ(minimum + maximum, "keptkept");
    getSizeRange(array, op, "ATTR_VALUE_RAID_5", "1", "128", "32", minimum, maximum);
    EXPECT_EQ(minimum + "-" + maximum, "100-900");
    // A sectors value without a node: the range is the strip node's first child.
    getSizeRange(array, op, "ATTR_VALUE_RAID_5", "1", "256", "63", minimum, maximum);
    EXPECT_EQ(minimum + "-" + maximum, "10-90");

    // The level is rewritten in place, because the tree lists RAID 10 and has no RAID 1.
    std::string raid = "ATTR_VALUE_RAID_1";
    substituteRaid10ForRaid1(array, op, raid);
    EXPECT_EQ(raid, "ATTR_VALUE_RAID_10");
}

TEST_F(CapabilityQueriesTest, MigrationAndExtensionQueries)
{
    const DevicePtr drive = world.device("AC:1,LD:0");
    ASSERT_TRUE(drive);
    const OperationPointer migrate = drive->getOperation("OPERATION_WRITE_MIGRATE_LOGICAL_DRIVE");
    std::string groups;
    EXPECT_TRUE(isMigrateParityGroupCountValid(drive, migrate, "ATTR_VALUE_RAID_5", groups));
    EXPECT_TRUE(isMigrateParityGroupCountValid(drive, migrate, "ATTR_VALUE_RAID_50", groups));
    EXPECT_EQ(groups, "2");
    // The count goes in empty and comes back as "2": the strip query settles the parity groups
    // itself and then finds 64 below them.
    std::string none;
    EXPECT_TRUE(isMigrateStripeSizeSupported(drive, migrate, "ATTR_VALUE_RAID_50", none, "64"));
    EXPECT_EQ(none, "2");
    EXPECT_FALSE(isMigrateRaidSupported(drive, OperationPointer(), "ATTR_VALUE_RAID_5"));

    EXPECT_EQ(getMaxExtendBlocks(drive), "");
    // The drive handle was obtained before this range was set and still reports it, so the
    // capabilities are read at the time of the query. The range sits directly on the root here,
    // with no RAID level above it.
    world.on("OPERATION_WRITE_EXTEND_LOGICAL_DRIVE").capabilities = [](const DevicePtr&) {
        CapabilityPtr root(new Core::Capability());
        addRange(root, "ATTR_NAME_USEABLE_BLOCKS", "1", "123456");
        return root;
    };
    EXPECT_EQ(getMaxExtendBlocks(drive), "123456");
    world.on("OPERATION_WRITE_EXTEND_LOGICAL_DRIVE").exists = false;
    // Once the operation has been taken away, the world is discovered again and the drive looked
    // up anew; the answer is then an empty string, as it was before a range existed.
    world.rediscover();
    EXPECT_EQ(getMaxExtendBlocks(world.device("AC:1,LD:0")), "");
}

}  // namespace

}  // namespace capability_queries_test
