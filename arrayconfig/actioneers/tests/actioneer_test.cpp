// The framework: matching the script's controller sections, the maintenance
// step (clear configuration, firmware flash) and the splitting into
// sub-sections.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "actioneers/actioneer.h"
#include "actioneers/tests/harness.h"

namespace actioneer_test {

namespace {

using Harness::localController;
using Harness::Script;
using Harness::World;

const std::string CLEAR = "OPERATION_WRITE_CLEAR_CONFIGURATION";
const std::string FLASH = "OPERATION_WRITE_FLASH_ARRAY_CONTROLLER_FIRMWARE";

// Runs only init and the steps the test names.
class StepActioneer : public CActioneer {
public:
    explicit StepActioneer(CError* error) : CActioneer(error) {}
    void run() override {}
};

struct MatchRow {
    const char* name;
    std::vector<std::string> script;
    // Per matched record, the slot of its controller and the first line of
    // its section.
    std::vector<std::pair<std::string, int>> records;
    std::vector<std::string> entries;
};

TEST(ActioneerMatchTest, SectionsAreMatchedToControllersInOrder)
{
    const MatchRow rows[] = {
        {"All", {"Controller= All", "ReadCache= 50"}, {{"SLOT 1", 1}, {"SLOT 2", 1}}, {}},
        {"AllMixed",
         {"Controller= All", "Controller= Slot 1"},
         {},
         {"ERROR: (2819) Invalid Controller \"Controller=ALL\" cannot be mixed with specific controllers."}},
        {"FirstAndRepeated",
         {"Controller= First", "Controller= slot 2", "Controller= Slot 1"},
         {{"SLOT 1", 1}, {"SLOT 2", 2}, {"SLOT 1", 3}},
         {}},
        {"Unknown", {"Controller= Slot 9", "Controller= Slot 2"}, {{"SLOT 2", 2}}, {"ERROR: (2819) Invalid Controller \"SLOT 9\""}},
        {"EmptyIdentifier", {"Controller=", "Controller= Slot 2"}, {{"SLOT 2", 2}}, {"ERROR: (2819) Invalid Controller \"\""}},
        {"CommandsBeforeAnyController", {"ReadCache= 50", "Controller= Slot 2"}, {{"SLOT 2", 2}},
         {"ERROR: (2819) Invalid Controller \"\""}},
    };
    for (const MatchRow& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        world.controllers = {localController("1", "1"), localController("2", "2")};
        Script script(row.script);
        StepActioneer actioneer(script.errors.get());
        actioneer.init(world.controllerModels(), script.table(), false);
        std::vector<std::pair<std::string, int>> records;
        for (const auto& record : actioneer.controllerSections())
            records.emplace_back(record->controller->m_id, record->commands->front()->lineNumber);
        EXPECT_EQ(records, row.records);
        EXPECT_EQ(script.entries(), row.entries);
    }
}

TEST(ActioneerMatchTest, NoControllersAndNewerConfigurationsStopTheRun)
{
    {
        World world;
        Script script({"Controller= All"});
        Harness::apply<StepActioneer>(world, script);
        EXPECT_EQ(script.entries(), (std::vector<std::string>{"ERROR: (2821) No controllers detected"}));
    }
    World world;
    world.controllers = {localController("1", "1")};
    world.controllers[0].attributes["ATTR_NAME_CONTROLLER_STATE"] =
        "ATTR_VALUE_CONTROLLER_STATE_NEED_UPDATED_STORAGEMOD_VERSION";
    Script script({"Controller= Slot 1"});
    StepActioneer actioneer(script.errors.get());
    actioneer.init(world.controllerModels(), script.table(), false);
    EXPECT_EQ(actioneer.controllerSections().size(), 1u);
    ASSERT_EQ(script.entries().size(), 1u);
    EXPECT_EQ(script.entries()[0].substr(0, 12), "ERROR: (3033");
    EXPECT_NE(script.entries()[0].find(" Controller: \"SLOT 1\""), std::string::npos);
}

struct MaintenanceRow {
    const char* name;
    std::function<void(World&)> prepare;
    std::vector<std::string> performs;
    std::vector<std::string> entries;
    bool result;
};

TEST(ActioneerMaintenanceTest, ClearConfiguration)
{
    const std::string failed = "ATTR_VALUE_STATUS_FAILURE";
    const MaintenanceRow rows[] = {
        {"Cleared", [](World&) {}, {CLEAR + " AC:1 " + CLEAR + "=/8"}, {}, true},
        {"FailsWithReason",
         [&](World& w) {
             w.on(CLEAR).status = failed;
             w.on(CLEAR).failureReason = "ATTR_VALUE_OPERATION_FAILURE_REASON_BUSY";
         },
         {CLEAR + " AC:1 " + CLEAR + "=/8"},
         {"ERROR: (3002) Command Failed, Unable to clear the configuration: "
          "ATTR_VALUE_OPERATION_FAILURE_REASON_BUSY."},
         false},
        {"FailsWithoutReason", [&](World& w) { w.on(CLEAR).status = failed; }, {CLEAR + " AC:1 " + CLEAR + "=/8"},
         {"ERROR: (3002) Command Failed, Unable to clear the configuration."}, false},
        {"NotConfigured",
         [](World& w) {
             w.on(CLEAR).unavailable = true;
             w.on(CLEAR).unavailableReason = "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_CONFIGURED";
         },
         {},
         {"Warning: (4001) Clear configuration command warning - configuration is already cleared"},
         true},
        {"DrivesInUse",
         [](World& w) {
             w.on(CLEAR).unavailable = true;
             w.on(CLEAR).unavailableReason = "ATTR_VALUE_UNAVAILABLE_REASON_NOT_ALL_LOGICAL_DRIVES_DELETEABLE";
         },
         {},
         {"ERROR: (3036) Cannot delete Logical Drive, one or more logical drives are in use by the Operating System."},
         false},
        {"OtherReason",
         [](World& w) {
             w.on(CLEAR).unavailable = true;
             w.on(CLEAR).unavailableReason = "ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_TRANSFORMING";
         },
         {},
         {"ERROR: (3001) Invalid Command, Unable to clear the configuration."},
         false},
        {"NotOffered", [](World& w) { w.on(CLEAR).exists = false; }, {},
         {"ERROR: (3001) Invalid Command, Unable to clear the configuration."}, false},
    };
    for (const MaintenanceRow& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        world.controllers = {localController("1", "1", 2)};
        world.controllers[0].arrays.push_back({0, {0}, {}, "", {}, {}});
        row.prepare(world);
        Script script({"Controller= Slot 1", "ClearConfigurationWithDataLoss= Yes"});
        StepActioneer actioneer(script.errors.get());
        actioneer.init(world.controllerModels(), script.table(), false);
        EXPECT_EQ(actioneer.applyControllerMaintenance(actioneer.controllerSections()[0].get()), row.result);
        EXPECT_EQ(world.log, row.performs);
        EXPECT_EQ(script.entries(), row.entries);
        // The controller is read again after a clear, successful or not.
        EXPECT_EQ(world.device("AC:1,A:0") ? 1 : 0, row.performs.empty() || !row.result ? 1 : 0);
    }
}

TEST(ActioneerMaintenanceTest, ClearWithNoOrWithoutControllerLineDoesNothing)
{
    World world;
    world.controllers = {localController("1", "1")};
    Script script({"ClearConfigurationWithDataLoss= Yes", "Controller= Slot 1", "ClearConfigurationWithDataLoss= No"});
    StepActioneer actioneer(script.errors.get());
    actioneer.init(world.controllerModels(), script.table(), false);
    // The first line formed a section of its own, without a controller.
    EXPECT_EQ(script.entries(), (std::vector<std::string>{"ERROR: (2819) Invalid Controller \"\""}));
    ASSERT_EQ(actioneer.controllerSections().size(), 1u);
    EXPECT_TRUE(actioneer.applyControllerMaintenance(actioneer.controllerSections()[0].get()));
    EXPECT_TRUE(world.log.empty());
}

TEST(ActioneerMaintenanceTest, FirmwareFlash)
{
    struct Row {
        const char* name;
        const char* fileLine;  // the FIRMWARE value; "@" stands for the image's path
        std::function<void(World&)> prepare;
        bool sent;
        std::vector<std::string> entries;
        bool result;
    };
    const Row rows[] = {
        {"Flashed", "@", [](World&) {}, true,
         {"Warning: (4005) The system must be rebooted for the firmware flash to complete."}, true},
        {"QuotedName", "\"@\"", [](World&) {}, true,
         {"Warning: (4005) The system must be rebooted for the firmware flash to complete."}, true},
        {"Fails", "@", [](World& w) { w.on(FLASH).status = "ATTR_VALUE_STATUS_FAILURE"; }, true,
         {"ERROR: (3032) Firmware Update Failed, Filename = \"@\", the controller refused it, status: failure"}, false},
        {"Unavailable", "@",
         [](World& w) {
             w.on(FLASH).unavailable = true;
             w.on(FLASH).unavailableReason = "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE";
         },
         false,
         {"ERROR: (3032) Firmware Update Failed Firmware Flash not available because: not applicable to this "
          "device"},
         false},
        {"NotOffered", "@", [](World& w) { w.on(FLASH).exists = false; }, false, {"ERROR: (3032) Firmware Update Failed"},
         false},
        {"MissingFile", "@.missing", [](World&) {}, false,
         {"ERROR: (3031) Invalid or missing Filename for Firmware Update Filename = \"@.missing\" ",
          "ERROR: (3032) Firmware Update Failed, no image was read, so nothing was sent to the controller"},
         false},
        {"TwoQuotesOnly", "\"\"", [](World&) {}, false,
         {"ERROR: (3031) Invalid or missing Filename for Firmware Update Filename = \"\"\"\" ",
          "ERROR: (3032) Firmware Update Failed, no image was read, so nothing was sent to the controller"},
         false},
    };
    const std::string image = "\x01\x02image\x00tail";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        world.controllers = {localController("1", "1")};
        row.prepare(world);
        Script script({"Controller= Slot 1"});
        const std::string path = script.file("image.bin");
        std::ofstream(path, std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));
        std::string value = row.fileLine;
        const size_t at = value.find('@');
        if (at != std::string::npos)
            value.replace(at, 1, path);
        // The value goes in as the reader stores it: raw text, case kept.
        Script flash({"Controller= Slot 1", "Firmware= " + value});
        StepActioneer actioneer(flash.errors.get());
        actioneer.init(world.controllerModels(), flash.table(), false);
        EXPECT_EQ(actioneer.applyControllerMaintenance(actioneer.controllerSections()[0].get()), row.result);
        std::vector<std::string> expected = row.entries;
        for (std::string& entry : expected) {
            const size_t mark = entry.find('@');
            if (mark != std::string::npos)
                entry.replace(mark, 1, path);
        }
        EXPECT_EQ(flash.entries(), expected);
        ASSERT_EQ(world.log.size(), row.sent ? 1u : 0u);
        if (row.sent) {
            // The address is the program's own buffer; only the size is the
            // image's.
            EXPECT_EQ(world.log[0].rfind(FLASH + " AC:1 ATTR_NAME_BUFFER_ADDRESS=", 0), 0u);
            EXPECT_NE(world.log[0].find(" ATTR_NAME_BUFFER_SIZE=" + std::to_string(image.size()) + "/8"),
                      std::string::npos);
        }
    }
}

