// The surface-analysis priority against the driver-library stand-in: the
// settings lie inside the 1536-byte surface status at the offset the block
// itself holds (byte 1446). A settings record that would reach past the
// bytes received, and a surface status that cannot be read, are failures
// with nothing written; an offset of 0 (no settings) leaves the block alone.
// Each step runs in a fresh child; the stand-in's log and its own reply
// afterwards are the oracle.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "core/attributes.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "operations/settings/write_manage_controller_parameters.h"
#include "schema/array_controller.h"
#include "testing/schema_tree.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace surface_analysis_settings_test {

namespace {

using namespace SchemaTree;
using StandInTest::ChildChecks;

constexpr std::size_t STATUS_BYTES = 1536;
constexpr std::size_t LAST_FITTING_OFFSET = STATUS_BYTES - sizeof(SURFACE_ANALYSIS_SETTINGS);

struct Row {
    const char* name;
    std::size_t offset;
    const char* faults;  // fault rules for the stand-in, or empty
    bool success;
    std::vector<std::string> opcodes;  // the BMIC commands sent
    std::uint16_t priority;            // at the offset afterwards (offset 0: not looked at)
};

// Sets the high priority, then reads what the stand-in reports at the row's
// offset (both in one child: a re-executed child runs the test body up to
// its own step again, fixture and state included).
void setHighPriority(const Row& row)
{
    ChildChecks checks;
    const Ptr top = root();
    const Ptr controller = attach(top, SchemaTree::controller("slot3", StandInHandles::controller()));
    auto& access = dynamic_cast<Schema::ArrayController&>(*controller);
    Operations::WriteManageControllerParameters operation;
    operation.setArgument(Core::DeviceOperation::Argument(
        Core::DeviceOperation::eActionApply,
        Core::AttributePair(
            Interface::StorageMod::ArrayController::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY,
            Core::AttributeValue(Interface::StorageMod::ArrayController::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_HIGH))));
    const Core::OperationReturn result = operation.visit(access);
    checks.expect(
        result.isSuccess() == row.success,
        std::string("status ") + result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS).c_str());
    if (row.success && row.offset != 0) {
        SenseControllerCommand<SenseSurfaceStatusTrait> sense;
        checks.expect(sense.execute(access), "sense surface status");
        SURFACE_ANALYSIS_SETTINGS settings;
        std::memcpy(&settings, reinterpret_cast<const std::uint8_t*>(sense.payload()) + row.offset, sizeof settings);
        checks.expect(settings.wSurfaceAnalysisPriority == row.priority,
                      "priority " + std::to_string(settings.wSurfaceAnalysisPriority));
    }
    checks.finish();
}

class SurfaceAnalysisSettings : public StandInRun {};

TEST_F(SurfaceAnalysisSettings, ThePriorityGoesWhereTheBlockSaysOrNowhere)
{
    const char* const SENSE_REFUSED = R"([{"opcode": "0x70", "sense_key": 5, "asc": "0x24", "ascq": 0}])";
    // Cache status and parameters are read first; 118 is the high priority.
    const Row rows[] = {
        {"inside the block", 1000, "", true, {"0xC1", "0x64", "0x70", "0x60"}, 118},
        {"ending at the last byte", LAST_FITTING_OFFSET, "", true, {"0xC1", "0x64", "0x70", "0x60"}, 118},
        {"one byte too far", LAST_FITTING_OFFSET + 1, "", false, {"0xC1", "0x64", "0x70"}, 0},
        {"far beyond the block", 0x10000000, "", false, {"0xC1", "0x64", "0x70"}, 0},
        {"no settings kept", 0, "", true, {"0xC1", "0x64", "0x70"}, 0},
        {"surface status unreadable", 1000, SENSE_REFUSED, false, {"0xC1", "0x64", "0x70"}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string fixture = file("fixture.json");
        std::string text = StandInTest::readFile(StandInTest::fixturePath("settings_controller.json"));
        const std::string anchor = "\"cache_config_status\": {";
        text.replace(text.find(anchor), anchor.size(),
                     "\"surface_status\": {\"dwOffsetToControllerSurfaceAnalysis\": " + std::to_string(row.offset) +
                         "}, " + anchor);
        StandInTest::writeFile(fixture, text);
        ::unlink(file("state.json").c_str());
        ::unlink(log().c_str());
        environment("settings_controller.json", row.faults, {{"KRNVXM_STATE", file("state.json")}});
        ::setenv("KRNVXM_FIXTURE", fixture.c_str(), 1);
        EXPECT_CHILD_PASSES(setHighPriority(row));
        // The command log ends with the reading-back sense of a success.
        std::vector<std::string> sent = bmicOpcodes();
        if (row.success && row.offset != 0 && !sent.empty())
            sent.pop_back();
        EXPECT_EQ(sent, row.opcodes);
    }
}

}  // namespace

}  // namespace surface_analysis_settings_test
