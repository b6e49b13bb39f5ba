// Tape-drive OBDR mode, drive RIS records and the chassis serial number of a
// storage enclosure, run against the stand-in: the CDBs and parameters the
// command log shows, worked out by hand from the command layouts, and what
// the stand-in keeps in its state file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/enclosure_commands.h"
#include "core/attributes.h"
#include "core/operation_registry.h"
#include "interface/config_mod/physical_drive.h"
#include "interface/config_mod/tape_drive.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/drive_cage.h"
#include "interface/storage_mod/sep.h"
#include "interface/storage_mod/storage_enclosure.h"
#include "interface/storage_mod/tape_drive.h"
#include "operations/maintenance/write_modify_ris.h"
#include "operations/maintenance/write_obdr_mode.h"
#include "operations/maintenance/write_set_storage_enclosure_serial_number.h"
#include "schema/array_controller.h"
#include "schema/mod_root.h"
#include "schema/physical_drive.h"
#include "schema/sep.h"
#include "schema/storage_enclosure.h"
#include "schema/storage_system.h"
#include "schema/tape_drive.h"
#include "testing/filter_test_tree.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"
#include "testing/test_schema.h"

namespace device_settings_operations_test {

namespace {

using StandInTest::ChildChecks;
using SettingsArgument = std::pair<const char*, std::string>;
using SettingsPtr = Common::shared_ptr<Core::Device>;

constexpr std::uint32_t TAPE_DRIVE_OBJECT = 0x8007;

std::string settingsStatusOf(const Core::OperationReturn& result)
{
    return result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS).c_str();
}

Common::shared_ptr<Core::DeviceOperation> withArguments(Core::DeviceOperation* operation,
                                                        const std::vector<SettingsArgument>& arguments)
{
    Common::shared_ptr<Core::DeviceOperation> held(operation);
    for (const SettingsArgument& argument : arguments)
        held->setArgument(
            {Core::DeviceOperation::eActionApply, {argument.first, Core::AttributeValue(argument.second.c_str())}});
    return held;
}

class DeviceSettingsRun : public StandInRun {
protected:
    // Each SCSI command as "<target> <CDB>", each BMIC command as "<opcode>
    // <dir> <param> unit=<unit>".
    std::vector<std::string> sent() const
    {
        std::vector<std::string> found;
        for (auto line : logged("control")) {
            if (line["code"] == "0x8002")
                found.push_back(line["target"] + " " + line["cdb"]);
            else if (line["code"] == "0x8001" && line["opcode"] != "0x11")
                found.push_back(line["opcode"] + " " + line["dir"] + " " + line["param"] + " unit=" + line["unit"]);
        }
        return found;
    }

    std::string state() const { return StandInTest::readFile(file("state.json")); }

