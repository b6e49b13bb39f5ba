// Logical drives made by Configure scripts with the program against the
// stand-in, on storage systems and on local controllers, and read back from a
// capture on the same state: a storage system takes further drives after its
// first, in later runs and in one run; a drive the controller took is
// reported as made, whatever its cache record looks like; a script with
// selective storage presentation on and several drives (what a capture of
// such a box holds) is applied whole after a clear; and a clear names every
// setting whose value it left changed.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "script_process.h"

namespace logical_drive_creation_runs_test {

#ifdef KRNVXM_DIRECTORY

namespace {

using program_test::fixturePath;
using program_test::readFile;
using program_test::runInFolder;
using program_test::ScriptRun;
using program_test::writeFile;

const char* const HALCYON_LINE = "Controller= WWN 50014380029A4C00\n";
const std::string HALCYON = HALCYON_LINE;

// 10000 MiB are 20,480,000 blocks, cut to whole cylinders of 255 heads of 32
// sectors (8160 blocks): 2509 cylinders, 20,473,440 blocks, 9996 MiB.
std::string mirroredDriveCaptured(int number)
{
    return "LogicalDrive= " + std::to_string(number) + "\nRAID= 1\nSize= 9996\n; SizeBlocks= 20473440\n";
}

std::string mirroredDriveLines(int number)
{
    return "LogicalDrive= " + std::to_string(number) + "\nRAID= 1\nSize= 10000\n";
}

std::string configure(const std::string& controller, const std::string& body)
{
    return "Action= Configure\nMethod= Custom\n" + controller + body;
}

// The logical-drive units that the run's SetLogicalDriveConfiguration
// commands (0x51) wrote, in order.
std::vector<std::string> writtenUnits(const std::string& log)
{
    static const std::regex WRITE(" opcode=0x51 [^\n]* unit=(0x[0-9A-F]+) ");
    std::vector<std::string> units;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), WRITE); it != std::sregex_iterator(); ++it)
        units.push_back((*it)[1].str());
    return units;
}

// Runs on a copy of a shipped fixture with its drives out of use, in one
// folder whose state carries from run to run.
class OutOfUseFixtureTest : public program_test::StandInFolderTest {
protected:
    void startOn(const std::string& fixture) { useFixtureInFolder(program_test::fixtureWithDrivesOutOfUse(fixture)); }

    // Applies the script with the further arguments, then captures the state
    // it left into m_capture.
    ScriptRun applyAndCapture(const std::string& script, const std::vector<std::string>& arguments = {})
    {
        writeFile(m_directory.file("script.ini"), script);
        std::vector<std::string> line = {"-i", "script.ini"};
        line.insert(line.end(), arguments.begin(), arguments.end());
        const ScriptRun applied = runInFolder(m_directory, line);
        const ScriptRun captured = runInFolder(m_directory, {"-c", "capture.ini"});
        EXPECT_EQ(captured.status, 0) << captured.errors;
        m_capture = readFile(m_directory.file("capture.ini"));
        return applied;
    }

    std::string m_capture;
};

class StorageSystemLogicalDrivesTest : public program_test::ScriptFolderTest {
protected:
    StorageSystemLogicalDrivesTest() : ScriptFolderTest("presentation_empty_storage_system.json") {}
};

TEST_F(StorageSystemLogicalDrivesTest, TakesDrivesOneTwoAndThreeInThreeRuns)
{
    const ScriptRun first =
        apply(configure(HALCYON, "Array= A\nDrive= 1E:1:1, 1E:1:2\n" + mirroredDriveLines(1)));
    ASSERT_EQ(first.status, 0) << first.errors;
    for (int number = 2; number <= 3; ++number) {
        const ScriptRun next = apply(configure(HALCYON, "Array= A\n" + mirroredDriveLines(number)));
        EXPECT_EQ(next.status, 0) << number << "\n" << next.errors;
        EXPECT_EQ(next.errors.find("ERROR"), std::string::npos) << next.errors;
        // The drive's slot is the first free unit of the storage system.
        EXPECT_EQ(writtenUnits(next.log), (std::vector<std::string>{number == 2 ? "0x0001" : "0x0002"}));
    }
    const std::string captured = capture();
    EXPECT_NE(captured.find("Drive= 1E:1:1, 1E:1:2\nOnlineSpare= No\n\n; Logical Drive Specifications\n" +
                            mirroredDriveCaptured(1)),
              std::string::npos)
        << captured;
    for (int number = 2; number <= 3; ++number)
        EXPECT_NE(captured.find(mirroredDriveCaptured(number)), std::string::npos) << number << "\n" << captured;
    EXPECT_EQ(captured.find("LogicalDrive= 4"), std::string::npos) << captured;
}

