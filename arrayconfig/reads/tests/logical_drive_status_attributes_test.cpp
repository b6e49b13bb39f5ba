// Status block -> status, progress, encryption and path attributes of a
// logical drive. Percentages are worked out by hand.
#include <gtest/gtest.h>

#include "core/attributes.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/storage_enclosure.h"
#include "reads/logical_drive_information_read.h"
#include "reads/tests/logical_drive_tree.h"
#include "schema/logical_drive.h"

namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace logical_drive_status_attributes_test {

namespace {

using LogicalDriveTree::Expectations;
using LogicalDriveTree::Tree;
using Operations::ReadLogicalDriveInfo;

// A 1536-byte block with the given unit status and both rebuilding fields filled with ones. Tests
// set whatever else they need on the result before publishing it.
Common::copy_ptr<LOGICAL_DRIVE_STATUS> statusBlock(std::uint8_t unitStatus)
{
    Common::copy_ptr<LOGICAL_DRIVE_STATUS> status(1, false, 1536);
    status->bUnitStatus = unitStatus;
    status->bBigDriveRebuilding = 0xFF;
    status->wExtendedDriveRebuilding = 0xFFFF;
    return status;
}

// Publishes a public text attribute. Multi-path support is a private attribute of the controller
// and cannot be set through this helper.
void set(Core::Device& device, const char* name, const char* value)
{
    device.publishAttribute(Core::AttributePair(name, Core::AttributeValue(value)));
}

TEST(LogicalDriveStatus, StatusAndProgressFollowTheUnitStatus)
{
    struct Row {
        const char* name;
        std::uint8_t unitStatus;
        // 0x80 marks an erase. It changes the status shown for unit status 0, but a failed drive
        // stays failed.
        std::uint8_t unitFlags;
        // The 32-bit count of blocks left; 0xFFFFFFFF refers to bigLeft, unless that is zero.
        std::uint32_t left;
        std::uint64_t bigLeft;
        Expectations expected;
    };
    // Done is 100 * (total - left) / total. Recovery and parity initialisation use the 1000 blocks
    // per drive: 250 left is 75 %, 100 left is 90 %. Expansion uses the 4000 useable blocks: 500
    // left is 87.5 %. States that only wait, 4 and 12, show 0 however few blocks are left.
    // 5000000000 left of 1000 would be negative and is shown as 0. With a zero 64-bit count the
    // 32-bit 4294967295 is published as it stands.
    const Row rows[] = {
        {"OK with the erase flag",
         0,
         0x80,
         0,
         0,
         {{StorageLogicalDrive::ATTR_NAME_STATUS,
           Interface::StorageMod::PhysicalDrive::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS}}},
        {"failed keeps its status",
         1,
         0x80,
         0,
         0,
         {{StorageLogicalDrive::ATTR_NAME_STATUS,
           StorageLogicalDrive::ATTR_VALUE_STATUS_FAILED}}},
        {"code 16",
         16,
         0,
         0,
         0,
         {{StorageLogicalDrive::ATTR_NAME_STATUS,
           StorageLogicalDrive::ATTR_VALUE_STATUS_UNKNOWN}}},
        {"code 200",
         200,
         0,
         0,
         0,
         {{StorageLogicalDrive::ATTR_NAME_STATUS,
           StorageLogicalDrive::ATTR_VALUE_STATUS_UNKNOWN}}},
        {"recovering",
         5,
         0,
         250,
         0,
         {{StorageLogicalDrive::ATTR_NAME_STATUS,
           StorageLogicalDrive::ATTR_VALUE_STATUS_RECOVERING},
          {StorageLogicalDrive::ATTR_NAME_BLOCKS_LEFT_TO_REBUILD, "250"},
          {StorageLogicalDrive::ATTR_NAME_REBUILD_PERCENT_COMPLETE, "75.000000"},
          {StorageLogicalDrive::ATTR_NAME_BLOCKS_LEFT_TO_EXPAND, ""}}},
        {"recovering, 64-bit count",
         5,
         0,
         0xFFFFFFFF,
         5000000000ULL,
         {{StorageLogicalDrive::ATTR_NAME_BLOCKS_LEFT_TO_REBUILD, "5000000000"},
          {StorageLogicalDrive::ATTR_NAME_REBUILD_PERCENT_COMPLETE, "0.000000"}}},
        {"recovering, 64-bit count zero",
         5,
         0,
         0xFFFFFFFF,
         0,
         {{StorageLogicalDrive::ATTR_NAME_BLOCKS_LEFT_TO_REBUILD, "4294967295"}}},
        {"ready for recovery",
         4,
         0,
         400,
         0,
         {{StorageLogicalDrive::ATTR_NAME_BLOCKS_LEFT_TO_REBUILD, "400"},
          {StorageLogicalDrive::ATTR_NAME_REBUILD_PERCENT_COMPLETE, "0.000000"}}},
        {"expanding",
         10,
         0,
         500,
         0,
         {{StorageLogicalDrive::ATTR_NAME_BLOCKS_LEFT_TO_EXPAND, "500"},
          {StorageLogicalDrive::ATTR_NAME_EXPAND_PERCENT_COMPLETE, "87.500000"},
          {StorageLogicalDrive::ATTR_NAME_BLOCKS_LEFT_TO_REBUILD, ""}}},
        {"queued for expansion",
         12,
         0,
         500,
         0,
         {{StorageLogicalDrive::ATTR_NAME_BLOCKS_LEFT_TO_EXPAND, "500"},
          {StorageLogicalDrive::ATTR_NAME_EXPAND_PERCENT_COMPLETE, "0.000000"}}},
        {"parity initialisation",
         18,
         0,
         100,
         0,
         {{StorageLogicalDrive::ATTR_NAME_PARITY_INITIALIZATION_PERCENTAGE_EXTENDED, "90.000000"}}},
        {"OK drops earlier progress",
         0,
         0,
         0,
         0,
         {{StorageLogicalDrive::ATTR_NAME_BLOCKS_LEFT_TO_REBUILD, ""},
          {StorageLogicalDrive::ATTR_NAME_REBUILD_PERCENT_COMPLETE, ""},
          {StorageLogicalDrive::ATTR_NAME_PARITY_INITIALIZATION_PERCENTAGE_EXTENDED, ""}}},
    };
    for (const Row& row : rows) {
        // The progress is computed from geometry already on the drive, so blocks per drive and
        // useable blocks are seeded first. The stale rebuild values must be replaced while a
        // rebuild is reported and vanish otherwise, as the expanding and OK rows check.
        Tree tree;
        set(*tree.drive, StorageLogicalDrive::ATTR_NAME_BLOCKS_PER_DRIVE, "1000");
        set(*tree.drive, StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS, "4000");
        set(*tree.drive, StorageLogicalDrive::ATTR_NAME_BLOCKS_LEFT_TO_REBUILD, "stale");
        set(*tree.drive, StorageLogicalDrive::ATTR_NAME_REBUILD_PERCENT_COMPLETE, "stale");
        auto status = statusBlock(row.unitStatus);
        status->bUnitFlags = row.unitFlags;
        status->dwBlocksLeftToRecover = row.left;
        status->qwBigBlocksLeftToRecover = row.bigLeft;
        // Reads the geometry from the drive's attributes, so in a real read it has to run after
        // the geometry was published.
        ReadLogicalDriveInfo::publishStatusAndProgress(tree.get(), status);
        tree.expect(row.expected, row.name);
    }
}

TEST(LogicalDriveStatus, MissingGeometryShowsNoProgressRatherThanDividingByZero)
{
    // No geometry is seeded here, so the total to divide by is not available. The percentage must
    // still appear, as 0, and not be left out or turn into an infinite or undefined number.
    Tree tree;
    auto status = statusBlock(5);
    status->dwBlocksLeftToRecover = 10;
    ReadLogicalDriveInfo::publishStatusAndProgress(tree.get(), status);
    tree.expect({{StorageLogicalDrive::ATTR_NAME_REBUILD_PERCENT_COMPLETE, "0.000000"}},
                "no blocks per drive");
}

TEST(LogicalDriveStatus, EncryptionAndPathsOnlyWhereTheControllerSupportsThem)
{
    struct Row {
        const char* name;
        bool encryption;
        bool multiPath;
        Expectations expected;
    };
    // All rows publish the same flag bytes, so the controller's attributes alone decide which
    // group appears. Encryption flags 0x05 set bits 0 and 2: encryption is on and a rekey is
    // waiting, while key wait and rekey running are published as false and not left out. Without
    // encryption on the controller the attribute is absent, even though the bits are set.
    const Row rows[] = {
        {"neither",
         false,
         false,
         {{StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_ENCRYPTION, ""},
          {Interface::StorageMod::StorageEnclosure::ATTR_NAME_MULTI_DOMAIN_STATUS, ""}}},
        {"encryption",
         true,
         false,
         {{StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_ENCRYPTION,
           StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_ENCRYPTION_ON},
          {StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_ENCRYPTION_KEYWAIT,
           StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_ENCRYPTION_KEYWAIT_FALSE},
          {StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_ENCRYPTION_REKEY_WAIT,
           StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_ENCRYPTION_REKEY_WAIT_TRUE},
          {StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_ENCRYPTION_REKEY_RUNNING,
           StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_ENCRYPTION_REKEY_RUNNING_FALSE},
          {Interface::StorageMod::StorageEnclosure::ATTR_NAME_MULTI_DOMAIN_STATUS, ""}}},
        {"multiple paths",
         false,
         true,
         {{StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_ENCRYPTION, ""},
          {Interface::StorageMod::StorageEnclosure::ATTR_NAME_MULTI_DOMAIN_STATUS,
           Interface::StorageMod::StorageEnclosure::ATTR_VALUE_MULTI_DOMAIN_STATUS_PATH_FAILURE}}},
    };
    for (const Row& row : rows) {
        Tree tree;
        // Encryption is announced by a public attribute of the controller, multi-path support by a
        // private one holding a string. The publisher looks in two different places, and the setup
        // has to match.
        if (row.encryption)
            set(*tree.controller, Interface::StorageMod::ArrayController::ATTR_NAME_ENCRYPTION_ENABLED,
                Interface::StorageMod::ArrayController::ATTR_VALUE_ENCRYPTION_ENABLED_TRUE);
        if (row.multiPath)
            tree.controller->publishPrivateAttribute(Core::PrivateAttributePair(
                Interface::StorageMod::ArrayController::ATTR_NAME_MULTI_PATH_SUPPORTED,
                Common::Any(
                    Common::string(Interface::StorageMod::ArrayController::ATTR_VALUE_MULTI_PATH_SUPPORTED_TRUE))));
        auto status = statusBlock(0);
        status->bEncryptionFlags = 0x05;
        // Bit 1 of the cabling flags reports a path failure. Bit 0 without bit 1, tried after the
        // loop, is a healthy drive.
        status->bRedundantCablingFlags = 0x02;
        ReadLogicalDriveInfo::publishStatusAndProgress(tree.get(), status);
        tree.expect(row.expected, row.name);
    }
    // Separate from the table because its rows all share cabling flags 0x02. Here the value is
    // 0x01, and the status must be published as OK and not left out.
    Tree tree;
    tree.controller->publishPrivateAttribute(Core::PrivateAttributePair(
        Interface::StorageMod::ArrayController::ATTR_NAME_MULTI_PATH_SUPPORTED,
        Common::Any(Common::string(Interface::StorageMod::ArrayController::ATTR_VALUE_MULTI_PATH_SUPPORTED_TRUE))));
    auto status = statusBlock(0);
    status->bRedundantCablingFlags = 0x01;
    ReadLogicalDriveInfo::publishStatusAndProgress(tree.get(), status);
    tree.expect({{Interface::StorageMod::StorageEnclosure::ATTR_NAME_MULTI_DOMAIN_STATUS,
                  Interface::StorageMod::StorageEnclosure::ATTR_VALUE_MULTI_DOMAIN_STATUS_OK}},
                "bit 0 only");
}

TEST(LogicalDriveStatus, OneShotFlagsLastOneRead)
{
    Tree tree;
    auto status = statusBlock(0);
    status->bMediaExchanged = 1;
    // A value of 2 checks that anything but zero counts as set, so the publisher may not compare
    // with 1 or test only bit 0.
    status->bExpandFailure = 2;
    ReadLogicalDriveInfo::publishStatusAndProgress(tree.get(), status);
    tree.expect({{StorageLogicalDrive::ATTR_NAME_MEDIA_EXCHANGE_READY,
                  StorageLogicalDrive::ATTR_VALUE_MEDIA_EXCHANGE_READY_TRUE},
                 {StorageLogicalDrive::ATTR_NAME_EXPAND_FAILURE,
                  StorageLogicalDrive::ATTR_VALUE_EXPAND_FAILURE_TRUE}},
                "set");
    // Second read on the same tree, now with both bytes zero. The attributes must be removed, not
    // set to false, so each event is visible for exactly one read.
    ReadLogicalDriveInfo::publishStatusAndProgress(tree.get(), statusBlock(0));
    tree.expect({{StorageLogicalDrive::ATTR_NAME_MEDIA_EXCHANGE_READY, ""},
                 {StorageLogicalDrive::ATTR_NAME_EXPAND_FAILURE, ""}},
                "cleared");
}

}  // namespace

}  // namespace logical_drive_status_attributes_test