    void start(const std::string& fixture, const std::string& faults = "")
    {
        environment(fixture, faults, {{"KRNVXM_STATE", file("state.json")}});
        ::unlink(file("state.json").c_str());
        ::unlink(log().c_str());
    }
};

class ObdrListingOnly : public Core::Device::ReenumeratePredicate {
public:
    bool descendInto(Common::shared_ptr<Core::Device>) override { return false; }
    bool rediscoverChildren(Common::shared_ptr<Core::Device>) override { return false; }
};

// The tape drives of devices_tape.json's controller with the OBDR modes
// given, below one root; the disable operation offered where the mode is on,
// as the test start-up list offers it.
[[noreturn]] void switchObdr(const std::vector<const char*>& modes, std::size_t target, bool enable,
                             const std::string& expected)
{
    ChildChecks checks;
    DeviceOperationRegistry<Schema::TapeDrive> registration("ATTR_VALUE_TYPE_TAPE_DRIVE");
    Core::OperationRegistry::registerCreator("ATTR_VALUE_TYPE_TAPE_DRIVE",
                                             new DeviceOperationCreator<Operations::WriteDisableOBDRMode>());
    Core::OperationRegistry::enableOperation("ATTR_VALUE_TYPE_TAPE_DRIVE",
                                             Interface::ConfigMod::TapeDrive::OPERATION_WRITE_DISABLE_OBDR_MODE);
    SettingsPtr root = (new Schema::ModRoot())->getSharedThis();
    void* handle = StandInHandles::controller();
    checks.expect(handle != nullptr, "the controller");
    SettingsPtr controller(new Schema::ArrayController(handle, false, 32, 128, "slot2"));
    root->publishDevice(controller);
    std::vector<SettingsPtr> tapes;
    for (std::size_t i = 0; i < modes.size(); ++i) {
        void* tapeHandle = StandInHandles::child(handle, TAPE_DRIVE_OBJECT, static_cast<std::uint32_t>(i));
        checks.expect(tapeHandle != nullptr, "tape drive " + std::to_string(i));
        SettingsPtr tape(new Schema::TapeDrive(tapeHandle, static_cast<std::uint16_t>(8 + i)));
        tape->publishAttribute(
            Core::AttributePair(Interface::StorageMod::TapeDrive::ATTR_NAME_OBDR_MODE, modes[i]));
        controller->publishDevice(tape);
        tapes.push_back(tape);
    }
    // The operation lists as a discovery leaves them, nothing rediscovered.
    ObdrListingOnly listing;
    for (const SettingsPtr& tape : tapes)
        (void)tape->reenumerate(listing);
    Core::DeviceOperation* operation = enable ? static_cast<Core::DeviceOperation*>(new Operations::WriteEnableOBDRMode())
                                              : new Operations::WriteDisableOBDRMode();
    const std::string status = settingsStatusOf(tapes[target]->performOperation(withArguments(operation, {})));
    checks.expect(status == expected, "status " + status + ", expected " + expected);
    checks.finish();
}

TEST(ObdrModePage, HandWorkedParameterLists)
{
    EXPECT_EQ(Operations::obdrModeParameterList(true), (std::array<std::uint8_t, 8>{0, 0, 0, 0, 0x3E, 2, 1, 0}));
    EXPECT_EQ(Operations::obdrModeParameterList(false), (std::array<std::uint8_t, 8>{0, 0, 0, 0, 0x3E, 2, 0, 0}));
}

TEST(ObdrModeFilters, EachOperationOnlyWhereItChangesTheMode)
{
    struct Row {
        const char* name;
        const char* mode;  // null: no attribute
        std::string enable, disable;
    };
    const std::string unsupported =
        Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_OBDR_NOT_SUPPORTED;
    const std::vector<Row> rows = {
        {"no mode published", nullptr, unsupported, unsupported},
        {"not supported", Interface::StorageMod::TapeDrive::ATTR_VALUE_OBDR_MODE_NOT_SUPPORTED, unsupported,
         unsupported},
        {"on", Interface::StorageMod::TapeDrive::ATTR_VALUE_OBDR_MODE_SUPPORTED_ENABLED,
         Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_OBDR_IS_ENABLED, "available"},
        {"off", Interface::StorageMod::TapeDrive::ATTR_VALUE_OBDR_MODE_SUPPORTED_DISABLED, "available",
         Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_OBDR_IS_DISABLED},
    };
    for (const Row& row : rows) {
        TestSchema::ScopedRoot root;
        FilterTestTree::Attributes attributes;
        if (row.mode != nullptr)
            attributes.push_back({Interface::StorageMod::TapeDrive::ATTR_NAME_OBDR_MODE, row.mode});
        const SettingsPtr tape = FilterTestTree::addStandIn(root.get(), "ATTR_VALUE_TYPE_TAPE_DRIVE", "tape", attributes);
        for (const auto& [operation, expected] :
             {std::pair<Core::DeviceOperation*, std::string>{new Operations::WriteEnableOBDRMode(), row.enable},
              std::pair<Core::DeviceOperation*, std::string>{new Operations::WriteDisableOBDRMode(), row.disable}}) {
            Common::shared_ptr<Core::DeviceOperation> held(operation);
            const Core::FilterReturn result = held->pFilterImpl()->apply(tape);
            EXPECT_EQ(result.isAvailable() ? std::string("available") : FilterTestTree::reasonOf(result), expected)
                << row.name;
        }
    }
}

TEST_F(DeviceSettingsRun, ObdrModeIsSwitchedOnOneDriveAtMost)
{
    const char* on = Interface::StorageMod::TapeDrive::ATTR_VALUE_OBDR_MODE_SUPPORTED_ENABLED;
    const char* off = Interface::StorageMod::TapeDrive::ATTR_VALUE_OBDR_MODE_SUPPORTED_DISABLED;
    const std::string ok = Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;
    // MODE SELECT(6) of an 8-byte list, to tape drive 0, 1 or 2.
    const std::string cdb = " 150000000800";
    const std::string tape0 = "slot2:tape0" + cdb, tape1 = "slot2:tape1" + cdb, tape2 = "slot2:tape2" + cdb;
    struct Row {
        const char* name;
        std::vector<const char*> modes;
        std::size_t target;
        bool enable;
        const char* faults;
        std::string status;
        std::vector<std::string> sent;
        std::vector<std::string> kept;  // obdr_enabled of the three tapes, "-" when not written
    };
    const std::vector<Row> rows = {
        {"disable: one MODE SELECT with the switch clear",
         {off, on, off},
         1,
         false,
         "",
         ok,
         {tape1},
         {"-", "false", "-"}},
        {"enable with no other drive on", {off, off, off}, 0, true, "", ok, {tape0}, {"true", "-", "-"}},
        {"enable switches the two others off first",
         {off, on, on},
         0,
         true,
         "",
         ok,
         {tape1, tape2, tape0},
         {"true", "false", "false"}},
        {"the first disable fails: nothing else is sent",
         {off, on, on},
         0,
         true,
         R"([{"code": "0x8002", "opcode": "0x15", "sense_key": 5, "asc": "0x26", "ascq": 0}])",
         Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE,
         {tape1},
         {"-", "-", "-"}},
    };
    for (const Row& row : rows) {
        start("obdr_tapes.json", row.faults);
        EXPECT_CHILD_PASSES(switchObdr(row.modes, row.target, row.enable, row.status)) << row.name;
        EXPECT_EQ(sent(), row.sent) << row.name;
        // Each tape entry's obdr_enabled, in the order of the fixture.
        std::vector<std::string> kept;
        const std::string kept_state = state();
        std::size_t at = 0;
        for (int tape = 0; tape < 3; ++tape) {
            const auto entry = kept_state.find("\"object_number\"", at);
            const auto next = entry == std::string::npos ? std::string::npos : kept_state.find("\"object_number\"", entry + 1);
            const std::string text = entry == std::string::npos ? "" : kept_state.substr(entry, next - entry);
            const auto flag = text.find("\"obdr_enabled\": ");
            kept.push_back(flag == std::string::npos ? "-" : text.substr(flag + 16, text[flag + 16] == 't' ? 4 : 5));
            at = entry == std::string::npos ? at : entry + 1;
        }
        EXPECT_EQ(kept, row.kept) << row.name;
    }
}

// Drive 5 of the maintenance controller, behind a controller with or
// without the SAS feature set.
[[noreturn]] void modifyRis(bool sasFeatures, const std::vector<std::vector<SettingsArgument>>& runs,
                            const std::vector<std::string>& expected, const std::string& argumentName)
{
    ChildChecks checks;
    SettingsPtr root = (new Schema::ModRoot())->getSharedThis();
    void* handle = StandInHandles::controller();
    checks.expect(handle != nullptr, "the controller");
    SettingsPtr controller(new Schema::ArrayController(handle, false, 64, 128, "slot3"));
    IDENTIFY_CONTROLLER identify{};
    identify.bMoreControllerFlags = sasFeatures ? 0x20 : 0;
    dynamic_cast<Schema::ArrayController&>(*controller).updateIdentifyFlags(identify);
    root->publishDevice(controller);
    SettingsPtr drive(new Schema::PhysicalDrive(nullptr, 5, Schema::PhysicalDrive::DRIVE_TYPE_DATA));
    controller->publishDevice(drive);
    std::string lastArgumentName;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Core::OperationReturn result = drive->performOperation(withArguments(new Operations::WriteModifyRIS(), runs[i]));
        const std::string status = settingsStatusOf(result);
        checks.expect(status == expected[i], "status " + status + ", expected " + expected[i]);
        lastArgumentName = result.getValueString("ATTR_NAME_ARGUMENT_NAME").c_str();
    }
    checks.expect(lastArgumentName == argumentName, "argument name " + lastArgumentName);
    checks.finish();
}