TEST_F(StorageSystemLogicalDrivesTest, TakesThreeDrivesAndASecondArrayInOneRun)
{
    const ScriptRun run = apply(configure(HALCYON, "Array= A\nDrive= 1E:1:1, 1E:1:2\n" + mirroredDriveLines(1) +
                                                       mirroredDriveLines(2) + mirroredDriveLines(3) +
                                                       "Array= B\nDrive= 1E:1:3, 1E:1:4\n" + mirroredDriveLines(4)));
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors.find("ERROR"), std::string::npos) << run.errors;
    EXPECT_EQ(writtenUnits(run.log), (std::vector<std::string>{"0x0000", "0x0001", "0x0002", "0x0003"}));

    const std::string captured = capture();
    const std::size_t arrayB = captured.find("\nArray= B\n");
    ASSERT_NE(arrayB, std::string::npos) << captured;
    const std::string inA = captured.substr(0, arrayB);
    for (int number = 1; number <= 3; ++number)
        EXPECT_NE(inA.find(mirroredDriveCaptured(number)), std::string::npos) << number << "\n" << captured;
    EXPECT_NE(captured.find("Drive= 1E:1:3, 1E:1:4\nOnlineSpare= No\n\n; Logical Drive Specifications\n" +
                                mirroredDriveCaptured(4),
                            arrayB),
              std::string::npos)
        << captured;
}

// Controllers whose cache record the fixture leaves out (storage systems) or
// that have room for 64 logical drives, with their two mirrored drives' names.
struct CreatedRow {
    const char* name;
    const char* fixture;
    const char* controller;
    const char* drives;
};

void PrintTo(const CreatedRow& row, std::ostream* out)
{
    *out << row.name;
}

const std::vector<CreatedRow> CREATED_ROWS = {
    {"CaptureStorageSystem", "capture_storage_system.json", HALCYON_LINE, "1E:1:1, 1E:1:2"},
    {"AsymmetricalPair", "asymmetrical_pair.json", HALCYON_LINE, "1E:1:1, 1E:1:2"},
    {"RedundantPair", "redundant_pair.json", HALCYON_LINE, "1E:1:1, 1E:1:2"},
    {"HostAccessSspOff", "host_access_ssp_off.json", HALCYON_LINE, "1E:1:1, 1E:1:2"},
    {"MaintenanceController", "maintenance_controller.json", "Controller= SLOT 3\n", "1I:1:1, 1I:1:2"},
    {"DriveEraseController", "drive_erase_controller.json", "Controller= SLOT 3\n", "1I:1:1, 1I:1:2"},
};

class CreatedLogicalDriveRunsTest : public OutOfUseFixtureTest, public ::testing::WithParamInterface<CreatedRow> {
protected:
    void SetUp() override
    {
        StandInFolderTest::SetUp();
        if (!IsSkipped())
            startOn(GetParam().fixture);
    }
};

TEST_P(CreatedLogicalDriveRunsTest, TheDriveMadeAfterAClearIsReportedMade)
{
    const CreatedRow& row = GetParam();
    const ScriptRun applied = applyAndCapture(
        configure(row.controller,
                  std::string("Array= A\nDrive= ") + row.drives + "\n" + mirroredDriveLines(1) + mirroredDriveLines(2)),
        {"-reset"});
    EXPECT_EQ(applied.status, 0) << applied.errors;
    EXPECT_EQ(applied.errors.find("ERROR"), std::string::npos) << applied.errors;
    const std::string& capture = m_capture;
    EXPECT_NE(capture.find(std::string("Drive= ") + row.drives + "\n"), std::string::npos) << capture;
    EXPECT_NE(capture.find("\nLogicalDrive= 1\nRAID= 1\nSize= 9996\n"), std::string::npos) << capture;
    EXPECT_NE(capture.find("\nLogicalDrive= 2\nRAID= 1\nSize= 9996\n"), std::string::npos) << capture;
    EXPECT_EQ(capture.find("LogicalDrive= 3"), std::string::npos) << capture;
}

INSTANTIATE_TEST_SUITE_P(Rows, CreatedLogicalDriveRunsTest, ::testing::ValuesIn(CREATED_ROWS),
                         [](const ::testing::TestParamInfo<CreatedRow>& info) { return std::string(info.param.name); });

// host_access_storage_system.json with its two RAID 5 volumes out of use:
// presentation on, a standby-active pair (no path submode), three hosts, and
// settings away from the defaults (cache 20/80, both priorities low, surface
// scan off).
class HostAccessResetRunsTest : public OutOfUseFixtureTest {
protected:
    void SetUp() override
    {
        StandInFolderTest::SetUp();
        if (!IsSkipped())
            startOn("host_access_storage_system.json");
    }
};

