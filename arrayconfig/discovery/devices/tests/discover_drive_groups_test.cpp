// Mirror- and parity-group discovery against the driver-library stand-in's
// drive-pair tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/devices/discover_drive_groups.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/mirror_group.h"
#include "interface/storage_mod/parity_group.h"
#include "schema/drive_groups.h"
#include "schema/logical_drive.h"
#include "testing/device_discovery_world.h"
#include "testing/stand_in_run.h"

namespace discover_drive_groups_test {

namespace {

using namespace DeviceDiscoveryWorld;
using StandInTest::ChildChecks;

// The group number and its drive indexes, per group in child order.
template <class Group>
std::vector<std::string> groupsOf(const Ptr& drive, const char* type, const char* numberName)
{
    std::vector<std::string> groups;
    for (const Ptr& group : childrenOfType(drive, type)) {
        std::string entry = text(group, numberName);
        entry.append(":");
        std::vector<unsigned> indexes;
        for (unsigned short index : dynamic_cast<Group&>(*group).getDriveMap())
            indexes.push_back(index);
        entry.append(join(indexes));
        groups.push_back(entry);
    }
    return groups;
}

std::vector<std::string> mirrorGroups(const Ptr& drive)
{
    return groupsOf<Schema::MirrorGroup>(drive, Interface::StorageMod::MirrorGroup::ATTR_VALUE_TYPE_MIRROR_GROUP,
                                         "ATTR_NAME_MIRROR_GROUP_NUMBER");
}

std::vector<std::string> parityGroups(const Ptr& drive)
{
    return groupsOf<Schema::ParityGroup>(drive, Interface::StorageMod::ParityGroup::ATTR_VALUE_TYPE_PARITY_GROUP,
                                         "ATTR_NAME_PARITY_GROUP_NUMBER");
}

[[noreturn]] void discoverGroups()
{
    ChildChecks checks;
    enableDiscovery();
    for (Core::DeviceOperation* operation :
         {static_cast<Core::DeviceOperation*>(new Operations::DiscoverMirrorGroup()),
          static_cast<Core::DeviceOperation*>(new Operations::DiscoverParityGroup())})
        DeviceOperationRegistry<Schema::LogicalDrive>::classOperations().push_back(
            Common::shared_ptr<Core::DeviceOperation>(operation));
    World world;
    world.identify();
    world.pass();
    // What the logical-drive read publishes before the next pass.
    const char* levels[] = {Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_10,
                            Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_1ADM,
                            Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_50};
    std::vector<Ptr> drives;
    for (const Ptr& array : arrays(world.controller))
        for (const Ptr& drive : logicalDrives(array)) {
            const unsigned number = static_cast<unsigned>(
                std::stoul(text(drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER)));
            publish(drive, "ATTR_NAME_RAID", levels[number]);
            drives.push_back(drive);
        }
    checks.expect(drives.size() == 3, "three logical drives");
    world.pass();
    if (drives.size() == 3) {
        checks.expect(mirrorGroups(drives[0]) == std::vector<std::string>{"0:0,1", "1:2,3"}, "RAID 1+0 pairs");
        checks.expect(mirrorGroups(drives[1]) == std::vector<std::string>{"0:6", "1:5", "2:4"}, "ADM set");
        checks.expect(parityGroups(drives[2]) == std::vector<std::string>{"0:11,12,13", "1:8,9,10"},
                      "parity groups in ascending number");
        checks.expect(parityGroups(drives[0]).empty() && mirrorGroups(drives[2]).empty(),
                      "each kind only on its RAID levels");
    }
    checks.finish();
}

class DriveGroupDiscovery : public StandInRun {};

TEST_F(DriveGroupDiscovery, MirrorAndParityGroupsFromThePairTable)
{
    environment("devices_drive_groups.json");
    EXPECT_CHILD_PASSES(discoverGroups());
}

}  // namespace

}  // namespace discover_drive_groups_test
