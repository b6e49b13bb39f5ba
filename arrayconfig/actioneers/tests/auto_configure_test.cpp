// The auto-configure run: the RAID level the operation proposes, a spare from
// four free drives on, and every way the operation can be missing or fail.
#include <gtest/gtest.h>

#include "actioneers/auto_configure.h"
#include "actioneers/tests/harness.h"

namespace auto_configure_test {

namespace {

using Harness::Script;
using Harness::World;

// The name serves twice: as the key under which a world's operation is set up, and as the first
// word of the log line expected when that operation is performed.
const std::string AUTO = "OPERATION_WRITE_AUTO_CONFIGURE_STORAGE";

// Lists RAID 1 before RAID 5 and lets only RAID 5 carry the default mark, so a request for RAID 5
// shows that the mark was followed and not the order. Without a mark the run is expected to ask
// for RAID 0, a level this tree does not list.
Harness::CapabilityPtr raidChoices(bool withDefault, bool withRaidClass = true)
{
    Harness::CapabilityPtr root(new Core::Capability());
    // A bare root still counts as capabilities, but it names no level, which has to end in an
    // entry and no request.
    if (!withRaidClass)
        return root;
    Harness::CapabilityPtr raid = Harness::addChild(root, Harness::argumentClass("ATTR_NAME_RAID"));
    Harness::addValue(raid, "ATTR_VALUE_RAID_1");
    Harness::addValue(raid, "ATTR_VALUE_RAID_5", withDefault);
    return root;
}

// Spells the log line expected for controller 1 alone. A line for another controller has to be
// written out, as the reset test does for AC:2.
std::string request(const std::string& raid, bool spare)
{
    return AUTO + " AC:1 ATTR_NAME_RAID=" + raid + "/8 ATTR_NAME_ASSIGN_SPARE=ATTR_VALUE_ASSIGN_SPARE_" +
           (spare ? "TRUE" : "FALSE") + "/8";
}

TEST(AutoConfigureTest, RequestsAndFailures)
{
    // The lists performs and entries are compared with the whole log and the whole report, so an
    // empty list claims that nothing was sent or nothing was said.
    struct Row {
        const char* name;
        unsigned drives;
        std::function<void(World&)> prepare;
        std::vector<std::string> performs;
        std::vector<std::string> entries;
    };
    // The returned preparer runs after this call has ended, so both inner lambdas copy the two
    // flags; captured by reference they would dangle.
    auto capabilities = [](bool withDefault, bool withRaidClass = true) {
        return [=](World& w) {
            w.on(AUTO).capabilities = [=](const Harness::DevicePtr&) { return raidChoices(withDefault, withRaidClass); };
        };
    };
    const Row rows[] = {
        {"ThreeDrivesNoSpare", 3, capabilities(true), {request("ATTR_VALUE_RAID_5", false)}, {}},
        {"FourDrivesWithSpare", 4, capabilities(true), {request("ATTR_VALUE_RAID_5", true)}, {}},
        {"NoProposedLevel", 4, capabilities(false), {request("ATTR_VALUE_RAID_0", true)}, {}},
        {"NoRaidClass", 4, capabilities(false, false), {},
         {"ERROR: (3009) Auto Configure failed, the controller offers no RAID level to configure."}},
        {"FailsWithReason", 4,
         [&](World& w) {
             // The tree is needed here too: without a RAID level the run stops before it sends
             // anything, and the row could not show a request that is logged and then refused.
             capabilities(true)(w);
             w.on(AUTO).status = "ATTR_VALUE_STATUS_FAILURE";
             w.on(AUTO).failureReason = "ATTR_VALUE_OPERATION_FAILURE_REASON_NO_DRIVES";
         },
         {request("ATTR_VALUE_RAID_5", true)},
         {"ERROR: (3009) Auto Configure failed, ATTR_VALUE_OPERATION_FAILURE_REASON_NO_DRIVES"}},
        {"FailsWithoutReason", 4,
         [&](World& w) {
             capabilities(true)(w);
             w.on(AUTO).status = "ATTR_VALUE_STATUS_FAILURE";
         },
         {request("ATTR_VALUE_RAID_5", true)}, {"ERROR: (3009) Auto Configure failed, the controller refused it"}},
        {"NothingToConfigure", 0,
         [](World& w) {
             // This reason counts as nothing to do and gives neither a request nor an entry, while
             // the reason in the next row ends in error 3009.
             w.on(AUTO).unavailable = true;
             w.on(AUTO).unavailableReason = "ATTR_VALUE_UNAVAILABLE_REASON_UNASSIGNED_DRIVES_FOR_CREATION_NOT_AVAILABLE";
         },
         {}, {}},
        {"UnavailableOtherwise", 4,
         [](World& w) {
             w.on(AUTO).unavailable = true;
             w.on(AUTO).unavailableReason = "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_CONFIGURED";
         },
         {}, {"ERROR: (3009) Auto Configure failed, . The Array Controller is not configured."}},
        {"NotOffered", 4, [](World& w) { w.on(AUTO).exists = false; }, {},
         {"ERROR: (3009) Auto Configure failed, the controller does not offer to configure its drives by itself"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh world for each row keeps one row's log and operation settings out of the next.
        World world;
        world.controllers = {Harness::localController("1", "1", row.drives)};
        row.prepare(world);
        Script script({"Action= Configure", "Method= Auto", "Controller= Slot 1"});
        Harness::apply<CAutoconfigActioneer>(world, script);
        EXPECT_EQ(world.log, row.performs);
        EXPECT_EQ(script.entries(), row.entries);
    }
}

// With the reset flag only the first controller is cleared, and a failing
// first controller leaves the second alone.
TEST(AutoConfigureTest, ResetClearsTheFirstControllerAndAFailureStopsTheRun)
{
    World world;
    world.controllers = {Harness::localController("1", "1", 2), Harness::localController("2", "2", 2)};
    world.on(AUTO).capabilities = [](const Harness::DevicePtr&) { return raidChoices(true); };
    Script script({"Action= Configure", "Method= Auto", "Controller= All"}, true);
    Harness::apply<CAutoconfigActioneer>(world, script);
    // The clear comes before the first controller's own request, and AC:2 gets its request without
    // one. Two drives stay below the four that bring a spare, hence FALSE in both lines.
    EXPECT_EQ(world.log, (std::vector<std::string>{
                             "OPERATION_WRITE_CLEAR_CONFIGURATION AC:1 OPERATION_WRITE_CLEAR_CONFIGURATION=/8",
                             request("ATTR_VALUE_RAID_5", false),
                             AUTO + " AC:2 ATTR_NAME_RAID=ATTR_VALUE_RAID_5/8 "
                                    "ATTR_NAME_ASSIGN_SPARE=ATTR_VALUE_ASSIGN_SPARE_FALSE/8"}));

    World failing;
    failing.controllers = {Harness::localController("1", "1", 2), Harness::localController("2", "2", 2)};
    failing.on(AUTO).capabilities = [](const Harness::DevicePtr&) { return raidChoices(true); };
    failing.on(AUTO).status = "ATTR_VALUE_STATUS_FAILURE";
    Script again({"Action= Configure", "Method= Auto", "Controller= All"});
    Harness::apply<CAutoconfigActioneer>(failing, again);
    // The failure status is set on the operation, not on one controller, so AC:2 would have logged
    // a request as well had the run gone on.
    EXPECT_EQ(failing.log, (std::vector<std::string>{request("ATTR_VALUE_RAID_5", false)}));
}

}  // namespace

}  // namespace auto_configure_test
