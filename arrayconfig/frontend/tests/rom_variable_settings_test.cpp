// The settings kept in the system ROM's variables, reached through the
// driver-library stand-in: the boot controller and the boot device performed
// by name in-process on the tree the program's own discovery builds from
// settings_controller.json (test start-up list), and the split read cache by
// script through the test build. The stand-in's state file, holding the
// variables as the library keeps them, and its command log are the oracle;
// the boot records are read back by the program's own read in a later
// process. Each in-process scenario runs in a fresh child: the driver library
// binds once per process.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "commands/library_rom_variables.h"
#include "common/rom_variables.h"
#include "core/device_factory.h"
#include "core/device_finder.h"
#include "discovery/capability_mask.h"
#include "frontend/test_startup/test_startup.h"
#include "operations/settings/write_set_boot_controller.h"
#include "reads/read_array_controller_bootable_status.h"
#include "schema/array_controller.h"
#include "schema/mod_root.h"
#include "script/capture_model.h"
#include "script/error_collector.h"
#include "script_process.h"

#ifdef KRNVXM_DIRECTORY
#define KRNVXM_FIXTURE_DIRECTORY ARRAYCONFIG_SOURCE_DIR "/simulator/fixtures"
#include "testing/boot_device_image.h"
#include "testing/test_support.h"
#endif

namespace rom_variable_settings_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using RomDevicePtr = Common::shared_ptr<Core::Device>;

// The fixture's first boot record names another controller (subsystem id
// 0x12345678, slot 2, bus 4, function 0, valid); slot 3's controller
// (0x15900103, bus 5, function 0) is not in the table.
const char OTHER_BOOT_RECORD[] = "1234567802040001";

// The fixture's text with one replacement made; the replaced text must be there.
std::string editedFixture(const std::string& from, const std::string& to)
{
    std::string fixture = program_test::readFile(program_test::fixturePath("settings_controller.json"));
    const auto at = fixture.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        fixture.replace(at, from.size(), to);
    return fixture;
}

std::string withoutRomVariables(const std::string& fixture)
{
    std::string edited = fixture;
    const std::string library = "\"init_status\": 0";
    edited.replace(edited.find(library), library.size(), library + ", \"rom_variables_supported\": false");
    return edited;
}

// The value a state file keeps for a ROM variable, blanks left out.
std::string romVariableIn(const std::string& state, const std::string& name)
{
    std::string text = program_test::readFile(state);
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n'; }), text.end());
    const std::string key = "\"" + name + "\":\"";
    const auto at = text.find(key);
    if (at == std::string::npos)
        return "absent";
    const auto start = at + key.size();
    return text.substr(start, text.find('"', start) - start);
}

// The ROM-variable calls of a log: "<variable> <in|out> <bytes>".
std::vector<std::string> romCalls(const std::string& log)
{
    std::vector<std::string> calls;
    for (const auto& line : ::StandInTest::logEntries(::StandInTest::readLog(log), "control"))
        if (line.at("code") == "0x8003")
            calls.push_back(line.at("variable") + " " + line.at("dir") + " " + line.at("dlen"));
    return calls;
}

// The program's tree of the machine with the test-only operations enabled and
// the ROM variables reached through the driver library, as the program has
// them.
RomDevicePtr discoverWithRomVariables(const std::string& errorFile)
{
    Schema::installRootMaker();
    installLibraryRomVariables();
    TestStartup::install();
    CError errors(errorFile);
    ConfigCapture discovery(errorFile + ".capture.ini", true, false, false, errors, false);
    return Core::DeviceFactory().getRoot();
}

RomDevicePtr firstController(const RomDevicePtr& root)
{
    Core::DeviceFinder finder(root);
    finder.addCriterion(
        Core::AttributePair("ATTR_NAME_TYPE", Core::AttributeValue("ATTR_VALUE_TYPE_ARRAY_CONTROLLER")));
    return finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
}

// "<status>" of the operation performed by name, or "unavailable <reason>".
std::string performRomOperation(const RomDevicePtr& device, const char* name, const char* argument = nullptr,
                                const char* value = nullptr)
{
    if (!device)
        return "no device";
    if (!device->hasOperation(name)) {
        const auto record = device->getUnavailableOperation(name);
        return std::string("unavailable ") +
               (record ? record->getValueString("ATTR_NAME_UNAVAILABLE_REASON").c_str() : "");
    }
    const Common::shared_ptr<Core::DeviceOperation> operation = device->getOperation(name);
    if (argument != nullptr)
        operation->setArgument(Core::DeviceOperation::Argument(
            Core::DeviceOperation::eActionApply, Core::AttributePair(argument, Core::AttributeValue(value))));
    return device->performOperation(operation).getValueString("ATTR_NAME_STATUS").c_str();
}

