// The expand-and-rebuild progress read: the progress figures for each
// logical-drive status against hand-computed percentages, the availability
// filter, and one visit against the driver-library stand-in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/attributes.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/logical_drive.h"
#include "reads/progress_expand_rebuild_read.h"
#include "schema/array_controller.h"
#include "schema/logical_drive.h"
#include "schema/mod_root.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace progress_expand_rebuild_read_test {

namespace {

using Operations::ReadExpandRebuildInfo;
using StandInTest::ChildChecks;
typedef Common::shared_ptr<Core::Device> Ptr;

constexpr const char* ABSENT = "<absent>";

std::string text(const Core::AttributeSource& source, const char* name)
{
    return source.hasAttribute(name) ? source.getValueString(name).c_str() : ABSENT;
}

Ptr logicalDrive()
{
    return Ptr(new Schema::LogicalDrive(0, "", "", "", "", nullptr, false, ""));
}

void publish(const Ptr& device, const char* name, const char* value)
{
    device->publishAttribute(Core::AttributePair(name, Core::AttributeValue(value)));
}

TEST(ExpandRebuildProgress, BlocksLeftPrefersTheExtendedCountWhenSaturated)
{
    LOGICAL_DRIVE_STATUS status{};
    status.dwBlocksLeftToRecover = 250000;
    status.qwBigBlocksLeftToRecover = 9;
    EXPECT_EQ(ReadExpandRebuildInfo::blocksLeft(status), 250000u);
    status.dwBlocksLeftToRecover = 0xFFFFFFFF;
    EXPECT_EQ(ReadExpandRebuildInfo::blocksLeft(status), 9u);
    status.qwBigBlocksLeftToRecover = 0;
    EXPECT_EQ(ReadExpandRebuildInfo::blocksLeft(status), 4294967295u);
}

struct ProgressRow {
    const char* name;
    const char* status;
    std::uint64_t left;
    const char* rebuildPercent;
    const char* rebuildLeft;
    const char* expandPercent;
    const char* expandLeft;
};

// Blocks per drive 1,000,000; useable blocks 2,000,000.
const ProgressRow PROGRESS_ROWS[] = {
    {"recovering", StorageLogicalDrive::ATTR_VALUE_STATUS_RECOVERING, 250000, "75.000000", "250000",
     ABSENT, ABSENT},
    {"expanding", StorageLogicalDrive::ATTR_VALUE_STATUS_EXPANDING, 500000, ABSENT, ABSENT, "75.000000",
     "500000"},
    {"readyForRecovery", StorageLogicalDrive::ATTR_VALUE_STATUS_READY_FOR_RECOVERY, 7, "0.000000",
     ABSENT, ABSENT, ABSENT},
    {"queuedForExpansion", StorageLogicalDrive::ATTR_VALUE_STATUS_QUEUED_FOR_EXPANSION, 7, ABSENT,
     ABSENT, "0.000000", ABSENT},
    {"ok", Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK, 7, ABSENT, ABSENT, ABSENT, ABSENT},
    // More left than the total: a percentage would wrap, so only the count.
    {"countBeyondTotal", StorageLogicalDrive::ATTR_VALUE_STATUS_RECOVERING, 4294967295u, ABSENT,
     "4294967295", ABSENT, ABSENT},
};

TEST(ExpandRebuildProgress, FiguresFollowTheStatus)
{
    for (const ProgressRow& row : PROGRESS_ROWS) {
        SCOPED_TRACE(row.name);
        const Ptr drive = logicalDrive();
        publish(drive, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS, row.status);
        publish(drive, StorageLogicalDrive::ATTR_NAME_BLOCKS_PER_DRIVE, "1000000");
        publish(drive, StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS, "2000000");
        Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
        ReadExpandRebuildInfo::publishProgress(*drive, row.left, result);
        for (const Core::AttributeSource* source : {static_cast<const Core::AttributeSource*>(drive.get()),
                                                    static_cast<const Core::AttributeSource*>(&result)}) {
            EXPECT_EQ(text(*source, StorageLogicalDrive::ATTR_NAME_REBUILD_PERCENT_COMPLETE), row.rebuildPercent);
            EXPECT_EQ(text(*source, StorageLogicalDrive::ATTR_NAME_BLOCKS_LEFT_TO_REBUILD), row.rebuildLeft);
            EXPECT_EQ(text(*source, StorageLogicalDrive::ATTR_NAME_EXPAND_PERCENT_COMPLETE), row.expandPercent);
            EXPECT_EQ(text(*source, StorageLogicalDrive::ATTR_NAME_BLOCKS_LEFT_TO_EXPAND), row.expandLeft);
        }
    }
}

TEST(ExpandRebuildProgress, ZeroTotalGivesNoPercentage)
{
    const Ptr drive = logicalDrive();
    publish(drive, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
            StorageLogicalDrive::ATTR_VALUE_STATUS_EXPANDING);
    publish(drive, StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS, "0");
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    ReadExpandRebuildInfo::publishProgress(*drive, 0, result);
    EXPECT_EQ(text(*drive, StorageLogicalDrive::ATTR_NAME_EXPAND_PERCENT_COMPLETE), ABSENT);
    EXPECT_EQ(text(*drive, StorageLogicalDrive::ATTR_NAME_BLOCKS_LEFT_TO_EXPAND), "0");
}

TEST(ExpandRebuildProgress, AvailableOnlyWithGeometryAndACountLeft)
{
    ReadExpandRebuildInfo read;
    const Ptr drive = logicalDrive();
    publish(drive, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
            Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK);
    publish(drive, StorageLogicalDrive::ATTR_NAME_BLOCKS_PER_DRIVE, "1");
    publish(drive, StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS, "1");
    Core::FilterReturn refused = read.pFilterImpl()->apply(drive);
    EXPECT_FALSE(refused.isAvailable());
    EXPECT_EQ(text(refused, "ATTR_NAME_UNAVAILABLE_REASON"), "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE");
    publish(drive, StorageLogicalDrive::ATTR_NAME_BLOCKS_LEFT_TO_REBUILD, "5");
    EXPECT_TRUE(read.pFilterImpl()->apply(drive).isAvailable());
}

[[noreturn]] void readProgress(bool expectSuccess, const char* expectStatus, const char* expectPercent)
{
    ChildChecks checks;
    Ptr root = (new Schema::ModRoot())->getSharedThis();
    Ptr controller(new Schema::ArrayController(StandInHandles::controller(), false, 32, 128, "stand-in"));
    root->publishDevice(controller);
    const Ptr drive = logicalDrive();
    controller->publishDevice(drive);
    publish(drive, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS, "before");
    publish(drive, StorageLogicalDrive::ATTR_NAME_BLOCKS_PER_DRIVE, "1000000");
    publish(drive, StorageLogicalDrive::ATTR_NAME_EXPAND_PERCENT_COMPLETE, "10.000000");
    Common::shared_ptr<Core::DeviceOperation> read(new ReadExpandRebuildInfo());
    const Core::OperationReturn result = drive->performOperation(read);
    checks.expect(result.isSuccess() == expectSuccess, "result");
    checks.expect(text(*drive, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS) == expectStatus,
                  "status " + text(*drive, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS));
    checks.expect(text(*drive, StorageLogicalDrive::ATTR_NAME_EXPAND_PERCENT_COMPLETE) == ABSENT,
                  "old progress withdrawn");
    checks.expect(
        text(*drive, StorageLogicalDrive::ATTR_NAME_REBUILD_PERCENT_COMPLETE) == expectPercent,
        "rebuild " + text(*drive, StorageLogicalDrive::ATTR_NAME_REBUILD_PERCENT_COMPLETE));
    checks.expect(
        text(result, StorageLogicalDrive::ATTR_NAME_REBUILD_PERCENT_COMPLETE) == expectPercent,
        "rebuild in the result");
    checks.finish();
}

class ExpandRebuildRead : public StandInRun {
protected:
    std::vector<std::string> sent() const
    {
        std::vector<std::string> lines;
        for (auto line : logged("control"))
            if (line["code"] == "0x8001")
                lines.push_back(line["opcode"] + "/" + line["unit"]);
        return lines;
    }

