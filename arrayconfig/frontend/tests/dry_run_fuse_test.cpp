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
#include <functional>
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
// the step run under a check of the first controller, with what the step
// and the check said, the entries the run's collector got, and whether the
// actioneer is its own again.
typedef std::function<std::string(CConfigActioneer&, ScriptControllerSection&)> StepUnderCheck;

[[noreturn]] void underACheckInChild(const std::string& outcomeFile, const StepUnderCheck& step)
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
        std::string said;
        bool sentNothing = true;
        {
            DryRun check(actioneer, record);
            said = step(actioneer, record);
            sentNothing = check.sentNothing();
        }
        outcome = said + (sentNothing ? ", unnoticed" : ", noticed") +
                  (actioneer.error() == &errors && !actioneer.dry() ? ", restored" : ", not restored") + "\n";
        for (const CError::Entry& entry : errors.entries())
            outcome += std::to_string(entry.code) + entry.detail + "\n";
    }
    program_test::writeFile(outcomeFile, outcome);
    std::fflush(nullptr);
    std::_Exit(0);
}

// The flush, performed on the device itself, past the actioneer's one way
// to send, as a step would that sends by its own hand.
std::string flushPastTheActioneer(CConfigActioneer&, ScriptControllerSection& record)
{
    const bool offered =
        record.device()->hasOperation(Interface::ConfigMod::ArrayController::OPERATION_WRITE_FLUSH_DISABLE_CACHE);
    bool sent = false;
    const Common::shared_ptr<Core::DeviceOperation> flush =
        record.device()->getOperation(Interface::ConfigMod::ArrayController::OPERATION_WRITE_FLUSH_DISABLE_CACHE);
    if (flush) {
        setOperationArgument(flush, Interface::ConfigMod::ArrayController::ATTR_NAME_CACHE_FLAG,
                             Interface::ConfigMod::ArrayController::ATTR_VALUE_CACHE_FLAG_FLUSH);
        sent = record.device()->performOperation(flush).isSuccess();
    }
    return std::string(offered ? "offered" : "not offered") + (sent ? ", sent" : ", refused");
}

// Whether the stand-in was asked anything while the reading ran: its
// command log grew.
std::string readOrNot(const std::function<void()>& reading)
{
    const std::string log = std::getenv("KRNVXM_LOG");
    const std::size_t before = program_test::readFile(log).size();
    reading();
    return program_test::readFile(log).size() != before ? "read" : "not read";
}

// A re-read, through the actioneer, of the device above the staged
// controller, which the stage does not hold.
std::string readAboveTheStage(CConfigActioneer& actioneer, ScriptControllerSection& record)
{
    return readOrNot([&] { actioneer.readAgain(record.device()->getParent()); });
}

// The run's reading of a section's controller before its commands, called
// from a step: the staged controller itself read from the hardware. Whether
// the step could go on after it.
std::string readTheStagedController(CConfigActioneer& actioneer, ScriptControllerSection& record)
{
    bool wentOn = true;
    const std::string read = readOrNot([&] { wentOn = actioneer.readController(&record); });
    return read + (wentOn ? ", went on" : ", stopped");
}

class DryRunFuseTest : public program_test::StandInTest {
protected:
    void SetUp() override
    {
        program_test::StandInTest::SetUp();
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }

    // The step run under a check in a child, on creation_controller.json,
    // the stand-in's files in the shared folder: what the child wrote.
    std::string outcomeUnderACheck(const StepUnderCheck& step)
    {
        program_test::useFixture("creation_controller.json");
        ::setenv("KRNVXM_STATE", m_shared.file("state.json").c_str(), 1);
        ::setenv("KRNVXM_LOG", m_shared.file("commands.log").c_str(), 1);
        const std::string outcomeFile = m_shared.file("outcome.txt");
        EXPECT_EXIT(underACheckInChild(outcomeFile, step), ::testing::ExitedWithCode(0), "");
        return program_test::readFile(outcomeFile);
    }

    // The child starts the test again: the folder is the one both share.
    ::StandInTest::SharedScratchDirectory m_shared;
};

TEST_F(DryRunFuseTest, AStepThatSendsUnderTheCheckIsRefusedAndFailsTheCheck)
{
    EXPECT_EQ(outcomeUnderACheck(flushPastTheActioneer),
              "offered, refused, noticed, restored\n"
              "3002, internal error: the check before the clear tried to write to the controller 1 time; the write "
              "was refused and nothing was written\n");
    const std::string log = program_test::readFile(m_shared.file("commands.log"));
    EXPECT_NE(log.find("entry=control"), std::string::npos) << "the discovery's reads reach the stand-in";
    EXPECT_EQ(program_test::dataOutRequests(log), std::vector<std::string>{}) << log;
}

// A step that reads again a device the stage does not hold, as one would
// that names the wrong device, or that reads the staged controller the way
// a run reads it before a section's commands: the read would meet the
// hardware in the middle of the check, and a reading of the controller
// would throw the stage away. It is refused unread, and the check fails for
// it.
TEST_F(DryRunFuseTest, AReadOfADeviceOffTheStageIsRefusedAndFailsTheCheck)
{
    const struct {
        const char* name;
        StepUnderCheck step;
        const char* outcome;
    } rows[] = {
        {"the device above the staged controller read again", readAboveTheStage,
         "not read, noticed, restored\n"
         "3002, internal error: the check before the clear tried to read again a device it does not stage 1 "
         "time; the read was refused and nothing was read\n"},
        {"the staged controller read as before a section's commands", readTheStagedController,
         "not read, stopped, noticed, restored\n"
         "3002, internal error: the check before the clear tried to read the controller it stages from the "
         "hardware 1 time; the read was refused and nothing was read\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(outcomeUnderACheck(row.step), row.outcome);
    }
}

#endif

}  // namespace

}  // namespace dry_run_fuse_test
