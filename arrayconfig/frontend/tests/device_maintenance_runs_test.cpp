// Maintenance operations that no script reaches, performed by name in one
// run and seen by the next: each step runs in a fresh process (the driver
// library binds once per process) on the tree the program's own discovery
// builds with the test start-up list, and the later runs read the result
// back on the same state file, by discovery and by a capture of the test
// build. The oracles are the stand-in's command log and state and the
// capture golden file of the storage system.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/device_factory.h"
#include "core/device_finder.h"
#include "frontend/capture_model.h"
#include "frontend/error_collector.h"
#include "frontend/test_startup/test_startup.h"
#include "schema/mod_root.h"
#include "registration_test_support.h"
#include "script_process.h"

#ifdef KRNVXM_DIRECTORY
#define KRNVXM_FIXTURE_DIRECTORY ARRAYCONFIG_SOURCE_DIR "/simulator/fixtures"
#include "../../simulator/tests/test_support.h"
#endif

namespace device_maintenance_runs_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using Device = Common::shared_ptr<Core::Device>;
using Criteria = std::vector<std::pair<const char*, const char*>>;

// The first device below the root that carries every attribute given.
Device findDevice(const Device& root, const Criteria& criteria)
{
    Core::DeviceFinder finder(root);
    for (const auto& [name, value] : criteria)
        finder.addCriterion(Core::AttributePair(name, Core::AttributeValue(value)));
    return finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
}

// Every device of the type below the root, in the finder's order.
std::vector<Device> devicesOfType(const Device& root, const char* type)
{
    Core::DeviceFinder finder(root);
    finder.addCriterion(Core::AttributePair("ATTR_NAME_TYPE", Core::AttributeValue(type)));
    Common::list<Device> all;
    finder.findAll(all, Core::DeviceFinder::SEARCH_DOWN);
    return std::vector<Device>(all.begin(), all.end());
}

std::string textOf(const Device& device, const char* name)
{
    if (!device)
        return "no device";
    return device->hasAttribute(name) ? device->getValueString(name).c_str() : "-";
}

// The status of the named operation performed on the device, or why the
// device does not offer it.
std::string statusByName(const Device& device, const char* operationName,
                         const std::vector<std::pair<const char*, const char*>>& arguments = {})
{
    if (!device)
        return "no device";
    if (!device->hasOperation(operationName)) {
        const auto unavailable = device->getUnavailableOperation(operationName);
        return std::string("not offered: ") +
               (unavailable ? unavailable->getValueString("ATTR_NAME_UNAVAILABLE_REASON").c_str() : "unknown");
    }
    const Common::shared_ptr<Core::DeviceOperation> operation = device->getOperation(operationName);
    for (const auto& [name, value] : arguments)
        operation->setArgument(Core::DeviceOperation::Argument(
            Core::DeviceOperation::eActionApply, Core::AttributePair(name, Core::AttributeValue(value))));
    return device->performOperation(operation).getValueString("ATTR_NAME_STATUS").c_str();
}

class DeviceMaintenanceRuns : public program_test::StandInTest {
protected:
    // Every run of the test starts from the fixture; the state file and
    // the command log stay in the folder the re-executed children share.
    void start(const char* fixture)
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        program_test::useFixture(fixture);
        ::setenv("KRNVXM_STATE", m_folder.file("state.json").c_str(), 1);
        ::setenv("KRNVXM_LOG", m_folder.file("commands.log").c_str(), 1);
    }

    // One run of the program's discovery, offline, with the test-only
    // operations enabled, in a re-executed child on the state as the
    // earlier runs left it; what the step reports of the tree.
    std::string run(const std::function<std::string(const Device&)>& step)
    {
        const std::string report = m_folder.file("report.txt");
        const std::string errors = m_folder.file("errors.ini");
        EXPECT_EXIT(
            {
                Schema::installRootMaker();
                TestStartup::install();
                CError collector(errors);
                ConfigCapture discovery(errors + ".capture.ini", true, false, false, collector, true);
                program_test::writeFile(report, step(Core::DeviceFactory().getRoot()));
                std::fflush(nullptr);
                // The tree is left as it is: the process ends here.
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "");
        return program_test::readFile(report);
    }

    // A capture of the test build on the state file, date masked. Taken
    // after the runs only: a re-executed child runs the test body up to its
    // own step.
    std::string capture()
    {
        const std::string file = m_folder.file("capture.ini");
        ::unlink(file.c_str());
        const program_test::Outcome outcome =
            program_test::runProgram({"-c", file}, m_folder.file("."), "", false, program_test::TEST_BUILD_PATH);
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.status, 0);
        return program_test::maskDate(program_test::readFile(file));
    }

    // The log's lines of one opcode (BMIC) or CDB start (SCSI), as target
    // and CDB or direction.
    std::vector<std::string> logged(const std::string& opcodeOrCdb)
    {
        static const std::regex FIELDS(" target=([^ ]+) .*?(?:opcode=(0x[0-9A-F]+)|cdb=([0-9A-F]+))");
        std::vector<std::string> found;
        std::istringstream lines(program_test::readFile(m_folder.file("commands.log")));
        for (std::string line; std::getline(lines, line);) {
            std::smatch match;
            if (line.find("entry=control") == std::string::npos || !std::regex_search(line, match, FIELDS))
                continue;
            const std::string code = match[2].matched ? match[2].str() : match[3].str();
            if (code.rfind(opcodeOrCdb, 0) == 0)
                found.push_back(match[1].str() + " " + code);
        }
        return found;
    }

    std::string state() { return program_test::readFile(m_folder.file("state.json")); }

    ::StandInTest::SharedScratchDirectory m_folder;
};