// The predictive-failure mark (bytes 208-211) of drive 5's statistics as
// the stand-in keeps them; "none" without kept statistics.
std::string keptMark(const std::string& state)
{
    const auto drive = state.find("\"serial\": \"KD3B0005\"");
    const auto statistics = state.find("\"mnp_statistics\"", drive);
    const auto nextDrive = state.find("\"index\":", drive);
    if (drive == std::string::npos || statistics == std::string::npos || statistics > nextDrive)
        return "none";
    const auto mark = state.find("\"dwPredictiveFailureErrors\": ", statistics);
    return state.substr(mark + 29, 1);
}

const SettingsArgument RIS_SET{Interface::ConfigMod::PhysicalDrive::ATTR_NAME_MODIFY_RIS_OPTIONS,
                               Interface::ConfigMod::PhysicalDrive::ATTR_VALUE_MODIFY_RIS_OPTIONS_SET_PREDICTIVE_FAIL};
const SettingsArgument RIS_CLEAR{
    Interface::ConfigMod::PhysicalDrive::ATTR_NAME_MODIFY_RIS_OPTIONS,
    Interface::ConfigMod::PhysicalDrive::ATTR_VALUE_MODIFY_RIS_OPTIONS_CLEAR_PREDICTIVE_FAIL};
const SettingsArgument RIS_ERASE{Interface::ConfigMod::PhysicalDrive::ATTR_NAME_MODIFY_RIS_OPTIONS,
                                 Interface::ConfigMod::PhysicalDrive::ATTR_VALUE_MODIFY_RIS_OPTIONS_ERASE_MNP_DATA};
