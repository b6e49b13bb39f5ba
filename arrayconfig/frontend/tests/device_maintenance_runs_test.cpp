// Maintenance operations that no script reaches, performed by name in one
// run and seen by the next: each step runs in a fresh process (the driver
// library binds once per process) on the tree the program's own discovery
// builds with the test start-up list, and the later runs read the result
// back on the same state file, by discovery and by a capture of the test
// build. The oracles are the stand-in's command log and state and the
// capture golden file of the storage system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_build_runs.h"

namespace device_maintenance_runs_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::devicesOfType;
using program_test::findDevice;
using program_test::statusByName;
using program_test::textOf;
using Device = program_test::RunDevice;

class DeviceMaintenanceRuns : public program_test::TestBuildRuns {};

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
