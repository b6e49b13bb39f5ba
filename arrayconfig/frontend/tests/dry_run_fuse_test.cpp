// A step that sends while a check before a clear runs dry, as one would that
// lacks its dry form: the send fuse the check holds refuses the request
// before the driver library sees it (the stand-in's command log is the
// oracle), and the check ends with an internal error entry instead of
// passing. creation_controller.json's empty controller with its
// battery-backed cache offers the cache flush, which a controller without a
// logical drive takes, so the staged controller offers it too.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "actioneers/configure.h"
#include "actioneers/dry_run.h"
#include "actioneers/run_operation.h"
#include "core/device_factory.h"
#include "frontend/test_startup/test_startup.h"
#include "interface/config_mod/array_controller.h"
#include "schema/mod_root.h"
#include "script/capture_model.h"
#include "script/error_collector.h"
#include "script_process.h"
#include "testing/test_support.h"

namespace dry_run_fuse_test {

namespace {

#ifdef KRNVXM_DIRECTORY

// In a child of its own, as the discovery fills the process's device tree:
// the flush sent under a check of the first controller, with what the step
// and the check said, the entries the run's collector got, and whether the
// actioneer is its own again.
[[noreturn]] void flushUnderACheckInChild(const std::string& outcomeFile)
{
    Schema::installRootMaker();
    TestStartup::setupOperations();
    CError errors(outcomeFile + ".errors");
    ConfigCapture discovery("", false, false, false, errors, false);
    discovery.discover(false);
    std::string outcome;
    if (discovery.controllers().empty()) {
        outcome = "no controller";
    } else {
        ScriptCommandList commands;
        ScriptControllerSection record(discovery.controllers().front().get(), &commands);
        CConfigActioneer actioneer(&errors);
        bool sent = false;
        bool sentNothing = true;
        bool offered = false;
        {
            DryRun check(actioneer, record);
            offered = record.device()->hasOperation(
                Interface::ConfigMod::ArrayController::OPERATION_WRITE_FLUSH_DISABLE_CACHE);
            // Performed on the device itself, past the actioneer's one way
            // to send, as a step would that sends by its own hand.
            const Common::shared_ptr<Core::DeviceOperation> flush = record.device()->getOperation(
                Interface::ConfigMod::ArrayController::OPERATION_WRITE_FLUSH_DISABLE_CACHE);
            if (flush) {
                setOperationArgument(flush, Interface::ConfigMod::ArrayController::ATTR_NAME_CACHE_FLAG,
                                     Interface::ConfigMod::ArrayController::ATTR_VALUE_CACHE_FLAG_FLUSH);
                sent = record.device()->performOperation(flush).isSuccess();
            }
            sentNothing = check.sentNothing();
        }
        outcome = std::string(offered ? "offered" : "not offered") + (sent ? ", sent" : ", refused") +
                  (sentNothing ? ", unnoticed" : ", noticed") +
                  (actioneer.error() == &errors && !actioneer.dry() ? ", restored" : ", not restored") + "\n";
        for (const CError::Entry& entry : errors.entries())
            outcome += std::to_string(entry.code) + entry.detail + "\n";
    }
    program_test::writeFile(outcomeFile, outcome);
    std::fflush(nullptr);
    std::_Exit(0);
}

class DryRunFuseTest : public program_test::StandInTest {
protected:
    void SetUp() override
    {
        program_test::StandInTest::SetUp();
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }

    // The child starts the test again: the folder is the one both share.
    ::StandInTest::SharedScratchDirectory m_shared;
};

TEST_F(DryRunFuseTest, AStepThatSendsUnderTheCheckIsRefusedAndFailsTheCheck)
{
    program_test::useFixture("creation_controller.json");
    ::setenv("KRNVXM_STATE", m_shared.file("state.json").c_str(), 1);
    ::setenv("KRNVXM_LOG", m_shared.file("commands.log").c_str(), 1);
    const std::string outcomeFile = m_shared.file("outcome.txt");
    EXPECT_EXIT(flushUnderACheckInChild(outcomeFile), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(program_test::readFile(outcomeFile),
              "offered, refused, noticed, restored\n"
              "3002, internal error: the check before the clear tried to write to the controller 1 time; the write "
              "was refused and nothing was written\n");
    const std::string log = program_test::readFile(m_shared.file("commands.log"));
    EXPECT_NE(log.find("entry=control"), std::string::npos) << "the discovery's reads reach the stand-in";
    EXPECT_EQ(program_test::dataOutRequests(log), std::vector<std::string>{}) << log;
}

#endif

}  // namespace

}  // namespace dry_run_fuse_test
