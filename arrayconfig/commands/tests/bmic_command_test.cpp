// The BMIC execute-and-retry loop against the stand-in: which completions are
// retried (counted as control lines in the command log), how many sends the
// retry count allows, that only the last attempt decides, and how the last
// attempt becomes the status part and the result.
#include "commands/bmic_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace bmic_command_test {

using StandInTest::ChildChecks;

namespace {

// Scenarios of this file against the stand-in.
class BmicCommandRun : public StandInRun {};

constexpr std::uint8_t SENSE_CONTROLLER_PARAMETERS = 0x64;
constexpr std::uint8_t SET_CONTROLLER_PARAMETERS = 0x63;
constexpr std::uint32_t CONTROLLER_PARAMETERS_SIZE = 512;

unsigned g_pauses = 0;
unsigned g_pauseMilliseconds = 0;

void countPause(unsigned milliseconds) {
    ++g_pauses;
    g_pauseMilliseconds = milliseconds;
}

// A plain read of the controller parameters (or, as data out, their write),
// with its own transfer length so that the stand-in's underrun and overrun
// completions can be asked for.
class ParametersCommand : public BmicCommand {
public:
    explicit ParametersCommand(std::int32_t direction = BmicDirection::DATA_IN,
                               std::uint32_t length = CONTROLLER_PARAMETERS_SIZE)
        : m_direction(direction), m_data(length, 0) {}

