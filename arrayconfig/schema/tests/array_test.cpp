// The array: matching by data drives, what a rediscovered twin hands over
// (the staged mark too), the spare-mode attribute and the logical-drive map
// setters.
#include "schema/array.h"

#include <gtest/gtest.h>

#include <string>

#include "interface/storage_mod/array.h"
#include "schema/stage_mark.h"
#include "testing/schema_tree.h"

namespace array_test {

namespace {

using namespace SchemaTree;

// The cast to a reference throws std::bad_cast when the device is not an Array, so a wrong device
// ends the test instead of being read through a null pointer. The result stays usable only while
// something still owns the device.
Schema::Array& of(const Ptr& device)
{
    return dynamic_cast<Schema::Array&>(*device);
}

TEST(Array, MatchesByDataDrivesNotByNumber)
{
    // The numbers 0 and 5 differ while the data drives agree, which is a match; the next line
    // turns this round, with equal numbers and drive 3 in place of drive 2.
    EXPECT_TRUE(array(0, {1, 2})->isSameDevice(array(5, {1, 2}).get()));
    EXPECT_FALSE(array(0, {1, 2})->isSameDevice(array(0, {1, 3}).get()));
    // Two arrays without data drives have equal maps and so match, whatever their numbers.
    EXPECT_TRUE(array(0, {})->isSameDevice(array(1, {}).get()));
}

TEST(Array, ARenumberedTwinMergesAndChangesTheId)
{
    Ptr root = SchemaTree::root();
    Ptr ac = attach(root, controller("k"));
    Ptr existing = attach(ac, array(0, {1, 2}));
    // Marked as deleted beforehand so that the later isDeleted check proves that the merge brings
    // the device back.
    of(existing).setDeleted(true);
    Schema::Array::LogicalDriveRecords records(1);
    records.front().number = 6;
    // Each map of the twin holds a drive number of its own (7, 3, 4 and 5), so a merge that copied
    // one map into another's place would be noticed.
    Ptr twin(new Schema::Array(3, LogicalDriveMap(fixedLimits()), drives({1, 2}), drives({7}), drives({3}),
                               drives({4}), drives({5}), records, 1, 1));
    // False means that no child was added: the twin matched on drives 1 and 2 and was merged into
    // the existing object, which the checks below go on reading.
    EXPECT_FALSE(ac->publishDevice(twin));
    Schema::Array& merged = of(existing);
    EXPECT_EQ(merged.getArrayNumber(), 3);
    // The id is made from the array number, so it follows the merge from A:0 to A:3. An id noted
    // before a rediscovery may therefore no longer name the array.
    EXPECT_EQ(id(existing), "AC:k,A:3");
    EXPECT_FALSE(merged.isDeleted());
    EXPECT_TRUE(merged.getTransientDataDriveMap().isSet(7));
    EXPECT_TRUE(merged.getSpareDriveMap().isSet(3));
    EXPECT_TRUE(merged.getActiveSpareDriveMap().isSet(4));
    EXPECT_TRUE(merged.getFailedDriveMap().isSet(5));
    EXPECT_EQ(merged.getSpareRebuildMode(), 1);
    EXPECT_EQ(merged.getAccelerationMode(), 1);
    ASSERT_EQ(merged.getLogicalDriveRecords().size(), 1u);
    EXPECT_EQ(merged.getLogicalDriveRecords().front().number, 6);
    // The published text has to follow the merged mode as well as the field: mode 1 reads as
    // roaming.
    EXPECT_EQ(std::string(existing->getValueString(Interface::StorageMod::Array::ATTR_NAME_SPARE_REBUILD_MODE).c_str()),
              Interface::StorageMod::Array::ATTR_VALUE_SPARE_REBUILD_MODE_ROAMING);
}

// The mark of a staged controller lives as long as its object: while it does,
// a device at or below the root is on the stage and a read of it is the
// stage's listing; once it ends, nothing is, and no array made below the root
// is left on the cleared stage, where its logical drives would be made in the
// tree alone and never written.
TEST(StageMark, MarksTheStageForItsLifetimeAndTakesItsArraysOffTheStage)
{
    Ptr root = SchemaTree::root();
    Ptr staged = attach(root, controller("staged"));
    Ptr other = attach(root, controller("other"));
    Ptr array = attach(staged, SchemaTree::array(0, {1, 2}));
    int listings = 0;
    {
        // The callback only counts, so the test can tell a read answered by the stage's listing
        // from one that was not.
        const Schema::StageMark mark(staged, [&listings] { ++listings; });
        EXPECT_TRUE(Schema::StageMark::holds(staged));
        EXPECT_TRUE(Schema::StageMark::holds(array));
        EXPECT_FALSE(Schema::StageMark::holds(other));
        // The array lies below the staged controller, so this runs the callback once; the call for
        // the unrelated controller returns false without running it, which leaves the count at 1.
        EXPECT_TRUE(Schema::StageMark::relist(array));
        EXPECT_FALSE(Schema::StageMark::relist(other));
        EXPECT_EQ(listings, 1);
    }
    EXPECT_FALSE(Schema::StageMark::holds(array));
    EXPECT_FALSE(Schema::StageMark::relist(staged));
    EXPECT_EQ(listings, 1);
}

TEST(Array, SpareRebuildModeAttribute)
{
    struct Row {
        std::int32_t mode;
        const char* expected;  // null: not published
    };
    // Modes 0 and 1 have a text. The values on either side, 2 and -1, must leave the attribute out
    // altogether and not publish some default.
    const Row rows[] = {{0, Interface::StorageMod::Array::ATTR_VALUE_SPARE_REBUILD_MODE_DEDICATED},
                        {1, Interface::StorageMod::Array::ATTR_VALUE_SPARE_REBUILD_MODE_ROAMING},
                        {2, nullptr},
                        {-1, nullptr}};
    for (const Row& row : rows) {
        Ptr a = array(0, {}, row.mode);
        // The array number is published for every row, also where the mode is unknown.
        EXPECT_EQ(std::string(a->getValueString("ATTR_NAME_ARRAY_NUMBER").c_str()), "0");
        if (row.expected == nullptr)
            EXPECT_FALSE(a->hasAttribute(Interface::StorageMod::Array::ATTR_NAME_SPARE_REBUILD_MODE)) << row.mode;
        else
            EXPECT_EQ(
                std::string(a->getValueString(Interface::StorageMod::Array::ATTR_NAME_SPARE_REBUILD_MODE).c_str()),
                row.expected);
    }
}

TEST(Array, LogicalDriveBitsInsideTheMapOnly)
{
    Ptr device = array(0, {});
    Schema::Array& a = of(device);
    const std::uint64_t bits = a.getLogicalDriveMap().byteSize() * 8;
    // The map is 4 bytes long, so 31 is the last valid bit and 32 the first one outside. The steps
    // below rest on that, hence the fatal assertion.
    ASSERT_EQ(bits, 32u);
    a.addLogicalDrive(0);
    a.addLogicalDrive(31);
    // A number past the end is ignored: the count stays 2, for bits 0 and 31.
    a.addLogicalDrive(32);
    EXPECT_TRUE(a.getLogicalDriveMap().isSet(0));
    EXPECT_TRUE(a.getLogicalDriveMap().isSet(31));
    EXPECT_EQ(a.getLogicalDriveMap().count(), 2u);
    a.removeLogicalDrive(0);
    // Removing an outside number does nothing either, so the count drops by one only, for drive 0.
    a.removeLogicalDrive(32);
    EXPECT_EQ(a.getLogicalDriveMap().count(), 1u);
    a.setSpareDriveMap(drives({9, 10}));
    EXPECT_EQ(a.getSpareDriveMap().count(), 2u);
}

TEST(Array, DriveTypeMixingText)
{
    // Values 1 to 3 have texts of their own; 0 and 9, outside that range on both sides, fall back
    // to the text for mixing not allowed.
    EXPECT_EQ(Schema::Array::driveTypeMixingText(1),
              Interface::StorageMod::Array::ATTR_VALUE_DRIVE_TYPE_MIXING_NO_RESTRICTION);
    EXPECT_EQ(Schema::Array::driveTypeMixingText(2),
              Interface::StorageMod::Array::ATTR_VALUE_DRIVE_TYPE_MIXING_SAS_ONLY);
    EXPECT_EQ(Schema::Array::driveTypeMixingText(3),
              Interface::StorageMod::Array::ATTR_VALUE_DRIVE_TYPE_MIXING_SATA_ONLY);
    EXPECT_EQ(Schema::Array::driveTypeMixingText(0),
              Interface::StorageMod::Array::ATTR_VALUE_DRIVE_TYPE_MIXING_NOT_ALLOWED);
    EXPECT_EQ(Schema::Array::driveTypeMixingText(9),
              Interface::StorageMod::Array::ATTR_VALUE_DRIVE_TYPE_MIXING_NOT_ALLOWED);
}

}  // namespace

}  // namespace array_test
