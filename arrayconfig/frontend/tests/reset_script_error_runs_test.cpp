// Scripts applied with -reset to a controller that holds logical drives, run
// by the shipped program against the stand-in. A script the program would
// refuse after the clear is refused before it: the stand-in's state file is
// then never written, so every array and logical drive of the fixture is
// still there. transformations_moves.json, every logical drive out of use as
// a clear requires, holds arrays A (1I:1:1, 1I:1:2; RAID 0 drive 1), B
// (1I:1:3 to 1I:1:5; RAID 5 drives 2 and 3) and C (1I:1:6 to 1I:1:8; RAID 5
// drive 4) of 2048 MB drives, 16 MB of each reserved, and six free drives
// 2I:1:1 to 2I:1:6, all SAS.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bmic_log_lines.h"
#include "script_process.h"
#include "testing/text_replacement.h"

namespace reset_script_error_runs_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::fixturePath;
using program_test::readFile;
using program_test::replaced;
using program_test::runInFolder;
using program_test::ScriptRun;
using program_test::writeFile;

const std::string ORVANTE = "\tController VXW Brivane RC Orvante, SLOT 1\n";

// The fixture's configuration as its capture writes it: what a restore
// applies.
const std::string RESTORE = "Action= Configure\n"
                            "Method= Custom\n"
                            "Controller= SLOT 1\n"
                            "ReadCache= 25\n"
                            "WriteCache= 75\n"
                            "Array= A\n"
                            "Drive= 1I:1:1, 1I:1:2\n"
                            "OnlineSpare= No\n"
                            "LogicalDrive= 1\n"
                            "RAID= 0\n"
                            "Size= 502\n"
                            "; SizeBlocks= 1028160\n"
                            "Sectors= 32\n"
                            "StripSize= 64\n"
                            "Array= B\n"
                            "Drive= 1I:1:3, 1I:1:4, 1I:1:5\n"
                            "OnlineSpare= No\n"
                            "LogicalDrive= 2\n"
                            "RAID= 5\n"
                            "Size= 502\n"
                            "; SizeBlocks= 1028160\n"
                            "Sectors= 32\n"
                            "StripSize= 64\n"
                            "LogicalDrive= 3\n"
                            "RAID= 5\n"
                            "Size= 502\n"
                            "; SizeBlocks= 1028160\n"
                            "Sectors= 32\n"
                            "StripSize= 64\n"
                            "Array= C\n"
                            "Drive= 1I:1:6, 1I:1:7, 1I:1:8\n"
                            "OnlineSpare= No\n"
                            "LogicalDrive= 4\n"
                            "RAID= 5\n"
                            "Size= 502\n"
                            "; SizeBlocks= 1028160\n"
                            "Sectors= 32\n"
                            "StripSize= 64\n";

std::string fortyLogicalDrives()
{
    std::string text = RESTORE;
    // 16 MB: the least size a drive may have (32,640 blocks) is 15.9 MB.
    for (int number = 5; number <= 40; ++number)
        text += "LogicalDrive= " + std::to_string(number) + "\nRAID= 5\nSize= 16\n";
    return text;
}

const std::string NOT_NEXT = "ERROR: (2836) New Logical Drive ID does not match the next available Logical Drive ID. "
                             "If you are trying to replicate a configuration that has non-consecutive logical drive "
                             "numbers, then you must change the scriptfile so that the logical drive numbers are "
                             "consecutive. ";

struct ErrorRow {
    const char* name;
    std::string script;
    std::string entry;  // the whole error file but the controller
};

void PrintTo(const ErrorRow& row, std::ostream* out)
{
    *out << row.name;
}