// Whether the program's own read of the boot records finds the controller
// first, as a later discovery would publish it.
std::string bootControllerState(const RomDevicePtr& controller)
{
    if (!controller)
        return "no controller";
    Operations::ReadArrayControllerBootableStatus read;
    read.visit(dynamic_cast<Schema::ArrayController&>(*controller));
    return controller->getValueString("ATTR_NAME_IS_BOOT_CONTROLLER").c_str();
}

class RomVariableSettingsTest : public program_test::StandInTest {
protected:
    void SetUp() override
    {
        program_test::StandInTest::SetUp();
        if (IsSkipped())
            return;
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ::setenv("KRNVXM_FIXTURE", m_folder.file("fixture.json").c_str(), 1);
        ::setenv("KRNVXM_STATE", state().c_str(), 1);
        ::setenv("KRNVXM_LOG", log().c_str(), 1);
    }

    std::string state() const { return m_folder.file("state.json"); }
    std::string log() const { return m_folder.file("commands.log"); }

    // Runs the scenario in a re-executed child on the state as earlier steps
    // left it; its outcome text. The firmware's boot-device table comes from
    // the test image, and the boot device is offered only with the
    // experimental switch on, which a capability-mask operation would set.
    std::string inChild(const std::function<std::string(const RomDevicePtr&)>& scenario)
    {
        const std::string file = m_folder.file("outcome.txt");
        const std::string memory = m_folder.file("memory.img");
        const std::string errors = m_folder.file("errors.ini");
        EXPECT_EXIT(
            {
                Common::setPhysicalMemoryPath(memory.c_str());
                Interface::StorageMod::CapabilityMaskSwitches::m_EnableExperimental = true;
                program_test::writeFile(file, scenario(discoverWithRomVariables(errors)));
                std::fflush(nullptr);
                // The discovered tree is never taken apart here.
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "");
        return program_test::readFile(file);
    }

    // One folder for the test and the children it re-executes.
    ::StandInTest::SharedScratchDirectory m_folder;
};

TEST_F(RomVariableSettingsTest, TheBootControllerAndTheBootDeviceMoveToTheFront)
{
    program_test::writeFile(m_folder.file("fixture.json"),
                            editedFixture("\"KRHORD\": \"1590010303050001",
                                          std::string("\"KRHORD\": \"") + OTHER_BOOT_RECORD));
    BootDeviceImage::write(m_folder.file("memory.img"));
    EXPECT_EQ(inChild([](const RomDevicePtr& root) {
                  const RomDevicePtr controller = firstController(root);
                  // One step after the other: the order is what is tested.
                  std::string outcome = bootControllerState(controller);
                  outcome += " " + performRomOperation(controller, "OPERATION_WRITE_SET_BOOT_CONTROLLER");
                  outcome += " " + performRomOperation(root, "OPERATION_WRITE_SET_BOOT_DEVICE",
                                                       "ATTR_NAME_BOOT_DEVICE_ORDER", "ATTR_VALUE_BOOT_DEVICE_ORDER_HD");
                  return outcome;
              }),
              "ATTR_VALUE_IS_BOOT_CONTROLLER_FALSE ATTR_VALUE_STATUS_SUCCESS ATTR_VALUE_STATUS_SUCCESS");
    // Slot 3's record {id 15 90 01 03, slot 03, bus 05, function 00, valid
    // 01} is appended behind the other one (16 bytes), then moved in front of
    // it (16 bytes again). The order 00 01 02 03 names the image's CD-ROM,
    // hard disk, USB and network boot: the hard disk's index moves first and
    // all 16 positions are written.
    EXPECT_EQ(romVariableIn(state(), "KRHORD"), std::string("1590010303050001") + OTHER_BOOT_RECORD);
    EXPECT_EQ(romVariableIn(state(), "KRHIPL"), "01000203FFFFFFFFFFFFFFFFFFFFFFFF");
    const std::vector<std::string> writes = [this] {
        std::vector<std::string> out;
        for (const std::string& call : romCalls(log()))
            if (call.find(" out ") != std::string::npos)
                out.push_back(call);
        return out;
    }();
    EXPECT_EQ(writes, (std::vector<std::string>{"KRHORD out 16", "KRHORD out 16", "KRHIPL out 16"}));

    // A later process reads the records and the order back from the ROM.
    EXPECT_EQ(inChild([](const RomDevicePtr& root) {
                  std::string outcome = bootControllerState(firstController(root));
                  outcome += " " + performRomOperation(root, "OPERATION_WRITE_SET_BOOT_DEVICE",
                                                       "ATTR_NAME_BOOT_DEVICE_ORDER", "ATTR_VALUE_BOOT_DEVICE_ORDER_USB");
                  return outcome;
              }),
              "ATTR_VALUE_IS_BOOT_CONTROLLER_TRUE ATTR_VALUE_STATUS_SUCCESS");
    EXPECT_EQ(romVariableIn(state(), "KRHIPL"), "02010003FFFFFFFFFFFFFFFFFFFFFFFF");
}

TEST_F(RomVariableSettingsTest, WithoutRomVariablesNeitherIsOfferedAndNothingIsWritten)
{
    program_test::writeFile(m_folder.file("fixture.json"),
                            withoutRomVariables(program_test::readFile(
                                program_test::fixturePath("settings_controller.json"))));
    BootDeviceImage::write(m_folder.file("memory.img"));
    EXPECT_EQ(inChild([](const RomDevicePtr& root) {
                  const RomDevicePtr controller = firstController(root);
                  std::string outcome = performRomOperation(controller, "OPERATION_WRITE_SET_BOOT_CONTROLLER");
                  outcome += " / " + performRomOperation(root, "OPERATION_WRITE_SET_BOOT_DEVICE",
                                                         "ATTR_NAME_BOOT_DEVICE_ORDER", "ATTR_VALUE_BOOT_DEVICE_ORDER_HD");
                  // Performed anyway, the operation says why it did nothing.
                  Operations::WriteSetBootController direct;
                  outcome += std::string(" / ") + direct.visit(dynamic_cast<Schema::ArrayController&>(*controller))
                                                      .getValueString("ATTR_NAME_STATUS")
                                                      .c_str();
                  return outcome;
              }),
              "unavailable ATTR_VALUE_UNAVAILABLE_REASON_NOT_SUPPORTED / "
              "unavailable ATTR_VALUE_UNAVAILABLE_REASON_NOT_SUPPORTED / ATTR_VALUE_STATUS_NOT_SUPPORTED");
    EXPECT_EQ(romCalls(log()), std::vector<std::string>{});
    EXPECT_FALSE(program_test::fileExists(state()));
}

// The split read cache by script: the write cache of a controller whose cache
// is split (flag bit 13) is the size of the ROM's read cache, set in offline
// runs only.
class SplitReadCacheScriptTest : public program_test::StandInFolderTest {
protected:
    void SetUp() override
    {
        program_test::StandInFolderTest::SetUp();
        if (IsSkipped())
            return;
        ::setenv("KRNVXM_FIXTURE", m_directory.file("fixture.json").c_str(), 1);
    }

