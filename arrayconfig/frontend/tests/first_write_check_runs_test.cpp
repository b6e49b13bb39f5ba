// A run without -reset writes as it goes. What the script's own steps refuse
// is refused before the first write, on a local controller and on a storage
// system, from INI and XML: no data-out request reaches the controller and a
// capture after the run is the capture before it. What only the controller
// refuses (a creation it fails) comes after what the run made: the entry
// names the drives made and not made and how to go on, and each way it gives
// runs when followed as written. The sizes are worked out by hand from
// creation_controller.json: three 1 TB drives of 1953525168 blocks, 32768 of
// them reserved, in RAID 5 hold 3906984800 blocks; after 100000 MB (204800000
// blocks) there are 3702184800 left, 1807707 MB.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "script_process.h"

namespace first_write_check_runs_test {

#ifdef KRNVXM_DIRECTORY

namespace {

using program_test::applyScriptInFolder;
using program_test::captureInFolder;
using program_test::dataOutRequests;
using program_test::driveSection;
using program_test::errorLines;
using program_test::fixturePath;
using program_test::readFile;
using program_test::ScriptLines;
using program_test::ScriptRun;
using program_test::scriptText;
using program_test::TemporaryDirectory;
using program_test::writeFile;

struct Controller {
    const char* fixture;
    const char* identifier;
    // Three free drives, then a fourth.
    const char* drives;
    const char* fourth;
};

const Controller LOCAL = {"creation_controller.json", "SLOT 1", "1I:1:1, 1I:1:2, 1I:1:3", "1I:1:4"};
const Controller STORAGE = {"presentation_empty_storage_system.json", "WWN 50014380029A4C00", "1E:1:1, 1E:1:2, 1E:1:3",
                            "1E:1:4"};

ScriptLines header(const Controller& controller)
{
    return {{"Action", "Configure"}, {"Method", "Custom"}, {"Controller", controller.identifier}};
}

void addDrive(ScriptLines& lines, const std::string& number, const std::string& size)
{
    lines.insert(lines.end(), {{"LogicalDrive", number}, {"RAID", "5"}, {"Size", size}});
}

// Three RAID 5 drives on a new Array A of the three drives.
ScriptLines threeDrives(const Controller& controller, const std::string& secondSize)
{
    ScriptLines lines = header(controller);
    lines.insert(lines.end(), {{"Array", "A"}, {"Drive", controller.drives}});
    addDrive(lines, "1", "100000");
    addDrive(lines, "2", secondSize);
    addDrive(lines, "3", "50000");
    return lines;
}

struct RefusalRow {
    const char* name;
    Controller controller;
    ScriptLines script;
    bool xml;
    // The one error entry's start, without the controller it names.
    std::string error;
};

void PrintTo(const RefusalRow& row, std::ostream* out)
{
    *out << row.name;
}

ScriptLines sameNumberTwice(const Controller& controller)
{
    ScriptLines lines = header(controller);
    lines.insert(lines.end(), {{"Array", "A"}, {"Drive", controller.drives}});
    addDrive(lines, "1", "100000");
    addDrive(lines, "1", "50000");
    return lines;
}

// Array B takes the third drive again, which Array A holds.
ScriptLines sameDriveInTwoArrays(const Controller& controller)
{
    const std::string drives = controller.drives;
    ScriptLines lines = header(controller);
    lines.insert(lines.end(), {{"Array", "A"}, {"Drive", drives}});
    addDrive(lines, "1", "100000");
    lines.insert(lines.end(), {{"Array", "B"}, {"Drive", drives.substr(drives.rfind(", ") + 2) + ", " +
                                                              controller.fourth}});
    lines.insert(lines.end(), {{"LogicalDrive", "2"}, {"RAID", "1"}, {"Size", "1000"}});
    return lines;
}

const std::string TOO_LARGE = "ERROR: (2843) Invalid Size, Volume: 2, Requested: 99999999 MB, Maximum: ";

const std::vector<RefusalRow> ROWS = {
    {"ASizeTooLargeOnALocalController", LOCAL, threeDrives(LOCAL, "99999999"), false, TOO_LARGE + "1807707 MB"},
    {"ASizeTooLargeOnALocalControllerInXml", LOCAL, threeDrives(LOCAL, "99999999"), true, TOO_LARGE + "1807707 MB"},
    {"ASizeTooLargeOnAStorageSystem", STORAGE, threeDrives(STORAGE, "99999999"), false, TOO_LARGE},
    {"ASizeTooLargeOnAStorageSystemInXml", STORAGE, threeDrives(STORAGE, "99999999"), true, TOO_LARGE},
    {"TheSameNumberTwice", LOCAL, sameNumberTwice(LOCAL), false, "ERROR: "},
    {"TheSameNumberTwiceOnAStorageSystem", STORAGE, sameNumberTwice(STORAGE), true, "ERROR: "},
    {"TheSameDriveInTwoArrays", LOCAL, sameDriveInTwoArrays(LOCAL), false, "ERROR: "},
    {"TheSameDriveInTwoArraysOnAStorageSystem", STORAGE, sameDriveInTwoArrays(STORAGE), false, "ERROR: "},
};

class FirstWriteCheckRunsTest : public program_test::StandInTest, public ::testing::WithParamInterface<RefusalRow> {
protected:
    TemporaryDirectory m_folder;
};

TEST_P(FirstWriteCheckRunsTest, WhatTheStepsRefuseIsRefusedWithNothingWritten)
{
    const RefusalRow& row = GetParam();
    program_test::keepStandInFilesIn(m_folder);
    ::setenv("KRNVXM_FIXTURE", fixturePath(row.controller.fixture).c_str(), 1);
    const std::string before = captureInFolder(m_folder);

    writeFile(m_folder.file(row.xml ? "script.xml" : "script.ini"), scriptText(row.script, row.xml));
    const ScriptRun run = program_test::runInFolder(m_folder, {"-i", row.xml ? "script.xml" : "script.ini"});
    EXPECT_NE(run.status, 0);
    const std::vector<std::string> errors = errorLines(run.errors);
    ASSERT_EQ(errors.size(), 1u) << run.errors;
    EXPECT_EQ(errors.front().substr(0, row.error.size()), row.error) << run.errors;
    EXPECT_EQ(run.errors.find("made:"), std::string::npos) << run.errors;
    EXPECT_EQ(dataOutRequests(run.log), std::vector<std::string>{});
    EXPECT_EQ(captureInFolder(m_folder), before);
}

INSTANTIATE_TEST_SUITE_P(Rows, FirstWriteCheckRunsTest, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<RefusalRow>& info) { return std::string(info.param.name); });

// The controller refuses the second creation (the second configuration
// write, 0x51): the first drive stays made.
void PrintTo(const Controller& controller, std::ostream* out)
{
    *out << controller.fixture;
}

class DeviceRefusalRunsTest : public program_test::StandInTest, public ::testing::WithParamInterface<Controller> {
protected:
    // The three drives' script run with the second creation refused; the
    // entry is checked and the stand-in's fault taken away again.
    void refuseTheSecondCreation()
    {
        program_test::keepStandInFilesIn(m_folder);
        ::setenv("KRNVXM_FIXTURE", fixturePath(GetParam().fixture).c_str(), 1);
        ::setenv("KRNVXM_FAULTS",
                 "[{\"opcode\": \"0x51\", \"nth\": 2, \"sense_key\": 5, \"asc\": \"0x24\", \"ascq\": 0}]", 1);
        const ScriptRun run = applyScriptInFolder(m_folder, scriptText(threeDrives(GetParam(), "200000"), false), {});
        ::unsetenv("KRNVXM_FAULTS");
        EXPECT_EQ(run.status, 2838 & 0xFF);
        EXPECT_EQ(errorLines(run.errors),
                  std::vector<std::string>{
                      "ERROR: (2838) Cannot create Logical Drive, Volume: 2, the controller answered sense key 5 "
                      "(illegal request), ASC 0x24, ASCQ 0x00; made: Logical Drive 1; not made: Logical Drive 2, "
                      "Logical Drive 3; to go on, run the rest of the script on its own: the sections of the drives "
                      "not made, with Array A, made in this run, named without its Drive= and OnlineSpare= lines; or "
                      "run the whole script again with -reset, which clears what this run made"})
            << run.errors;
        const std::string after = captureInFolder(m_folder);
        EXPECT_NE(driveSection(after, "1").find("\nRAID= 5\n"), std::string::npos) << after;
        EXPECT_EQ(driveSection(after, "2"), "") << after;
    }

