// Configuration block -> layout attributes of a logical drive. The drive
// has no driver library behind it, so the identify commands fail and only
// the block's own fields are published.
#include <gtest/gtest.h>

#include <string>

#include "interface/storage_mod/logical_drive.h"
#include "reads/logical_drive_information_read.h"
#include "reads/tests/logical_drive_tree.h"
#include "schema/logical_drive.h"

namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace logical_drive_configuration_attributes_test {

namespace {

using LogicalDriveTree::Expectations;
using LogicalDriveTree::Tree;
using Operations::ReadLogicalDriveInfo;

// One table row's worth of block contents. The defaults give an all-zero block apart from
// distribution 2, so a row names just the fields its case turns on. The rows use designated
// initialisers, which C++ accepts only in declaration order: moving a member here breaks any row
// that lists it together with a member it has crossed.
struct Fields {
    std::uint8_t faultTolerance = 0;
    std::uint8_t distribution = 2;
    std::uint16_t consumed = 0;
    std::uint8_t parityGroups = 0;
    std::uint8_t parityShift = 0;
    std::uint8_t parityDistribution = 0;
    std::uint8_t biosFlags = 0;
    std::uint8_t configurationFlags = 0;
    std::uint32_t dataOffset = 0;
};

// Turns a row into the raw block that the publisher takes. Signature, other signature and stripe
// size get the same values for each caller, so one shared expectation can check them after every
// row; the rest is copied from fields. The backup timestamp is not set here, and the table test
// relies on that when it expects no timestamp text.
Common::copy_ptr<LOGICAL_DRIVE_CONFIG> block(const Fields& fields)
{
    Common::copy_ptr<LOGICAL_DRIVE_CONFIG> config(1, false, 512);
    // In decimal this is 305419896, the text that the shared expectation looks for.
    config->dwSignature = 0x12345678;
    config->dwOtherVolumeSignature = 7;
    config->wDistribution = 512;
    config->wFaultToleranceMode = fields.faultTolerance;
    config->bDataDistributionMode = fields.distribution;
    config->wDrivesConsumedForFaultTolerance = fields.consumed;
    config->bNumberOfParityGroups = fields.parityGroups;
    config->bParityShiftFactor = fields.parityShift;
    config->bParityDistributionMode = fields.parityDistribution;
    config->bBIOSDisableFlag = fields.biosFlags;
    config->bConfigurationFlags = fields.configurationFlags;
    config->dwDataOffset = fields.dataOffset;
    return config;
}

TEST(LogicalDriveConfiguration, PublishesLayoutFromTheBlock)
{
    struct Row {
        const char* name;
        Fields fields;
        Expectations expected;
    };
    // An empty expected text means the attribute must be absent. The RAID level can need two
    // fields: fault tolerance 3 gives RAID 5 with distribution 2 but RAID 50 with 7, and fault
    // tolerance 2 gives RAID 1 with one drive consumed but RAID 1+0 with two. Parity shift is a
    // code with gaps: 0 is every stripe, 4 every 16 stripes, 0x40 never, while 1 comes out as
    // unknown. Offset 0xFFFFFFFF must print as 4294967295, hence unsigned.
    const Row rows[] = {
        {"RAID 5",
         {.faultTolerance = 3, .distribution = 2},
         {{StorageLogicalDrive::ATTR_NAME_RAID, StorageLogicalDrive::ATTR_VALUE_RAID_5},
          {StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT, ""},
          {StorageLogicalDrive::ATTR_NAME_PARITY_SHIFT,
           StorageLogicalDrive::ATTR_VALUE_PARITY_SHIFT_EVERY_STRIPE},
          {StorageLogicalDrive::ATTR_NAME_PARITY_DISTRIBUTION,
           StorageLogicalDrive::ATTR_VALUE_PARITY_DISTRIBUTION_LEFT_ASYMMETRIC}}},
        {"RAID 50 over parity groups",
         {.faultTolerance = 3, .distribution = 7, .parityGroups = 2},
         {{StorageLogicalDrive::ATTR_NAME_RAID,
           StorageLogicalDrive::ATTR_VALUE_RAID_50},
          {StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT, "2"}}},
        {"RAID 1 has no parity layout",
         {.faultTolerance = 2, .consumed = 1},
         {{StorageLogicalDrive::ATTR_NAME_RAID, StorageLogicalDrive::ATTR_VALUE_RAID_1},
          {StorageLogicalDrive::ATTR_NAME_PARITY_SHIFT, ""},
          {StorageLogicalDrive::ATTR_NAME_PARITY_DISTRIBUTION, ""}}},
        {"RAID 1+0",
         {.faultTolerance = 2, .consumed = 2},
         {{StorageLogicalDrive::ATTR_NAME_RAID,
           StorageLogicalDrive::ATTR_VALUE_RAID_10},
          {StorageLogicalDrive::ATTR_NAME_PARITY_SHIFT, ""}}},
        {"odd parity fields",
         {.faultTolerance = 5, .distribution = 2, .parityShift = 1, .parityDistribution = 0x06},
         {{StorageLogicalDrive::ATTR_NAME_RAID, StorageLogicalDrive::ATTR_VALUE_RAID_6},
          {StorageLogicalDrive::ATTR_NAME_PARITY_SHIFT,
           StorageLogicalDrive::ATTR_VALUE_PARITY_SHIFT_UNKNOWN},
          {StorageLogicalDrive::ATTR_NAME_PARITY_DISTRIBUTION,
           StorageLogicalDrive::ATTR_VALUE_PARITY_DISTRIBUTION_LEFT_SYMMETRIC}}},
        {"shift never",
         {.faultTolerance = 1, .parityShift = 0x40},
         {{StorageLogicalDrive::ATTR_NAME_RAID, StorageLogicalDrive::ATTR_VALUE_RAID_4},
          {StorageLogicalDrive::ATTR_NAME_PARITY_SHIFT,
           StorageLogicalDrive::ATTR_VALUE_PARITY_SHIFT_NEVER}}},
        {"unknown code keeps the parity layout",
         {.faultTolerance = 9, .parityShift = 4},
         {{StorageLogicalDrive::ATTR_NAME_RAID, "RAID_EARLIER"},
          {StorageLogicalDrive::ATTR_NAME_PARITY_SHIFT,
           StorageLogicalDrive::ATTR_VALUE_PARITY_SHIFT_EVERY_16_STRIPES}}},
        {"boot disabled and hidden",
         {.biosFlags = 0x03},
         {{StorageLogicalDrive::ATTR_NAME_BOOT_SUPPORT,
           StorageLogicalDrive::ATTR_VALUE_BOOT_SUPPORT_DISABLED},
          {StorageLogicalDrive::ATTR_NAME_IS_VOLUME_HIDDEN,
           StorageLogicalDrive::ATTR_VALUE_IS_VOLUME_HIDDEN_TRUE}}},
        {"boot enabled and shown",
         {.biosFlags = 0x00},
         {{StorageLogicalDrive::ATTR_NAME_BOOT_SUPPORT,
           StorageLogicalDrive::ATTR_VALUE_BOOT_SUPPORT_ENABLED},
          {StorageLogicalDrive::ATTR_NAME_IS_VOLUME_HIDDEN,
           StorageLogicalDrive::ATTR_VALUE_IS_VOLUME_HIDDEN_FALSE}}},
        {"full 32-bit offset without large-drive support",
         {.dataOffset = 0xFFFFFFFF},
         {{StorageLogicalDrive::ATTR_NAME_DATA_OFFSET, "4294967295"}}},
    };
    for (const Row& row : rows) {
        // A new tree for each row keeps attributes published by one row from satisfying or
        // spoiling the next.
        Tree tree;
        // Seeds a RAID level that a recognised code must overwrite. Fault tolerance 9 is not
        // recognised, so that row expects this text to survive the call.
        tree.drive->publishAttribute(Core::AttributePair(StorageLogicalDrive::ATTR_NAME_RAID,
                                                         Core::AttributeValue("RAID_EARLIER")));
        // Seeds a parity shift that may not survive. RAID 5 must replace it with its own value,
        // and the RAID 1 and RAID 1+0 rows expect it to be removed, which a publisher that merely
        // skipped the attribute would fail.
        tree.drive->publishAttribute(Core::AttributePair(StorageLogicalDrive::ATTR_NAME_PARITY_SHIFT,
                                                         Core::AttributeValue("stale")));
        ReadLogicalDriveInfo::publishConfiguration(tree.get(), block(row.fields));
        tree.expect(row.expected, row.name);
        // These fields do not depend on the RAID level, so they are checked after each row,
        // including the one with the unknown code.
        tree.expect({{StorageLogicalDrive::ATTR_NAME_SIGNATURE, "305419896"},
                     {StorageLogicalDrive::ATTR_NAME_SIGNATURE_OTHER, "7"},
                     {StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE, "512"},
                     {StorageLogicalDrive::ATTR_NAME_BACKUP_TIMESTAMP, ""}},
                    row.name);
    }
}

TEST(LogicalDriveConfiguration, StripeLockUpJoinsTheStateListAndBackupTimeIsShown)
{
    Tree tree;
    auto config = block({.configurationFlags = 0x01});
    // Packs the time as the decoder unpacks it: minute in bits 0 to 5, hour from bit 6, day from
    // bit 11, month from bit 16 and year from bit 20.
    config->dwBackupTimestamp = (2010u << 20) | (12u << 16) | (31u << 11) | (23u << 6) | 59u;
    ReadLogicalDriveInfo::publishConfiguration(tree.get(), config);
    tree.expect({{StorageLogicalDrive::ATTR_NAME_BACKUP_TIMESTAMP, "2010-12-31 23:59"}}, "flags set");
    const Core::AttributeValue states = tree.drive->getAttribute(StorageLogicalDrive::ATTR_NAME_STATE);
    // The state attribute holds a list of values instead of a single text, so the typed get must
    // name exactly this list type; it gives null for another one.
    const auto* list = states.getValue().get<Common::list<Core::AttributeValue>>();
    // ASSERT stops the test here and at the size check, because the last line dereferences the
    // list and its first element.
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(std::string(list->begin()->getValue().toString().c_str()),
              StorageLogicalDrive::ATTR_VALUE_STATE_POTENTIAL_STRIPE_SIZE_LOCK_UP);
}

}  // namespace

}  // namespace logical_drive_configuration_attributes_test
