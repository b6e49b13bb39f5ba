// Selective storage presentation and preferred paths of a logical drive of a
// storage system: the SSP state, the adapters with access, the I/O slot.
#include <gtest/gtest.h>

#include "actioneers/actioneer.h"
#include "actioneers/tests/harness.h"

namespace presentation_test {

namespace {

using Harness::World;

// The operation names serve twice: as keys for world.on(), which makes an operation fail, be
// unavailable or be absent, and as the first word of the expected log lines.
const std::string ACL = "OPERATION_WRITE_MANAGE_SSP_ACL";
const std::string STATE = "OPERATION_WRITE_MANAGE_SSP_STATE";
const std::string PATH = "OPERATION_WRITE_SET_PREFERRED_PATH";
const std::string DRIVE = "SS:BOX1,LD:0";

// The empty run() leaves the tests free to call single steps; what a step reports goes to the
// error object given here.
class StepActioneer : public CActioneer {
public:
    explicit StepActioneer(CError* error) : CActioneer(error) {}
    void run() override {}
};

// A storage system with SSP on, initiators I1 to I3, and logical drive 1 that
// I1 and I2 may see.
void prepareSystem(World& world)
{
    Harness::StorageSystem system;
    system.serial = "BOX1";
    system.attributes["ATTR_NAME_BOX_NAME"] = "Rack 1";
    system.attributes["ATTR_NAME_SSP_STATE"] = "ATTR_VALUE_SSP_STATE_ENABLED";
    // The preferred path test starts from this explicit submode, the one in which a slot is really
    // sent.
    system.attributes["ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE"] =
        "ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_EXPLICIT";
    Harness::Controller controller = Harness::localController("1", "1");
    // One array on drive 0 holds logical drive number 0. Ids use that number (LD:0) while messages
    // count from one, so the same drive appears there as "Logical Drive 1". I3 is known to the
    // system but left out here, which gives the rows an adapter to grant.
    controller.arrays.push_back({0, {0}, {}, "", {{0, "VOLUME0", {"I1", "I2"}, {}}}, {}});
    system.controllers.push_back(controller);
    system.drives = {Harness::driveAt(0, "", "1")};
    system.initiators = {"I1", "I2", "I3"};
    world.systems.push_back(system);
}

// Builds one expected log line. acl({{"I3", 1}}) gives the operation, the drive id and "
// ATTR_NAME_UNIQUE_ID=SS:BOX1,I:I3/1". In the rows a granted adapter carries 1 and a withdrawn one
// 4, and several adapters of one kind share a line.
std::string acl(const std::vector<std::pair<std::string, int>>& entries)
{
    std::string line = ACL + " " + DRIVE;
    for (const auto& entry : entries)
        line += " ATTR_NAME_UNIQUE_ID=SS:BOX1,I:" + entry.first + "/" + std::to_string(entry.second);
    return line;
}

TEST(SspAccessTest, TheListBecomesExactlyTheAdaptersWithAccess)
{
    struct Row {
        const char* name;
        const char* list;
        std::function<void(World&)> prepare;
        std::vector<std::string> performs;
        std::vector<std::string> entries;
        bool result;
    };
    // Against the starting access of I1 and I2, the list "I2, I3" makes I3 new, I1 dropped and I2
    // kept, hence two operations. With "I3, I9" nothing is sent although I3 is valid and comes
    // first, so the whole list is checked before the first grant. When the grant fails, the
    // withdrawal of I1 and I2 must not follow, or the drive would be left without an adapter.
    const Row rows[] = {
        // New adapters are granted before dropped ones lose access; one that
        // keeps its access is not touched.
        {"GrantBeforeWithdraw", "I2, I3", {}, {acl({{"I3", 1}}), acl({{"I1", 4}})}, {}, true},
        {"Unchanged", "I1,I2", {}, {}, {}, true},
        {"Empty", "", {}, {acl({{"I1", 4}, {"I2", 4}})}, {}, true},
        {"UnknownAdapterChangesNothing", "I3, I9", {}, {}, {"ERROR: (2854) Invalid SSP Adapter Id, Adapter ID: \"I9\""},
         false},
        {"SspOff", "I3",
         [](World& w) { w.systems[0].attributes["ATTR_NAME_SSP_STATE"] = "ATTR_VALUE_SSP_STATE_DISABLED"; }, {},
         {"ERROR: (3020) SSP must be enabled in order to perform this operation."}, false},
        {"GrantFails", "I3", [](World& w) { w.on(ACL).status = "ATTR_VALUE_STATUS_FAILURE"; }, {acl({{"I3", 1}})},
         {"ERROR: (2853) Cannot change SSP settings, Logical Drive 1, access not granted to I3: the controller refused "
          "it"},
         false},
        {"NoAccessList", "I3", [](World& w) { w.on(ACL).exists = false; }, {},
         {"ERROR: (2064) Controller does not support SSP"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        prepareSystem(world);
        // Rows without a preparation hold an empty std::function, and calling that would throw.
        if (row.prepare)
            row.prepare(world);
        Harness::Script script({"Controller= Slot 1"});
        StepActioneer actioneer(script.errors.get());
        EXPECT_EQ(actioneer.setSSPAccess(world.device(DRIVE), row.list), row.result);
        // The whole log is compared, so an extra operation or a changed order fails the row as
        // well.
        EXPECT_EQ(world.log, row.performs);
        EXPECT_EQ(script.entries(), row.entries);
    }
}

TEST(SspStateTest, StateChangesOnlyWhenNeeded)
{
    World world;
    prepareSystem(world);
    Harness::Script script({"Controller= Slot 1"});
    StepActioneer actioneer(script.errors.get());
    const Harness::DevicePtr system = world.device("SS:BOX1");
    // The system starts enabled, so this request succeeds without sending anything.
    EXPECT_TRUE(actioneer.setSSPState(system, "ATTR_VALUE_SSP_STATE_ENABLED"));
    EXPECT_TRUE(world.log.empty());
    EXPECT_TRUE(actioneer.setSSPState(system, "ATTR_VALUE_SSP_STATE_DISABLED"));
    EXPECT_EQ(world.log, (std::vector<std::string>{STATE + " SS:BOX1 ATTR_NAME_SSP_STATE=ATTR_VALUE_SSP_STATE_DISABLED/8"}));
    // The state was changed on the storage system but is asked of the logical drive, which is
    // looked up anew after the change.
    EXPECT_FALSE(CActioneer::isSSPEnabled(world.device(DRIVE)));

    // A local controller has no SSP: off already, and it cannot be switched on.
    World local;
    local.controllers = {Harness::localController("1", "1")};
    local.controllers[0].arrays.push_back({0, {}, {}, "", {{0, "V", {}, {}}}, {}});
    EXPECT_TRUE(actioneer.setSSPState(local.device("AC:1"), "ATTR_VALUE_SSP_STATE_DISABLED"));
    EXPECT_FALSE(actioneer.setSSPState(local.device("AC:1"), "ATTR_VALUE_SSP_STATE_ENABLED"));
    // The script is shared by all four calls, so this also shows that the first three reported
    // nothing.
    EXPECT_EQ(script.entries(), (std::vector<std::string>{"ERROR: (2064) Controller does not support SSP"}));
}

TEST(PreferredPathTest, SlotIsSentCountedFromZeroInTheExplicitMode)
{
    World world;
    prepareSystem(world);
    Harness::Script script({"Controller= Slot 1"});
    StepActioneer actioneer(script.errors.get());
    // Slots are given from one and sent from zero: "2" becomes ATTR_NAME_IO_SLOT=1.
    EXPECT_TRUE(actioneer.setPreferredPath(world.device(DRIVE), "2"));
    EXPECT_EQ(world.log, (std::vector<std::string>{PATH + " " + DRIVE + " ATTR_NAME_IO_SLOT=1/8"}));

    world.systems[0].attributes["ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE"] =
        "ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_IMPLICIT";
    // The attribute was changed in the world's description; rediscover() comes before the next
    // device lookup so that the step sees the new submode.
    world.rediscover();
    // The implicit submode counts as success: the step returns true with a warning and sends
    // nothing.
    EXPECT_TRUE(actioneer.setPreferredPath(world.device(DRIVE), "1"));
    world.on(PATH).unavailable = true;
    world.on(PATH).unavailableReason = "ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_CONTROLLER_NOT_REDUNDANT";
    world.rediscover();
    // The submode is still implicit, yet the result is an error and no second warning, so
    // availability is judged before the mode.
    EXPECT_FALSE(actioneer.setPreferredPath(world.device(DRIVE), "1"));
    // The one line is from the first call; neither later call sent anything.
    EXPECT_EQ(world.log.size(), 1u);
    EXPECT_EQ(script.entries(),
              (std::vector<std::string>{
                  "Warning: (2865) Invalid Preferred Path, Unable to set preferred path when mode is Auto.",
                  "ERROR: (2861) Controller does not support redundancy settings. Array controller not redundant."}));
}

}  // namespace

namespace {

// The failures of the presentation operations once they are run.
TEST(PresentationFailureTest, FailedRunsAreReported)
{
    {
        World world;
        prepareSystem(world);
        // No failure reason is set, and the entry then ends with "the controller refused it".
        world.on(STATE).status = "ATTR_VALUE_STATUS_FAILURE";
        Harness::Script script({"Controller= Slot 1"});
        StepActioneer actioneer(script.errors.get());
        EXPECT_FALSE(actioneer.setSSPState(world.device("SS:BOX1"), "ATTR_VALUE_SSP_STATE_DISABLED"));
        EXPECT_EQ(script.entries(), (std::vector<std::string>{"ERROR: (2853) Cannot change SSP settings, presentation "
                                                              "could not be switched off: the controller refused it"}));
    }
    {
        World world;
        prepareSystem(world);
        world.on(PATH).status = "ATTR_VALUE_STATUS_FAILURE";
        Harness::Script script({"Controller= Slot 1"});
        StepActioneer actioneer(script.errors.get());
        EXPECT_FALSE(actioneer.setPreferredPath(world.device(DRIVE), "1"));
        // A failing operation is still logged, since it was sent; slot "1" goes out as 0.
        EXPECT_EQ(world.log, (std::vector<std::string>{PATH + " " + DRIVE + " ATTR_NAME_IO_SLOT=0/8"}));
        EXPECT_EQ(script.entries(), (std::vector<std::string>{"ERROR: (2865) Invalid Preferred Path"}));
    }
    {
        // A logical drive with no controller above it: nothing can be resolved.
        World world;
        world.controllers = {Harness::localController("1", "1")};
        // The controller stays in the world, but without this attribute the step does not find it
        // and stops with an error before adapter I1 is considered.
        world.controllers[0].attributes.erase("ATTR_NAME_CONTROLLER_NAME");
        world.controllers[0].arrays.push_back({0, {}, {}, "", {{0, "V", {}, {}}}, {}});
        Harness::Script script({"Controller= Slot 1"});
        StepActioneer actioneer(script.errors.get());
        EXPECT_FALSE(actioneer.setSSPAccess(world.device("AC:1,LD:0"), "I1"));
        EXPECT_EQ(script.entries(), (std::vector<std::string>{"ERROR: (2853) Cannot change SSP settings, the "
                                                              "controller of the logical drive was not found."}));
    }
}

}  // namespace

}  // namespace presentation_test
