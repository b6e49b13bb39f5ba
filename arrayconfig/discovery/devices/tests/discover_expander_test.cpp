// Expander discovery against the driver-library stand-in: the expander
// entries of the physical-LUN list, kept only below the box they name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/devices/discover_expander.h"
#include "interface/storage_mod/expander.h"
#include "schema/expander.h"
#include "schema/physical_drive.h"
#include "testing/device_discovery_world.h"
#include "testing/stand_in_run.h"

namespace discover_expander_test {

namespace {

using namespace DeviceDiscoveryWorld;
using StandInTest::ChildChecks;

// devices_expanders.json: expander 20 names box 255 (the controller's),
// expander 21 box 3; an enclosure processor is listed too.
[[noreturn]] void discoverExpanders()
{
    ChildChecks checks;
    enableDiscovery();
    DeviceOperationRegistry<Schema::ArrayController>::classOperations().push_back(
        Common::shared_ptr<Core::DeviceOperation>(new Operations::DiscoverExpander()));
    World world;
    world.identify();
    world.pass();
    const std::vector<Ptr> expanders =
        childrenOfType(world.controller, Interface::StorageMod::Expander::ATTR_VALUE_TYPE_EXPANDER);
    checks.expect(expanders.size() == 1, "one expander below the controller, got " + std::to_string(expanders.size()));
    if (expanders.size() == 1) {
        const Ptr& expander = expanders[0];
        const struct {
            const char* name;
            const char* value;
        } expected[] = {{"ATTR_NAME_DEVICE_NUMBER", "20"},   {"ATTR_NAME_PORT", "1I"},
                        {"ATTR_NAME_BOX", ""},               {"ATTR_NAME_VENDOR_ID", "VXW     "},
                        {"ATTR_NAME_PRODUCT_ID", "EXPANDER BOARD  "}, {"ATTR_NAME_FIRMWARE_REVISION", "1.05"},
                        {"ATTR_NAME_WWID", "0000000000000000"}};
        for (const auto& row : expected)
            checks.expect(text(expander, row.name) == row.value, std::string(row.name) + " " + text(expander, row.name));
    }
    for (const Ptr& drive : physicalDrives(world.controller)) {
        const std::string index = text(drive, Interface::StorageMod::Expander::ATTR_NAME_DEVICE_NUMBER);
        checks.expect(index != "20" && index != "21", "expanders are no physical drives");
    }
    world.pass();
    const std::vector<Ptr> again =
        childrenOfType(world.controller, Interface::StorageMod::Expander::ATTR_VALUE_TYPE_EXPANDER);
    checks.expect(again.size() == 1 && expanders.size() == 1 && again[0].get() == expanders[0].get(),
                  "the same expander again");
    checks.finish();
}

class ExpanderDiscovery : public StandInRun {};

TEST_F(ExpanderDiscovery, ExpandersOfTheControllersOwnBox)
{
    environment("devices_expanders.json");
    EXPECT_CHILD_PASSES(discoverExpanders());
}

}  // namespace

}  // namespace discover_expander_test
