// Array and logical-drive discovery against the driver-library stand-in: the
// grouping of logical drives into arrays, the numbering, the logical drives
// below each array, rediscovery into the same objects, and a transient
// command failure that must not drop the configuration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/attributes.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/logical_drive.h"
#include "schema/array.h"
#include "testing/device_discovery_world.h"
#include "testing/stand_in_run.h"

namespace discover_array_test {

namespace {

using namespace DeviceDiscoveryWorld;
using StandInTest::ChildChecks;

// Fixture devices_local_controller.json: array A = drives 0, 1 with spare 6
// and logical drives 0 and 2; array B = drives 2, 3 with logical drive 1.
void checkConfiguration(ChildChecks& checks, const World& world)
{
    const std::vector<Ptr> found = arrays(world.controller);
    checks.expect(found.size() == 2, "two arrays, got " + std::to_string(found.size()));
    if (found.size() != 2)
        return;
    struct Expected {
        const char* number;
        const char* data;
        const char* spares;
        const char* logical;
    } expected[] = {{"0", "0,1", "6", "0,2"}, {"1", "2,3", "", "1"}};
    for (std::size_t n = 0; n < 2; ++n) {
        auto& array = dynamic_cast<Schema::Array&>(*found[n]);
        std::string which("array ");
        which.append(std::to_string(n)).append(": ");
        checks.expect(text(found[n], Interface::StorageMod::Array::ATTR_NAME_ARRAY_NUMBER) == expected[n].number,
                      which + "number");
        checks.expect(join(members(array.getDataDriveMap())) == expected[n].data,
                      which + "data " + join(members(array.getDataDriveMap())));
        checks.expect(join(members(array.getSpareDriveMap())) == expected[n].spares, which + "spares");
        checks.expect(join(members(array.getLogicalDriveMap())) == expected[n].logical,
                      which + "logical drives " + join(members(array.getLogicalDriveMap())));
        std::vector<unsigned> numbers;
        for (const Ptr& drive : logicalDrives(found[n]))
            numbers.push_back(static_cast<unsigned>(
                std::stoul(text(drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER))));
        checks.expect(join(numbers) == expected[n].logical, which + "children " + join(numbers));
        const std::string id = text(found[n], Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID);
        std::string tail(",A:");
        tail.append(expected[n].number);
        checks.expect(id.size() > tail.size() && id.compare(id.size() - tail.size(), tail.size(), tail) == 0,
                      which.substr(0) + id);
    }
    checks.expect(text(found[0], Interface::StorageMod::Array::ATTR_NAME_SPARE_REBUILD_MODE) ==
                      Interface::StorageMod::Array::ATTR_VALUE_SPARE_REBUILD_MODE_DEDICATED,
                  "dedicated spares");
}

[[noreturn]] void discoverOnce()
{
    ChildChecks checks;
    enableDiscovery();
    World world;
    for (const Core::OperationReturn& result : world.pass())
        checks.expect(result.isSuccess(),
                      std::string("pass result ") +
                          result.getValueString(Interface::StorageMod::Array::ATTR_NAME_STATUS).c_str());
    checkConfiguration(checks, world);
    checks.finish();
}

// Objects of the first pass, compared by address after the second.
std::vector<Core::Device*> tree(const World& world)
{
    std::vector<Core::Device*> objects;
    for (const Ptr& array : arrays(world.controller)) {
        objects.push_back(array.get());
        for (const Ptr& drive : logicalDrives(array))
            objects.push_back(drive.get());
    }
    for (const Ptr& drive : physicalDrives(world.controller))
        objects.push_back(drive.get());
    return objects;
}

// The second pass meets a command failure when failSecondPass is set.
[[noreturn]] void discoverTwice(bool failSecondPass)
{
    ChildChecks checks;
    enableDiscovery();
    World world;
    world.pass();
    const std::vector<Core::Device*> first = tree(world);
    checks.expect(first.size() == 2 + 3 + 8, "first pass objects " + std::to_string(first.size()));
    const Common::list<Core::OperationReturn> results = world.pass();
    checks.expect(tree(world) == first, "the same objects after the second pass");
    checkConfiguration(checks, world);
    // The pass also lists a summary of its own; the array discovery's entry
    // carries the command's details.
    int failures = 0;
    for (const Core::OperationReturn& result : results) {
        if (result.isSuccess() ||
            result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_OPERATION_NAME) !=
                "OPERATION_DISCOVER_ARRAYS")
            continue;
        ++failures;
        checks.expect(result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_SCSI_SENSE_KEY) == "3",
                      "sense key kept in the result");
        checks.expect(result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_SCSI_ASC) == "17",
                      "ASC kept in the result");
    }
    checks.expect(failures == (failSecondPass ? 1 : 0), "failures " + std::to_string(failures));
    checks.finish();
}