    program_test::ScriptRun apply(const std::string& fixture, const std::string& value)
    {
        program_test::writeFile(m_directory.file("fixture.json"), fixture);
        ::unlink(m_directory.file("state.json").c_str());
        program_test::writeFile(m_directory.file("script.ini"), "Action= Reconfigure\nMethod= Custom\n"
                                                                "Controller= SLOT 3\nWriteCache= " +
                                                                    value + "\n");
        return program_test::runInFolder(m_directory, {"-i", "script.ini", "-offline"},
                                         program_test::TEST_BUILD_PATH);
    }
};

TEST_F(SplitReadCacheScriptTest, TheSizeIsTheOneByteVariable)
{
    // 64 MB now (byte 1); the flags keep predictive spare rebuild (bit 15).
    const std::string fixture = [] {
        std::string text = editedFixture("\"KRHIPL\"", "\"KRHRRAC\": \"01\", \"KRHIPL\"");
        const std::string flags = "\"dwEvenMoreControllerFlags\": \"0x8000\"";
        text.replace(text.find(flags), flags.size(), "\"dwEvenMoreControllerFlags\": \"0xA000\"");
        return text;
    }();

    const program_test::ScriptRun set = apply(fixture, "128");
    EXPECT_EQ(set.status, 0) << set.errors;
    EXPECT_EQ(set.errors, "");
    EXPECT_EQ(romVariableIn(m_directory.file("state.json"), "KRHRRAC"), "02");
    // One byte written to the ROM, no configuration command to the controller.
    EXPECT_EQ(program_test::bmicWritesWithChangedBytes(set.log), std::vector<std::string>{});
    const std::vector<std::string> calls = romCalls(m_directory.file("commands.log"));
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& call) { return call.find(" out ") != std::string::npos; }),
              1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "KRHRRAC out 1"), 1) << set.log;

    // The library says the system has no ROM variables: the setting is
    // refused, nothing is written and the run fails.
    const program_test::ScriptRun refused = apply(withoutRomVariables(fixture), "128");
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.errors, "");
    EXPECT_EQ(romCalls(m_directory.file("commands.log")), std::vector<std::string>{});
    EXPECT_EQ(program_test::bmicWritesWithChangedBytes(refused.log), std::vector<std::string>{});
    EXPECT_FALSE(refused.stateWritten);
}

#endif

}  // namespace

}  // namespace rom_variable_settings_test
