// Storage-enclosure and drive-cage discovery against the driver-library
// stand-in, with the physical drives that then hang below the cages: the
// box probes in the command log, identities, box numbers and the states read
// from the box data, and the enclosures kept through a failed identify.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/attributes.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/drive_cage.h"
#include "interface/storage_mod/storage_enclosure.h"
#include "schema/array_controller.h"
#include "schema/sep.h"
#include "schema/storage_enclosure.h"
#include "testing/device_discovery_world.h"
#include "testing/stand_in_run.h"

namespace discover_storage_enclosure_test {

namespace {

using namespace DeviceDiscoveryWorld;
using StandInTest::ChildChecks;

std::vector<Ptr> enclosures(const Ptr& parent)
{
    return childrenOfType(parent, Interface::StorageMod::StorageEnclosure::ATTR_VALUE_TYPE_STORAGE_ENCLOSURE);
}

std::vector<Ptr> cages(const Ptr& parent)
{
    return childrenOfType(parent, Interface::StorageMod::DriveCage::ATTR_VALUE_TYPE_DRIVE_CAGE);
}

// The cast to a reference throws std::bad_cast if the device is not a storage enclosure. The text
// is copied into the returned string before the temporary it points into is destroyed.
std::string identity(const Ptr& enclosure)
{
    return dynamic_cast<Schema::StorageEnclosure&>(*enclosure).getIdentity().c_str();
}

// devices_parallel_scsi.json: two buses, every box an internal server cage
// without serial number; drives 0-7 lie in the box of bus 0, box 0.
[[noreturn]] void parallelTree()
{
    ChildChecks checks;
    enableDiscovery(true);
    World world;
    world.pass();
    // Boxes without a serial number are identified through their controller: the identity is the
    // controller's unique id followed by the bus digit and the box digit, so it can be checked
    // only once that id is known.
    const std::string id = text(world.controller, Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID);
    const std::vector<Ptr> found = enclosures(world.controller);
    checks.expect(found.size() == 4, "four enclosures, got " + std::to_string(found.size()));
    // (bus, box) in probe order and the box number second x buses + bus + 1.
    const struct {
        // The first digit is the bus and the second the box, and the bus changes fastest. For "10"
        // the number is 0 x 2 + 1 + 1 = 2, for "01" it is 1 x 2 + 0 + 1 = 3, and for "11" it is 1
        // x 2 + 1 + 1 = 4.
        const char* pair;
        const char* box;
    } expected[] = {{"00", "1"}, {"10", "2"}, {"01", "3"}, {"11", "4"}};
    // The loop is bounded by both lists: too few enclosures must not lead to reads past found, nor
    // too many to reads past the four expected rows. The wrong count itself has been reported
    // above.
    for (std::size_t n = 0; n < found.size() && n < 4; ++n) {
        std::string which("enclosure ");
        which.append(expected[n].pair);
        checks.expect(identity(found[n]) == id + expected[n].pair, which + " identity " + identity(found[n]));
        checks.expect(text(found[n], Interface::StorageMod::StorageEnclosure::ATTR_NAME_BOX) == expected[n].box,
                      which + " box");
        checks.expect(text(found[n], Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION) ==
                          Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_INTERNAL,
                      which + " location");
        checks.expect(text(found[n], Interface::StorageMod::StorageEnclosure::ATTR_NAME_BUS_MODE) ==
                          Interface::StorageMod::StorageEnclosure::ATTR_VALUE_BUS_MODE_DUPLEX,
                      which + " bus mode");
        checks.expect(!found[n]->hasAttribute(Interface::StorageMod::StorageEnclosure::ATTR_NAME_FAN_STATUS),
                      which + " no fan state without alarm data");
        checks.expect(text(found[n], Interface::StorageMod::StorageEnclosure::ATTR_NAME_POWER_SUPPLY_STATUS) ==
                          Interface::StorageMod::StorageEnclosure::ATTR_VALUE_POWER_SUPPLY_STATUS_NOT_REDUNDANT,
                      which + " power supply");
        checks.expect(text(found[n], Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS) ==
                          Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK,
                      which + " status");
        const std::vector<Ptr> boxCages = cages(found[n]);
        checks.expect(boxCages.size() == 1, which + " one cage");
        // The checks below index the first cage, so an enclosure with another count is skipped
        // while the remaining ones are still examined.
        if (boxCages.size() != 1)
            continue;
        checks.expect(text(boxCages[0], Interface::StorageMod::StorageEnclosure::ATTR_NAME_DRIVE_BAYS) == "6",
                      which + " six bays");
        checks.expect(text(boxCages[0], Interface::StorageMod::StorageEnclosure::ATTR_NAME_DUPLEX_LOCATION) ==
                          Interface::StorageMod::StorageEnclosure::ATTR_VALUE_DUPLEX_LOCATION_BOTTOM,
                      which + " bottom half");
        // Bays and drives are separate figures: the cage states six bays, yet the first one holds
        // eight drives. The other three boxes are empty, so a drive placed in the wrong box shows
        // up in two counts.
        const std::size_t drives = physicalDrives(boxCages[0]).size();
        checks.expect(drives == (n == 0 ? 8u : 0u), which + " drives " + std::to_string(drives));
    }
    // Drives that found no cage could otherwise hang directly below the controller and escape the
    // counts above.
    checks.expect(physicalDrives(world.controller).empty(), "no drive outside the cages");
    checks.finish();
}

// devices_sas_enclosures.json: two enclosures announced, every box an
// external shelf with serial number ABC; the second pass meets a failing
// identify when failSecondPass is set.
[[noreturn]] void sasTree(bool failSecondPass)
{
    ChildChecks checks;
    enableDiscovery(true);
    World world;
    world.identify();
    world.pass();
    // The addresses are noted before the second pass and serve for comparison only; they are not
    // dereferenced.
    std::vector<Core::Device*> first;
    for (const Ptr& enclosure : enclosures(world.controller))
        first.push_back(enclosure.get());
    // The results of this pass are kept because the failure count at the end is taken from them.
    // The tree is read after the pass, so all checks on it below also hold for a second pass whose
    // identify failed.
    const Common::list<Core::OperationReturn> results = world.pass();
    const std::vector<Ptr> found = enclosures(world.controller);
    checks.expect(found.size() == 2, "two enclosures, got " + std::to_string(found.size()));
    for (std::size_t n = 0; n < found.size() && n < first.size(); ++n)
        checks.expect(found[n].get() == first[n], "the same enclosure object after the second pass");
    // With a serial number the identity starts with that number instead of the controller's id,
    // again followed by bus and box: ABC10 is bus 1, box 0. The digits are what keeps the two
    // shelves apart, as both report the serial number ABC.
    const char* identities[] = {"ABC00", "ABC10"};
    for (std::size_t n = 0; n < found.size() && n < 2; ++n) {
        std::string which("enclosure ");
        which.append(std::to_string(n));
        checks.expect(identity(found[n]) == identities[n], which + " identity " + identity(found[n]));
        checks.expect(text(found[n], Interface::StorageMod::StorageEnclosure::ATTR_NAME_BOX) == "5",
                      which + " box number from the box");
        checks.expect(text(found[n], Interface::StorageMod::StorageEnclosure::ATTR_NAME_SERIAL_NUMBER) == "ABC",
                      which + " serial number");
        checks.expect(text(found[n], Interface::StorageMod::StorageEnclosure::ATTR_NAME_PORT) == "1E", which + " port");
        checks.expect(
            text(found[n], Interface::StorageMod::StorageEnclosure::ATTR_NAME_PRODUCT_ID) == "D2700 SAS SHELF ",
            which + " product");
        checks.expect(text(found[n], Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION) ==
                          Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_EXTERNAL,
                      which + " location");
        checks.expect(!found[n]->hasAttribute(Interface::StorageMod::StorageEnclosure::ATTR_NAME_BUS_MODE),
                      which + " no bus mode on SAS");
        // The box index counts the enclosures, 0 and 1, and is a private attribute. It differs
        // from the public box number, which is 5 for both shelves because it is read from the box.
        checks.expect(
            found[n]->getPrivateAttribute(Interface::StorageMod::StorageEnclosure::ATTR_NAME_BOX_INDEX).toString() ==
                std::to_string(n).c_str(),
            which + " box index");
        const std::vector<Ptr> boxCages = cages(found[n]);
        checks.expect(boxCages.size() == 1 &&
                          text(boxCages[0], Interface::StorageMod::StorageEnclosure::ATTR_NAME_DRIVE_BAYS) == "12",
                      which + " one cage of twelve bays");
    }
    // Only failures of the enclosure operation are counted, recognised by the operation name in
    // the result. A failing result of another operation in the same pass does not change the
    // number.
    int failures = 0;
    for (const Core::OperationReturn& result : results)
        if (!result.isSuccess() &&
            result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_OPERATION_NAME) ==
                "OPERATION_DISCOVER_STORAGE_ENCLOSURES")
            ++failures;
    checks.expect(failures == (failSecondPass ? 1 : 0), "failures " + std::to_string(failures));
    checks.finish();
}

class EnclosureDiscovery : public StandInRun {
protected:
    // Picks the parameters of the box probes out of the command log, in the order they were sent.
    // Code and opcode must both match, since the log holds other control commands too. The child
    // writes the log while it runs, so this is called after EXPECT_CHILD_PASSES.
    std::vector<std::string> busProbes() const
    {
        std::vector<std::string> params;
        for (auto line : logged("control"))
            if (line["code"] == "0x8001" && line["opcode"] == "0x65")
                params.push_back(line["param"]);
        return params;
    }
};

TEST_F(EnclosureDiscovery, ParallelBoxesBecomeEnclosuresWithCagesAndDrives)
{
    environment("devices_parallel_scsi.json");
    EXPECT_CHILD_PASSES(parallelTree());
    const std::vector<std::string> probes = busProbes();
    // Enclosure discovery probes bus-inner, box-outer; then one probe per
    // cage; then the physical-drive discovery's own cage probes.
    ASSERT_GE(probes.size(), 4u);
    // The low byte of the parameter is the bus and the next byte the box: 0x00000001 is bus 1, box
    // 0, and 0x00000100 is bus 0, box 1. This is the order in which parallelTree expects the
    // enclosures. Later probes come from other operations, so the comparison stops after four.
    EXPECT_EQ(std::vector<std::string>(probes.begin(), probes.begin() + 4),
              (std::vector<std::string>{"0x00000000", "0x00000001", "0x00000100", "0x00000101"}));
}

TEST_F(EnclosureDiscovery, SasProbesOnlyUntilTheAnnouncedEnclosuresAnswered)
{
    environment("devices_sas_enclosures.json");
    EXPECT_CHILD_PASSES(sasTree(false));
    const std::vector<std::string> probes = busProbes();
    ASSERT_GE(probes.size(), 2u);
    // These are buses 0 and 1 of box 0, the same two places that sasTree expects as ABC00 and
    // ABC10.
    EXPECT_EQ(std::vector<std::string>(probes.begin(), probes.begin() + 2),
              (std::vector<std::string>{"0x00000000", "0x00000001"}));
}

TEST_F(EnclosureDiscovery, BusParametersLearnTheStatedLengthOnce)
{
    environment("devices_bus_negotiation.json");
    EXPECT_CHILD_PASSES(sasTree(false));
    // Uses the same selection as busProbes, but collects the data length asked for instead of the
    // parameter.
    std::vector<std::string> lengths;
    for (auto line : logged("control"))
        if (line["code"] == "0x8001" && line["opcode"] == "0x65")
            lengths.push_back(line["dlen"]);
    // The first box is asked twice (the default size, then the stated one);
    // every later box once, with the stated size.
    ASSERT_GE(lengths.size(), 3u);
    // The first two entries belong to one box: 1024 bytes were too few, so it is asked again with
    // 2048. The third entry is the next box, which must start with 2048 at once.
    EXPECT_EQ(std::vector<std::string>(lengths.begin(), lengths.begin() + 3),
              (std::vector<std::string>{"1024", "2048", "2048"}));
    // The log covers both passes of sasTree, so the learned length has to last into the second
    // pass as well.
    for (std::size_t n = 2; n < lengths.size(); ++n)
        EXPECT_EQ(lengths[n], "2048") << n;
}

// The count is 1 for the flags, 1 each for enclosures, arrays and the controller's drives, and 2
// for the cages, which makes 6. An operation that sends one identify more or less in the first
// pass shifts the fault to another command, and nth must then be adjusted.
TEST_F(EnclosureDiscovery, FailedIdentifyKeepsTheKnownEnclosures)
{
    // Six identifies come first (the controller's flags, then enclosures,
    // arrays, drives of the controller and of each of the two cages); the
    // seventh, enclosure discovery's own in the second pass, fails.
    environment("devices_sas_enclosures.json",
                R"([{"code": "0x8001", "opcode": "0x11", "nth": 7, "count": 1, "sense_key": 4, "asc": "0x44", "ascq": 0}])");
    // The tree checks are the same as without a fault: two enclosures, the same objects, all
    // attributes intact. Only the expected number of failed enclosure operations changes from 0 to
    // 1.
    EXPECT_CHILD_PASSES(sasTree(true));
}

}  // namespace

}  // namespace discover_storage_enclosure_test
