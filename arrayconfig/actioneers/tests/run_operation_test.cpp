// Running one operation by name, the texts of refused and failed operations,
// and the letter and number texts of scripts.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "actioneers/array_letters.h"
#include "actioneers/configure.h"
#include "actioneers/refusal_texts.h"
#include "actioneers/run_operation.h"
#include "actioneers/tests/harness.h"

namespace run_operation_test {

namespace {

using Harness::World;

const std::string PARAMETERS = "OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS";

// A failed run is logged and its text ends in "Failed", while a refused or absent operation leaves
// the log empty and reads "is not available". The returned bool alone does not tell these apart.
TEST(PerformOperationByNameTest, ResultAndTextForEveryOutcome)
{
    struct Row {
        const char* name;
        std::function<void(World&)> prepare;
        // False passes nullptr for the script line; the failure text then uses the attribute and
        // value names, joined by an equals sign, as its label.
        bool withCommand;
        bool result;
        std::string text;
        std::vector<std::string> performs;
    };
    const std::string sent = PARAMETERS + " AC:1 ATTR_NAME_EXPAND_PRIORITY=ATTR_VALUE_EXPAND_PRIORITY_LOW/8";
    const Row rows[] = {
        {"Success", [](World&) {}, true, true, "unchanged", {sent}},
        {"FailureWithCommand", [](World& w) { w.on(PARAMETERS).status = "ATTR_VALUE_STATUS_ARGUMENT_INVALID"; }, true,
         false, ", Command \"ExpandPriority= Low\" Failed", {sent}},
        {"FailureWithoutCommand", [](World& w) { w.on(PARAMETERS).status = "ATTR_VALUE_STATUS_FAILURE"; }, false,
         false, ", Command \"ATTR_NAME_EXPAND_PRIORITY=ATTR_VALUE_EXPAND_PRIORITY_LOW\" Failed", {sent}},
        {"UnavailableKnownReason",
         [](World& w) {
             w.on(PARAMETERS).unavailable = true;
             w.on(PARAMETERS).unavailableReason = "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_CONFIGURED";
         },
         true, false,
         ", Command \"ExpandPriority= Low\" is not available. The Array Controller is not "
         "configured.",
         {}},
        {"UnavailableOtherReason",
         [](World& w) {
             // A reason with no sentence of its own is worded from its name: the
             // ATTR_VALUE_UNAVAILABLE_REASON_ prefix goes, underscores become blanks, and a
             // capital and a full stop are added, so CACHE_IS_BUSY reads "Cache is busy."
             w.on(PARAMETERS).unavailable = true;
             w.on(PARAMETERS).unavailableReason = "ATTR_VALUE_UNAVAILABLE_REASON_CACHE_IS_BUSY";
         },
         true, false, ", Command \"ExpandPriority= Low\" is not available. Cache is busy.", {}},
        {"UnavailableWithoutReason", [](World& w) { w.on(PARAMETERS).unavailable = true; }, true, false,
         ", Command \"ExpandPriority= Low\" is not available.", {}},
        {"NotOffered", [](World& w) { w.on(PARAMETERS).exists = false; }, true, false,
         ", Command \"ExpandPriority= Low\" is not available.", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        world.controllers = {Harness::localController("1", "1")};
        row.prepare(world);
        Harness::Script script({"Controller= Slot 1", "ExpandPriority= Low"});
        const ScriptCommand* command = script.table().getSection(0)->at(1);
        CConfigActioneer run(script.errors.get());
        // A marker value: a successful run has to leave the text as it was, and a failing one has
        // to replace it whole, not append to it.
        std::string text = "unchanged";
        EXPECT_EQ(performOperationByName(world.device("AC:1"), PARAMETERS, "ATTR_NAME_EXPAND_PRIORITY",
                                         "ATTR_VALUE_EXPAND_PRIORITY_LOW", row.withCommand ? command : nullptr, text,
                                         run),
                  row.result);
        EXPECT_EQ(text, row.text);
        EXPECT_EQ(world.log, row.performs);
        // Nothing of this request reaches the operation's next run.
        auto operation = world.device("AC:1")->getOperation(PARAMETERS.c_str());
        // In the NotOffered row the device has no such operation, so there may be no object to
        // look into.
        if (operation) {
            // Equal iterators mean an empty argument list, which is demanded after a success, a
            // failure and a refusal alike.
            EXPECT_TRUE(operation->argumentsBegin() == operation->argumentsEnd());
        }
    }
    Harness::Script script({"Controller= Slot 1"});
    CConfigActioneer run(script.errors.get());
    std::string text = "kept";
    // A null device gives false and leaves the text alone, so the caller gets no explanation in
    // this case and has to tell it from a failed run by itself.
    EXPECT_FALSE(performOperationByName(Harness::DevicePtr(), PARAMETERS, "A", "B", nullptr, text, run));
    EXPECT_EQ(text, "kept");
}

// The dry form answers as the request would where the device does not offer
// the operation, judges the value by the operation's description where it
// does, and never runs it.
TEST(CheckOperationByNameTest, AnswersWithoutRunningTheOperation)
{
    const std::string MODE = "OPERATION_WRITE_SET_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE";
    const std::string SUBMODE = "ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE";
    const std::string EXPLICIT = "ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_EXPLICIT";
    const auto describing = [SUBMODE](const std::string& value) {
        // Both strings are captured by copy because this function is kept in the world's behaviour
        // after describing() has returned and its value parameter is gone.
        return [SUBMODE, value](const Harness::DevicePtr&) {
            Harness::CapabilityPtr root(new Core::Capability());
            Harness::CapabilityPtr modes = Harness::argumentClass(SUBMODE);
            Harness::addValue(modes, value, true);
            Harness::addChild(root, modes);
            return root;
        };
    };
    struct Row {
        const char* name;
        std::function<void(World&)> prepare;
        bool result;
        std::string text;
    };
    // The description gives three answers: listed value, true; attribute listed without this
    // value, false with a text; attribute not listed, true, as nothing speaks against the value.
    const Row rows[] = {
        {"ValueDescribed", [&](World& w) { w.on(MODE).capabilities = describing(EXPLICIT); }, true, "unchanged"},
        {"ValueNotDescribed",
         [&](World& w) { w.on(MODE).capabilities = describing("ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_IMPLICIT"); },
         false, ", Command \"PreferredPathMode= Manual\" Failed: the controller does not take this value"},
        {"AttributeNotDescribed",
         [&](World& w) {
             w.on(MODE).capabilities = [](const Harness::DevicePtr&) {
                 return Harness::CapabilityPtr(new Core::Capability());
             };
         },
         true, "unchanged"},
        {"UnavailableWithReason",
         [&](World& w) {
             w.on(MODE).unavailable = true;
             w.on(MODE).unavailableReason = "ATTR_VALUE_UNAVAILABLE_REASON_CACHE_IS_BUSY";
         },
         false, ", Command \"PreferredPathMode= Manual\" is not available. Cache is busy."},
        {"NotOffered", [&](World& w) { w.on(MODE).exists = false; }, false,
         ", Command \"PreferredPathMode= Manual\" is not available."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        world.controllers = {Harness::localController("1", "1")};
        row.prepare(world);
        Harness::Script script({"Controller= Slot 1", "PreferredPathMode= Manual"});
        const ScriptCommand* command = script.table().getSection(0)->at(1);
        std::string text = "unchanged";
        EXPECT_EQ(checkOperationByName(world.device("AC:1"), MODE, SUBMODE, EXPLICIT, command, text), row.result);
        EXPECT_EQ(text, row.text);
        // Checked for the rows that answer true as well: a true here means the value would be
        // taken, not that it was set.
        EXPECT_EQ(world.log, std::vector<std::string>());
    }
}

TEST(FailureTextTest, UnavailableAndFailureReasons)
{
    World world;
    world.controllers = {Harness::localController("1", "1")};
    world.on(PARAMETERS).unavailable = true;
    world.on(PARAMETERS).unavailableReason = "ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_TRANSFORMING";
    const Harness::DevicePtr controller = world.device("AC:1");
    // The helper itself puts a full stop and a blank between prefix and sentence, so the prefix
    // should not bring its own: "<" gives "<. The array is transforming.>".
    EXPECT_EQ(formatUnavailableReason("<", ">", "fallback", controller, PARAMETERS), "<. The array is transforming.>");
    // With no such operation there is no reason to word, and the fallback comes back bare, without
    // prefix or suffix.
    EXPECT_EQ(formatUnavailableReason("<", ">", "fallback", controller, "OPERATION_WRITE_NOT_THERE"), "fallback");

    Core::OperationReturn failed("ATTR_VALUE_STATUS_FAILURE");
    EXPECT_EQ(formatFailureReason(", ", ".", "none", failed), "none");
    failed.publishAttribute(Core::AttributePair("ATTR_NAME_OPERATION_FAILURE_REASON",
                                                "ATTR_VALUE_OPERATION_FAILURE_REASON_NO_DRIVES"));
    // This form puts the raw value between prefix and suffix; formatFailureReasonWords is the one
    // that turns it into words.
    EXPECT_EQ(formatFailureReason(", ", ".", "none", failed), ", ATTR_VALUE_OPERATION_FAILURE_REASON_NO_DRIVES.");
}

TEST(ScriptTextTest, ArrayLetters)
{
    // Two letters count on from Z as (first + 1) * 26 + second, with A as 0: AA is 26, BA is 2 *
    // 26 + 0 = 52 and ZZ is 26 * 26 + 25 = 701. Lower case, digits, longer texts such as AAA and
    // an empty text give -1.
    const std::pair<const char*, int> letters[] = {{"A", 0},  {"Z", 25},  {"AA", 26}, {"AZ", 51}, {"BA", 52},
                                                   {"ZZ", 701}, {"a", -1}, {"A1", -1}, {"AAA", -1}, {"", -1},
                                                   {"1", -1},  {"NEXT", -1}};
    for (const auto& row : letters)
        EXPECT_EQ(arrayLetterToIndex(row.first), row.second) << row.first;
    // Empty passes this check because no character breaks it, yet arrayLetterToIndex gives -1 for
    // it; passing the check is not enough to be an array name.
    EXPECT_TRUE(isUpperCaseLetters(""));
    EXPECT_FALSE(isUpperCaseLetters("Ab"));
}

TEST(FailureReasonWordsTest, ReasonValuesReadAsWords)
{
    // The known prefix is cut, the rest is lower-cased and its underscores become blanks. Where
    // the prefix is absent or nothing follows it, the value is kept as it is.
    const std::pair<const char*, const char*> rows[] = {
        {"ATTR_VALUE_OPERATION_FAILURE_REASON_UNKNOWN_ERROR", "<unknown error>"},
        {"ATTR_VALUE_OPERATION_FAILURE_REASON_EXCEEDED_MAXIMUM_PHYSICAL_DRIVES_PER_ARRAY",
         "<exceeded maximum physical drives per array>"},
        {"ATTR_VALUE_OPERATION_FAILURE_REASON_", "<ATTR_VALUE_OPERATION_FAILURE_REASON_>"},
        {"SOME_OTHER_TEXT", "<SOME_OTHER_TEXT>"},
        {"", "<>"},
    };
    for (const auto& row : rows) {
        Core::OperationReturn failed("ATTR_VALUE_STATUS_FAILURE");
        failed.publishAttribute(Core::AttributePair("ATTR_NAME_OPERATION_FAILURE_REASON", row.first));
        EXPECT_EQ(formatFailureReasonWords("<", ">", "none", failed), row.second) << row.first;
    }
    // With no reason published the fallback is returned; a reason published as an empty text gives
    // "<>" instead, as the last row shows.
    EXPECT_EQ(formatFailureReasonWords("<", ">", "none", Core::OperationReturn("ATTR_VALUE_STATUS_FAILURE")), "none");
}

// The controller's answer reads the same in every entry that gives it: the
// sense with its key in words and the codes in hexadecimal, the driver's
// status (published as a signed decimal) as its 32 bits in hexadecimal.
TEST(ControllerAnswerTest, SenseAndDriverStatusHaveOneWording)
{
    struct Row {
        const char* name;
        std::vector<std::pair<const char*, const char*>> attributes;
        const char* answer;
        const char* reason;  // refusalReason of the same result
    };
    // Worked numbers: ASC 38 is 0x26 and 17 is 0x11, ASCQ 1 is padded to 0x01, and driver status
    // -2147483647 is 4294967296 - 2147483647 = 2147483649, or 0x80000001. The sense key stays
    // decimal.
    const Row rows[] = {
        {"a sense", {{"ATTR_NAME_SCSI_SENSE_KEY", "5"}, {"ATTR_NAME_SCSI_ASC", "38"}, {"ATTR_NAME_SCSI_ASCQ", "1"}},
         "the controller answered sense key 5 (illegal request), ASC 0x26, ASCQ 0x01",
         "the controller answered sense key 5 (illegal request), ASC 0x26, ASCQ 0x01"},
        {"a driver status", {{"ATTR_NAME_LOW_LEVEL_STATUS", "-2147483647"}},
         "the request did not reach the controller (driver status 0x80000001)",
         "the request did not reach the controller (driver status 0x80000001)"},
        {"a failure reason before the sense",
         {{"ATTR_NAME_OPERATION_FAILURE_REASON", "ATTR_VALUE_OPERATION_FAILURE_REASON_UNKNOWN_ERROR"},
          {"ATTR_NAME_SCSI_SENSE_KEY", "3"}, {"ATTR_NAME_SCSI_ASC", "17"}, {"ATTR_NAME_SCSI_ASCQ", "0"}},
         "the controller answered sense key 3 (medium error), ASC 0x11, ASCQ 0x00", "unknown error"},
        {"neither", {}, "", "the controller refused it"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Core::OperationReturn failed("ATTR_VALUE_STATUS_FAILURE");
        for (const auto& attribute : row.attributes)
            failed.publishAttribute(Core::AttributePair(attribute.first, attribute.second));
        EXPECT_EQ(controllerAnswer(failed), row.answer);
        // refusalReason takes the published failure reason first, then the controllerAnswer text,
        // then a fixed sentence; controllerAnswer ignores the failure reason and is empty when
        // neither sense nor status is there.
        EXPECT_EQ(refusalReason(failed), row.reason);
    }
}

}  // namespace

}  // namespace run_operation_test
