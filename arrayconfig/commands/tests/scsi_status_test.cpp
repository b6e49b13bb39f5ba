// The status lists and the publishing of a command's outcome into an
// operation's result, as tables of completions and the status values and
// detail attributes they must give.
#include "commands/scsi_status.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/attributes.h"
#include "core/storage_registration.h"
#include "interface/qorl_mod/operation_return.h"

namespace scsi_status_test {

namespace {

// A command whose status part is set by hand, and whose execute answers a
// chosen result.
class FakeCommand : public SCSIStatus {
public:
    // The values only wait in m_values here. The inherited status fields take them when execute
    // runs, so a command that was never executed does not show its row's completion yet.
    FakeCommand(bool delivered, std::uint32_t lowLevel, std::uint16_t commandStatus, std::uint8_t scsiStatus,
                std::uint8_t key, std::uint8_t asc, std::uint8_t ascq, bool result = false)
        : m_result(result), m_values{delivered, lowLevel, commandStatus, scsiStatus, key, asc, ascq} {}

    // Public so that a test can tell a command that was sent from one that was held back: it stays
    // 0 when publishing stops before execute.
    int executions = 0;

    // The device is a plain int taken by reference and counted up, which proves that the very
    // object the test passed arrived here: 0 becomes 1.
    bool execute(int& device) {
        ++executions;
        ++device;
        // Comes before the assignments, so that whatever the reset does to the status fields, the
        // chosen values have the last word.
        resetStatus();
        m_delivered = m_values.delivered;
        m_lowLevelStatus = m_values.lowLevel;
        m_commandStatus = m_values.commandStatus;
        m_scsiStatus = m_values.scsiStatus;
        m_senseKey = m_values.key;
        m_additionalSenseCode = m_values.asc;
        m_additionalSenseCodeQualifier = m_values.ascq;
        return m_result;
    }

private:
    // The constructor fills this by position, so the order of the members must follow its
    // initialiser list. The last four share one type, and swapping two of them would still
    // compile.
    struct Values {
        bool delivered;
        std::uint32_t lowLevel;
        std::uint16_t commandStatus;
        std::uint8_t scsiStatus, key, asc, ascq;
    };
    // Kept apart from the statuses because the two can disagree: a row may answer false while its
    // statuses are all zero.
    bool m_result;
    Values m_values;
};

// Leaves the result at its default of false. The mapping tests still get a success for clean
// completions, since the lookup goes by the statuses and not by what execute answered.
FakeCommand executed(bool delivered, std::uint32_t lowLevel, std::uint16_t commandStatus, std::uint8_t scsiStatus,
                     std::uint8_t key, std::uint8_t asc, std::uint8_t ascq) {
    FakeCommand command(delivered, lowLevel, commandStatus, scsiStatus, key, asc, ascq);
    int device = 0;
    command.execute(device);
    return command;
}

// The storage module's start-up adds its mappings into the command layer's
// lists once the layer has plugged itself in.
class StatusLists : public ::testing::Test {
protected:
    // Runs once for the whole suite, while the lists are shared by its tests. A test that adds or
    // replaces a mapping therefore has to undo it before it ends, or the tests after it see the
    // change.
    static void SetUpTestSuite() {
        SCSIStatus::connectModuleStatusMappings();
        Interface::StorageMod::registerOperations();
    }
};

struct MappingRow {
    const char* name;
    bool delivered;
    std::uint32_t lowLevel;
    std::uint16_t commandStatus;
    std::uint8_t scsiStatus, key, asc, ascq;
    const char* status;
    // Needed beside the status, since a mapped failure and the fallback for an unmatched
    // completion read the same: command status 4 and the unit attention both give FAILURE, but
    // only the first has a mapping.
    bool hasMapping;
};

// The rows also fix how narrow the patterns are. Command status 3 is a success even with sense
// 5/0x24, while the same sense counts as an invalid field under command status 0x00FF but not
// under 1. ASCQ 7 does not prevent that match. An undelivered command is looked up by its
// low-level status instead.
const MappingRow MAPPING_ROWS[] = {
    {"clean", true, 0, 0, 0, 0, 0, 0, "ATTR_VALUE_STATUS_SUCCESS", true},
    {"data underrun", true, 0, 2, 0, 0, 0, 0, "ATTR_VALUE_STATUS_SUCCESS", true},
    {"data overrun with sense", true, 0, 3, 2, 5, 0x24, 0, "ATTR_VALUE_STATUS_SUCCESS", true},
    {"invalid", true, 0, 4, 0, 0, 0, 0, "ATTR_VALUE_STATUS_FAILURE", true},
    {"invalid field in CDB", true, 0, 0x00FF, 2, 5, 0x24, 7, "ATTR_VALUE_STATUS_INVALID_FIELD_IN_CDB", true},
    {"invalid field in parameter list", true, 0, 0x00FF, 2, 5, 0x26, 0,
     "ATTR_VALUE_STATUS_INVALID_FIELD_IN_PARAMETER_LIST", true},
    {"check condition with command status 1", true, 0, 1, 2, 5, 0x24, 0, "ATTR_VALUE_STATUS_FAILURE", false},
    {"unit attention", true, 0, 0x00FF, 2, 6, 0x29, 0, "ATTR_VALUE_STATUS_FAILURE", false},
    {"buffer overrun", false, 0x8000000D, 0, 0, 0, 0, 0, "ATTR_VALUE_STATUS_LOW_LEVEL_BUFFER_OVERRUN", true},
    {"buffer underrun", false, 0x8000000C, 0, 0, 0, 0, 0, "ATTR_VALUE_STATUS_LOW_LEVEL_BUFFER_UNDERRUN", true},
    {"entry not bound", false, 0x80000004, 0, 0, 0, 0, 0, "ATTR_VALUE_STATUS_COMMUNICATION_ERROR", true},
    {"driver status 5", false, 5, 0, 0, 0, 0, 0, "ATTR_VALUE_STATUS_COMMUNICATION_ERROR", true},
};

TEST_F(StatusLists, CompletionsMapToStatusValues) {
    for (const auto& row : MAPPING_ROWS) {
        SCOPED_TRACE(row.name);
        const auto command =
            executed(row.delivered, row.lowLevel, row.commandStatus, row.scsiStatus, row.key, row.asc, row.ascq);
        // Wrapped in std::string so that the comparison with the row's const char* goes by text
        // and not by pointer.
        EXPECT_EQ(std::string(SCSIStatus::statusValue(command).c_str()), row.status);
        EXPECT_EQ(SCSIStatus::hasStatusMapping(command), row.hasMapping);
    }
}

// 0xFF in a byte field and 0xFFFF as the command status match whatever value is there. Lookup runs
// from the front and the first match wins, so a pattern's place in the list matters as much as its
// content.
TEST_F(StatusLists, AddingAnExistingPatternMovesItToTheEnd) {
    // Taken from the live list, so the test does not depend on how many mappings start-up adds.
    // The unchanged size after the add also shows that the pattern for command status 2 was there
    // already and was not doubled.
    const std::size_t before = SCSIStatus::statusMappings().size();
    SCSIStatus::addStatusMapping(2, 0xFF, 0xFF, 0xFF, 0xFF, "ATTR_VALUE_STATUS_MOVED");
    EXPECT_EQ(SCSIStatus::statusMappings().size(), before);
    EXPECT_EQ(std::string(SCSIStatus::statusMappings().back().status.c_str()), "ATTR_VALUE_STATUS_MOVED");
    // Nothing ahead of it matches command status 2 any more.
    EXPECT_EQ(std::string(SCSIStatus::statusValue(executed(true, 0, 2, 0, 0, 0, 0)).c_str()),
              "ATTR_VALUE_STATUS_MOVED");
    // A pattern ahead of it that does match wins: 0/0/0/0/0 is first.
    SCSIStatus::addStatusMapping(0xFFFF, 0xFF, 0xFF, 0xFF, 0xFF, "ATTR_VALUE_STATUS_ANYTHING");
    EXPECT_EQ(std::string(SCSIStatus::statusValue(executed(true, 0, 0, 0, 0, 0, 0)).c_str()),
              "ATTR_VALUE_STATUS_SUCCESS");
    // No pattern exists for command status 9 itself, so the lookup runs through to the catch-all
    // at the end.
    EXPECT_EQ(std::string(SCSIStatus::statusValue(executed(true, 0, 9, 0, 0, 0, 0)).c_str()),
              "ATTR_VALUE_STATUS_ANYTHING");

    // The catch-all has to go, or unmatched completions in later tests would get ANYTHING instead
    // of the fallback FAILURE.
    SCSIStatus::removeStatusMapping(0xFFFF, 0xFF, 0xFF, 0xFF, 0xFF);
    // Puts the success value back for command status 2. The pattern now stands at the end and not
    // in its former place, which changes no lookup because nothing ahead of it matches that
    // status.
    SCSIStatus::addStatusMapping(2, 0xFF, 0xFF, 0xFF, 0xFF, SCSIStatus::DEFAULT_SUCCESS);
    EXPECT_EQ(SCSIStatus::statusMappings().size(), before);
}

// Low-level mappings are keyed by the status alone. The second add for 5 replaces the first, and a
// single removal is then enough to bring back COMMUNICATION_ERROR, so no older entry was left
// underneath.
TEST_F(StatusLists, LowLevelMappingsAreReplacedAndRemoved) {
    SCSIStatus::addLowLevelStatusMapping(5, "ATTR_VALUE_STATUS_FIVE");
    SCSIStatus::addLowLevelStatusMapping(5, "ATTR_VALUE_STATUS_FIVE_AGAIN");
    EXPECT_EQ(std::string(SCSIStatus::statusValue(executed(false, 5, 0, 0, 0, 0, 0)).c_str()),
              "ATTR_VALUE_STATUS_FIVE_AGAIN");
    SCSIStatus::removeLowLevelStatusMapping(5);
    EXPECT_EQ(std::string(SCSIStatus::statusValue(executed(false, 5, 0, 0, 0, 0, 0)).c_str()),
              "ATTR_VALUE_STATUS_COMMUNICATION_ERROR");
}

using Attributes = std::map<std::string, std::string>;

struct PublishRow {
    const char* name;
    bool result;  // what execute answers
    bool delivered;
    std::uint32_t lowLevel;
    std::uint16_t commandStatus;
    std::uint8_t scsiStatus, key, asc, ascq;
    // What sendCommandPublishStatus must return. It equals result in each row: a mapping to a
    // success value does not turn a failed execute into a true answer.
    bool answer;
    Attributes attributes;  // everything the result holds afterwards
};

// Has to be defined before PUBLISH_ROWS, whose first row copies it during start-up; within one
// source file such objects are initialised in the order of their definition. It holds no details,
// as a success publishes the status alone.
const Attributes SUCCESS_ONLY = {{"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_SUCCESS"}};

// Delivered failures carry the five SCSI details and undelivered ones only the low-level status,
// never both. Numbers are published in decimal: 0x24 becomes 36. The low-level status is printed
// as a signed 32-bit value, so 0x80000004 becomes 2147483652 - 4294967296 = -2147483644, while 5
// stays 5.
const PublishRow PUBLISH_ROWS[] = {
    {"execute succeeded", true, true, 0, 2, 0, 0, 0, 0, true, SUCCESS_ONLY},
    // Mended: a failed execute with nothing filled in is not a success.
    {"failed with all statuses zero", false, true, 0, 0, 0, 0, 0, 0, false,
     {{"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_FAILURE"},
      {"ATTR_NAME_SCSI_COMMAND_STATUS", "0"},
      {"ATTR_NAME_SCSI_STATUS", "0"},
      {"ATTR_NAME_SCSI_SENSE_KEY", "0"},
      {"ATTR_NAME_SCSI_ASC", "0"},
      {"ATTR_NAME_SCSI_ASCQ", "0"}}},
    {"invalid field in CDB", false, true, 0, 0x00FF, 2, 5, 0x24, 7, false,
     {{"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_INVALID_FIELD_IN_CDB"},
      {"ATTR_NAME_SCSI_COMMAND_STATUS", "255"},
      {"ATTR_NAME_SCSI_STATUS", "2"},
      {"ATTR_NAME_SCSI_SENSE_KEY", "5"},
      {"ATTR_NAME_SCSI_ASC", "36"},
      {"ATTR_NAME_SCSI_ASCQ", "7"}}},
    {"unmatched check condition", false, true, 0, 1, 2, 3, 0x11, 0, false,
     {{"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_FAILURE"},
      {"ATTR_NAME_SCSI_COMMAND_STATUS", "1"},
      {"ATTR_NAME_SCSI_STATUS", "2"},
      {"ATTR_NAME_SCSI_SENSE_KEY", "3"},
      {"ATTR_NAME_SCSI_ASC", "17"},
      {"ATTR_NAME_SCSI_ASCQ", "0"}}},
    {"entry not bound", false, false, 0x80000004, 0, 0, 0, 0, 0, false,
     {{"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_COMMUNICATION_ERROR"},
      {"ATTR_NAME_LOW_LEVEL_STATUS", "-2147483644"}}},
    {"buffer overrun", false, false, 0x8000000D, 0, 0, 0, 0, 0, false,
     {{"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_LOW_LEVEL_BUFFER_OVERRUN"},
      {"ATTR_NAME_LOW_LEVEL_STATUS", "-2147483635"}}},
    {"driver status 5", false, false, 5, 0, 0, 0, 0, 0, false,
     {{"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_COMMUNICATION_ERROR"}, {"ATTR_NAME_LOW_LEVEL_STATUS", "5"}}},
};

// Copies the attributes into a std::map, so that results compare whatever order they were
// published in, and a surplus attribute fails a test just as a lacking one does.
Attributes attributesOf(const Core::OperationReturn& result) {
    Attributes attributes;
    for (auto entry = result.attributesBegin(); entry != result.attributesEnd(); ++entry)
        attributes[entry->first.c_str()] = result.getValueString(entry->first).c_str();
    return attributes;
}

TEST_F(StatusLists, PublishingTurnsAFailedCommandIntoStatusAndDetails) {
    for (const auto& row : PUBLISH_ROWS) {
        SCOPED_TRACE(row.name);
        FakeCommand command(row.delivered, row.lowLevel, row.commandStatus, row.scsiStatus, row.key, row.asc, row.ascq,
                            row.result);
        // Device and result are made anew for each row, so neither the count nor attributes from
        // the row before can leak into the checks.
        int device = 0;
        Core::OperationReturn result;
        EXPECT_EQ(Operations::sendCommandPublishStatus(command, device, result), row.answer);
        EXPECT_EQ(device, 1) << "executed on the device given";
        EXPECT_EQ(attributesOf(result), row.attributes);
    }
}

TEST_F(StatusLists, AResultThatAlreadyFailedSendsNothing) {
    // Set up to succeed if it were sent, so a failure seen afterwards can only be the one the
    // result started with.
    FakeCommand command(true, 0, 0, 0, 0, 0, 0, true);
    int device = 0;
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE);
    // Mended: the answer is false, as the result it leaves is a failure.
    EXPECT_FALSE(Operations::sendCommandPublishStatus(command, device, result));
    EXPECT_EQ(command.executions, 0);
    // The status is untouched and no SCSI details were added. The parentheses around the expected
    // map keep the commas inside its braces from splitting the macro's arguments.
    EXPECT_EQ(attributesOf(result), (Attributes{{"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_FAILURE"}}));
}

TEST_F(StatusLists, ArgumentStatusNamesTheLastArgumentReported) {
    Core::OperationReturn result;
    // Two reports go into one result. The second must replace both the status and the argument's
    // name, which is why the final map holds two entries and no trace of ATTR_NAME_FIRST.
    Operations::setArgumentStatus(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                                  "ATTR_NAME_FIRST", result);
    EXPECT_FALSE(result.isSuccess());
    Operations::setArgumentStatus(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                                  "ATTR_NAME_SECOND", result);
    EXPECT_EQ(attributesOf(result), (Attributes{{"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_ARGUMENT_INVALID"},
                                                {"ATTR_NAME_ARGUMENT_NAME", "ATTR_NAME_SECOND"}}));
}

}  // namespace

}  // namespace scsi_status_test
