// Tape-drive discovery against the driver-library stand-in: the non-disk
// device that reports a sequential-access type, its location and texts, its
// driver object, and no physical drive for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/devices/discover_tape_drive.h"
#include "interface/storage_mod/tape_drive.h"
#include "schema/physical_drive.h"
#include "schema/tape_drive.h"
#include "testing/device_discovery_world.h"
#include "testing/stand_in_run.h"

namespace discover_tape_drive_test {

namespace {

using namespace DeviceDiscoveryWorld;
using StandInTest::ChildChecks;

// devices_tape.json: index 8 is a tape drive (object number 8) on a SAS
// controller.
[[noreturn]] void discoverTapes()
{
    ChildChecks checks;
    enableDiscovery();
    // The tape operation is appended to what enableDiscovery() has set up. Both are needed: the
    // checks below look at the tape and also at the physical drives found beside it.
    DeviceOperationRegistry<Schema::ArrayController>::classOperations().push_back(
        Common::shared_ptr<Core::DeviceOperation>(new Operations::DiscoverTapeDrive()));
    World world;
    world.identify();
    world.pass();
    const std::vector<Ptr> tapes =
        childrenOfType(world.controller, Interface::StorageMod::TapeDrive::ATTR_VALUE_TYPE_TAPE_DRIVE);
    checks.expect(tapes.size() == 1, "one tape drive, got " + std::to_string(tapes.size()));
    if (tapes.size() == 1) {
        const Ptr& tape = tapes[0];
        // Vendor and product keep their padding to 8 and 16 characters, so the blanks in these
        // rows are part of the expectation. The last row demands that no text comes back for the
        // SCSI bus.
        const struct {
            const char* name;
            const char* value;
        } expected[] = {{"ATTR_NAME_DEVICE_NUMBER", "8"},
                        {"ATTR_NAME_PORT", "1I"},
                        {"ATTR_NAME_BOX", "1"},
                        {"ATTR_NAME_BAY", "5"},
                        {"ATTR_NAME_VENDOR_ID", "VXW     "},
                        {"ATTR_NAME_PRODUCT_ID", "ULTRIUM 7       "},
                        {"ATTR_NAME_SERIAL_NUMBER", "TAPESN01"},
                        {"ATTR_NAME_OBDR_MODE", "ATTR_VALUE_OBDR_MODE_NOT_SUPPORTED"},
                        {"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_OK"},
                        {"ATTR_NAME_SCSI_BUS", ""}};
        for (const auto& row : expected)
            checks.expect(text(tape, row.name) == row.value, std::string(row.name) + " " + text(tape, row.name));
        // The cast throws std::bad_cast if the device is not a TapeDrive. The qualified name
        // selects the handle of the ConcreteSCSIDevice base, which must have been set during
        // discovery.
        checks.expect(dynamic_cast<Schema::TapeDrive&>(*tape).ConcreteSCSIDevice::handle() != nullptr, "driver object");
    }
    // The device number identifies the tape among the drives: it was published as 8 above, so a
    // physical drive with number 8 would be the same device listed twice.
    for (const Ptr& drive : physicalDrives(world.controller))
        checks.expect(text(drive, Interface::StorageMod::TapeDrive::ATTR_NAME_DEVICE_NUMBER) != "8",
                      "the tape is no physical drive");
    world.pass();
    const std::vector<Ptr> again =
        childrenOfType(world.controller, Interface::StorageMod::TapeDrive::ATTR_VALUE_TYPE_TAPE_DRIVE);
    // The sizes are tested before the elements are read. tapes still owns the first object, so
    // equal addresses mean that the second pass kept it.
    checks.expect(again.size() == 1 && tapes.size() == 1 && again[0].get() == tapes[0].get(), "the same tape again");
    checks.finish();
}

class TapeDriveDiscovery : public StandInRun {};

TEST_F(TapeDriveDiscovery, SequentialDeviceOfTheNonDiskMap)
{
    // The environment is set before the child starts, because the child builds its world from it.
    environment("devices_tape.json");
    EXPECT_CHILD_PASSES(discoverTapes());
}

}  // namespace

}  // namespace discover_tape_drive_test
