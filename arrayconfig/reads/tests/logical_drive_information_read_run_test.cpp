// The logical-drive read against the driver-library stand-in: the commands
// it sends, in order, and how a failed command ends the read. Each scenario
// runs in a fresh child process (the library binding is process-wide).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/attributes.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "reads/logical_drive_information_read.h"
#include "schema/array_controller.h"
#include "schema/logical_drive.h"
#include "schema/mod_root.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace logical_drive_information_read_run_test {

namespace {

using StandInTest::ChildChecks;

// One run of the read and what it must leave on the drive. Status and label are compared for
// failed reads too, where an empty text says that nothing was published.
struct Scenario {
    std::uint16_t number;
    bool latePass;
    bool expectSuccess;
    const char* status;  // expected ATTR_NAME_STATUS; empty: none
    const char* label;   // expected name; empty: none
};

// Body of the child process: builds a root, controller and drive, runs the read through the drive
// and compares the outcome with the scenario. It never returns to the test; checks.finish() ends
// the child and carries the collected results out.
[[noreturn]] void readLogicalDrive(Scenario scenario)
{
    ChildChecks checks;
    Common::shared_ptr<Core::Device> root = (new Schema::ModRoot())->getSharedThis();
    Common::shared_ptr<Core::Device> controller(
        new Schema::ArrayController(StandInHandles::controller(), false, 32, 128, "stand-in"));
    Common::shared_ptr<Core::Device> drive(
        new Schema::LogicalDrive(scenario.number, "", "", "", "", nullptr, false, ""));
    // The controller goes under the root and the drive under the controller before the read
    // starts, so the read finds the drive in a complete tree.
    root->publishDevice(controller);
    controller->publishDevice(drive);
    // Planted so that the last check can tell the passes apart: a first pass has to remove it, a
    // late pass has to leave it alone.
    drive->publishAttribute(Core::AttributePair(Interface::StorageMod::LogicalDrive::ATTR_NAME_ERASE_STATUS,
                                                Core::AttributeValue("stale")));
    Common::shared_ptr<Core::DeviceOperation> read(new Operations::ReadLogicalDriveInfo());
    // The number in the context selects the pass: 2 is the late pass, 1 the first.
    read->setContext(Common::shared_ptr<Core::OperationContext>(new Core::OperationContext(scenario.latePass ? 2 : 1)));
    const Core::OperationReturn result = drive->performOperation(read);
    checks.expect(result.isSuccess() == scenario.expectSuccess, "result");
    // The message carries the status actually found, so a failing child shows more than the mere
    // mismatch.
    checks.expect(
        std::string(drive->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_STATUS).c_str()) ==
            scenario.status,
        std::string("status ") + drive->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_STATUS).c_str());
    checks.expect(
        std::string(drive->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_LOGICAL_DRIVE_NAME).c_str()) ==
            scenario.label,
        "label");
    // Checked for a first pass that succeeded: a failed one may stop before the accelerator is
    // known, and the late pass sends just the configuration command.
    if (!scenario.latePass && scenario.expectSuccess)
        checks.expect(drive->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_ARRAY_ACCELERATOR) ==
                          Interface::StorageMod::LogicalDrive::ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED,
                      "the controller caches every logical drive");
    if (scenario.latePass)
        checks.expect(drive->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_LOGICAL_DRIVE_TYPE) ==
                          Interface::StorageMod::LogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_DATA,
                      "type");
    // This also holds for first passes that fail. With the very first command refused the stale
    // value must still be gone, so the read has to drop it before it can return on that error.
    checks.expect(drive->hasAttribute(Interface::StorageMod::LogicalDrive::ATTR_NAME_ERASE_STATUS) == scenario.latePass,
                  "a first pass drops the stale erase status; the late pass leaves it");
    checks.finish();
}

class LogicalDriveInformationRead : public StandInRun {
protected:
    // Extracts the opcodes from the logged control calls, keeping the order in which they were
    // sent. Calls with a code other than 0x8001 are skipped, so they cannot disturb the
    // comparisons. A command that was made to fail is listed too, since it was sent.
    std::vector<std::string> opcodes() const
    {
        std::vector<std::string> sent;
        for (auto line : logged("control"))
            if (line["code"] == "0x8001")
                sent.push_back(line["opcode"]);
        return sent;
    }
};

TEST_F(LogicalDriveInformationRead, ReadsConfigurationIdentityStatusAndSurface)
{
    environment("devices_local_controller.json");
    EXPECT_CHILD_PASSES(readLogicalDrive({0, false, true, Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK, "boot"}));
    EXPECT_EQ(opcodes(), (std::vector<std::string>{"0x50", "0x10", "0xC1", "0x12", "0x70"}));
}

TEST_F(LogicalDriveInformationRead, ErasingDriveAlsoAsksForEraseProgress)
{
    environment("reads_r2_erasing_logical_drive.json");
    EXPECT_CHILD_PASSES(readLogicalDrive(
        {0, false, true, Interface::StorageMod::PhysicalDrive::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS, "wipe"}));
    // 0xE5 asks for the erase progress. It comes after 0x12, because the status reply is what
    // reveals the erase, and before 0x70, which ends both kinds of first pass.
    EXPECT_EQ(opcodes(), (std::vector<std::string>{"0x50", "0x10", "0xC1", "0x12", "0xE5", "0x70"}));
}

TEST_F(LogicalDriveInformationRead, FailedConfigurationEndsTheRead)
{
    // The second argument makes the command with this code and opcode fail; the device file is the
    // same as in the successful run.
    environment("devices_local_controller.json",
                R"([{"code": "0x8001", "opcode": "0x50", "sense_key": 4, "asc": "0x44", "ascq": 0}])");
    EXPECT_CHILD_PASSES(readLogicalDrive({0, false, false, "", ""}));
    EXPECT_EQ(opcodes(), (std::vector<std::string>{"0x50"}));
}

TEST_F(LogicalDriveInformationRead, FailedStatusLeavesTheConfigurationPublished)
{
    environment("reads_r2_erasing_logical_drive.json",
                R"([{"code": "0x8001", "opcode": "0x12", "sense_key": 4, "asc": "0x44", "ascq": 0}])");
    // The label is expected even though the result is a failure: it was published from the
    // commands before 0x12, and the read does not roll back. The status stays empty, and neither
    // 0xE5 nor 0x70 follows.
    EXPECT_CHILD_PASSES(readLogicalDrive({0, false, false, "", "wipe"}));
    EXPECT_EQ(opcodes(), (std::vector<std::string>{"0x50", "0x10", "0xC1", "0x12"}));
}

TEST_F(LogicalDriveInformationRead, LatePassOnlyRereadsTheConfigurationForTheType)
{
    environment("devices_local_controller.json");
    // Status and label are expected empty although the device file supplies both, as the first
    // test shows: a late pass does not ask for them.
    EXPECT_CHILD_PASSES(readLogicalDrive({0, true, true, "", ""}));
    EXPECT_EQ(opcodes(), (std::vector<std::string>{"0x50"}));
}

}  // namespace

}  // namespace logical_drive_information_read_run_test
