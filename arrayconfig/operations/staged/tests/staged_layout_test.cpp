// The staged array model and its layout rules on trees of the real device
// classes: sizes worked out by hand from stripe, level and drive count, the
// order a commit writes changed drives in, the configuration block a staged
// drive produces, and the layouts validation refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "operations/staged/virtual_array.h"
#include "schema/global_capability_mask.h"
#include "schema/logical_drive.h"
#include "testing/schema_tree.h"

namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace staged_layout_test {

namespace {

using namespace SchemaTree;
using Operations::VirtualArray;
using Operations::VirtualArrayFactory;
using Operations::VirtualLogicalDrive;

// A logical drive as the rows describe it, filled by position, so a new field belongs at the end
// or each row shifts. The numbers are published just as given and need not agree with one another.
// Only a staged operation works them out anew.
struct Volume {
    unsigned number;
    const char* raid;
    unsigned stripe;
    std::uint64_t usable;
    std::uint64_t blocksPerDrive;
    std::uint64_t offset;
    // With 32 sectors a cylinder is 255 x 32 = 8,160 blocks. Tests that need exact sizes pass 0
    // here, which turns the rounding of a resize off.
    unsigned sectors = 32;
    // 0 means that the attribute is not published at all, which is a different case for the staged
    // drive than a published count of 0.
    unsigned groups = 0;
};

// Attributes are text, so numbers go in as plain decimal digits and the staged classes parse them
// back.
void publishNumber(const Ptr& device, const char* name, std::uint64_t value)
{
    publish(device, name, std::to_string(value).c_str());
}

// One controller, one array of the given drives with 100,000 blocks per
// drive (100 of them reserved), and its logical drives.
struct Machine {
    Ptr root = SchemaTree::root();
    Ptr controller;
    Ptr array;
    std::vector<Ptr> volumes;

    // The tree is complete when this returns. A VirtualArray reads the attributes only while it is
    // constructed, so a test that needs more of them must publish them between the two steps.
    Machine(std::initializer_list<unsigned> drives, const std::vector<Volume>& list, std::uint64_t cache = 0)
    {
        controller = attach(root, SchemaTree::controller("slot1"));
        // The controller's count is 12 however many drives the array has, so a test can tell
        // whether a staged drive took it from the controller or from the size of its own map.
        publishNumber(controller, Interface::StorageMod::ArrayController::ATTR_NAME_PHYSICAL_DRIVE_COUNT, 12);
        publishNumber(controller, Interface::StorageMod::ArrayController::ATTR_NAME_TRANSFORMATION_CACHE_SIZE, cache);
        array = attach(controller, SchemaTree::array(0, drives));
        // 100,000 less the 100 reserved leaves 99,900 blocks per drive, the limit that the fit
        // check in the validation tests runs into.
        publishNumber(array, Interface::StorageMod::Array::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE, 100000);
        publishNumber(array, Interface::StorageMod::Array::ATTR_NAME_RIS_BLOCKS_PER_PHYSICAL_DRIVE, 100);
        // Drives are attached in the order of the list and not by offset, which lets a test hand
        // them over unsorted.
        for (const Volume& volume : list) {
            Ptr drive = attach(array, logicalDrive(static_cast<std::uint16_t>(volume.number)));
            publishNumber(drive, StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER, volume.number);
            publish(drive, StorageLogicalDrive::ATTR_NAME_RAID, volume.raid);
            publishNumber(drive, StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE, volume.stripe);
            publishNumber(drive, StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS, volume.usable);
            publishNumber(drive, StorageLogicalDrive::ATTR_NAME_BLOCKS_PER_DRIVE, volume.blocksPerDrive);
            publishNumber(drive, StorageLogicalDrive::ATTR_NAME_DATA_OFFSET, volume.offset);
            publishNumber(drive, StorageLogicalDrive::ATTR_NAME_SECTORS, volume.sectors);
            if (volume.groups != 0)
                publishNumber(drive, StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT, volume.groups);
            // Kept in list order, so volumes[0] is the first entry of the list whatever its drive
            // number or offset is.
            volumes.push_back(drive);
        }
    }
};

// Looks a staged drive up by its number, since its position in the list depends on the offsets.
// The reference points into the staged array itself: it shows later changes and must not be used
// once the drive is deleted or the array is gone.
const VirtualLogicalDrive& stagedDrive(VirtualArray& staged, unsigned number)
{
    for (auto drive = staged.logicalDrivesBegin(); drive != staged.logicalDrivesEnd(); ++drive)
        if (drive->m_driveNumber == static_cast<std::int16_t>(number))
            return *drive;
    // A number that is not found gives a drive built from a null device, whose constructor returns
    // before it reads anything. The test then fails on its expected values instead of
    // dereferencing the end of the list.
    static VirtualLogicalDrive none{Ptr()};
    return none;
}

// Reduces the drives to be written to their numbers, in commit order. The flag is handed through
// to the staged array, so the caller reads there whether an order was found for all changed
// drives.
std::vector<int> commitOrder(VirtualArray& staged, bool& complete)
{
    std::vector<int> numbers;
    for (const VirtualLogicalDrive& drive : staged.getChangedLogicalDrives(complete))
        numbers.push_back(drive.m_driveNumber);
    return numbers;
}

// Construction alone must not mark a drive as changed, or a commit would write drives that no
// operation touched.
TEST(StagedModel, BuildsFromTheDevicesSortedByOffsetAndUnchanged)
{
    // Drive 2 comes first in the list but starts at block 256, behind drive 1 at block 0, so the
    // expected order 1, 2 can only come from sorting. Each holds 768 blocks, which is 3 data
    // drives x 256.
    Machine machine({0, 1, 2, 3}, {{2, StorageLogicalDrive::ATTR_VALUE_RAID_5, 128, 768, 256, 256},
                                   {1, StorageLogicalDrive::ATTR_VALUE_RAID_5, 128, 768, 256, 0}});
    VirtualArray staged(machine.array);
    std::vector<int> numbers;
    for (auto drive = staged.logicalDrivesBegin(); drive != staged.logicalDrivesEnd(); ++drive) {
        numbers.push_back(drive->m_driveNumber);
        EXPECT_FALSE(drive->isChanged()) << drive->m_driveNumber;
        EXPECT_EQ(drive->m_driveMap.count(), 4u);
        EXPECT_EQ(drive->m_physicalDriveCount, 12u);
        // No group count and no parity shift were published, so both stay at the defaults of the
        // class.
        EXPECT_EQ(drive->m_parityGroupCount, 0u);
        EXPECT_TRUE(drive->m_parityShift.empty());
    }
    EXPECT_EQ(numbers, (std::vector<int>{1, 2}));
    EXPECT_EQ(staged.usableBlocksPerDrive(), 99900u);
}

// Operations on one array device must share a staged copy, so that a later step sees what an
// earlier one changed. Releasing it throws the staged changes away, because the next copy is read
// from the device again.
TEST(StagedModel, TheFactoryHandsOutOneStagedCopyUntilReleased)
{
    Machine machine({0, 1, 2, 3}, {{0, StorageLogicalDrive::ATTR_VALUE_RAID_5, 128, 768, 256, 0}});
    auto first = VirtualArrayFactory::getVirtualArray(machine.array);
    // 16,320 is two whole cylinders of 8,160 blocks, so the rounding leaves the size as it was
    // asked for.
    first->resizeLogicalDrive(0, 16320);
    auto second = VirtualArrayFactory::getVirtualArray(machine.array);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(stagedDrive(*second, 0).m_usableBlocks, 16320u);
    VirtualArrayFactory::releaseVirtualArray(second);
    auto fresh = VirtualArrayFactory::getVirtualArray(machine.array);
    // The first pointer still owns the released copy, so its memory cannot be reused and a
    // different address proves that a new object was made. The size of 768 then shows that it came
    // from the device.
    EXPECT_NE(fresh.get(), first.get());
    EXPECT_EQ(stagedDrive(*fresh, 0).m_usableBlocks, 768u);
    // The factory's map is static and outlives the test, so the entry is taken out here and not
    // left for the tests that follow.
    VirtualArrayFactory::releaseVirtualArray(fresh);
}

// A resize first rounds the size down to whole cylinders of 255 x sectors blocks and then spreads
// the rounded size over the data drives. With 0 sectors the first step drops out, which leaves the
// stripe arithmetic to be seen alone.
TEST(StagedLayout, ResizeGivesBlocksPerDriveAndRoundsToCylinders)
{
    struct Row {
        const char* name;
        unsigned sectors;
        std::uint64_t requested;
        std::uint64_t usable;
        std::uint64_t blocksPerDrive;
    };
    // RAID 5 on 4 drives: 3 data drives, stripe 128. 1000 blocks are 7 whole
    // stripes, 7 mod 3 = 1: a partly filled row, 3 x 128. 800 blocks are 6
    // stripes, two full rows and 32 blocks: 2 x 128 + 32.
    const Row rows[] = {
        {"partly filled last row", 0, 1000, 1000, 384},
        {"full rows and a remainder", 0, 800, 800, 288},
        {"32 sectors below the boundary", 32, 100000, 97920, 32640},
        {"32 sectors at the boundary", 32, 534765600, 534765600, 178255232},
        {"63 sectors below the boundary", 63, 100000, 96390, 32134},
    };
    for (const Row& row : rows) {
        Machine machine({0, 1, 2, 3},
                        {{0, StorageLogicalDrive::ATTR_VALUE_RAID_5, 128, 768, 256, 0, row.sectors}});
        VirtualArray staged(machine.array);
        staged.resizeLogicalDrive(0, row.requested);
        const VirtualLogicalDrive& drive = stagedDrive(staged, 0);
        EXPECT_EQ(drive.m_usableBlocks, row.usable) << row.name;
        EXPECT_EQ(drive.m_blocksPerDrive, row.blocksPerDrive) << row.name;
    }
}

// The drives start with gaps: blocks 0 to 511 are free, and so are 768 to 2,047. The resize asks
// for the size drive 1 already has, so the packing must not depend on a new size being requested.
TEST(StagedLayout, AnyResizeRepacksFromBlockZero)
{
    Machine machine({0, 1, 2, 3}, {{0, StorageLogicalDrive::ATTR_VALUE_RAID_5, 128, 768, 256, 512},
                                   {1, StorageLogicalDrive::ATTR_VALUE_RAID_5, 128, 768, 256, 2048}});
    VirtualArray staged(machine.array);
    staged.resizeLogicalDrive(1, 768);
    EXPECT_EQ(stagedDrive(staged, 0).m_dataOffset, 0u);
    // Drive 1 lands directly behind drive 0, which takes 256 blocks per drive from block 0.
    EXPECT_EQ(stagedDrive(staged, 1).m_dataOffset, 256u);
}

// Adding drives can turn the RAID level, and with it the stripe and the tolerance. RAID 1 on 3
// drives becomes RAID 5 and on 5 drives RAID 6. RAID 10 on 6 drives stays and tolerates 3, one per
// mirrored pair. RAID 50 goes from 6 to 9 drives with a third group of 3 only if the caller allows
// the groups to change.
TEST(StagedLayout, ExpansionAndShrinkTurnLevelsAndGroupsAsTheCountAsks)
{
    // The initializer_list members only refer to their elements. These live as long as the row
    // array because it is initialized directly with braces; rows copied into a container that
    // outlives it would be left with dangling lists.
    struct Row {
        const char* name;
        std::initializer_list<unsigned> drives;
        Volume volume;
        std::initializer_list<unsigned> added;
        bool adjustGroups;
        const char* raid;
        unsigned stripe;
        unsigned groups;
        unsigned faultTolerance;
    };
    const Row rows[] = {
        {"RAID 1 plus one drive becomes RAID 5",
         {0, 1},
         {0, StorageLogicalDrive::ATTR_VALUE_RAID_1, 128, 1000, 1000, 0},
         {2},
         false,
         StorageLogicalDrive::ATTR_VALUE_RAID_5,
         256,
         0,
         1},
        {"RAID 1 plus three drives becomes RAID 6",
         {0, 1},
         {0, StorageLogicalDrive::ATTR_VALUE_RAID_1, 128, 1000, 1000, 0},
         {2, 3, 4},
         false,
         StorageLogicalDrive::ATTR_VALUE_RAID_6,
         64,
         0,
         2},
        {"RAID 10 to an even count stays",
         {0, 1, 2, 3},
         {0, StorageLogicalDrive::ATTR_VALUE_RAID_10, 128, 1000, 512, 0},
         {4, 5},
         false,
         StorageLogicalDrive::ATTR_VALUE_RAID_10,
         128,
         0,
         3},
        {"RAID 50 grows by a group with the flag",
         {0, 1, 2, 3, 4, 5},
         {0, StorageLogicalDrive::ATTR_VALUE_RAID_50, 128, 1000, 256, 0, 32, 2},
         {6, 7, 8},
         true,
         StorageLogicalDrive::ATTR_VALUE_RAID_50,
         128,
         3,
         3},
        {"RAID 50 keeps its groups without the flag",
         {0, 1, 2, 3, 4, 5},
         {0, StorageLogicalDrive::ATTR_VALUE_RAID_50, 128, 1000, 256, 0, 32, 2},
         {6, 7, 8},
         false,
         StorageLogicalDrive::ATTR_VALUE_RAID_50,
         128,
         2,
         9},
    };
    for (const Row& row : rows) {
        Machine machine(row.drives, {row.volume});
        VirtualArray staged(machine.array);
        // Set by hand, so the result does not rest on what the constructor read from the
        // controller. The two default stripes differ from each other and from the 128 of the
        // volumes, which shows whose default a converted drive took.
        staged.m_raid5Supported = true;
        staged.m_raid5DefaultStripeSize = 256;
        staged.m_raid6Supported = true;
        staged.m_raid6DefaultStripeSize = 64;
        staged.addDrives(drives(row.added), row.adjustGroups, 0);
        const VirtualLogicalDrive& drive = stagedDrive(staged, 0);
        EXPECT_EQ(std::string(drive.m_raidLevel.c_str()), row.raid) << row.name;
        EXPECT_EQ(drive.m_stripeSize, row.stripe) << row.name;
        EXPECT_EQ(drive.m_parityGroupCount, row.groups) << row.name;
        EXPECT_EQ(drive.m_faultToleranceDrives, row.faultTolerance) << row.name;
        // The staged map must cover the old drives and the added ones; a map holding just the
        // added drives would have a smaller count.
        EXPECT_EQ(drive.m_driveMap.count(), row.drives.size() + row.added.size()) << row.name;
        EXPECT_TRUE(drive.isChanged()) << row.name;
    }
}

// Single and double parity cost the same number of drives at any width, so 1 and 2 survive the
// loss of a drive. In a triple mirror two of every three drives are copies, so the count follows
// the width: 6 drives give 4, and 3 drives give 2.
TEST(StagedLayout, ShrinkKeepsParityToleranceAndRecountsTripleMirrors)
{
    struct Row {
        const char* name;
        std::initializer_list<unsigned> drives;
        const char* raid;
        unsigned faultTolerance;
        std::initializer_list<unsigned> removed;
        unsigned expected;
    };
    const Row rows[] = {
        {"RAID 5 keeps its count", {0, 1, 2, 3}, StorageLogicalDrive::ATTR_VALUE_RAID_5, 1, {3}, 1},
        {"RAID 6 keeps its count", {0, 1, 2, 3, 4}, StorageLogicalDrive::ATTR_VALUE_RAID_6, 2, {4}, 2},
        {"RAID 10 triple mirror recounts",
         {0, 1, 2, 3, 4, 5},
         StorageLogicalDrive::ATTR_VALUE_RAID_10ADM,
         4,
         {3, 4, 5},
         2},
    };
    for (const Row& row : rows) {
        Machine machine(row.drives, {{0, row.raid, 128, 1000, 512, 0}});
        // Volume has no field for this count. It has to be published before the staged array is
        // built, because the constructor reads it only once.
        publishNumber(machine.volumes[0], StorageLogicalDrive::ATTR_NAME_DRIVES_FOR_FAULT_TOLERANCE,
                      row.faultTolerance);
        VirtualArray staged(machine.array);
        staged.removeDrives(drives(row.removed), false, 0);
        EXPECT_EQ(stagedDrive(staged, 0).m_faultToleranceDrives, row.expected) << row.name;
    }
}

// On 3 drives RAID 5 has 2 data drives, so 512 blocks take 256 per drive. With drive 0 gone, drive
// 1 moves from 256 to 0 and drive 2 from 512 to 256, each into space that is free by then.
TEST(StagedLayout, DeletingTheFirstDriveMovesTheOthersDown)
{
    Machine machine({0, 1, 2}, {{0, StorageLogicalDrive::ATTR_VALUE_RAID_5, 128, 512, 256, 0},
                                {1, StorageLogicalDrive::ATTR_VALUE_RAID_5, 128, 512, 256, 256},
                                {2, StorageLogicalDrive::ATTR_VALUE_RAID_5, 128, 512, 256, 512}});
    VirtualArray staged(machine.array);
    staged.deleteLogicalDrive(0);
    EXPECT_EQ(stagedDrive(staged, 1).m_dataOffset, 0u);
    EXPECT_EQ(stagedDrive(staged, 2).m_dataOffset, 256u);
}

// A drive may only be written once its new range is clear of the old ranges of the drives still
// waiting. Growing drive 0 to 1,536 blocks makes it 512 per drive, over drive 1's old 256 to 511,
// so drive 1 goes first. Shrinking it to 384 makes it 128 per drive; drive 1 then moves to 128,
// inside drive 0's old range, so drive 0 goes first.
TEST(StagedCommitOrder, NoDriveIsWrittenOntoBlocksAnotherStillHolds)
{
    struct Row {
        const char* name;
        unsigned drive;
        std::uint64_t size;
        std::vector<int> order;
    };
    // Two RAID 5 drives back to back on 4 drives (3 data drives), 256 blocks
    // per drive each: drive 0 at 0, drive 1 at 256.
    const Row rows[] = {
        {"growing the last writes it alone", 1, 1536, {1}},
        {"growing the first moves the second up first", 0, 1536, {1, 0}},
        {"shrinking the first writes it before the second moves down", 0, 384, {0, 1}},
        // 769 blocks take one more block per drive: 257, ending on the
        // second drive's first block, which must move up before.
        {"growing the first by one block waits for the second", 0, 769, {1, 0}},
        {"an unchanged size writes nothing", 0, 768, {}},
    };
    for (const Row& row : rows) {
        // The sectors are 0, so sizes such as 769 are not rounded to cylinders and the one block
        // that matters stays.
        Machine machine({0, 1, 2, 3},
                        {{0, StorageLogicalDrive::ATTR_VALUE_RAID_5, 128, 768, 256, 0, 0},
                         {1, StorageLogicalDrive::ATTR_VALUE_RAID_5, 128, 768, 256, 256, 0}});
        VirtualArray staged(machine.array);
        staged.resizeLogicalDrive(static_cast<std::int16_t>(row.drive), row.size);
        // Starts as false, so the call itself has to report success, also when there is nothing to
        // write.
        bool complete = false;
        EXPECT_EQ(commitOrder(staged, complete), row.order) << row.name;
        EXPECT_TRUE(complete) << row.name;
    }
}

// Each drive's new range is the old range of the other, so neither can be written first. The
// result is an empty list with the flag cleared, and not a partial order that a caller might start
// to write.
TEST(StagedCommitOrder, DrivesThatSwapPlacesHaveNoOrder)
{
    Machine machine({0, 1, 2, 3}, {{0, StorageLogicalDrive::ATTR_VALUE_RAID_5, 128, 768, 256, 0},
                                   {1, StorageLogicalDrive::ATTR_VALUE_RAID_5, 128, 768, 256, 256}});
    VirtualArray staged(machine.array);
    // The offsets are set directly because a resize would pack the drives again in their present
    // order and could not produce a swap. The list is sorted by offset, so the first element is
    // drive 0.
    auto drive = staged.logicalDrivesBegin();
    drive->m_dataOffset = 256;
    (++drive)->m_dataOffset = 0;
    bool complete = true;
    EXPECT_TRUE(commitOrder(staged, complete).empty());
    EXPECT_FALSE(complete);
}

// Each refused row differs from a valid layout in the one property it is named for, and the valid
// rows keep the test from passing with a validation that refuses everything. Resizing must also
// get through a stripe or sector count of 0, since validation runs only afterwards.
TEST(StagedValidation, RefusesLayoutsThatCannotBeWritten)
{
    struct Row {
        const char* name;
        std::initializer_list<unsigned> drives;
        Volume volume;
        // 0 leaves the size alone, so the rows for the stripe change test nothing but the
        // migration.
        std::uint64_t resize;
        std::uint16_t stripe;  // migrates to this stripe when not 0
        std::uint64_t cache;
        bool valid;
    };
    const Row rows[] = {
        {"a plain RAID 5 resize",
         {0, 1, 2, 3},
         {0, StorageLogicalDrive::ATTR_VALUE_RAID_5, 128, 768, 256, 0},
         1536,
         0,
         0,
         true},
        {"a stripe of 0",
         {0, 1, 2, 3},
         {0, StorageLogicalDrive::ATTR_VALUE_RAID_5, 0, 768, 256, 0},
         1536,
         0,
         0,
         false},
        {"no track geometry",
         {0, 1, 2, 3},
         {0, StorageLogicalDrive::ATTR_VALUE_RAID_5, 128, 768, 256, 0, 0},
         1536,
         0,
         0,
         false},
        {"RAID 1E on any count",
         {0, 1, 2},
         {0, StorageLogicalDrive::ATTR_VALUE_RAID_1E, 128, 768, 512, 0},
         1536,
         0,
         0,
         false},
        {"RAID 1 on three drives",
         {0, 1, 2},
         {0, StorageLogicalDrive::ATTR_VALUE_RAID_1, 128, 768, 512, 0},
         1536,
         0,
         0,
         false},
        {"RAID 50 without groups",
         {0, 1, 2, 3, 4, 5},
         {0, StorageLogicalDrive::ATTR_VALUE_RAID_50, 128, 768, 256, 0},
         1536,
         0,
         0,
         false},
        {"larger than the drives",
         {0, 1, 2, 3},
         {0, StorageLogicalDrive::ATTR_VALUE_RAID_5, 128, 768, 256, 0},
         306000,
         0,
         0,
         false},
        // Old full stripe 128 x 3 = 384, new 256 x 3 = 768: a multiple of 768.
        {"a stripe change the cache holds",
         {0, 1, 2, 3},
         {0, StorageLogicalDrive::ATTR_VALUE_RAID_5, 128, 768, 256, 0},
         0,
         256,
         768,
         true},
        {"a stripe change one block beyond the cache",
         {0, 1, 2, 3},
         {0, StorageLogicalDrive::ATTR_VALUE_RAID_5, 128, 768, 256, 0},
         0,
         256,
         767,
         false},
    };
    for (const Row& row : rows) {
        Machine machine(row.drives, {row.volume}, row.cache);
        VirtualArray staged(machine.array);
        if (row.resize != 0)
            staged.resizeLogicalDrive(0, row.resize);
        // The level stays RAID 5, so the stripe is the only thing the cache has to hold a
        // transformation for.
        if (row.stripe != 0)
            staged.migrateLogicalDrive(0, StorageLogicalDrive::ATTR_VALUE_RAID_5, 0, row.stripe, "",
                                       "");
        EXPECT_EQ(staged.validate(false), row.valid) << row.name;
    }
}

TEST(StagedValidation, TheSkipFitFlagAcceptsALayoutBeyondTheDrives)
{
    Machine machine({0, 1, 2, 3}, {{0, StorageLogicalDrive::ATTR_VALUE_RAID_5, 128, 768, 256, 0}});
    VirtualArray staged(machine.array);
    // 306,000 blocks round down to 37 cylinders, 37 x 8,160 = 301,920. That is 786 full rows and
    // 96 blocks, so 786 x 128 + 96 = 100,704 per drive, more than the 99,900 there are.
    staged.resizeLogicalDrive(0, 306000);
    EXPECT_FALSE(staged.validate(false));
    // The same staged state is checked twice, so the flag alone accounts for the different answer.
    EXPECT_TRUE(staged.validate(true));
}

// A zeroed block rewritten for one staged drive.
struct Rewritten {
    // The braces zero the whole block, so a field that the build leaves alone reads as 0.
    LOGICAL_DRIVE_CONFIG config{};
    bool built = false;
};

// Both offsets have to be in the block before the build, which reads them to learn where the
// extended maps go. 0 stands for no extended map. The two maps share one offset here, and the
// caller looks there for the spares.
Rewritten rewrite(const VirtualLogicalDrive& drive, const BMICDevice& limits, const DriveMap& spares,
                  std::uint16_t extendedOffset = 0)
{
    Rewritten result;
    result.config.wOffsetToExtendedDriveAssignmentMap = extendedOffset;
    result.config.wOffsetToExtendedSpareAssignmentMap = extendedOffset;
    result.built = drive.buildConfiguration(limits, result.config, spares, false);
    return result;
}

TEST(StagedConfiguration, LargeDrivesCarryTheirSizeOutsideTheGeometry)
{
    Machine machine({0, 1, 2, 3}, {{0, StorageLogicalDrive::ATTR_VALUE_RAID_5, 128, 768, 256, 0, 63}});
    VirtualArray staged(machine.array);
    // A copy, so its size can be set directly, without the fit and rounding rules of a resize and
    // without touching the staged array.
    VirtualLogicalDrive drive = stagedDrive(staged, 0);
    // 2,000,000,000 / (255 x 63) = 124,494 cylinders, beyond 65,535.
    drive.m_usableBlocks = 2000000000;
    const Rewritten big = rewrite(drive, fixedLimits(), staged.m_spareDriveMap);
    ASSERT_TRUE(big.built);
    EXPECT_EQ(big.config.qwBigBlocksInLogicalDrive, 2000000000u);
    // The cylinder field has 16 bits, so it stops at 65,535 and the real size has to travel in the
    // 64-bit field.
    EXPECT_EQ(big.config.logicalDriveParamTable.wMaxCylinders, 65535u);
    EXPECT_EQ(big.config.logicalDriveParamTable.wLandingZone, 65535u);
    EXPECT_EQ(big.config.wFaultToleranceMode, 3u);
    EXPECT_EQ(big.config.wAssignedDrives, 4u);
    EXPECT_EQ(big.config.wDistribution, 128u);
    // Drives 0 to 3 are the lowest four bits of the first byte: 1 + 2 + 4 + 8 = 0x0F.
    EXPECT_EQ(big.config.pbBigDriveAssignmentMap[0], 0x0Fu);

    // 100 cylinders of 255 x 63 = 16,065 blocks. The geometry describes this size in full, so the
    // 64-bit field stays 0.
    drive.m_usableBlocks = 16065 * 100;
    const Rewritten small = rewrite(drive, fixedLimits(), staged.m_spareDriveMap);
    EXPECT_EQ(small.config.qwBigBlocksInLogicalDrive, 0u);
    EXPECT_EQ(small.config.logicalDriveParamTable.wMaxCylinders, 100u);
    EXPECT_EQ(small.config.logicalDriveParamTable.bMaxHeads, 255u);
    EXPECT_EQ(small.config.logicalDriveParamTable.bSectorsPerTrack, 63u);
}

// RAID 0 has no redundancy to rebuild a spare from, so its block must name none even though the
// array has one. An extended map may end on the last byte of the block: 480 + 32 = 512 fits, 481 +
// 32 = 513 makes the build fail.
TEST(StagedConfiguration, SparesFollowTheLevelAndExtendedMapsStayInsideTheBlock)
{
    struct Row {
        const char* name;
        const char* raid;
        std::uint16_t maxPhysical;
        std::uint16_t extendedOffset;
        bool built;
        unsigned spareByte;
    };
    // 256 drives take 32 bytes: the map fits at 480 and not at 481.
    const Row rows[] = {
        {"RAID 5 keeps the spares", StorageLogicalDrive::ATTR_VALUE_RAID_5, 128, 0, true, 0x10},
        {"RAID 0 loses them", StorageLogicalDrive::ATTR_VALUE_RAID_0, 128, 0, true, 0},
        {"an extended map at the block's end", StorageLogicalDrive::ATTR_VALUE_RAID_5, 256, 480, true,
         0x10},
        {"an extended map past the block's end", StorageLogicalDrive::ATTR_VALUE_RAID_5, 256, 481,
         false, 0},
    };
    for (const Row& row : rows) {
        Machine machine({0, 1, 2, 3}, {{0, row.raid, 128, 768, 256, 0}});
        VirtualArray staged(machine.array);
        // Drive 4 is bit 4 of the first byte, which gives the 0x10 of the rows.
        staged.m_spareDriveMap.set(4);
        ConcreteBMICDevice limits(nullptr, false, 32, row.maxPhysical);
        const Rewritten result = rewrite(stagedDrive(staged, 0), limits, staged.m_spareDriveMap, row.extendedOffset);
        EXPECT_EQ(result.built, row.built) << row.name;
        // After a refused build the block's contents mean nothing, so the spare byte is not looked
        // at.
        if (!row.built)
            continue;
        const auto* bytes = reinterpret_cast<const unsigned char*>(&result.config);
        // With an extended offset the map lies at that many bytes from the start of the block, so
        // it is read through a byte pointer; otherwise it is in the block's own spare map.
        const unsigned spare = row.extendedOffset != 0 ? bytes[row.extendedOffset] : result.config.pbBigSpareAssignmentMap[0];
        EXPECT_EQ(spare, row.spareByte) << row.name;
    }
}

}  // namespace

}  // namespace staged_layout_test
