// The logical drive: its attributes, matching and id, and the static
// mappers from controller codes to value texts.
#include "schema/logical_drive.h"

#include <gtest/gtest.h>

#include <string>

#include "core/attributes.h"
#include "interface/storage_mod/logical_drive.h"
#include "schema/remote_volume.h"
#include "testing/schema_tree.h"

namespace logical_drive_test {

namespace {

using namespace SchemaTree;
using Schema::LogicalDrive;

// Returns a std::string copy, so that EXPECT_EQ against a literal compares the characters and
// prints both texts on a mismatch.
std::string text(const Ptr& device, const char* name)
{
    return device->getValueString(name).c_str();
}

TEST(LogicalDrive, PublishesItsAttributes)
{
    // Bus, target, LUN and disk get four different letters, so two arguments swapped on the way to
    // their attributes would show up in the checks below.
    Ptr drive(new LogicalDrive(0, "b", "t", "l", "d", nullptr, true, "/dev/x"));
    EXPECT_EQ(type(drive), Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
    EXPECT_EQ(text(drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER), "0");
    EXPECT_EQ(text(drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_VOLUME_BUS_ID), "b");
    EXPECT_EQ(text(drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_VOLUME_TARGET_ID), "t");
    EXPECT_EQ(text(drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_VOLUME_LUN_ID), "l");
    EXPECT_EQ(text(drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_VOLUME_DISK_ID), "d");
    EXPECT_EQ(text(drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_IN_USE_BY_OS),
              Interface::StorageMod::LogicalDrive::ATTR_VALUE_DRIVE_IN_USE_BY_OS_TRUE);
    EXPECT_EQ(text(drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_ACCESS_NAME), "/dev/x");
    EXPECT_TRUE(LogicalDrive::isInUseByOS(*drive));

    // 65535 is the largest 16-bit drive number and has to survive the trip through its text
    // attribute. Without an access name the attribute is absent altogether, not published as an
    // empty text.
    Ptr quiet = logicalDrive(65535);
    EXPECT_FALSE(quiet->hasAttribute(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_ACCESS_NAME));
    EXPECT_FALSE(LogicalDrive::isInUseByOS(*quiet));
    EXPECT_EQ(LogicalDrive::getDriveNumber(*quiet), 65535);
}

// isSameDevice goes by the drive number and ignores the parents, so drive 0 of controller "one"
// matches drive 0 of "two". The id is what tells them apart: it carries the controller but leaves
// out the array, as in "AC:one,LD:0". Code that has to separate drives across controllers needs
// the id.
TEST(LogicalDrive, SameNumberUnderAnotherControllerIsTheSameDeviceWithAnotherId)
{
    Ptr root = SchemaTree::root();
    Ptr a1 = attach(attach(root, controller("one")), array(0, {0}));
    Ptr a2 = attach(attach(root, controller("two")), array(0, {0}));
    Ptr d1 = attach(a1, logicalDrive(0));
    Ptr d2 = attach(a2, logicalDrive(0));
    EXPECT_TRUE(d1->isSameDevice(d2.get()));
    EXPECT_FALSE(d1->isSameDevice(logicalDrive(1).get()));
    EXPECT_EQ(id(d1), "AC:one,LD:0");
    EXPECT_EQ(id(d2), "AC:two,LD:0");
}

TEST(LogicalDrive, DriveNumberText)
{
    struct Row {
        const char* text;  // null: absent
        std::uint16_t expected;
    };
    // Parsing skips leading blanks, stops at the first character that is not a digit ("7abc" gives
    // 7) and yields 0 where there is no number. The result is cut to 16 bits, so "-1" becomes
    // 65535. An absent number therefore looks the same as drive 0.
    const Row rows[] = {{nullptr, 0}, {"", 0}, {"x", 0}, {" 12", 12}, {"7abc", 7}, {"65535", 65535}, {"-1", 65535}};
    for (const Row& row : rows) {
        // An array stands in for the device because a logical drive publishes a number in its
        // constructor, which would leave no way to test the absent case.
        Ptr device = array(0, {});
        if (row.text != nullptr)
            publish(device, Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER, row.text);
        EXPECT_EQ(LogicalDrive::getDriveNumber(*device), row.expected) << (row.text ? row.text : "absent");
    }
}

// Accessibility is decided by the statuses that rule it out: the eight listed here do, while a
// recovering drive and one without a status still count as accessible.
TEST(LogicalDrive, Accessibility)
{
    const char* inaccessible[] = {"ATTR_VALUE_STATUS_FAILED",
                                  "ATTR_VALUE_STATUS_NOT_CONFIGURED",
                                  "ATTR_VALUE_STATUS_WRONG_DRIVE_REPLACED",
                                  "ATTR_VALUE_STATUS_NOT_YET_AVAILABLE",
                                  "ATTR_VALUE_STATUS_DRIVE_IMPROPERLY_CONNECTED",
                                  "ATTR_VALUE_STATUS_EJECTED",
                                  "ATTR_VALUE_STATUS_ERASE_IN_PROGRESS",
                                  "ATTR_VALUE_STATUS_RPI_IN_PROGRESS"};
    for (const char* status : inaccessible) {
        // A fresh drive for each status keeps one round from influencing the next.
        Ptr drive = logicalDrive(0);
        publish(drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_STATUS, status);
        EXPECT_FALSE(LogicalDrive::isAccessible(*drive)) << status;
    }
    Ptr drive = logicalDrive(0);
    EXPECT_TRUE(LogicalDrive::isAccessible(*drive)) << "absent status";
    publish(drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_STATUS, "ATTR_VALUE_STATUS_RECOVERING");
    EXPECT_TRUE(LogicalDrive::isAccessible(*drive));
}

TEST(LogicalDriveTexts, StatusCodes)
{
    struct Row {
        std::uint8_t code;
        std::uint8_t flags;
        const char* expected;
    };
    // Flag bit 0x80 matters when the code is 0: it turns OK into an erase in progress. The other
    // seven bits change nothing (0x7F stays OK), and a failed drive (code 1) stays failed with the
    // bit set. Codes 16, 17, 25 and 255 fall to UNKNOWN.
    const Row rows[] = {
        {0, 0, "ATTR_VALUE_STATUS_OK"},
        {0, 0x80, "ATTR_VALUE_STATUS_ERASE_IN_PROGRESS"},
        {0, 0x7F, "ATTR_VALUE_STATUS_OK"},
        {1, 0x80, "ATTR_VALUE_STATUS_FAILED"},
        {12, 0, "ATTR_VALUE_STATUS_QUEUED_FOR_EXPANSION"},
        {13, 0, "ATTR_VALUE_STATUS_DISABLED_FROM_SCSI_ID_CONFLICT"},
        {15, 0, "ATTR_VALUE_STATUS_ERASE_IN_PROGRESS"},
        {16, 0, "ATTR_VALUE_STATUS_UNKNOWN"},
        {17, 0, "ATTR_VALUE_STATUS_UNKNOWN"},
        {18, 0, "ATTR_VALUE_STATUS_RPI_IN_PROGRESS"},
        {24, 0, "ATTR_VALUE_STATUS_ENCRYPTED_VOLUME_ENCRYPTION_OFF"},
        {25, 0, "ATTR_VALUE_STATUS_UNKNOWN"},
        {255, 0, "ATTR_VALUE_STATUS_UNKNOWN"},
    };
    for (const Row& row : rows) {
        LOGICAL_DRIVE_STATUS status{};
        status.bUnitStatus = row.code;
        status.bUnitFlags = row.flags;
        // The casts to int make the message show numbers; a std::uint8_t would be streamed as a
        // character.
        EXPECT_EQ(LogicalDrive::statusText(status), row.expected) << int(row.code) << "/" << int(row.flags);
    }
}

TEST(LogicalDriveTexts, RaidLevels)
{
    struct Row {
        std::uint8_t faultTolerance, mode;
        std::uint16_t consumed;
        const char* expected;
    };
    // The fault tolerance code alone does not settle the level. Code 2 is RAID 1 with one drive
    // consumed and RAID 10 with two; code 6 in mode 2 is 1ADM with two and 10ADM with three.
    // Combinations without a level, such as code 6 in mode 3 or code 7, give an empty text.
    const Row rows[] = {
        {0, 0, 0, "ATTR_VALUE_RAID_0"},  {1, 0, 1, "ATTR_VALUE_RAID_4"},     {2, 0, 1, "ATTR_VALUE_RAID_1"},
        {2, 0, 2, "ATTR_VALUE_RAID_10"}, {3, 2, 1, "ATTR_VALUE_RAID_5"},     {3, 3, 2, "ATTR_VALUE_RAID_50"},
        {4, 0, 3, "ATTR_VALUE_RAID_51"}, {5, 2, 2, "ATTR_VALUE_RAID_6"},     {5, 7, 4, "ATTR_VALUE_RAID_60"},
        {6, 2, 2, "ATTR_VALUE_RAID_1ADM"}, {6, 2, 3, "ATTR_VALUE_RAID_10ADM"}, {6, 3, 2, ""},
        {7, 2, 1, ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(LogicalDrive::raidLevelText(row.faultTolerance, row.mode, row.consumed), row.expected)
            << int(row.faultTolerance) << "/" << int(row.mode) << "/" << row.consumed;
}

TEST(LogicalDriveTexts, StateListGrowsByOneEachCall)
{
    Ptr drive = logicalDrive(0);
    // Starts from a value of the wrong type: the first call has to replace it with a list instead
    // of failing or keeping it as an element. The second call adds the same text again, so two
    // entries prove that duplicates are kept.
    publish(drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_STATE, "not a list");
    LogicalDrive::publishStateList(*drive, "S1");
    LogicalDrive::publishStateList(*drive, "S1");
    const Core::AttributeValue state = drive->getAttribute(Interface::StorageMod::LogicalDrive::ATTR_NAME_STATE);
    const auto* list = state.getValue().get<Common::list<Core::AttributeValue> >();
    // get() yields null when the value holds another type, so these have to be ASSERTs: they leave
    // the test before the list is dereferenced.
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 2u);
    for (const Core::AttributeValue& value : *list)
        EXPECT_EQ(value.getValue().toString(), "S1");
}

TEST(LogicalDriveTexts, SmallCodeTables)
{
    struct Row {
        Common::string actual;
        const char* expected;
    };
    // Three mappers share one loop because the row stores the finished text, not the code. The
    // codes sit at the edges of the tables: modes 8, 9 and 11 are unknown although 10 between them
    // is known, and the unlisted failure reason 0x80 gives ANY, not an unknown text.
    const Row rows[] = {
        {LogicalDrive::dataDistributionModeText(0), "ATTR_VALUE_DATA_DISTRIBUTION_MODE_OS_MAPPING"},
        {LogicalDrive::dataDistributionModeText(7), "ATTR_VALUE_DATA_DISTRIBUTION_MODE_MULTIPLE_PARITY_GROUP_MAPPING"},
        {LogicalDrive::dataDistributionModeText(8), "ATTR_VALUE_DATA_DISTRIBUTION_MODE_UNKNOWN"},
        {LogicalDrive::dataDistributionModeText(9), "ATTR_VALUE_DATA_DISTRIBUTION_MODE_UNKNOWN"},
        {LogicalDrive::dataDistributionModeText(10),
         "ATTR_VALUE_DATA_DISTRIBUTION_MODE_DUAL_PARITY_GROUP_INTERLEAVE_MAPPING"},
        {LogicalDrive::dataDistributionModeText(11), "ATTR_VALUE_DATA_DISTRIBUTION_MODE_UNKNOWN"},
        {LogicalDrive::expandFailureReasonText(0), "ATTR_VALUE_EXPAND_FAILURE_REASON_SUCCESS"},
        {LogicalDrive::expandFailureReasonText(0x85), "ATTR_VALUE_EXPAND_FAILURE_REASON_FATAL_CACHE_ERROR"},
        {LogicalDrive::expandFailureReasonText(0x80), "ATTR_VALUE_EXPAND_FAILURE_REASON_ANY"},
        {LogicalDrive::transformationCapabilityText(3),
         "ATTR_VALUE_TRANSFORMATION_CAPABILITY_STATUS_NO_RESERVED_SECTORS"},
        {LogicalDrive::transformationCapabilityText(4), "ATTR_VALUE_TRANSFORMATION_CAPABILITY_STATUS_OK"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.actual, row.expected);
}

}  // namespace

}  // namespace logical_drive_test
