// The send fuse on the program's own tree, as a check before a clear holds
// it: an operation that changes the controller with a request that carries no
// data is refused before the driver library sees it, and the controller is
// as it was (the stand-in's command log and state, and the next run's
// discovery, are the oracles); a capture made under a hold, which only reads
// and rescans, is the capture made without one.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "commands/send_fuse.h"
#include "test_build_runs.h"

namespace send_fuse_runs_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::RunDevice;

class SendFuseRuns : public program_test::TestBuildRuns {
protected:
    // A capture of the fixture by the program's own capture, in a child of
    // its own, with or without a hold around it; the capture, its date
    // masked, and what the hold refused.
    std::string captureInChild(const char* fixture, bool held)
    {
        start(fixture);
        ::unlink(m_folder.file("state.json").c_str());
        const std::string file = m_folder.file(held ? "held.ini" : "free.ini");
        const std::string refusals = file + ".refusals";
        EXPECT_EXIT(
            {
                Schema::installRootMaker();
                TestStartup::install();
                CError errors(file + ".errors");
                std::size_t refused = 0;
                {
                    std::unique_ptr<SendFuse::Hold> hold(held ? new SendFuse::Hold : nullptr);
                    ConfigCapture capture(file, true, false, false, errors, false);
                    if (!capture.hasError())
                        capture.write();
                    refused = hold ? hold->refusals() : 0;
                }
                program_test::writeFile(refusals, std::to_string(refused));
                std::fflush(nullptr);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "");
        return program_test::maskDate(program_test::readFile(file)) + "refused " +
               program_test::readFile(refusals);
    }
};

// Controller B (port 50014380029A4C09) holds A in a redundant pair.
TEST_F(SendFuseRuns, DisablingTheOtherControllerUnderAHoldLeavesThePairAlone)
{
    start("redundant_pair.json");
    auto controllers = [](const RunDevice& root) {
        std::string text;
        for (const RunDevice& controller : program_test::devicesOfType(root, "ATTR_VALUE_TYPE_ARRAY_CONTROLLER"))
            text += program_test::textOf(controller, "ATTR_NAME_WWN_PORT") + " " +
                    program_test::textOf(controller, "ATTR_NAME_REDUNDANCY_STATUS") + ";";
        return text;
    };
    const std::string pair = "50014380029A4C09 ATTR_VALUE_REDUNDANCY_STATUS_OK;50014380029A4C01 "
                             "ATTR_VALUE_REDUNDANCY_STATUS_OK;";
    EXPECT_EQ(run([&](const RunDevice& root) {
                  const SendFuse::Hold hold;
                  const RunDevice controllerB =
                      program_test::findDevice(root, {{"ATTR_NAME_WWN_PORT", "50014380029A4C09"}});
                  const std::string status =
                      program_test::statusByName(controllerB, "OPERATION_WRITE_DISABLE_OTHER_CONTROLLER");
                  return controllers(root) + " " + status + ", refused " + std::to_string(hold.refusals());
              }),
              pair + " ATTR_VALUE_STATUS_COMMUNICATION_ERROR, refused 1");
    EXPECT_EQ(logged("0x89"), std::vector<std::string>{});
    const std::string log = program_test::readFile(m_folder.file("commands.log"));
    EXPECT_EQ(log.find(" dir=none"), std::string::npos) << log;
    EXPECT_EQ(program_test::dataOutRequests(log), std::vector<std::string>{});
    EXPECT_EQ(state().find("\"disabled_by_partner\": true"), std::string::npos);
    // The next run finds the pair as it was.
    EXPECT_EQ(run(controllers), pair);
}

TEST_F(SendFuseRuns, ACaptureUnderAHoldIsTheCaptureWithoutOne)
{
    for (const char* fixture : {"capture_arrays_and_spares.json", "capture_storage_system.json"}) {
        const std::string free = captureInChild(fixture, false);
        EXPECT_NE(free.find("Controller="), std::string::npos) << fixture << ": " << free;
        EXPECT_EQ(captureInChild(fixture, true), free) << fixture;
    }
}

#endif

}  // namespace

}  // namespace send_fuse_runs_test
