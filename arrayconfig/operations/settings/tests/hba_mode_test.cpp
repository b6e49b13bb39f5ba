// HBA mode against the driver-library stand-in: bits 2 and 3 of the NVRAM
// flags (byte 123 of the controller parameters) go on and off together, the
// rest of the block as the controller reported it. A controller that still
// holds logical drives is refused with nothing sent, since in HBA mode the
// host sees only the physical drives and the logical drives' data would be
// cut off. Each step runs in a fresh child on the state file the earlier
// steps left; the stand-in's log and its own reply are the oracle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "core/attributes.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "operations/settings/write_set_hba_mode.h"
#include "testing/schema_tree.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace hba_mode_test {

namespace {

using namespace SchemaTree;
using StandInTest::ChildChecks;

struct Step {
    const char* name;
    bool logicalDriveInTree;
    const char* mode;  // empty: no argument
    const char* status;
    const char* reason;               // empty: none
    std::vector<std::string> opcodes;  // BMIC commands the step sent
    std::uint8_t flags;                // the NVRAM flags the controller reports afterwards
};

void runStep(const Step& step)
{
    ChildChecks checks;
    const Ptr top = root();
    const Ptr controller = attach(top, SchemaTree::controller("slot3", StandInHandles::controller()));
    publish(controller, Interface::StorageMod::ArrayController::ATTR_NAME_HBA_MODE_SUPPORTED,
            Interface::StorageMod::ArrayController::ATTR_VALUE_HBA_MODE_SUPPORTED_TRUE);
    if (step.logicalDriveInTree)
        attach(attach(controller, SchemaTree::array(0, {0, 1})), logicalDrive(0));
    Operations::WriteSetHBAMode operation;
    if (*step.mode != '\0')
        operation.setArgument(Core::DeviceOperation::Argument(
            Core::DeviceOperation::eActionApply,
            Core::AttributePair(Interface::StorageMod::ArrayController::ATTR_NAME_HBA_MODE,
                                Core::AttributeValue(step.mode))));
    const Core::OperationReturn result = operation.visit(dynamic_cast<Schema::ArrayController&>(*controller));
    checks.expect(
        result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS) == step.status,
        std::string("status ") + result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS).c_str());
    checks.expect(result.getValueString("ATTR_NAME_OPERATION_FAILURE_REASON") == step.reason,
                  std::string("reason ") + result.getValueString("ATTR_NAME_OPERATION_FAILURE_REASON").c_str());
    checks.finish();
}

// The NVRAM flags the stand-in reports now, read in a child of its own.
void expectFlags(std::uint8_t flags)
{
    ChildChecks checks;
    const Ptr controller = SchemaTree::controller("slot3", StandInHandles::controller());
    SenseControllerCommand<SenseControllerParametersTrait> parameters;
    checks.expect(parameters.execute(dynamic_cast<Schema::ArrayController&>(*controller)), "sense parameters");
    checks.expect(parameters.payload()->bNVRAMFlags == flags,
                  "NVRAM flags " + std::to_string(parameters.payload()->bNVRAMFlags));
    checks.finish();
}

class HbaMode : public StandInRun {};

TEST_F(HbaMode, BothBitsSwitchTogetherAndNeverOverLogicalDrives)
{
    // The fixture's other NVRAM bits (0x41) must survive both switches.
    const std::string fixture = file("fixture.json");
    std::string text = StandInTest::readFile(StandInTest::fixturePath("settings_controller.json"));
    const std::string anchor = "\"sHardwareName\": \"KR840ar Controller\",";
    text.replace(text.find(anchor), anchor.size(), anchor + " \"bNVRAMFlags\": 65,");
    StandInTest::writeFile(fixture, text);

    const Step steps[] = {
        {"enable over a logical drive",
         true,
         Interface::StorageMod::ArrayController::ATTR_VALUE_HBA_MODE_ENABLE,
         "ATTR_VALUE_STATUS_FAILED",
         Interface::QORLMod::OperationReturn::ATTR_VALUE_OPERATION_FAILURE_REASON_HAS_LOGICAL_DRIVES,
         {},
         0x41},
        {"no mode given", false, "", "ATTR_VALUE_STATUS_SUCCESS", "", {"0x64"}, 0x41},
        {"enable",
         false,
         Interface::StorageMod::ArrayController::ATTR_VALUE_HBA_MODE_ENABLE,
         "ATTR_VALUE_STATUS_SUCCESS",
         "",
         {"0x64", "0x63"},
         0x4D},
        {"disable", false, "ATTR_VALUE_HBA_MODE_DISABLE", "ATTR_VALUE_STATUS_SUCCESS", "", {"0x64", "0x63"}, 0x41},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ::unlink(log().c_str());
        environment("settings_controller.json", "", {{"KRNVXM_STATE", file("state.json")}});
        ::setenv("KRNVXM_FIXTURE", fixture.c_str(), 1);
        EXPECT_CHILD_PASSES(runStep(step));
        EXPECT_EQ(bmicOpcodes(), step.opcodes);
        EXPECT_CHILD_PASSES(expectFlags(step.flags));
    }
}

}  // namespace

}  // namespace hba_mode_test