// Controller B (port 50014380029A4C09) is listed first and named the active
// controller; it holds A disabled.
TEST_F(DeviceMaintenanceRuns, ADisabledPartnerLeavesTheOtherControllerAloneAndReportedBroken)
{
    start("redundant_pair.json");
    const char* PORT_A = "50014380029A4C01";
    const char* PORT_B = "50014380029A4C09";
    auto controllers = [](const Device& root) {
        std::string text;
        for (const Device& controller : devicesOfType(root, "ATTR_VALUE_TYPE_ARRAY_CONTROLLER"))
            text += textOf(controller, "ATTR_NAME_WWN_PORT") + " " + textOf(controller, "ATTR_NAME_REDUNDANCY_STATUS") +
                    " " + textOf(controller, "ATTR_NAME_REDUNDANCY_STATE") + ";";
        return text;
    };
    EXPECT_EQ(run([&](const Device& root) {
                  const std::string before = controllers(root);
                  return before + " " +
                         statusByName(findDevice(root, {{"ATTR_NAME_WWN_PORT", PORT_B}}),
                                      "OPERATION_WRITE_DISABLE_OTHER_CONTROLLER");
              }),
              std::string(PORT_B) + " ATTR_VALUE_REDUNDANCY_STATUS_OK -;" + PORT_A +
                  " ATTR_VALUE_REDUNDANCY_STATUS_OK -; ATTR_VALUE_STATUS_SUCCESS");
    EXPECT_EQ(logged("0x89"), std::vector<std::string>{"vault1-B@fc0 0x89"});
    EXPECT_NE(state().find("\"disabled_by_partner\": true"), std::string::npos);

    // The next run finds B alone, its pair broken: no partner answers.
    EXPECT_EQ(run(controllers), std::string(PORT_B) +
                                    " ATTR_VALUE_REDUNDANCY_STATUS_FAILED "
                                    "ATTR_VALUE_REDUNDANCY_STATE_FAIL_NOT_INSTALLED;");
    // The capture is the storage system's as before: B stays the active
    // controller and nothing else changes.
    EXPECT_EQ(capture(), program_test::readFile(program_test::goldenPath("capture_storage_system.ini")));
}

TEST_F(DeviceMaintenanceRuns, TheOtherControllerDisabledByTheSecondLeavesTheFirstNamedActive)
{
    start("redundant_pair.json");
    EXPECT_EQ(run([](const Device& root) {
                  return statusByName(findDevice(root, {{"ATTR_NAME_WWN_PORT", "50014380029A4C01"}}),
                                      "OPERATION_WRITE_DISABLE_OTHER_CONTROLLER");
              }),
              "ATTR_VALUE_STATUS_SUCCESS");
    EXPECT_EQ(logged("0x89"), std::vector<std::string>{"vault1-A@fc0 0x89"});
    // A is now the active controller the capture names; the rest is the
    // storage system's capture as before.
    std::string expected = program_test::readFile(program_test::goldenPath("capture_storage_system.ini"));
    const std::string activeLine = "Storage System: WWN 50014380029A4C09";
    const auto at = expected.find(activeLine);
    ASSERT_NE(at, std::string::npos);
    expected.replace(at, activeLine.size(), "Storage System: WWN 50014380029A4C01");
    EXPECT_EQ(capture(), expected);
}

// The tape drive at index 8 (driver object slot2:tape0) can emulate a CD/DVD
// device; its mode is switched in one run and discovered in the next.
TEST_F(DeviceMaintenanceRuns, TheObdrModeSwitchedInOneRunIsDiscoveredInTheNext)
{
    start("obdr_tapes.json");
    auto tape = [](const Device& root) {
        const std::vector<Device> tapes = devicesOfType(root, "ATTR_VALUE_TYPE_TAPE_DRIVE");
        return tapes.size() == 1 ? tapes.front() : Device();
    };
    auto mode = [&tape](const Device& root) {
        return textOf(tape(root), "ATTR_NAME_OBDR_MODE") + " " + textOf(tape(root), "ATTR_NAME_STATUS");
    };
    EXPECT_EQ(run([&](const Device& root) {
                  return mode(root) + " " + statusByName(tape(root), "OPERATION_WRITE_ENABLE_OBDR_MODE");
              }),
              "ATTR_VALUE_OBDR_MODE_SUPPORTED_DISABLED ATTR_VALUE_STATUS_OK ATTR_VALUE_STATUS_SUCCESS");
    EXPECT_EQ(run([&](const Device& root) {
                  return mode(root) + " " + statusByName(tape(root), "OPERATION_WRITE_DISABLE_OBDR_MODE");
              }),
              "ATTR_VALUE_OBDR_MODE_SUPPORTED_ENABLED ATTR_VALUE_STATUS_OK_OBDR_MODE ATTR_VALUE_STATUS_SUCCESS");
    EXPECT_EQ(run(mode), "ATTR_VALUE_OBDR_MODE_SUPPORTED_DISABLED ATTR_VALUE_STATUS_OK");
    // One MODE SELECT (6) of eight bytes per switch, to the drive itself.
    EXPECT_EQ(logged("15"), (std::vector<std::string>{"slot2:tape0 150000000800", "slot2:tape0 150000000800"}));
}

#endif

}  // namespace

}  // namespace device_maintenance_runs_test
