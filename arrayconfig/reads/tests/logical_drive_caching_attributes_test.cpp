// Configuration block -> SSD-caching attributes of a logical drive. Nothing
// answers the cache commands here, so the array accelerator reads as
// disabled and no cache state is published.
#include <gtest/gtest.h>

#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "reads/logical_drive_information_read.h"
#include "reads/tests/logical_drive_tree.h"
#include "schema/logical_drive.h"

namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace logical_drive_caching_attributes_test {

namespace {

using LogicalDriveTree::Expectations;
using LogicalDriveTree::Tree;
using Operations::ReadLogicalDriveInfo;

// The private SSD-caching flag of the controller is checked first and the cache bits of the
// configuration block after it. The bits tell which half of a cache pair the drive is, and so
// which unit number is its own.
TEST(LogicalDriveCaching, CachePairsAndTheAcceleratorInUse)
{
    struct Row {
        const char* name;
        bool ssdCaching;
        std::uint8_t bits;
        Expectations expected;
    };
    // Unit 4 is the drive and 9 its partner. Bit 0 makes the drive the cache, so primary is 9 and
    // cache is 4, and bit 1 swaps them. Bit 0 wins for 0x03. The same 0x02 gives an SSD-cache
    // accelerator when the controller supports caching and all-disabled when it does not. With
    // 0x04 neither bit matches, and the association is removed.
    const Row rows[] = {
        {"no SSD caching on the controller",
         false,
         0x02,
         {{StorageLogicalDrive::ATTR_NAME_ARRAY_ACCELERATOR,
           StorageLogicalDrive::ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED},
          {StorageLogicalDrive::ATTR_NAME_CACHING_ASSOCIATION, "stale"},
          {StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_ACCELERATOR,
           StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_ALL_DISABLED}}},
        {"not cached",
         true,
         0x00,
         {{StorageLogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
           StorageLogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_NONE},
          {StorageLogicalDrive::ATTR_NAME_CACHE_LUN, ""},
          {StorageLogicalDrive::ATTR_NAME_CACHE_ALGORITHM, ""}}},
        {"cache LUN (bit 0 wins)",
         true,
         0x03,
         {{StorageLogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
           StorageLogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_CACHE_LUN},
          {StorageLogicalDrive::ATTR_NAME_PRIMARY_LUN, "9"},
          {StorageLogicalDrive::ATTR_NAME_CACHE_LUN, "4"},
          {StorageLogicalDrive::ATTR_NAME_CACHE_ALGORITHM,
           StorageLogicalDrive::ATTR_VALUE_CACHE_ALGORITHM_ONELINE},
          {StorageLogicalDrive::ATTR_NAME_CACHE_WRITE_POLICY,
           StorageLogicalDrive::ATTR_VALUE_CACHE_WRITE_POLICY_UNKNOWN},
          {StorageLogicalDrive::ATTR_NAME_CACHE_LINE_SIZE, "128"},
          {StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_ACCELERATOR,
           StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_ALL_DISABLED}}},
        {"primary LUN with the accelerator off",
         true,
         0x02,
         {{StorageLogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
           StorageLogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_PRIMARY_LUN},
          {StorageLogicalDrive::ATTR_NAME_PRIMARY_LUN, "4"},
          {StorageLogicalDrive::ATTR_NAME_CACHE_LUN, "9"},
          {StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_ACCELERATOR,
           StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_SSD_CACHE}}},
        {"other bits only",
         true,
         0x04,
         {{StorageLogicalDrive::ATTR_NAME_CACHING_ASSOCIATION, ""},
          {StorageLogicalDrive::ATTR_NAME_PRIMARY_LUN, ""},
          {StorageLogicalDrive::ATTR_NAME_CACHE_ALGORITHM, ""}}},
    };
    for (const Row& row : rows) {
        // The last argument is the drive's own unit number, which returns as the text 4 in the
        // expected pairs.
        Tree tree(32, 128, 4);
        // The old value tells two outcomes apart: a controller without SSD caching leaves it
        // untouched, while a supporting one has to replace or remove it.
        tree.drive->publishAttribute(Core::AttributePair(
            StorageLogicalDrive::ATTR_NAME_CACHING_ASSOCIATION, Core::AttributeValue("stale")));
        // The flag belongs to the controller and not to the drive, and it must be there before the
        // publisher runs.
        if (row.ssdCaching)
            tree.controller->publishPrivateAttribute(Core::PrivateAttributePair(
                Interface::StorageMod::ArrayController::ATTR_NAME_SSD_CACHING_SUPPORTED,
                Common::Any(
                    Common::string(Interface::StorageMod::ArrayController::ATTR_VALUE_SSD_CACHING_SUPPORTED_TRUE))));
        Common::copy_ptr<LOGICAL_DRIVE_CONFIG> config(1, false, 512);
        config->bLUCacheBits = row.bits;
        // These fields are the same in each row, so whether they are published depends on the bits
        // alone. Algorithm 2 is expected as ONELINE, write policy 7 falls back to UNKNOWN, and the
        // line size of 128 is published unchanged.
        config->wLUCacheOtherUnitNumber = 9;
        config->bLUCacheCachingAlgorithm = 2;
        config->bLUCacheWritePolicy = 7;
        config->dwCacheLineSizeBlocks = 128;
        ReadLogicalDriveInfo::publishCaching(tree.get(), config);
        tree.expect(row.expected, row.name);
    }
}

}  // namespace

}  // namespace logical_drive_caching_attributes_test
