// The controller-level settings of a section: order, gating, limits, cache ratio and
// split cache, surface scan, no-battery write cache, flush and split read cache; and
// every operation they run missing, unavailable and failing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "actioneers/settings.h"
#include "actioneers/tests/reconfigure_fixture.h"

namespace settings_test {

namespace {

using namespace ReconfigureFixture;
using Harness::World;

// Several settings share this operation: both priorities, the surface scan and the cache ratio.
// Breaking it through world.on() therefore breaks all of those at once.
const std::string CONTROLLER_PARAMETERS = "OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS";
const std::string ADVANCED_PARAMETERS = "OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS";
const std::string ACCELERATOR = "OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR";
const std::string FLUSH = "OPERATION_WRITE_FLUSH_DISABLE_CACHE";
const std::string SPLIT_READ_CACHE = "OPERATION_WRITE_SET_SPLIT_READCACHE";
const std::string HOST_MODE = "OPERATION_WRITE_MANAGE_HOST_MODE";

std::vector<std::string> sectionLines(const std::vector<std::string>& settings)
{
    std::vector<std::string> lines = {"Action= Reconfigure", "Method= Custom", "Controller= SLOT 1"};
    lines.insert(lines.end(), settings.begin(), settings.end());
    return lines;
}

// One local controller (standard unless given) and the section's settings applied.
struct Applied {
    bool result = false;
    std::vector<std::string> performs;
    std::vector<std::string> entries;
    // The id under which the log names the controller; expected log lines are built from it rather
    // than from a fixed text.
    std::string controllerId;
};

// Reads the lines as a script, binds them to the world and applies the controller settings of the
// section. What the tests compare is copied into Applied, because the binding ends with this call.
Applied applySettings(World& world, const std::vector<std::string>& settings)
{
    Bound<> bound(world, sectionLines(settings));
    // Separates a script that could not be read from a setting that was not sent. EXPECT marks the
    // test as failed but lets it go on, so the values below are still filled in.
    EXPECT_TRUE(bound.script.readOk);
    Applied applied;
    applied.controllerId = uniqueId(bound.section()->device());
    applied.result = bound.actioneer.applyControllerSettings(bound.section());
    applied.performs = world.performs();
    applied.entries = bound.entries();
    return applied;
}

// The text of one logged run with a single argument: sent("OP", "AC:1", "ATTR", "5") gives "OP
// AC:1 ATTR=5/8". A run with two arguments, as for the boot volume, has to be spelled out by the
// test.
std::string sent(const std::string& operation, const std::string& device, const std::string& argument,
                 const std::string& value, int action = 8)
{
    return operation + " " + device + " " + argument + "=" + value + "/" + std::to_string(action);
}

// A capability tree whose single class describes the read percentage. The limits are on the read
// share even when the script sets the write share, so a WriteCache= test has to think in 100 minus
// the value.
Harness::CapabilityPtr cacheRatioLimits(const std::string& step, const std::string& minimum, const std::string& maximum)
{
    Harness::Attributes limits;
    // An empty step leaves the attribute out of the description, which is a different case from
    // publishing a step of 0; both are tested.
    if (!step.empty())
        limits["ATTR_NAME_CACHE_RATIO_INCREMENT"] = step;
    limits["ATTR_NAME_MINIMUM_VALUE"] = minimum;
    limits["ATTR_NAME_MAXIMUM_VALUE"] = maximum;
    return tree({describedClass("ATTR_NAME_CACHE_RATIO_READ_PERCENT", limits)});
}

// The script gives the flush and the surface scan mode first, yet they are sent last: the
// priorities go out in the loop, then the scan mode, with High as an extended delay of 1, then the
// flush. Comparing the whole vector fixes the order as well as the content.
TEST(ControllerSettings, RunInTheirFixedOrderWithEveryLoopCommandSent)
{
    World world;
    world.controllers.push_back(standardController());
    // A second line of one setting is refused as the script is read, so each
    // kind comes once.
    const Applied applied = applySettings(
        world, {"CacheState= FlushEnable", "SurfaceScanMode= High", "ExpandPriority= High", "RebuildPriority= Low"});
    const std::string& id = applied.controllerId;
    EXPECT_TRUE(applied.result);
    EXPECT_EQ(applied.entries, std::vector<std::string>());
    EXPECT_EQ(applied.performs,
              (std::vector<std::string>{
                  sent(CONTROLLER_PARAMETERS, id, "ATTR_NAME_EXPAND_PRIORITY", "ATTR_VALUE_EXPAND_PRIORITY_HIGH"),
                  sent(CONTROLLER_PARAMETERS, id, "ATTR_NAME_REBUILD_PRIORITY", "ATTR_VALUE_REBUILD_PRIORITY_LOW"),
                  sent(CONTROLLER_PARAMETERS, id, "ATTR_NAME_SURFACE_ANALYSIS_DELAY_EXTENDED", "1"),
                  sent(FLUSH, id, "ATTR_NAME_CACHE_FLAG", "ATTR_VALUE_CACHE_FLAG_FLUSH"),
              }));
}

// On a controller with no logical drives the other settings are dropped with a warning and the
// result stays true; the flush still runs.
TEST(ControllerSettings, ControllerWithoutLogicalDrivesOnlyFlushes)
{
    struct Row {
        const char* name;
        std::vector<std::string> settings;
        bool warned;
    };
    // The flush does not count as skipped, so alone it raises no warning; with another setting
    // beside it the warning comes and the flush still runs.
    const Row rows[] = {
        {"SettingSkipped", {"ExpandPriority= High"}, true},
        {"FlushAlone", {"CacheState= FlushEnable"}, false},
        {"FlushWithAnother", {"CacheState= FlushEnable", "RebuildPriority= Low"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        Harness::Controller controller = standardController();
        controller.arrays.clear();
        world.controllers.push_back(controller);
        const Applied applied = applySettings(world, row.settings);
        EXPECT_TRUE(applied.result);
        const std::vector<std::string> warning = {
            "Warning: (4003) One or more controller commands were skipped because the controller is not "
            "configured, Controller= \"SLOT 1\""};
        EXPECT_EQ(applied.entries, row.warned ? warning : std::vector<std::string>());
        // The expected log is derived from the first setting, so a row that flushes has to list
        // the flush first.
        const bool flushed = row.settings.front() == "CacheState= FlushEnable";
        EXPECT_EQ(applied.performs,
                  flushed ? std::vector<std::string>{sent(FLUSH, applied.controllerId, "ATTR_NAME_CACHE_FLAG",
                                                          "ATTR_VALUE_CACHE_FLAG_FLUSH")}
                          : std::vector<std::string>());
    }
}

// Every plain setting, with its operation missing, refused (with a reason the
// collector knows and one it derives), and failing with and without a reason.
TEST(ControllerSettings, EveryPlainOperationMissingUnavailableOrFailingGivesCommandFailed)
{
    struct Setting {
        const char* line;  // also the command's name in the entry: the user's words
        std::string operation;
    };
    const Setting settings[] = {
        {"ExpandPriority= High", CONTROLLER_PARAMETERS},
        {"RebuildPriority= Low", CONTROLLER_PARAMETERS},
        {"IRPEnable= Yes", ADVANCED_PARAMETERS},
        {"DPOEnable= No", ADVANCED_PARAMETERS},
        {"ElevatorSortEnable= Enable", ADVANCED_PARAMETERS},
        {"QueueDepth= Auto", ADVANCED_PARAMETERS},
        {"DriveWriteCache= Enable", "OPERATION_WRITE_SET_DRIVE_WRITE_CACHE"},
        {"PredictiveSpareActivation= Disable", "OPERATION_WRITE_SET_SPARE_MODE"},
    };
    struct Outcome {
        const char* name;
        std::function<void(Harness::Behaviour&)> behave;
        std::string detail;  // after the quoted label
        // True where the run was attempted: a failing operation is logged, a missing or
        // unavailable one is not.
        bool performed;
    };
    // The two failing outcomes expect the same detail, so a reason given with a failure is left
    // out of this entry. A reason for being unavailable is worded: from a fixed sentence if known,
    // otherwise from its name, as in BATTERY_LOW giving "Battery low."
    const Outcome outcomes[] = {
        {"Missing", [](Harness::Behaviour& b) { b.exists = false; }, " is not available.", false},
        {"UnavailableKnownReason",
         [](Harness::Behaviour& b) {
             b.unavailable = true;
             b.unavailableReason = "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_CONFIGURED";
         },
         " is not available. The Array Controller is not configured.", false},
        {"UnavailableOtherReason",
         [](Harness::Behaviour& b) {
             b.unavailable = true;
             b.unavailableReason = "ATTR_VALUE_UNAVAILABLE_REASON_BATTERY_LOW";
         },
         " is not available. Battery low.", false},
        {"FailingWithoutReason", [](Harness::Behaviour& b) { b.status = "ATTR_VALUE_STATUS_FAILURE"; }, " Failed",
         true},
        {"FailingWithReason",
         [](Harness::Behaviour& b) {
             b.status = "ATTR_VALUE_STATUS_FAILURE";
             b.failureReason = "ATTR_VALUE_OPERATION_FAILURE_REASON_BUSY";
         },
         " Failed", true},
    };
    // Eight settings times five outcomes, each with a world of its own, so no behaviour set for
    // one pair reaches the next.
    for (const Setting& setting : settings) {
        for (const Outcome& outcome : outcomes) {
            SCOPED_TRACE(std::string(setting.line) + " " + outcome.name);
            World world;
            world.controllers.push_back(standardController());
            outcome.behave(world.on(setting.operation));
            // A later setting of another kind (a second ExpandPriority= would be
            // refused as a repeat before anything runs).
            const char* later = std::string(setting.line).rfind("ExpandPriority=", 0) == 0 ? "MNPDelay= 5"
                                                                                          : "ExpandPriority= Medium";
            // The second setting is a probe: if the walk went on after the broken one, it would
            // add a log line or a second entry.
            const Applied applied = applySettings(world, {setting.line, later});
            EXPECT_FALSE(applied.result);
            // One entry per section, quoting the line as the user wrote it. The vector compare
            // also shows that the second setting added none.
            EXPECT_EQ(applied.entries, std::vector<std::string>{std::string("ERROR: (3002) Command Failed, Command \"") +
                                                                setting.line + "\"" + outcome.detail});
            // The walk ends at the failure: the later priority is not sent.
            EXPECT_EQ(applied.performs.size(), outcome.performed ? 1u : 0u);
        }
    }
}

// A read percentage is what gets sent, so WriteCache= w goes out as 100 - w and the published read
// limits are turned round for it. A refused value, or an operation that cannot be run, makes an
// error entry but leaves the result true; in the next test a failed run gives false.
TEST(ControllerSettings, CacheRatioIsConvertedAndCheckedAgainstThePublishedLimits)
{
    struct Row {
        const char* name;
        std::vector<std::string> settings;
        std::function<void(World&)> setUp;
        std::vector<std::string> sentPercents;
        std::vector<std::string> entries;
    };
    const auto limits = [](const char* step, const char* minimum, const char* maximum) {
        // Copies are needed at both levels: this function runs later, from the row, and the inner
        // one later still, when the capabilities are asked for. By then the parameters of limits()
        // are gone.
        return [=](World& world) {
            world.on(CONTROLLER_PARAMETERS).capabilities = [=](const Harness::DevicePtr&) {
                return cacheRatioLimits(step, minimum, maximum);
            };
        };
    };
    const auto nothing = [](World&) {};
    const std::string invalid = "ERROR: (3000) Invalid Option. Value ";
    // With read limits 25 to 75, the write limits are 100 - 75 = 25 and 100 - 25 = 75. So write 30
    // is read 70 and is sent, write 90 exceeds 75, and write 12 fails twice: it is no multiple of
    // 5 and is below 25. Both complaints share one entry, the step first, and each ends in a
    // blank.
    const Row rows[] = {
        {"ReadWithinLimits", {"ReadCache= 50"}, limits("5", "25", "75"), {"50"}, {}},
        {"ReadAtTheInclusiveMaximum", {"ReadCache= 75"}, limits("5", "25", "75"), {"75"}, {}},
        {"ReadAboveMaximum",
         {"ReadCache= 80"},
         limits("5", "25", "75"),
         {},
         {invalid + "\"80\" is not a valid Read Cache setting. Cannot exceed 75. "}},
        {"WriteGivesTheReadShare", {"WriteCache= 30"}, limits("5", "25", "75"), {"70"}, {}},
        {"WriteAboveTheWriteBound",
         {"WriteCache= 90"},
         limits("5", "25", "75"),
         {},
         {invalid + "\"90\" is not a valid Write Cache setting. Cannot exceed 75. "}},
        {"WriteOffStepAndBelowTheWriteBound",
         {"WriteCache= 12"},
         limits("5", "25", "75"),
         {},
         {invalid + "\"12\" is not a valid Write Cache setting. Must be a multiple of 5. Cannot be less than 25. "}},
        {"NoLimitsPublishedWriteZero", {"WriteCache= 0"}, nothing, {"100"}, {}},
        {"NoLimitsPublishedReadZero", {"ReadCache= 0"}, nothing, {"0"}, {}},
        // A step of 0 allows every whole percentage instead of dividing by zero.
        {"StepZeroCountsAsOne", {"ReadCache= 33"}, limits("0", "0", "100"), {"33"}, {}},
        {"StepAbsentCountsAsOne", {"ReadCache= 33"}, limits("", "0", "100"), {"33"}, {}},
        // A share above 100 has no read share: refused even without published limits.
        {"ShareAboveOneHundred",
         {"WriteCache= 150"},
         nothing,
         {},
         {invalid + "\"150\" is not a valid Write Cache setting. Cannot exceed 100. "}},
        {"ShareTooLongToRead",
         {"ReadCache= 99999999999999999999999"},
         nothing,
         {},
         {invalid + "\"99999999999999999999999\" is not a valid Read Cache setting. Cannot exceed 100. "}},
        // Gated by the run's errors: once a value is refused, no later value of the
        // run is sent, valid or not, and no further entry is made for it.
        {"EarlierErrorHoldsBackEveryLaterRatio",
         {"ReadCache= 80", "WriteCache= 30"},
         limits("5", "25", "75"),
         {},
         {invalid + "\"80\" is not a valid Read Cache setting. Cannot exceed 75. "}},
        {"OperationUnavailableWithKnownReason",
         {"ReadCache= 50"},
         [](World& world) {
             // An operation that cannot be run is a 3001 entry here, not the 3002 of the plain
             // settings, and the entry names the command in capitals without the blank.
             world.on(CONTROLLER_PARAMETERS).unavailable = true;
             world.on(CONTROLLER_PARAMETERS).unavailableReason =
                 "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_CONFIGURED";
         },
         {},
         {"ERROR: (3001) Invalid Command, Command \"READCACHE=50\" is not available. The Array Controller is not "
          "configured."}},
        {"OperationUnavailableWithOtherReason",
         {"WriteCache= 50"},
         [](World& world) {
             world.on(CONTROLLER_PARAMETERS).unavailable = true;
             world.on(CONTROLLER_PARAMETERS).unavailableReason = "ATTR_VALUE_UNAVAILABLE_REASON_CACHE_MISSING";
         },
         {},
         {"ERROR: (3001) Invalid Command, Command \"WRITECACHE=50\" is not available. Cache missing."}},
        {"OperationMissing",
         {"WriteCache= 50"},
         [](World& world) { world.on(CONTROLLER_PARAMETERS).exists = false; },
         {},
         {"ERROR: (3001) Invalid Command, Command \"WRITECACHE=50\" is not available."}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        world.controllers.push_back(standardController());
        row.setUp(world);
        const Applied applied = applySettings(world, row.settings);
        // True for every row, the refused ones included: the errors are seen in the entries, not
        // in the result.
        EXPECT_TRUE(applied.result);
        std::vector<std::string> expected;
        for (const std::string& percent : row.sentPercents)
            expected.push_back(
                sent(CONTROLLER_PARAMETERS, applied.controllerId, "ATTR_NAME_CACHE_RATIO_READ_PERCENT", percent));
        EXPECT_EQ(applied.performs, expected);
        EXPECT_EQ(applied.entries, row.entries);
    }
}

// Here the value is accepted and the run itself fails: the result turns false and the entry is a
// 3002 with the line as written. Both passes expect the same text, so a failure reason does not
// appear in it.
TEST(ControllerSettings, CacheRatioFailureIsCommandFailed)
{
    for (const char* reason : {"", "ATTR_VALUE_OPERATION_FAILURE_REASON_BUSY"}) {
        World world;
        world.controllers.push_back(standardController());
        world.on(CONTROLLER_PARAMETERS).status = "ATTR_VALUE_STATUS_FAILURE";
        world.on(CONTROLLER_PARAMETERS).failureReason = reason;
        const Applied applied = applySettings(world, {"ReadCache= 40"});
        EXPECT_FALSE(applied.result);
        EXPECT_EQ(applied.entries, std::vector<std::string>{"ERROR: (3002) Command Failed, Command "
                                                            "\"ReadCache= 40\" Failed"});
    }
}

// On a controller with a split cache the ReadCache and WriteCache lines take another path.
// ReadCache is dropped with a warning, and WriteCache is a size in megabytes that goes through the
// split read cache operation and needs offline mode.
TEST(ControllerSettings, SplitCacheControllerTakesWriteCacheOfflineAsItsSplitReadCache)
{
    struct Row {
        const char* name;
        bool offline;
        std::vector<std::string> settings;
        bool result;
        std::vector<std::string> sentValues;  // ATTR_NAME_KRHRAC values
        std::vector<std::string> entries;
    };
    // Sizes map to named values: 64 gives ATTR_VALUE_KRHRAC_64MB and 0 gives the disabled value.
    // 512 has none, so nothing is sent and an error is entered, yet the result stays true; setting
    // WriteCache online gives false.
    const Row rows[] = {
        {"ReadCacheRefused",
         false,
         {"ReadCache= 50"},
         true,
         {},
         {"Warning: (2843) Invalid Size, Read Cache cannot be set on this controller"}},
        {"WriteCacheOnline",
         false,
         {"WriteCache= 64"},
         false,
         {},
         {"ERROR: (3046) This command is only available when running offline, Write Cache for this controller "
          "must be set in offline mode"}},
        {"WriteCacheOffline", true, {"WriteCache= 64"}, true, {"ATTR_VALUE_KRHRAC_64MB"}, {}},
        {"WriteCacheOfflineDisabled", true, {"WriteCache= 0"}, true, {"ATTR_VALUE_KRHRAC_DISABLED"}, {}},
        {"WriteCacheOfflineOddSize",
         true,
         {"WriteCache= 512"},
         true,
         {},
         {"ERROR: (3000) Invalid Option. Value \"512\" is not a valid Read Cache setting. "}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Built before the world and destroyed after it, so the mode holds for the whole row.
        const OfflineSwitch offline(row.offline);
        World world;
        Harness::Controller controller = standardController();
        // The attribute that selects the split cache path; without it the same lines are read as
        // percentages, as in the cache ratio test.
        controller.privateAttributes["ATTR_NAME_HAS_SPLITCACHE"] = "ATTR_VALUE_HAS_SPLITCACHE_TRUE";
        world.controllers.push_back(controller);
        const Applied applied = applySettings(world, row.settings);
        EXPECT_EQ(applied.result, row.result);
        std::vector<std::string> expected;
        for (const std::string& value : row.sentValues)
            expected.push_back(sent(SPLIT_READ_CACHE, applied.controllerId, "ATTR_NAME_KRHRAC", value));
        EXPECT_EQ(applied.performs, expected);
        EXPECT_EQ(applied.entries, row.entries);
    }
}

// A delay outside its limits gives an error and a false result, unlike a cache ratio outside its
// limits, which leaves the result true.
TEST(ControllerSettings, DelaysAreHeldToThePublishedLimits)
{
    struct Row {
        const char* name;
        const char* setting;
        bool limited;
        std::string sentArgument;  // empty: nothing sent
        std::vector<std::string> entries;
    };
    // 4294967356 is 4294967296 + 60, so a 32-bit reading would see 60, a delay the limited rows
    // accept. The number is refused even though its row publishes no limits.
    const Row rows[] = {
        {"SurfaceScanWithin", "SurfaceScanDelay= 20", true, "ATTR_NAME_SURFACE_ANALYSIS_DELAY=20", {}},
        {"SurfaceScanAbove", "SurfaceScanDelay= 21", true, "", {"ERROR: (2857) Invalid Surface Scan Delay, value= 21"}},
        {"MnpWithin", "MNPDelay= 60", true, "ATTR_NAME_MNP_DELAY=60", {}},
        {"MnpAbove", "MNPDelay= 61", true, "", {"ERROR: (2882) Invalid MNP Delay, value= 61"}},
        {"MnpWithoutLimits", "MNPDelay= 1000", false, "ATTR_NAME_MNP_DELAY=1000", {}},
        // Too long to be a delay: it would wrap past the limits when read as 32 bits.
        {"MnpTooLongToRead", "MNPDelay= 4294967356", false, "", {"ERROR: (2882) Invalid MNP Delay, value= 4294967356"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        world.controllers.push_back(standardController());
        if (row.limited) {
            // The two delays take their limits from different operations, the surface scan from
            // the controller parameters and MNP from the advanced ones, so each description has to
            // sit on its own operation.
            world.on(CONTROLLER_PARAMETERS).capabilities = [](const Harness::DevicePtr&) {
                return tree({describedClass("ATTR_NAME_SURFACE_ANALYSIS_DELAY",
                                            {{"ATTR_NAME_MINIMUM_VALUE", "0"}, {"ATTR_NAME_MAXIMUM_VALUE", "20"}})});
            };
            world.on(ADVANCED_PARAMETERS).capabilities = [](const Harness::DevicePtr&) {
                return tree({describedClass("ATTR_NAME_MNP_DELAY",
                                            {{"ATTR_NAME_MINIMUM_VALUE", "0"}, {"ATTR_NAME_MAXIMUM_VALUE", "60"}})});
            };
        }
        const Applied applied = applySettings(world, {row.setting});
        EXPECT_EQ(applied.result, !row.sentArgument.empty());
        EXPECT_EQ(applied.entries, row.entries);
        // ASSERT, not EXPECT: the test must stop on a wrong count, as front() on an empty vector
        // is undefined.
        ASSERT_EQ(applied.performs.size(), row.sentArgument.empty() ? 0u : 1u);
        if (!row.sentArgument.empty()) {
            // The leading blank and the closing /8 pin the argument at both ends, so a sent 200
            // does not pass for 20. The operation and the device are not compared here.
            EXPECT_NE(applied.performs.front().find(" " + row.sentArgument + "/8"), std::string::npos)
                << applied.performs.front();
        }
    }
}

// A value is turned down when it is a number beyond a published bound. A text that is no number, a
// bound that is not published, and an attribute or operation without a description all count as in
// range, so a true does not prove that the value was checked.
TEST(ControllerSettings, IsArgumentInRangeReadsBothInclusiveBounds)
{
    World world;
    world.controllers.push_back(standardController());
    world.on(CONTROLLER_PARAMETERS).capabilities = [](const Harness::DevicePtr&) {
        // MNP gets a maximum and no minimum, which leaves its lower side open: -100 passes and 4
        // fails against 3.
        return tree({describedClass("ATTR_NAME_SURFACE_ANALYSIS_DELAY",
                                    {{"ATTR_NAME_MINIMUM_VALUE", "-5"}, {"ATTR_NAME_MAXIMUM_VALUE", "10"}}),
                     describedClass("ATTR_NAME_MNP_DELAY", {{"ATTR_NAME_MAXIMUM_VALUE", "3"}})});
    };
    Bound<> bound(world, sectionLines({}));
    const ActioneerDevice controller = bound.section()->device();
    const struct {
        const char* attribute;
        const char* value;
        bool inRange;
    } rows[] = {
        {"ATTR_NAME_SURFACE_ANALYSIS_DELAY", "-5", true},
        {"ATTR_NAME_SURFACE_ANALYSIS_DELAY", "-6", false},
        {"ATTR_NAME_SURFACE_ANALYSIS_DELAY", "10", true},
        {"ATTR_NAME_SURFACE_ANALYSIS_DELAY", "11", false},
        {"ATTR_NAME_SURFACE_ANALYSIS_DELAY", "x", true},
        {"ATTR_NAME_MNP_DELAY", "-100", true},
        {"ATTR_NAME_MNP_DELAY", "4", false},
        {"ATTR_NAME_QUEUE_DEPTH", "999", true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(isArgumentInRange(controller, CONTROLLER_PARAMETERS, row.attribute, row.value), row.inRange)
            << row.attribute << " " << row.value;
    // The same attribute and value failed above; with an operation the controller does not offer
    // there is no limit to hold it against.
    EXPECT_TRUE(isArgumentInRange(controller, "OPERATION_WRITE_NOT_OFFERED", "ATTR_NAME_MNP_DELAY", "4"));
}

// SurfaceScanMode is kept back until the loop over the plain settings is done, so the delay is
// sent first although its line comes second.
TEST(ControllerSettings, SurfaceScanModeFollowsTheLoop)
{
    struct Row {
        const char* name;
        std::vector<std::string> settings;
        bool result;
        std::vector<std::string> sentArguments;
        std::vector<std::string> entries;
    };
    // High sends an extended delay of 1 and Disabled one of 0. Idle sends nothing of its own and
    // relies on the delay line, so without one the section fails with nothing sent.
    const Row rows[] = {
        {"HighAfterTheLoop",
         {"SurfaceScanMode= High", "SurfaceScanDelay= 3"},
         true,
         {"ATTR_NAME_SURFACE_ANALYSIS_DELAY=3", "ATTR_NAME_SURFACE_ANALYSIS_DELAY_EXTENDED=1"},
         {}},
        {"DisabledSendsZero", {"SurfaceScanMode= Disabled"}, true, {"ATTR_NAME_SURFACE_ANALYSIS_DELAY_EXTENDED=0"}, {}},
        {"IdleWithDelay",
         {"SurfaceScanMode= Idle", "SurfaceScanDelay= 3"},
         true,
         {"ATTR_NAME_SURFACE_ANALYSIS_DELAY=3"},
         {}},
        {"IdleWithoutDelay",
         {"SurfaceScanMode= Idle"},
         false,
         {},
         {"ERROR: (2857) Invalid Surface Scan Delay, Command missing: SurfaceScanMode= Idle needs a "
          "SurfaceScanDelay= line"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        world.controllers.push_back(standardController());
        const Applied applied = applySettings(world, row.settings);
        EXPECT_EQ(applied.result, row.result);
        std::vector<std::string> expected;
        for (const std::string& argument : row.sentArguments)
            expected.push_back(CONTROLLER_PARAMETERS + " " + applied.controllerId + " " + argument + "/8");
        EXPECT_EQ(applied.performs, expected);
        EXPECT_EQ(applied.entries, row.entries);
    }
}

// Two conditions have to hold before the setting is sent: the firmware attribute is there and the
// accelerator operation can be run. The result tells an error from a case that merely has nothing
// to do.
TEST(ControllerSettings, NoBatteryWriteCacheNeedsFirmwareSupportAndTheAccelerator)
{
    struct Row {
        const char* name;
        bool supported;
        std::function<void(World&)> setUp;
        bool result;
        bool sentSetting;
        std::vector<std::string> entries;
    };
    const auto unavailable = [](const char* reason) {
        return [=](World& world) {
            world.on(ACCELERATOR).unavailable = true;
            world.on(ACCELERATOR).unavailableReason = reason;
        };
    };
    // NOT_APPLICABLE is the reason taken to mean that caching is off on the volumes: nothing is
    // sent, yet the result stays true. CACHE_MISSING, or no operation at all, ends in the same two
    // errors as missing firmware support. Line = 4 counts the three header lines of
    // sectionLines().
    const Row rows[] = {
        {"Sent", true, [](World&) {}, true, true, {}},
        {"FirmwareWithoutSupport",
         false,
         [](World&) {},
         false,
         false,
         {"ERROR: (3001) Invalid Command. NoBatteryWriteCache is not supported.", "ERROR: (3002) Command Failed"}},
        {"NoVolumeCaches",
         true,
         unavailable("ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE"),
         true,
         false,
         {"Warning: (3001) Invalid Command NoBatteryWriteCache, Line = 4. Caching is not turned on for any "
          "volumes."}},
        {"OtherReason",
         true,
         unavailable("ATTR_VALUE_UNAVAILABLE_REASON_CACHE_MISSING"),
         false,
         false,
         {"ERROR: (3001) Invalid Command. NoBatteryWriteCache is not supported.", "ERROR: (3002) Command Failed"}},
        {"NeitherOfferedNorListed",
         true,
         [](World& world) { world.on(ACCELERATOR).exists = false; },
         false,
         false,
         {"ERROR: (3001) Invalid Command. NoBatteryWriteCache is not supported.", "ERROR: (3002) Command Failed"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        Harness::Controller controller = standardController();
        // Lack of support is tested by leaving the attribute out, not by giving it a false value.
        if (row.supported)
            controller.privateAttributes["ATTR_NAME_FIRMWARE_SUPPORTS_NOBATTERY_WRITE_CACHE"] =
                "ATTR_VALUE_FIRMWARE_SUPPORTS_NOBATTERY_WRITE_CACHE_TRUE";
        world.controllers.push_back(controller);
        row.setUp(world);
        const Applied applied = applySettings(world, {"NoBatteryWriteCache= Enable"});
        EXPECT_EQ(applied.result, row.result);
        EXPECT_EQ(applied.entries, row.entries);
        EXPECT_EQ(applied.performs, row.sentSetting
                                        ? std::vector<std::string>{sent(ACCELERATOR, applied.controllerId,
                                                                        "ATTR_NAME_NO_BATTERY_WRITE_CACHE",
                                                                        "ATTR_VALUE_NO_BATTERY_WRITE_CACHE_ENABLED")}
                                        : std::vector<std::string>());
    }
}

// These two commands run even after an earlier setting failed, and their success does not turn the
// result back to true. A failure before them is reported once, in the entry of the setting that
// failed.
TEST(ControllerSettings, FlushAndSplitReadCacheRunWhateverCameBefore)
{
    struct Row {
        const char* name;
        bool offline;
        // Decides whether SplitReadCache is accepted; another family gives a warning with a true
        // result.
        const char* family;
        std::vector<std::string> settings;
        std::function<void(World&)> setUp;
        bool result;
        std::vector<std::string> performedOperations;
        std::vector<std::string> entries;
    };
    const auto failing = [](const std::string& operation) {
        // The name is copied into the returned function, so it does not depend on the caller's
        // string when the row is run.
        return [=](World& world) { world.on(operation).status = "ATTR_VALUE_STATUS_FAILURE"; };
    };
    const char* PALVIK = "ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_PALVIK";
    // The initiator lines in FlushAfterAFailure name an adapter that the last test of the file
    // finds unknown, with a 3024 entry; no such entry here shows that they were not reached.
    // Online mode and another family are warnings, while a failed split read cache run is an error
    // with a false result.
    const Row rows[] = {
        {"FlushFails",
         false,
         PALVIK,
         {"CacheState= FlushEnable"},
         failing(FLUSH),
         false,
         {FLUSH},
         {"ERROR: (3002) Command Failed, Flush Cache Failed."}},
        // A later successful flush does not hide the failure before it, and the
        // initiators of a failed section are left alone.
        {"FlushAfterAFailure",
         false,
         PALVIK,
         {"ExpandPriority= High", "CacheState= FlushEnable", "HBA_WW_ID= 5001", "HostMode= Default"},
         failing(CONTROLLER_PARAMETERS),
         false,
         {CONTROLLER_PARAMETERS, FLUSH},
         {"ERROR: (3002) Command Failed, Command \"ExpandPriority= High\" Failed"}},
        {"SplitReadCacheOnline",
         false,
         PALVIK,
         {"SplitReadCache= 64"},
         [](World&) {},
         true,
         {},
         {"Warning: (3046) This command is only available when running offline. Unable to execute the "
          "SplitReadCache command online."}},
        {"SplitReadCacheOffline", true, PALVIK, {"SplitReadCache= 128"}, [](World&) {}, true, {SPLIT_READ_CACHE}, {}},
        {"SplitReadCacheOtherFamily",
         true,
         "ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_OTHER",
         {"SplitReadCache= 128"},
         [](World&) {},
         true,
         {},
         {"Warning: (3029) Invalid or out of order Command. Unable to execute the SplitReadCache command on this "
          "model of Brivane controller."}},
        {"SplitReadCacheFails",
         true,
         PALVIK,
         {"SplitReadCache= 256"},
         failing(SPLIT_READ_CACHE),
         false,
         {SPLIT_READ_CACHE},
         {"ERROR: (3002) Command Failed, SplitReadCache failed."}},
        {"SplitReadCacheAfterAFailure",
         true,
         PALVIK,
         {"ExpandPriority= High", "SplitReadCache= 256"},
         failing(CONTROLLER_PARAMETERS),
         false,
         {CONTROLLER_PARAMETERS, SPLIT_READ_CACHE},
         {"ERROR: (3002) Command Failed, Command \"ExpandPriority= High\" Failed"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const OfflineSwitch offline(row.offline);
        World world;
        Harness::Controller controller = standardController();
        controller.privateAttributes["ATTR_NAME_CONTROLLER_FIRMWARE_FAMILY"] = row.family;
        world.controllers.push_back(controller);
        row.setUp(world);
        const Applied applied = applySettings(world, row.settings);
        EXPECT_EQ(applied.result, row.result);
        std::vector<std::string> operations;
        for (const std::string& line : applied.performs)
            operations.push_back(line.substr(0, line.find(' ')));
        EXPECT_EQ(operations, row.performedOperations);
        EXPECT_EQ(applied.entries, row.entries);
    }
}

}  // namespace

namespace {

// Script numbers count from 1 and volumes from 0, so BootVolumePrimary= 1 sends VOLUME0. Each line
// sends the volume's unique id and its precedence together in one run.
TEST(BootVolume, NamesTheLogicalDriveByItsScriptNumber)
{
    struct Row {
        const char* name;
        std::vector<std::string> settings;
        std::function<void(World&)> setUp;
        std::vector<std::string> sent;  // "<volume>/<precedence>"
        std::string failure;            // the 3002 detail; empty: none
    };
    const std::string BOOT = "OPERATION_WRITE_SET_BOOT_VOLUME";
    const auto none = [](World&) {};
    // Zero and numbers beyond the last drive are refused before anything is sent. 4294967297 is
    // 4294967296 + 1, which would become 1 if cut to 32 bits. The wording of the entry depends on
    // the step that failed: a bad target, a refused operation, a missing one or a failed run.
    const Row rows[] = {
        {"FirstIsDriveNumberZero", {"BootVolumePrimary= 1"}, none, {"VOLUME0/PRIMARY"}, ""},
        {"BothInScriptOrder",
         {"BootVolumePrimary= 2", "BootVolumeSecondary= 1"},
         none,
         {"VOLUME1/PRIMARY", "VOLUME0/SECONDARY"},
         ""},
        {"Zero",
         {"BootVolumeSecondary= 0"},
         none,
         {},
         ", Unable to set the Secondary Boot Volume, Invalid target \"0\""},
        {"BeyondTheLast",
         {"BootVolumePrimary= 3"},
         none,
         {},
         ", Unable to set the Primary Boot Volume, Invalid target \"3\""},
        // Too long to be a drive number: it must not wrap onto drive 1.
        {"TooLongToRead",
         {"BootVolumePrimary= 4294967297"},
         none,
         {},
         ", Unable to set the Primary Boot Volume, Invalid target \"4294967297\""},
        {"OperationRefused",
         {"BootVolumePrimary= 1"},
         [=](World& world) {
             // The reason follows a colon here, in lower case and with no full stop, unlike the
             // sentences in the entries of the plain settings.
             world.on(BOOT).unavailable = true;
             world.on(BOOT).unavailableReason = "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE";
         },
         {},
         ", Unable to Set the Boot Volume: not applicable to this device"},
        {"OperationMissing",
         {"BootVolumePrimary= 1"},
         [=](World& world) { world.on(BOOT).exists = false; },
         {},
         ", Unable to set the Boot Volume to \"1\", Operation Unavailable"},
        {"FailsWithoutReason",
         {"BootVolumePrimary= 1"},
         [=](World& world) { world.on(BOOT).status = "ATTR_VALUE_STATUS_FAILURE"; },
         {"VOLUME0/PRIMARY"},
         ", Unable to set the Primary Boot Volume to \"1\""},
        {"FailsWithReason",
         {"BootVolumeSecondary= 1"},
         [=](World& world) {
             world.on(BOOT).status = "ATTR_VALUE_STATUS_FAILURE";
             world.on(BOOT).failureReason = "ATTR_VALUE_OPERATION_FAILURE_REASON_BUSY";
         },
         {"VOLUME0/SECONDARY"},
         ", Unable to set the Secondary Boot Volume to \"1\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        Harness::Controller controller = standardController();
        // A second logical drive, so that 2 is a valid target and 3 is the first one past the end.
        controller.arrays.front().logicalDrives.push_back(logicalDrive(1));
        world.controllers.push_back(controller);
        row.setUp(world);
        const Applied applied = applySettings(world, row.settings);
        EXPECT_EQ(applied.result, row.failure.empty());
        std::vector<std::string> expected;
        for (const std::string& boot : row.sent) {
            const std::string volume = boot.substr(0, boot.find('/'));
            const std::string precedence = boot.substr(boot.find('/') + 1);
            expected.push_back(BOOT + " " + applied.controllerId + " ATTR_NAME_UNIQUE_ID=" + volume +
                               "/8 ATTR_NAME_BOOT_VOLUME_PRECEDENCE=ATTR_VALUE_BOOT_VOLUME_PRECEDENCE_" + precedence +
                               "/8");
        }
        EXPECT_EQ(applied.performs, expected);
        EXPECT_EQ(applied.entries, row.failure.empty()
                                       ? std::vector<std::string>()
                                       : std::vector<std::string>{"ERROR: (3002) Command Failed" + row.failure});
    }
}

}  // namespace

namespace {

// The operations the flush, the split read cache and the no-battery write cache run,
// each missing, refused and failing with and without a reason.
TEST(ControllerSettings, FlushSplitReadCacheAndNoBatteryWriteCacheFailuresAreReported)
{
    // The two texts differ for NoBatteryWriteCache; for the flush and the split read cache a run
    // that could not start reads like one that failed.
    struct Setting {
        const char* line;
        std::string operation;
        std::string unsent;  // the entry when the operation is not run or fails
        std::string failed;  // the entry when it ran and failed
    };
    const std::string flushFailed = "ERROR: (3002) Command Failed, Flush Cache Failed.";
    const std::string splitFailed = "ERROR: (3002) Command Failed, SplitReadCache failed.";
    // The newline stands between two separate entries; the loop below joins them the same way for
    // one comparison.
    const Setting settings[] = {
        {"CacheState= FlushDisable", "OPERATION_WRITE_FLUSH_DISABLE_CACHE", flushFailed, flushFailed},
        {"SplitReadCache= 0", "OPERATION_WRITE_SET_SPLIT_READCACHE", splitFailed, splitFailed},
        {"NoBatteryWriteCache= Disable", "OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR",
         "ERROR: (3001) Invalid Command. NoBatteryWriteCache is not supported.\nERROR: (3002) Command Failed",
         "ERROR: (3002) Command Failed, Command \"NoBatteryWriteCache= Disable\" "
         "Failed"},
    };
    struct Outcome {
        const char* name;
        std::function<void(Harness::Behaviour&)> behave;
        bool performed;
    };
    const Outcome outcomes[] = {
        {"Missing", [](Harness::Behaviour& b) { b.exists = false; }, false},
        {"Refused",
         [](Harness::Behaviour& b) {
             b.unavailable = true;
             // Not NOT_APPLICABLE, which NoBatteryWriteCache takes as a warning with a true
             // result, while this test expects false throughout.
             b.unavailableReason = "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_CONFIGURED";
         },
         false},
        {"FailingWithoutReason", [](Harness::Behaviour& b) { b.status = "ATTR_VALUE_STATUS_FAILURE"; }, true},
        {"FailingWithReason",
         [](Harness::Behaviour& b) {
             b.status = "ATTR_VALUE_STATUS_FAILURE";
             b.failureReason = "ATTR_VALUE_OPERATION_FAILURE_REASON_BUSY";
         },
         true},
    };
    for (const Setting& setting : settings) {
        for (const Outcome& outcome : outcomes) {
            SCOPED_TRACE(std::string(setting.line) + " " + outcome.name);
            // SplitReadCache needs offline mode: online it is a warning with a true result and its
            // operation is not reached.
            const OfflineSwitch offline(true);
            World world;
            Harness::Controller controller = standardController();
            // Both attributes are set for every setting, though each is there for one of them: the
            // family for SplitReadCache and the firmware support for NoBatteryWriteCache. What
            // goes wrong then comes from the broken operation.
            controller.privateAttributes["ATTR_NAME_CONTROLLER_FIRMWARE_FAMILY"] =
                "ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_PALVIK";
            controller.privateAttributes["ATTR_NAME_FIRMWARE_SUPPORTS_NOBATTERY_WRITE_CACHE"] =
                "ATTR_VALUE_FIRMWARE_SUPPORTS_NOBATTERY_WRITE_CACHE_TRUE";
            world.controllers.push_back(controller);
            outcome.behave(world.on(setting.operation));
            const Applied applied = applySettings(world, {setting.line});
            EXPECT_FALSE(applied.result);
            // Joined by newlines, so one text covers settings that make one entry and those that
            // make two.
            std::string entries;
            for (const std::string& entry : applied.entries)
                entries += (entries.empty() ? "" : "\n") + entry;
            EXPECT_EQ(entries, outcome.performed ? setting.failed : setting.unsent);
            EXPECT_EQ(applied.performs.size(), outcome.performed ? 1u : 0u);
        }
    }
}

}  // namespace

namespace {

// With no settings the section is a plain success that leaves no entry and no run. With initiator
// lines alone, the settings have nothing to fail on, so a false result has to come from the
// initiators.
TEST(ControllerSettings, SectionWithoutSettingsAppliesOnlyItsInitiators)
{
    World world;
    world.controllers.push_back(standardController());
    const Applied plain = applySettings(world, {});
    EXPECT_TRUE(plain.result);
    EXPECT_EQ(plain.entries, std::vector<std::string>());
    EXPECT_EQ(plain.performs, std::vector<std::string>());

    // The local controller has no initiators: the adapter is unknown, and no
    // "Command Failed" of the settings follows.
    const Applied initiators = applySettings(world, {"HBA_WW_ID= 5001", "HostMode= Linux"});
    EXPECT_FALSE(initiators.result);
    EXPECT_EQ(initiators.entries, std::vector<std::string>{"ERROR: (3024) Invalid Adapter ID. Adapter: 5001"});
    EXPECT_EQ(initiators.performs, std::vector<std::string>());
}

}  // namespace

}  // namespace settings_test