    // Each of the three drives, as the script asked, and no fourth: its
    // megabytes in whole cylinders of 255 heads and 32 sectors (8160
    // blocks), rounded down.
    void expectThreeDrives()
    {
        const std::string after = captureInFolder(m_folder);
        const unsigned long long sizes[] = {100000, 200000, 50000};
        for (int number = 1; number <= 3; ++number) {
            const std::string drive = driveSection(after, std::to_string(number));
            const unsigned long long blocks = sizes[number - 1] * 2048 / 8160 * 8160;
            EXPECT_NE(drive.find("\nRAID= 5\n"), std::string::npos) << after;
            EXPECT_NE(drive.find("\n; SizeBlocks= " + std::to_string(blocks) + "\n"), std::string::npos) << drive;
        }
        EXPECT_EQ(driveSection(after, "4"), "") << after;
        EXPECT_EQ(after.find("\nArray= B\n"), std::string::npos) << after;
    }

    TemporaryDirectory m_folder;
};

TEST_P(DeviceRefusalRunsTest, TheRestOfTheScriptOnItsOwnMakesTheDrivesNotMade)
{
    refuseTheSecondCreation();
    ScriptLines rest = header(GetParam());
    rest.push_back({"Array", "A"});
    addDrive(rest, "2", "200000");
    addDrive(rest, "3", "50000");
    const ScriptRun run = applyScriptInFolder(m_folder, scriptText(rest, false), {});
    EXPECT_EQ(run.status, 0) << run.errors;
    expectThreeDrives();
}

TEST_P(DeviceRefusalRunsTest, TheWholeScriptAgainWithResetMakesEveryDrive)
{
    refuseTheSecondCreation();
    const ScriptRun run =
        applyScriptInFolder(m_folder, scriptText(threeDrives(GetParam(), "200000"), false), {"-reset"});
    EXPECT_EQ(run.status, 0) << run.errors;
    expectThreeDrives();
}

INSTANTIATE_TEST_SUITE_P(Controllers, DeviceRefusalRunsTest, ::testing::Values(LOCAL, STORAGE),
                         [](const ::testing::TestParamInfo<Controller>& info) {
                             return std::string(info.index == 0 ? "Local" : "StorageSystem");
                         });

}  // namespace

#endif

}  // namespace first_write_check_runs_test
