// The physical-drive read against the driver-library stand-in: the commands
// one visit sends, in order, and what a failed identify or a reported erase
// leaves on the drive. Each scenario runs in a fresh child process (the
// library binding is process-wide).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/controller_commands.h"
#include "core/attributes.h"
#include "discovery/devices/discovery_support.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "reads/physical_drive_read.h"
#include "schema/array_controller.h"
#include "schema/logical_drive.h"
#include "schema/mod_root.h"
#include "schema/physical_drive.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace physical_drive_read_visit_test {

namespace {

using StandInTest::ChildChecks;
typedef Common::shared_ptr<Core::Device> Ptr;

// Selects which group of status checks readDrive() applies after the checks shared by all
// scenarios.
enum class Expect { OK, IDENTIFY_FAILED, ERASING };

// A missing attribute comes back as the text "<absent>", so presence, absence and value can all be
// tested with one string comparison. Both branches yield a character pointer, which is copied into
// the returned string before the statement's temporaries are destroyed.
std::string text(const Ptr& device, const char* name)
{
    return device->hasAttribute(name) ? device->getValueString(name).c_str() : "<absent>";
}

// Child-process body of each scenario. It builds a root, controller and drive by hand, performs
// one read on the drive and judges the outcome only by the attributes left there. The commands
// that were sent are judged separately by the parent, through opcodes().
[[noreturn]] void readDrive(Expect expect)
{
    ChildChecks checks;
    Ptr root = (new Schema::ModRoot())->getSharedThis();
    Ptr controller(new Schema::ArrayController(StandInHandles::controller(), false, 32, 128, "stand-in"));
    root->publishDevice(controller);
    {
        // The controller's flags are filled from its own identify reply before the drive is read.
        // If that command fails, the flags simply stay as constructed, and the checks further down
        // have to show the difference.
        SenseControllerCommand<IdentifyControllerTrait> identify;
        auto& access = dynamic_cast<Schema::ArrayController&>(*controller);
        if (identify.execute(access))
            access.updateIdentifyFlags(*identify.payload());
    }
    // Published by hand because the OK scenario expects the drive's rapid parity capability to be
    // present afterwards.
    controller->publishPrivateAttribute(Core::PrivateAttributePair(
        Interface::StorageMod::ArrayController::ATTR_NAME_RAPID_PARITY_INITIALIZATION_SUPPORTED,
        Common::Any(Common::string(
            Interface::StorageMod::ArrayController::ATTR_VALUE_RAPID_PARITY_INITIALIZATION_SUPPORTED_TRUE))));
    Ptr drive(new Schema::PhysicalDrive(nullptr, 0, Schema::PhysicalDrive::DRIVE_TYPE_DATA));
    controller->publishDevice(drive);
    // Plants an old temperature. Without it, the later check that the temperature is "<absent>"
    // would pass even if the read never withdrew anything.
    drive->publishAttribute(Core::AttributePair(Interface::StorageMod::PhysicalDrive::ATTR_NAME_CURRENT_TEMPERATURE,
                                                Core::AttributeValue("40")));

    Common::shared_ptr<Core::DeviceOperation> read(new Operations::ReadPhysicalDriveInfo());
    const Core::OperationReturn result = drive->performOperation(read);
    // Success is required in every scenario, including the one whose identify fails: a drive that
    // cannot be identified is reported through its status, not through the result of the
    // operation.
    checks.expect(result.isSuccess(), "the visit reports success");
    checks.expect(text(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_CURRENT_TEMPERATURE) == "<absent>",
                  "temperature withdrawn");
    checks.expect(text(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_INTERFACE) != "<absent>",
                  "interface " + text(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_INTERFACE));
    // Checked before the switch because the statistics must appear after a failed identify too.
    checks.expect(text(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_MNP_SERVICE_HOURS) != "<absent>",
                  "statistics published");
    const std::string status = text(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_STATUS);
    switch (expect) {
    case Expect::OK:
        checks.expect(status == Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK, "status " + status);
        checks.expect(text(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS) == "1953525168",
                      "blocks " + text(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS));
        checks.expect(text(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_RPI_CAPABLE) != "<absent>",
                      "rapid parity capability asked");
        // The controller announces neither authentication, wear nor
        // encryption: no attribute of those groups, not even a _FALSE one.
        for (const char* name : {Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_AUTHENTICATION_STATUS,
                                 Interface::StorageMod::PhysicalDrive::ATTR_NAME_EXINFO_SUPPORTED,
                                 Interface::StorageMod::PhysicalDrive::ATTR_NAME_ENCRYPTION_ENABLED_DRIVE_HAS_KEY})
            checks.expect(text(drive, name) == "<absent>", std::string("no ") + name);
        break;
    case Expect::IDENTIFY_FAILED:
        checks.expect(status == Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_FAILED, "status " + status);
        // The block count stands for the details taken from the identify reply, which must not be
        // published from a failed command.
        checks.expect(text(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS) == "<absent>",
                      "no details after a failed identify");
        break;
    case Expect::ERASING:
        checks.expect(status == Interface::StorageMod::PhysicalDrive::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS,
                      "status " + status);
        // A reported erase replaces the status only; the block count must still be published as
        // for a working drive.
        checks.expect(text(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS) == "1953525168",
                      "details follow the erase status");
        break;
    }
    // Has to stay the last call: the function is declared as not returning, so control may not run
    // past this point.
    checks.finish();
}

class PhysicalDriveRead : public StandInRun {
protected:
    // Lists, in log order, the opcodes sent under control code 0x8001, leaving out 0x11. The tests
    // compare the whole list, so an extra, repeated or reordered command fails them just as a
    // missing one does.
    std::vector<std::string> opcodes() const
    {
        std::vector<std::string> sent;
        for (auto line : logged("control"))
            if (line["code"] == "0x8001" && line["opcode"] != "0x11")
                sent.push_back(line["opcode"]);
        return sent;
    }

