// The bus-rescan write operation against the stand-in's option 1: what each
// argument does to the program's setting and to the library's switch, and
// the capabilities that show the combination.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/stand_in_run.h"
#include "commands/vexmar_library.h"
#include "discovery/bus_rescan_type.h"
#include "schema/global_capability_mask.h"
#include "schema/mod_root.h"

namespace bus_rescan_type_test {

namespace {

using Operations::WriteBusRescanTypeOperation;
using StandInTest::ChildChecks;

// Passing a null pointer leaves the argument out, which is how the missing-argument case is made.
// The operation and the root are new on each call, so what carries over from one call to the next
// is the setting behind the static accessors and the library's own switch.
Core::OperationReturn run(const char* value)
{
    WriteBusRescanTypeOperation operation;
    if (value != nullptr)
        operation.setArgument(
            {Core::DeviceOperation::eActionApply, {"ATTR_NAME_BUS_RESCAN_TYPE", Core::AttributeValue(value)}});
    Schema::ModRoot root;
    const Core::OperationReturn result = operation.visit(root);
    operation.clearArguments();
    return result;
}

// The current instance of the one class, or "" when none is.
std::string current()
{
    // Capabilities are built for a null device. The texts of the instances marked current are
    // joined, so two current instances would give a run-together string that fails the comparisons
    // in the scenario, and none gives "".
    WriteBusRescanTypeOperation operation;
    const Common::shared_ptr<Core::Capability> root = operation.buildCapabilities(Common::shared_ptr<Core::Device>());
    std::string found;
    for (auto typeClass = root->childrenBegin(); typeClass != root->childrenEnd(); ++typeClass)
        for (auto instance = (*typeClass)->childrenBegin(); instance != (*typeClass)->childrenEnd(); ++instance)
            if ((*instance)->hasAttribute("ATTR_NAME_CURRENT_VALUE"))
                found += (*instance)->getValueString("ATTR_NAME_BUS_RESCAN_TYPE").c_str();
    return found;
}

// Runs in a child process and ends through checks.finish(), which must not return. The steps
// depend on their order, because each one starts from the setting and switch the previous one
// left.
[[noreturn]] void scenario()
{
    ChildChecks checks;
    checks.expect(VexmarLibrary::load() == 0, "the stand-in loads");
    // Sets the starting state explicitly, so the "invalid value changes nothing" check has a known
    // value to compare with.
    Operations::WriteBusRescanType::setBusRescanType(true);

    const Core::OperationReturn missing = run(nullptr);
    checks.expect(missing.getValueString("ATTR_NAME_STATUS") == "ATTR_VALUE_STATUS_ARGUMENT_MISSING" &&
                      missing.getValueString("ATTR_NAME_ARGUMENT_NAME") == "ATTR_NAME_BUS_RESCAN_TYPE",
                  "a missing argument is named");
    // This is a valid value written in lower case, so letter case is the sole reason to refuse it.
    const Core::OperationReturn invalid = run("attr_value_bus_rescan_type_all_disabled");
    checks.expect(invalid.getValueString("ATTR_NAME_STATUS") == "ATTR_VALUE_STATUS_ARGUMENT_INVALID",
                  "letter case counts");
    checks.expect(Operations::WriteBusRescanType::getBusRescanType(), "an invalid value changes nothing");
    checks.expect(current() == "ATTR_VALUE_BUS_RESCAN_TYPE_ALL_ENABLED", "all enabled at first: " + current());

    // Setting and switch vary separately: on and on shows as all enabled, on and off as discovery
    // disabled, off and off as all disabled.
    checks.expect(run("ATTR_VALUE_BUS_RESCAN_TYPE_DISCOVERY_DISABLED").isSuccess(), "discovery disabled");
    checks.expect(Operations::WriteBusRescanType::getBusRescanType(), "the setting stays on");
    checks.expect(!WriteBusRescanTypeOperation::isDriverBusRescanEnabled(), "the library's switch is off");
    checks.expect(current() == "ATTR_VALUE_BUS_RESCAN_TYPE_DISCOVERY_DISABLED", "shown: " + current());

    // The library's switch is already off here, so this run changes the setting and adds no "0" to
    // the option log.
    checks.expect(run("ATTR_VALUE_BUS_RESCAN_TYPE_ALL_DISABLED").isSuccess(), "all disabled");
    checks.expect(!Operations::WriteBusRescanType::getBusRescanType(), "the setting is off");
    checks.expect(current() == "ATTR_VALUE_BUS_RESCAN_TYPE_ALL_DISABLED", "shown: " + current());

    // Changes the library alone and leaves the setting off, a pair that none of the three values
    // describes. This direct call is also the source of the "1" in the option log.
    checks.expect(WriteBusRescanTypeOperation::setDriverBusRescan(true), "switch on behind its back");
    checks.expect(current().empty(), "setting off with the library on matches no instance");
    checks.expect(run("ATTR_VALUE_BUS_RESCAN_TYPE_ALL_ENABLED").isSuccess(), "all enabled");
    checks.finish();
}

class BusRescanType : public StandInRun {};

TEST_F(BusRescanType, ArgumentSetsTheSettingAndTheLibrarysSwitch)
{
    environment("discovery_local.json");
    EXPECT_CHILD_PASSES(scenario());
    // Writes only where the library's state differs: off, then on from
    // outside, and no write for the last run, which found it on.
    std::vector<std::string> writes;
    // Keeps the records with set equal to "1"; other option records are skipped, so reading the
    // switch does not count as a write.
    for (auto line : logged("option"))
        if (line["set"] == "1")
            writes.push_back(line["value"]);
    EXPECT_EQ(writes, (std::vector<std::string>{"0", "1"}));
}

} // namespace

}  // namespace bus_rescan_type_test