// A controller with more than 32 logical drives uses the extended payloads:
// its replies state their own length.
[[noreturn]] void discoverOnExtendedController()
{
    ChildChecks checks;
    enableDiscovery();
    World world(64, 128);
    world.pass();
    checks.expect(arrays(world.controller).size() == 2, "two arrays");
    checks.finish();
}

class ArrayDiscovery : public StandInRun {
protected:
    // The BMIC opcodes and units of the control calls, in order.
    std::vector<std::string> bmic() const
    {
        std::vector<std::string> sent;
        for (auto line : logged("control"))
            if (line["code"] == "0x8001")
                sent.push_back(line["opcode"] + "/" + line["unit"]);
        return sent;
    }
};

TEST_F(ArrayDiscovery, LogicalDrivesSharingDrivesFormOneArrayNumberedByLowestLogicalDrive)
{
    environment("devices_local_controller.json");
    EXPECT_CHILD_PASSES(discoverOnce());
    // Array discovery asks identify, then configuration and status of each
    // logical drive until the three configured ones are found.
    const std::vector<std::string> sent = bmic();
    ASSERT_GE(sent.size(), 7u);
    const std::vector<std::string> arrayWalk(sent.begin(), sent.begin() + 7);
    EXPECT_EQ(arrayWalk, (std::vector<std::string>{"0x11/0x0000", "0x50/0x0000", "0x12/0x0000", "0x50/0x0001",
                                                    "0x12/0x0001", "0x50/0x0002", "0x12/0x0002"}));
}

TEST_F(ArrayDiscovery, ExtendedControllerLearnsEachReplySizeOnce)
{
    environment("devices_transforming.json");
    EXPECT_CHILD_PASSES(discoverOnExtendedController());
    // The first send of each logical-drive command learns the reply's size,
    // the second fetches it; later sends use the remembered size. Logical
    // drive 1 has an original configuration.
    const std::vector<std::string> sent = bmic();
    ASSERT_GE(sent.size(), 12u);
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 12),
              (std::vector<std::string>{"0x11/0x0000", "0x50/0x0000", "0x50/0x0000", "0x12/0x0000", "0x12/0x0000",
                                        "0x50/0x0001", "0x12/0x0001", "0x55/0x0001", "0x55/0x0001", "0x50/0x0002",
                                        "0x12/0x0002", "0x11/0x0000"}));
}

TEST_F(ArrayDiscovery, SecondDiscoveryKeepsTheSameObjects)
{
    environment("devices_local_controller.json");
    EXPECT_CHILD_PASSES(discoverTwice(false));
}

TEST_F(ArrayDiscovery, TransientFailureKeepsKnownArraysAndReportsTheFailure)
{
    // Each pass sends SENSE LOGICAL DRIVE CONFIGURATION six times (three from
    // array discovery, three from physical-drive discovery): the seventh is
    // the first of the second pass.
    environment("devices_local_controller.json",
                R"([{"code": "0x8001", "opcode": "0x50", "nth": 7, "count": 1, "sense_key": 3, "asc": "0x11", "ascq": 0}])");
    EXPECT_CHILD_PASSES(discoverTwice(true));
}

}  // namespace

}  // namespace discover_array_test
