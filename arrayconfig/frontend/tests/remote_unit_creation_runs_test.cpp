// A controller whose unit space holds a logical drive of another controller,
// which the tree does not list among its logical drives: a new logical drive
// takes the next unit the controller leaves free, in a run as in the check
// before its first write or its clear. Two controllers: the shipped
// clear_keeps_remote_drive.json (local LD 1 to 4, the other controller's drive
// at unit 4 on Array C after LD 4), and a copy with that drive at unit 1, alone
// on Array B (2I:1:1 to 2I:1:3), the local drives at units 0, 2, 3 and 4. Each
// reports five logical drives, so the next number is 6, and the unit the
// tree's own list leaves free (4, or 1) is the other controller's. The scripts
// are those a user writes by following the program's entries: the number a
// refusal names, new arrays from B and numbers from 2 once a clear has left
// the other controller's drive alone. A line that names the other
// controller's drive by its number, to change it or to cache it, is refused
// with an entry that says whose drive it is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "script_process.h"

namespace remote_unit_creation_runs_test {

#ifdef KRNVXM_DIRECTORY

namespace {

using namespace program_test;

const char* const SHIPPED = "clear_keeps_remote_drive.json";

std::string shipped()
{
    return readFile(fixturePath(SHIPPED));
}

// The shipped fixture with its arrays laid out again: the other controller's
// drive at unit 1 on an array of its own.
std::string aloneAtUnitOne()
{
    const std::string fixture = shipped();
    const std::size_t from = fixture.find("\"arrays\": [");
    const std::size_t to = fixture.find("      \"cache_config_status\"");
    EXPECT_NE(from, std::string::npos);
    EXPECT_NE(to, std::string::npos);
    const std::string table =
        "\"logical_drive_config\": {\"logicalDriveParamTable\": \"7e 00 ff 00 00 ff ff 00 08 00 00 00 7e 00 20 df\"}";
    const auto local = [&table](const char* number, const char* raid, const char* offset, const char* id) {
        return std::string("{\"number\": ") + number + ", \"raid\": \"" + raid +
               "\", \"blocks\": 1028160, \"stripe_blocks\": 128, \"data_offset\": " + offset +
               ", \"blocks_per_drive\": 514112, \"unique_id\": \"600508B1001C5A3F2B8D4E6A7C9E01" + id + "\", " +
               table + "}";
    };
    const std::string arrays =
        "\"arrays\": [\n"
        "{\"id\": \"A\", \"drives\": [0, 1], \"spares\": [], \"logical_drives\": [" +
        local("0", "0", "0", "00") +
        "]},\n"
        "{\"id\": \"B\", \"drives\": [8, 9, 10], \"spares\": [], \"logical_drives\": ["
        "{\"number\": 1, \"raid\": \"5\", \"blocks\": 1028160, \"stripe_blocks\": 128, \"data_offset\": 0, "
        "\"blocks_per_drive\": 514112, \"unique_id\": \"600508B1001C5A3F2B8D4E6A7C9E0104\", \"remote\": true, "
        "\"logical_drive_record\": {\"access_name\": \"far\", \"flags\": 2, \"remote\": \"0x80\"}}]},\n"
        "{\"id\": \"C\", \"drives\": [2, 3, 4], \"spares\": [], \"logical_drives\": [" +
        local("2", "5", "0", "01") + ", " + local("3", "5", "514112", "02") +
        "]},\n"
        "{\"id\": \"D\", \"drives\": [5, 6, 7], \"spares\": [], \"logical_drives\": [" +
        local("4", "5", "0", "03") + "]}\n],\n";
    return fixture.substr(0, from) + arrays + fixture.substr(to);
}

struct Controller {
    const char* name;
    std::string (*fixture)();
    // The letter of the array a script adds to the controller as it is.
    const char* newArray;
};

const Controller CONTROLLERS[] = {
    {"RemoteAtUnit4", &shipped, "D"},
    {"RemoteAloneAtUnit1", &aloneAtUnitOne, "E"},
};

// The folder's stand-in starts from the controller, its drives out of use so
// that a clear may delete them.
void useController(const TemporaryDirectory& folder, const Controller& controller)
{
    useFixtureTextOutOfUseIn(folder, controller.fixture());
    ::unlink(folder.file("state.json").c_str());
}

ScriptRun applyLines(const TemporaryDirectory& folder, const ScriptLines& lines, bool xml,
                     std::vector<std::string> arguments = {})
{
    const std::string name = xml ? "script.xml" : "script.ini";
    writeFile(folder.file(name), scriptText(lines, xml));
    arguments.insert(arguments.begin(), {"-i", name});
    return runInFolder(folder, arguments);
}

// Every logical drive the first capture lists is the same in the second.
void expectDrivesKept(const std::string& before, const std::string& after)
{
    int kept = 0;
    for (int number = 1; number <= 8; ++number) {
        const std::string section = driveSection(before, std::to_string(number));
        if (section.empty())
            continue;
        ++kept;
        EXPECT_EQ(driveSection(after, std::to_string(number)), section) << "Logical Drive " << number;
    }
    EXPECT_EQ(kept, 4) << before;
}

class RemoteUnitCreationRunsTest : public StandInTest,
                                   public ::testing::WithParamInterface<std::tuple<Controller, bool>> {
protected:
    ProgramPausesSkipped m_pausesSkipped;
    const Controller& controller() const { return std::get<0>(GetParam()); }
    bool xml() const { return std::get<1>(GetParam()); }

    // A new array of two free drives with one RAID 1 drive of that number.
    ScriptLines newArray(const std::string& number) const
    {
        return {{"Action", "Configure"},     {"Method", "Custom"},     {"Controller", "SLOT 1"},
                {"Array", controller().newArray}, {"Drive", "2I:1:4, 2I:1:5"}, {"LogicalDrive", number},
                {"RAID", "1"},               {"Size", "500"}};
    }

    TemporaryDirectory m_folder;
    TemporaryDirectory m_other;
};

// Without -reset: the number the refusal names, and NEXT, make the drive on
// the unit after the other controller's, with the same requests; every drive
// that was there stays as it was.
TEST_P(RemoteUnitCreationRunsTest, ANewDriveTakesTheNextFreeUnit)
{
    useController(m_folder, controller());
    const std::string before = captureInFolder(m_folder);

    const ScriptRun refused = applyLines(m_folder, newArray("5"), xml());
    EXPECT_EQ(refused.status, 2836 & 0xFF) << refused.errors;
    EXPECT_EQ(dataOutRequests(refused.log), std::vector<std::string>{});
    std::smatch named;
    ASSERT_TRUE(std::regex_search(refused.errors, named, std::regex("next available: ([0-9]+)"))) << refused.errors;
    EXPECT_EQ(named[1].str(), "6");

    const ScriptRun run = applyLines(m_folder, newArray(named[1].str()), xml());
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    const std::string after = captureInFolder(m_folder);
    EXPECT_NE(driveSection(after, "6").find("\nRAID= 1\n"), std::string::npos) << after;
    expectDrivesKept(before, after);

    useController(m_other, controller());
    const ScriptRun next = applyLines(m_other, newArray("NEXT"), xml());
    EXPECT_EQ(next.status, 0) << next.errors;
    EXPECT_EQ(next.errors, "");
    EXPECT_FALSE(dataOutRequestsOfAnyRun(next.log).empty());
    EXPECT_EQ(dataOutRequestsOfAnyRun(next.log), dataOutRequestsOfAnyRun(run.log));
    EXPECT_EQ(captureInFolder(m_other), after);
}

// A clear line, then five new drives on the drives it frees, numbered from 2
// as the count of the drive it keeps gives: the run reaches the layout the
// same script reaches without the line on a copy cleared beforehand.
TEST_P(RemoteUnitCreationRunsTest, AClearLineWithNewDrivesEndsAsOnAClearedCopy)
{
    ScriptLines drives = {{"Array", "B"}, {"Drive", "1I:1:1, 1I:1:2"}};
    for (const char* number : {"2", "3", "4"})
        drives.insert(drives.end(), {{"LogicalDrive", number}, {"RAID", "1"}, {"Size", "100"}});
    drives.insert(drives.end(), {{"Array", "C"}, {"Drive", "1I:1:3, 1I:1:4, 1I:1:5"}});
    for (const char* number : {"5", "6"})
        drives.insert(drives.end(), {{"LogicalDrive", number}, {"RAID", "5"}, {"Size", "100"}});
    const ScriptLines head = {{"Action", "Configure"}, {"Method", "Custom"}, {"Controller", "SLOT 1"}};
    ScriptLines clearing = head;
    clearing.push_back({"ClearConfigurationWithDataLoss", "YES"});
    clearing.insert(clearing.end(), drives.begin(), drives.end());
    ScriptLines plain = head;
    plain.insert(plain.end(), drives.begin(), drives.end());

    useController(m_folder, controller());
    const ScriptRun run = applyLines(m_folder, clearing, xml());
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(errorLines(run.errors), std::vector<std::string>{}) << run.errors;
    const std::string after = captureInFolder(m_folder);
    EXPECT_NE(driveSection(after, "6").find("\nRAID= 5\n"), std::string::npos) << after;

    const ClearedCopy copy = clearedCopyOfText(m_other, controller().fixture(), "SLOT 1");
    ASSERT_EQ(errorLines(copy.clear.errors), std::vector<std::string>{}) << copy.clear.errors;
    const ScriptRun oracle = applyLines(m_other, plain, xml());
    EXPECT_EQ(oracle.status, 0) << oracle.errors;
    EXPECT_EQ(errorLines(oracle.errors), std::vector<std::string>{}) << oracle.errors;
    EXPECT_EQ(after, captureInFolder(m_other));
}

INSTANTIATE_TEST_SUITE_P(Controllers, RemoteUnitCreationRunsTest,
                         ::testing::Combine(::testing::ValuesIn(CONTROLLERS), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<Controller, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Xml" : "Ini");
                         });

// The controller's own capture restored under -reset in the arrays and
// numbers the entries give: the array the clear keeps left out with its
// drives' section where it holds no drive of this controller, the others
// lettered from B, their logical drives numbered from 2. Where the restore
// would take the kept array's drives it is refused before the clear with
// nothing written; otherwise it reaches the layout of the same script on a
// copy cleared beforehand.
struct RestoreRow {
    Controller controller;
    // The kept array's own section in the capture, left out; empty where it
    // holds a drive of this controller.
    const char* keptSection;
    int status;
};

const RestoreRow RESTORE_ROWS[] = {
    {CONTROLLERS[0], "", 2829},
    {CONTROLLERS[1], "Array= B", 0},
};

// The capture with the entries' arrays and numbers.
std::string restoredAsTheEntriesGive(std::string capture, const std::string& keptSection)
{
    const std::string head = "; Array Specifications\n";
    if (!keptSection.empty()) {
        const std::size_t at = capture.find(head + keptSection + "\n");
        EXPECT_NE(at, std::string::npos) << capture;
        if (at != std::string::npos)
            capture.erase(at, capture.find(head, at + head.size()) - at);
    }
    std::string restored;
    char letter = 'B';
    int number = 2;
    std::size_t from = 0;
    for (std::size_t end; (end = capture.find('\n', from)) != std::string::npos; from = end + 1) {
        const std::string line = capture.substr(from, end - from);
        if (line.rfind("Array= ", 0) == 0)
            restored += "Array= " + std::string(1, letter++) + "\n";
        else if (line.rfind("LogicalDrive= ", 0) == 0)
            restored += "LogicalDrive= " + std::to_string(number++) + "\n";
        else
            restored += line + "\n";
    }
    return restored + capture.substr(from);
}

class RemoteUnitRestoreRunsTest : public StandInTest, public ::testing::WithParamInterface<RestoreRow> {
protected:
    ProgramPausesSkipped m_pausesSkipped;
    TemporaryDirectory m_reset;
    TemporaryDirectory m_cleared;
};

TEST_P(RemoteUnitRestoreRunsTest, UnderResetEndsAsOnAClearedCopyOrIsRefusedBeforeTheClear)
{
    const RestoreRow& row = GetParam();
    useController(m_reset, row.controller);
    ASSERT_EQ(runInFolder(m_reset, {"-c", "backup.ini"}).status, 0);
    const std::string script = restoredAsTheEntriesGive(maskDate(readFile(m_reset.file("backup.ini"))), row.keptSection);
    writeFile(m_reset.file("restore.ini"), script);
    const std::string before = captureInFolder(m_reset);

    const ScriptRun run = runInFolder(m_reset, {"-i", "restore.ini", "-reset"});
    EXPECT_EQ(run.status, row.status & 0xFF) << run.errors;
    if (row.status != 0) {
        EXPECT_FALSE(run.stateWritten) << run.errors;
        EXPECT_EQ(dataOutRequests(run.log), std::vector<std::string>{});
        EXPECT_EQ(captureInFolder(m_reset), before);
        return;
    }
    EXPECT_EQ(errorLines(run.errors), std::vector<std::string>{}) << run.errors;
    const ClearedCopy copy = clearedCopyOfText(m_cleared, row.controller.fixture(), "SLOT 1");
    ASSERT_EQ(errorLines(copy.clear.errors), std::vector<std::string>{}) << copy.clear.errors;
    writeFile(m_cleared.file("restore.ini"), script);
    const ScriptRun oracle = runInFolder(m_cleared, {"-i", "restore.ini"});
    EXPECT_EQ(oracle.status, 0) << oracle.errors;
    EXPECT_EQ(errorLines(oracle.errors), std::vector<std::string>{}) << oracle.errors;
    const std::string after = captureInFolder(m_reset);
    EXPECT_EQ(after, captureInFolder(m_cleared));
    // The other controller's drive keeps its unit: the restore ends with the
    // layout the controller held.
    expectDrivesKept(before, after);
}

INSTANTIATE_TEST_SUITE_P(Controllers, RemoteUnitRestoreRunsTest, ::testing::ValuesIn(RESTORE_ROWS),
                         [](const ::testing::TestParamInfo<RestoreRow>& info) {
                             return std::string(info.param.controller.name);
                         });

// The check before the first write, or before the clear, makes a drive
// numbered NEXT on the unit the run makes it on: a later line that names
// the number NEXT made is refused as the run would refuse it (2837), before
// anything is written, not as a number out of turn (2836) after a drive the
// check made on the other controller's unit. The controller holds no drive
// of that number: the entry quotes the line that makes it. Where the check
// is out of the way (the test build's run without it), the run meets the
// same refusal after NEXT made the drive, and its entry names the line that
// made it and the one that made nothing.
struct CheckRow {
    const char* name;
    Controller controller;
    bool clears;
    // The array's letter and drives, and the numbers made before NEXT.
    const char* array;
    const char* drives;
    std::vector<const char*> numbered;
    // The number NEXT makes.
    const char* nextMakes;
};

const CheckRow CHECK_ROWS[] = {
    {"RemoteAtUnit4", CONTROLLERS[0], false, "D", "2I:1:4, 2I:1:5", {}, "6"},
    {"RemoteAloneAtUnit1", CONTROLLERS[1], false, "E", "2I:1:4, 2I:1:5", {}, "6"},
    {"RemoteAtUnit4AfterAClear", CONTROLLERS[0], true, "B", "1I:1:1, 1I:1:2", {"2", "3", "4", "5"}, "6"},
    {"RemoteAloneAtUnit1AfterAClear", CONTROLLERS[1], true, "B", "1I:1:1, 1I:1:2", {"2"}, "3"},
};

class RemoteUnitCheckRunsTest : public StandInTest, public ::testing::WithParamInterface<CheckRow> {
protected:
    ProgramPausesSkipped m_pausesSkipped;
    TemporaryDirectory m_folder;
};

TEST_P(RemoteUnitCheckRunsTest, ANumberNextMadeIsRefusedAsTheRunRefusesIt)
{
    const CheckRow& row = GetParam();
    ScriptLines lines = {{"Action", "Configure"}, {"Method", "Custom"}, {"Controller", "SLOT 1"}};
    if (row.clears)
        lines.push_back({"ClearConfigurationWithDataLoss", "YES"});
    lines.insert(lines.end(), {{"Array", row.array}, {"Drive", row.drives}});
    for (const char* number : row.numbered)
        lines.insert(lines.end(), {{"LogicalDrive", number}, {"RAID", "1"}, {"Size", "100"}});
    for (const char* number : {"NEXT", row.nextMakes})
        lines.insert(lines.end(), {{"LogicalDrive", number}, {"RAID", "1"}, {"Size", "100"}});

    // The script's lines are numbered from 1, one a line.
    const std::string nextLine = std::to_string(lines.size() - 5);
    const std::string numberLine = std::to_string(lines.size() - 2);
    const std::string refusal = std::string("ERROR: (2837) New Logical Drive ID already exists, requested Logical "
                                            "Drive = ") +
                                row.nextMakes + ": the script's earlier line \"LogicalDrive= NEXT\" (line " + nextLine +
                                ") makes it";

    useController(m_folder, row.controller);
    const std::string before = captureInFolder(m_folder);
    const ScriptRun run = applyLines(m_folder, lines, false);
    EXPECT_EQ(run.status, 2837 & 0xFF) << run.errors;
    EXPECT_EQ(errorLines(run.errors), std::vector<std::string>{refusal});
    EXPECT_EQ(dataOutRequests(run.log), std::vector<std::string>{});
    EXPECT_FALSE(run.stateWritten);
    EXPECT_EQ(captureInFolder(m_folder), before);
    if (row.clears)
        return;

    writeFile(m_folder.file("script.ini"), scriptText(lines, false));
    ::setenv("VXWZRQ_TEST_WITHOUT_FIRST_WRITE_CHECK", "1", 1);
    const ScriptRun unchecked = runInFolder(m_folder, {"-i", "script.ini"}, program_test::TEST_BUILD_PATH);
    ::unsetenv("VXWZRQ_TEST_WITHOUT_FIRST_WRITE_CHECK");
    EXPECT_EQ(unchecked.status, 2837 & 0xFF) << unchecked.errors;
    const std::vector<std::string> entries = errorLines(unchecked.errors);
    ASSERT_EQ(entries.size(), 1u) << unchecked.errors;
    // Its ways on are those of any refusal after a drive was made.
    const std::string made = refusal + "; made: Logical Drive " + row.nextMakes + " by \"LogicalDrive= NEXT\" (line " +
                             nextLine + "); not made: \"LogicalDrive= " + row.nextMakes + "\" (line " + numberLine +
                             "); to go on, run the rest of the script on its own: the sections of the drives not "
                             "made, with Array " + row.array + ", made in this run,";
    EXPECT_EQ(entries.front().substr(0, made.size()), made);
    EXPECT_NE(driveSection(captureInFolder(m_folder), row.nextMakes).find("\nRAID= 1\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Controllers, RemoteUnitCheckRunsTest, ::testing::ValuesIn(CHECK_ROWS),
                         [](const ::testing::TestParamInfo<CheckRow>& info) { return std::string(info.param.name); });

class RemoteUnitAutoConfigureRunsTest : public StandInTest, public ::testing::WithParamInterface<Controller> {
protected:
    ProgramPausesSkipped m_pausesSkipped;
    TemporaryDirectory m_folder;
};

// The controller configures its free drives and the free space of its
// arrays by itself: its new drives take units past the other controller's,
// and every drive that was there stays as it was.
TEST_P(RemoteUnitAutoConfigureRunsTest, ConfiguresItsDrivesOnTheFreeUnits)
{
    useController(m_folder, GetParam());
    const std::string before = captureInFolder(m_folder);
    const ScriptRun run = applyScriptInFolder(m_folder, "Action= Configure\nMethod= Auto\nController= SLOT 1\n", {});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(errorLines(run.errors), std::vector<std::string>{}) << run.errors;
    const std::string after = captureInFolder(m_folder);
    EXPECT_NE(driveSection(after, "6"), "") << after;
    expectDrivesKept(before, after);
}

INSTANTIATE_TEST_SUITE_P(Controllers, RemoteUnitAutoConfigureRunsTest, ::testing::ValuesIn(CONTROLLERS),
                         [](const ::testing::TestParamInfo<Controller>& info) {
                             return std::string(info.param.name);
                         });

// The SSD caching controller of creation_ssd_caching.json with another
// controller's logical drive at unit 1 on Array A, after its own Logical
// Drive 1: the controller counts two logical drives and lists one.
std::string cachingWithRemoteAtUnitOne()
{
    std::string fixture = readFile(fixturePath("creation_ssd_caching.json"));
    const std::string own =
        "\"unique_id\": \"600508B1001C5A3F2B8D4E6A7C9E0F21\",\n              \"in_use\": false\n            }";
    const std::size_t at = fixture.find(own);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
        fixture.insert(at + own.size(),
                       ", {\"number\": 1, \"raid\": \"1\", \"blocks\": 2097152, \"stripe_blocks\": 512, "
                       "\"data_offset\": 41943040, \"blocks_per_drive\": 2097152, "
                       "\"unique_id\": \"600508B1001C5A3F2B8D4E6A7C9E0F22\", \"remote\": true, "
                       "\"logical_drive_record\": {\"access_name\": \"far\", \"flags\": 2, \"remote\": \"0x80\"}}");
    return fixture;
}

// A line that names the other controller's drive by its number finds no
// logical drive of this controller there; the entry, with its number and
// text, says whose drive the number is.
struct RemoteNumberRow {
    const char* name;
    std::string (*fixture)();
    const char* script;
    int status;
    std::string entry;
};

void PrintTo(const RemoteNumberRow& row, std::ostream* out)
{
    *out << row.name;
}

const std::string REMOTE_DRIVE = " on this controller's unit space is another controller's (remote) logical drive, "
                                 "which this controller does not list among its own";

const RemoteNumberRow REMOTE_NUMBER_ROWS[] = {
    {"ReconfigureOfTheDriveAtUnit4", &shipped,
     "Action= Reconfigure\nMethod= Custom\nController= SLOT 1\nArray= C\nLogicalDrive= 5\nCaching= Disabled\n", 2834,
     "ERROR: (2834) Invalid Logical Drive, Drive = \"5\". Logical Drive 5" + REMOTE_DRIVE},
    {"ReconfigureOfTheDriveAloneAtUnit1", &aloneAtUnitOne,
     "Action= Reconfigure\nMethod= Custom\nController= SLOT 1\nArray= B\nLogicalDrive= 2\nSize= 1000\n", 2834,
     "ERROR: (2834) Invalid Logical Drive, Drive = \"2\". Logical Drive 2" + REMOTE_DRIVE},
    {"ACachingDriveForTheDriveAtUnit1", &cachingWithRemoteAtUnitOne,
     "Action= Configure\nMethod= Custom\nController= SLOT 1\nCachingArray= B\nDrive= 1I:1:3, 1I:1:4\n"
     "CachingLogicalDrive= 3\nRAID= 0\nSize= 2048\nCachedLogicalDrive= 2\n",
     2885,
     "ERROR: (2885) Cannot create Caching Logical Drive, Volume: 3, CachedLogicalDrive= 2: Logical Drive 2" +
         REMOTE_DRIVE},
};

class RemoteDriveNumberRunsTest : public StandInTest, public ::testing::WithParamInterface<RemoteNumberRow> {
protected:
    ProgramPausesSkipped m_pausesSkipped;
    TemporaryDirectory m_folder;
};

TEST_P(RemoteDriveNumberRunsTest, TheEntrySaysTheNumberIsAnotherControllersDrive)
{
    const RemoteNumberRow& row = GetParam();
    useFixtureTextOutOfUseIn(m_folder, row.fixture());
    ::unlink(m_folder.file("state.json").c_str());
    const std::string before = captureInFolder(m_folder);
    const ScriptRun run = applyScriptInFolder(m_folder, row.script, {});
    EXPECT_EQ(run.status, row.status & 0xFF) << run.errors;
    EXPECT_EQ(errorLines(run.errors), std::vector<std::string>{row.entry});
    // The controller ends as it was: the other controller's drive, and this
    // one's, untouched.
    EXPECT_EQ(captureInFolder(m_folder), before);
}

INSTANTIATE_TEST_SUITE_P(Rows, RemoteDriveNumberRunsTest, ::testing::ValuesIn(REMOTE_NUMBER_ROWS),
                         [](const ::testing::TestParamInfo<RemoteNumberRow>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

#endif

}  // namespace remote_unit_creation_runs_test