const SettingsArgument RIS_RESET{
    Interface::ConfigMod::PhysicalDrive::ATTR_NAME_MODIFY_RIS_OPTIONS,
    Interface::ConfigMod::PhysicalDrive::ATTR_VALUE_MODIFY_RIS_OPTIONS_RESET_ALL_MNP_STATISTICS};
const std::string RIS_OK = Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;
const std::string RIS_FAILURE = Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE;

struct RisRow {
    const char* name;
    bool sas;
    std::vector<std::vector<SettingsArgument>> runs;
    const char* faults;
    std::vector<std::string> statuses;
    std::string argumentName;
    std::vector<std::string> sent;
    std::string mark;
};

class RisRun : public DeviceSettingsRun {
protected:
    void runRisRows(const std::vector<RisRow>& rows)
    {
        for (const RisRow& row : rows) {
            start("maintenance_controller.json", row.faults);
            EXPECT_CHILD_PASSES(modifyRis(row.sas, row.runs, row.statuses, row.argumentName)) << row.name;
            EXPECT_EQ(sent(), row.sent) << row.name;
            EXPECT_EQ(keptMark(state()), row.mark) << row.name;
        }
    }
};

TEST_F(RisRun, RisActionsAddressTheDriveAndTouchOnlyTheMark)
{
    // Parameter: address low byte, selector, mode, 0; the unit's high byte
    // is the address's.
    const std::vector<std::string> markPasses = {
        "0xA0 in 0x05000200 unit=0x0000", "0xA0 in 0x05000200 unit=0x0000", "0xF3 out 0x05000800 unit=0x0000",
        "0xA0 in 0x05000800 unit=0x0000", "0xA0 in 0x05010200 unit=0x0000", "0xA0 in 0x05010200 unit=0x0000",
        "0xF3 out 0x05010800 unit=0x0000", "0xA0 in 0x05010800 unit=0x0000"};
    std::vector<std::string> nonSasPasses = markPasses;
    for (std::string& line : nonSasPasses)
        line.replace(line.find("0x05"), 4, "0x85");
    std::vector<std::string> setThenClear = markPasses;
    setThenClear.insert(setThenClear.end(), markPasses.begin(), markPasses.end());
    const std::vector<RisRow> rows = {
        {"set: two passes, the mark kept", true, {{RIS_SET}}, "", {RIS_OK}, "", markPasses, "1"},
        {"set then clear", true, {{RIS_SET}, {RIS_CLEAR}}, "", {RIS_OK, RIS_OK}, "", setThenClear, "0"},
        {"without the SAS feature set the address is 0x85", false, {{RIS_SET}}, "", {RIS_OK}, "", nonSasPasses, "1"},
        {"erase: one reset of mode 0x10", true, {{RIS_ERASE}}, "", {RIS_OK}, "", {"0xA0 out 0x05001000 unit=0x0000"}, "none"},
        {"reset all: one reset of mode 0x84", true, {{RIS_RESET}}, "", {RIS_OK}, "", {"0xA0 out 0x05008400 unit=0x0000"},
         "none"},
    };
    runRisRows(rows);
}

