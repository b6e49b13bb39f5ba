// Surface status -> parity-initialisation and surface-scan attributes of a
// logical drive. Percentages are worked out by hand.
#include <gtest/gtest.h>

#include "core/attributes.h"
#include "interface/storage_mod/logical_drive.h"
#include "reads/logical_drive_information_read.h"
#include "reads/tests/logical_drive_tree.h"
#include "schema/array.h"
#include "schema/logical_drive.h"

namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace logical_drive_surface_attributes_test {

namespace {

using LogicalDriveTree::Expectations;
using LogicalDriveTree::Tree;
using Operations::ReadLogicalDriveInfo;

// Publishes one text attribute straight onto the device. The tests use it before calling
// publishSurfaceStatus, because the outcome depends on attributes already on the drive, such as
// its RAID level and status.
void set(Core::Device& device, const char* name, const char* value)
{
    device.publishAttribute(Core::AttributePair(name, Core::AttributeValue(value)));
}

// Builds a reply in which only the given drive's entries are filled. Flag bytes lie one apart and
// counters four apart, so drive 3 has its flags at 1233, pass time at 282, pass count at 410 and
// reassigned blocks at 602. Keep the drive number below 32: 270 + 4 * 32 is 398, where the pass
// counts begin.
Common::copy_ptr<SURFACE_STATUS> surfaceFor(std::uint16_t drive, std::uint8_t flags)
{
    Common::copy_ptr<SURFACE_STATUS> surface(1, false, 1536);
    auto* bytes = reinterpret_cast<unsigned char*>(surface.get());
    bytes[1230 + drive] = flags;
    bytes[270 + 4 * drive] = 11;  // pass time
    bytes[398 + 4 * drive] = 22;  // pass count
    bytes[590 + 4 * drive] = 33;  // blocks reassigned
    // Names drive 7 as the one the completion percentage belongs to. A test on drive 3 must
    // therefore see no percentage, while one on drive 7 sees 40.
    surface->wCurrentVolume = 7;
    surface->bInitializationPercentageComplete = 40;
    return surface;
}

// Each row lists just the attributes it cares about, so an attribute missing from a row is not
// checked at all.
TEST(LogicalDriveSurfaceStatus, FlagsGiveParityStatusAndErrors)
{
    struct Row {
        const char* name;
        std::uint8_t flags;
        Expectations expected;
    };
    // With bit 2 set, the rows expect bit 0 to mean completed (0x05), bit 1 failed (0x06), bit 7
    // in progress (0x84) and none of these not started (0x04). With bit 2 clear, as in 0x00, the
    // status is in progress. Bit 4 reports an error in the previous pass and bit 5 one in the
    // current pass, so 0x31 has both and 0x05 has neither.
    const Row rows[] = {
        {"completed",
         0x05,
         {{StorageLogicalDrive::ATTR_NAME_PARITY_INITIALIZATION_STATUS,
           StorageLogicalDrive::ATTR_VALUE_PARITY_INITIALIZATION_STATUS_COMPLETED},
          {StorageLogicalDrive::ATTR_NAME_SURFACE_ANALYSIS_UNCORRECTED_ERROR, ""},
          {StorageLogicalDrive::ATTR_NAME_SURFACE_ANALYSIS_PASS_TIME, "11"},
          {StorageLogicalDrive::ATTR_NAME_SURFACE_ANALYSIS_PASS_COUNT, "22"},
          {StorageLogicalDrive::ATTR_NAME_SURFACE_ANALYSIS_BLOCKS_REASSIGNED, "33"}}},
        {"not started",
         0x04,
         {{StorageLogicalDrive::ATTR_NAME_PARITY_INITIALIZATION_STATUS,
           StorageLogicalDrive::ATTR_VALUE_PARITY_INITIALIZATION_STATUS_NOT_STARTED}}},
        {"running, no percentages",
         0x84,
         {{StorageLogicalDrive::ATTR_NAME_PARITY_INITIALIZATION_STATUS,
           StorageLogicalDrive::ATTR_VALUE_PARITY_INITIALIZATION_STATUS_IN_PROGRESS},
          {StorageLogicalDrive::ATTR_NAME_PARITY_INITIALIZATION_PERCENTAGE, ""}}},
        {"failed",
         0x06,
         {{StorageLogicalDrive::ATTR_NAME_PARITY_INITIALIZATION_STATUS,
           StorageLogicalDrive::ATTR_VALUE_PARITY_INITIALIZATION_STATUS_FAILED}}},
        {"errors in both passes",
         0x31,
         {{StorageLogicalDrive::ATTR_NAME_SURFACE_ANALYSIS_UNCORRECTED_ERROR,
           StorageLogicalDrive::ATTR_VALUE_SURFACE_ANALYSIS_UNCORRECTED_ERROR_BOTH_PASSES}}},
        {"error in the current pass",
         0x21,
         {{StorageLogicalDrive::ATTR_NAME_SURFACE_ANALYSIS_UNCORRECTED_ERROR,
           StorageLogicalDrive::ATTR_VALUE_SURFACE_ANALYSIS_UNCORRECTED_ERROR_CURRENT_PASS}}},
        {"error in the previous pass",
         0x11,
         {{StorageLogicalDrive::ATTR_NAME_SURFACE_ANALYSIS_UNCORRECTED_ERROR,
           StorageLogicalDrive::ATTR_VALUE_SURFACE_ANALYSIS_UNCORRECTED_ERROR_PREVIOUS_PASS}}},
        {"another drive being initialised",
         0x00,
         {{StorageLogicalDrive::ATTR_NAME_PARITY_INITIALIZATION_STATUS,
           StorageLogicalDrive::ATTR_VALUE_PARITY_INITIALIZATION_STATUS_IN_PROGRESS},
          {StorageLogicalDrive::ATTR_NAME_PARITY_INITIALIZATION_PERCENTAGE, ""}}},
    };
    for (const Row& row : rows) {
        // A new tree for each row keeps attributes of an earlier row from satisfying or spoiling
        // an expectation. The drive is number 3, not the reply's current volume 7, which is why
        // the in-progress rows expect no percentage.
        Tree tree(32, 128, 3);
        set(*tree.drive, StorageLogicalDrive::ATTR_NAME_RAID, StorageLogicalDrive::ATTR_VALUE_RAID_5);
        ReadLogicalDriveInfo::publishSurfaceStatus(tree.get(), surfaceFor(3, row.flags));
        tree.expect(row.expected, row.name);
    }
}

// The flags are 0x05, which gives a RAID 5 drive a completed status and a pass time of 11 in the
// test above. Here both attributes must be absent: for RAID 1 and 10 because of the level alone,
// for RAID 5 because the drive's status is failed.
TEST(LogicalDriveSurfaceStatus, MirrorsAndFailedDrivesLoseTheirSurfaceAttributes)
{
    for (const char* raid : {StorageLogicalDrive::ATTR_VALUE_RAID_1,
                             StorageLogicalDrive::ATTR_VALUE_RAID_10,
                             StorageLogicalDrive::ATTR_VALUE_RAID_5}) {
        // The pass time is preset to "stale" below, so the check passes only if the publisher
        // removes an existing attribute; merely not writing a new one would leave the old text.
        Tree tree(32, 128, 3);
        set(*tree.drive, StorageLogicalDrive::ATTR_NAME_RAID, raid);
        set(*tree.drive, StorageLogicalDrive::ATTR_NAME_SURFACE_ANALYSIS_PASS_TIME, "stale");
        // The std::string makes this a comparison of characters; two plain char pointers would be
        // compared by address.
        if (std::string(raid) == StorageLogicalDrive::ATTR_VALUE_RAID_5)
            set(*tree.drive, StorageLogicalDrive::ATTR_NAME_STATUS, StorageLogicalDrive::ATTR_VALUE_STATUS_FAILED);
        ReadLogicalDriveInfo::publishSurfaceStatus(tree.get(), surfaceFor(3, 0x05));
        tree.expect({{StorageLogicalDrive::ATTR_NAME_SURFACE_ANALYSIS_PASS_TIME, ""},
                     {StorageLogicalDrive::ATTR_NAME_PARITY_INITIALIZATION_STATUS, ""}},
                    raid);
    }
}

// The extent starts at block 1000 and is 1000 blocks long. Drive 0 at 1500 is 50 percent through,
// drive 1 at 1250 is 25 percent through, and drive 2 at 5000 does not count, so the lowest figure,
// 25, is expected.
TEST(LogicalDriveSurfaceStatus, ExtendedPercentageFollowsTheSlowestDataDrive)
{
    // Only the controller of this tree is used. Its own drive is also number 7 but sits directly
    // below the controller, so the test makes another one below an array with known data drives.
    Tree tree(32, 128, 7);
    // Uses the same 32 and 128 limits as the tree's controller, so the drive maps match it in
    // size.
    ConcreteBMICDevice limits(nullptr, false, 32, 128);
    PhysicalDriveMap data(limits);
    for (unsigned index : {0u, 1u, 2u})
        data.set(index);
    const PhysicalDriveMap none(limits);
    Common::shared_ptr<Core::Device> array(new Schema::Array(0, LogicalDriveMap(limits), data, none, none, none, none,
                                                             Schema::Array::LogicalDriveRecords(), 0, 0));
    Common::shared_ptr<Core::Device> drive(new Schema::LogicalDrive(7, "", "", "", "", nullptr, false, ""));
    tree.controller->publishDevice(array);
    array->publishDevice(drive);
    set(*drive, StorageLogicalDrive::ATTR_NAME_RAID, StorageLogicalDrive::ATTR_VALUE_RAID_5);
    set(*drive, StorageLogicalDrive::ATTR_NAME_DATA_OFFSET, "1000");
    set(*drive, StorageLogicalDrive::ATTR_NAME_BLOCKS_PER_DRIVE, "1000");
    // Drive 7 is the reply's current volume, so unlike in the tests on drive 3 the percentage byte
    // applies. Flags 0x00 make the status in progress.
    auto surface = surfaceFor(7, 0x00);
    auto* bytes = reinterpret_cast<unsigned char*>(surface.get());
    const std::uint32_t current[] = {1500, 1250, 5000};  // the last lies outside the extent
    // Stores each position as four bytes, lowest first, at 718, 722 and 726. For example, 1500 is
    // 0x05DC and becomes DC 05 00 00.
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned b = 0; b < 4; ++b)
            bytes[718 + 4 * i + b] = static_cast<unsigned char>(current[i] >> (8 * b));
    // Passes the drive below the array; tree.get() would return the other drive numbered 7.
    ReadLogicalDriveInfo::publishSurfaceStatus(dynamic_cast<Schema::LogicalDrive&>(*drive), surface);
    EXPECT_EQ(std::string(drive->getValueString(StorageLogicalDrive::ATTR_NAME_PARITY_INITIALIZATION_PERCENTAGE)
                      .c_str()),
              "40");
    // Comes from the block positions, (1250 - 1000) / 1000, and not from the reply's percentage
    // byte, which gives the 40 above. The text carries six decimals.
    EXPECT_EQ(
        std::string(drive
                        ->getValueString(StorageLogicalDrive::ATTR_NAME_PARITY_INITIALIZATION_PERCENTAGE_EXTENDED)
                        .c_str()),
        "25.000000");
    EXPECT_EQ(
        std::string(
            drive->getValueString(StorageLogicalDrive::ATTR_NAME_PARITY_INITIALIZATION_STATUS).c_str()),
        StorageLogicalDrive::ATTR_VALUE_PARITY_INITIALIZATION_STATUS_IN_PROGRESS);
}

}  // namespace

}  // namespace logical_drive_surface_attributes_test