    // devices_local_controller.json with logical drive 0 rebuilding, 250,000
    // blocks left.
    void rebuildingFixture()
    {
        environment("devices_local_controller.json");
        std::ifstream in(StandInTest::fixturePath("devices_local_controller.json"));
        std::stringstream whole;
        whole << in.rdbuf();
        std::string json = whole.str();
        const auto list = json.find("\"logical_drives\": [");
        ASSERT_NE(list, std::string::npos);
        const std::string anchor = "\"number\": 0,";
        const auto at = json.find(anchor, list);
        ASSERT_NE(at, std::string::npos);
        json.insert(at + anchor.size(),
                    " \"unit_status\": 5, \"logical_drive_status\": {\"dwBlocksLeftToRecover\": 250000},");
        std::ofstream(file("rebuilding.json")) << json;
        setenv("KRNVXM_FIXTURE", file("rebuilding.json").c_str(), 1);
    }
};

TEST_F(ExpandRebuildRead, OneStatusCommandGivesTheRebuildProgress)
{
    rebuildingFixture();
    EXPECT_CHILD_PASSES(
        readProgress(true, StorageLogicalDrive::ATTR_VALUE_STATUS_RECOVERING, "75.000000"));
    EXPECT_EQ(sent(), (std::vector<std::string>{"0x12/0x0000"}));
}

TEST_F(ExpandRebuildRead, FailedStatusCommandLeavesTheStatusAlone)
{
    environment("devices_local_controller.json",
                R"([{"code": "0x8001", "opcode": "0x12", "sense_key": 4, "asc": "0x44", "ascq": 0}])");
    EXPECT_CHILD_PASSES(readProgress(false, "before", ABSENT));
    EXPECT_EQ(sent(), (std::vector<std::string>{"0x12/0x0000"}));
}

}  // namespace

}  // namespace progress_expand_rebuild_read_test
