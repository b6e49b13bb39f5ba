// The boot settings, the logical-drive acceleration and the SSD cache
// parameters. Operations that change a controller run in fresh children
// against the driver-library stand-in (the binding is process-wide), and the
// parent reads what reached the stand-in: its command log, its saved state and
// its ROM variables. Refusals that happen before any command run in process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "commands/library_rom_variables.h"
#include "common/rom_variables.h"
#include "core/attributes.h"
#include "discovery/capability_mask.h"
#include "interface/config_mod/storage_system.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "operations/settings/write_lock_storage_system.h"
#include "operations/settings/write_manage_logical_drive_acceleration.h"
#include "operations/settings/write_manage_ssd_caching.h"
#include "operations/settings/write_set_boot_controller.h"
#include "operations/settings/write_set_boot_device.h"
#include "operations/settings/write_set_boot_volume.h"
#include "schema/array_controller.h"
#include "schema/logical_drive.h"
#include "testing/boot_device_image.h"
#include "testing/schema_tree.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace boot_and_caching_settings_test {

namespace {

using namespace SchemaTree;
using StandInTest::ChildChecks;
using Switches = Interface::StorageMod::CapabilityMaskSwitches;
typedef std::vector<std::pair<std::string, std::string>> Arguments;

void setArguments(Core::DeviceOperation& operation, const Arguments& arguments)
{
    for (const auto& [name, value] : arguments)
        operation.setArgument(Core::DeviceOperation::Argument(
            Core::DeviceOperation::eActionApply,
            Core::AttributePair(Common::string(name.c_str()), Core::AttributeValue(Common::string(value.c_str())))));
}

std::string text(const Core::OperationReturn& result, const char* name)
{
    return result.getValueString(name).c_str();
}

void publishPrivate(const Ptr& device, const char* name, const char* value)
{
    device->publishPrivateAttribute(Core::PrivateAttributePair(name, Common::Any(Common::string(value))));
}

// The state file without white space, for finding members in it.
std::string compact(const std::string& path)
{
    std::string out;
    for (const char c : StandInTest::readFile(path))
        if (c != ' ' && c != '\n')
            out += c;
    return out;
}

// The fixture with `anchor` replaced by `replacement`, written beside the log.
std::string editedFixture(const std::string& path, const std::string& anchor,
                          const std::string& replacement)
{
    std::string fixture = StandInTest::readFile(StandInTest::fixturePath("settings_controller.json"));
    const auto at = fixture.find(anchor);
    EXPECT_NE(at, std::string::npos) << anchor;
    if (at != std::string::npos)
        fixture.replace(at, anchor.size(), replacement);
    StandInTest::writeFile(path, fixture);
    return path;
}

// ------------------------------------------------------------ boot volume

// A controller that supports boot volumes, with one RAID 1 array and its
// logical drive, whose identifier the test names.
struct BootTree {
    BootTree()
    {
        top = root();
        controller = attach(top, SchemaTree::controller("slot3"));
        publish(controller, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS, "ATTR_VALUE_STATUS_OK");
        publish(controller, "ATTR_NAME_BOOT_VOLUME_PRIMARY", "00000000000000000000000000000000");
        publish(controller, "ATTR_NAME_BOOT_VOLUME_SECONDARY", "00000000000000000000000000000000");
        array = attach(controller, SchemaTree::array(0, {0, 1}));
        publish(array, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS, "ATTR_VALUE_STATUS_OK");
        drive = attach(array, logicalDrive(0));
        publish(drive, "ATTR_NAME_VOLUME_UNIQUE_IDENTIFIER", VOLUME);
    }
    static constexpr const char* VOLUME = "600508B1001C5A3F2B8D4E6A7C9E0F11";
    Ptr top;
    Ptr controller;
    Ptr array;
    Ptr drive;
};

TEST(BootVolume, TheFilterSaysWhyAControllerCannotChooseOne)
{
    struct Row {
        const char* name;
        void (*change)(BootTree&);
        const char* reason;  // empty: available
    };
    const Row rows[] = {
        {"local controller with a working array", [](BootTree&) {}, ""},
        {"remote controller",
         [](BootTree& t) {
             publish(t.controller, Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION,
                     "ATTR_VALUE_LOCATION_REMOTE");
         },
         "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE"},
        {"fibre channel controller",
         [](BootTree& t) { publish(t.controller, "ATTR_NAME_BUS_TYPE", "ATTR_VALUE_BUS_TYPE_FIBRE"); },
         "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE"},
        {"firmware without boot volumes",
         [](BootTree& t) { t.controller->unpublishAttribute("ATTR_NAME_BOOT_VOLUME_PRIMARY"); },
         "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE"},
        {"every array failed",
         [](BootTree& t) {
             publish(t.array, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS, "ATTR_VALUE_STATUS_FAILED");
         },
         "ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK"},
        {"an array without a status does not count",
         [](BootTree& t) { t.array->unpublishAttribute(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS); },
         "ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BootTree tree;
        row.change(tree);
        Operations::WriteSetBootVolume operation;
        const Core::FilterReturn result = operation.pFilterImpl()->apply(tree.controller);
        EXPECT_EQ(result.isAvailable(), *row.reason == '\0');
        EXPECT_EQ(std::string(result.getValueString("ATTR_NAME_UNAVAILABLE_REASON").c_str()), row.reason);
    }
}

TEST(BootVolume, OnlyAVolumeTheControllerOffersBecomesTheBootVolume)
{
    // The controller has no driver handle: a text that got as far as the
    // parameter read would leave a communication error instead.
    struct Row {
        const char* name;
        Arguments arguments;
        const char* status;
        const char* argument;
    };
    const Row rows[] = {
        {"no identifier", {}, "ATTR_VALUE_STATUS_ARGUMENT_MISSING", "ATTR_NAME_UNIQUE_ID"},
        {"a word", {{"ATTR_NAME_UNIQUE_ID", "BOOT"}}, "ATTR_VALUE_STATUS_ARGUMENT_INVALID", "ATTR_NAME_UNIQUE_ID"},
        {"too few digits", {{"ATTR_NAME_UNIQUE_ID", "600508B1001C5A3F"}}, "ATTR_VALUE_STATUS_ARGUMENT_INVALID",
         "ATTR_NAME_UNIQUE_ID"},
        {"32 digits of no volume", {{"ATTR_NAME_UNIQUE_ID", "600508B1001C5A3F2B8D4E6A7C9E0F99"}},
         "ATTR_VALUE_STATUS_ARGUMENT_INVALID", "ATTR_NAME_UNIQUE_ID"},
        {"the volume in lower case", {{"ATTR_NAME_UNIQUE_ID", "600508b1001c5a3f2b8d4e6a7c9e0f11"}},
         "ATTR_VALUE_STATUS_COMMUNICATION_ERROR", ""},
        {"the volume as secondary",
         {{"ATTR_NAME_UNIQUE_ID", BootTree::VOLUME},
          {"ATTR_NAME_BOOT_VOLUME_PRECEDENCE", "ATTR_VALUE_BOOT_VOLUME_PRECEDENCE_SECONDARY"}},
         "ATTR_VALUE_STATUS_COMMUNICATION_ERROR", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BootTree tree;
        Operations::WriteSetBootVolume operation;
        setArguments(operation, row.arguments);
        const Core::OperationReturn result = operation.visit(dynamic_cast<Schema::ArrayController&>(*tree.controller));
        EXPECT_EQ(text(result, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS), row.status);
        EXPECT_EQ(text(result, "ATTR_NAME_ARGUMENT_NAME"), row.argument);
    }
}

TEST(BootVolume, TheArgumentTreeOffersUsableVolumesAndMarksTheCurrentOnes)
{
    BootTree tree;
    publish(tree.controller, "ATTR_NAME_BOOT_VOLUME_SECONDARY", BootTree::VOLUME);
    const Ptr failed = attach(tree.array, logicalDrive(1));
    publish(failed, "ATTR_NAME_VOLUME_UNIQUE_IDENTIFIER", "600508B1001C5A3F2B8D4E6A7C9E0F12");
    publish(failed, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS, "ATTR_VALUE_STATUS_FAILED");
    Operations::WriteSetBootVolume operation;
    const auto root = operation.buildCapabilities(tree.controller);
    // PRIMARY (default) and SECONDARY, each with LOCAL (default) and REMOTE,
    // each place with its volumes: "precedence place volume current".
    std::vector<std::string> seen;
    const auto children = [](const Common::shared_ptr<Core::Capability>& node) {
        return std::vector<Common::shared_ptr<Core::Capability>>(node->childrenBegin(), node->childrenEnd());
    };
    for (const auto& precedenceClass : children(root))
        for (const auto& precedence : children(precedenceClass))
            for (const auto& locationClass : children(precedence))
                for (const auto& place : children(locationClass))
                    for (const auto& identifiers : children(place))
                        for (const auto& volume : children(identifiers))
                            seen.push_back(std::string(precedence->getValueString("ATTR_NAME_BOOT_VOLUME_PRECEDENCE").c_str()) +
                                           " " + place->getValueString("ATTR_NAME_VOLUME_LOCATION").c_str() + " " +
                                           volume->getValueString("ATTR_NAME_UNIQUE_ID").c_str() + " " +
                                           volume->getValueString("ATTR_NAME_CURRENT_VALUE").c_str());
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "ATTR_VALUE_BOOT_VOLUME_PRECEDENCE_PRIMARY ATTR_VALUE_VOLUME_LOCATION_LOCAL "
                        "600508B1001C5A3F2B8D4E6A7C9E0F11 ",
                        "ATTR_VALUE_BOOT_VOLUME_PRECEDENCE_SECONDARY ATTR_VALUE_VOLUME_LOCATION_LOCAL "
                        "600508B1001C5A3F2B8D4E6A7C9E0F11 ATTR_VALUE_CURRENT_VALUE_TRUE"}));
}

