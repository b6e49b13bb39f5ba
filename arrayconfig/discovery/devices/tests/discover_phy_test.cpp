// Phy discovery against the driver-library stand-in: one phy per entry of a
// drive's per-phy tables, attached or not, and a count the tables cannot
// hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/devices/discover_phy.h"
#include "interface/storage_mod/expander.h"
#include "interface/storage_mod/phy.h"
#include "schema/phy.h"
#include "schema/physical_drive.h"
#include "testing/device_discovery_world.h"
#include "testing/stand_in_run.h"

namespace discover_phy_test {

namespace {

using namespace DeviceDiscoveryWorld;
using StandInTest::ChildChecks;

Ptr drive(const World& world, const char* index)
{
    for (const Ptr& found : physicalDrives(world.controller))
        if (text(found, Interface::StorageMod::Expander::ATTR_NAME_DEVICE_NUMBER) == index)
            return found;
    return Ptr();
}

[[noreturn]] void discoverPhys()
{
    ChildChecks checks;
    enableDiscovery();
    DeviceOperationRegistry<Schema::PhysicalDrive>::classOperations().push_back(
        Common::shared_ptr<Core::DeviceOperation>(new Operations::DiscoverPhy()));
    World world;
    world.identify();
    world.pass();
    const Ptr zero = drive(world, "0");
    const Ptr one = drive(world, "1");
    checks.expect(zero && one, "drives 0 and 1");
    if (!zero || !one)
        checks.finish();
    const std::vector<Ptr> phys = childrenOfType(zero, Interface::StorageMod::Phy::ATTR_VALUE_TYPE_PHY);
    checks.expect(phys.size() == 2, "two phys on drive 0");
    if (phys.size() == 2) {
        checks.expect(text(phys[0], "ATTR_NAME_STATUS") == "ATTR_VALUE_STATUS_DEVICE_NOT_ATTACHED", "phy 0 unattached");
        checks.expect(!phys[0]->hasAttribute(Interface::StorageMod::Phy::ATTR_NAME_NEGOTIATED_LINK_RATE),
                      "no link rate when unattached");
        checks.expect(!phys[0]->hasPrivateAttribute("ATTR_NAME_ATTACHED_BMIC_INDEX"), "no attached index");
        checks.expect(text(phys[1], "ATTR_NAME_STATUS") == "ATTR_VALUE_STATUS_OK", "phy 1 attached");
        checks.expect(text(phys[1], Interface::StorageMod::Phy::ATTR_NAME_NEGOTIATED_LINK_RATE) ==
                          Interface::StorageMod::Phy::ATTR_VALUE_NEGOTIATED_LINK_RATE_3_0_GBPS,
                      "link rate of code 9");
        checks.expect(phys[1]->getPrivateAttribute("ATTR_NAME_ATTACHED_BMIC_INDEX").toString() == "258",
                      "attached index keeps 16 bits");
        checks.expect(phys[1]->getPrivateAttribute("ATTR_NAME_ATTACHED_DEVICE_TYPE").toString() == "3", "attached type");
    }
    const std::size_t bounded = childrenOfType(one, Interface::StorageMod::Phy::ATTR_VALUE_TYPE_PHY).size();
    checks.expect(bounded == 256, "a count of 300 ends at the 256 table entries, got " + std::to_string(bounded));
    world.pass();
    const std::vector<Ptr> again = childrenOfType(drive(world, "0"), Interface::StorageMod::Phy::ATTR_VALUE_TYPE_PHY);
    checks.expect(again.size() == 2 && phys.size() == 2 && again[1].get() == phys[1].get(), "the same phys again");
    checks.finish();
}

class PhyDiscovery : public StandInRun {};

TEST_F(PhyDiscovery, OnePhyPerTableEntry)
{
    environment("devices_phys.json");
    EXPECT_CHILD_PASSES(discoverPhys());
}

}  // namespace

}  // namespace discover_phy_test
