// Geometry and configuration-record helpers, checked against values worked
// out by hand from the record layout and the limits.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "schema/global_capability_mask.h"
#include "schema/logical_drive.h"
#include "testing/schema_tree.h"

namespace logical_drive_geometry_test {

namespace {

using namespace SchemaTree;
using Schema::LogicalDrive;

TEST(LogicalDriveGeometry, Constants)
{
    EXPECT_EQ(LogicalDrive::MAX_CYLINDERS, 65535);
    EXPECT_EQ(LogicalDrive::MAX_BOOT_BOUNDARY_32, 534765600u);
    EXPECT_EQ(LogicalDrive::MAX_BOOT_BOUNDARY_63, 1052819775u);
    EXPECT_EQ(LogicalDrive::MAX_LOGICAL_DRIVE_BOUNDARY, 4294967295u);
}

TEST(LogicalDriveGeometry, DataDrivesPerLevel)
{
    struct Row {
        const char* level;
        std::uint16_t drives;
        std::uint8_t groups;
        bool valid;
        std::uint16_t data;  // 999: not written
    };
    const Row rows[] = {
        {"ATTR_VALUE_RAID_50", 6, 2, true, 4},     {"ATTR_VALUE_RAID_50", 6, 3, false, 999},
        {"ATTR_VALUE_RAID_60", 8, 2, true, 4},     {"ATTR_VALUE_RAID_60", 8, 3, false, 999},
        {"ATTR_VALUE_RAID_6", 3, 0, false, 1},     {"ATTR_VALUE_RAID_6", 4, 0, true, 2},
        {"ATTR_VALUE_RAID_61", 8, 0, true, 2},     {"ATTR_VALUE_RAID_61", 9, 0, false, 2},
        {"ATTR_VALUE_RAID_51", 6, 0, true, 2},     {"ATTR_VALUE_RAID_5", 3, 0, true, 2},
        {"ATTR_VALUE_RAID_4", 2, 0, false, 1},     {"ATTR_VALUE_RAID_1E", 4, 0, false, 999},
        {"ATTR_VALUE_RAID_10", 4, 0, true, 2},     {"ATTR_VALUE_RAID_10", 5, 0, false, 2},
        {"ATTR_VALUE_RAID_10ADM", 6, 0, true, 2},  {"ATTR_VALUE_RAID_10ADM", 9, 0, true, 3},
        {"ATTR_VALUE_RAID_10ADM", 7, 0, false, 2}, {"ATTR_VALUE_RAID_1", 2, 0, true, 1},
        {"ATTR_VALUE_RAID_1ADM", 3, 0, true, 1},   {"ATTR_VALUE_RAID_1ADM", 6, 0, false, 2},
        {"ATTR_VALUE_RAID_0", 1, 0, true, 1},      {"ATTR_VALUE_RAID_0", 0, 0, false, 0},
        {"ATTR_VALUE_RAID_7", 4, 0, false, 999},   {"ATTR_VALUE_RAID_50", 6, 0, false, 999},
    };
    for (const Row& row : rows) {
        std::uint16_t data = 999;
        EXPECT_EQ(LogicalDrive::computeDataDrives(row.level, row.drives, row.groups, data), row.valid)
            << row.level << " " << row.drives << "/" << int(row.groups);
        EXPECT_EQ(data, row.data) << row.level << " " << row.drives << "/" << int(row.groups);
    }
}

// The parity-group counts a level of groups takes on a drive count: equal
// groups of at least 3 drives (RAID 50) or 4 (RAID 60), at least two of
// them, fewer than the drives and below 255; no other level takes a count.
TEST(LogicalDriveGeometry, ParityGroupCountsPerDriveCount)
{
    struct Row {
        const char* level;
        std::uint64_t drives;
        std::uint64_t groups;
        bool laysOut;
    };
    const Row rows[] = {
        {"ATTR_VALUE_RAID_50", 6, 2, true},      {"ATTR_VALUE_RAID_50", 6, 3, false},
        {"ATTR_VALUE_RAID_50", 6, 4, false},     {"ATTR_VALUE_RAID_50", 6, 1, false},
        {"ATTR_VALUE_RAID_50", 9, 3, true},      {"ATTR_VALUE_RAID_50", 8, 3, false},
        {"ATTR_VALUE_RAID_50", 6, 6, false},     {"ATTR_VALUE_RAID_60", 8, 2, true},
        {"ATTR_VALUE_RAID_60", 12, 3, true},     {"ATTR_VALUE_RAID_60", 9, 3, false},
        {"ATTR_VALUE_RAID_60", 1020, 255, false}, {"ATTR_VALUE_RAID_60", 1016, 254, true},
        {"ATTR_VALUE_RAID_5", 6, 2, false},      {"ATTR_VALUE_RAID_10", 4, 2, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(LogicalDrive::laysOutInGroups(row.level, row.drives, row.groups), row.laysOut)
            << row.level << " " << row.drives << "/" << row.groups;
}

TEST(LogicalDriveGeometry, SizeLimits)
{
    struct Row {
        const char* name;
        bool large, boundary, cap, bootCap;
        std::uint64_t size;
        std::uint32_t sectors, stripe;
        std::uint16_t drives, data;
        std::uint64_t expected;
    };
    const Row rows[] = {
        // 1,000,000,000 is below the 63-sector bound: whole cylinders of 16,065.
        {"63-sector cylinders", true, false, false, false, 1000000000, 63, 1000000000, 1, 1, 999998055},
        {"32-sector cap without large drives", false, false, false, false, 4000000000ULL, 32, 128, 1, 1, 534765600},
        {"2^31 cap", true, false, true, false, 3000000000ULL, 7, 3000000000ULL, 1, 1, 2147483648ULL},
        // per drive 1,000,000: rest 1,000,000 mod 300 = 100; (999,900) x 2 + 100.
        {"striped data drives", true, false, false, false, 3000000, 7, 300, 3, 2, 1999900},
        {"boundary mode with boot cap", false, true, false, true, 2000000000ULL, 63, 1, 1, 1, 1052819775},
        {"boundary mode without boot cap", false, true, false, false, 5000000000ULL, 63, 1, 1, 1, 4294967295ULL},
        {"no drives", true, false, false, false, 1000, 7, 8, 0, 0, 0},
        {"no stripe", true, false, false, false, 1000, 7, 0, 2, 1, 500},
    };
    for (const Row& row : rows) {
        std::uint64_t usable = 12345;
        LogicalDrive::limitSizeToGeometry(row.large, row.boundary, row.cap, row.size, row.sectors, row.stripe,
                                          row.drives, row.data, usable, row.bootCap);
        EXPECT_EQ(usable, row.expected) << row.name;
    }
}

// A new drive within the cylinder table (65,535 cylinders of 255 heads) is
// whole cylinders, rounded down; beyond it the blocks asked. The nearest
// count kept as it is lies a whole cylinder below or above.
TEST(LogicalDriveGeometry, BlocksANewDriveKeeps)
{
    struct Row {
        std::uint64_t requested;
        std::uint32_t sectors;
        std::uint64_t kept;
        std::uint64_t nearest;
    };
    const Row rows[] = {
        {2048000, 32, 2040000, 2048160},       // 250.98 cylinders of 8160
        {41943040, 32, 41942400, 41942400},    // 640 above 5140, 7520 below 5141
        {41942400, 32, 41942400, 41942400},    // whole cylinders
        {4000000, 63, 3984120, 4000185},       // 248.99 cylinders of 16065
        {4080, 32, 0, 8160},                   // half a cylinder: none below
        {534765600, 32, 534765600, 534765600},  // the table's last cylinder
        {534765601, 32, 534765600, 534765600},
        {534773759, 32, 534765600, 534773760},  // a block short of the first cylinder beyond
        {534773760, 32, 534773760, 534773760},  // 65,536 cylinders: beyond the table
        {600000001, 32, 600000001, 600000001},
        {12345, 0, 12345, 12345},              // no geometry
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.requested) + " at " + std::to_string(row.sectors));
        EXPECT_EQ(LogicalDrive::keptBlocks(row.requested, row.sectors), row.kept);
        EXPECT_EQ(LogicalDrive::nearestKeptBlocks(row.requested, row.sectors), row.nearest);
    }
}

// A drive asked without sectors takes 32 where the largest 32-sector drive
// holds the smallest (four cylinders of 8160), else 63 where the largest
// 63-sector one holds two cylinders of 16065, else none.
TEST(LogicalDriveGeometry, DefaultSectorsOfTheSpace)
{
    struct Row {
        std::uint64_t largest63, largest32;
        std::uint32_t sectors;
    };
    const Row rows[] = {
        {1953492400, 1953492400, 32},  // a whole drive
        {32130, 32640, 32},            // both at their smallest
        {32130, 24480, 63},            // 32,400 free: three 32-sector cylinders only
        {32130, 32639, 63},
        {0, 32640, 32},
        {32129, 32639, 0},             // neither fits
        {0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.largest63) + " / " + std::to_string(row.largest32));
        EXPECT_EQ(LogicalDrive::defaultSectors(row.largest63, row.largest32), row.sectors);
    }
}

// What a drive takes on each drive of its array: whole rows of strips where
// the data ends within a row, else the strips and the part strip.
TEST(LogicalDriveGeometry, BlocksPerDrive)
{
    EXPECT_EQ(LogicalDrive::blocksPerDrive(600000001, 128, 1), 600000001u);
    EXPECT_EQ(LogicalDrive::blocksPerDrive(1234567891, 128, 2), 617283968u);
    EXPECT_EQ(LogicalDrive::blocksPerDrive(1024, 128, 2), 512u);
    EXPECT_EQ(LogicalDrive::blocksPerDrive(1000, 0, 2), 0u);
    EXPECT_EQ(LogicalDrive::blocksPerDrive(1000, 128, 0), 0u);
}

TEST(LogicalDriveGeometry, ParameterTableChecksum)
{
    DRIVE_PARAM_TABLE table;
    std::memset(&table, 0xA5, sizeof table);
    LogicalDrive::initParameterTable(table, 255, 63, 1024);
    EXPECT_EQ(+table.bMaxHeads, 255);
    EXPECT_EQ(+table.bSectorsPerTrack, 63);
    EXPECT_EQ(+table.wMaxCylinders, 1024);
    EXPECT_EQ(+table.wLandingZone, 1024);
    EXPECT_EQ(+table.wPreCompCylinder, 0xFFFF);
    EXPECT_EQ(+table.bDriveControl, 8);
    unsigned char bytes[16];
    std::memcpy(bytes, &table, 16);
    unsigned sum = 0;
    for (unsigned char b : bytes)
        sum += b;
    EXPECT_EQ(sum % 256, 0u);
    EXPECT_EQ(bytes[3], 0xA5) << "bytes the table does not set stay";
    LogicalDrive::initParameterTable(table, 8, 32, 10);
    EXPECT_EQ(+table.bDriveControl, 0);
}

LOGICAL_DRIVE_CONFIG record()
{
    LOGICAL_DRIVE_CONFIG config{};
    return config;
}

TEST(LogicalDriveConfiguration, VersionByte)
{
    const BMICDevice& limits = fixedLimits();
    struct Row {
        const char* name;
        void (*fill)(LOGICAL_DRIVE_CONFIG&);
        bool alignmentEnabled, alignmentFlag;
        std::uint8_t expected;
    };
    const Row rows[] = {
        {"plain", [](LOGICAL_DRIVE_CONFIG&) {}, false, false, 4},
        {"big blocks", [](LOGICAL_DRIVE_CONFIG& c) { c.qwBigBlocksInLogicalDrive = 1000; }, false, false, 5},
        {"two spares and a size",
         [](LOGICAL_DRIVE_CONFIG& c) {
             c.qwBigBlocksInLogicalDrive = 1000;
             c.pbBigSpareAssignmentMap[0] = 0x03;
         },
         false, false, 7},
        {"full 32-sector geometry",
         [](LOGICAL_DRIVE_CONFIG& c) {
             c.qwBigBlocksInLogicalDrive = 1000;
             c.logicalDriveParamTable.bSectorsPerTrack = 32;
             c.logicalDriveParamTable.wMaxCylinders = 0xFFFF;
         },
         false, false, 8},
        // The size counts from the parameter table unless its cylinders are 0xFFFF.
        {"beyond 32 bits", [](LOGICAL_DRIVE_CONFIG& c) { c.qwBigBlocksInLogicalDrive = 0x100000000ULL; }, false, false,
         9},
        {"beyond 32 bits per drive",
         [](LOGICAL_DRIVE_CONFIG& c) {
             c.qwBigBlocksInLogicalDrive = 0x100000000ULL;
             c.logicalDriveParamTable.wMaxCylinders = 0xFFFF;
         },
         false, false, 10},
        {"extended offset", [](LOGICAL_DRIVE_CONFIG& c) { c.qwExtendedOffsetToData = 0x100000000ULL; }, false, false,
         10},
        {"fast parity", [](LOGICAL_DRIVE_CONFIG& c) { c.bFastParityInitialization = 1; }, false, false, 11},
        {"property bit 2", [](LOGICAL_DRIVE_CONFIG& c) { c.bLogicalDriveProperty = 4; }, false, false, 13},
        {"more unit flags bit 3", [](LOGICAL_DRIVE_CONFIG& c) { c.bMoreUnitFlags = 8; }, false, false, 14},
        {"alignment", [](LOGICAL_DRIVE_CONFIG& c) { c.bLogicalDriveAlignment = 1; }, true, true, 15},
        {"alignment not enabled", [](LOGICAL_DRIVE_CONFIG& c) { c.bLogicalDriveAlignment = 1; }, false, true, 4},
        {"alignment flag clear", [](LOGICAL_DRIVE_CONFIG& c) { c.bLogicalDriveAlignment = 1; }, true, false, 4},
    };
    for (const Row& row : rows) {
        LOGICAL_DRIVE_CONFIG config = record();
        config.bGUIMajorVer = 9;
        row.fill(config);
        Interface::StorageMod::GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport = row.alignmentEnabled;
        LogicalDrive::prepareConfiguration(limits, config, row.alignmentFlag);
        EXPECT_EQ(+config.bConfigModMajorVer, row.expected) << row.name;
        EXPECT_EQ(+config.bGUIMajorVer, 0) << row.name;
        EXPECT_EQ(+config.bGUIOptions, 8) << row.name;
    }
    Interface::StorageMod::GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport = false;
}

TEST(LogicalDriveConfiguration, ExtendedFieldsGuardAgainstZeroDivisors)
{
    const BMICDevice& limits = fixedLimits();
    LOGICAL_DRIVE_CONFIG config = record();
    // RAID 5 over three drives, 2 data drives, stripe 16.
    config.pbBigDriveAssignmentMap[0] = 0x07;
    config.wFaultToleranceMode = 3;
    config.bDataDistributionMode = 2;
    config.logicalDriveParamTable.wMaxCylinders = 0xFFFF;
    config.wDistribution = 16;
    // 0x1FFFFFFE0 blocks: 0x1FFFFFFE whole stripes, an even count, so
    // 0x0FFFFFFF stripes of 16 per drive = 0xFFFFFFF0 blocks.
    config.qwBigBlocksInLogicalDrive = 0x1FFFFFFE0ULL;
    EXPECT_FALSE(LogicalDrive::requiresExtendedFields(limits, config));
    // 0x200000000: 0x10000000 stripes per drive = 0x100000000 blocks.
    config.qwBigBlocksInLogicalDrive = 0x200000000ULL;
    EXPECT_TRUE(LogicalDrive::requiresExtendedFields(limits, config));
    // An odd stripe count rounds up to a whole stripe per drive:
    // 0x1FFFFFFF0 gives 0x1FFFFFFF stripes, (0x0FFFFFFF + 1) x 16.
    config.qwBigBlocksInLogicalDrive = 0x1FFFFFFF0ULL;
    EXPECT_TRUE(LogicalDrive::requiresExtendedFields(limits, config));

    // No drives (no data drives) and no stripe: no division by zero; the
    // per-drive figure is overstated, so a large size needs the extension.
    LOGICAL_DRIVE_CONFIG empty = record();
    empty.logicalDriveParamTable.wMaxCylinders = 0xFFFF;
    empty.qwBigBlocksInLogicalDrive = 0x100000000ULL;
    EXPECT_TRUE(LogicalDrive::requiresExtendedFields(limits, empty));
    empty.qwBigBlocksInLogicalDrive = 1000;
    EXPECT_FALSE(LogicalDrive::requiresExtendedFields(limits, empty));

    // A controller with extended maps whose map offset lies beyond the
    // record: the map reads as empty instead of reading past the record.
    ConcreteBMICDevice wide(nullptr, false, 32, 256);
    LOGICAL_DRIVE_CONFIG far = config;
    far.qwBigBlocksInLogicalDrive = 0x1FFFFFFE0ULL;
    far.wOffsetToExtendedDriveAssignmentMap = 0xFFF0;
    EXPECT_TRUE(LogicalDrive::requiresExtendedFields(wide, far));
}

TEST(LogicalDriveConfiguration, DataOffsetsRoundTripWith64BitSupport)
{
    Ptr root = SchemaTree::root();
    Ptr ac = attach(root, controller("k"));
    Ptr drive = attach(attach(ac, array(0, {0})), logicalDrive(0));
    struct Row {
        bool supported;
        std::uint64_t offset;
        std::uint32_t field;
        std::uint64_t extended;
        std::uint64_t readBack;
    };
    const Row rows[] = {
        {false, 2048, 2048, 0, 2048},
        {false, 0xFFFFFFFFULL, 0xFFFFFFFFu, 0, 0xFFFFFFFFULL},
        {true, 2048, 2048, 0, 2048},
        {true, 0x100000000ULL, 0xFFFFFFFFu, 0x100000000ULL, 0x100000000ULL},
    };
    for (const Row& row : rows) {
        if (row.supported)
            ac->publishPrivateAttribute(Core::PrivateAttributePair(
                "ATTR_NAME_GREATER_THAN_2TIB_PHYSICAL_DRIVES_SUPPORTED",
                Common::Any(Common::string("ATTR_VALUE_GREATER_THAN_2TIB_PHYSICAL_DRIVES_SUPPORTED_TRUE"))));
        LOGICAL_DRIVE_CONFIG config = record();
        LogicalDrive::writeDataOffset(drive, config, row.offset);
        EXPECT_EQ(+config.dwDataOffset, row.field) << row.offset;
        EXPECT_EQ(+config.qwExtendedOffsetToData, row.extended) << row.offset;
        std::uint64_t offset = 0;
        std::uint64_t perDrive = 0;
        config.dwBlocksPerDrive = 0xFFFFFFFFu;
        config.qwExtendedBlocksPerDrive = 77;
        LogicalDrive::readDataExtent(drive, config, offset, perDrive);
        EXPECT_EQ(offset, row.readBack) << row.offset;
        EXPECT_EQ(perDrive, row.supported ? 77u : 0xFFFFFFFFu) << row.offset;
    }
}

TEST(LogicalDriveConfiguration, WithoutSupportAnOffsetBeyond32BitsIsNotTruncated)
{
    Ptr root = SchemaTree::root();
    Ptr drive = attach(attach(attach(root, controller("k")), array(0, {0})), logicalDrive(0));
    LOGICAL_DRIVE_CONFIG config = record();
    config.dwDataOffset = 4096;
    LogicalDrive::writeDataOffset(drive, config, 0x100000800ULL);
    EXPECT_EQ(+config.dwDataOffset, 4096u);
    EXPECT_EQ(+config.qwExtendedOffsetToData, 0u);
}

TEST(LogicalDriveConfiguration, TimeStamps)
{
    const std::time_t before = std::time(nullptr);
    std::uint32_t config = 0;
    std::uint32_t packed = 0;
    LogicalDrive::stampConfigTime(config);
    LogicalDrive::packedDateStamp(packed);
    std::tm now{};
    localtime_r(&before, &now);
    EXPECT_EQ(config & 0xF0000000u, 0xA0000000u);
    EXPECT_EQ(packed >> 20, static_cast<std::uint32_t>(now.tm_year + 1900));
    EXPECT_EQ((packed >> 16) & 15u, static_cast<std::uint32_t>(now.tm_mon + 1) & 15u);
}

}  // namespace

}  // namespace logical_drive_geometry_test