// ------------------------------------------- against the stand-in: shared

// Controller slot 3 of settings_controller.json as discovery builds it, with
// array C (logical drive 3) on solid-state drives and array A (logical
// drive 0) beside it, whose accelerator is on.
struct StandInTree {
    StandInTree(const char* mode, bool acceleratorOn3)
    {
        top = root();
        controller = attach(top, SchemaTree::controller("slot3", StandInHandles::controller()));
        publishPrivate(controller, "ATTR_NAME_IO_BYPASS_SUPPORTED", "ATTR_VALUE_IO_BYPASS_SUPPORTED_TRUE");
        const Ptr arrayA = attach(controller, SchemaTree::array(0, {0, 1}));
        const Ptr drive0 = attach(arrayA, logicalDrive(0));
        publish(drive0, Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER, "0");
        publish(drive0, Interface::StorageMod::LogicalDrive::ATTR_NAME_ARRAY_ACCELERATOR,
                Interface::StorageMod::LogicalDrive::ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED);
        array = attach(controller, SchemaTree::array(2, {6, 7, 8, 9}));
        publish(array, "ATTR_NAME_ARRAY_TYPE", "ATTR_VALUE_ARRAY_TYPE_DATA");
        publish(array, "ATTR_NAME_INTERFACE", "ATTR_VALUE_INTERFACE_SAS_SSD");
        publish(array, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS, "ATTR_VALUE_STATUS_OK");
        publish(array, "ATTR_NAME_ACCELERATION_MODE", mode);
        drive = attach(array, logicalDrive(3));
        publish(drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER, "3");
        if (acceleratorOn3)
            publish(drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_ARRAY_ACCELERATOR,
                    Interface::StorageMod::LogicalDrive::ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED);
    }
    Schema::ArrayController& access() { return dynamic_cast<Schema::ArrayController&>(*controller); }
    Ptr top;
    Ptr controller;
    Ptr array;
    Ptr drive;
};

