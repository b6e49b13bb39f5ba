// Remote-volume discovery against the driver-library stand-in: the volumes
// another controller owns, their identity and texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/devices/discover_remote_volume.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/remote_volume.h"
#include "schema/remote_volume.h"
#include "testing/device_discovery_world.h"
#include "testing/stand_in_run.h"

namespace discover_remote_volume_test {

namespace {

using namespace DeviceDiscoveryWorld;
using StandInTest::ChildChecks;

// devices_remote_volumes.json: logical drive 1 is remote and not in use.
[[noreturn]] void discoverRemoteVolumes()
{
    ChildChecks checks;
    // The operation list belongs to the controller class, not to one controller object, so the
    // operation is added before the first pass that has to run it.
    DeviceOperationRegistry<Schema::ArrayController>::classOperations().push_back(
        Common::shared_ptr<Core::DeviceOperation>(new Operations::DiscoverRemoteVolumes()));
    World world;
    world.pass();
    const std::vector<Ptr> first =
        childrenOfType(world.controller, Interface::StorageMod::RemoteVolume::ATTR_VALUE_TYPE_REMOTE_VOLUME);
    checks.expect(first.size() == 1, "one remote volume, got " + std::to_string(first.size()));
    // Indexing first[0] needs one element, so a wrong count skips the detail checks and the run
    // goes on to the second pass.
    if (first.size() == 1) {
        const Ptr& volume = first[0];
        checks.expect(
            text(volume, Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID) == "RV:600508B1001C5A3F2B8D4E6A7C9E0A01,V:1",
            "unique id " + text(volume, Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID));
        checks.expect(text(volume, Interface::StorageMod::RemoteVolume::ATTR_NAME_VOLUME_NUMBER) == "1", "number");
        checks.expect(text(volume, "ATTR_NAME_VOLUME_IN_USE") == "ATTR_VALUE_VOLUME_IN_USE_FALSE", "not in use");
        checks.expect(text(volume, "ATTR_NAME_VOLUME_ACCESS_NAME") == "vault-data",
                      "access name without control characters");
        checks.expect(!volume->hasAttribute(Interface::StorageMod::LogicalDrive::ATTR_NAME_VOLUME_BUS_ID),
                      "no bus id from the library");
    }
    world.pass();
    // A second pass over the same world must find the known volume again, neither adding a twin
    // nor replacing it. The pointers in first keep the old object alive, so a new object could not
    // turn up at the same address and pass for it.
    const std::vector<Ptr> again =
        childrenOfType(world.controller, Interface::StorageMod::RemoteVolume::ATTR_VALUE_TYPE_REMOTE_VOLUME);
    // Both sizes are tested before the elements are read, since && stops at the first false
    // operand.
    checks.expect(again.size() == 1 && first.size() == 1 && again[0].get() == first[0].get(),
                  "the same object after the second pass");
    // The function is [[noreturn]], so finish must end the run and has to stay the last statement.
    checks.finish();
}

class RemoteVolumeDiscovery : public StandInRun {};

TEST_F(RemoteVolumeDiscovery, VolumesOwnedElsewhereWithTheirIdentifiers)
{
    environment("devices_remote_volumes.json");
    EXPECT_CHILD_PASSES(discoverRemoteVolumes());
}

}  // namespace

}  // namespace discover_remote_volume_test