// Array A's two drives hold 2 x (4,194,304 - 32,768) blocks; the creation
// offers RAID 0 on them from 32,640 blocks (15.9 MB, so 16 MB at least) to
// 8,315,040 blocks (4060 MB), whole cylinders of 255 heads of 32 sectors.
const std::vector<ErrorRow> ERROR_ROWS = {
    {"SizeNotANumber", replaced(RESTORE, "Size= 502\n", "Size= lots\n"),
     "ERROR: (2843) Invalid Size, Volume: 1, Requested: \"LOTS\""},
    {"SizeZero", replaced(RESTORE, "Size= 502\n", "Size= 0\n"),
     "ERROR: (2843) Invalid Size, Volume: 1, Requested: \"0\""},
    {"SizeBelowTheMinimum", replaced(RESTORE, "Size= 502\n", "Size= 1\n"),
     "ERROR: (2843) Invalid Size, Volume: 1, Requested: 1 MB, Minimum: 16 MB"},
    {"SizeJustAboveTheMaximum", replaced(RESTORE, "Size= 502\n", "Size= 4061\n"),
     "ERROR: (2843) Invalid Size, Volume: 1, Requested: 4061 MB, Maximum: 4060 MB"},
    {"SizeAndSizeBlocks", replaced(RESTORE, "Size= 502\n", "Size= 502\nSizeBlocks= 1028160\n"),
     "ERROR: (3012) Cannot specify more than one volume size parameter, SIZE and SIZEBLOCKS were both found."},
    {"SpareThatIsNoDrive", replaced(RESTORE, "Drive= 1I:1:3, 1I:1:4, 1I:1:5\nOnlineSpare= No\n",
                                             "Drive= 1I:1:3, 1I:1:4, 1I:1:5\nOnlineSpare= 9I:9:9\n"),
     "ERROR: (2833) Invalid Spare, Drive \"9I:9:9\" is not valid"},
    {"SpareThatIsADataDrive", replaced(RESTORE, "Drive= 1I:1:3, 1I:1:4, 1I:1:5\nOnlineSpare= No\n",
                                                "Drive= 1I:1:3, 1I:1:4, 1I:1:5\nOnlineSpare= 1I:1:4\n"),
     "ERROR: (2833) Invalid Spare \"1I:1:4\", Drive \"1I:1:4\" is a data drive of this array"},
    {"SpareThatIsAnEarlierArraysDataDrive", replaced(RESTORE, "Drive= 1I:1:3, 1I:1:4, 1I:1:5\nOnlineSpare= No\n",
                                                              "Drive= 1I:1:3, 1I:1:4, 1I:1:5\nOnlineSpare= 1I:1:1\n"),
     "ERROR: (2833) Invalid Spare \"1I:1:1\", Drive \"1I:1:1\" is a data drive of another array"},
    {"ArrayBFirst", replaced(RESTORE, "Array= A\n", "Array= B\n"),
     "ERROR: (2827) New Array ID does not match the next available Array ID, requested Array ID: B, next available: A"},
    {"ArrayLetterGap", replaced(RESTORE, "Array= C\n", "Array= D\n"),
     "ERROR: (2827) New Array ID does not match the next available Array ID, requested Array ID: D, next available: C"},
    {"LogicalDriveZero", replaced(RESTORE, "LogicalDrive= 1\n", "LogicalDrive= 0\n"),
     NOT_NEXT + "Requested Logical Drive: 0, next available: 1"},
    // After the clear the first of the two lines makes the drive: the entry
    // names that line.
    {"LogicalDriveTwice", replaced(RESTORE, "LogicalDrive= 3\n", "LogicalDrive= 2\n"),
     "ERROR: (2837) New Logical Drive ID already exists, requested Logical Drive = 2: the script's earlier line "
     "\"LogicalDrive= 2\" (line 18) makes it"},
    {"LogicalDriveGap", replaced(RESTORE, "LogicalDrive= 4\n", "LogicalDrive= 5\n"),
     NOT_NEXT + "Requested Logical Drive: 5, next available: 4"},
    {"DriveTypeWithNoSuchDrives", replaced(RESTORE, "Drive= 1I:1:6, 1I:1:7, 1I:1:8\n", "Drive= 3\nDriveType= SATA\n"),
     "ERROR: (2829) Cannot create Array, Disk Selection Error: Too many disks requested"},
    {"ReadCacheAboveAHundred", replaced(RESTORE, "ReadCache= 25\n", "ReadCache= 101\n"),
     "ERROR: (3000) Invalid Option. Value \"101\" is not a valid Read Cache setting. Cannot exceed 100. "},
    {"ChassisNameOnALocalController", replaced(RESTORE, "ReadCache= 25\n", "ChassisName= Shelf\nReadCache= 25\n"),
     "ERROR: (2850) Controller does not support Chassis Name" + ORVANTE + "ERROR: (3002) Command Failed"},
    {"SspAccessOnALocalController",
     replaced(RESTORE, "LogicalDrive= 1\n", "LogicalDrive= 1\nSSPAdaptersWithAccess= 1\n"),
     "ERROR: (3020) SSP must be enabled in order to perform this operation."},
    // The controller takes no boot volume, whatever the number: the run's
    // own entry, as on a copy cleared beforehand.
    {"BootVolumeNamingNoLogicalDrive", replaced(RESTORE, "ReadCache= 25\n", "BootVolumePrimary= 99\nReadCache= 25\n"),
     "ERROR: (3002) Command Failed, Unable to Set the Boot Volume: not applicable to this device"},
    {"BootVolumeOnAControllerWithout", replaced(RESTORE, "ReadCache= 25\n", "BootVolumePrimary= 1\nReadCache= 25\n"),
     "ERROR: (3002) Command Failed, Unable to Set the Boot Volume: not applicable to this device"},
    // The controller has no caching arrays, which the creation says before
    // it looks at the letter.
    {"CachingArrayOutOfTurn", RESTORE + "CachingArray= Q\nDrive= 2I:1:1\n",
     "ERROR: (2886) Cannot create Caching Array: Q. Not supported."},
    {"FortyLogicalDrivesOnAThirtyTwoDriveController", fortyLogicalDrives(),
     "ERROR: (2838) Cannot create Logical Drive, Volume: 33, the controller takes at most 32 logical drives"},
    // Every drive is SAS: a listed drive of another type is left out, and
    // nothing is left.
    {"DriveListOfAnotherDriveType",
     replaced(RESTORE, "Drive= 1I:1:6, 1I:1:7, 1I:1:8\n", "Drive= 1I:1:6, 1I:1:7, 1I:1:8\nDriveType= SATA\n"),
     "ERROR: (2829) Cannot create Array, no applicable physical disks found."},
    {"CachingArrayOnAControllerWithoutCaching",
     replaced(RESTORE, "Array= B\nDrive= 1I:1:3, 1I:1:4, 1I:1:5\n", "CachingArray= B\nDrive= 1I:1:3, 1I:1:4, 1I:1:5\n"),
     "ERROR: (2886) Cannot create Caching Array: B. Not supported."},
    // A host line needs its host first; the last line of the script is
    // found all the same.
    {"HostModeWithoutItsHost", RESTORE + "HostMode= VMWARE\n",
     "ERROR: (3029) Invalid or out of order Command. Line Number 39, \"HostMode= VMWARE\""},
    // A local controller sees no host adapters.
    {"HostModeForAHostTheControllerDoesNotSee", RESTORE + "HBA_WW_ID= 50060B0000C26204\nHostMode= VMWARE\n",
     "ERROR: (3024) Invalid Adapter ID. Adapter: 50060B0000C26204"},
    {"ConnectionNameForAHostTheControllerDoesNotSee", RESTORE + "HBA_WW_ID= 50060B0000C26204\nConnectionName= Web\n",
     "ERROR: (2854) Invalid SSP Adapter Id. Adapter not found, Adapter ID: \"50060B0000C26204\""},
    {"PresentationOnAControllerWithout", RESTORE + "SSPState= Enable\n",
     "ERROR: (2064) Controller does not support SSP"},
    // A controller of its own has one path to its drives.
    {"PreferredPathOnALocalController", RESTORE + "PreferredPath= 2\n",
     "ERROR: (2861) Controller does not support redundancy settings. Not applicable to this device."},
    // Array A takes two of the fourteen drives; twelve are left for spares.
    {"MoreSparesThanFreeDrives",
     replaced(RESTORE, "OnlineSpare= No\nLogicalDrive= 1\nRAID= 0\n", "OnlineSpare= 13\nLogicalDrive= 1\nRAID= 1\n"),
     "ERROR: (2877) Array: A, OnlineSpare= 13: only 12 drives can be spares"},
    {"SpareCountZero",
     replaced(RESTORE, "Drive= 1I:1:3, 1I:1:4, 1I:1:5\nOnlineSpare= No\n",
              "Drive= 1I:1:3, 1I:1:4, 1I:1:5\nOnlineSpare= 0\n"),
     "ERROR: (2833) Invalid Spare, Drive ID: \"\" is invalid: this controller names a drive port:box:bay, and a list separates drives with \",\""},
    // A's one spare is the first free drive, 1I:1:3, which B then names: the
    // creation of B refuses it as it refuses any drive that is not free.
    {"SpareThatALaterArrayNames",
     replaced(RESTORE, "OnlineSpare= No\nLogicalDrive= 1\nRAID= 0\n", "OnlineSpare= YES\nLogicalDrive= 1\nRAID= 1\n"),
     "ERROR: (2829) Cannot create Array, Disk Selection Error: Drive \"1I:1:3\" is not valid"},
    // A and B take five drives: nine are left, fewer than the spares.
    {"AllDrivesWithMoreSpares",
     replaced(RESTORE, "Drive= 1I:1:6, 1I:1:7, 1I:1:8\nOnlineSpare= No\n", "Drive= *\nOnlineSpare= 14\n"),
     "ERROR: (2833) Invalid Spare"},
    // Three drives by count hold RAID 5 on two data drives: 2 x 4,161,536
    // blocks, 1019 whole cylinders, 4060 MB.
    {"SizeAboveWhatACountOfDrivesHolds",
     replaced(RESTORE, "Drive= 1I:1:6, 1I:1:7, 1I:1:8\nOnlineSpare= No\nLogicalDrive= 4\nRAID= 5\nSize= 502\n",
                       "Drive= 3\nOnlineSpare= No\nLogicalDrive= 4\nRAID= 5\nSize= 5000\n"),
     "ERROR: (2843) Invalid Size, Volume: 4, Requested: 5000 MB, Maximum: 4060 MB"},
    // Nine drives by count meet RAID 60's least count but do not split
    // into the two equal groups the script asks for.
    {"ParityGroupsThatACountOfDrivesDoesNotDivideInto",
     replaced(RESTORE, "Drive= 1I:1:6, 1I:1:7, 1I:1:8\nOnlineSpare= No\nLogicalDrive= 4\nRAID= 5\nSize= 502\n",
                       "Drive= 9\nOnlineSpare= No\nLogicalDrive= 4\nRAID= 60\nNPG= 2\nSize= 502\n"),
     "ERROR: (2842) Invalid Raid, Volume: 4, Requested: RAID60, which takes at least 8 drives in equal parity groups "
     "of at least 4; the array has 9 drives, which do not divide into 2 equal parity groups"},
    // Logical drive 2 takes all of array B: logical drive 3, after it, has
    // no room, and the entry names it and what took the room.
    {"MiddleDriveTakingItsWholeArray",
     replaced(RESTORE, "LogicalDrive= 2\nRAID= 5\nSize= 502\n; SizeBlocks= 1028160\n", "LogicalDrive= 2\nRAID= 5\nSize= MAX\n"),
     "ERROR: (2838) Cannot create Logical Drive, Volume: 3. There is no space available on the array. Logical Drive 2 "
     "takes all of array B; a logical drive given Size= MAX takes all its array has left, so one after it on the "
     "same array needs a size of its own."},
    // The six drives left hold RAID 5 on five data drives: 2549 whole
    // cylinders, 10,156 MB.
    {"SizeAboveWhatAllFreeDrivesHold", RESTORE + "Array= NEXT\nDrive= *\nLogicalDrive= 5\nRAID= 5\nSize= 99999999\n",
     "ERROR: (2843) Invalid Size, Volume: 5, Requested: 99999999 MB, Maximum: 10156 MB"},
};