TEST_F(RisRun, RisActionsRefusedOrFailedSendNothingFurther)
{
    const std::vector<RisRow> rows = {
        {"no option: nothing sent, no argument named",
         true,
         {{}},
         "",
         {Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING},
         "",
         {},
         "none"},
        {"an option in another letter case: nothing sent",
         true,
         {{{Interface::ConfigMod::PhysicalDrive::ATTR_NAME_MODIFY_RIS_OPTIONS,
            "attr_value_modify_ris_options_erase_mnp_data"}}},
         "",
         {Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID},
         Interface::ConfigMod::PhysicalDrive::ATTR_NAME_MODIFY_RIS_OPTIONS,
         {},
         "none"},
        {"the second read fails: no write, no second pass",
         true,
         {{RIS_SET}},
         R"([{"opcode": "0xA0", "nth": 2, "command_status": 4}])",
         {RIS_FAILURE},
         "",
         {"0xA0 in 0x05000200 unit=0x0000", "0xA0 in 0x05000200 unit=0x0000"},
         "none"},
        {"the write fails: the closing read still goes out, no second pass",
         true,
         {{RIS_SET}},
         R"([{"opcode": "0xF3", "command_status": 4}])",
         {RIS_FAILURE},
         "",
         {"0xA0 in 0x05000200 unit=0x0000", "0xA0 in 0x05000200 unit=0x0000", "0xF3 out 0x05000800 unit=0x0000",
          "0xA0 in 0x05000800 unit=0x0000"},
         "none"},
    };
    runRisRows(rows);
}

TEST(EnclosureSerial, TenToTwelveLettersAndDigitsStoredInUpperCase)
{
    struct Row {
        const char* text;
        bool valid;
        const char* stored;
    };
    const Row rows[] = {
        {"xy12345678", true, "XY12345678"},     {"ab123456789", true, "AB123456789 "},
        {"AB1234567890", true, "AB1234567890"}, {"AB-1234567", false, ""},
        {"AB1234567", false, ""},               {"AB12345678901", false, ""},
        {"", false, ""},                        {"AB12345 78", false, ""},
        {"AB1234567\xE9", false, ""},
    };
    for (const Row& row : rows) {
        std::string stored;
        EXPECT_EQ(Operations::WriteSetStorageEnclosureSerialNumber::storedSerial(row.text, stored), row.valid) << row.text;
        EXPECT_EQ(stored, row.stored) << row.text;
    }
}

