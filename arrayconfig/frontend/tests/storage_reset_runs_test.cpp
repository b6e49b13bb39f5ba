// A storage system whose configuration a script clears, with -reset or with
// ClearConfigurationWithDataLoss, and then configures anew in the same run:
// the program, the stand-in and host_access_storage_system.json with both of
// its logical drives (RAID 5 over 1E:1:1 to 1E:1:5, spare 1E:1:6) out of use,
// so that the clear may delete them.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "script_process.h"

namespace storage_reset_runs_test {

#ifdef KRNVXM_DIRECTORY

namespace {

using program_test::fixturePath;
using program_test::readFile;
using program_test::runInFolder;
using program_test::ScriptRun;
using program_test::writeFile;

const char* const CREATE_LINES = "Array= A\n"
                                 "Drive= 1E:1:1, 1E:1:2\n"
                                 "LogicalDrive= 1\n"
                                 "RAID= 1\n"
                                 "Size= 10000\n";

const std::string HALCYON = "\tController VXW Brivane Vault Halcyon, WWN 50014380029A4C00\n";

struct ResetRow {
    const char* name;
    const char* clearLine;  // in the controller's section; "" for none
    std::vector<std::string> arguments;
};

void PrintTo(const ResetRow& row, std::ostream* out)
{
    *out << row.name;
}

const std::vector<ResetRow> RESET_ROWS = {
    {"ResetFlag", "", {"-i", "new.ini", "-reset"}},
    {"ClearConfigurationWithDataLoss", "ClearConfigurationWithDataLoss= YES\n", {"-i", "new.ini"}},
};

class StorageResetRunsTest : public program_test::StandInFolderTest, public ::testing::WithParamInterface<ResetRow> {
protected:
    void SetUp() override
    {
        StandInFolderTest::SetUp();
        if (IsSkipped())
            return;
        useFixtureInFolder(program_test::fixtureWithDrivesOutOfUse("host_access_storage_system.json"));
    }

    // The row's clear and the new array, run as the row runs them.
    ScriptRun applyNewArray()
    {
        const ResetRow& row = GetParam();
        writeFile(m_directory.file("new.ini"), std::string("Action= Configure\n"
                                                           "Method= Custom\n"
                                                           "Controller= WWN 50014380029A4C00\n") +
                                                   row.clearLine + CREATE_LINES);
        return runInFolder(m_directory, row.arguments);
    }
};

TEST_P(StorageResetRunsTest, TheClearedSystemGetsTheNewArray)
{
    const ScriptRun applied = applyNewArray();
    EXPECT_EQ(applied.status, 0) << applied.errors;
    EXPECT_EQ(applied.errors.find("ERROR"), std::string::npos) << applied.errors;

    // Both old volumes went, the higher one first, before the new one was
    // written to unit 0.
    static const std::regex WRITE(" opcode=0x51 [^\n]* unit=(0x[0-9A-F]+) ");
    std::vector<std::string> units;
    for (auto it = std::sregex_iterator(applied.log.begin(), applied.log.end(), WRITE); it != std::sregex_iterator();
         ++it)
        units.push_back((*it)[1].str());
    EXPECT_EQ(units, (std::vector<std::string>{"0x0001", "0x0000", "0x0000"})) << applied.log;

    // The stand-in holds one array on drive indexes 0 and 1 with one RAID 1
    // volume: 10000 MiB are 20,480,000 blocks, cut to whole cylinders of
    // 255 heads of 32 sectors (8160 blocks): 2509 cylinders, 20,473,440 blocks.
    std::string state;
    for (const char c : readFile(m_directory.file("state.json")))
        if (c != ' ' && c != '\n')
            state += c;
    const std::string arrays = state.substr(state.find("\"storage_systems\""));
    static const std::regex ONE_ARRAY("\"arrays\":\\[\\{\"drives\":\\[0,1\\],\"spares\":\\[\\],\"logical_drives\":\\[\\{"
                                      "\"number\":0,\"raid\":\"1\",\"blocks\":20473440,[^\\]]*\\]\\}\\]");
    EXPECT_TRUE(std::regex_search(arrays, ONE_ARRAY)) << arrays;

    const ScriptRun captured = runInFolder(m_directory, {"-c", "capture.ini"});
    ASSERT_EQ(captured.status, 0) << captured.errors;
    const std::string capture = readFile(m_directory.file("capture.ini"));
    const std::string expected = "; Unassigned Drives\n"
                                 "; 1E:1:3 (2000.3 GB, SAS), 1E:1:4 (2000.3 GB, SAS), 1E:1:5 (2000.3 GB, SAS), "
                                 "1E:1:6 (2000.3 GB, SAS)\n"
                                 "\n"
                                 "; Array Specifications\n"
                                 "Array= A\n"
                                 "; Array Drive Type is SAS\n"
                                 "; 1E:1:1 (2000.3 GB, SAS), 1E:1:2 (2000.3 GB, SAS)\n"
                                 "Drive= 1E:1:1, 1E:1:2\n"
                                 "OnlineSpare= No\n"
                                 "\n"
                                 "; Logical Drive Specifications\n"
                                 "LogicalDrive= 1\n"
                                 "RAID= 1\n"
                                 "Size= 9996\n"
                                 "; SizeBlocks= 20473440\n"
                                 "Sectors= 32\n";
    EXPECT_NE(capture.find(expected), std::string::npos) << capture;
    EXPECT_EQ(capture.find("Array= B"), std::string::npos) << capture;
    EXPECT_EQ(capture.find("LogicalDrive= 2"), std::string::npos) << capture;
}

// The box takes the new drive's record and refuses its array accelerator,
// the first cache write after the clear: the entry says that the drive is
// there and why, and counts it as made.
TEST_P(StorageResetRunsTest, ARefusedAcceleratorLeavesTheDriveNamedAsMade)
{
    ::setenv("KRNVXM_FAULTS", "[{\"opcode\": \"0xC0\", \"nth\": 1, \"sense_key\": 5, \"asc\": \"0x24\", \"ascq\": 0}]",
             1);
    const ScriptRun applied = applyNewArray();
    ::unsetenv("KRNVXM_FAULTS");
    EXPECT_EQ(applied.status, 2838 & 0xFF);
    EXPECT_EQ(applied.errors,
              std::string("ERROR: (2838) Cannot create Logical Drive, Volume: 1, the logical drive is on the controller but its "
              "array accelerator is not set, the controller answered sense key 5 (illegal request), ASC 0x24, ASCQ "
              "0x00; the configuration was cleared first; made: Logical Drive 1; not made: none") +
                  HALCYON +
                  "Warning: (4012) Clearing the configuration set these controller settings to their defaults: "
                  "SSPState, RebuildPriority, ExpandPriority, SurfaceScanMode, SurfaceScanDelay" +
                  HALCYON);

    const ScriptRun captured = runInFolder(m_directory, {"-c", "capture.ini"});
    ASSERT_EQ(captured.status, 0) << captured.errors;
    const std::string capture = readFile(m_directory.file("capture.ini"));
    EXPECT_NE(capture.find("Array= A\n"), std::string::npos) << capture;
    EXPECT_NE(capture.find("LogicalDrive= 1\nRAID= 1\n"), std::string::npos) << capture;
    EXPECT_EQ(capture.find("LogicalDrive= 2"), std::string::npos) << capture;
}

INSTANTIATE_TEST_SUITE_P(Rows, StorageResetRunsTest, ::testing::ValuesIn(RESET_ROWS),
                         [](const ::testing::TestParamInfo<ResetRow>& info) { return std::string(info.param.name); });

}  // namespace

#endif

}  // namespace storage_reset_runs_test
