// The array read against the driver-library stand-in, one generated fixture
// per scenario: three data drives and the logical drives of the row, each
// placed where the row says. Expected sizes are worked out by hand from the
// row's numbers. Each scenario runs in a fresh child process.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/attributes.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/storage_enclosure.h"
#include "reads/array_information_read.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/global_capability_mask.h"
#include "schema/logical_drive.h"
#include "schema/mod_root.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace StorageArray = Interface::StorageMod::Array;

namespace array_information_read_test {

namespace {

using StandInTest::ChildChecks;

typedef std::vector<std::pair<std::string, std::string>> Expectations;

// bMoreControllerFlags bit 5: drive indexes count from 0.
constexpr std::uint8_t SAS_FEATURES = 0x20;

struct Placement {
    unsigned number;
    unsigned offset;
    unsigned blocks;
    unsigned alignment;  // bLogicalDriveAlignment
};

struct Scenario {
    const char* name;
    std::vector<Placement> logicalDrives;
    bool alignmentOn = false;
    unsigned physicalBlockExponent = 0;
    bool secondDriveBad = false;
    Expectations expected;  // empty text: attribute absent
};

std::string fixtureFor(const Scenario& scenario)
{
    std::string drives;
    for (unsigned index = 0; index < 3; ++index) {
        const bool good = !(scenario.secondDriveBad && index == 1);
        drives += std::string(index ? "," : "") + R"({"index": )" + std::to_string(index) +
                  R"(, "blocks": 10000, "block_size": 512, "identify_physical_drive": {"bDeviceFlags": )" +
                  (good ? "1" : "0") + R"(, "dwReservedBlocks": 100, "bLogicalBlocksPerPhysicalBlock": )" +
                  std::to_string(scenario.physicalBlockExponent) + "}}";
    }
    std::string logical;
    for (const Placement& drive : scenario.logicalDrives)
        logical += std::string(logical.empty() ? "" : ",") + R"({"number": )" + std::to_string(drive.number) +
                   R"(, "raid": "0", "blocks": )" + std::to_string(3 * drive.blocks) +
                   R"(, "logical_drive_config": {"dwDataOffset": )" + std::to_string(drive.offset) +
                   R"(, "dwBlocksPerDrive": )" + std::to_string(drive.blocks) + R"(, "bLogicalDriveAlignment": )" +
                   std::to_string(drive.alignment) + "}}";
    return R"({"library": {"version": "8.70.12.0", "init_status": 0}, "controllers": [{"id": "slot1",
        "kind": "array_controller", "identify_controller": {"sVendorID": "VXW", "sProductID": "KR840ar"},
        "physical_drives": [)" +
           drives + R"(], "arrays": [{"id": "A", "drives": [0, 1, 2], "spares": [], "logical_drives": [)" + logical +
           "]}]}]}";
}

[[noreturn]] void readArray(const Scenario& scenario, bool expectSuccess)
{
    ChildChecks checks;
    Interface::StorageMod::GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport = scenario.alignmentOn;
    ConcreteBMICDevice limits(nullptr, false, 32, 128);
    LogicalDriveMap logicalDrives(limits);
    for (const Placement& drive : scenario.logicalDrives)
        logicalDrives.set(drive.number);
    PhysicalDriveMap data(limits);
    for (unsigned index = 0; index < 3; ++index)
        data.set(index);
    const PhysicalDriveMap none(limits);
    Common::shared_ptr<Core::Device> root = (new Schema::ModRoot())->getSharedThis();
    Common::shared_ptr<Core::Device> controller(
        new Schema::ArrayController(StandInHandles::controller(), false, 32, 128, "stand-in"));
    Common::shared_ptr<Core::Device> array(new Schema::Array(0, logicalDrives, data, none, none, none, none,
                                                             Schema::Array::LogicalDriveRecords(), 0, 0));
    IDENTIFY_CONTROLLER identify{};
    identify.bMoreControllerFlags = SAS_FEATURES;
    dynamic_cast<Schema::ArrayController&>(*controller).updateIdentifyFlags(identify);
    root->publishDevice(controller);
    controller->publishDevice(array);
    Common::shared_ptr<Core::DeviceOperation> read(new Operations::ReadArrayInfo());
    read->setContext(Common::shared_ptr<Core::OperationContext>(new Core::OperationContext(1)));
    const Core::OperationReturn result = array->performOperation(read);
    checks.expect(result.isSuccess() == expectSuccess, "result");
    for (const auto& [name, value] : scenario.expected) {
        const std::string held = array->hasAttribute(name.c_str()) ? array->getValueString(name.c_str()).c_str() : "";
        checks.expect(held == value, name + " is '" + held + "', expected '" + value + "'");
    }
    checks.finish();
}

class ArrayInformationRead : public StandInRun {
protected:
    void run(const Scenario& scenario, const std::string& faults = "", bool expectSuccess = true)
    {
        const std::string path = file("fixture.json");
        std::ofstream(path) << fixtureFor(scenario);
        environment("devices_local_controller.json", faults, {{"KRNVXM_FIXTURE", path}});
        EXPECT_CHILD_PASSES(readArray(scenario, expectSuccess)) << scenario.name;
    }
    std::vector<std::string> opcodes() const
    {
        std::vector<std::string> sent;
        for (auto line : logged("control"))
            if (line["code"] == "0x8001")
                sent.push_back(line["opcode"]);
        return sent;
    }
};

TEST_F(ArrayInformationRead, ContiguousLogicalDrivesLeaveTheRestFree)
{
    run({"contiguous",
         {{0, 0, 1000, 0}, {1, 1000, 500, 0}},
         false,
         0,
         false,
         {{StorageArray::ATTR_NAME_STATUS, StorageArray::ATTR_VALUE_STATUS_OK},
          {StorageArray::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE, "10000"},
          {StorageArray::ATTR_NAME_RIS_BLOCKS_PER_PHYSICAL_DRIVE, "100"},
          {StorageArray::ATTR_NAME_PHYSICAL_DRIVE_BLOCK_SIZE, "512"},
          {StorageArray::ATTR_NAME_ARRAY_HAS_GAPS, ""},
          {StorageArray::ATTR_NAME_LAST_DELETEABLE_LOGICAL_DRIVE, "1"},
          {StorageArray::ATTR_NAME_NEXT_DATA_OFFSET, "1500"},
          {StorageArray::ATTR_NAME_FREE_BLOCKS, "25200"},
          {StorageArray::ATTR_NAME_ALIGNMENT_SIZE, ""}}});
    EXPECT_EQ(opcodes(), (std::vector<std::string>{"0x15", "0x15", "0x15", "0x12", "0x50", "0x12", "0x50"}));
}

TEST_F(ArrayInformationRead, LayoutFindings)
{
    const Scenario scenarios[] = {
        {"a gap after the first logical drive",
         {{0, 0, 1000, 0}, {1, 1200, 500, 0}},
         false,
         0,
         false,
         {{StorageArray::ATTR_NAME_STATUS,
           StorageArray::ATTR_VALUE_STATUS_LOGICAL_DRIVES_NOT_CONTIGUOUS},
          {StorageArray::ATTR_NAME_ARRAY_HAS_GAPS,
           StorageArray::ATTR_VALUE_ARRAY_HAS_GAPS_TRUE},
          {StorageArray::ATTR_NAME_NEXT_DATA_OFFSET, "1700"},
          {StorageArray::ATTR_NAME_FREE_BLOCKS, "24600"}}},
        {"the only logical drive starts late",
         {{0, 64, 1000, 0}},
         false,
         0,
         false,
         {{StorageArray::ATTR_NAME_ARRAY_HAS_GAPS,
           StorageArray::ATTR_VALUE_ARRAY_HAS_GAPS_TRUE},
          {StorageArray::ATTR_NAME_LAST_DELETEABLE_LOGICAL_DRIVE, "0"}}},
        {"a bad data drive",
         {{0, 0, 1000, 0}},
         false,
         0,
         true,
         {{StorageArray::ATTR_NAME_STATUS,
           Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_FAILED},
          {StorageArray::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE, "0"},
          {StorageArray::ATTR_NAME_RIS_BLOCKS_PER_PHYSICAL_DRIVE, "0"},
          {StorageArray::ATTR_NAME_FREE_BLOCKS, "0"}}},
        {"no logical drives",
         {},
         false,
         0,
         false,
         {{StorageArray::ATTR_NAME_NEXT_DATA_OFFSET, "0"},
          {StorageArray::ATTR_NAME_FREE_BLOCKS, "29700"},
          {StorageArray::ATTR_NAME_LAST_DELETEABLE_LOGICAL_DRIVE, ""},
          {Interface::StorageMod::StorageEnclosure::ATTR_NAME_MULTI_DOMAIN_STATUS, ""}}},
        {"aligned to 4096 bytes",
         {{0, 0, 1001, 3}, {1, 1001, 500, 3}},
         true,
         3,
         false,
         {{StorageArray::ATTR_NAME_ALIGNMENT_SIZE, "4096"},
          {StorageArray::ATTR_NAME_ARRAY_HAS_UNALIGNED_LOGICAL_DRIVES,
           StorageArray::ATTR_VALUE_ARRAY_HAS_UNALIGNED_LOGICAL_DRIVES_TRUE},
          {StorageArray::ATTR_NAME_MAX_LOGICAL_DRIVE_ALIGNMENT_SIZE, "4096"},
          {StorageArray::ATTR_NAME_NEXT_DATA_OFFSET, "1504"},
          {StorageArray::ATTR_NAME_TOTAL_BLOCKS_FOR_ALIGNMENT, "21"},
          {StorageArray::ATTR_NAME_ARRAY_HAS_GAPS, ""}}},
        {"space within the alignment tolerance",
         {{0, 0, 1000, 0}, {1, 2048, 500, 11}},
         true,
         0,
         false,
         {{StorageArray::ATTR_NAME_ARRAY_HAS_GAPS, ""},
          {StorageArray::ATTR_NAME_NEXT_DATA_OFFSET, "2548"}}},
        {"two logical drives at one offset",
         {{0, 0, 1000, 0}, {1, 0, 700, 0}},
         false,
         0,
         false,
         {{StorageArray::ATTR_NAME_LAST_DELETEABLE_LOGICAL_DRIVE, "1"},
          {StorageArray::ATTR_NAME_NEXT_DATA_OFFSET, "700"}}},
        {"more in use than the drives hold",
         {{0, 0, 9950, 0}},
         false,
         0,
         false,
         {{StorageArray::ATTR_NAME_NEXT_DATA_OFFSET, "9950"},
          {StorageArray::ATTR_NAME_FREE_BLOCKS, "0"}}},
    };
    for (const Scenario& scenario : scenarios)
        run(scenario);
}

TEST_F(ArrayInformationRead, FailedLogicalDriveCommandLeavesTheStatusOut)
{
    run({"failed configuration",
         {{0, 0, 1000, 0}, {1, 1000, 500, 0}},
         false,
         0,
         false,
         {{StorageArray::ATTR_NAME_STATUS, ""},
          {StorageArray::ATTR_NAME_NEXT_DATA_OFFSET, ""},
          {StorageArray::ATTR_NAME_FREE_BLOCKS, ""}}},
        R"([{"code": "0x8001", "opcode": "0x50", "sense_key": 4, "asc": "0x44", "ascq": 0}])", false);
    EXPECT_EQ(opcodes(), (std::vector<std::string>{"0x15", "0x15", "0x15", "0x12", "0x50"}));
}

}  // namespace

}  // namespace array_information_read_test