// A file beyond any firmware image is not read into memory (sparse here: no
// disk is used).
TEST(ActioneerMaintenanceTest, OversizedFirmwareFileIsRefused)
{
    World world;
    world.controllers = {localController("1", "1")};
    Script folder({"Controller= Slot 1"});
    const std::string path = folder.file("huge.bin");
    std::ofstream(path, std::ios::binary).put('x');
    std::filesystem::resize_file(path, 64ull * 1024 * 1024 + 1);
    Script script({"Controller= Slot 1", "Firmware= " + path});
    StepActioneer actioneer(script.errors.get());
    actioneer.init(world.controllerModels(), script.table(), false);
    EXPECT_FALSE(actioneer.applyControllerMaintenance(actioneer.controllerSections()[0].get()));
    EXPECT_TRUE(world.log.empty());
    EXPECT_EQ(script.entries(),
              (std::vector<std::string>{"ERROR: (3031) Invalid or missing Filename for Firmware Update Filename = \"" +
                                            path + "\" is larger than any firmware image",
                                        "ERROR: (3032) Firmware Update Failed, no image was read, so nothing was sent to the controller"}));
}

TEST(ActioneerSplitTest, CommandsBeforeTheFirstArrayOrLogicalDriveAreOutOfOrder)
{
    World world;
    world.controllers = {localController("1", "1")};
    Script script({"Controller= Slot 1", "RAID= 5", "Drive= 1I:1:1", "Array= A", "Drive= 1I:1:2", "RAID= 1",
                   "LogicalDrive= 1", "Size= 100", "CachingArray= B", "CachingLogicalDrive= 2"});
    StepActioneer actioneer(script.errors.get());
    actioneer.init(world.controllerModels(), script.table(), false);
    bool ok = true;
    const ScriptSectionList arrays = actioneer.splitArraySections(actioneer.controllerSections()[0].get(), ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(arrays.size(), 2u);
    auto lines = [](const ScriptControllerSection& section) {
        std::vector<int> numbers;
        for (const ScriptCommand* command : *section.commands)
            numbers.push_back(command->lineNumber);
        return numbers;
    };
    EXPECT_EQ(lines(*arrays[0]), (std::vector<int>{4, 5, 6, 7, 8}));
    EXPECT_EQ(lines(*arrays[1]), (std::vector<int>{9, 10}));
    EXPECT_EQ(script.entries(),
              (std::vector<std::string>{"ERROR: (3029) Invalid or out of order Command. Line Number 2, \"RAID= 5\"",
                                        "ERROR: (3029) Invalid or out of order Command. Line Number 3, "
                                        "\"Drive= 1I:1:1\""}));

    bool driveOk = true;
    const ScriptSectionList drives = actioneer.splitLogicalDriveSections(arrays[0].get(), driveOk);
    EXPECT_FALSE(driveOk);
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(lines(*drives[0]), (std::vector<int>{7, 8}));
    EXPECT_EQ(script.entries().back(),
              "ERROR: (3029) Invalid or out of order Command. Line Number 6, \"RAID= 1\"");
}

}  // namespace

}  // namespace actioneer_test