class ResetScriptErrorRunsTest : public program_test::StandInFolderTest,
                                 public ::testing::WithParamInterface<ErrorRow> {
protected:
    void SetUp() override
    {
        StandInFolderTest::SetUp();
        if (IsSkipped())
            return;
        useFixtureInFolder(program_test::fixtureWithDrivesOutOfUse("transformations_moves.json"));
    }
};

TEST_P(ResetScriptErrorRunsTest, TheScriptIsRefusedBeforeTheClear)
{
    const ErrorRow& row = GetParam();
    writeFile(m_directory.file("restore.ini"), row.script);
    const ScriptRun run = runInFolder(m_directory, {"-i", "restore.ini", "-reset"});

    EXPECT_EQ(run.errors, row.entry + ORVANTE);
    EXPECT_NE(run.status, 0);
    // No configuration write went out and the stand-in changed nothing: the
    // fixture's arrays and logical drives are all still there.
    EXPECT_TRUE(program_test::dataOutUnits(run.log, "0x51").empty()) << run.log;
    EXPECT_FALSE(run.stateWritten);
}

INSTANTIATE_TEST_SUITE_P(Rows, ResetScriptErrorRunsTest, ::testing::ValuesIn(ERROR_ROWS),
                         [](const ::testing::TestParamInfo<ErrorRow>& info) { return std::string(info.param.name); });

// The Array= and LogicalDrive= lines of a capture.
std::vector<std::string> configurationLines(const std::string& capture)
{
    std::vector<std::string> lines;
    std::istringstream text(capture);
    for (std::string line; std::getline(text, line);)
        if (line.rfind("Array= ", 0) == 0 || line.rfind("LogicalDrive= ", 0) == 0)
            lines.push_back(line);
    return lines;
}

class ResetRestoreRunsTest : public program_test::StandInFolderTest {
protected:
    ScriptRun apply(const std::string& script, std::vector<std::string> arguments)
    {
        writeFile(m_directory.file("script.ini"), script);
        arguments.insert(arguments.begin(), {"-i", "script.ini"});
        return runInFolder(m_directory, arguments);
    }

    std::string capture()
    {
        const ScriptRun run = runInFolder(m_directory, {"-c", "capture.ini"});
        EXPECT_EQ(run.status, 0) << run.errors;
        return readFile(m_directory.file("capture.ini"));
    }
};

// A middle logical drive deleted leaves a capture numbered 1 and 3, which no
// restore in one run can number so: it is refused, naming both numbers, that
// the controller holds the layout already, and the runs in steps that keep
// them, and the controller keeps both drives.
TEST_F(ResetRestoreRunsTest, ACaptureWithANumberGapLosesNoLogicalDrive)
{
    ::setenv("KRNVXM_FIXTURE", fixturePath("creation_controller.json").c_str(), 1);
    const ScriptRun made = apply("Action= Configure\nMethod= Custom\nController= SLOT 1\n"
                                 "Array= A\nDrive= 1I:1:1, 1I:1:2\nLogicalDrive= 1\nRAID= 1\nSize= 1000\n"
                                 "Array= B\nDrive= 1I:1:3, 1I:1:4\nLogicalDrive= 2\nRAID= 1\nSize= 1000\n"
                                 "Array= C\nDrive= 2I:1:5, 2I:1:6\nLogicalDrive= 3\nRAID= 1\nSize= 1000\n",
                                 {});
    ASSERT_EQ(made.errors.find("ERROR"), std::string::npos) << made.errors;
    const ScriptRun deleted = apply("Action= Reconfigure\nMethod= Custom\nController= SLOT 1\n"
                                    "Array= B\nLogicalDrive= 2\nSize= 0\n",
                                    {});
    ASSERT_EQ(deleted.errors.find("ERROR"), std::string::npos) << deleted.errors;
    const std::string backup = capture();
    const std::vector<std::string> kept = {"Array= A", "LogicalDrive= 1", "Array= B", "LogicalDrive= 3"};
    ASSERT_EQ(configurationLines(backup), kept) << backup;

    const ScriptRun restored = apply(backup, {"-reset"});
    EXPECT_EQ(restored.status, 2836 & 0xFF);
    EXPECT_EQ(restored.errors,
              "ERROR: (2836) New Logical Drive ID does not match the next available Logical Drive ID. Requested "
              "Logical Drive: 3, next available: 2; the controller holds no Logical Drive 2, which a deletion freed, "
              "and holds Logical Drive 3 and the drives after it by the numbers the hosts know them by: making the "
              "script's numbers consecutive would change them. The controller already holds this layout, so no "
              "run needs to make it again." +
                  ORVANTE);
    EXPECT_TRUE(program_test::dataOutUnits(restored.log, "0x51").empty()) << restored.log;
    EXPECT_EQ(configurationLines(capture()), kept);
}

