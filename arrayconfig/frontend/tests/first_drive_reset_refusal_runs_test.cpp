// The first logical drive of a storage system resets its settings to their
// defaults, and a write of that reset the box refuses leaves the drive made
// and the run a success. Run by the program against the stand-in's
// presentation_empty_storage_system.json, from INI and XML. The box holds
// RebuildPriority and ExpandPriority Low and SurfaceScanMode Disabled, but
// without a logical drive it shows both priorities as Medium. The reset sends
// the drive write cache's write first, then the controller parameters'; made
// whole it gives the priorities Medium and SurfaceScanMode Idle with a delay
// of 3, refused it leaves them as the box held them. The warning names what
// the run set to defaults, and the refused write as not made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "script_process.h"

namespace first_drive_reset_refusal_runs_test {

#ifdef KRNVXM_DIRECTORY

namespace {

using program_test::captureInFolder;
using program_test::fixturePath;
using program_test::ScriptLines;
using program_test::ScriptRun;
using program_test::TemporaryDirectory;
using program_test::writeFile;

const std::string HALCYON = "\tController VXW Brivane Vault Halcyon, WWN 50014380029A4C00\n";
const std::string FIRST_DRIVE = "Warning: (4011) The first logical drive of the controller set these controller "
                                "settings to their defaults: ";
const std::string KEPT = "; these settings keep the values the controller held";

// The controller's lines of the capture, the script's cache ratio among them.
const std::string RESET_MADE = "Controller= WWN 50014380029A4C00\nReadCache= 40\nWriteCache= 60\n"
                               "RebuildPriority= Medium\nExpandPriority= Medium\nSurfaceScanMode= Idle\n"
                               "SurfaceScanDelay= 3\nDriveWriteCache= Disabled\nChassisName= VAULT 2040\n"
                               "SSPState= Enabled\n";
const std::string RESET_REFUSED = "Controller= WWN 50014380029A4C00\nReadCache= 40\nWriteCache= 60\n"
                                  "RebuildPriority= Low\nExpandPriority= Low\nSurfaceScanMode= Disabled\n"
                                  "DriveWriteCache= Disabled\nChassisName= VAULT 2040\nSSPState= Enabled\n";

std::string resetWriteRefused(int nth)
{
    return "[{\"opcode\": \"0x63\", \"nth\": " + std::to_string(nth) +
           ", \"sense_key\": 5, \"asc\": \"0x24\", \"ascq\": 0}]";
}

struct ResetRow {
    const char* name;
    bool xml;
    std::string faults;
    std::string warning;
    std::string controllerLines;
};

void PrintTo(const ResetRow& row, std::ostream* out)
{
    *out << row.name;
}

const std::string FIRST_REFUSED = FIRST_DRIVE +
                                  "none; not made: the reset of DriveWriteCache, which the controller refused, and "
                                  "of RebuildPriority, ExpandPriority, SurfaceScanMode, SurfaceScanDelay after it" +
                                  KEPT + HALCYON;
const std::string SECOND_REFUSED = FIRST_DRIVE +
                                   "none; not made: the reset of RebuildPriority, ExpandPriority, SurfaceScanMode, "
                                   "SurfaceScanDelay, which the controller refused" + KEPT + HALCYON;

const std::vector<ResetRow> ROWS = {
    {"NoneRefused", false, "", FIRST_DRIVE + "SurfaceScanMode, SurfaceScanDelay" + HALCYON, RESET_MADE},
    {"NoneRefusedInXml", true, "", FIRST_DRIVE + "SurfaceScanMode, SurfaceScanDelay" + HALCYON, RESET_MADE},
    {"TheDriveWriteCachesWrite", false, resetWriteRefused(1), FIRST_REFUSED, RESET_REFUSED},
    {"TheDriveWriteCachesWriteInXml", true, resetWriteRefused(1), FIRST_REFUSED, RESET_REFUSED},
    {"TheControllerParametersWrite", false, resetWriteRefused(2), SECOND_REFUSED, RESET_REFUSED},
    {"TheControllerParametersWriteInXml", true, resetWriteRefused(2), SECOND_REFUSED, RESET_REFUSED},
};

class FirstDriveResetRefusalRunsTest : public program_test::StandInTest,
                                       public ::testing::WithParamInterface<ResetRow> {
protected:
    program_test::ProgramPausesSkipped m_pausesSkipped;
};

TEST_P(FirstDriveResetRefusalRunsTest, TheWarningNamesWhatTheCaptureShowsChanged)
{
    const ResetRow& row = GetParam();
    const ScriptLines script = {{"Action", "Configure"},
                                {"Method", "Custom"},
                                {"Controller", "WWN 50014380029A4C00"},
                                {"ReadCache", "40"},
                                {"WriteCache", "60"},
                                {"Array", "A"},
                                {"Drive", "1E:1:1, 1E:1:2, 1E:1:3"},
                                {"LogicalDrive", "1"},
                                {"RAID", "5"},
                                {"Size", "100000"}};
    const std::string scriptName = row.xml ? "script.xml" : "script.ini";
    TemporaryDirectory folder;
    program_test::keepStandInFilesIn(folder);
    ::setenv("KRNVXM_FIXTURE", fixturePath("presentation_empty_storage_system.json").c_str(), 1);
    writeFile(folder.file(scriptName), program_test::scriptText(script, row.xml));
    if (!row.faults.empty())
        ::setenv("KRNVXM_FAULTS", row.faults.c_str(), 1);
    const ScriptRun run = program_test::runInFolder(folder, {"-i", scriptName});
    ::unsetenv("KRNVXM_FAULTS");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, row.warning);
    const std::string capture = captureInFolder(folder);
    EXPECT_NE(capture.find(row.controllerLines), std::string::npos) << capture;
    EXPECT_NE(capture.find("LogicalDrive= 1\nRAID= 5\n"), std::string::npos) << capture;
}

INSTANTIATE_TEST_SUITE_P(Rows, FirstDriveResetRefusalRunsTest, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<ResetRow>& info) { return std::string(info.param.name); });

}  // namespace

#endif

}  // namespace first_drive_reset_refusal_runs_test
