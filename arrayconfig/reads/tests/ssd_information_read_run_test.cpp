// The direct SSD wear read against the driver-library stand-in
// (devices_ssd.json): what each kind of drive publishes and the commands it
// was asked, read back from the stand-in's command log. Each scenario runs
// in a fresh child process (the library binding is process-wide).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "interface/storage_mod/physical_drive.h"
#include "reads/ssd_information_read.h"
#include "schema/array_controller.h"
#include "schema/controller_devices.h"
#include "schema/mod_root.h"
#include "schema/non_brivane_physical_drive.h"
#include "schema/physical_drive.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace StoragePhysicalDrive = Interface::StorageMod::PhysicalDrive;

namespace ssd_information_read_run_test {

namespace {

using StandInTest::ChildChecks;
typedef Common::shared_ptr<Core::Device> Ptr;

// The kind of child under which the external drive's handle is looked up below its host device.
constexpr std::uint32_t ADAPTER_DEVICE = 0x800D;
// The drive outside the RAID family, below host device ext0.
constexpr int EXTERNAL_DRIVE = -1;

// Command blocks as the log writes them. LOG SENSE (allocation length in
// bytes 7-8): page 00, 256 bytes; page 36 cumulative, 4096 bytes; page 2F
// cumulative from parameter 0000, 16 bytes, and from parameter 0004, 256
// bytes. READ LOG EXT of logs 00 and B6, one page, in ATA PASS-THROUGH (16)
// or as an ATA register block.
const std::string SUPPORTED_PAGES = "4D000000000000010000";
// Byte 2 joins two fields: 0x76 is 0x40, the page control for cumulative values, plus page 0x36.
// Bytes 7-8 are 01 04, an allocation length of 260 bytes.
const std::string WEAR_PAGE = "4D007600000000010400";
// Page 0x2F with the cumulative bit gives 0x6F. Bytes 5-6 name parameter 0000, and bytes 7-8 ask
// for 0x0010, or 16 bytes.
const std::string EXCEPTION_PARAMETER = "4D006F00000000001000";
// Same page as above, but starting at parameter 0004 and with a length of 0x000C, or 12 bytes.
const std::string POWER_CYCLE_PARAMETER = "4D006F00000004000C00";
// Byte 6 is the count of one page, byte 8 the log address, here 00 for the directory, and byte 14
// the ATA command 2F.
const std::string WRAPPED_DIRECTORY = "85080E00000001000000000000002F00";
// Differs from the directory read only in byte 8, which holds log address B6.
const std::string WRAPPED_WEAR_LOG = "85080E0000000100B600000000002F00";
// In the register form the count stands in byte 9 and the log address in byte 10; the command 2F
// is again in byte 14.
const std::string REGISTER_DIRECTORY = "00000000000000000001000000002F00";
const std::string REGISTER_WEAR_LOG = "00000000000000000001B60000002F00";

// Each name is checked in every scenario, and one that a row does not list must be absent from the
// drive. An attribute missing from this array would go unchecked.
const char* const EXINFO_NAMES[] = {
    StoragePhysicalDrive::ATTR_NAME_EXINFO_SUPPORTED,
    StoragePhysicalDrive::ATTR_NAME_EXINFO_POWER_ON_HOURS,
    StoragePhysicalDrive::ATTR_NAME_EXINFO_SSD_UTILIZATION,
    StoragePhysicalDrive::ATTR_NAME_EXINFO_SSD_REMAINING_DAYS_UNTIL_WEAROUT,
    StoragePhysicalDrive::ATTR_NAME_EXINFO_HAS_56DAY_WARNING,
    StoragePhysicalDrive::ATTR_NAME_EXINFO_HAS_UTILIZATION_WARNING,
    StoragePhysicalDrive::ATTR_NAME_EXINFO_LOG_FULL,
    StoragePhysicalDrive::ATTR_NAME_EXINFO_HAS_SMART_TRIP_SSD_WEAROUT,
    StoragePhysicalDrive::ATTR_NAME_EXINFO_POWER_CYCLES,
};

// One drive, the faults injected into its commands, and the expected outcome. Attributes left out
// of the map are expected to be absent, and commands are compared in the order sent.
struct Scenario {
    const char* name;
    int drive;  // index below slot4, or EXTERNAL_DRIVE
    const char* interface;
    const char* faults;
    const char* pageList;  // null: no list published
    std::map<std::string, std::string> attributes;
    std::vector<std::string> commands;
};

// Used by the first row and, less one entry, by a failure row, so it has to be defined before
// SCENARIOS, which copies it during static initialization. The numbers fit together: 1000 hours at
// 97 percent leave about 31 hours, so 1 whole day, which is below 56 days, and the 3 percent left
// fall under the 5 percent warning. 4294967295 is the largest 32-bit value and shows that the
// count is kept unsigned.
const std::map<std::string, std::string> SAS_DRIVE_0 = {
    {StoragePhysicalDrive::ATTR_NAME_EXINFO_SUPPORTED,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_SUPPORTED_TRUE},
    {StoragePhysicalDrive::ATTR_NAME_EXINFO_POWER_ON_HOURS, "1000"},
    {StoragePhysicalDrive::ATTR_NAME_EXINFO_SSD_UTILIZATION, "97.000000"},
    {StoragePhysicalDrive::ATTR_NAME_EXINFO_SSD_REMAINING_DAYS_UNTIL_WEAROUT, "1"},
    {StoragePhysicalDrive::ATTR_NAME_EXINFO_HAS_56DAY_WARNING,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_56DAY_WARNING_TRUE},
    {StoragePhysicalDrive::ATTR_NAME_EXINFO_HAS_UTILIZATION_WARNING,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_UTILIZATION_WARNING_5PERCENT},
    {StoragePhysicalDrive::ATTR_NAME_EXINFO_LOG_FULL,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_LOG_FULL_FALSE},
    {StoragePhysicalDrive::ATTR_NAME_EXINFO_HAS_SMART_TRIP_SSD_WEAROUT,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_SMART_TRIP_SSD_WEAROUT_TRUE},
    {StoragePhysicalDrive::ATTR_NAME_EXINFO_POWER_CYCLES, "4294967295"},
};

// Works on its own copy, so the map passed in keeps all its entries.
std::map<std::string, std::string> without(std::map<std::string, std::string> attributes, const char* name)
{
    attributes.erase(name);
    return attributes;
}

// The faults count 0x4D commands: the second is the wear page, the third the exception parameter.
// A failed first command leaves neither list nor attributes, while a failed wear page gives
// "unsupported" and page 2F is still read. The page list is lower-case hex with a space after
// every number, the last included. For the SATA drive behind the controller, 500 hours at 2
// percent leave 24500 hours, or 1020 whole days.
const Scenario SCENARIOS[] = {
    {"sasDriveWithEveryPage",
     0,
     StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SAS_SSD,
     "",
     "00 2f 36 ",
     SAS_DRIVE_0,
     {SUPPORTED_PAGES, WEAR_PAGE, EXCEPTION_PARAMETER, POWER_CYCLE_PARAMETER}},
    {"sataDriveBehindTheRaidController",
     1,
     StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SATA_SSD,
     "",
     "00 04 b6 ",
     {{StoragePhysicalDrive::ATTR_NAME_EXINFO_SUPPORTED,
       StoragePhysicalDrive::ATTR_VALUE_EXINFO_SUPPORTED_TRUE},
      {StoragePhysicalDrive::ATTR_NAME_EXINFO_POWER_ON_HOURS, "500"},
      {StoragePhysicalDrive::ATTR_NAME_EXINFO_SSD_UTILIZATION, "2.000000"},
      {StoragePhysicalDrive::ATTR_NAME_EXINFO_SSD_REMAINING_DAYS_UNTIL_WEAROUT, "1020"},
      {StoragePhysicalDrive::ATTR_NAME_EXINFO_HAS_56DAY_WARNING,
       StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_56DAY_WARNING_FALSE},
      {StoragePhysicalDrive::ATTR_NAME_EXINFO_HAS_UTILIZATION_WARNING,
       StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_UTILIZATION_WARNING_NONE},
      {StoragePhysicalDrive::ATTR_NAME_EXINFO_LOG_FULL,
       StoragePhysicalDrive::ATTR_VALUE_EXINFO_LOG_FULL_TRUE}},
     {WRAPPED_DIRECTORY, WRAPPED_WEAR_LOG}},
    {"sasDriveWithoutTheWearPageStillReadsPage2F",
     2,
     StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SAS_SSD,
     "",
     "00 2f ",
     {{StoragePhysicalDrive::ATTR_NAME_EXINFO_SUPPORTED,
       StoragePhysicalDrive::ATTR_VALUE_EXINFO_SUPPORTED_FALSE},
      {StoragePhysicalDrive::ATTR_NAME_EXINFO_HAS_SMART_TRIP_SSD_WEAROUT,
       StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_SMART_TRIP_SSD_WEAROUT_FALSE},
      {StoragePhysicalDrive::ATTR_NAME_EXINFO_POWER_CYCLES, "42"}},
     {SUPPORTED_PAGES, EXCEPTION_PARAMETER, POWER_CYCLE_PARAMETER}},
    {"sataDriveWithoutTheWearLog",
     3,
     StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SATA_SSD,
     "",
     "00 04 ",
     {{StoragePhysicalDrive::ATTR_NAME_EXINFO_SUPPORTED,
       StoragePhysicalDrive::ATTR_VALUE_EXINFO_SUPPORTED_FALSE}},
     {WRAPPED_DIRECTORY}},
    {"sataDriveOutsideTheRaidFamilyIsAskedDirectly",
     EXTERNAL_DRIVE,
     StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SATA_SSD,
     "",
     "00 b6 ",
     {{StoragePhysicalDrive::ATTR_NAME_EXINFO_SUPPORTED,
       StoragePhysicalDrive::ATTR_VALUE_EXINFO_SUPPORTED_TRUE},
      {StoragePhysicalDrive::ATTR_NAME_EXINFO_POWER_ON_HOURS, "10"},
      {StoragePhysicalDrive::ATTR_NAME_EXINFO_SSD_UTILIZATION, "123.450000"},
      {StoragePhysicalDrive::ATTR_NAME_EXINFO_SSD_REMAINING_DAYS_UNTIL_WEAROUT, "0"},
      {StoragePhysicalDrive::ATTR_NAME_EXINFO_HAS_56DAY_WARNING,
       StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_56DAY_WARNING_TRUE},
      {StoragePhysicalDrive::ATTR_NAME_EXINFO_HAS_UTILIZATION_WARNING,
       StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_UTILIZATION_WARNING_2PERCENT},
      {StoragePhysicalDrive::ATTR_NAME_EXINFO_LOG_FULL,
       StoragePhysicalDrive::ATTR_VALUE_EXINFO_LOG_FULL_FALSE}},
     {REGISTER_DIRECTORY, REGISTER_WEAR_LOG}},
    {"failedSupportedPagesPublishNothing",
     0,
     StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SAS_SSD,
     R"([{"code": "0x8002", "opcode": "0x4D", "sense_key": 5, "asc": "0x24", "ascq": 0}])",
     nullptr,
     {},
     {SUPPORTED_PAGES}},
    {"failedWearPageIsUnsupported",
     0,
     StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SAS_SSD,
     R"([{"code": "0x8002", "opcode": "0x4D", "nth": 2, "sense_key": 4, "asc": "0x44", "ascq": 0}])",
     "00 2f 36 ",
     {{StoragePhysicalDrive::ATTR_NAME_EXINFO_SUPPORTED,
       StoragePhysicalDrive::ATTR_VALUE_EXINFO_SUPPORTED_FALSE},
      {StoragePhysicalDrive::ATTR_NAME_EXINFO_HAS_SMART_TRIP_SSD_WEAROUT,
       StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_SMART_TRIP_SSD_WEAROUT_TRUE},
      {StoragePhysicalDrive::ATTR_NAME_EXINFO_POWER_CYCLES, "4294967295"}},
     {SUPPORTED_PAGES, WEAR_PAGE, EXCEPTION_PARAMETER, POWER_CYCLE_PARAMETER}},
    {"failedExceptionParameterLeavesOnlyItsAttributeOut",
     0,
     StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SAS_SSD,
     R"([{"code": "0x8002", "opcode": "0x4D", "nth": 3, "sense_key": 5, "asc": "0x24", "ascq": 0}])",
     "00 2f 36 ",
     without(SAS_DRIVE_0, StoragePhysicalDrive::ATTR_NAME_EXINFO_HAS_SMART_TRIP_SSD_WEAROUT),
     {SUPPORTED_PAGES, WEAR_PAGE, EXCEPTION_PARAMETER, POWER_CYCLE_PARAMETER}},
    {"failedDirectoryPublishesNothing",
     1,
     StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SATA_SSD,
     R"([{"code": "0x8002", "opcode": "0x85", "status": "0x80000006"}])",
     nullptr,
     {},
     {WRAPPED_DIRECTORY}},
    {"spinningDriveIsNotAsked", 0, StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SAS, "", nullptr, {}, {}},
};

// Gives absence a text of its own, so that a missing attribute differs from one with an empty
// value and can be compared like any other.
std::string text(const Ptr& device, const std::string& name)
{
    return device->hasAttribute(name.c_str()) ? device->getValueString(name.c_str()).c_str() : "<absent>";
}

// Builds one of two trees below root and returns the drive. The controller's class is what
// separates them: a SATA drive below an ArrayController is expected to get the wrapped commands,
// one below a NonBrivaneController the register block.
Ptr driveOf(const Scenario& scenario, const Ptr& root)
{
    // Has to be settled first, since EXTERNAL_DRIVE is -1 and the unsigned casts further down
    // would turn it into a huge drive index.
    if (scenario.drive == EXTERNAL_DRIVE) {
        void* host = StandInHandles::controller(StandInHandles::ROOT_HOST_DEVICES, 1);
        Ptr controller(new Schema::NonBrivaneController(host, "ext0"));
        root->publishDevice(controller);
        Ptr drive(new Schema::NonBrivanePhysicalDrive(StandInHandles::child(host, ADAPTER_DEVICE, 0)));
        controller->publishDevice(drive);
        return drive;
    }
    void* handle = StandInHandles::controller();
    Ptr controller(new Schema::ArrayController(handle, false, 32, 128, "stand-in"));
    root->publishDevice(controller);
    void* driveHandle =
        StandInHandles::child(handle, StandInHandles::PHYSICAL_DRIVE, static_cast<std::uint32_t>(scenario.drive));
    Ptr drive(new Schema::PhysicalDrive(driveHandle, static_cast<std::uint16_t>(scenario.drive),
                                        Schema::PhysicalDrive::DRIVE_TYPE_UNASSIGNED));
    // Links the drive to its controller, which is already below root, so the read can find its way
    // up from the drive.
    controller->publishDevice(drive);
    return drive;
}

// Runs one scenario in the child process and ends it through checks.finish(). The commands are not
// checked here but by the parent, from the log.
[[noreturn]] void readSsd(const Scenario& scenario)
{
    ChildChecks checks;
    // Held in a local variable until the end, so the tree above the drive stays in place during
    // the read and the checks.
    Ptr root = (new Schema::ModRoot())->getSharedThis();
    Ptr drive = driveOf(scenario, root);
    checks.expect(static_cast<bool>(drive), "drive found");
    // The interface must be set before the read, which chooses by it: a SAS SSD is asked for log
    // pages, a SATA SSD for ATA logs, and a plain SAS drive for nothing.
    drive->publishAttribute(Core::AttributePair(StoragePhysicalDrive::ATTR_NAME_INTERFACE,
                                                Core::AttributeValue(scenario.interface)));

    Common::shared_ptr<Core::DeviceOperation> read(new Operations::ReadSSDInfo());
    const Core::OperationReturn result = drive->performOperation(read);
    // Expected in every row, including those with failed commands. A failure shows in absent
    // attributes or the unsupported flag, not in the result.
    checks.expect(result.isSuccess(), "the visit reports success");
    for (const char* name : EXINFO_NAMES) {
        const auto expected = scenario.attributes.find(name);
        const std::string wanted = expected == scenario.attributes.end() ? "<absent>" : expected->second;
        checks.expect(text(drive, name) == wanted, std::string(name) + " is " + text(drive, name) + ", not " + wanted);
    }
    // Checks how the value is stored, not only its text: it must be the constant's pointer itself
    // rather than a string object. Rows that publish no flag skip this.
    if (drive->hasAttribute(StoragePhysicalDrive::ATTR_NAME_EXINFO_SUPPORTED))
        checks.expect(
            drive->getAttribute(StoragePhysicalDrive::ATTR_NAME_EXINFO_SUPPORTED).getValue().type() ==
                typeid(const char*),
            "the supported flag holds its constant");
    // The list is private, so it is looked up apart from the EXINFO attributes. It must exist
    // whenever the first command succeeded, even if the drive turns out to lack the wear data.
    const bool listed = drive->hasPrivateAttribute(StoragePhysicalDrive::ATTR_NAME_EXINFO_SUPPORTED_LOG_PAGE_LIST);
    checks.expect(listed == (scenario.pageList != nullptr), "page list published only after the list was read");
    // Both conditions are tested again so that a null pageList is never compared when the
    // expectation above has failed.
    if (listed && scenario.pageList != nullptr) {
        const std::string list =
            drive->getPrivateAttribute(StoragePhysicalDrive::ATTR_NAME_EXINFO_SUPPORTED_LOG_PAGE_LIST)
                .toString()
                .c_str();
        checks.expect(list == scenario.pageList, "page list \"" + list + "\"");
    }
    checks.finish();
}

class SsdInformationRead : public StandInRun {
protected:
    // Command blocks of the logged control calls with code 0x8002, as hex text in the order sent.
    // It reads the log as it stands, so it belongs after the child has ended.
    std::vector<std::string> commandBlocks() const
    {
        std::vector<std::string> sent;
        for (auto line : logged("control"))
            if (line["code"] == "0x8002")
                sent.push_back(line["cdb"]);
        return sent;
    }
};

TEST_F(SsdInformationRead, PublishesWhatTheDriveReports)
{
    for (const Scenario& scenario : SCENARIOS) {
        // Adds the scenario's name to a failure message, since all rows share the same checks.
        SCOPED_TRACE(scenario.name);
        // Without this the commands of earlier rows could still be in the log and be counted for
        // this one. The result is ignored because there may be no log yet.
        std::remove(log().c_str());
        environment("devices_ssd.json", scenario.faults);
        EXPECT_CHILD_PASSES(readSsd(scenario));
        // A row with an empty command list, such as the spinning drive, passes only if nothing was
        // sent.
        EXPECT_EQ(commandBlocks(), scenario.commands);
    }
}

}  // namespace

}  // namespace ssd_information_read_run_test