// A backup whose Method= Custom is followed by a Method= Auto would, applied
// with -reset, clear every logical drive and auto-configure one in their
// place. The second line is refused before anything is sent: no data goes
// out and the controller's configuration is the one captured.
TEST_F(ResetRestoreRunsTest, ASecondMethodLineRefusesTheRestoreBeforeAnythingIsWritten)
{
    useFixtureInFolder(program_test::fixtureWithDrivesOutOfUse("transformations_moves.json"));
    const std::string before = program_test::maskDate(capture());
    const std::vector<std::string> fixtureConfiguration = {"Array= A",        "LogicalDrive= 1", "Array= B",
                                                           "LogicalDrive= 2", "LogicalDrive= 3", "Array= C",
                                                           "LogicalDrive= 4"};
    ASSERT_EQ(configurationLines(before), fixtureConfiguration) << before;
    const std::size_t method = before.find("Method= Custom\n");
    ASSERT_NE(method, std::string::npos) << before;
    const long methodLine = 1 + std::count(before.begin(), before.begin() + static_cast<long>(method), '\n');
    std::string script = before;
    script.insert(method + std::string("Method= Custom\n").size(), "Method= Auto\n");

    const ScriptRun run = apply(script, {"-reset"});
    EXPECT_EQ(run.status, 3029 & 0xFF);
    EXPECT_EQ(run.errors, "ERROR: (3029) Invalid or out of order Command. Line Number " +
                              std::to_string(methodLine + 1) + ", \"Method= Auto\" sets again what line " +
                              std::to_string(methodLine) + " set for this script\n");
    EXPECT_TRUE(program_test::dataOutCommands(run.log).empty()) << run.log;
    EXPECT_FALSE(run.stateWritten);
    EXPECT_EQ(program_test::maskDate(capture()), before);
}

// A creation the controller refuses after the clear: the entry names the
// drive, the controller's answer, that the clear ran and what was and was
// not made. The clear writes four times (0x51), the creations after it. The
// second cache write (0xC0) is the first drive's array accelerator, sent
// after its record: that drive is on the controller, and counts as made. The
// run stops before the script's ReadCache= and WriteCache= lines, which it
// applies last: the warning names them with what else the clear changed.
TEST_F(ResetRestoreRunsTest, ACreationRefusedAfterTheClearSaysWhatWasMade)
{
    writeFile(m_directory.file("fixture.json"), program_test::fixtureWithDrivesOutOfUse("transformations_moves.json"));
    ::setenv("KRNVXM_FIXTURE", m_directory.file("fixture.json").c_str(), 1);
    const struct {
        const char* opcode;
        int refusedWrite;
        std::string detail;
        std::vector<std::string> held;  // the configuration lines of a capture after the run
    } rows[] = {
        {"0x51", 5,
         ", Volume: 1, the controller answered sense key 5 (illegal request), ASC 0x24, ASCQ 0x00; the configuration "
         "was cleared first; made: none; not made: Logical Drive 1, Logical Drive 2, Logical Drive 3, Logical "
         "Drive 4",
         {}},
        {"0x51", 6,
         ", Volume: 2, the controller answered sense key 5 (illegal request), ASC 0x24, ASCQ 0x00; the configuration "
         "was cleared first; made: Logical Drive 1; not made: Logical Drive 2, Logical Drive 3, Logical Drive 4",
         {"Array= A", "LogicalDrive= 1"}},
        {"0xC0", 2,
         ", Volume: 1, the logical drive is on the controller but its array accelerator is not set, the controller "
         "answered sense key 5 (illegal request), ASC 0x24, ASCQ 0x00; the configuration was cleared first; made: "
         "Logical Drive 1; not made: Logical Drive 2, Logical Drive 3, Logical Drive 4",
         {"Array= A", "LogicalDrive= 1"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.opcode) + " " + std::to_string(row.refusedWrite));
        ::unlink(m_directory.file("state.json").c_str());
        const std::string rule = "[{\"opcode\": \"" + std::string(row.opcode) +
                                 "\", \"nth\": " + std::to_string(row.refusedWrite) +
                                 ", \"sense_key\": 5, \"asc\": \"0x24\", \"ascq\": 0}]";
        ::setenv("KRNVXM_FAULTS", rule.c_str(), 1);
        const ScriptRun run = apply(RESTORE, {"-reset"});
        ::unsetenv("KRNVXM_FAULTS");
        EXPECT_EQ(run.status, 2838 & 0xFF);
        EXPECT_EQ(run.errors, "ERROR: (2838) Cannot create Logical Drive" + row.detail + ORVANTE +
                                  "Warning: (4012) Clearing the configuration set these controller settings to their "
                                  "defaults: ReadCache, WriteCache, RebuildPriority, ExpandPriority, SurfaceScanMode, "
                                  "SurfaceScanDelay" +
                                  ORVANTE);
        EXPECT_EQ(configurationLines(capture()), row.held);
    }
}

// A setting the controller refuses after the clear and the creations: the
// entry says that the clear ran and that every logical drive was made. The
// cache share is the seventh configuration write of its kind (0xC0).
TEST_F(ResetRestoreRunsTest, ASettingRefusedAfterTheClearSaysWhatWasMade)
{
    writeFile(m_directory.file("fixture.json"), program_test::fixtureWithDrivesOutOfUse("transformations_moves.json"));
    ::setenv("KRNVXM_FIXTURE", m_directory.file("fixture.json").c_str(), 1);
    ::setenv("KRNVXM_FAULTS", "[{\"opcode\": \"0xC0\", \"nth\": 7, \"sense_key\": 5, \"asc\": \"0x24\", \"ascq\": 0}]", 1);
    const ScriptRun run = apply(RESTORE, {"-reset"});
    ::unsetenv("KRNVXM_FAULTS");
    EXPECT_EQ(run.status, 3002 & 0xFF);
    EXPECT_EQ(run.errors, "Warning: (4012) Clearing the configuration set these controller settings to their defaults: "
                          "RebuildPriority, ExpandPriority, SurfaceScanMode, SurfaceScanDelay" +
                              ORVANTE +
                              "ERROR: (3002) Command Failed, Command \"ReadCache= 25\" Failed; the configuration was "
                              "cleared first; made: Logical Drive 1, Logical Drive 2, Logical Drive 3, Logical Drive 4; "
                              "not made: none" +
                              ORVANTE);
}

// A spare beside a RAID 0 drive would be dropped as the drive is made; the
// creation of a new array refuses it, as a change of an array's spares does,
// before anything is sent.
TEST_F(ResetRestoreRunsTest, ASpareForANewRaid0ArrayIsRefusedBeforeAnythingIsMade)
{
    ::setenv("KRNVXM_FIXTURE", fixturePath("creation_controller.json").c_str(), 1);
    const ScriptRun run = apply("Action= Configure\nMethod= Custom\nController= SLOT 1\n"
                                "Array= A\nDrive= 1I:1:1, 1I:1:2\nOnlineSpare= 1I:1:3\n"
                                "LogicalDrive= 1\nRAID= 0\nSize= 1000\n",
                                {});
    EXPECT_EQ(run.status, 2831 & 0xFF);
    EXPECT_EQ(run.errors, "ERROR: (2831) Cannot change Array Spare, Array: A, OnlineSpare= 1I:1:3: Logical Drive 1 "
                          "is RAID 0, which has no fault tolerance; an array with spares needs fault-tolerant logical "
                          "drives" +
                              ORVANTE);
    EXPECT_TRUE(program_test::dataOutUnits(run.log, "0x51").empty()) << run.log;
    EXPECT_FALSE(run.stateWritten);
}

