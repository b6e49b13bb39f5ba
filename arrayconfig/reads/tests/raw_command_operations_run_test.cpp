// The raw command operations against the driver-library stand-in
// (devices_ssd.json): the caller's own command reaches the driver once, its
// data lands in the caller's buffer, and a failure reaches the result. Each
// scenario runs in a fresh child process (the library binding is
// process-wide).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/controller_commands.h"
#include "core/attributes.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/device.h"
#include "reads/raw_command_operations.h"
#include "schema/array_controller.h"
#include "schema/mod_root.h"
#include "schema/physical_drive.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace raw_command_operations_run_test {

namespace {

using StandInTest::ChildChecks;
typedef Common::shared_ptr<Core::Device> Ptr;
typedef Common::shared_ptr<Core::DeviceOperation> Operation;

enum class Family { BMIC, SCSI };

struct Scenario {
    const char* name;
    Family family;
    const char* faults;
    const char* status;
    const char* lowLevelStatus;  // null: absent
    const char* senseKey;        // null: absent
    const char* logged;          // the opcode (BMIC) or command block (SCSI) the log shows
};

const Scenario SCENARIOS[] = {
    {"bmicIdentifyIntoTheCallersPayload", Family::BMIC, "",
     Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS, nullptr, nullptr, "0x11"},
    {"scsiInquiryIntoTheCallersBuffer", Family::SCSI, "",
     Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS, nullptr, nullptr, "120000005F00"},
    {"bmicNotDelivered", Family::BMIC, R"([{"code": "0x8001", "opcode": "0x11", "status": "0x80000006"}])",
     "ATTR_VALUE_STATUS_COMMUNICATION_ERROR", "-2147483642", nullptr, "0x11"},
    {"scsiIllegalRequest", Family::SCSI,
     R"([{"code": "0x8002", "opcode": "0x12", "sense_key": 5, "asc": "0x24", "ascq": 0}])",
     Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE, nullptr, "5", "120000005F00"},
};

std::string text(const Core::AttributeSource& source, const char* name)
{
    return source.hasAttribute(name) ? source.getValueString(name).c_str() : "<absent>";
}

[[noreturn]] void sendRaw(const Scenario& scenario)
{
    ChildChecks checks;
    Ptr root = (new Schema::ModRoot())->getSharedThis();
    void* handle = StandInHandles::controller();
    Ptr controller(new Schema::ArrayController(handle, false, 32, 128, "stand-in"));
    root->publishDevice(controller);
    Ptr drive(new Schema::PhysicalDrive(StandInHandles::child(handle, StandInHandles::PHYSICAL_DRIVE, 0), 0,
                                        Schema::PhysicalDrive::DRIVE_TYPE_UNASSIGNED));
    controller->publishDevice(drive);

    Core::OperationReturn result;
    SenseControllerCommand<IdentifyControllerTrait> identify;
    std::uint8_t inquiry[ReportStandardInquiry::LENGTH] = {};
    ReportStandardInquiry inquire(inquiry);
    if (scenario.family == Family::BMIC) {
        Operation operation(new Operations::ReadBMICCommand());
        const Core::AttributeValue command(static_cast<BmicCommand*>(&identify));
        operation->setArgument(Core::DeviceOperation::Argument(
            Core::DeviceOperation::eActionApply,
            Core::AttributePair(Interface::StorageMod::Device::ATTR_NAME_BMIC_COMMAND, command)));
        result = controller->performOperation(operation);
    } else {
        Operation operation(new Operations::ReadSCSICommand());
        const Core::AttributeValue command(static_cast<ScsiCommand*>(&inquire));
        operation->setArgument(Core::DeviceOperation::Argument(
            Core::DeviceOperation::eActionApply,
            Core::AttributePair(Interface::StorageMod::Device::ATTR_NAME_SCSI_COMMAND, command)));
        result = drive->performOperation(operation);
    }
    checks.expect(text(result, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS) == scenario.status,
                  "status " + text(result, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS));
    checks.expect(text(result, Interface::QORLMod::OperationReturn::ATTR_NAME_LOW_LEVEL_STATUS) ==
                      (scenario.lowLevelStatus ? scenario.lowLevelStatus : "<absent>"),
                  "low-level status " + text(result, Interface::QORLMod::OperationReturn::ATTR_NAME_LOW_LEVEL_STATUS));
    checks.expect(text(result, Interface::QORLMod::OperationReturn::ATTR_NAME_SCSI_SENSE_KEY) ==
                      (scenario.senseKey ? scenario.senseKey : "<absent>"),
                  "sense key " + text(result, Interface::QORLMod::OperationReturn::ATTR_NAME_SCSI_SENSE_KEY));
    if (result.isSuccess()) {
        if (scenario.family == Family::BMIC)
            // Drives 0 to 3 of the fixture.
            checks.expect(identify.payload()->dwDrivePresentMap == 0x0F, "drive-present map in the payload");
        else
            checks.expect(std::memcmp(inquiry + 8, "VXW     ", 8) == 0, "vendor in the buffer");
    }
    checks.finish();
}

class RawCommandRun : public StandInRun {
protected:
    std::vector<std::string> sent(Family family) const
    {
        std::vector<std::string> commands;
        for (auto line : logged("control")) {
            if (family == Family::BMIC && line["code"] == "0x8001")
                commands.push_back(line["opcode"]);
            if (family == Family::SCSI && line["code"] == "0x8002")
                commands.push_back(line["cdb"]);
        }
        return commands;
    }
};

TEST_F(RawCommandRun, TheCallersCommandReachesTheDriverOnce)
{
    for (const Scenario& scenario : SCENARIOS) {
        SCOPED_TRACE(scenario.name);
        std::remove(log().c_str());
        environment("devices_ssd.json", scenario.faults);
        EXPECT_CHILD_PASSES(sendRaw(scenario));
        EXPECT_EQ(sent(scenario.family), std::vector<std::string>{scenario.logged});
    }
}

}  // namespace

}  // namespace raw_command_operations_run_test