class StandInSettings : public StandInRun {};

// ------------------------------------------------ logical-drive acceleration

struct AccelerationRow {
    const char* name;
    const char* mode;          // the array's present mode
    bool otherDriveOn;         // logical drive 0 keeps the accelerator on
    const char* wanted;
    const char* status;
    std::uint8_t flag;         // bit 0x08 of logical drive 3 afterwards
    std::uint8_t map0;         // byte 0 of the disabled map afterwards
    std::uint8_t disableFlag;
};

[[noreturn]] void runAcceleration(const AccelerationRow& row)
{
    ChildChecks checks;
    StandInTree tree(row.mode, std::string(row.mode) != "ATTR_VALUE_ACCELERATION_MODE_ACCELERATED_IO_PATH");
    Operations::WriteManageLogicalDriveAcceleration operation;
    setArguments(operation, {{"ATTR_NAME_ACCELERATION_MODE", row.wanted}});
    if (!row.otherDriveOn)
        for (auto array = tree.controller->childrenBegin(); array != tree.controller->childrenEnd(); ++array)
            for (auto drive = (*array)->childrenBegin(); drive != (*array)->childrenEnd(); ++drive)
                if ((*drive)->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER) == "0")
                    (*drive)->unpublishAttribute(Interface::StorageMod::LogicalDrive::ATTR_NAME_ARRAY_ACCELERATOR);
    const Core::OperationReturn result = operation.visit(dynamic_cast<Schema::Array&>(*tree.array));
    checks.expect(text(result, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS) == row.status,
                  std::string("status ") + text(result, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS));
    // What the stand-in answers now.
    SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> record(3);
    checks.expect(record.execute(tree.access()), "sense logical drive 3");
    checks.expect((record.payload()->bMoreUnitFlags & 0x08) == row.flag, "accelerated path flag");
    SenseControllerCommand<SenseControllerCacheConfigStatusTrait> cache;
    checks.expect(cache.execute(tree.access()), "sense cache configuration");
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(cache.payload());
    checks.expect(bytes[0] == row.map0, "disabled map byte 0 " + std::to_string(bytes[0]));
    checks.expect(bytes[1] == 0xFF && bytes[2] == 0xFF && bytes[3] == 0xFF, "disabled map bytes 1 to 3");
    checks.expect(cache.payload()->bDisableFlag == row.disableFlag, "disable flag");
    checks.finish();
}

class LogicalDriveAcceleration : public StandInSettings {};