std::vector<int>& recordedEnclosurePauses()
{
    static std::vector<int> recorded;
    return recorded;
}
void recordEnclosurePause(int milliseconds)
{
    recordedEnclosurePauses().push_back(milliseconds);
}

// Enclosure box 1 below the storage system of host_access_storage_system.json,
// with one supported drive cage; the serial written, or the filter applied
// twice when `serial` is null.
[[noreturn]] void enclosureSerial(const char* serial, const std::string& expected, std::size_t expectedPauses)
{
    ChildChecks checks;
    EnclosureWait::setPause(&recordEnclosurePause);
    SettingsPtr root = (new Schema::ModRoot())->getSharedThis();
    void* host = StandInHandles::controller(StandInHandles::ROOT_HOST_DEVICES, 0);
    Schema::StorageSystem::ControllerPath path;
    path.handle = StandInHandles::child(host, StandInHandles::REMOTE_DEVICE, 0);
    path.active = 1;
    checks.expect(path.handle != nullptr, "the storage system");
    SettingsPtr system(new Schema::StorageSystem(path, 32, 128, "SGV2040X17Q", "VXW VAULT 2040  ", "ATTR_VALUE_BUS_TYPE_FIBRE"));
    root->publishDevice(system);
    SettingsPtr enclosure(new Schema::StorageEnclosure(1, "", "box1", 1));
    enclosure->publishAttribute(
        Core::AttributePair(Interface::StorageMod::StorageEnclosure::ATTR_NAME_SERIAL_NUMBER, ""));
    system->publishDevice(enclosure);
    FilterTestTree::addStandIn(system, Interface::StorageMod::DriveCage::ATTR_VALUE_TYPE_DRIVE_CAGE, "cage",
                               {{Interface::StorageMod::SEP::ATTR_NAME_PRODUCT_ID, "TERRAVEN 6QRA   "}});
    Common::shared_ptr<Core::DeviceOperation> operation(new Operations::WriteSetStorageEnclosureSerialNumber());
    if (serial == nullptr) {
        for (int pass = 0; pass < 2; ++pass) {
            const Core::FilterReturn result = operation->pFilterImpl()->apply(enclosure);
            checks.expect(result.isAvailable(), "the enclosure takes a new serial");
        }
        checks.finish();
    }
    const std::string status = settingsStatusOf(enclosure->performOperation(
        withArguments(new Operations::WriteSetStorageEnclosureSerialNumber(),
                      {{Interface::StorageMod::StorageEnclosure::ATTR_NAME_SERIAL_NUMBER, serial}})));
    checks.expect(status == expected, "status " + status + ", expected " + expected);
    checks.expect(recordedEnclosurePauses() == std::vector<int>(expectedPauses, 500),
                  "pauses of 500 ms: " + std::to_string(recordedEnclosurePauses().size()));
    checks.finish();
}

class EnclosureSerialRun : public DeviceSettingsRun {
protected:
    // The fixture with a chassis block whose bytes 0-1 and 26-31 carry text,
    // so that keeping them shows.
    void startWithBlock(const std::string& faults = "")
    {
        std::string fixture = StandInTest::readFile(StandInTest::fixturePath("host_access_storage_system.json"));
        // Into the scsi members of controller vault1-A, which the enclosure
        // answers from.
        const auto controller = fixture.find("\"id\": \"vault1-A\",");
        const auto members = fixture.find("\"scsi\": {", controller);
        ASSERT_NE(members, std::string::npos);
        fixture.insert(members + 9, " \"chassis_serial\": \"XYOLDSERIAL012XXXXXXXXXXXXTAILTL\",");
        StandInTest::writeFile(file("enclosure.json"), fixture);
        start("host_access_storage_system.json", faults);
        setenv("KRNVXM_FIXTURE", file("enclosure.json").c_str(), 1);
    }

