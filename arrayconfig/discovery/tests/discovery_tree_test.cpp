// Discovery end to end against the stand-in: the fixtures' controllers and
// storage systems re-enumerate into the expected tree, a second run keeps
// the same objects, injected faults end up in the results, and the command
// log shows the commands each step sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/attributes.h"
#include "discovery/allowed_controller_discovery.h"
#include "discovery_stand_in.h"
#include "interface/presentation_mod/storage_system.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/mod_root.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/array_controller.h"
#include "schema/controller_devices.h"
#include "schema/storage_system.h"
#include "testing/stand_in_run.h"

namespace StorageArrayController = Interface::StorageMod::ArrayController;

namespace discovery_tree_test {

namespace {

using DiscoveryStandIn::childrenOf;
using DiscoveryStandIn::text;
using StandInTest::ChildChecks;
using Ptr = Common::shared_ptr<Core::Device>;

// These are compared as std::string contents in childrenOfType, so the address of the array plays
// no part.
const char CONTROLLER_TYPE[] = "ATTR_VALUE_TYPE_ARRAY_CONTROLLER";
const char STORAGE_SYSTEM_TYPE[] = "ATTR_VALUE_TYPE_STORAGE_SYSTEM";

// Keeps the children's order, which the callers rely on when they index the result. The vector
// holds shared pointers, so objects found in a first run stay alive while a second run is checked,
// and an equal address then really means the same object.
std::vector<Ptr> childrenOfType(const Ptr& device, const char* type)
{
    std::vector<Ptr> found;
    for (const Ptr& child : childrenOf(device))
        if (text(child, "ATTR_NAME_TYPE") == type)
            found.push_back(child);
    return found;
}

// A null device becomes the text "<no device>", so it is reported as a failed check instead of
// being dereferenced. Passing "" as the expected text checks that the device shows no value for
// that name.
void expectText(ChildChecks& checks, const Ptr& device, const char* name, const std::string& expected)
{
    const std::string actual = device.isNull() ? std::string("<no device>") : text(device, name);
    checks.expect(actual == expected, std::string(name) + " is '" + actual + "', expected '" + expected + "'");
}

// Board ids of discovery_local.json, in decimal as the subsystem id shows them.
const char ORVANTE_BOARD[] = "361758977";     // 0x15900101
const char SLOT_SUFFIX_BOARD[] = "361758986"; // 0x1590010A

// Runs in a child process, as the other scenarios do, and reports through checks. It covers two
// controllers placed in different ways: the first has a serial number and slot 3, the second has
// an id made of four numbers, an unknown slot and blade slot 2.
[[noreturn]] void localControllers()
{
    ChildChecks checks;
    Common::list<Core::OperationReturn> results;
    const Ptr root = DiscoveryStandIn::discoveredRoot(results);
    checks.expect(DiscoveryStandIn::allSucceeded(results), "the first run succeeds");
    expectText(checks, root, Interface::StorageMod::ModRoot::ATTR_NAME_VEXMAR_VERSION, "8.70.12.0");

    const std::vector<Ptr> controllers = childrenOfType(root, CONTROLLER_TYPE);
    checks.expect(controllers.size() == 2, "two controllers kept, the disallowed model left out");
    // The count was already checked, but the indexing below needs its own guard so that a wrong
    // count is reported and does not end in a read past the vector.
    if (controllers.size() == 2) {
        const Ptr& named = controllers[0];
        expectText(checks, named, "ATTR_NAME_UNIQUE_ID", "AC:PCKRA0BRH5Z001");
        expectText(checks, named, StorageArrayController::ATTR_NAME_LOCATION,
                   StorageArrayController::ATTR_VALUE_LOCATION_LOCAL);
        expectText(checks, named, StorageArrayController::ATTR_NAME_BUS_TYPE,
                   StorageArrayController::ATTR_VALUE_BUS_TYPE_PCI);
        expectText(checks, named, StorageArrayController::ATTR_NAME_SLOT, "3");
        expectText(checks, named, StorageArrayController::ATTR_NAME_PCI_BUS, "3");
        expectText(checks, named, StorageArrayController::ATTR_NAME_SUBSYSTEM_ID, ORVANTE_BOARD);
        expectText(checks, named, StorageArrayController::ATTR_NAME_CONTROLLER_NAME,
                   "ATTR_VALUE_CONTROLLER_NAME_ORVANTE");
        expectText(checks, named, StorageArrayController::ATTR_NAME_FIRMWARE_VERSION, "7.00");
        expectText(checks, named, Interface::PresentationMod::StorageSystem::ATTR_NAME_BLADE_SLOT, "");

        const Ptr& located = controllers[1];
        expectText(checks, located, "ATTR_NAME_UNIQUE_ID", "AC:0_5_0_0");
        expectText(checks, located, StorageArrayController::ATTR_NAME_SLOT,
                   StorageArrayController::ATTR_VALUE_SLOT_UNKNOWN);
        expectText(checks, located, StorageArrayController::ATTR_NAME_SUBSYSTEM_ID, SLOT_SUFFIX_BOARD);
        expectText(checks, located, Interface::PresentationMod::StorageSystem::ATTR_NAME_BLADE_SLOT, "2");
        expectText(checks, located, StorageArrayController::ATTR_NAME_CONTROLLER_NAME,
                   "ATTR_VALUE_CONTROLLER_NAME_GRANTHOLM");
        // Not of the dotted family: the revision stays as the controller gave it.
        expectText(checks, located, StorageArrayController::ATTR_NAME_FIRMWARE_VERSION, "1234");
    }

    // A second run finds the same controllers again and keeps the objects.
    Core::Device::ReenumeratePredicate everything;
    // Uses the same root and repeats the whole enumeration, so the controllers are matched against
    // the children that already exist.
    checks.expect(DiscoveryStandIn::allSucceeded(root->reenumerate(everything)), "the second run succeeds");
    const std::vector<Ptr> again = childrenOfType(root, CONTROLLER_TYPE);
    checks.expect(again.size() == controllers.size(), "as many controllers the second time");
    // Both bounds are needed because the counts may differ after a failure. Comparing by index
    // also requires the order to stay the same.
    for (std::size_t i = 0; i < again.size() && i < controllers.size(); ++i)
        checks.expect(again[i].get() == controllers[i].get(), "controller object kept");
    checks.finish();
}

// Follows one storage system from its identity through its controller paths to the controllers
// below it, then repeats the run to see that nothing is doubled or replaced.
[[noreturn]] void storageSystem()
{
    ChildChecks checks;
    Common::list<Core::OperationReturn> results;
    const Ptr root = DiscoveryStandIn::discoveredRoot(results);
    checks.expect(DiscoveryStandIn::allSucceeded(results), "the run succeeds");
    const std::vector<Ptr> systems = childrenOfType(root, STORAGE_SYSTEM_TYPE);
    checks.expect(systems.size() == 1, "one storage system, the foreign product left out");
    if (systems.size() == 1) {
        const Ptr& system = systems[0];
        expectText(checks, system, Interface::StorageMod::StorageSystem::ATTR_NAME_CHASSIS_SERIAL_NUMBER,
                   "SGV2040X17Q");
        expectText(checks, system, Interface::StorageMod::StorageSystem::ATTR_NAME_STORAGE_SYSTEM_NAME,
                   "ATTR_VALUE_STORAGE_SYSTEM_NAME_HALCYON");
        // The cast relies on childrenOfType having selected the device by its storage system type.
        // The reference points into the live object, so it shows the paths as they are at the time
        // of reading.
        auto& paths = static_cast<Schema::StorageSystem&>(*system).getControllerPaths();
        checks.expect(paths.size() == 2, "two controller paths");
        // Active-standby: the controller whose status says active leads.
        if (paths.size() == 2) {
            checks.expect(paths.front().controllerSerialNumber == "PVA2040B0002", "the active path first");
            checks.expect(paths.front().port == Schema::StorageSystem::HBA_PORT_NOT_APPLICABLE, "no port on fibre");
            checks.expect(paths.back().slot == 1, "slot flag of the standby controller");
        }
        // Remote controllers hang below their storage system, not below the root, so they are
        // looked up from the system.
        const std::vector<Ptr> remotes = childrenOfType(system, CONTROLLER_TYPE);
        checks.expect(remotes.size() == 2, "two remote controllers");
        for (const Ptr& remote : remotes) {
            expectText(checks, remote, StorageArrayController::ATTR_NAME_LOCATION,
                       StorageArrayController::ATTR_VALUE_LOCATION_REMOTE);
            expectText(checks, remote, StorageArrayController::ATTR_NAME_BUS_TYPE,
                       StorageArrayController::ATTR_VALUE_BUS_TYPE_FIBRE);
            expectText(checks, remote, StorageArrayController::ATTR_NAME_CONTROLLER_NAME,
                       "ATTR_VALUE_CONTROLLER_NAME_KESTRAL");
            // The storage systems' controller family shows its revision dotted.
            expectText(checks, remote, StorageArrayController::ATTR_NAME_FIRMWARE_VERSION, "1.50");
            // Matches the path's HBA_PORT_NOT_APPLICABLE: on fibre the controller shows an empty
            // port, not a number.
            expectText(checks, remote, StorageArrayController::ATTR_NAME_HBA_PORT, "");
        }
        if (remotes.size() == 2) {
            // The controllers come in path order. The active path, PVA2040B0002, leads the path
            // list, so its controller is the first child and the standby PVA2040A0001 the second.
            expectText(checks, remotes[0], "ATTR_NAME_UNIQUE_ID", "AC:PVA2040B0002");
            expectText(checks, remotes[1], "ATTR_NAME_UNIQUE_ID", "AC:PVA2040A0001");
        }
        // The result of this run is not looked at; what counts is that the system is the same
        // object and that its two controllers were not added a second time.
        Core::Device::ReenumeratePredicate everything;
        root->reenumerate(everything);
        const std::vector<Ptr> again = childrenOfType(root, STORAGE_SYSTEM_TYPE);
        checks.expect(again.size() == 1 && again[0].get() == system.get(), "the storage system object is kept");
        checks.expect(childrenOfType(system, CONTROLLER_TYPE).size() == 2, "still two remote controllers");
    }
    checks.finish();
}

// Expects a controller whose version could not be read to stay in the tree, with the device's own
// error passed up to the caller.
[[noreturn]] void firmwareReadFails()
{
    ChildChecks checks;
    Common::list<Core::OperationReturn> results;
    const Ptr root = DiscoveryStandIn::discoveredRoot(results);
    checks.expect(!DiscoveryStandIn::allSucceeded(results), "the run reports the failure");
    // The three values must stand together in one result. Results show them in decimal, so the
    // injected additional sense code 0x11 appears as "17"; status 2 is the SCSI check condition.
    bool diagnosed = false;
    for (const Core::OperationReturn& result : results)
        diagnosed = diagnosed || (result.getValueString("ATTR_NAME_SCSI_SENSE_KEY") == "3" &&
                                  result.getValueString("ATTR_NAME_SCSI_ASC") == "17" &&
                                  result.getValueString("ATTR_NAME_SCSI_STATUS") == "2");
    // Collects the attributes of every result for the failure message, so a failed check shows
    // what was reported instead.
    std::string seen;
    for (const Core::OperationReturn& result : results)
        for (auto attribute = result.attributesBegin(); attribute != result.attributesEnd(); ++attribute)
            seen += std::string(" ") + attribute->first.c_str() + "=" + attribute->second.getValue().toString().c_str();
    checks.expect(diagnosed, "the command's sense data is in the result:" + seen);
    const std::vector<Ptr> controllers = childrenOfType(root, CONTROLLER_TYPE);
    checks.expect(controllers.size() == 2, "the controller is kept without its version");
    // Index 1 is the controller the fault is aimed at. Its version must be empty and not a made-up
    // or partial value.
    if (controllers.size() == 2)
        expectText(checks, controllers[1], StorageArrayController::ATTR_NAME_FIRMWARE_VERSION, "");
    checks.finish();
}

// One of the two controllers of the system does not give its chassis serial number. The system
// must still be found through the other one, with the unreadable device reported and not attached
// anywhere.
[[noreturn]] void chassisSerialUnreadable()
{
    ChildChecks checks;
    Common::list<Core::OperationReturn> results;
    const Ptr root = DiscoveryStandIn::discoveredRoot(results);
    checks.expect(!DiscoveryStandIn::allSucceeded(results), "the run reports the left-out device");
    // One matching result is enough; results of other steps may stand before or after it.
    bool reported = false;
    for (const Core::OperationReturn& result : results)
        reported = reported ||
                   result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_OPERATION_FAILURE_REASON) ==
                       StorageArrayController::ATTR_VALUE_FAILURE_REASON_NO_CHASSIS_SERIAL_NUMBER;
    checks.expect(reported, "the reason is in the result");
    const std::vector<Ptr> systems = childrenOfType(root, STORAGE_SYSTEM_TYPE);
    // The serial number is the system's key. Had the unreadable device been accepted with an empty
    // one, it would show here as a second system.
    checks.expect(systems.size() == 1, "no system keyed by an empty serial number");
    if (systems.size() == 1) {
        expectText(checks, systems[0], Interface::StorageMod::StorageSystem::ATTR_NAME_CHASSIS_SERIAL_NUMBER,
                   "SGV2040X17Q");
        // The same fixture gives two paths when both controllers answer, so one path here means
        // that the unreadable controller was left out.
        checks.expect(static_cast<Schema::StorageSystem&>(*systems[0]).getControllerPaths().size() == 1,
                      "only the readable path");
    }
    checks.finish();
}

// The first run has to be free of faults, so that there is a named controller to keep when the
// naming command fails in the second.
[[noreturn]] void transientNamingFailure()
{
    ChildChecks checks;
    Common::list<Core::OperationReturn> results;
    const Ptr root = DiscoveryStandIn::discoveredRoot(results);
    checks.expect(DiscoveryStandIn::allSucceeded(results), "the first run succeeds");
    // Taken before the second run; these pointers are what the later identity check compares with.
    const std::vector<Ptr> before = childrenOfType(root, CONTROLLER_TYPE);
    Core::Device::ReenumeratePredicate everything;
    checks.expect(!DiscoveryStandIn::allSucceeded(root->reenumerate(everything)), "the second run reports the failure");
    const std::vector<Ptr> after = childrenOfType(root, CONTROLLER_TYPE);
    checks.expect(after.size() == 2 && before.size() == 2 && after[0].get() == before[0].get(),
                  "the controller keeps its name and its object");
    // Keeping the object is not enough: its id must still be the one built from the serial number
    // read in the first run.
    if (!after.empty())
        expectText(checks, after[0], "ATTR_NAME_UNIQUE_ID", "AC:PCKRA0BRH5Z001");
    checks.finish();
}

// The failing controller is followed by one that answers normally, so a result that kept just the
// last outcome would look like success.
[[noreturn]] void earlierFailureIsKept()
{
    ChildChecks checks;
    Common::list<Core::OperationReturn> results;
    // The returned root is dropped on purpose, since this scenario judges the collected results
    // alone.
    DiscoveryStandIn::discoveredRoot(results);
    checks.expect(!DiscoveryStandIn::allSucceeded(results), "a later success does not hide the failure");
    checks.finish();
}

// Three cases in one fixture: a box that supplies the system's name, a box of an unknown product
// that keeps its system out, and a box whose query fails so that the chassis's name is used.
[[noreturn]] void boxDecidesTheName()
{
    ChildChecks checks;
    Common::list<Core::OperationReturn> results;
    const Ptr root = DiscoveryStandIn::discoveredRoot(results);
    const std::vector<Ptr> systems = childrenOfType(root, STORAGE_SYSTEM_TYPE);
    checks.expect(systems.size() == 2, "the box of an unknown product is left out");
    if (systems.size() == 2) {
        expectText(checks, systems[0], Interface::StorageMod::StorageSystem::ATTR_NAME_CHASSIS_SERIAL_NUMBER,
                   "BOX1SERIAL");
        expectText(checks, systems[0], Interface::StorageMod::StorageSystem::ATTR_NAME_STORAGE_SYSTEM_NAME,
                   "ATTR_VALUE_STORAGE_SYSTEM_NAME_NEWHAVEN");
        expectText(checks, systems[1], Interface::StorageMod::StorageSystem::ATTR_NAME_CHASSIS_SERIAL_NUMBER,
                   "BOX3SERIAL");
        // Its box answer fails: the chassis's own name stays.
        expectText(checks, systems[1], Interface::StorageMod::StorageSystem::ATTR_NAME_STORAGE_SYSTEM_NAME,
                   "ATTR_VALUE_STORAGE_SYSTEM_NAME_MERIDEN");
        auto& paths = static_cast<Schema::StorageSystem&>(*systems[0]).getControllerPaths();
        // The counterpart of the fibre case in storageSystem, where the port is
        // HBA_PORT_NOT_APPLICABLE.
        checks.expect(!paths.empty() && paths.front().port == 2, "a SCSI-bus path keeps its port");
    }
    checks.finish();
}

// Covers two ways into a failed scan: a re-enumeration of the whole tree from the root, then one
// of the storage system by itself. In both, a scan that could not identify the system must not
// remove it.
[[noreturn]] void storageSystemSurvivesAFailedScan()
{
    ChildChecks checks;
    Common::list<Core::OperationReturn> results;
    const Ptr root = DiscoveryStandIn::discoveredRoot(results);
    const std::vector<Ptr> before = childrenOfType(root, STORAGE_SYSTEM_TYPE);
    checks.expect(before.size() == 1, "found at first");
    Core::Device::ReenumeratePredicate everything;
    checks.expect(!DiscoveryStandIn::allSucceeded(root->reenumerate(everything)), "the failed scan is reported");
    const std::vector<Ptr> after = childrenOfType(root, STORAGE_SYSTEM_TYPE);
    // The emptiness test guards before[0], because the count check above does not stop the
    // scenario.
    checks.expect(after.size() == 1 && !before.empty() && after[0].get() == before[0].get(),
                  "the storage system is kept with its object");
    if (after.size() == 1) {
        // Re-enumerated on its own, the system refreshes its paths first and
        // the scan does not find it: it keeps the paths it had (a scan that
        // could not read serial numbers is no proof they are gone), its
        // controllers stay, and the run names the system it missed.
        const std::vector<Ptr> controllers = childrenOfType(after[0], CONTROLLER_TYPE);
        // Taken before the re-enumeration, so the reported id is compared with the one the system
        // had going in.
        const Common::string systemId = after[0]->buildUniqueId();
        bool reported = false;
        // The failure and the system's id must be in the same result; a failure that names another
        // device does not count.
        for (const Core::OperationReturn& result : after[0]->reenumerate(everything))
            reported = reported || (!result.isSuccess() && result.getValueString("ATTR_NAME_UNIQUE_ID") == systemId);
        checks.expect(reported, "the missed system is reported");
        checks.expect(!static_cast<Schema::StorageSystem&>(*after[0]).getControllerPaths().empty(),
                      "the paths are kept");
        const std::vector<Ptr> kept = childrenOfType(after[0], CONTROLLER_TYPE);
        // Both controllers must remain, and the first must be the same object as before. The sizes
        // are tested first, so the indexing is reached only when both lists hold two.
        checks.expect(kept.size() == 2 && controllers.size() == 2 && kept[0].get() == controllers[0].get(),
                      "the remote controllers stay");
    }
    checks.finish();
}

// Each test chooses a fixture and its faults, runs a scenario in a child process and then may read
// the command log. The helpers turn that log into the opcodes per target.
class DiscoveryTree : public StandInRun {
protected:
    // BMIC commands sent to one target, in order. A repeat of the same
    // opcode right after it is the command layer's reply-size probe being
    // answered by the full send, so it counts once.
    std::vector<std::string> commandsTo(const std::string& target) const
    {
        std::vector<std::string> opcodes;
        // The target is tested before the repeat, so commands to other targets in between do not
        // separate two equal opcodes. A log of 0x64, 0x64, 0x66 gives 0x64, 0x66. Two real sends
        // in a row are folded as well, which is why tests that need the number use sends(). The
        // empty() test must come before back().
        for (auto line : logged("control"))
            if (line["code"] == "0x8001" && line["target"] == target &&
                (opcodes.empty() || opcodes.back() != line["opcode"]))
                opcodes.push_back(line["opcode"]);
        return opcodes;
    }
    std::size_t sends(const std::string& target, const std::string& opcode) const
    {
        std::size_t count = 0;
        // Adds one for each matching record and folds nothing, so it tells apart what commandsTo
        // merges.
        for (auto line : logged("control"))
            count += line["code"] == "0x8001" && line["target"] == target && line["opcode"] == opcode;
        return count;
    }
};

TEST_F(DiscoveryTree, LocalControllersAreNamedLocatedAndKept)
{
    environment("discovery_local.json");
    EXPECT_CHILD_PASSES(localControllers());
    // Per run: SENSE CONTROLLER PARAMETERS (the listing), SENSE SUBSYSTEM
    // INFORMATION (the name), IDENTIFY CONTROLLER (limits, flags, and the
    // firmware version of a controller that stays), then the storage-system
    // scan lists the controllers again.
    for (const char* target : {"ctlA", "ctlB", "ctlC"}) {
        // Seven opcodes stand for two runs of four. The storage-system scan ends the first run
        // with 0x64 and the second run's listing starts with 0x64, so commandsTo merges the two.
        EXPECT_EQ(commandsTo(target),
                  (std::vector<std::string>{"0x64", "0x66", "0x11", "0x64", "0x66", "0x11", "0x64"}))
            << target;
        // Shows the send hidden by that merge: a listing and a storage-system scan in each of two
        // runs make four.
        EXPECT_EQ(sends(target, "0x64"), 4u) << target;
        EXPECT_EQ(sends(target, "0x66"), 2u) << target;
    }
    // Two identifies per run for a kept controller, one for the model that is
    // not allowed.
    EXPECT_EQ(sends("ctlB", "0x11"), 4u);
    // One identify in each of the two runs, against two per run for ctlB, which makes four there.
    EXPECT_EQ(sends("ctlC", "0x11"), 2u);
}

TEST_F(DiscoveryTree, StorageSystemGathersItsPathsAndRemoteControllers)
{
    environment("discovery_storage.json");
    EXPECT_CHILD_PASSES(storageSystem());
    // The scan: SENSE REDUNDANT PARAMETER, SENSE SUBSYSTEM INFORMATION, and
    // IDENTIFY CONTROLLER for the first path of a new system only; a product
    // outside the table gets the redundancy read alone.
    EXPECT_EQ(commandsTo("foreign-A@fc0"), std::vector<std::string>{"0x82"});
    // The scenario runs discovery twice, and commandsTo folds the two equal opcodes into one. The
    // count shows that the foreign product is asked again in the second run.
    EXPECT_EQ(sends("foreign-A@fc0", "0x82"), 2u);
    EXPECT_EQ(commandsTo("vault1-B@fc1"), (std::vector<std::string>{"0x82", "0x66", "0x11", "0x82", "0x66", "0x11"}));
}

// The first identify to ctlB succeeds, so the controller enters the tree; the second, in the same
// run, is the one that fails. Failing the first would test something else.
TEST_F(DiscoveryTree, FailedFirmwareReadReachesTheResult)
{
    // The second controller's firmware read (its second identify) fails with
    // a medium error.
    environment(
        "discovery_local.json",
        R"([{"code": "0x8001", "opcode": "0x11", "target": "ctlB", "nth": 2, "sense_key": 3, "asc": "0x11", "ascq": 0}])");
    EXPECT_CHILD_PASSES(firmwareReadFails());
}

// The name is read once per run, so the second 0x66 to ctlA falls in the second run and the first
// stays clean, as the scenario requires.
TEST_F(DiscoveryTree, TransientNamingFailureKeepsTheController)
{
    // The second run's SENSE SUBSYSTEM INFORMATION to the first controller fails.
    environment(
        "discovery_local.json",
        R"([{"code": "0x8001", "opcode": "0x66", "target": "ctlA", "nth": 2, "sense_key": 4, "asc": "0x44", "ascq": 0}])");
    EXPECT_CHILD_PASSES(transientNamingFailure());
}

// The fault is aimed at ctlA, the first of the two kept controllers, while ctlB has no fault. That
// order is what makes the test meaningful.
TEST_F(DiscoveryTree, FailedFirmwareReadOfAnEarlierControllerStaysInTheResult)
{
    environment(
        "discovery_local.json",
        R"([{"code": "0x8001", "opcode": "0x11", "target": "ctlA", "nth": 3, "count": 0, "sense_key": 3, "asc": "0x11", "ascq": 0}])");
    EXPECT_CHILD_PASSES(earlierFailureIsKept());
}

TEST_F(DiscoveryTree, ModularStorageSystemsAreNamedByTheirBox)
{
    // With no "nth" given, the fault applies from the first 0x67 to box3-A, so the scenario never
    // sees a name from that box.
    environment(
        "discovery_box.json",
        R"([{"code": "0x8001", "opcode": "0x67", "target": "box3-A@fc0", "count": 0, "sense_key": 4, "asc": "0x44", "ascq": 0}])");
    EXPECT_CHILD_PASSES(boxDecidesTheName());
    // The unknown box gets no SENSE SUBSYSTEM INFORMATION.
    EXPECT_EQ(commandsTo("box2-A@fc0"), (std::vector<std::string>{"0x82", "0x67"}));
}

// Both controllers need the fault. With one of them still readable, the system would be found
// through that path, as the next test shows.
TEST_F(DiscoveryTree, StorageSystemSurvivesAScanWhoseSerialReadsFail)
{
    // From the second scan on, neither controller answers SENSE SUBSYSTEM
    // INFORMATION (each controller's first scan sends it once).
    environment(
        "discovery_storage.json",
        R"([{"code": "0x8001", "opcode": "0x66", "target": "vault1-A@fc0", "nth": 2, "count": 0, "sense_key": 4, "asc": "0x44", "ascq": 0},
                    {"code": "0x8001", "opcode": "0x66", "target": "vault1-B@fc1", "nth": 2, "count": 0, "sense_key": 4, "asc": "0x44", "ascq": 0}])");
    EXPECT_CHILD_PASSES(storageSystemSurvivesAFailedScan());
}

// The fault hits vault1-A from its first command on and leaves vault1-B alone, so one path to the
// system remains and the tree is checked after a single run.
TEST_F(DiscoveryTree, RemoteDeviceWithoutChassisSerialIsLeftOutAndReported)
{
    environment(
        "discovery_storage.json",
        R"([{"code": "0x8001", "opcode": "0x66", "target": "vault1-A@fc0", "count": 0, "sense_key": 4, "asc": "0x44", "ascq": 0}])");
    EXPECT_CHILD_PASSES(chassisSerialUnreadable());
}

} // namespace

}  // namespace discovery_tree_test