    int prepared = 0;
    int finished = 0;

protected:
    void prepare() override { ++prepared; }
    void finish() override { ++finished; }
    bool send(BMICDevice& device, BmicRequest& request) override {
        request.opcode = m_direction == BmicDirection::DATA_OUT ? SET_CONTROLLER_PARAMETERS : SENSE_CONTROLLER_PARAMETERS;
        request.direction = m_direction;
        request.dataBuffer = m_data.data();
        request.dataLength = static_cast<std::uint32_t>(m_data.size());
        return device.send(request);
    }

private:
    std::int32_t m_direction;
    std::vector<std::uint8_t> m_data;
};

// What one scenario runs and what its child checks.
struct RetryRow {
    const char* name;
    const char* faults;  // rules on opcode 0x64
    int retryCount;      // -1: the default
    unsigned sends;      // control lines expected in the log
    bool result;
    std::uint8_t senseKey;  // stored in the status part afterwards
    std::uint8_t asc;
};

std::string rule(const std::string& completion, int count) {
    return R"({"opcode": "0x64", "count": )" + std::to_string(count) + ", " + completion + "}";
}

const RetryRow RETRY_ROWS[] = {
    {"unit attention, then good", "[{\"opcode\": \"0x64\", \"sense_key\": 6, \"asc\": \"0x29\", \"ascq\": 0}]", -1, 2,
     true, 0, 0},
    {"not ready with ASC 4, then good", "[{\"opcode\": \"0x64\", \"sense_key\": 2, \"asc\": 4, \"ascq\": 1}]", -1, 2,
     true, 0, 0},
    {"illegal request with ASC 4, then good", "[{\"opcode\": \"0x64\", \"sense_key\": 5, \"asc\": 4, \"ascq\": 0}]", -1,
     2, true, 0, 0},
    {"not ready with another ASC", "[{\"opcode\": \"0x64\", \"sense_key\": 2, \"asc\": 5, \"ascq\": 0}]", -1, 1, false,
     2, 5},
    {"illegal request, invalid field", "[{\"opcode\": \"0x64\", \"sense_key\": 5, \"asc\": \"0x24\", \"ascq\": 0}]", -1,
     1, false, 5, 0x24},
    {"medium error with ASC 4", "[{\"opcode\": \"0x64\", \"sense_key\": 3, \"asc\": 4, \"ascq\": 0}]", -1, 1, false, 3,
     4},
    {"aborted command", "[{\"opcode\": \"0x64\", \"sense_key\": 11, \"asc\": 0, \"ascq\": 0}]", -1, 1, false, 11, 0},
    {"unit attention with retry count 0", "[{\"opcode\": \"0x64\", \"sense_key\": 6, \"asc\": \"0x29\", \"ascq\": 0}]",
     0, 1, false, 6, 0x29},
    {"unit attention every time, retry count 3",
     "[{\"opcode\": \"0x64\", \"count\": 0, \"sense_key\": 6, \"asc\": \"0x29\", \"ascq\": 0}]", 3, 4, false, 6, 0x29},
};

// The pauses made: one after every qualifying attempt, the last included,
// none at all with retry count 0.
unsigned expectedPauses(const RetryRow& row) {
    if (row.retryCount == 0) return 0;
    return row.result ? row.sends - 1 : (row.senseKey == 6 ? row.sends : 0);
}

[[noreturn]] void retryScenario(const RetryRow& row) {
    ChildChecks checks;
    BmicCommand::setRetryPause(countPause);
    ConcreteBMICDevice device(StandInHandles::controller(), false, 32, 128);
    ParametersCommand command;
    if (row.retryCount >= 0) command.setRetryCount(static_cast<std::uint8_t>(row.retryCount));
    const bool result = command.execute(device);
    checks.expect(result == row.result, "result");
    checks.expect(command.prepared == 1 && command.finished == 1, "prepare and finish once each");
    checks.expect(command.delivered() && command.lowLevelStatus() == 0, "delivered");
    checks.expect(command.senseKey() == row.senseKey, "sense key " + std::to_string(command.senseKey()));
    checks.expect(command.additionalSenseCode() == row.asc, "ASC " + std::to_string(command.additionalSenseCode()));
    checks.expect(command.scsiStatus() == (row.result ? 0 : 2), "SCSI status");
    checks.expect(command.commandStatus() == (row.result ? 0 : 1), "command status");
    checks.expect(g_pauses == expectedPauses(row), "pauses " + std::to_string(g_pauses));
    if (g_pauses > 0) checks.expect(g_pauseMilliseconds == 2000, "pause length");
    checks.finish();
}

TEST_F(BmicCommandRun, RetriesFollowTheSenseKeyAndTheRetryCount) {
    for (const auto& row : RETRY_ROWS) {
        SCOPED_TRACE(row.name);
        std::remove(log().c_str());
        environment("raid_levels.json", row.faults);
        EXPECT_CHILD_PASSES(retryScenario(row));
        EXPECT_EQ(logged("control").size(), row.sends);
    }
}

[[noreturn]] void defaultRetryCount() {
    ChildChecks checks;
    BmicCommand::setRetryPause(countPause);
    ConcreteBMICDevice device(StandInHandles::controller(), false, 32, 128);
    ParametersCommand command;
    checks.expect(command.retryCount() == 60, "default retry count");
    checks.expect(!command.execute(device), "result");
    checks.expect(g_pauses == 61, "pauses " + std::to_string(g_pauses));
    checks.finish();
}

TEST_F(BmicCommandRun, TheDefaultRetryCountAllowsSixtyOneSends) {
    environment("raid_levels.json",
                "[{\"opcode\": \"0x64\", \"count\": 0, \"sense_key\": 6, \"asc\": \"0x29\", \"ascq\": 0}]");
    EXPECT_CHILD_PASSES(defaultRetryCount());
    EXPECT_EQ(logged("control").size(), 61u);
}

// Attempt 1 answers UNIT ATTENTION; attempt 2 fails at the driver, which
// writes only the low-level status. Had attempt 1's completion survived,
// attempt 2 would look like another UNIT ATTENTION and be retried, and the
// stale CHECK CONDITION would be reported.
[[noreturn]] void staleCompletion() {
    ChildChecks checks;
    BmicCommand::setRetryPause(countPause);
    ConcreteBMICDevice device(StandInHandles::controller(), false, 32, 128);
    ParametersCommand command;
    checks.expect(!command.execute(device), "result");
    checks.expect(!command.delivered(), "a driver failure is not delivered");
    checks.expect(command.lowLevelStatus() == 5, "low-level status");
    checks.expect(command.scsiStatus() == 0 && command.senseKey() == 0, "stale completion kept");
    checks.expect(g_pauses == 1, "pauses " + std::to_string(g_pauses));
    checks.finish();
}

TEST_F(BmicCommandRun, AStaleCompletionNeverDecidesALaterAttempt) {
    environment("raid_levels.json", "[" + rule(R"("sense_key": 6, "asc": "0x29", "ascq": 0)", 1) + ", " +
                                        R"({"opcode": "0x64", "nth": 2, "status": 5}])");
    EXPECT_CHILD_PASSES(staleCompletion());
    EXPECT_EQ(logged("control").size(), 2u);
}

struct OutcomeRow {
    const char* name;
    const char* faults;
    std::int32_t direction;
    std::uint32_t length;
    bool result;
    bool delivered;
    std::uint32_t lowLevelStatus;
    std::uint16_t commandStatus;
};

const OutcomeRow OUTCOME_ROWS[] = {
    {"data out ending in a buffer underrun", R"([{"opcode": "0x63", "status": "0x8000000C"}])",
     BmicDirection::DATA_OUT, CONTROLLER_PARAMETERS_SIZE, true, true, 0, 0},
    {"data in ending in a buffer underrun", R"([{"opcode": "0x64", "status": "0x8000000C"}])",
     BmicDirection::DATA_IN, CONTROLLER_PARAMETERS_SIZE, false, false, 0x8000000C, 0},
    {"a driver failure", R"([{"opcode": "0x64", "status": "0x80000005"}])", BmicDirection::DATA_IN,
     CONTROLLER_PARAMETERS_SIZE, false, false, 0x80000005, 0},
    {"a data underrun", "", BmicDirection::DATA_IN, CONTROLLER_PARAMETERS_SIZE * 2, true, true, 0, 2},
    {"a data overrun", "", BmicDirection::DATA_IN, CONTROLLER_PARAMETERS_SIZE / 2, true, true, 0, 3},
    {"an invalid command", R"([{"opcode": "0x64", "command_status": 4}])", BmicDirection::DATA_IN,
     CONTROLLER_PARAMETERS_SIZE, false, true, 0, 4},
    {"a clean completion", "", BmicDirection::DATA_IN, CONTROLLER_PARAMETERS_SIZE, true, true, 0, 0},
};

[[noreturn]] void outcomeScenario(const OutcomeRow& row) {
    ChildChecks checks;
    BmicCommand::setRetryPause(countPause);
    ConcreteBMICDevice device(StandInHandles::controller(), false, 32, 128);
    ParametersCommand command(row.direction, row.length);
    checks.expect(command.execute(device) == row.result, "result");
    checks.expect(command.delivered() == row.delivered, "delivered");
    checks.expect(command.lowLevelStatus() == row.lowLevelStatus,
                  "low-level status " + std::to_string(command.lowLevelStatus()));
    checks.expect(command.commandStatus() == row.commandStatus,
                  "command status " + std::to_string(command.commandStatus()));
    checks.expect(command.senseKey() == 0 && command.scsiStatus() == 0, "sense stored");
    checks.expect(g_pauses == 0, "paused");
    checks.finish();
}

TEST_F(BmicCommandRun, TheLastAttemptBecomesTheStatusPart) {
    for (const auto& row : OUTCOME_ROWS) {
        SCOPED_TRACE(row.name);
        std::remove(log().c_str());
        environment("raid_levels.json", row.faults);
        EXPECT_CHILD_PASSES(outcomeScenario(row));
        EXPECT_EQ(logged("control").size(), 1u);
    }
}

// A device that answers every send with one completion, to reach the cases
// the stand-in never produces (sense data without its bytes).
class ScriptedDevice : public BMICDevice {
public:
    std::uint16_t commandStatus = 0;
    std::uint8_t scsiStatus = 0;
    std::uint32_t senseLength = 0;
    std::uint8_t senseKey = 0;
    int sends = 0;

