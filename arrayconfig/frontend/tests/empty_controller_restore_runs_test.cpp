// A backup of a controller that holds no logical drive, restored onto it with
// -reset and an error file of the user's: the clear finds nothing to clear,
// which is a warning of the run's error file and nothing else. Standard error
// stays empty, as it does for every run that succeeds with a file it can
// write, and the controller is as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script_process.h"

namespace empty_controller_restore_runs_test {

#ifdef KRNVXM_DIRECTORY

namespace {

using program_test::readFile;
using program_test::ScriptRun;
using program_test::writeFile;

struct EmptyRow {
    const char* fixture;
    const char* controller;  // the controller's context line in the entries
};

void PrintTo(const EmptyRow& row, std::ostream* out)
{
    *out << row.fixture;
}

const std::vector<EmptyRow> ROWS = {
    {"empty_controller.json", "\tController VXW Brivane RC Orvante, SLOT 1\n"},
    {"presentation_empty_storage_system.json", "\tController VXW Brivane Vault Halcyon, WWN 50014380029A4C00\n"},
};

class EmptyControllerRestoreRunsTest : public program_test::StandInFolderTest,
                                       public ::testing::WithParamInterface<EmptyRow> {
protected:
    void SetUp() override
    {
        StandInFolderTest::SetUp();
        if (IsSkipped())
            return;
        program_test::useFixture(GetParam().fixture);
    }

};

TEST_P(EmptyControllerRestoreRunsTest, TheRestoreSaysNothingOnStandardError)
{
    const std::string before = program_test::captureInFolder(m_directory);
    ASSERT_EQ(before.find("LogicalDrive= "), std::string::npos) << before;
    writeFile(m_directory.file("backup.ini"), before);

    const ScriptRun restored =
        program_test::runKeepingStandardError(m_directory, {"-i", "backup.ini", "-reset", "-e", "err.txt"});
    EXPECT_EQ(restored.status, 0);
    EXPECT_EQ(readFile(m_directory.file("stderr.txt")), "");
    const std::string entries = readFile(m_directory.file("err.txt"));
    EXPECT_EQ(entries.find("ERROR"), std::string::npos) << entries;
    EXPECT_EQ(entries.rfind("Warning: (4001) ", 0), 0u) << entries;
    EXPECT_NE(entries.find(GetParam().controller), std::string::npos) << entries;
    EXPECT_EQ(program_test::captureInFolder(m_directory), before);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EmptyControllerRestoreRunsTest, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<EmptyRow>& info) {
                             const std::string name = info.param.fixture;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace

#endif

}  // namespace empty_controller_restore_runs_test