// The controller's configuration lines of a capture: every array, its
// drives and spares, and each logical drive's number, level and block count.
std::vector<std::string> layoutLines(const std::string& capture)
{
    static const char* const KEYS[] = {"Array= ", "Drive= ", "OnlineSpare= ", "LogicalDrive= ", "RAID= ",
                                       "; SizeBlocks= "};
    std::vector<std::string> lines;
    std::istringstream text(capture);
    for (std::string line; std::getline(text, line);)
        for (const char* key : KEYS)
            if (line.rfind(key, 0) == 0)
                lines.push_back(line);
    return lines;
}

// -reset with Method= Auto clears the first controller and then lets it
// configure every drive; an empty controller says it was cleared already.
class ResetAutoConfigureRunsTest : public ResetRestoreRunsTest {};

// Fourteen free 2048 MB SAS drives, 32,768 blocks of each reserved: one
// array of thirteen with the fourteenth as its spare, one RAID 5 drive on
// twelve data drives: 12 x 4,161,536 blocks down to whole cylinders of
// 8,160 blocks, 6,119 of them.
TEST_F(ResetAutoConfigureRunsTest, AConfiguredControllerIsClearedAndConfiguredAgain)
{
    writeFile(m_directory.file("fixture.json"), program_test::fixtureWithDrivesOutOfUse("transformations_moves.json"));
    ::setenv("KRNVXM_FIXTURE", m_directory.file("fixture.json").c_str(), 1);
    const ScriptRun run = apply("Action= Configure\nMethod= Auto\nController= SLOT 1\n", {"-reset"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors.find("ERROR"), std::string::npos) << run.errors;
    const std::vector<std::string> expected = {
        "Array= A",
        "Drive= 1I:1:1, 1I:1:2, 1I:1:3, 1I:1:4, 1I:1:5, 1I:1:6, 1I:1:7, 1I:1:8, 2I:1:1, 2I:1:2, 2I:1:3, 2I:1:4, 2I:1:5",
        "OnlineSpare= 2I:1:6",
        "LogicalDrive= 1",
        "RAID= 5",
        "; SizeBlocks= " + std::to_string(6119ULL * 8160),
    };
    EXPECT_EQ(layoutLines(capture()), expected);
}

// Eight free 1 TB drives (1,953,525,168 blocks, 32,768 reserved): RAID 6 on
// seven with the eighth as spare, in logical drives of at most 2^32 - 1
// blocks, the last one taking what is left.
TEST_F(ResetAutoConfigureRunsTest, AnEmptyControllerIsConfiguredWithTheAlreadyClearedWarning)
{
    ::setenv("KRNVXM_FIXTURE", fixturePath("creation_controller.json").c_str(), 1);
    const ScriptRun run = apply("Action= Configure\nMethod= Auto\nController= SLOT 1\n", {"-reset"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "Warning: (4001) Clear configuration command warning - configuration is already cleared\n");
    const std::vector<std::string> layout = layoutLines(capture());
    const std::vector<std::string> expected = {
        "Array= A",
        "Drive= 1I:1:1, 1I:1:2, 1I:1:3, 1I:1:4, 2I:1:5, 2I:1:6, 2I:1:7",
        "OnlineSpare= 2I:1:8",
        "LogicalDrive= 1",
        "RAID= 6",
        "; SizeBlocks= 4294967295",
        "LogicalDrive= 2",
        "RAID= 6",
        "; SizeBlocks= 4294967295",
        "LogicalDrive= 3",
        "RAID= 6",
    };
    ASSERT_EQ(layout.size(), expected.size() + 1) << ::testing::PrintToString(layout);
    EXPECT_EQ(std::vector<std::string>(layout.begin(), layout.end() - 1), expected);
    // The last one holds no more than the five data drives have left.
    const unsigned long long last = std::stoull(layout.back().substr(std::string("; SizeBlocks= ").size()));
    EXPECT_GT(last, 0ULL);
    EXPECT_LE(last, 5ULL * (1953525168 - 32768) - 2ULL * 4294967295);
    // Each of the first two takes whole 16-block strips of the five data
    // drives, ceil((2^32 - 1) / 80) = 53,687,092 rows, 858,993,472 blocks of
    // every drive; 1,953,492,400 - 2 x 858,993,472 = 235,505,456 are left on
    // each. The controller offers whole 512-block stripe units of that on
    // every data drive and the odd 304 blocks once: 5 x 235,505,152 + 304.
    EXPECT_EQ(layout.back(), "; SizeBlocks= 1177526064");
}

// A capture without its date line: what the configuration is.
std::string configurationOf(const std::string& capture)
{
    std::string kept;
    std::istringstream text(capture);
    for (std::string line; std::getline(text, line);)
        if (line.rfind("; Date captured:", 0) != 0)
            kept += line + "\n";
    return kept;
}

// The stand-in's log lines of requests that carry data to a device, less the
// extended SCSI ones (dir=out-ext), which the shared dataOutRequests counts
// too: these rows hold the plain data-out requests alone.
std::vector<std::string> dataOutRequestsSkippingExtended(const std::string& log)
{
    std::vector<std::string> lines;
    std::istringstream text(log);
    for (std::string line; std::getline(text, line);)
        if (line.find(" dir=out ") != std::string::npos)
            lines.push_back(line);
    return lines;
}

// A firmware file that cannot be read is known before the clear, which then
// does not run: the controller keeps its four logical drives.
TEST_F(ResetAutoConfigureRunsTest, AMissingFirmwareFileIsRefusedBeforeTheClear)
{
    useFixtureInFolder(program_test::fixtureWithDrivesOutOfUse("transformations_moves.json"));
    const std::string before = capture();
    const ScriptRun run = apply("Action= Configure\nMethod= Auto\nController= SLOT 1\nFirmware= missing.bin\n", {"-reset"});
    EXPECT_EQ(run.status, 3032 & 0xFF);
    EXPECT_EQ(run.errors, "ERROR: (3031) Invalid or missing Filename for Firmware Update Filename = \"missing.bin\" \n"
                          "ERROR: (3032) Firmware Update Failed, no image was read, so nothing was sent to the "
                          "controller\n");
    EXPECT_FALSE(run.stateWritten);
    EXPECT_EQ(layoutLines(capture()), layoutLines(before));
}

// Auto-configuration makes logical drives, and then the path mode would be
// refused: a controller of its own has no second path.
TEST_F(ResetAutoConfigureRunsTest, AManualPathModeOnALocalControllerIsRefusedBeforeTheClear)
{
    useFixtureInFolder(program_test::fixtureWithDrivesOutOfUse("transformations_moves.json"));
    const std::string before = capture();
    const ScriptRun run =
        apply("Action= Configure\nMethod= Auto\nController= SLOT 1\nPreferredPathMode= Manual\n", {"-reset"});
    EXPECT_EQ(run.status, 2861 & 0xFF);
    EXPECT_EQ(run.errors, "ERROR: (2861) Controller does not support redundancy settings, Command \"PreferredPathMode= "
                          "Manual\" is not available.\n");
    EXPECT_EQ(dataOutRequestsSkippingExtended(run.log), std::vector<std::string>()) << run.log;
    EXPECT_FALSE(run.stateWritten);
    EXPECT_EQ(layoutLines(capture()), layoutLines(before));
}

// Where the JSON value that starts at the offset ends: an object or an
// array at its closing bracket, a string at its closing quote, a number or a
// word at the comma or bracket after it. Brackets inside strings count for
// nothing.
std::size_t jsonValueEnd(const std::string& text, std::size_t at)
{
    int depth = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                i += text[i] == '\\' ? 1 : 0;
            if (depth == 0)
                return i + 1;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0)
                return i;
            if (--depth == 0)
                return i + 1;
        } else if (c == ',' && depth == 0) {
            return i;
        }
    }
    return text.size();
}