    bool bigEndianDriveIndex() const override { return false; }
    std::uint16_t maxLogicalDrives() const override { return 32; }
    std::uint16_t maxPhysicalDrives() const override { return 128; }
    bool send(BmicRequest& request) override {
        ++sends;
        request.commandStatus = commandStatus;
        request.scsiStatus = scsiStatus;
        request.senseLength = senseLength;
        request.senseBuffer[2] = senseKey;
        request.senseBuffer[12] = 0x11;
        request.senseBuffer[13] = 0x22;
        return scsiStatus == 0;
    }
    std::uint32_t transferSize(const std::uint8_t&) override { return 0; }
    void setTransferSize(const std::uint8_t&, const std::uint32_t&) override {}
};

TEST(BmicCommandOutcome, SenseBytesAreStoredOnlyWhenTheDeviceReturnedThem) {
    BmicCommand::setRetryPause(countPause);
    struct Row {
        const char* name;
        std::uint32_t senseLength;
        std::uint8_t expectedKey;
    };
    const Row rows[] = {{"no sense bytes", 0, 0}, {"one sense byte", 1, 0}, {"two sense bytes", 2, 3}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedDevice device;
        device.commandStatus = 2;
        device.senseLength = row.senseLength;
        device.senseKey = 0xF3;  // only the low four bits are the key
        ParametersCommand command;
        EXPECT_TRUE(command.execute(device)) << "a data underrun counts as success";
        EXPECT_EQ(command.commandStatus(), 2);
        EXPECT_EQ(command.senseKey(), row.expectedKey);
        EXPECT_EQ(command.additionalSenseCode(), row.expectedKey ? 0x11 : 0);
        EXPECT_EQ(command.additionalSenseCodeQualifier(), row.expectedKey ? 0x22 : 0);
    }
    BmicCommand::setRetryPause(nullptr);
}

TEST(BmicCommandOutcome, ExecutingAgainStartsFromACleanStatusPart) {
    BmicCommand::setRetryPause(countPause);
    ScriptedDevice device;
    device.commandStatus = 4;
    device.senseLength = 18;
    device.senseKey = 5;
    ParametersCommand command;
    EXPECT_FALSE(command.execute(device));
    EXPECT_EQ(command.commandStatus(), 4);
    device.commandStatus = 0;
    device.senseLength = 0;
    EXPECT_TRUE(command.execute(device));
    EXPECT_EQ(command.commandStatus(), 0);
    EXPECT_EQ(command.senseKey(), 0);
    EXPECT_TRUE(command.delivered());
    BmicCommand::setRetryPause(nullptr);
}

TEST(BmicCommandRetryRule, QualifyingCompletions) {
    struct Row {
        const char* name;
        std::uint8_t scsiStatus;
        std::uint8_t key;
        std::uint8_t asc;
        bool retry;
    };
    const Row rows[] = {
        {"unit attention", 2, 6, 0x29, true},       {"unit attention, any ASC", 2, 6, 0, true},
        {"not ready, ASC 4", 2, 2, 4, true},        {"illegal request, ASC 4", 2, 5, 4, true},
        {"not ready, ASC 3A", 2, 2, 0x3A, false},   {"illegal request, ASC 20", 2, 5, 0x20, false},
        {"no sense", 2, 0, 4, false},               {"hardware error, ASC 4", 2, 4, 4, false},
        {"busy with unit attention", 8, 6, 0x29, false}, {"good", 0, 6, 0x29, false},
        {"unit attention in the high nibble", 2, 0x66, 0, true},
    };
    for (const auto& row : rows) {
        std::uint8_t sense[SENSE_BUFFER_SIZE] = {};
        sense[2] = row.key;
        sense[12] = row.asc;
        EXPECT_EQ(BmicCommand::qualifiesForRetry(row.scsiStatus, sense), row.retry) << row.name;
    }
}

}  // namespace

}  // namespace bmic_command_test