TEST_F(HostAccessResetRunsTest, EveryDriveAccessListAndSettingIsRestored)
{
    const std::string settings = "ReadCache= 20\nWriteCache= 80\nRebuildPriority= Low\nExpandPriority= Low\n"
                                 "SurfaceScanMode= Disabled\n";
    // 100000 MiB are 204,800,000 blocks: 25098 cylinders of 8160 blocks,
    // 204,799,680 blocks, 99999 MiB.
    const std::string raid5 = "RAID= 5\nSize= 100000\n";
    const std::string script = configure(HALCYON, settings + "SSPState= Enabled\n"
                                                             "Array= A\nDrive= 1E:1:1, 1E:1:2, 1E:1:3, 1E:1:4, 1E:1:5\n"
                                                             "OnlineSpare= 1E:1:6\n"
                                                             "LogicalDrive= 1\n" + raid5 +
                                                  "SSPAdaptersWithAccess= 5001438001A2B3D6\n"
                                                  "LogicalDrive= 2\n" + raid5 + "LogicalDrive= 3\n" + raid5 +
                                                  "SSPAdaptersWithAccess= 5001438001A2B3C4, 5001438001A2B3F0\n");
    const ScriptRun applied = applyAndCapture(script, {"-reset"});
    EXPECT_EQ(applied.status, 0) << applied.errors;
    EXPECT_EQ(applied.errors.find("ERROR"), std::string::npos) << applied.errors;
    const std::string& capture = m_capture;
    EXPECT_NE(capture.find(HALCYON + settings), std::string::npos) << capture;
    EXPECT_NE(capture.find("\nSSPState= Enabled\n"), std::string::npos) << capture;
    EXPECT_NE(capture.find("OnlineSpare= 1E:1:6\n"), std::string::npos) << capture;
    const std::string sized = "RAID= 5\nSize= 99999\n; SizeBlocks= 204799680\n";
    const std::string accessOne = "SSPAdaptersWithAccess = 5001438001A2B3D6\n";
    const std::size_t one = capture.find("\nLogicalDrive= 1\n" + sized);
    const std::size_t two = capture.find("\nLogicalDrive= 2\n" + sized);
    const std::size_t three = capture.find("\nLogicalDrive= 3\n" + sized);
    ASSERT_NE(one, std::string::npos) << capture;
    ASSERT_NE(two, std::string::npos) << capture;
    ASSERT_NE(three, std::string::npos) << capture;
    const std::string firstDrive = capture.substr(one, two - one);
    const std::string secondDrive = capture.substr(two, three - two);
    const std::string thirdDrive = capture.substr(three, capture.find("HBA_WW_ID", three) - three);
    EXPECT_NE(firstDrive.find(accessOne), std::string::npos) << capture;
    EXPECT_EQ(secondDrive.find("SSPAdaptersWithAccess"), std::string::npos) << capture;
    EXPECT_NE(thirdDrive.find("SSPAdaptersWithAccess = 5001438001A2B3C4, 5001438001A2B3F0\n"), std::string::npos)
        << capture;
}

const std::string HALCYON_CONTEXT = "\tController VXW Brivane Vault Halcyon, WWN 50014380029A4C00\n";

TEST_F(HostAccessResetRunsTest, AClearNamesEverySettingItChanged)
{
    const ScriptRun cleared = applyAndCapture(configure(HALCYON, "ClearConfigurationWithDataLoss= YES\n"));
    EXPECT_EQ(cleared.status, 0) << cleared.errors;
    // Presentation too: a controller without a logical drive no longer
    // shows it, but the clear switched it off, and the next run's drives are
    // seen by every host.
    EXPECT_EQ(cleared.errors, "Warning: (4012) Clearing the configuration set these controller settings to their "
                              "defaults: SSPState, ReadCache, WriteCache, RebuildPriority, ExpandPriority, "
                              "SurfaceScanMode, SurfaceScanDelay" + HALCYON_CONTEXT);
    EXPECT_NE(readFile(m_directory.file("state.json")).find("\"enabled\": false"), std::string::npos);
    EXPECT_NE(m_capture.find(HALCYON + "ReadCache= 50\nWriteCache= 50\nRebuildPriority= Medium\n"
                                      "ExpandPriority= Medium\nSurfaceScanMode= Idle\nSurfaceScanDelay= 3\n"),
              std::string::npos)
        << m_capture;
}

TEST_F(HostAccessResetRunsTest, AResetAndAFirstDriveNameWhatDiffersFromBeforeTheRun)
{
    // The clear sets the cache to 50/50 and the first drive back to 20/80,
    // where the run found it: the cache ratio is not named, presentation,
    // switched off by the clear, is.
    const ScriptRun applied =
        applyAndCapture(configure(HALCYON, "Array= A\nDrive= 1E:1:1, 1E:1:2\n" + mirroredDriveLines(1)), {"-reset"});
    EXPECT_EQ(applied.status, 0) << applied.errors;
    EXPECT_EQ(applied.errors, "Warning: (4012) Clearing the configuration set these controller settings to their "
                              "defaults: SSPState, RebuildPriority, ExpandPriority, SurfaceScanMode, "
                              "SurfaceScanDelay" + HALCYON_CONTEXT);
    const std::string& capture = m_capture;
    EXPECT_NE(capture.find(HALCYON + "ReadCache= 20\nWriteCache= 80\nRebuildPriority= Medium\n"
                                      "ExpandPriority= Medium\nSurfaceScanMode= Idle\nSurfaceScanDelay= 3\n"),
              std::string::npos)
        << capture;
    EXPECT_NE(capture.find("\nSSPState= Disabled\n"), std::string::npos) << capture;
    EXPECT_NE(capture.find(mirroredDriveCaptured(1)), std::string::npos) << capture;
}

}  // namespace

#endif

}  // namespace logical_drive_creation_runs_test