// The value of a member of the JSON object whose opening brace is at the
// offset, as the offsets [first, second) of the text; npos, npos when the
// object has no such member. Members of nested objects are not looked at.
std::pair<std::size_t, std::size_t> jsonMember(const std::string& text, std::size_t object, const std::string& name)
{
    const std::size_t end = jsonValueEnd(text, object);
    std::size_t at = object + 1;
    while (at < end) {
        const std::size_t key = text.find('"', at);
        if (key == std::string::npos || key >= end)
            break;
        const std::size_t keyEnd = jsonValueEnd(text, key);
        const std::size_t value = text.find_first_not_of(" \t\n", text.find(':', keyEnd) + 1);
        const std::size_t valueEnd = jsonValueEnd(text, value);
        if (text.compare(key, keyEnd - key, "\"" + name + "\"") == 0)
            return {value, valueEnd};
        at = valueEnd + 1;
    }
    return {std::string::npos, std::string::npos};
}

// Where the first storage system's object opens in a fixture.
std::size_t firstStorageSystem(const std::string& fixture)
{
    const std::size_t list = fixture.find("\"storage_systems\"");
    return list == std::string::npos ? list : fixture.find('{', list);
}

// The fixture with host_access_storage_system.json's physical drives and
// arrays in its first storage system, in place of any it has: six 2 TB
// drives in working order, and array A of five of them, spare the sixth,
// holding two RAID 5 logical drives. A storage system without logical drives,
// or with drives that are not in working order (which then cannot be
// cleared), shows nothing of what the clear would lose.
std::string withClearableLogicalDrives(std::string fixture)
{
    const std::string model = readFile(fixturePath("host_access_storage_system.json"));
    const std::size_t modelSystem = firstStorageSystem(model);
    const std::size_t system = firstStorageSystem(fixture);
    EXPECT_NE(system, std::string::npos) << fixture;
    if (system == std::string::npos)
        return fixture;
    // The later member first, so that the earlier one's offsets hold; a
    // member the system lacks last, put in at the system's start.
    std::vector<std::pair<std::string, std::pair<std::size_t, std::size_t>>> members;
    for (const char* name : {"physical_drives", "arrays"})
        members.push_back({name, jsonMember(fixture, system, name)});
    const auto order = [](std::size_t at) { return at == std::string::npos ? 0 : at + 1; };
    std::sort(members.begin(), members.end(),
              [&](const auto& a, const auto& b) { return order(a.second.first) > order(b.second.first); });
    for (const auto& [name, span] : members) {
        const auto [from, to] = jsonMember(model, modelSystem, name);
        const std::string value = model.substr(from, to - from);
        if (span.first != std::string::npos)
            fixture.replace(span.first, span.second - span.first, value);
        else
            fixture.insert(system + 1, "\"" + name + "\": " + value + ",");
    }
    return fixture;
}

// No storage system configures its drives by itself: -reset with Method=
// Auto is refused before the clear, and the storage system keeps every
// logical drive, whatever else the fixture holds (redundant and asymmetric
// pairs, host access, boxes named by their enclosure, two host paths).
class ResetAutoConfigureStorageSystemRunsTest : public ResetRestoreRunsTest,
                                                public ::testing::WithParamInterface<const char*> {};

TEST_P(ResetAutoConfigureStorageSystemRunsTest, IsRefusedBeforeTheClear)
{
    useFixtureInFolder(program_test::drivesOutOfUse(withClearableLogicalDrives(readFile(fixturePath(GetParam())))));
    const std::string before = configurationOf(capture());
    ASSERT_NE(before.find("\nLogicalDrive= 2\n"), std::string::npos) << before;
    const ScriptRun run = apply("Action= Configure\nMethod= Auto\nController= FIRST\n", {"-reset"});
    EXPECT_EQ(run.status, 3009 & 0xFF);
    EXPECT_EQ(run.errors,
              "ERROR: (3009) Auto Configure failed, the controller does not offer to configure its drives by itself\n");
    EXPECT_EQ(dataOutRequestsSkippingExtended(run.log), std::vector<std::string>()) << run.log;
    EXPECT_FALSE(run.stateWritten);
    EXPECT_EQ(configurationOf(capture()), before);
}

// Without -reset the storage system is refused as it stands, with the same
// reason, and nothing is written.
TEST_F(ResetRestoreRunsTest, AutoConfigureOnAStorageSystemSaysWhyItIsRefused)
{
    useFixtureInFolder(program_test::drivesOutOfUse(readFile(fixturePath("host_access_storage_system.json"))));
    const std::string before = configurationOf(capture());
    const ScriptRun run = apply("Action= Configure\nMethod= Auto\nController= FIRST\n", {});
    EXPECT_EQ(run.status, 3009 & 0xFF);
    EXPECT_EQ(run.errors,
              "ERROR: (3009) Auto Configure failed, the controller does not offer to configure its drives by itself\n");
    EXPECT_FALSE(run.stateWritten);
    EXPECT_EQ(configurationOf(capture()), before);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ResetAutoConfigureStorageSystemRunsTest,
                         ::testing::Values("asymmetrical_pair.json", "capture_storage_system.json",
                                           "devices_initiators.json", "discovery_box.json",
                                           "discovery_host_modes.json", "discovery_storage.json",
                                           "external_storage.json", "host_access_empty_key.json",
                                           "host_access_no_host_modes.json", "host_access_no_ssp.json",
                                           "host_access_ssp_off.json", "host_access_storage_system.json",
                                           "presentation_empty_storage_system.json", "redundant_pair.json"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name = name.substr(0, name.find('.'));
                             name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
                             return name;
                         });

// A restore whose firmware flash or path mode the run would refuse right
// after the clear is refused before it, and the controller keeps all four
// logical drives. A folder named like an image opens, and holds none.
class ResetUnsentStepRunsTest : public ResetRestoreRunsTest, public ::testing::WithParamInterface<ErrorRow> {};

const std::vector<ErrorRow> UNSENT_STEP_ROWS = {
    {"MissingFirmwareFile", replaced(RESTORE, "ReadCache= 25\n", "Firmware= missing.bin\nReadCache= 25\n"),
     "ERROR: (3031) Invalid or missing Filename for Firmware Update Filename = \"missing.bin\" " + ORVANTE +
         "ERROR: (3032) Firmware Update Failed, no image was read, so nothing was sent to the controller"},
    {"UnreadableFirmwareFile", replaced(RESTORE, "ReadCache= 25\n", "Firmware= folder.bin\nReadCache= 25\n"),
     "ERROR: (3031) Invalid or missing Filename for Firmware Update. Error opening file \"folder.bin\"" + ORVANTE +
         "ERROR: (3032) Firmware Update Failed, no image was read, so nothing was sent to the controller"},
    // A controller of its own has no second path to choose.
    {"ManualPathModeOnALocalController",
     replaced(RESTORE, "ReadCache= 25\n", "PreferredPathMode= Manual\nReadCache= 25\n"),
     "ERROR: (2861) Controller does not support redundancy settings, Command \"PreferredPathMode= Manual\" is not "
     "available."},
};

