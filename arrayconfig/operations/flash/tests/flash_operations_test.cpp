// The flash operations on a controller of the stand-in: the commands they
// send (the stand-in's command log is the oracle), what they refuse before
// sending anything, and how a refused command reaches their result.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/attributes.h"
#include "core/operation_buffers.h"
#include "operations/flash/flash_background_activity.h"
#include "operations/flash/flash_controller_firmware.h"
#include "operations/flash/flash_controller_reset.h"
#include "operations/flash/flash_registration.h"
#include "schema/array_controller.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace flash_operations_test {

namespace {

using StandInTest::ChildChecks;
using Argument = std::pair<const char*, std::string>;

// Runs the operation on the fixture's controller with the arguments and
// expects the status and argument name.
template <class Operation>
[[noreturn]] void perform(const std::vector<Argument>& arguments, const std::string& status,
                          const std::string& argumentName, const std::function<void()>& around = {})
{
    ChildChecks checks;
    Operations::provideFlashOperations();
    void* handle = StandInHandles::controller();
    checks.expect(handle != nullptr, "the controller");
    Common::shared_ptr<Core::Device> device(new Schema::ArrayController(handle, false, 32, 128, "slot1"));
    Operation operation;
    for (const Argument& argument : arguments)
        operation.setArgument({Core::DeviceOperation::eActionApply, {argument.first, Core::AttributeValue(argument.second.c_str())}});
    if (around)
        around();
    const Core::OperationReturn result = operation.visit(static_cast<Schema::ArrayController&>(*device));
    const Common::string got = result.getValueString("ATTR_NAME_STATUS");
    checks.expect(got == status.c_str(), "status " + std::string(got.c_str()) + ", expected " + status);
    checks.expect(result.getValueString("ATTR_NAME_ARGUMENT_NAME") == argumentName.c_str(), "argument name");
    checks.finish();
}

// The flash family's commands as "opcode param dlen".
std::vector<std::string> flashCommands(const std::vector<StandInTest::LogFields>& controls)
{
    std::vector<std::string> commands;
    for (const auto& line : controls) {
        const std::string opcode = line.at("opcode");
        if (opcode == "0x98" || opcode == "0x99" || opcode == "0xD2" || opcode == "0xD3" || opcode == "0xF7")
            commands.push_back(opcode + " " + line.at("param") + " " + line.at("dlen"));
    }
    return commands;
}

class FlashOperations : public StandInRun {};

TEST_F(FlashOperations, BackgroundActivityCommandsAndRefusals)
{
    struct Row {
        const char* name;
        std::vector<Argument> arguments;
        const char* faults;
        std::string status;
        std::string argumentName;
        std::vector<std::string> sent;
    };
    const char* STATE = "ATTR_NAME_BACKGROUND_ACTIVITY_STATE";
    const char* HOT_PLUG = "ATTR_NAME_DISABLE_HOTPLUG_EVENTS";
    const Row rows[] = {
        {"pause keeps hot-plug events off", {{STATE, "ATTR_VALUE_BACKGROUND_ACTIVITY_STATE_DISABLE"}}, "",
         "ATTR_VALUE_STATUS_SUCCESS", "", {"0x98 0x00000001 0"}},
        {"resume with hot-plug events", {{STATE, "ATTR_VALUE_BACKGROUND_ACTIVITY_STATE_ENABLE"},
                                         {HOT_PLUG, "ATTR_VALUE_DISABLE_HOTPLUG_EVENTS_FALSE"}},
         "", "ATTR_VALUE_STATUS_SUCCESS", "", {"0x99 0x00000000 0"}},
        {"any other hot-plug text", {{STATE, "ATTR_VALUE_BACKGROUND_ACTIVITY_STATE_DISABLE"}, {HOT_PLUG, ""}}, "",
         "ATTR_VALUE_STATUS_SUCCESS", "", {"0x98 0x00000000 0"}},
        {"no state", {}, "", "ATTR_VALUE_STATUS_ARGUMENT_MISSING", STATE, {}},
        {"a state text of neither value", {{STATE, "PAUSED"}}, "", "ATTR_VALUE_STATUS_ARGUMENT_INVALID", STATE, {}},
        {"the controller refuses the pause", {{STATE, "ATTR_VALUE_BACKGROUND_ACTIVITY_STATE_DISABLE"}},
         R"([{"opcode": "0x98", "command_status": 4}])", "ATTR_VALUE_STATUS_FAILURE", "", {"0x98 0x00000001 0"}},
        {"the controller refuses the resume", {{STATE, "ATTR_VALUE_BACKGROUND_ACTIVITY_STATE_ENABLE"}},
         R"([{"opcode": "0x99", "command_status": 4}])", "ATTR_VALUE_STATUS_FAILURE", "", {"0x99 0x00000001 0"}},
    };
    for (const Row& row : rows) {
        environment("flash_controller.json", row.faults);
        ::unlink(log().c_str());
        EXPECT_CHILD_PASSES(perform<Operations::WriteBackgroundActivity>(row.arguments, row.status, row.argumentName))
            << row.name;
        EXPECT_EQ(flashCommands(logged("control")), row.sent) << row.name;
    }
}

// An image registered for the call, as the script's firmware step hands it over.
std::vector<char> g_image;

TEST_F(FlashOperations, ControllerFlashChecksItsImageBeforeAnyCommandAndAlwaysResumes)
{
    struct Row {
        const char* name;
        std::size_t imageBytes;     // registered; 0: nothing registered
        std::string size;           // ATTR_NAME_BUFFER_SIZE
        bool ownAddress;            // the registered block's address, else one never registered
        const char* tofu;
        std::string status;
        std::string argumentName;
        std::vector<std::string> sent;
    };
    const char* SIZE = "ATTR_NAME_BUFFER_SIZE";
    const char* ADDRESS = "ATTR_NAME_BUFFER_ADDRESS";
    // The image is no image of the stand-in's format: the controller refuses
    // it as a flash error after the whole transfer, and is resumed.
    const Row rows[] = {
        {"one byte over a chunk", 16385, "16385", true, nullptr, "ATTR_VALUE_STATUS_DEVICE_FLASH_ERROR", "",
         {"0x98 0x00000000 0", "0xD3 0x00000000 0", "0xD2 0x00000201 16384", "0xD2 0x00000202 1",
          "0xF7 0x00000000 0", "0x99 0x00000000 0"}},
        {"flash without a restart", 100, "100", true, "ATTR_VALUE_TOFU_ENABLE", "ATTR_VALUE_STATUS_DEVICE_FLASH_ERROR", "",
         {"0x98 0x00000000 0", "0xD3 0x00000000 0", "0xD2 0x00000101 100", "0xF7 0x00000002 0", "0x99 0x00000000 0"}},
        {"an empty image", 100, "0", true, nullptr, "ATTR_VALUE_STATUS_ARGUMENT_INVALID", SIZE, {}},
        {"no size", 100, "", true, nullptr, "ATTR_VALUE_STATUS_ARGUMENT_MISSING", SIZE, {}},
        {"a size that is no number", 100, "100x", true, nullptr, "ATTR_VALUE_STATUS_ARGUMENT_INVALID", SIZE, {}},
        {"over the cap", 100, "67108865", true, nullptr, "ATTR_VALUE_STATUS_ARGUMENT_INVALID", SIZE, {}},
        {"more than the block holds", 100, "101", true, nullptr, "ATTR_VALUE_STATUS_ARGUMENT_INVALID", ADDRESS, {}},
        {"an address never registered", 100, "100", false, nullptr, "ATTR_VALUE_STATUS_ARGUMENT_INVALID", ADDRESS, {}},
    };
    for (const Row& row : rows) {
        environment("flash_controller.json");
        ::unlink(log().c_str());
        g_image.assign(row.imageBytes, 'x');
        std::vector<Argument> arguments = {
            {ADDRESS, std::to_string(reinterpret_cast<std::uintptr_t>(g_image.data()) + (row.ownAddress ? 0 : 8))}};
        if (!row.size.empty())
            arguments.push_back({SIZE, row.size});
        if (row.tofu != nullptr)
            arguments.push_back({"ATTR_NAME_TOFU", row.tofu});
        EXPECT_CHILD_PASSES(([&] {
            const Core::OperationBuffers::Registration image(g_image.data(), g_image.size());
            perform<Operations::WriteFlashArrayControllerFirmware>(arguments, row.status, row.argumentName);
        }()))
            << row.name;
        EXPECT_EQ(flashCommands(logged("control")), row.sent) << row.name;
    }
}

TEST_F(FlashOperations, AFailedChunkFreesWhatWasCollectedAndResumes)
{
    environment("flash_controller.json", R"([{"opcode": "0xD2", "nth": 3, "command_status": 4}])");
    g_image.assign(4 * 16384, 'x');
    const std::vector<Argument> arguments = {
        {"ATTR_NAME_BUFFER_ADDRESS", std::to_string(reinterpret_cast<std::uintptr_t>(g_image.data()))},
        {"ATTR_NAME_BUFFER_SIZE", std::to_string(g_image.size())}};
    EXPECT_CHILD_PASSES(([&] {
        const Core::OperationBuffers::Registration image(g_image.data(), g_image.size());
        perform<Operations::WriteFlashArrayControllerFirmware>(arguments, "ATTR_VALUE_STATUS_FAILURE", "");
    }()));
    const std::vector<std::string> expected = {"0x98 0x00000000 0",     "0xD3 0x00000000 0",
                                               "0xD2 0x00000401 16384", "0xD2 0x00000402 16384",
                                               "0xD2 0x00000403 16384", "0xD3 0x00000000 0",
                                               "0x99 0x00000000 0"};
    EXPECT_EQ(flashCommands(logged("control")), expected);
}

TEST_F(FlashOperations, ResetAndRomToggleReportWhatTheControllerAnswers)
{
    struct Row {
        const char* name;
        bool reset;  // else the ROM toggle
        const char* faults;
        std::string status;
        std::string opcode;
    };
    const Row rows[] = {
        {"a reset", true, "", "ATTR_VALUE_STATUS_SUCCESS", "0x40"},
        {"a refused reset", true, R"([{"opcode": "0x40", "command_status": 4}])", "ATTR_VALUE_STATUS_FAILURE", "0x40"},
        {"a toggle", false, "", "ATTR_VALUE_STATUS_SUCCESS", "0xFC"},
        {"a toggle refused as a flash error", false,
         R"([{"opcode": "0xFC", "command_status": "0xFF", "sense_key": 5, "asc": "0x2C", "ascq": 7}])",
         "ATTR_VALUE_STATUS_DEVICE_FLASH_ERROR", "0xFC"},
    };
    for (const Row& row : rows) {
        environment("flash_controller.json", row.faults);
        ::unlink(log().c_str());
        if (row.reset)
            EXPECT_CHILD_PASSES(perform<Operations::WriteSoftResetArrayController>({}, row.status, "")) << row.name;
        else
            EXPECT_CHILD_PASSES(perform<Operations::WriteToggleActiveRomImage>({}, row.status, "")) << row.name;
        std::vector<std::string> sent;
        for (const auto& line : logged("control"))
            if (line.at("opcode") == "0x40" || line.at("opcode") == "0xFC")
                sent.push_back(line.at("opcode") + " " + line.at("dir") + " " + line.at("dlen"));
        EXPECT_EQ(sent, std::vector<std::string>{row.opcode + " none 0"}) << row.name;
    }
}

TEST(FlashChunkParameter, IndexAndCountSplitIntoLowAndHighBytes)
{
    using Operations::WriteFlashArrayControllerFirmware;
    // Bytes lowest first: index low, count low, index high, count high.
    EXPECT_EQ(WriteFlashArrayControllerFirmware::chunkParameter(1, 1), 0x00000101u);
    EXPECT_EQ(WriteFlashArrayControllerFirmware::chunkParameter(1, 300), 0x01002C01u);
    EXPECT_EQ(WriteFlashArrayControllerFirmware::chunkParameter(256, 300), 0x01012C00u);
    EXPECT_EQ(WriteFlashArrayControllerFirmware::chunkParameter(300, 300), 0x01012C2Cu);
}

}  // namespace

}  // namespace flash_operations_test