    // devices_phys.json with drive 0 working (bit 0 of bDeviceFlags) and,
    // when asked, reporting an erase (bit 4 of wExtraDeviceFlags).
    void driveFixture(bool erasing)
    {
        environment("devices_phys.json");
        std::ifstream in(StandInTest::fixturePath("devices_phys.json"));
        std::stringstream whole;
        whole << in.rdbuf();
        std::string json = whole.str();
        const std::string anchor = "\"wPHYCount\": 2,";
        // The search returns the first match, which is how the edit lands on drive 0. The anchor
        // must match the fixture's spacing exactly; if it is not found, the assertion leaves only
        // this helper, not the calling test.
        const auto at = json.find(anchor);
        ASSERT_NE(at, std::string::npos);
        // The anchor ends with a comma and the inserted text does too, so the JSON stays well
        // formed in front of the next member.
        json.insert(at + anchor.size(), erasing ? " \"bDeviceFlags\": 1, \"wExtraDeviceFlags\": 16,"
                                                : " \"bDeviceFlags\": 1,");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the child opens it.
        std::ofstream(file("drive.json")) << json;
        // Comes after environment() so that the edited copy is the value the child inherits.
        setenv("KRNVXM_FIXTURE", file("drive.json").c_str(), 1);
    }
};

TEST_F(PhysicalDriveRead, IdentifyThenStatistics)
{
    driveFixture(false);
    EXPECT_CHILD_PASSES(readDrive(Expect::OK));
    EXPECT_EQ(opcodes(), (std::vector<std::string>{"0x15", "0xA0"}));
}

TEST_F(PhysicalDriveRead, FailedIdentifyStillReadsStatisticsAndSucceeds)
{
    // Makes opcode 0x15 fail with a sense key and uses the fixture unedited. The expected list
    // still holds 0xA0, so the failure must not cut the visit short.
    environment("devices_phys.json",
                R"([{"code": "0x8001", "opcode": "0x15", "sense_key": 4, "asc": "0x44", "ascq": 0}])");
    EXPECT_CHILD_PASSES(readDrive(Expect::IDENTIFY_FAILED));
    EXPECT_EQ(opcodes(), (std::vector<std::string>{"0x15", "0xA0"}));
}

TEST_F(PhysicalDriveRead, ReportedEraseAsksForTheEraseProgress)
{
    driveFixture(true);
    EXPECT_CHILD_PASSES(readDrive(Expect::ERASING));
    // 0xE5 comes last and appears only in this scenario: the erase query depends on a flag in the
    // identify reply and follows the statistics.
    EXPECT_EQ(opcodes(), (std::vector<std::string>{"0x15", "0xA0", "0xE5"}));
}

}  // namespace

}  // namespace physical_drive_read_visit_test