TEST_P(ResetUnsentStepRunsTest, IsRefusedBeforeTheClear)
{
    const ErrorRow& row = GetParam();
    useFixtureInFolder(program_test::fixtureWithDrivesOutOfUse("transformations_moves.json"));
    ASSERT_EQ(::mkdir(m_directory.file("folder.bin").c_str(), 0755), 0);
    const std::string before = configurationOf(capture());
    const ScriptRun run = apply(row.script, {"-reset"});
    EXPECT_EQ(run.errors, row.entry + ORVANTE);
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(dataOutRequestsSkippingExtended(run.log), std::vector<std::string>()) << run.log;
    EXPECT_FALSE(run.stateWritten);
    EXPECT_EQ(configurationOf(capture()), before);
}

INSTANTIATE_TEST_SUITE_P(Rows, ResetUnsentStepRunsTest, ::testing::ValuesIn(UNSENT_STEP_ROWS),
                         [](const ::testing::TestParamInfo<ErrorRow>& info) { return std::string(info.param.name); });

// raid_levels.json's controller holds four logical drives, and no physical
// drive of it is in working order, so it does not offer the clear: a bare
// -reset says so and fails, whatever the method, and nothing is written.
TEST_F(ResetRestoreRunsTest, AControllerWithLogicalDrivesIsNotReportedAsAlreadyCleared)
{
    const std::string refusal = "ERROR: (3001) Invalid Command, Unable to clear the configuration. The controller "
                                "holds 4 logical drives but does not offer the clear: none of its physical drives "
                                "is in working order.";
    const struct {
        const char* method;
        std::string errors;
    } rows[] = {
        {"Custom", refusal + "\tController VXW Brivane RC Selkirn, SLOT 3\n"},
        {"Auto", refusal + "\n"},
    };
    ::setenv("KRNVXM_FIXTURE", fixturePath("raid_levels.json").c_str(), 1);
    const std::string before = configurationOf(capture());
    ASSERT_NE(before.find("LogicalDrive= 4\n"), std::string::npos) << before;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.method);
        const ScriptRun run =
            apply(std::string("Action= Configure\nMethod= ") + row.method + "\nController= SLOT 3\n", {"-reset"});
        EXPECT_EQ(run.status, 3001 & 0xFF);
        EXPECT_EQ(run.errors, row.errors);
        EXPECT_EQ(dataOutRequestsSkippingExtended(run.log), std::vector<std::string>()) << run.log;
        EXPECT_FALSE(run.stateWritten);
        EXPECT_EQ(configurationOf(capture()), before);
    }
}

