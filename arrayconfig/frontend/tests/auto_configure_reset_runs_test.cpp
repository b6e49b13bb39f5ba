// A Configure script whose Method= is Auto, or missing, applied with -reset,
// run with the program against the driver-library stand-in. An
// auto-configuration does not look at the arrays and logical drives a script
// names; so a backup whose Method= line was lost is refused before anything
// is written, where it would have come back as the one volume the controller
// makes by itself, and an explicit Method= Auto says which lines it passes
// over. A reason not to auto-configure that the clear takes away (the most
// logical drives the controller takes) is none. Each fixture's logical drives
// are out of use, as the clear requires; the stand-in's state is the oracle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "bmic_log_lines.h"
#include "script_process.h"

namespace auto_configure_reset_runs_test {

#ifdef KRNVXM_DIRECTORY

namespace {

using program_test::fixtureWithDrivesOutOfUse;
using program_test::readFile;
using program_test::runInFolder;
using program_test::ScriptRun;
using program_test::writeFile;

// The stand-in's logical drives: each drive record is the one object of the
// state that names its RAID level.
std::size_t logicalDriveCount(const std::string& state)
{
    static const std::regex RAID_MEMBER("\"raid\":");
    return static_cast<std::size_t>(
        std::distance(std::sregex_iterator(state.begin(), state.end(), RAID_MEMBER), std::sregex_iterator()));
}

struct AutoResetRow {
    const char* name;
    const char* fixture;
    // Replaces the capture's "Method= Custom" line; empty: the line is dropped.
    std::string method;
    // A change to the fixture's text (from, to), or none.
    std::string from, to;
    int code;
    std::string errors;
    // The logical drives the stand-in holds after the run.
    std::size_t drives;
};

void PrintTo(const AutoResetRow& row, std::ostream* out)
{
    *out << row.name;
}

// transformations_moves.json: arrays A, B and C with logical drives 1, 2 and 3,
// and 4; its capture names them on these lines.
const std::string MOVES_LINES = "Line Number 23, \"Array= A\"; Line Number 30, \"LogicalDrive= 1\"; Line Number 39, "
                                "\"Array= B\"; Line Number 46, \"LogicalDrive= 2\"; Line Number 55, \"LogicalDrive= "
                                "3\"; Line Number 64, \"Array= C\"; Line Number 71, \"LogicalDrive= 4\"";
// The refusal comes before any controller is taken up: it names none.
const std::string NO_METHOD_REFUSAL =
    "ERROR: (2818) Invalid Method, the script names arrays or logical drives (Line Number 22, \"Array= A\") but has "
    "no Method= Custom line: without a Method= line the controller would configure its drives by itself after the "
    "clear, and they would not be made";

const std::vector<AutoResetRow> AUTO_RESET_ROWS = {
    {"NoMethodLine", "transformations_moves.json", "", "", "", 2818, NO_METHOD_REFUSAL + "\n", 4},
    {"NoMethodLineOnAStorageSystem", "host_access_storage_system.json", "", "", "", 2818, NO_METHOD_REFUSAL + "\n",
     2},
    {"MethodAuto", "transformations_moves.json", "Method= Auto", "", "", 0,
     "Warning: (3029) Invalid or out of order Command. Method= Auto configures the unassigned drives by itself and "
     "does not look at these lines: " +
         MOVES_LINES + "\n",
     1},
    // The controller takes four logical drives and holds four: the clear
    // makes room for the one the auto-configuration makes.
    {"MethodAutoOnAFullController", "transformations_moves.json", "Method= Auto", "\"sROMFirmwareRev\": \"7.00\"",
     "\"sROMFirmwareRev\": \"7.00\", \"wMaximumLogicalDevicesSupported\": 4", 0,
     "Warning: (3029) Invalid or out of order Command. Method= Auto configures the unassigned drives by itself and "
     "does not look at these lines: " +
         MOVES_LINES + "\n",
     1},
};

class AutoConfigureResetRunsTest : public program_test::StandInFolderTest,
                                   public ::testing::WithParamInterface<AutoResetRow> {};

TEST_P(AutoConfigureResetRunsTest, ARestoreWithoutMethodCustomIsRefusedOrAutoConfigures)
{
    const AutoResetRow& row = GetParam();
    std::string fixture = fixtureWithDrivesOutOfUse(row.fixture);
    if (!row.from.empty()) {
        ASSERT_NE(fixture.find(row.from), std::string::npos) << row.from;
        fixture.replace(fixture.find(row.from), row.from.size(), row.to);
    }
    useFixtureInFolder(fixture);
    ScriptRun run = runInFolder(m_directory, {"-c", "backup.ini"});
    ASSERT_EQ(run.status, 0) << run.errors;
    ::unlink(m_directory.file("state.json").c_str());
    std::string backup = readFile(m_directory.file("backup.ini"));
    const std::string custom = "Method= Custom\n";
    ASSERT_NE(backup.find(custom), std::string::npos) << backup;
    backup.replace(backup.find(custom), custom.size(), row.method.empty() ? "" : row.method + "\n");
    writeFile(m_directory.file("backup.ini"), backup);

    run = runInFolder(m_directory, {"-i", "backup.ini", "-reset"});
    EXPECT_EQ(run.status, row.code & 0xFF) << run.errors;
    EXPECT_EQ(run.errors, row.errors);
    if (row.code != 0) {
        // Refused before anything was written: the stand-in never saved a state.
        EXPECT_FALSE(run.stateWritten);
        EXPECT_TRUE(program_test::bmicWritesWithChangedBytes(run.log).empty()) << run.log;
        EXPECT_EQ(logicalDriveCount(readFile(m_directory.file("fixture.json"))), row.drives);
        return;
    }
    ASSERT_TRUE(run.stateWritten);
    EXPECT_EQ(logicalDriveCount(readFile(m_directory.file("state.json"))), row.drives);
}

INSTANTIATE_TEST_SUITE_P(Scripts, AutoConfigureResetRunsTest, ::testing::ValuesIn(AUTO_RESET_ROWS),
                         [](const ::testing::TestParamInfo<AutoResetRow>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

#endif

}  // namespace auto_configure_reset_runs_test
