// The program's own backups, edited as administrators edit them, restored
// with -reset. The same script applied without -reset to a copy of the
// controller cleared beforehand is the oracle of what the run makes; every
// held logical drive the edit leaves alone must come back from its block, as
// large and in its strips, or the restore is refused before the clear with
// nothing written. A drive the edit changes is the script's own business;
// one made again after it is not.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "script_process.h"
#include "testing/advised_steps.h"
#include "testing/text_replacement.h"

namespace held_drive_edit_runs_test {

#ifdef KRNVXM_DIRECTORY

namespace {

using program_test::errorLines;
using program_test::readFile;
using program_test::runInFolder;
using program_test::ScriptRun;
using program_test::StateDrive;
using program_test::TemporaryDirectory;
using program_test::writeFile;

// transformations_moves.json: A holds LD 1 (RAID 0), B LD 2 from block 0 and
// LD 3 from block 514,112 of each drive (RAID 5, 1,028,160 blocks each, in
// 128-block strips), C LD 4.
std::string movesFixture()
{
    return program_test::fixtureWithDrivesOutOfUse("transformations_moves.json");
}

// creation_ssd_caching.json: LD 1, RAID 1 on 1I:1:1 and 1I:1:2, 41,943,040
// blocks, captured as Size= 20480, which whole cylinders cannot make again.
std::string ssdFixture()
{
    return program_test::fixtureWithDrivesOutOfUse("creation_ssd_caching.json");
}

// host_access_storage_system.json: two RAID 5 drives of 7,814,057,984 blocks
// on five drives, 1,953,514,496 blocks of each, in 512-block strips, their
// places written out as the box holds them.
std::string systemFixture()
{
    std::string text = program_test::fixtureWithDrivesOutOfUse("host_access_storage_system.json");
    text = program_test::replaced(text, "\"label\": \"shared\",",
                                  "\"label\": \"shared\", \"data_offset\": 0, \"blocks_per_drive\": 1953514496,");
    return program_test::replaced(text, "\"label\": \"backup\",",
                                  "\"label\": \"backup\", \"data_offset\": 1953514496, "
                                  "\"blocks_per_drive\": 1953514496,");
}

const std::string HISTORY_SCRIPT = "Action= Configure\nMethod= Custom\nController= SLOT 1\n"
                                   "Array= A\nDrive= 1I:1:1, 1I:1:2\nLogicalDrive= 1\nRAID= 1\nSize= 100000\n"
                                   "Array= B\nDrive= 1I:1:3, 1I:1:4, 2I:1:5\nLogicalDrive= 2\nRAID= 5\nSize= 5000\n"
                                   "Array= A\nLogicalDrive= 3\nRAID= 1\nSize= 10000\n";

// creation_controller.json after a history made by hand, by the program: on
// mirror A, LD 1 of 100000 MB (25,098 cylinders of 8160 blocks,
// 204,799,680), on RAID 5 B LD 2 of 5000 MB, then LD 3 of 10000 MB on A
// after LD 1, from block 204,799,680; its drives out of use. Made once, the
// first time a row asks for it.
std::string historyFixture()
{
    static const std::string made = [] {
        TemporaryDirectory folder;
        program_test::keepStandInFilesIn(folder);
        ::setenv("KRNVXM_FIXTURE", program_test::fixturePath("creation_controller.json").c_str(), 1);
        writeFile(folder.file("history.ini"), HISTORY_SCRIPT);
        const ScriptRun run = runInFolder(folder, {"-i", "history.ini"});
        EXPECT_EQ(run.status, 0) << run.errors;
        const std::string state = readFile(folder.file("state.json"));
        static const std::regex IN_USE("\"in_use\": *true");
        return state.find("\"in_use\"") != std::string::npos ? std::regex_replace(state, IN_USE, "\"in_use\": false")
                                                           : program_test::drivesOutOfUse(state);
    }();
    return made;
}

// The lines of the backup's section of the logical drive numbered so (as
// the script numbers it), from its LogicalDrive= line to the next section.
std::pair<std::size_t, std::size_t> section(const std::string& backup, int number)
{
    const std::size_t start = backup.find("LogicalDrive= " + std::to_string(number) + "\n");
    EXPECT_NE(start, std::string::npos) << number << backup;
    if (start == std::string::npos)
        return {backup.size(), backup.size()};
    std::size_t end = backup.size();
    for (const char* next : {"\nLogicalDrive= ", "\nArray= ", "\nHBA_WW_ID= ", "\n\n"})
        end = std::min(end, backup.find(next, start + 1) == std::string::npos ? backup.size()
                                                                               : backup.find(next, start + 1) + 1);
    return {start, end};
}

// The backup with the first line of the drive's section that opens with
// from replaced by to (to empty: the line taken out).
std::string inSection(const std::string& backup, int number, const std::string& from, const std::string& to)
{
    const auto [start, end] = section(backup, number);
    const std::size_t line = backup.find("\n" + from, start);
    EXPECT_TRUE(line != std::string::npos && line < end) << number << " " << from << backup;
    if (line == std::string::npos || line >= end)
        return backup;
    const std::size_t lineEnd = backup.find('\n', line + 1);
    return std::string(backup).replace(line + 1, lineEnd - line, to.empty() ? "" : to + "\n");
}

std::string asCaptured(const std::string& backup)
{
    return backup;
}

// A drive's size lines, Size= and its comment, replaced by one line.
std::string sized(const std::string& backup, int number, const std::string& size)
{
    return inSection(inSection(backup, number, "; SizeBlocks= ", ""), number, "Size= ", size);
}

std::string withoutComment(const std::string& backup, int number)
{
    return inSection(backup, number, "; SizeBlocks= ", "");
}

std::string withoutSection(const std::string& backup, int number)
{
    const auto [start, end] = section(backup, number);
    return std::string(backup).erase(start, end - start);
}

struct EditRow {
    const char* name;
    std::string (*fixture)();
    std::string (*edit)(const std::string& backup);
    // The zero-based numbers of the held drives the edit changes or leaves
    // out; the others must come back where they lay.
    std::set<std::string> touched;
    // 0: restored; else the code of the entry that refuses the restore, and
    // a part of its text.
    int code;
    std::string entryPart;
};

void PrintTo(const EditRow& row, std::ostream* out)
{
    *out << row.name;
}

const std::string B_THIRD = "Logical Drive 3 on Array B (1I:1:3, 1I:1:4, 1I:1:5)";

// A drive added to the Drive= line of Array B: both its logical drives
// would be made again on four drives.
const std::string ADDED_DRIVE_REFUSAL =
    "Logical Drives 2 and 3 on Array B (1I:1:3, 1I:1:4, 1I:1:5) would be made again on 1I:1:3, 1I:1:4, 1I:1:5, "
    "2I:1:1 (\"Drive= 1I:1:3, 1I:1:4, 1I:1:5, 2I:1:1\" (line 42)) where the controller holds them on 1I:1:3, "
    "1I:1:4, 1I:1:5, and their data would be lost: a logical drive lies across every drive of its array. Restore "
    "Array B with Drive= 1I:1:3, 1I:1:4, 1I:1:5 to keep them; a Reconfigure of Array B with Drive= 1I:1:3, 1I:1:4, "
    "1I:1:5, 2I:1:1 expands it then, keeping the data of its logical drives.";
const std::string RESET_GIVING_UP =
    " To give that data up, clear the controller first (ClearConfigurationWithDataLoss= YES) and then apply this "
    "script without -reset.";

std::string drivesOfBAndCExchanged(const std::string& backup)
{
    return program_test::replaced(
        program_test::replaced(program_test::replaced(backup, "Drive= 1I:1:3, 1I:1:4, 1I:1:5\n", "Drive= B\n"),
                               "Drive= 1I:1:6, 1I:1:7, 1I:1:8\n", "Drive= 1I:1:3, 1I:1:4, 1I:1:5\n"),
        "Drive= B\n", "Drive= 1I:1:6, 1I:1:7, 1I:1:8\n");
}

// Every step named runs on the controller as the restore keeps it: Array C
// leaves the drives B is to take before B takes them.
const std::string EXCHANGED_DRIVES_REFUSAL =
    "Logical Drives 2 and 3 on Array B (1I:1:3, 1I:1:4, 1I:1:5) would be made again on 1I:1:6, 1I:1:7, 1I:1:8 "
    "(\"Drive= 1I:1:6, 1I:1:7, 1I:1:8\" (line 42)) where the controller holds them on 1I:1:3, 1I:1:4, 1I:1:5, and "
    "their data would be lost: a logical drive lies across every drive of its array. Restore Array B with Drive= "
    "1I:1:3, 1I:1:4, 1I:1:5 and Array C with Drive= 1I:1:6, 1I:1:7, 1I:1:8 to keep their data. No Reconfigure of "
    "Array B can take 1I:1:6, 1I:1:7, 1I:1:8 while Array C holds them; runs in steps can, keeping the data: a "
    "Reconfigure of Array C with Drive= naming 3 drives the controller lists as unassigned, as large as its own, "
    "moves it off them, and Logical Drive 4 with it; then a Reconfigure of Array B with Drive= 1I:1:6, 1I:1:7, "
    "1I:1:8 moves it to those drives, and Logical Drives 2 and 3 with it; and one of Array C with Drive= 1I:1:3, "
    "1I:1:4, 1I:1:5 moves it where the script makes it.";

// LD 2 left out, and the drives after it numbered one lower.
std::string leftOutThenRenumbered(const std::string& backup)
{
    return program_test::replaced(
        program_test::replaced(withoutSection(backup, 2), "LogicalDrive= 3\n", "LogicalDrive= 2\n"),
        "LogicalDrive= 4\n", "LogicalDrive= 3\n");
}

// LD 3 left out, and the drives of B and C exchanged: LD 2 is made on C's
// drives, where LD 4 lies and is made again, and LD 4, numbered 3, on B's
// from block 0, where LD 2 lies.
std::string secondOfBLeftOutAndArraysExchanged(const std::string& backup)
{
    return program_test::replaced(drivesOfBAndCExchanged(withoutSection(backup, 3)), "LogicalDrive= 4\n",
                                  "LogicalDrive= 3\n");
}

const std::vector<EditRow> EDIT_ROWS = {
    // Controls: the backup as captured, and a change of a drive that lies
    // last on its array, which moves no other.
    {"AsCaptured", movesFixture, asCaptured, {}, 0, ""},
    {"TheLastDriveOfItsArrayLarger", movesFixture, [](const std::string& b) { return sized(b, 3, "Size= 600"); },
     {"2"}, 0, ""},
    // One cylinder of 8160 blocks more: LD 3 would start 4,064 blocks of
    // each drive later (two data drives, 128-block strips).
    {"AnEarlierDriveLargerByOneCylinder", movesFixture,
     [](const std::string& b) { return sized(b, 2, "SizeBlocks= 1036320"); }, {"1"}, 2843,
     B_THIRD + " would move from block 514112 to block 518176 of each drive, and its data with it: \"SizeBlocks= "
               "1036320\" (line "},
    {"AnEarlierDriveSmallerByMoreThanTheRounding", movesFixture,
     [](const std::string& b) { return sized(b, 2, "Size= 400"); }, {"1"}, 2843,
     B_THIRD + " would move from block 514112 to block 408064 of each drive"},
    {"AnEarlierDriveAtAnotherLevel", movesFixture,
     [](const std::string& b) { return inSection(b, 2, "RAID= ", "RAID= 0"); }, {"1"}, 2842,
     "makes Logical Drive 2 before it at RAID 0 where the controller holds it at RAID 5"},
    {"AStripChanged", movesFixture, [](const std::string& b) { return inSection(b, 3, "StripSize= ", "StripSize= 16"); },
     {}, 2844, B_THIRD + " would be made again from block 514112 of each drive in strips of 16 KB"},
    // The box's default strip for the level is 16 KB; the drive's is 256.
    {"AStripLeftOutOnAStorageSystem", systemFixture,
     [](const std::string& b) { return inSection(b, 2, "StripSize= ", ""); }, {}, 2844,
     "the script gives it no StripSize= line, and the controller's default for it is 16 KB. Give it StripSize= 256"},
    // A drive of Array B's made again on the drives of its Drive= line, one
    // added: LD 3 would start at block 342,784 of four drives.
    {"ADriveAddedToAnArray", movesFixture,
     [](const std::string& b) {
         return program_test::replaced(b, "Drive= 1I:1:3, 1I:1:4, 1I:1:5\n", "Drive= 1I:1:3, 1I:1:4, 1I:1:5, 2I:1:1\n");
     },
     {}, 2832, ADDED_DRIVE_REFUSAL + RESET_GIVING_UP},
    // Arrays B and C given each other's drives: B's two logical drives
    // would be made again on C's, and no Reconfigure of B takes drives C
    // holds. The steps that can run move C off them first.
    {"TheDriveLinesOfTwoArraysExchanged", movesFixture, drivesOfBAndCExchanged, {}, 2832,
     EXCHANGED_DRIVES_REFUSAL + RESET_GIVING_UP},
    // Strips of 8 and 16 KB lay LD 2 over 514,080 blocks of each drive, so
    // that LD 3 would move too; the strip is to blame, as for 32 to 256 KB.
    {"AStripOf16KBOnAMiddleDrive", movesFixture,
     [](const std::string& b) { return inSection(b, 2, "StripSize= ", "StripSize= 16"); }, {}, 2844,
     "Logical Drive 2 on Array B (1I:1:3, 1I:1:4, 1I:1:5) would be made again from block 0 of each drive in strips "
     "of 16 KB where the controller holds it in strips of 64 KB, and its data would not read back: its \"StripSize= "
     "16\" (line 51) asks for them. In them it would also move " + B_THIRD + " after it from block 514112 to block "
     "514080 of each drive. Give it StripSize= 64 to make it as the controller holds it; a Reconfigure of Logical "
     "Drive 2 with StripSize= 16 can then migrate it to the new strips, keeping its data." + RESET_GIVING_UP},
    {"AStripOf8KBOnAMiddleDrive", movesFixture,
     [](const std::string& b) { return inSection(b, 2, "StripSize= ", "StripSize= 8"); }, {}, 2844,
     "in strips of 8 KB where the controller holds it in strips of 64 KB, and its data would not read back: its "
     "\"StripSize= 8\" (line 51) asks for them. In them it would also move " + B_THIRD},
    // Size= 502 alone with 63 sectors makes 63 cylinders of 16,065 blocks,
    // 16,065 short: the Sectors= line is to blame.
    {"SectorsOf63WithoutTheCommentForALastDrive", movesFixture,
     [](const std::string& b) { return withoutComment(inSection(b, 4, "Sectors= ", "Sectors= 63"), 4); }, {}, 2843,
     "Logical Drive 4 on Array C (1I:1:6, 1I:1:7, 1I:1:8) would be made with 1012095 blocks where the controller "
     "holds 1028160, and the data of its last 16065 blocks would be lost: its \"Sectors= 63\" (line 74) gives it "
     "cylinders of 16065 blocks where the controller holds it in tracks of 32 sectors, and the creation cuts its "
     "size down to whole cylinders of them; SizeBlocks= 1028160 in place of its size lines, or Sectors= 32 with the "
     "SizeBlocks= line, makes it as the controller holds it."},
    {"SectorsOf63WithoutTheCommentForAMiddleDrive", movesFixture,
     [](const std::string& b) { return withoutComment(inSection(b, 2, "Sectors= ", "Sectors= 63"), 2); }, {}, 2843,
     B_THIRD + " would move from block 514112 to block 506111 of each drive, and its data with it: Logical Drive 2 "
               "on Array B (1I:1:3, 1I:1:4, 1I:1:5) before it is made with 1012095 blocks where the controller "
               "holds 1028160: its \"Sectors= 63\" (line 49) gives it cylinders of 16065 blocks"},
    // 1,028,160 blocks are 64 cylinders of 63 sectors: with its comment the
    // drive is made whole.
    {"SectorsOf63WithTheCommentForAMiddleDrive", movesFixture,
     [](const std::string& b) { return inSection(b, 2, "Sectors= ", "Sectors= 63"); }, {}, 0, ""},
    {"CommentsStrippedForAMiddleDrive", movesFixture, [](const std::string& b) { return withoutComment(b, 2); }, {},
     2843, B_THIRD + " would move from block 514112 to block 510048 of each drive"},
    // Size= 502 alone makes 125 cylinders, 8160 blocks short.
    {"CommentsStrippedForALastDrive", movesFixture, [](const std::string& b) { return withoutComment(b, 3); }, {},
     2843, B_THIRD + " would be made with 1020000 blocks where the controller holds 1028160, and the data of its "
                     "last 8160 blocks would be lost: Size= gives whole megabytes"},
    {"ADriveLeftOutInTheMiddle", movesFixture, [](const std::string& b) { return withoutSection(b, 2); }, {"1"}, 2836,
     "Logical Drive 2 on Array B (1I:1:3, 1I:1:4, 1I:1:5), which the script leaves out, lies before " + B_THIRD},
    {"ADriveLeftOutInTheMiddleThenRenumbered", movesFixture, leftOutThenRenumbered, {"1"}, 2836,
     "makes Logical Drive 2 as one of two alike"},
    // What the script does with the number of the one of two alike taken as
    // left out: it gives it to the drive made as the other one, or to a held
    // drive of another array.
    {"TheNumberOfOneOfTwoAlikeOnTheOther", movesFixture, leftOutThenRenumbered, {"1"}, 2836,
     "Logical Drive 2 on Array B (1I:1:3, 1I:1:4, 1I:1:5), whose number the script gives that drive, lies before " +
         B_THIRD},
    {"TheNumberOfOneOfTwoAlikeOnAnotherArray", movesFixture, secondOfBLeftOutAndArraysExchanged, {"2"}, 2836,
     "Logical Drive 2 on Array B (1I:1:3, 1I:1:4, 1I:1:5), whose number the script gives Logical Drive 4 on Array C "
     "(1I:1:6, 1I:1:7, 1I:1:8), lies before " +
         B_THIRD},
    {"AnEarlierDriveSmallerOnAStorageSystem", systemFixture,
     [](const std::string& b) { return sized(b, 1, "SizeBlocks= 7800000000"); }, {"0"}, 2843,
     "Logical Drive 2 on Array A (1E:1:1, 1E:1:2, 1E:1:3, 1E:1:4, 1E:1:5) would move from block 1953514496"},
    // A size no capture of the held drive writes is the script's own, however
    // close to it: the drive is new and is made as asked.
    {"ASizeOfItsOwnAMegabyteBelowTheCapture", ssdFixture,
     [](const std::string& b) { return sized(b, 1, "Size= 20479"); }, {"0"}, 0, ""},
    {"ASizeOfItsOwnACylinderAndMoreBelowTheCapture", ssdFixture,
     [](const std::string& b) { return sized(b, 1, "Size= 20475"); }, {"0"}, 0, ""},
    {"AnEarlierDriveLargerInAHistoryBuiltByHand", historyFixture,
     [](const std::string& b) { return sized(b, 1, "Size= 101000"); }, {"0"}, 2843,
     "Logical Drive 3 on Array A (1I:1:1, 1I:1:2) would move from block 204799680 to block "},
};

// The drives of a stand-in state or fixture by zero-based number.
std::map<std::string, StateDrive> drivesOf(const std::string& state)
{
    std::map<std::string, StateDrive> drives;
    for (const StateDrive& drive : program_test::stateDrives(state))
        drives[std::to_string(drive.number)] = drive;
    return drives;
}

std::string placeText(const StateDrive& drive)
{
    return "drives " + drive.drives + " from block " + drive.firstBlock + ", " + drive.blocks + " blocks in " +
           drive.stripBlocks + "-block strips";
}

std::vector<std::string> layoutOf(const std::string& state)
{
    std::vector<std::string> layout;
    for (const auto& [number, drive] : drivesOf(state))
        layout.push_back(number + ": " + placeText(drive));
    return layout;
}

// Runs in folders of their own, each with its stand-in's fixture, state and
// log.
class FolderRunsTest : public program_test::StandInTest {
protected:
    static void startFrom(const TemporaryDirectory& folder, const std::string& fixture)
    {
        writeFile(folder.file("fixture.json"), fixture);
        useFolder(folder);
    }