// A backup restored under -reset onto a controller that does not offer the
// clear is refused as the clear refuses it, before anything is written: not
// by its first array, which would meet drives that are not free since
// nothing was cleared.
TEST_F(ResetRestoreRunsTest, ABackupOntoAControllerThatCannotBeClearedSaysSo)
{
    const std::string halcyon = "\tController VXW Brivane Vault Halcyon, SerialNumber SGV2040X17Q\n";
    const struct {
        const char* fixture;
        const char* held;
        std::string context;
    } rows[] = {
        {"devices_initiators.json", "1 logical drive", halcyon},
        {"discovery_host_modes.json", "1 logical drive", halcyon},
        {"external_storage.json", "1 logical drive", halcyon},
        {"iterator_objects.json", "1 logical drive", ORVANTE},
        {"obdr_tapes.json", "3 logical drives", "\tController VXW Brivane RC Selkirn, SLOT 2\n"},
        {"raid_levels.json", "4 logical drives", "\tController VXW Brivane RC Selkirn, SLOT 3\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fixture);
        ::unlink(m_directory.file("state.json").c_str());
        ::setenv("KRNVXM_FIXTURE", fixturePath(row.fixture).c_str(), 1);
        const std::string backup = capture();
        ASSERT_NE(backup.find("\nArray= A\n"), std::string::npos) << backup;
        const ScriptRun run = apply(backup, {"-reset"});
        EXPECT_EQ(run.status, 3001 & 0xFF);
        EXPECT_EQ(run.errors, std::string("ERROR: (3001) Invalid Command, Unable to clear the configuration. The "
                                          "controller holds ") +
                                  row.held +
                                  " but does not offer the clear: none of its physical drives is in working order." +
                                  row.context);
        EXPECT_EQ(dataOutRequestsSkippingExtended(run.log), std::vector<std::string>()) << run.log;
        EXPECT_FALSE(run.stateWritten);
        EXPECT_EQ(configurationOf(capture()), configurationOf(backup));
    }
}

// A shipped fixture's text and where the first object of its controller list
// starts and ends.
struct FirstController {
    std::string fixture;
    std::size_t from;
    std::size_t to;
};

FirstController firstControllerOf(const std::string& name)
{
    FirstController first{readFile(fixturePath(name)), 0, 0};
    first.from = first.fixture.find('{', first.fixture.find("\"controllers\""));
    first.to = program_test::valueEnd(first.fixture, first.from);
    return first;
}

// transformations_moves.json's controller twice, as SLOT 1 and SLOT 2, the
// logical drives of the slot in use by the system, as the shipped fixture has
// them, and the other's out of use.
std::string twoControllersOneInUse(int slotInUse)
{
    const FirstController local = firstControllerOf("transformations_moves.json");
    const std::string controller = local.fixture.substr(local.from, local.to - local.from);
    std::string second = replaced(controller, "\"id\": \"slot1\"", "\"id\": \"slot2\"");
    second = replaced(second, "\"slot\": 1,", "\"slot\": 2,");
    second = replaced(second, "\"pci_bus\": 3,", "\"pci_bus\": 4,");
    for (int i = 0; i < 2; ++i)
        second = replaced(second, "PCKRA0BRH5Z001", "PCKRA0BRH5Z002");
    return local.fixture.substr(0, local.from) +
           (slotInUse == 1 ? controller : program_test::drivesOutOfUse(controller)) + ",\n" +
           (slotInUse == 2 ? second : program_test::drivesOutOfUse(second)) + local.fixture.substr(local.to);
}

std::string twoControllersTheSecondInUse()
{
    return twoControllersOneInUse(2);
}

// transformations_moves.json's controller, its logical drives out of use,
// beside host_access_storage_system.json's host adapter and storage system,
// whose logical drives are in use as the shipped fixture has them.
std::string aControllerAndAStorageSystemInUse()
{
    const FirstController local = firstControllerOf("transformations_moves.json");
    const FirstController adapter = firstControllerOf("host_access_storage_system.json");
    const std::size_t systems = adapter.fixture.find('[', adapter.fixture.find("\"storage_systems\""));
    const std::size_t listEnd = local.fixture.find(']', local.to);
    return local.fixture.substr(0, local.from) +
           program_test::drivesOutOfUse(local.fixture.substr(local.from, local.to - local.from)) + ",\n" +
           adapter.fixture.substr(adapter.from, adapter.to - adapter.from) + "],\n\"storage_systems\": " +
           adapter.fixture.substr(systems, program_test::valueEnd(adapter.fixture, systems) - systems) +
           local.fixture.substr(listEnd + 1);
}

// Every controller whose clear a run makes is judged before the first clear,
// its logical drives in use among what keeps the clear from being made: a
// later controller's in use refuses the run with nothing written, where it
// came only once the earlier controllers were cleared (and, in a restore,
// made again).
TEST_F(ResetRestoreRunsTest, ALaterControllersDrivesInUseRefuseTheRunBeforeAnyClear)
{
    const std::string inUse = "ERROR: (3036) Cannot delete Logical Drive, one or more logical drives are in use by "
                              "the Operating System.";
    const struct {
        const char* name;
        std::string fixture;
        std::string later;    // the Controller= value of the controller in use
        std::string context;  // its entries' controller
        // The auto-configure run's, which names no controller: a storage
        // system's script is refused first, as no storage system configures
        // its drives by itself.
        int autoConfigureCode;
        std::string autoConfigureEntry;
    } fixtures[] = {
        {"a second local controller", twoControllersTheSecondInUse(), "SLOT 2",
         "\tController VXW Brivane RC Orvante, SLOT 2\n", 3036, inUse + "\n"},
        {"a storage system", aControllerAndAStorageSystemInUse(), "WWN 50014380029A4C00",
         "\tController VXW Brivane Vault Halcyon, WWN 50014380029A4C00\n", 3009,
         "ERROR: (3009) Auto Configure failed, the controller does not offer to configure its drives by itself\n"},
    };
    for (const auto& fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        ::unlink(m_directory.file("state.json").c_str());
        useFixtureInFolder(fixture.fixture);
        const std::string backup = capture();
        ASSERT_NE(backup.find("Controller= " + fixture.later + "\n"), std::string::npos) << backup;
        ASSERT_LT(backup.find("Controller= SLOT 1\n"), backup.find("Controller= " + fixture.later + "\n"));
        const struct {
            const char* name;
            std::string script;
            std::vector<std::string> arguments;
            int code;
            std::string entry;
        } rows[] = {
            {"the backup of both", backup, {"-reset"}, 3036, inUse + fixture.context},
            {"Controller= All cleared",
             "Action= Configure\nMethod= Custom\nController= All\nClearConfigurationWithDataLoss= Yes\n",
             {},
             3036,
             inUse + fixture.context},
            {"Controller= All auto-configured and cleared",
             "Action= Configure\nMethod= Auto\nController= All\nClearConfigurationWithDataLoss= Yes\n",
             {"-reset"},
             fixture.autoConfigureCode,
             fixture.autoConfigureEntry},
            {"a reconfiguration that clears both",
             "Action= Reconfigure\nMethod= Custom\nController= SLOT 1\nClearConfigurationWithDataLoss= Yes\n"
             "Controller= " + fixture.later + "\nClearConfigurationWithDataLoss= Yes\n",
             {},
             3036,
             inUse + fixture.context},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            const ScriptRun run = apply(row.script, row.arguments);
            EXPECT_EQ(run.status, row.code & 0xFF);
            EXPECT_EQ(run.errors, row.entry);
            EXPECT_EQ(program_test::dataOutRequests(run.log), std::vector<std::string>()) << run.log;
            EXPECT_FALSE(run.stateWritten);
            EXPECT_EQ(configurationOf(capture()), configurationOf(backup));
        }
    }
}

// The backup of two controllers with the sections of the one named first
// (by its Controller= value) and the other's SurfaceScanMode= Disabled made
// Idle, which needs a SurfaceScanDelay= line the backup has not.
std::string withTheOtherScanIdle(const std::string& backup, const std::string& first, const std::string& other)
{
    const std::size_t firstAt = backup.find("Controller= " + first + "\n");
    const std::size_t otherAt = backup.find("Controller= " + other + "\n");
    EXPECT_NE(firstAt, std::string::npos) << backup;
    EXPECT_NE(otherAt, std::string::npos) << backup;
    if (firstAt == std::string::npos || otherAt == std::string::npos)
        return backup;
    const std::size_t start = std::min(firstAt, otherAt);
    const auto sectionAt = [&](std::size_t at) {
        return backup.substr(at, at == start ? std::max(firstAt, otherAt) - at : std::string::npos);
    };
    const std::string idle = replaced(sectionAt(otherAt), "SurfaceScanMode= Disabled\n", "SurfaceScanMode= Idle\n");
    EXPECT_NE(idle, sectionAt(otherAt)) << sectionAt(otherAt);
    return backup.substr(0, start) + sectionAt(firstAt) + idle;
}

// A script mistake of any controller is named before the clear that another
// controller's logical drives in use keep from being made, whichever comes
// first in the script: the user who frees the drives would meet the mistake
// next, and could have mended both at once. Nothing is written either way.
TEST_F(ResetRestoreRunsTest, AScriptMistakeIsNamedBeforeAnEarlierControllersDrivesInUse)
{
    const struct {
        const char* name;
        std::string fixture;
        std::string inUse;  // the Controller= value of the controller in use, named first
        std::string other;  // the one whose section holds the mistake
        std::string context;
    } fixtures[] = {
        {"a second local controller", twoControllersOneInUse(1), "SLOT 1", "SLOT 2",
         "\tController VXW Brivane RC Orvante, SLOT 2\n"},
        {"a storage system", aControllerAndAStorageSystemInUse(), "WWN 50014380029A4C00", "SLOT 1",
         "\tController VXW Brivane RC Orvante, SLOT 1\n"},
    };
    for (const auto& fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        ::unlink(m_directory.file("state.json").c_str());
        useFixtureInFolder(fixture.fixture);
        const std::string backup = capture();
        const std::string script = withTheOtherScanIdle(backup, fixture.inUse, fixture.other);
        const ScriptRun run = apply(script, {"-reset"});
        EXPECT_EQ(run.status, 2857 & 0xFF) << run.errors;
        EXPECT_EQ(run.errors, "ERROR: (2857) Invalid Surface Scan Delay, Command missing: SurfaceScanMode= Idle needs "
                              "a SurfaceScanDelay= line" +
                                  fixture.context);
        EXPECT_EQ(program_test::dataOutRequests(run.log), std::vector<std::string>()) << run.log;
        EXPECT_FALSE(run.stateWritten);
        EXPECT_EQ(configurationOf(capture()), configurationOf(backup));
        // What the user meets once the drives are freed: the same entries,
        // nothing written either.
        useFixtureInFolder(program_test::drivesOutOfUse(fixture.fixture));
        const ScriptRun freed = apply(script, {"-reset"});
        EXPECT_EQ(freed.status, run.status);
        EXPECT_EQ(freed.errors, run.errors);
        EXPECT_FALSE(freed.stateWritten);
    }
}

#endif

}  // namespace

}  // namespace reset_script_error_runs_test
