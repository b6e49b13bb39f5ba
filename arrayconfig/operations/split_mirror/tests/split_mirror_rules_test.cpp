// The rules the split-mirror operations decide by, on devices built by hand:
// which two halves make one mirror again, and the order in which the logical
// drives of two arrays pair up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "operations/split_mirror/split_mirror_support.h"
#include "operations/split_mirror/write_join_array.h"
#include "schema/logical_drive.h"
#include "testing/schema_tree.h"

namespace split_mirror_rules_test {

namespace {

using namespace SchemaTree;

// Publishes just the level and the block count, as text, which is what the pair rule is tested on
// here. The number keeps the two halves of a row apart.
Ptr half(std::uint16_t number, const char* raid, const char* blocks)
{
    Ptr drive = logicalDrive(number);
    publish(drive, "ATTR_NAME_RAID", raid);
    publish(drive, "ATTR_NAME_TOTAL_BLOCKS", blocks);
    return drive;
}

// The controller pointer passed is empty, so each verdict comes from levels and sizes alone. RAID
// 1 of 2,000 blocks holds 2,000 / 2 = 1,000 blocks of data and fits RAID 0 of 1,000, but not RAID
// 0 of 2,000.
TEST(SplitMirrorRules, CompatibleHalvesHoldTheSameDataOnce)
{
    struct Row {
        const char* name;
        const char* raidA;
        const char* blocksA;
        const char* raidB;
        const char* blocksB;
        bool compatible;
    };
    // A mirrored side counts every block twice.
    const Row rows[] = {
        {"two RAID 0 of 1,000 blocks", "ATTR_VALUE_RAID_0", "1000", "ATTR_VALUE_RAID_0", "1000", true},
        {"RAID 1 of 2,000 with RAID 0 of 1,000", "ATTR_VALUE_RAID_1", "2000", "ATTR_VALUE_RAID_0", "1000", true},
        {"RAID 0 of 1,000 with RAID 1+0 of 2,000", "ATTR_VALUE_RAID_0", "1000", "ATTR_VALUE_RAID_10", "2000", true},
        {"two RAID 1 are never halves", "ATTR_VALUE_RAID_1", "2000", "ATTR_VALUE_RAID_1", "2000", false},
        {"RAID 0 of different sizes", "ATTR_VALUE_RAID_0", "1000", "ATTR_VALUE_RAID_0", "999", false},
        {"RAID 1 of 2,000 with RAID 0 of 2,000", "ATTR_VALUE_RAID_1", "2000", "ATTR_VALUE_RAID_0", "2000", false},
        {"a RAID 5 side", "ATTR_VALUE_RAID_5", "1000", "ATTR_VALUE_RAID_0", "1000", false},
    };
    // The expectation does not stop the loop, so one run reports each failing row by its name.
    for (const Row& row : rows)
        EXPECT_EQ(Operations::WriteJoinArray::isCompatibleMirrorPair(Ptr(), half(1, row.raidA, row.blocksA),
                                                                     half(2, row.raidB, row.blocksB)),
                  row.compatible)
            << row.name;
}

// The sort key is the data offset, not the drive number. In the ascending row drive 1 lies at 0,
// drive 0 at 514112 and drive 2 at 1028224, which gives the order 1, 0, 2.
TEST(SplitMirrorRules, LogicalDrivesPairUpByDataOffset)
{
    struct Row {
        const char* name;
        std::vector<const char*> offsets;  // of logical drives 0, 1, 2 ... in list order
        std::int32_t descending;
        std::vector<std::uint16_t> order;  // the drive numbers after the sort
    };
    const Row rows[] = {
        {"ascending", {"514112", "0", "1028224"}, 0, {1, 0, 2}},
        {"descending", {"514112", "0", "1028224"}, 1, {2, 0, 1}},
        // Read as 32-bit numbers compared unsigned: -1 is the largest.
        {"a negative text sorts last", {"-1", "7"}, 0, {1, 0}},
        {"one drive stays", {"5"}, 0, {0}},
    };
    for (const Row& row : rows) {
        Common::list<Ptr> drives;
        // A drive's number is its position in the unsorted list, so the numbers read back after
        // the sort show where each drive came from.
        for (std::size_t i = 0; i < row.offsets.size(); ++i) {
            Ptr drive = logicalDrive(static_cast<std::uint16_t>(i));
            publish(drive, "ATTR_NAME_DATA_OFFSET", row.offsets[i]);
            drives.push_back(drive);
        }
        Operations::NumericAttributeOrder order;
        order.attributeName = "ATTR_NAME_DATA_OFFSET";
        order.descending = row.descending;
        // The list is reordered in place between the two iterators. The text -1 becomes 4294967295
        // as an unsigned 32-bit number and so lands behind 7.
        Operations::sortDevicesByNumericAttribute(drives.begin(), drives.end(), order);
        std::vector<std::uint16_t> numbers;
        for (const Ptr& drive : drives)
            numbers.push_back(Schema::LogicalDrive::getDriveNumber(*drive));
        // Comparing whole vectors also catches a drive that the sort lost or doubled.
        EXPECT_EQ(numbers, row.order) << row.name;
    }
}

}  // namespace

}  // namespace split_mirror_rules_test
