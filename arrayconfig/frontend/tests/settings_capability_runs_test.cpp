// The argument trees of the settings operations as the program's own
// discovery builds them from the stand-in, before and after a change made by
// name: each class's current value must be what the controller reports, so
// the next run's tree shows what the last run wrote. Fixture
// settings_advanced_controller.json, whose firmware offers the advanced
// parameters.
#include <gtest/gtest.h>

#include <string>

#include "test_build_runs.h"

namespace settings_capability_runs_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::findDevice;
using Device = program_test::RunDevice;

const char* const ADVANCED = "OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS";

// "<argument>=<current value>" of every class at the tree's top, one a line.
std::string currentValues(const Device& root, const char* operationName)
{
    const Device controller = findDevice(root, {{"ATTR_NAME_TYPE", "ATTR_VALUE_TYPE_ARRAY_CONTROLLER"}});
    if (!controller || !controller->hasOperation(operationName))
        return "not offered";
    const auto tree = controller->getOperation(operationName)->buildCapabilities(controller);
    std::string text;
    for (auto argument = tree->childrenBegin(); argument != tree->childrenEnd(); ++argument) {
        const std::string name = (*argument)->getValueString("ATTR_NAME_ATTRIBUTE_NAME").c_str();
        for (auto instance = (*argument)->childrenBegin(); instance != (*argument)->childrenEnd(); ++instance)
            if ((*instance)->getValueString("ATTR_NAME_CURRENT_VALUE") == "ATTR_VALUE_CURRENT_VALUE_TRUE")
                text += name + "=" + (*instance)->getValueString(name.c_str()).c_str() + "\n";
    }
    return text;
}

class SettingsCapabilityRuns : public program_test::TestBuildRuns {};

TEST_F(SettingsCapabilityRuns, TheAdvancedParametersTreeShowsWhatTheControllerHolds)
{
    start("settings_advanced_controller.json");
    // The fixture's parameter block is all zeros but its names: the elevator
    // on (its byte 0), repair policy and degraded-performance optimisation
    // off (bits of byte 5 clear), no MNP delay; a queue depth of 0 is none
    // the tree can offer, so there is no queue-depth class.
    const std::string fixed = "ATTR_NAME_FAIL_DRIVES_WITH_SMART_ERRORS=ATTR_VALUE_FAIL_DRIVES_WITH_SMART_ERRORS_DISABLED\n"
                              "ATTR_NAME_FIRMWARE_REQUEST_COALESCING=ATTR_VALUE_FIRMWARE_REQUEST_COALESCING_TRUE\n";
    EXPECT_EQ(run([](const Device& root) { return currentValues(root, ADVANCED); }),
              "ATTR_NAME_DEGRADED_PERFORMANCE_OPTIMIZATION=ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_DISABLED\n"
              "ATTR_NAME_ELEVATOR_SORT=ATTR_VALUE_ELEVATOR_SORT_ENABLED\n"
              "ATTR_NAME_INCONSISTENCY_REPAIR_POLICY=ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_DISABLED\n"
              "ATTR_NAME_MNP_DELAY=0\n" +
                  fixed);

    EXPECT_EQ(run([](const Device& root) {
                  return program_test::statusByName(
                      findDevice(root, {{"ATTR_NAME_TYPE", "ATTR_VALUE_TYPE_ARRAY_CONTROLLER"}}), ADVANCED,
                      {{"ATTR_NAME_QUEUE_DEPTH", "ATTR_VALUE_QUEUE_DEPTH_16"},
                       {"ATTR_NAME_ELEVATOR_SORT", "ATTR_VALUE_ELEVATOR_SORT_DISABLED"},
                       {"ATTR_NAME_MNP_DELAY", "30"}});
              }),
              "ATTR_VALUE_STATUS_SUCCESS");

    EXPECT_EQ(run([](const Device& root) { return currentValues(root, ADVANCED); }),
              "ATTR_NAME_DEGRADED_PERFORMANCE_OPTIMIZATION=ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_DISABLED\n"
              "ATTR_NAME_ELEVATOR_SORT=ATTR_VALUE_ELEVATOR_SORT_DISABLED\n"
              "ATTR_NAME_INCONSISTENCY_REPAIR_POLICY=ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_DISABLED\n"
              "ATTR_NAME_QUEUE_DEPTH=ATTR_VALUE_QUEUE_DEPTH_16\n"
              "ATTR_NAME_MNP_DELAY=30\n" +
                  fixed);
    EXPECT_NE(state().find("\"wQueueDepth\": 16"), std::string::npos);
}

#endif

}  // namespace

}  // namespace settings_capability_runs_test
