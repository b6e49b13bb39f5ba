// The spare set and rebuild mode of an existing array, and the controller
// section's SSP state and path mode.
#include <gtest/gtest.h>

#include "actioneers/actioneer.h"
#include "actioneers/tests/harness.h"

namespace array_spares_test {

namespace {

using Harness::World;

const std::string SPARES = "OPERATION_WRITE_MANAGE_SPARE_DRIVE";

class StepActioneer : public CActioneer {
public:
    explicit StepActioneer(CError* error) : CActioneer(error) {}
    void run() override {}
};

TEST(ArraySparesTest, SpareLists)
{
    struct Row {
        const char* name;
        std::vector<unsigned> spares;  // of array A, before
        std::string spareList;
        std::string mode;
        std::vector<std::string> performs;
        std::vector<std::string> entries;
        bool result;
    };
    const std::string send = SPARES + " AC:1,A:0";
    const Row rows[] = {
        {"NoSparesNothingToDo", {}, "NO", "", {}, {}, true},
        {"NoRemovesTheSpares", {2}, "NO", "", {send}, {}, true},
        {"ModeChangeOnly", {}, "NO", "ATTR_VALUE_SPARE_REBUILD_MODE_ROAMING",
         {send + " ATTR_NAME_SPARE_REBUILD_MODE=ATTR_VALUE_SPARE_REBUILD_MODE_ROAMING/8"}, {}, true},
        {"YesKeepsTheFirstSpare", {2, 3}, "YES", "", {send + " ATTR_NAME_UNIQUE_ID=AC:1,PD:2/8"}, {}, true},
        {"CountKeepsCurrentThenTakesUnassigned", {3}, "2", "",
         {send + " ATTR_NAME_UNIQUE_ID=AC:1,PD:3/8 ATTR_NAME_UNIQUE_ID=AC:1,PD:2/8"}, {}, true},
        {"ZeroIsNoValidSet", {}, "0", "", {}, {"ERROR: (2833) Invalid Spare, Drive ID: \"\" is invalid: this controller names a drive port:box:bay, and a list separates drives with \",\""}, false},
        {"MoreThanThereAre", {}, "5", "", {}, {"ERROR: (2877) Array: A, OnlineSpare= 5: only 2 drives can be spares"}, false},
        {"ListedDataDrive", {}, "1I:1:1", "", {}, {"ERROR: (2833) Invalid Spare \"1I:1:1\", Drive \"1I:1:1\" is a data drive of this array"}, false},
        {"ListedUnknownDrive", {}, "1I:1:9", "", {}, {"ERROR: (2833) Invalid Spare, Drive \"1I:1:9\" is not valid"},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        world.controllers = {Harness::localController("1", "1", 4)};
        world.controllers[0].arrays.push_back({0, {0, 1}, row.spares, "", {}, {}});
        Harness::Script script({"Controller= Slot 1"});
        StepActioneer actioneer(script.errors.get());
        EXPECT_EQ(actioneer.setArraySpares(world.device("AC:1,A:0"), "", row.spareList, row.mode), row.result);
        EXPECT_EQ(world.log, row.performs);
        EXPECT_EQ(script.entries(), row.entries);
    }
}

TEST(ArraySparesTest, UnavailableSpareOperationGivesItsReason)
{
    World world;
    world.controllers = {Harness::localController("1", "1", 3)};
    world.controllers[0].arrays.push_back({0, {0}, {}, "", {}, {}});
    world.on(SPARES).unavailable = true;
    world.on(SPARES).unavailableReason = "ATTR_VALUE_UNAVAILABLE_REASON_ASSIGNABLE_SPARES_NOT_AVAILABLE";
    Harness::Script script({"Controller= Slot 1"});
    StepActioneer actioneer(script.errors.get());
    EXPECT_FALSE(actioneer.setArraySpares(world.device("AC:1,A:0"), "", "1", ""));
    EXPECT_EQ(script.entries(), (std::vector<std::string>{"ERROR: (2831) Cannot change Array Spare. There are no disks "
                                                          "available to assign as spares, or no disks of the "
                                                          "appropriate type."}));
    EXPECT_TRUE(world.log.empty());
}

TEST(SspAndPathModeTest, ControllerSectionState)
{
    struct Row {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> performs;
        bool result;
        bool sspEnabled;
        bool automaticPath;
    };
    const std::string mode = "OPERATION_WRITE_SET_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE SS:BOX1 "
                             "ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE=";
    const Row rows[] = {
        {"Nothing", {}, {}, true, false, true},
        {"SspOn", {"SSPState= Enable"},
         {"OPERATION_WRITE_MANAGE_SSP_STATE SS:BOX1 ATTR_NAME_SSP_STATE=ATTR_VALUE_SSP_STATE_ENABLED/8"}, true, true,
         true},
        {"ManualPaths", {"PreferredPathMode= Manual"}, {mode + "ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_EXPLICIT/8"},
         true, false, false},
    };
    const std::string refused = "OPERATION_WRITE_SET_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        Harness::StorageSystem system;
        system.serial = "BOX1";
        system.attributes["ATTR_NAME_NODE_NAME"] = "500";
        system.attributes["ATTR_NAME_SSP_STATE"] = "ATTR_VALUE_SSP_STATE_DISABLED";
        Harness::Controller controller = Harness::localController("1", "1");
        controller.arrays.push_back({0, {}, {}, "", {{0, "V", {}, {}}}, {}});
        system.controllers.push_back(controller);
        world.systems.push_back(system);
        std::vector<std::string> lines = {"Controller= WWN 500"};
        lines.insert(lines.end(), row.lines.begin(), row.lines.end());
        Harness::Script script(lines);
        StepActioneer actioneer(script.errors.get());
        actioneer.init(world.controllerModels(), script.table(), false);
        ScriptControllerSection* section = actioneer.controllerSections().at(0).get();
        bool sspEnabled = true;
        bool automaticPath = false;
        CActioneer::getSspAndPathModeFlags(section, sspEnabled, automaticPath);
        EXPECT_EQ(sspEnabled, row.sspEnabled);
        EXPECT_EQ(automaticPath, row.automaticPath);
        EXPECT_EQ(actioneer.applySspStateAndPathMode(section), row.result);
        EXPECT_EQ(world.log, row.performs);
        EXPECT_EQ(script.entries(), std::vector<std::string>{});
    }

    // A refused path mode stops with an entry of its own.
    World world;
    Harness::StorageSystem system;
    system.serial = "BOX1";
    system.attributes["ATTR_NAME_NODE_NAME"] = "500";
    system.controllers.push_back(Harness::localController("1", "1"));
    world.systems.push_back(system);
    world.on(refused).status = "ATTR_VALUE_STATUS_FAILURE";
    Harness::Script script({"Controller= WWN 500", "PreferredPathMode= Auto"});
    StepActioneer actioneer(script.errors.get());
    actioneer.init(world.controllerModels(), script.table(), false);
    EXPECT_FALSE(actioneer.applySspStateAndPathMode(actioneer.controllerSections().at(0).get()));
    EXPECT_EQ(script.entries(),
              (std::vector<std::string>{"ERROR: (2861) Controller does not support redundancy settings, Command "
                                        "\"PreferredPathMode= Auto\" "
                                        "Failed"}));
}

}  // namespace

}  // namespace array_spares_test
