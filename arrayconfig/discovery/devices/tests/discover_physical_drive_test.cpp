// Physical-drive discovery against the driver-library stand-in: the drive
// type of every index, active spares, the driver objects matched by number,
// and the drive-cage probes of a parallel-SCSI controller.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "discovery/devices/discovery_support.h"
#include "interface/storage_mod/expander.h"
#include "interface/storage_mod/physical_drive.h"
#include "schema/physical_drive.h"
#include "testing/device_discovery_world.h"
#include "testing/stand_in_run.h"

namespace discover_physical_drive_test {

namespace {

using namespace DeviceDiscoveryWorld;
using StandInTest::ChildChecks;

struct ExpectedDrive {
    const char* type;
    const char* activeSpare;  // empty: not published
};

// devices_local_controller.json: 0-3 in arrays, 6 the spare of array A,
// 4, 5 and 7 present and unassigned.
const std::map<unsigned, ExpectedDrive> LOCAL_DRIVES = {
    {0, {Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_DATA, ""}},
    {1, {Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_DATA, ""}},
    {2, {Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_DATA, ""}},
    {3, {Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_DATA, ""}},
    {4, {Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED, ""}},
    {5, {Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED, ""}},
    {6,
     {Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_SPARE,
      Interface::StorageMod::PhysicalDrive::ATTR_VALUE_IS_ACTIVE_SPARE_FALSE}},
    {7, {Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED, ""}},
};

// Every drive below the controller, as expected, each with a driver object
// when expectHandles is set.
[[noreturn]] void discoverDrives(bool expectHandles, unsigned expectedCount)
{
    ChildChecks checks;
    enableDiscovery();
    World world;
    world.pass();
    const std::vector<Ptr> drives = physicalDrives(world.controller);
    checks.expect(drives.size() == expectedCount, "drives " + std::to_string(drives.size()));
    for (const Ptr& drive : drives) {
        const unsigned index =
            static_cast<unsigned>(std::stoul(text(drive, Interface::StorageMod::Expander::ATTR_NAME_DEVICE_NUMBER)));
        const auto expected = LOCAL_DRIVES.find(index);
        std::string which("drive ");
        which.append(std::to_string(index));
        if (expected == LOCAL_DRIVES.end()) {
            checks.expect(false, which.append(" not expected"));
            continue;
        }
        checks.expect(text(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE) == expected->second.type,
                      which + " type");
        checks.expect(text(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_IS_ACTIVE_SPARE) ==
                          expected->second.activeSpare,
                      which + " active spare");
        checks.expect(!drive->hasPrivateAttribute(Interface::StorageMod::PhysicalDrive::ATTR_NAME_TRANSIENT_DATA_DRIVE),
                      which + " transient");
        auto& access = dynamic_cast<Schema::PhysicalDrive&>(*drive);
        checks.expect((access.ConcreteSCSIDevice::handle() != nullptr) == expectHandles, which + " driver object");
    }
    checks.finish();
}

[[noreturn]] void noDrivesBelowTheController()
{
    ChildChecks checks;
    enableDiscovery();
    World world;
    world.pass();
    checks.expect(physicalDrives(world.controller).empty(), "every drive lies in a server cage");
    checks.finish();
}

class PhysicalDriveDiscovery : public StandInRun {
protected:
    std::vector<std::string> busProbes() const
    {
        std::vector<std::string> params;
        for (auto line : logged("control"))
            if (line["code"] == "0x8001" && line["opcode"] == "0x65")
                params.push_back(line["param"]);
        return params;
    }
};

TEST_F(PhysicalDriveDiscovery, SasControllerDrivesByTypeWithTheirObjects)
{
    environment("devices_local_controller.json");
    EXPECT_CHILD_PASSES(discoverDrives(true, 8));
    // No enclosure counted: no box is probed.
    EXPECT_TRUE(busProbes().empty());
}

TEST_F(PhysicalDriveDiscovery, ParallelControllerProbesEveryBoxOfEveryBus)
{
    environment("devices_parallel_scsi.json");
    EXPECT_CHILD_PASSES(noDrivesBelowTheController());
    // Box 0 and 1 on each of the two buses, parameter (box << 8) | bus.
    EXPECT_EQ(busProbes(), (std::vector<std::string>{"0x00000000", "0x00000001", "0x00000100", "0x00000101"}));
}

TEST_F(PhysicalDriveDiscovery, ParallelControllerWithoutCagesMatchesObjectsFrom128)
{
    // Every probe fails: no box is a cage and every drive stays with the
    // controller, matched to the driver object numbered index + 128.
    environment("devices_parallel_scsi.json",
                R"([{"code": "0x8001", "opcode": "0x65", "count": 0, "sense_key": 5, "asc": "0x20", "ascq": 0}])");
    EXPECT_CHILD_PASSES(discoverDrives(true, 8));
}

}  // namespace

}  // namespace discover_physical_drive_test