    // The kept block of box 1 as text, NUL bytes as '.'.
    std::string keptBlock() const
    {
        const std::string kept = state();
        const auto at = kept.find("\"enclosure_serials\"");
        if (at == std::string::npos)
            return "none";
        const auto hex = kept.find("\"1\": \"", at);
        std::string text;
        for (std::size_t i = 0; i < 64; i += 2) {
            const int byte = std::stoi(kept.substr(hex + 6 + i, 2), nullptr, 16);
            text += byte == 0 ? '.' : static_cast<char>(byte);
        }
        return text;
    }

    std::size_t wrappedCount() const
    {
        const auto all = sent();
        return static_cast<std::size_t>(
            std::count_if(all.begin(), all.end(), [](const std::string& command) { return command.find(" C501") != std::string::npos; }));
    }
};

TEST_F(EnclosureSerialRun, TheSerialIsWrittenIntoTheBlockAsRead)
{
    // To the storage system's controller: C5, box 1, 0, the 6-byte CDB,
    // zeros to 16 bytes.
    const std::string read = "vault1-A@fc0 C5010008000093200000000000000000";
    const std::string write = "vault1-A@fc0 C501000AE00093200000000000000000";
    const std::string ready = "vault1-A@fc0 C5010000000000000000000000000000";
    struct Row {
        const char* name;
        const char* serial;
        const char* faults;
        std::string status;
        std::vector<std::string> sent;
        std::size_t pauses;
        std::string kept;
    };
    const std::vector<Row> rows = {
        {"ten characters, upper-cased, zeros behind",
         "xy12345678",
         "",
         Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS,
         {read, write, ready, read},
         2,
         "XYXY12345678..............TAILTL"},
        {"eleven characters and a space",
         "ab123456789",
         "",
         Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS,
         {read, write, ready, read},
         2,
         "XYAB123456789 ............TAILTL"},
        {"not ready three times: three more polls",
         "AB1234567890",
         R"([{"opcode": "0xC5", "nth": 3, "count": 3, "sense_key": 2, "asc": 4, "ascq": 1}])",
         Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS,
         {read, write, ready, ready, ready, ready, read},
         5,
         "XYAB1234567890............TAILTL"},
        {"a hyphen: nothing sent",
         "AB-1234567",
         "",
         Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
         {},
         0,
         "none"},
        {"the read fails: no write",
         "xy12345678",
         R"([{"opcode": "0xC5", "command_status": 4}])",
         Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE,
         {read},
         0,
         "none"},
    };
    for (const Row& row : rows) {
        startWithBlock(row.faults);
        EXPECT_CHILD_PASSES(enclosureSerial(row.serial, row.status, row.pauses)) << row.name;
        EXPECT_EQ(sent(), row.sent) << row.name;
        EXPECT_EQ(keptBlock(), row.kept) << row.name;
    }
}

TEST_F(EnclosureSerialRun, AnEnclosureThatNeverGetsReadyIsPolledFiftyNineTimes)
{
    // Every wrapped command after the write fails: 59 polls, then the read
    // back decides.
    startWithBlock(R"([{"opcode": "0xC5", "nth": 3, "count": 0, "sense_key": 2, "asc": 4, "ascq": 1}])");
    EXPECT_CHILD_PASSES(
        enclosureSerial("xy12345678", Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE, 61));
    EXPECT_EQ(wrappedCount(), 62u);
    EXPECT_EQ(keptBlock(), "XYXY12345678..............TAILTL");
}

TEST_F(EnclosureSerialRun, TheRevisionIsReadOncePerEnclosureAndRun)
{
    // Reading the revision table takes 64 selections and 64 reads; a second
    // look at the same enclosure sends nothing.
    startWithBlock();
    EXPECT_CHILD_PASSES(enclosureSerial(nullptr, "", 0));
    EXPECT_EQ(wrappedCount(), 128u);
}

}  // namespace

}  // namespace device_settings_operations_test
