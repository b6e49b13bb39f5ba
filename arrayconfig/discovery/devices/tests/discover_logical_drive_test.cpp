// Logical-drive and disk-extent discovery against the driver-library
// stand-in: the driver path of a whole-tree pass, the record path of a pass
// that starts at the array, and the extents below each logical drive in
// 512-byte blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interface/storage_mod/disk_extent.h"
#include "interface/storage_mod/logical_drive.h"
#include "schema/disk_extent.h"
#include "testing/device_discovery_world.h"
#include "testing/stand_in_run.h"

namespace discover_logical_drive_test {

namespace {

using namespace DeviceDiscoveryWorld;
using StandInTest::ChildChecks;

std::vector<Ptr> extents(const Ptr& drive)
{
    return childrenOfType(drive, Interface::StorageMod::DiskExtent::ATTR_VALUE_TYPE_DISK_EXTENT);
}

Ptr logicalDrive(const World& world, const char* number)
{
    for (const Ptr& array : arrays(world.controller))
        for (const Ptr& drive : logicalDrives(array))
            if (text(drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER) == number)
                return drive;
    return Ptr();
}

// devices_local_controller.json: logical drive 0 has an extent of 1,048,576
// bytes at byte 1,024 mounted on /srv/data and one of 4,096 bytes at byte
// 1,049,600; logical drive 1 one of 512 bytes whose mount point holds BEL.
[[noreturn]] void discoverExtents()
{
    ChildChecks checks;
    enableDiscovery();
    World world;
    world.pass();
    const Ptr zero = logicalDrive(world, "0");
    const Ptr one = logicalDrive(world, "1");
    checks.expect(zero && one, "logical drives 0 and 1");
    if (!zero || !one)
        checks.finish();
    const std::vector<Ptr> first = extents(zero);
    checks.expect(first.size() == 2, "two extents on logical drive 0");
    struct Expected {
        const char* number;
        const char* offset;
        const char* size;
        const char* mountPoint;
    } expected[] = {{"0", "2", "2048", "/srv/data"}, {"1", "2050", "8", ""}};
    for (std::size_t n = 0; n < first.size() && n < 2; ++n) {
        std::string which("extent ");
        which.append(expected[n].number);
        checks.expect(
            text(first[n], Interface::StorageMod::DiskExtent::ATTR_NAME_DISK_EXTENT_NUMBER) == expected[n].number,
            which + " number");
        checks.expect(
            text(first[n], Interface::StorageMod::DiskExtent::ATTR_NAME_DISK_EXTENT_OFFSET) == expected[n].offset,
            which + " offset");
        checks.expect(text(first[n], Interface::StorageMod::DiskExtent::ATTR_NAME_DISK_EXTENT_SIZE) == expected[n].size,
                      which + " size");
        checks.expect(text(first[n], Interface::StorageMod::DiskExtent::ATTR_NAME_DISK_EXTENT_MOUNT_POINT) ==
                          expected[n].mountPoint,
                      which + " mount point");
    }
    const std::vector<Ptr> other = extents(one);
    checks.expect(
        other.size() == 1 &&
            text(other[0], Interface::StorageMod::DiskExtent::ATTR_NAME_DISK_EXTENT_MOUNT_POINT) == "/mnt/bell",
        "control characters leave the mount point");
    world.pass();
    const std::vector<Ptr> again = extents(logicalDrive(world, "0"));
    checks.expect(again.size() == 2 && again[0].get() == first[0].get() && again[1].get() == first[1].get(),
                  "the same extent objects after the second pass");
    checks.finish();
}

// A pass that starts at an array takes its logical drives from the records
// array discovery stored, and keeps the objects.
[[noreturn]] void rediscoverFromTheArray()
{
    ChildChecks checks;
    enableDiscovery();
    World world;
    world.pass();
    const std::vector<Ptr> found = arrays(world.controller);
    checks.expect(!found.empty(), "arrays");
    if (found.empty())
        checks.finish();
    const auto& records = dynamic_cast<Schema::Array&>(*found[0]).getLogicalDriveRecords();
    checks.expect(records.size() == 2, "array 0 holds the records of logical drives 0 and 2");
    const std::vector<Ptr> before = logicalDrives(found[0]);
    Core::Device::ReenumeratePredicate everything;
    found[0]->reenumerate(everything);
    const std::vector<Ptr> after = logicalDrives(found[0]);
    checks.expect(after.size() == 2 && before.size() == 2 && after[0].get() == before[0].get() &&
                      after[1].get() == before[1].get(),
                  "the same logical drives from the records");
    checks.finish();
}

class LogicalDriveDiscovery : public StandInRun {};

TEST_F(LogicalDriveDiscovery, DiskExtentsInBlocksWithTheirMountPoints)
{
    environment("devices_local_controller.json");
    EXPECT_CHILD_PASSES(discoverExtents());
}

TEST_F(LogicalDriveDiscovery, PassStartingAtTheArrayUsesItsRecords)
{
    environment("devices_local_controller.json");
    EXPECT_CHILD_PASSES(rediscoverFromTheArray());
}

}  // namespace

}  // namespace discover_logical_drive_test
