// A clear that the controller refuses part way, run by the shipped program
// against the stand-in's transformations_moves.json with every logical drive
// out of use, as a clear requires. Array A holds logical drive 1 ("striped"),
// array B drives 2 ("first", at block 0) and 3 ("second", from block
// 514,112), array C drive 4 ("roomy"). The clear deletes them one
// configuration write (0x51) each, the highest data offset first: drive 3,
// then the three at block 0 in the reverse of their order, 4, 2, 1. Nothing
// deleted comes back, so the entry names the logical drives deleted and the
// arrays that went with their last one, and those still there, after the
// settings the clear had set to their defaults before, and the way back.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bmic_log_lines.h"
#include "script_process.h"

namespace partial_clear_run_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::readFile;
using program_test::runInFolder;
using program_test::ScriptRun;
using program_test::writeFile;

const std::string ORVANTE = "\tController VXW Brivane RC Orvante, SLOT 1\n";

// What the state file still holds: array ids and logical-drive labels, in order.
std::vector<std::string> keptNames(const std::string& state)
{
    static const std::regex NAME("\"(id|label)\": \"([^\"]*)\"");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(state.begin(), state.end(), NAME); it != std::sregex_iterator(); ++it)
        names.push_back((*it)[2].str());
    return names;
}

// Before its first deletion the clear set the controller's settings to their
// defaults: the fixture's cache ratio 25/75, rebuild and expand priority Low
// and surface scan Disabled became 50/50, Medium, Medium and Idle.
const std::string SETTINGS_RESET =
    "the controller settings ReadCache, WriteCache, RebuildPriority, ExpandPriority, SurfaceScanMode, set to their "
    "defaults";
const std::string SETTINGS_BACK =
    "run a script of these lines:\n\tAction= Reconfigure\n\tMethod= Custom\n\tController= SLOT 1\n\tReadCache= 25\n"
    "\tWriteCache= 75\n\tRebuildPriority= Low\n\tExpandPriority= Low\n\tSurfaceScanMode= Disabled\n"
    "end of the script's lines";

struct ClearRow {
    const char* name;
    const char* clearLine;  // in the controller's section; "" for none
    std::vector<std::string> arguments;
    int refusedWrite;  // which configuration write the controller refuses
    std::string detail;
    std::vector<std::string> writes;
    std::vector<std::string> kept;
    std::vector<std::string> captured;  // Array= and LogicalDrive= lines
};

void PrintTo(const ClearRow& row, std::ostream* out)
{
    *out << row.name;
}

const std::vector<ClearRow> CLEAR_ROWS = {
    {"ClearConfigurationWithDataLossSecondWriteRefused",
     "ClearConfigurationWithDataLoss= YES\n",
     {"-i", "clear.ini"},
     2,
     ", Unable to clear the configuration, changed: " + SETTINGS_RESET +
         "; deleted: Logical Drive 3; not deleted: Logical Drive 1, Logical Drive 2, Logical Drive 4, Array A, "
         "Array B, Array C; to go back, " + SETTINGS_BACK,
     {"0x0002 0x0000", "0x0003 0x0001"},
     {"slot1", "A", "striped", "B", "first", "C", "roomy"},
     {"Array= A", "LogicalDrive= 1", "Array= B", "LogicalDrive= 2", "Array= C", "LogicalDrive= 4"}},
    {"ResetThirdWriteRefused",
     "",
     {"-i", "clear.ini", "-reset"},
     3,
     ", Unable to clear the configuration, changed: " + SETTINGS_RESET +
         "; deleted: Logical Drive 3, Logical Drive 4, Array C; not deleted: Logical Drive 1, Logical Drive 2, "
         "Array A, Array B; to go back, " + SETTINGS_BACK,
     {"0x0002 0x0000", "0x0003 0x0000", "0x0001 0x0001"},
     {"slot1", "A", "striped", "B", "first"},
     {"Array= A", "LogicalDrive= 1", "Array= B", "LogicalDrive= 2"}},
};

class PartialClearRunTest : public program_test::StandInFolderTest, public ::testing::WithParamInterface<ClearRow> {
protected:
    void SetUp() override
    {
        StandInFolderTest::SetUp();
        if (IsSkipped())
            return;
        useFixtureInFolder(program_test::fixtureWithDrivesOutOfUse("transformations_moves.json"));
    }
};

TEST_P(PartialClearRunTest, TheEntryNamesWhatTheClearDeletedAndWhatItDidNot)
{
    const ClearRow& row = GetParam();
    writeFile(m_directory.file("clear.ini"),
              std::string("Action= Configure\nMethod= Custom\nController= SLOT 1\n") + row.clearLine);
    const std::string rule = "[{\"opcode\": \"0x51\", \"nth\": " + std::to_string(row.refusedWrite) +
                             ", \"sense_key\": 5, \"asc\": \"0x24\", \"ascq\": 0}]";
    ::setenv("KRNVXM_FAULTS", rule.c_str(), 1);
    const ScriptRun cleared = runInFolder(m_directory, row.arguments);
    ::unsetenv("KRNVXM_FAULTS");

    EXPECT_EQ(cleared.status, 3002 & 0xFF);
    EXPECT_EQ(cleared.errors, "ERROR: (3002) Command Failed" + row.detail + ORVANTE);
    EXPECT_EQ(program_test::dataOutUnits(cleared.log, "0x51"), row.writes);
    EXPECT_EQ(keptNames(readFile(m_directory.file("state.json"))), row.kept);

    const ScriptRun captured = runInFolder(m_directory, {"-c", "capture.ini"});
    ASSERT_EQ(captured.status, 0) << captured.errors;
    const std::string capture = readFile(m_directory.file("capture.ini"));
    std::vector<std::string> lines;
    std::istringstream text(capture);
    for (std::string line; std::getline(text, line);)
        if (line.rfind("Array= ", 0) == 0 || line.rfind("LogicalDrive= ", 0) == 0)
            lines.push_back(line);
    EXPECT_EQ(lines, row.captured) << capture;
}

INSTANTIATE_TEST_SUITE_P(Rows, PartialClearRunTest, ::testing::ValuesIn(CLEAR_ROWS),
                         [](const ::testing::TestParamInfo<ClearRow>& info) { return std::string(info.param.name); });

#endif

}  // namespace

}  // namespace partial_clear_run_test
