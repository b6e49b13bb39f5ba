// A clear does not delete a logical drive that another controller owns: on
// clear_keeps_remote_drive.json the controller reaches such a drive on Array
// C (1I:1:6 to 1I:1:8) beside its own four, and the stand-in's clear deletes
// the four and keeps that array with the drive, numbered Array A once alone.
// The controller's own backup, restored without -reset on a copy cleared
// beforehand, meets that array at its first line (2828, nothing written); so
// the backup under -reset is refused before the clear, with nothing written
// and the controller as it was, and the entry says which array and drive the
// clear keeps. INI and XML, as the program captures them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script_process.h"

namespace clear_kept_array_runs_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::captureInFolder;
using program_test::dataOutRequests;
using program_test::errorLines;
using program_test::readFile;
using program_test::runInFolder;
using program_test::ScriptRun;
using program_test::TemporaryDirectory;

const char* const FIXTURE = "clear_keeps_remote_drive.json";
const std::string ORVANTE = "\tController VXW Brivane RC Orvante, SLOT 1\n";
const std::string EXISTS = "ERROR: (2828) New Array ID already exists, requested Array ID: A";

class ClearKeptArrayRunsTest : public program_test::StandInTest, public ::testing::WithParamInterface<const char*> {
protected:
    TemporaryDirectory m_reset;
    TemporaryDirectory m_cleared;
};

TEST_P(ClearKeptArrayRunsTest, TheBackupUnderResetIsRefusedBeforeTheClearAsOnTheClearedCopy)
{
    const std::string backup = GetParam();

    program_test::useFixtureOutOfUseIn(m_reset, FIXTURE);
    const std::string before = captureInFolder(m_reset);
    ASSERT_EQ(runInFolder(m_reset, {"-c", backup}).status, 0);
    const std::string script = readFile(m_reset.file(backup));
    const ScriptRun checked = runInFolder(m_reset, {"-i", backup, "-reset"});
    EXPECT_EQ(checked.errors, EXISTS +
                                  "; the clear keeps Array C (1I:1:6, 1I:1:7, 1I:1:8) as Array A, for Logical "
                                  "Drive 5: another controller owns that logical drive, which no clear of this "
                                  "controller deletes, so a script's new arrays start at Array B and take none of "
                                  "its drives" +
                                  ORVANTE);
    EXPECT_EQ(checked.status, 2828 & 0xFF);
    EXPECT_EQ(dataOutRequests(checked.log), std::vector<std::string>{});
    EXPECT_FALSE(checked.stateWritten);
    EXPECT_EQ(captureInFolder(m_reset), before);

    // On the copy cleared beforehand, the kept array is Array A and holds no
    // logical drive of this controller.
    const program_test::ClearedCopy copy = program_test::clearedCopyIn(m_cleared, FIXTURE, "SLOT 1");
    ASSERT_TRUE(errorLines(copy.clear.errors).empty()) << copy.clear.errors;
    EXPECT_NE(copy.capture.find("\nArray= A\n"), std::string::npos) << copy.capture;
    EXPECT_NE(copy.capture.find("\nDrive= 1I:1:6, 1I:1:7, 1I:1:8\n"), std::string::npos) << copy.capture;
    EXPECT_EQ(copy.capture.find("\nArray= B\n"), std::string::npos) << copy.capture;
    EXPECT_EQ(copy.capture.find("\nLogicalDrive= "), std::string::npos) << copy.capture;
    program_test::writeFile(m_cleared.file(backup), script);
    const ScriptRun run = runInFolder(m_cleared, {"-i", backup});
    EXPECT_EQ(run.errors, EXISTS + ORVANTE);
    EXPECT_EQ(run.status, checked.status);
    EXPECT_EQ(dataOutRequests(run.log), std::vector<std::string>{});
    EXPECT_EQ(captureInFolder(m_cleared), copy.capture);
}

INSTANTIATE_TEST_SUITE_P(Forms, ClearKeptArrayRunsTest, ::testing::Values("backup.ini", "backup.xml"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).substr(std::string(info.param).find('.') + 1);
                         });

#endif

}  // namespace

}  // namespace clear_kept_array_runs_test