TEST_F(LogicalDriveAcceleration, BothPlacesChangeInTheirOrder)
{
    // The disabled map is stored inverted: drive n's accelerator is on when
    // bit n is clear. Logical drive 3 bypasses the cache with bit 0x08 of
    // byte 26 of its record.
    const char* const INDEPENDENT = "ATTR_VALUE_ACCELERATION_MODE_INDEPENDENT";
    const char* const ACCELERATED = "ATTR_VALUE_ACCELERATION_MODE_ACCELERATED_IO_PATH";
    const struct {
        AccelerationRow row;
        std::vector<std::string> opcodes;
    } cases[] = {
        {{"to the accelerated path, drive 0 keeps its cache", INDEPENDENT, true, ACCELERATED, "ATTR_VALUE_STATUS_SUCCESS",
          0x08, 0xFE, 0},
         {"0xC1", "0xC0", "0x50", "0x51"}},
        {{"to the accelerated path, no cache left on", INDEPENDENT, false, ACCELERATED, "ATTR_VALUE_STATUS_SUCCESS", 0x08,
          0xFF, 1},
         {"0xC1", "0xC0", "0x50", "0x51"}},
        {{"back to independent", ACCELERATED, true, INDEPENDENT, "ATTR_VALUE_STATUS_SUCCESS", 0x00, 0xF6, 0},
         {"0x50", "0x51", "0xC1", "0xC0"}},
        {{"already there", INDEPENDENT, true, INDEPENDENT, "ATTR_VALUE_STATUS_SUCCESS", 0x00, 0xFE, 0}, {}},
        {{"unknown mode", INDEPENDENT, true, "FAST", "ATTR_VALUE_STATUS_ARGUMENT_INVALID", 0x00, 0xFE, 0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row.name);
        // An accelerated array's drive is on the path already; the fixture's
        // cache starts with every accelerator off but drive 0's.
        const bool accelerated = std::string(c.row.mode) == ACCELERATED;
        const std::string fixture = editedFixture(
            file("fixture.json"), "\"label\": \"scratch\",",
            accelerated ? "\"label\": \"scratch\", \"logical_drive_config\": {\"bMoreUnitFlags\": 8},"
                        : "\"label\": \"scratch\",");
        const std::string withMap = StandInTest::readFile(fixture);
        std::string edited = withMap;
        const std::string anchor = "\"bBoardPresent\": 1,";
        edited.replace(edited.find(anchor), anchor.size(), anchor + " \"dwCacheDisabledMap\": 4294967294,");
        StandInTest::writeFile(fixture, edited);
        ::unlink(file("state.json").c_str());
        ::unlink(log().c_str());
        environment("settings_controller.json", "", {{"KRNVXM_STATE", file("state.json")}});
        setenv("KRNVXM_FIXTURE", fixture.c_str(), 1);
        EXPECT_CHILD_PASSES(runAcceleration(c.row));
        std::vector<std::string> sent = bmicOpcodes();
        // The checks' own two reads come last. (No ASSERT here: a child
        // re-runs the rows before its own.)
        EXPECT_GE(sent.size(), 2u);
        sent.resize(sent.size() >= 2 ? sent.size() - 2 : 0);
        EXPECT_EQ(sent, c.opcodes);
    }
}

TEST_F(LogicalDriveAcceleration, AFailedStepIsTheOperationsFailure)
{
    // Invalid field in the parameter list: a sense the retry rule does not
    // repeat. A cache that cannot be turned off leaves every drive on its
    // cache; a record that cannot be read is not silently left behind.
    const struct {
        const char* name;
        const char* faults;
        std::vector<std::string> opcodes;
    } cases[] = {
        {"cache write refused", R"([{"opcode": "0xC0", "sense_key": 5, "asc": "0x24", "ascq": 0}])", {"0xC1", "0xC0"}},
        {"record read refused", R"([{"opcode": "0x50", "sense_key": 5, "asc": "0x24", "ascq": 0}])",
         {"0xC1", "0xC0", "0x50"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(log().c_str());
        environment("settings_controller.json", c.faults, {{"KRNVXM_STATE", file("state.json")}});
        EXPECT_EXIT(
            {
                ChildChecks checks;
                StandInTree tree("ATTR_VALUE_ACCELERATION_MODE_INDEPENDENT", true);
                Operations::WriteManageLogicalDriveAcceleration operation;
                setArguments(operation, {{"ATTR_NAME_ACCELERATION_MODE", "ATTR_VALUE_ACCELERATION_MODE_ACCELERATED_IO_PATH"}});
                const Core::OperationReturn result = operation.visit(dynamic_cast<Schema::Array&>(*tree.array));
                checks.expect(!result.isSuccess(), "a failure is reported");
                checks.finish();
            },
            ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(bmicOpcodes(), c.opcodes);
    }
}

TEST(LogicalDriveAccelerationFilter, OnlySolidStateDataArraysOnABypassController)
{
    struct Row {
        const char* name;
        void (*change)(StandInTree&);
        const char* reason;
    };
    const Row rows[] = {
        {"solid-state data array", [](StandInTree&) {}, ""},
        {"initialising logical drive",
         [](StandInTree& t) {
             publish(t.array, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
                     "ATTR_VALUE_STATUS_HAS_INITIALIZING_LOGICAL_DRIVE");
         },
         ""},
        {"spinning drives", [](StandInTree& t) { publish(t.array, "ATTR_NAME_INTERFACE", "ATTR_VALUE_INTERFACE_SAS"); },
         "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE"},
        {"controller without the bypass",
         [](StandInTree& t) {
             publishPrivate(t.controller, "ATTR_NAME_IO_BYPASS_SUPPORTED", "ATTR_VALUE_IO_BYPASS_SUPPORTED_FALSE");
         },
         "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE"},
        {"failed array",
         [](StandInTree& t) {
             publish(t.array, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS, "ATTR_VALUE_STATUS_FAILED");
         },
         "ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StandInTree tree("ATTR_VALUE_ACCELERATION_MODE_INDEPENDENT", true);
        row.change(tree);
        Operations::WriteManageLogicalDriveAcceleration operation;
        const Core::FilterReturn result = operation.pFilterImpl()->apply(tree.array);
        EXPECT_EQ(std::string(result.getValueString("ATTR_NAME_UNAVAILABLE_REASON").c_str()), row.reason);
    }
}

// ------------------------------------------------------------- SSD caching

struct CachingRow {
    const char* name;
    Arguments arguments;
    const char* faults;
    const char* status;
    const char* settings;  // the cache's parameters afterwards; empty: never sent
};

[[noreturn]] void runCaching(const CachingRow& row)
{
    ChildChecks checks;
    StandInTree tree("ATTR_VALUE_ACCELERATION_MODE_INDEPENDENT", false);
    Operations::WriteManageSSDCaching operation;
    setArguments(operation, row.arguments);
    const Core::OperationReturn result = operation.visit(dynamic_cast<Schema::LogicalDrive&>(*tree.drive));
    checks.expect(text(result, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS) == row.status,
                  std::string("status ") + text(result, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS));
    checks.finish();
}

class SSDCaching : public StandInSettings {};

TEST_F(SSDCaching, TheCacheTakesTheArgumentsAndKeepsTheLimitsNotNamed)
{
    // Logical drive 3 is the primary of cache drive 0, write-back (3), with
    // limits of 16 writes and 32 reads; 0xC0 sub-operation 5 replaces the
    // cache's parameters.
    const CachingRow rows[] = {
        {"policy only", {{"ATTR_NAME_CACHE_WRITE_POLICY", "ATTR_VALUE_CACHE_WRITE_POLICY_WRITETHROUGH"}}, "",
         "ATTR_VALUE_STATUS_SUCCESS",
         R"("bCachingAlgorithm":1,"bWritePolicy":2,"wPrimaryLUN":3,"dwCacheLineSizeBlocks":128,"bMaxWriteCommands":16,"bMaxReadCommands":32)"},
        {"read limit at its top", {{"ATTR_NAME_MAX_LU_READ_COMMANDS", "64"}}, "", "ATTR_VALUE_STATUS_SUCCESS",
         R"("bCachingAlgorithm":1,"bWritePolicy":3,"wPrimaryLUN":3,"dwCacheLineSizeBlocks":128,"bMaxWriteCommands":16,"bMaxReadCommands":64)"},
        {"read limit beyond it", {{"ATTR_NAME_MAX_LU_READ_COMMANDS", "65"}}, "", "ATTR_VALUE_STATUS_ARGUMENT_INVALID", ""},
        {"unknown policy", {{"ATTR_NAME_CACHE_WRITE_POLICY", "ATTR_VALUE_CACHE_WRITE_POLICY_UNKNOWN"}}, "",
         "ATTR_VALUE_STATUS_ARGUMENT_INVALID", ""},
        {"record read refused", {}, R"([{"opcode": "0x50", "sense_key": 5, "asc": "0x24", "ascq": 0}])",
         "ATTR_VALUE_STATUS_FAILED", ""},
    };
    for (const CachingRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::string fixture = StandInTest::readFile(editedFixture(
            file("fixture.json"), "\"label\": \"scratch\",",
            "\"label\": \"scratch\", \"logical_drive_config\": {\"bLUCacheBits\": 2, \"wLUCacheOtherUnitNumber\": 0, "
            "\"bLUCacheCachingAlgorithm\": 1, \"bLUCacheWritePolicy\": 3, \"dwCacheLineSizeBlocks\": 128, "
            "\"bLUMaxWriteCmds\": 16, \"bLUMaxReadCmds\": 32},"));
        const std::string anchor = "\"id\": \"slot3\",";
        fixture.replace(fixture.find(anchor), anchor.size(), anchor + " \"lu_caches\": {\"0\": {\"settings\": {}}},");
        StandInTest::writeFile(file("fixture.json"), fixture);
        ::unlink(file("state.json").c_str());
        ::unlink(log().c_str());
        environment("settings_controller.json", row.faults, {{"KRNVXM_STATE", file("state.json")}});
        setenv("KRNVXM_FIXTURE", file("fixture.json").c_str(), 1);
        EXPECT_CHILD_PASSES(runCaching(row));
        const std::vector<std::string> sent = bmicOpcodes();
        if (*row.settings == '\0') {
            EXPECT_EQ(std::count(sent.begin(), sent.end(), "0xC0"), 0);
            continue;
        }
        EXPECT_EQ(sent, (std::vector<std::string>{"0x50", "0xC0"}));
        EXPECT_NE(compact(file("state.json")).find(std::string(R"("lu_caches":{"0":{"settings":{"wValidDataLength":0,"bVersion":0,)") +
                                                   row.settings + R"(,"bWarmDepth":0}}})"),
                  std::string::npos)
            << compact(file("state.json"));
    }
}

TEST(SSDCachingOffer, OnlyWithTheDebugSwitchAndOnlyOnAPrimary)
{
    StandInTree tree("ATTR_VALUE_ACCELERATION_MODE_INDEPENDENT", false);
    Operations::WriteManageSSDCaching operation;
    const auto reason = [&] {
        return std::string(operation.pFilterImpl()->apply(tree.drive).getValueString("ATTR_NAME_UNAVAILABLE_REASON").c_str());
    };
    EXPECT_EQ(reason(), "ATTR_VALUE_UNAVAILABLE_REASON_NOT_SUPPORTED");
    Switches::m_EnableAcousticDebug = true;
    EXPECT_EQ(reason(), "ATTR_VALUE_UNAVAILABLE_REASON_NOT_A_CACHING_VOLUME");
    publish(tree.drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
            Interface::StorageMod::LogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_PRIMARY_LUN);
    EXPECT_EQ(reason(), "");
    // A RAID 0 primary is offered the unsafe write-back, not the safe one.
    publish(tree.drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID,
            Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_0);
    const auto root = operation.buildCapabilities(tree.drive);
    std::vector<std::string> policies;
    const auto policy = *root->childrenBegin();
    for (auto child = policy->childrenBegin(); child != policy->childrenEnd(); ++child)
        policies.push_back((*child)->getValueString("ATTR_NAME_CACHE_WRITE_POLICY").c_str());
    Switches::m_EnableAcousticDebug = false;
    EXPECT_EQ(policies, (std::vector<std::string>{"ATTR_VALUE_CACHE_WRITE_POLICY_WRITEBACKUNSAFE",
                                                  "ATTR_VALUE_CACHE_WRITE_POLICY_READONLY",
                                                  "ATTR_VALUE_CACHE_WRITE_POLICY_WRITETHROUGH",
                                                  "ATTR_VALUE_CACHE_WRITE_POLICY_WRITETHROUGHNOLOAD"}));
}

// --------------------------------------------- boot controller and device

// The ROM variable writes the stand-in logged: "<variable> <bytes>".
class BootOrderRun : public StandInRun {
protected:
    std::vector<std::string> romWrites() const
    {
        std::vector<std::string> writes;
        for (auto line : logged("control"))
            if (line["code"] == "0x8003" && line["dir"] == "out")
                writes.push_back(line["variable"] + " " + line["dlen"]);
        return writes;
    }
};

struct BootControllerRow {
    const char* name;
    const char* slot;
    const char* id;
    const char* bus;  // null: not published
    const char* status;
    const char* argument;
};

[[noreturn]] void runBootController(const BootControllerRow& row)
{
    ChildChecks checks;
    checks.expect(VexmarLibrary::load() == 0, "load");
    LibraryRomVariables rom;
    Common::setRomVariableStore(&rom);
    const Ptr top = root();
    const Ptr controller = attach(top, SchemaTree::controller("slot"));
    publish(controller, "ATTR_NAME_SLOT", row.slot);
    publish(controller, "ATTR_NAME_SUBSYSTEM_ID", row.id);
    if (row.bus != nullptr) {
        publish(controller, "ATTR_NAME_PCI_BUS", row.bus);
        publish(controller, "ATTR_NAME_PCI_FUNCTION", "1");
    }
    Operations::WriteSetBootController operation;
    const Core::OperationReturn result = operation.visit(dynamic_cast<Schema::ArrayController&>(*controller));
    checks.expect(text(result, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS) == row.status,
                  "status " + text(result, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS));
    checks.expect(text(result, "ATTR_NAME_ARGUMENT_NAME") == row.argument, "argument name");
    Common::setRomVariableStore(nullptr);
    checks.finish();
}

TEST_F(BootOrderRun, AControllerMovesToTheFrontOfTheBootRecords)
{
    // The fixture's one record: subsystem id 0x15900103 (361758979), slot 3,
    // bus 5, function 0, valid.
    const std::string first = "1590010303050001";
    std::string full;  // 32 records of other controllers
    for (int i = 0; i < 32; ++i)
        full += "0000000" + std::to_string(i % 10) + "0" + std::to_string(i % 10) + "000001";
    const struct {
        BootControllerRow row;
        std::string records;              // KRHORD before
        std::vector<std::string> writes;  // the variable writes and their lengths
        std::string after;                // KRHORD after; empty: as before
    } cases[] = {
        {{"already first", "3", "361758979", "5", "ATTR_VALUE_STATUS_SUCCESS", ""}, first, {}, ""},
        // 0x15900104 in slot 4, bus 6, function 1: appended as the second
        // record (16 bytes written), then moved to the front.
        {{"added, then first", "4", "361758980", "6", "ATTR_VALUE_STATUS_SUCCESS", ""},
         first,
         {"KRHORD 16", "KRHORD 16"},
         "1590010404060101" + first},
        {{"not in the records, no bus", "4", "361758980", nullptr, "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE", ""},
         first, {}, ""},
        {{"slot unknown", "ATTR_VALUE_SLOT_UNKNOWN", "361758979", "5", "ATTR_VALUE_STATUS_ARGUMENT_INVALID",
          "ATTR_NAME_SLOT"},
         first, {}, ""},
        {{"full records", "4", "361758980", "6", "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_ADD_FAILED", ""}, full, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row.name);
        std::string fixture = StandInTest::readFile(StandInTest::fixturePath("settings_controller.json"));
        const auto at = fixture.find("\"KRHORD\": \"") + 11;
        fixture.replace(at, fixture.find('"', at) - at, c.records);
        StandInTest::writeFile(file("fixture.json"), fixture);
        ::unlink(file("state.json").c_str());
        ::unlink(log().c_str());
        environment("settings_controller.json", "", {{"KRNVXM_STATE", file("state.json")}});
        setenv("KRNVXM_FIXTURE", file("fixture.json").c_str(), 1);
        EXPECT_CHILD_PASSES(runBootController(c.row));
        EXPECT_EQ(romWrites(), c.writes);
        if (!c.after.empty()) {
            EXPECT_NE(compact(file("state.json")).find("\"KRHORD\":\"" + c.after + "\""), std::string::npos)
                << compact(file("state.json"));
        }
    }
}

struct BootDeviceRow {
    const char* name;
    bool image;
    Arguments arguments;
    const char* status;
};

[[noreturn]] void runBootDevice(const BootDeviceRow& row, const std::string& image)
{
    ChildChecks checks;
    checks.expect(VexmarLibrary::load() == 0, "load");
    LibraryRomVariables rom;
    Common::setRomVariableStore(&rom);
    Common::setPhysicalMemoryPath(image.c_str());
    const Ptr top = root();
    Operations::WriteSetBootDevice operation;
    if (row.image) {
        // The capability lists the order as it stands, the first current.
        const auto order = *operation.buildCapabilities(top)->childrenBegin();
        std::string names;
        for (auto child = order->childrenBegin(); child != order->childrenEnd(); ++child)
            names += std::string((*child)->getValueString("ATTR_NAME_BOOT_DEVICE_ORDER").c_str()) +
                     ((*child)->hasAttribute("ATTR_NAME_CURRENT_VALUE") ? "*" : "") + " ";
        checks.expect(names == "ATTR_VALUE_BOOT_DEVICE_ORDER_CDROM* ATTR_VALUE_BOOT_DEVICE_ORDER_HD "
                               "ATTR_VALUE_BOOT_DEVICE_ORDER_USB ATTR_VALUE_BOOT_DEVICE_ORDER_PXE ",
                      "offered " + names);
    }
    setArguments(operation, row.arguments);
    const Core::OperationReturn result = operation.visit(dynamic_cast<Schema::ModRoot&>(*top));
    checks.expect(text(result, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS) == row.status,
                  "status " + text(result, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS));
    Common::setRomVariableStore(nullptr);
    Common::setPhysicalMemoryPath(nullptr);
    checks.finish();
}

TEST_F(BootOrderRun, ABootDeviceMovesToTheFrontOfTheOrder)
{
    // The fixture's order 00 01 02 03 names the table's CD-ROM, hard disk,
    // USB device and network boot.
    const struct {
        BootDeviceRow row;
        std::vector<std::string> writes;
        std::string after;
    } cases[] = {
        {{"hard disk first", true, {{"ATTR_NAME_BOOT_DEVICE_ORDER", "ATTR_VALUE_BOOT_DEVICE_ORDER_HD"}},
          "ATTR_VALUE_STATUS_SUCCESS"},
         {"KRHIPL 16"},
         "01000203FFFFFFFFFFFFFFFFFFFFFFFF"},
        {{"name in other letters", true, {{"ATTR_NAME_BOOT_DEVICE_ORDER", "ATTR_VALUE_BOOT_DEVICE_ORDER_hd"}},
          "ATTR_VALUE_STATUS_FAILURE"},
         {}, ""},
        {{"no argument", true, {}, "ATTR_VALUE_STATUS_ARGUMENT_MISSING"}, {}, ""},
        {{"no boot-device table", false, {{"ATTR_NAME_BOOT_DEVICE_ORDER", "ATTR_VALUE_BOOT_DEVICE_ORDER_HD"}},
          "ATTR_VALUE_STATUS_FAILURE"},
         {}, ""},
    };
    BootDeviceImage::write(file("memory.img"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row.name);
        ::unlink(file("state.json").c_str());
        ::unlink(log().c_str());
        environment("settings_controller.json", "", {{"KRNVXM_STATE", file("state.json")}});
        EXPECT_CHILD_PASSES(runBootDevice(c.row, c.row.image ? file("memory.img") : file("no-such-memory")));
        EXPECT_EQ(romWrites(), c.writes);
        if (!c.after.empty()) {
            EXPECT_NE(compact(file("state.json")).find("\"KRHIPL\":\"" + c.after + "\""), std::string::npos)
                << compact(file("state.json"));
        }
    }
}

TEST(BootOrderOffer, NeitherWithoutRomVariablesNorTheBootDeviceWithoutTheExperimentalSwitch)
{
    struct Supported : Common::RomVariableStore {
        bool supportsVariables() override { return true; }
        Common::RomStatus read(const char*, void*, size_t) override { return Common::RomStatus::Success; }
        Common::RomStatus write(const char*, const void*, size_t) override { return Common::RomStatus::Failed; }
    } store;
    const Ptr top = root();
    const Ptr controller = attach(top, SchemaTree::controller("slot"));
    publish(controller, "ATTR_NAME_SLOT", "3");
    const auto reason = [](const Core::DeviceOperation& operation, const Ptr& device) {
        return std::string(operation.pFilterImpl()->apply(device).getValueString("ATTR_NAME_UNAVAILABLE_REASON").c_str());
    };
    Operations::WriteSetBootController bootController;
    Operations::WriteSetBootDevice bootDevice;
    EXPECT_EQ(reason(bootController, controller), "ATTR_VALUE_UNAVAILABLE_REASON_NOT_SUPPORTED");
    EXPECT_EQ(reason(bootDevice, top), "ATTR_VALUE_UNAVAILABLE_REASON_NOT_SUPPORTED");
    // Without the variables nothing is changed, and the results say why.
    EXPECT_EQ(text(bootController.visit(dynamic_cast<Schema::ArrayController&>(*controller)),
                   Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS),
              "ATTR_VALUE_STATUS_NOT_SUPPORTED");
    EXPECT_EQ(text(bootDevice.visit(dynamic_cast<Schema::ModRoot&>(*top)),
                   Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS),
              "ATTR_VALUE_STATUS_NOT_SUPPORTED");
    Common::setRomVariableStore(&store);
    EXPECT_EQ(reason(bootController, controller), "");
    EXPECT_EQ(reason(bootDevice, top), "ATTR_VALUE_UNAVAILABLE_REASON_NOT_SUPPORTED");
    publish(controller, Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION, "ATTR_VALUE_LOCATION_REMOTE");
    EXPECT_EQ(reason(bootController, controller), "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE");
    Switches::m_EnableExperimental = true;
    EXPECT_EQ(reason(bootDevice, top), "");
    Switches::m_EnableExperimental = false;
    Common::setRomVariableStore(nullptr);
}

// ------------------------------------------------------ configuration lock

// A storage system whose commands reach the stand-in's slot 3 controller,
// which answers the lock as any controller does. Each step: the operation,
// then the lock state it leaves and whether an unlock is then offered.
[[noreturn]] void runLockSteps(const std::vector<std::pair<bool, std::string>>& steps)
{
    ChildChecks checks;
    Schema::StorageSystem::ControllerPath path;
    path.handle = StandInHandles::controller();
    path.active = 1;
    const Ptr top = root();
    const Ptr box = attach(top, Ptr(new Schema::StorageSystem(path, 32, 128, "SGV2040X17Q", "VAULT", "ATTR_VALUE_BUS_TYPE_SAS")));
    Operations::WriteLockStorageSystem lock;
    Operations::WriteUnlockStorageSystem unlock;
    for (const auto& [take, state] : steps) {
        Core::DeviceOperation& operation = take ? static_cast<Core::DeviceOperation&>(lock) : unlock;
        const Core::OperationReturn result = dynamic_cast<Schema::VisitorStorageSystem&>(operation).visit(
            dynamic_cast<Schema::StorageSystem&>(*box));
        checks.expect(result.isSuccess(), "the lock command");
        checks.expect(
            std::string(box->getValueString(Interface::ConfigMod::StorageSystem::ATTR_NAME_LOCK_STATE).c_str()) ==
                state,
            "after " + std::string(take ? "lock" : "unlock") + ": " +
                box->getValueString(Interface::ConfigMod::StorageSystem::ATTR_NAME_LOCK_STATE).c_str());
    }
    checks.expect(unlock.pFilterImpl()->apply(box).isAvailable() == (steps.back().second == "ATTR_VALUE_LOCK_STATE_LOCKED_BY_THIS"),
                  "unlock offered only while this host holds the lock");
    checks.finish();
}

class ConfigurationLockRun : public StandInRun {};

TEST_F(ConfigurationLockRun, TheLockStateFollowsTheControllersAnswers)
{
    const char* const THIS = "ATTR_VALUE_LOCK_STATE_LOCKED_BY_THIS";
    const struct {
        const char* name;
        const char* owner;  // the fixture's holder; empty: free
        std::vector<std::pair<bool, std::string>> steps;
        const char* ownerAfter;
    } cases[] = {
        // Granted (1), held already (8), released (1).
        {"this host takes, takes again and releases", "",
         {{true, THIS}, {true, THIS}, {false, "ATTR_VALUE_LOCK_STATE_LOCKED_BY_NONE"}}, ""},
        {"this host keeps it", "", {{true, THIS}}, "\"configuration_lock_owner\":\"this\""},
        // Held by another host (4).
        {"another host holds it", "other", {{true, "ATTR_VALUE_LOCK_STATE_LOCKED_BY_OTHER"}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string fixture = StandInTest::readFile(StandInTest::fixturePath("settings_controller.json"));
        if (*c.owner != '\0') {
            const std::string anchor = "\"id\": \"slot3\",";
            fixture.replace(fixture.find(anchor), anchor.size(),
                            anchor + " \"configuration_lock_owner\": \"" + c.owner + "\",");
        }
        StandInTest::writeFile(file("fixture.json"), fixture);
        ::unlink(file("state.json").c_str());
        environment("settings_controller.json", "", {{"KRNVXM_STATE", file("state.json")}});
        setenv("KRNVXM_FIXTURE", file("fixture.json").c_str(), 1);
        EXPECT_CHILD_PASSES(runLockSteps(c.steps));
        const std::string state = compact(file("state.json"));
        if (*c.ownerAfter != '\0') {
            EXPECT_NE(state.find(c.ownerAfter), std::string::npos) << state;
        } else {
            EXPECT_EQ(state.find("\"configuration_lock_owner\":\"this\""), std::string::npos) << state;
        }
    }
}

}  // namespace

}  // namespace boot_and_caching_settings_test