    // The stand-in's fixture, state and log are the folder's.
    static void useFolder(const TemporaryDirectory& folder)
    {
        program_test::keepStandInFilesIn(folder);
        ::setenv("KRNVXM_FIXTURE", folder.file("fixture.json").c_str(), 1);
    }

    static std::string controllerLine(const std::string& backup)
    {
        const std::size_t at = backup.find("\nController= ");
        EXPECT_NE(at, std::string::npos) << backup;
        return at == std::string::npos ? "" : backup.substr(at + 1, backup.find('\n', at + 1) - at);
    }
};

class HeldDriveEditRunsTest : public FolderRunsTest, public ::testing::WithParamInterface<EditRow> {};

TEST_P(HeldDriveEditRunsTest, EveryUntouchedHeldDriveComesBackWhereItLayOrTheRestoreIsRefused)
{
    const EditRow& row = GetParam();
    const std::string fixture = row.fixture();
    ASSERT_FALSE(fixture.empty());
    TemporaryDirectory held;
    startFrom(held, fixture);
    const ScriptRun captured = runInFolder(held, {"-c", "backup.ini"});
    ASSERT_EQ(captured.status, 0) << captured.errors;
    const std::string backup = readFile(held.file("backup.ini"));
    const std::string edited = row.edit(backup);
    ASSERT_TRUE(row.edit == asCaptured || edited != backup) << backup;
    writeFile(held.file("edited.ini"), edited);

    // The oracle: the same script on a copy cleared beforehand.
    TemporaryDirectory cleared;
    startFrom(cleared, fixture);
    writeFile(cleared.file("clear.ini"),
              "Action= Configure\nMethod= Custom\n" + controllerLine(backup) + "ClearConfigurationWithDataLoss= Yes\n");
    const ScriptRun clear = runInFolder(cleared, {"-i", "clear.ini"});
    ASSERT_EQ(errorLines(clear.errors), std::vector<std::string>{}) << clear.errors;
    writeFile(cleared.file("edited.ini"), edited);
    const ScriptRun oracle = runInFolder(cleared, {"-i", "edited.ini"});

    useFolder(held);
    const ScriptRun run = runInFolder(held, {"-i", "edited.ini", "-reset"});
    if (run.status != 0 || oracle.status != 0) {
        // A script the cleared copy refuses is refused as it is there.
        if (oracle.status != 0) {
            EXPECT_EQ(run.status, oracle.status) << run.errors << oracle.errors;
        }
        EXPECT_EQ(program_test::dataOutRequests(run.log), std::vector<std::string>{}) << run.log;
        EXPECT_FALSE(run.stateWritten);
    } else {
        EXPECT_EQ(layoutOf(readFile(held.file("state.json"))), layoutOf(readFile(cleared.file("state.json"))));
        const std::map<std::string, StateDrive> made = drivesOf(readFile(held.file("state.json")));
        for (const auto& [number, was] : drivesOf(fixture)) {
            if (row.touched.count(number) != 0)
                continue;
            bool found = false;
            for (const auto& entry : made)
                found = found || placeText(entry.second) == placeText(was);
            EXPECT_TRUE(found) << "held drive " << number << ", " << placeText(was) << ", not made again";
        }
    }
    if (row.code == 0) {
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(errorLines(run.errors), std::vector<std::string>{}) << run.errors;
        return;
    }
    EXPECT_EQ(run.status, row.code & 0xFF) << run.errors;
    const std::vector<std::string> lines = errorLines(run.errors);
    ASSERT_EQ(lines.size(), 1u) << run.errors;
    EXPECT_EQ(lines.front().rfind("ERROR: (" + std::to_string(row.code) + ") ", 0), 0u) << run.errors;
    EXPECT_NE(lines.front().find(row.entryPart), std::string::npos) << run.errors;
    EXPECT_EQ(lines.front().find("consecutive"), std::string::npos) << run.errors;
}

INSTANTIATE_TEST_SUITE_P(Edits, HeldDriveEditRunsTest, ::testing::ValuesIn(EDIT_ROWS),
                         [](const ::testing::TestParamInfo<EditRow>& info) { return std::string(info.param.name); });

// The way to give the held data up where the script asks for the clear
// itself (ClearConfigurationWithDataLoss= Yes, no -reset): a run that clears
// first and applies the script would be the run refused, so the entry says
// to clear in a run of its own, then to apply the script without that line.
// Followed as it reads, that makes what the script makes on a controller
// cleared beforehand, worked out by hand.
struct GivingUpRow {
    const char* name;
    std::string (*edit)(const std::string& backup);
    int code;
    // The entry up to its way of giving the data up.
    std::string entry;
    // The layout once followed.
    std::vector<std::string> layout;
};

void PrintTo(const GivingUpRow& row, std::ostream* out)
{
    *out << row.name;
}

const std::string CLEAR_LINE = "ClearConfigurationWithDataLoss= Yes";

std::string withClearLine(const std::string& backup)
{
    return program_test::replaced(backup, "\nController= SLOT 1\n", "\nController= SLOT 1\n" + CLEAR_LINE + "\n");
}

const std::string A_AS_HELD = "0: drives [0,1] from block 0, 1028160 blocks in 128-block strips";
const std::string C_AS_HELD = "3: drives [5,6,7] from block 0, 1028160 blocks in 128-block strips";

const std::vector<GivingUpRow> GIVING_UP_ROWS = {
    // On three data drives 1,028,160 blocks in 128-block strips are 8033
    // strips, 2678 on each drive: 342,784 blocks.
    {"ADriveAddedToAnArray",
     [](const std::string& b) {
         return program_test::replaced(withClearLine(b), "Drive= 1I:1:3, 1I:1:4, 1I:1:5\n",
                                       "Drive= 1I:1:3, 1I:1:4, 1I:1:5, 2I:1:1\n");
     },
     2832,
     program_test::replaced(ADDED_DRIVE_REFUSAL, "(line 42)", "(line 43)"),
     {A_AS_HELD, "1: drives [2,3,4,8] from block 0, 1028160 blocks in 128-block strips",
      "2: drives [2,3,4,8] from block 342784, 1028160 blocks in 128-block strips", C_AS_HELD}},
    // In 32-block strips on two data drives, 1,028,160 blocks are 32,130
    // strips, 16,065 on each drive: 514,080 blocks.
    {"AStripOf16KBOnAMiddleDrive",
     [](const std::string& b) { return inSection(withClearLine(b), 2, "StripSize= ", "StripSize= 16"); }, 2844,
     "Logical Drive 2 on Array B (1I:1:3, 1I:1:4, 1I:1:5) would be made again from block 0 of each drive in strips "
     "of 16 KB where the controller holds it in strips of 64 KB, and its data would not read back: its \"StripSize= "
     "16\" (line 52) asks for them. In them it would also move " + B_THIRD + " after it from block 514112 to block "
     "514080 of each drive. Give it StripSize= 64 to make it as the controller holds it; a Reconfigure of Logical "
     "Drive 2 with StripSize= 16 can then migrate it to the new strips, keeping its data.",
     {A_AS_HELD, "1: drives [2,3,4] from block 0, 1028160 blocks in 32-block strips",
      "2: drives [2,3,4] from block 514080, 1028160 blocks in 128-block strips", C_AS_HELD}},
};

class GivingUpRunsTest : public FolderRunsTest, public ::testing::WithParamInterface<GivingUpRow> {};

TEST_P(GivingUpRunsTest, TheWayToGiveTheDataUpLeadsOut)
{
    const GivingUpRow& row = GetParam();
    TemporaryDirectory folder;
    startFrom(folder, movesFixture());
    const ScriptRun captured = runInFolder(folder, {"-c", "backup.ini"});
    ASSERT_EQ(captured.status, 0) << captured.errors;
    const std::string backup = readFile(folder.file("backup.ini"));
    const std::string edited = row.edit(backup);
    ASSERT_NE(edited.find("\nController= SLOT 1\n" + CLEAR_LINE + "\n"), std::string::npos) << edited;
    writeFile(folder.file("edited.ini"), edited);
    const ScriptRun run = runInFolder(folder, {"-i", "edited.ini"});
    EXPECT_EQ(run.status, row.code & 0xFF) << run.errors;
    EXPECT_EQ(errorLines(run.errors),
              std::vector<std::string>{"ERROR: (" + std::to_string(row.code) + ") " +
                                       (row.code == 2832 ? "Invalid Physical Drive. " : "Invalid Strip Size, ") +
                                       row.entry + " To give that data up, clear the controller with \"" +
                                       CLEAR_LINE + "\" (line 12) in a run of its own first, then apply this script "
                                       "without that line."})
        << run.errors;
    EXPECT_EQ(program_test::dataOutRequests(run.log), std::vector<std::string>{}) << run.log;
    EXPECT_FALSE(run.stateWritten);

    // The clear in a run of its own, then the script without that line.
    writeFile(folder.file("clear.ini"), "Action= Configure\nMethod= Custom\nController= SLOT 1\n" + CLEAR_LINE + "\n");
    const ScriptRun clear = runInFolder(folder, {"-i", "clear.ini"});
    EXPECT_EQ(clear.status, 0) << clear.errors;
    writeFile(folder.file("without.ini"), program_test::replaced(edited, CLEAR_LINE + "\n", ""));
    const ScriptRun followed = runInFolder(folder, {"-i", "without.ini"});
    EXPECT_EQ(followed.status, 0) << followed.errors;
    EXPECT_EQ(errorLines(followed.errors), std::vector<std::string>{}) << followed.errors;
    EXPECT_EQ(layoutOf(readFile(folder.file("state.json"))), row.layout);
}

INSTANTIATE_TEST_SUITE_P(Edits, GivingUpRunsTest, ::testing::ValuesIn(GIVING_UP_ROWS),
                         [](const ::testing::TestParamInfo<GivingUpRow>& info) {
                             return std::string(info.param.name);
                         });

// The steps the refusal of the backup with the Drive= lines of arrays B and
// C exchanged gives, taken from its entry and followed as they read on the
// controller the restore keeps: Array C onto three unassigned drives, Array
// B onto C's drives, then Array C onto the drives B left. Each array ends where the edited backup
// puts it, every logical drive on it from the block it held, and the
// capture is the edited backup.
TEST_F(FolderRunsTest, TheStepsForTwoArraysExchangingTheirDrivesRun)
{
    TemporaryDirectory folder;
    startFrom(folder, movesFixture());
    const ScriptRun captured = runInFolder(folder, {"-c", "backup.ini"});
    ASSERT_EQ(captured.status, 0) << captured.errors;
    const std::string backup = readFile(folder.file("backup.ini"));
    const std::string held = readFile(folder.file("fixture.json"));
    ASSERT_NE(backup.find("; Unassigned Drives\n; 2I:1:1 (2.1 GB, SAS), 2I:1:2 (2.1 GB, SAS), 2I:1:3 (2.1 GB, SAS)"),
              std::string::npos)
        << backup;
    const ScriptRun restored = runInFolder(folder, {"-i", "backup.ini", "-reset"});
    EXPECT_EQ(restored.status, 0) << restored.errors;
    EXPECT_EQ(layoutOf(readFile(folder.file("state.json"))), layoutOf(held));
    // The steps as the refusal of the edited backup gives them.
    writeFile(folder.file("exchanged.ini"), drivesOfBAndCExchanged(backup));
    const ScriptRun refused = runInFolder(folder, {"-i", "exchanged.ini", "-reset"});
    EXPECT_EQ(refused.status, 2832 & 0xFF) << refused.errors;
    const std::vector<std::string> steps = program_test::arrayMovesOf(refused.errors, backup);
    ASSERT_EQ(steps.size(), 3u) << refused.errors;
    const std::string reconfigure = "Action= Reconfigure\nMethod= Custom\nController= SLOT 1\n";
    for (const std::string& step : steps) {
        SCOPED_TRACE(step);
        writeFile(folder.file("step.ini"), reconfigure + step);
        const ScriptRun run = runInFolder(folder, {"-i", "step.ini"});
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(errorLines(run.errors), std::vector<std::string>{}) << run.errors;
    }
    EXPECT_EQ(layoutOf(readFile(folder.file("state.json"))),
              (std::vector<std::string>{A_AS_HELD, "1: drives [5,6,7] from block 0, 1028160 blocks in 128-block strips",
                                        "2: drives [5,6,7] from block 514112, 1028160 blocks in 128-block strips",
                                        "3: drives [2,3,4] from block 0, 1028160 blocks in 128-block strips"}));
    const ScriptRun again = runInFolder(folder, {"-c", "again.ini"});
    ASSERT_EQ(again.status, 0) << again.errors;
    // The drive lists of the arrays' comments exchanged as well.
    const std::string driveListOfB = "1I:1:3 (2.1 GB, SAS), 1I:1:4 (2.1 GB, SAS), 1I:1:5";
    const std::string driveListOfC = "1I:1:6 (2.1 GB, SAS), 1I:1:7 (2.1 GB, SAS), 1I:1:8";
    const std::string exchanged = program_test::replaced(
        program_test::replaced(program_test::replaced(backup, driveListOfB, "<B>"), driveListOfC, driveListOfB),
        "<B>", driveListOfC);
    EXPECT_EQ(program_test::maskDate(readFile(folder.file("again.ini"))),
              program_test::maskDate(drivesOfBAndCExchanged(exchanged)));
}


}  // namespace

#endif

}  // namespace held_drive_edit_runs_test
