// Backups of controllers whose logical-drive numbers a deletion left with a
// gap, restored where backups most often are: onto the controller as it is,
// and onto the controller emptied (its configuration cleared in a run of its
// own) whose drives still hold the volumes. The entry's way out is read from
// the program's own entry and followed as it reads: every drive comes back on
// its drives from the block it held, with the number the hosts know it by.
// The layouts expected are worked out from the fixtures and the histories.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "script_process.h"
#include "testing/advised_steps.h"

namespace numbering_restore_runs_test {

#ifdef KRNVXM_DIRECTORY

namespace {

using program_test::LayoutByNumber;
using program_test::readFile;
using program_test::runInFolder;
using program_test::ScriptRun;
using program_test::stateLayout;
using program_test::writeFile;

const std::string LOCAL = "Controller= SLOT 1\n";
const std::string VAULT = "Controller= WWN 50014380029A4C00\n";
const std::string CLEAR = "ClearConfigurationWithDataLoss= Yes\n";
// The creation's refusal of a number that is not the next, whose advice is
// to number the drives consecutively.
const std::string NOT_NEXT_TEXT =
    "New Logical Drive ID does not match the next available Logical Drive ID. If you are trying to replicate a "
    "configuration that has non-consecutive logical drive numbers, then you must change the scriptfile so that the "
    "logical drive numbers are consecutive.";

// What the entry says where the controller holds the script's layout.
const std::string LAYOUT_HELD = "The controller already holds this layout, so no run needs to make it again.";

// Where the restore starts from.
enum class Start {
    AS_IT_IS,
    // Cleared in a run of its own; the backup is applied without -reset, and
    // the steps, which say -reset, with it.
    EMPTIED,
    // The same, and the backup applied with -reset.
    EMPTIED_WITH_RESET,
};

struct FreedNumberRow {
    const char* name;
    // The fixture, its logical drives out of use where a history of its own
    // drives is deleted.
    const char* fixture;
    bool outOfUse;
    std::string controller;
    // The history that frees the number.
    std::vector<std::string> history;
    Start start;
    // The layout the history leaves, by zero-based number.
    LayoutByNumber layout;
};

void PrintTo(const FreedNumberRow& row, std::ostream* out)
{
    *out << row.name;
}

const std::string RECONFIGURE = "Action= Reconfigure\nMethod= Custom\n";
const std::string CONFIGURE = "Action= Configure\nMethod= Custom\n";

// transformations_moves.json: RAID 0 A (LD 1), RAID 5 B (LDs 2 and 3),
// RAID 5 C (LD 4), each 1,028,160 blocks. LD 2 deleted: LD 3 moves down to
// block 0 of B's drives and keeps its number.
const std::vector<std::string> MIDDLE_DELETED = {RECONFIGURE + LOCAL + "Array= B\nLogicalDrive= 2\nSize= 0\n"};
const LayoutByNumber MIDDLE_DELETED_LAYOUT = {{0, "drives [0,1] from block 0, 1028160 blocks"},
                                              {2, "drives [2,3,4] from block 0, 1028160 blocks"},
                                              {3, "drives [5,6,7] from block 0, 1028160 blocks"}};
// LD 1 deleted with its array A: B and C are lettered A and B.
const std::vector<std::string> FIRST_DELETED = {RECONFIGURE + LOCAL + "Array= A\nLogicalDrive= 1\nSize= 0\n"};
const LayoutByNumber FIRST_DELETED_LAYOUT = {{1, "drives [2,3,4] from block 0, 1028160 blocks"},
                                             {2, "drives [2,3,4] from block 514112, 1028160 blocks"},
                                             {3, "drives [5,6,7] from block 0, 1028160 blocks"}};
// presentation_empty_storage_system.json: mirrors A (1E:1:1, 1E:1:2) and C
// (1E:1:4, 1E:1:5), RAID 0 B (1E:1:3) between them, 1000 MB each (2,040,000
// blocks of 250 cylinders of 8160); LD 2 deleted with B, which C's array
// takes the letter of.
const std::vector<std::string> STORAGE_MIDDLE_DELETED = {
    CONFIGURE + VAULT +
        "Array= A\nDrive= 1E:1:1, 1E:1:2\nLogicalDrive= 1\nRAID= 1\nSize= 1000\n"
        "Array= B\nDrive= 1E:1:3\nLogicalDrive= 2\nRAID= 0\nSize= 1000\n"
        "Array= C\nDrive= 1E:1:4, 1E:1:5\nLogicalDrive= 3\nRAID= 1\nSize= 1000\n",
    RECONFIGURE + VAULT + "Array= B\nLogicalDrive= 2\nSize= 0\n"};
const LayoutByNumber STORAGE_MIDDLE_DELETED_LAYOUT = {{0, "drives [0,1] from block 0, 2040000 blocks"},
                                                      {2, "drives [3,4] from block 0, 2040000 blocks"}};

const std::vector<FreedNumberRow> FREED_NUMBER_ROWS = {
    {"TheMiddleDriveAsItIs", "transformations_moves.json", true, LOCAL, MIDDLE_DELETED, Start::AS_IT_IS,
     MIDDLE_DELETED_LAYOUT},
    {"TheMiddleDriveEmptied", "transformations_moves.json", true, LOCAL, MIDDLE_DELETED, Start::EMPTIED,
     MIDDLE_DELETED_LAYOUT},
    {"TheMiddleDriveEmptiedWithReset", "transformations_moves.json", true, LOCAL, MIDDLE_DELETED,
     Start::EMPTIED_WITH_RESET, MIDDLE_DELETED_LAYOUT},
    {"TheFirstDriveEmptied", "transformations_moves.json", true, LOCAL, FIRST_DELETED, Start::EMPTIED,
     FIRST_DELETED_LAYOUT},
    {"OnAStorageSystemAsItIs", "presentation_empty_storage_system.json", false, VAULT, STORAGE_MIDDLE_DELETED,
     Start::AS_IT_IS, STORAGE_MIDDLE_DELETED_LAYOUT},
    {"OnAStorageSystemEmptiedWithReset", "presentation_empty_storage_system.json", false, VAULT,
     STORAGE_MIDDLE_DELETED, Start::EMPTIED_WITH_RESET, STORAGE_MIDDLE_DELETED_LAYOUT},
};

class NumberingRunsTest : public program_test::StandInFolderTest {
protected:
    LayoutByNumber layout() const { return stateLayout(readFile(m_directory.file("state.json"))); }

    ScriptRun applyFile(const std::string& name, const std::string& script, const std::vector<std::string>& extra)
    {
        writeFile(m_directory.file(name), script);
        std::vector<std::string> arguments = {"-i", name};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return runInFolder(m_directory, arguments);
    }

    void applyCleanly(const std::string& script)
    {
        const ScriptRun run = applyFile("step.ini", script, {});
        EXPECT_EQ(run.status, 0) << script << run.errors;
        EXPECT_EQ(run.errors.find("ERROR"), std::string::npos) << script << run.errors;
    }

    // The fixture, its logical drives out of use where asked, after the
    // history's scripts.
    void startFrom(const char* fixture, bool outOfUse, const std::vector<std::string>& history)
    {
        const std::string text = readFile(program_test::fixturePath(fixture));
        useFixtureInFolder(outOfUse ? program_test::drivesOutOfUse(text) : text);
        for (const std::string& script : history)
            applyCleanly(script);
    }

    std::string capture(const std::string& name)
    {
        const ScriptRun run = runInFolder(m_directory, {"-c", name});
        EXPECT_EQ(run.status, 0) << run.errors;
        return program_test::maskDate(readFile(m_directory.file(name)));
    }
};

class FreedNumberRunsTest : public NumberingRunsTest, public ::testing::WithParamInterface<FreedNumberRow> {};

// The backup is refused with nothing written. Onto the controller as it
// is, which holds it, the entry says so and gives no steps; onto the
// controller emptied it gives the placeholder steps, and they, followed as
// the entry reads, restore every drive where it lay with its number: the
// capture is the backup again.
TEST_P(FreedNumberRunsTest, TheEntrysStepsRestoreTheLayoutAndTheNumbers)
{
    const FreedNumberRow& row = GetParam();
    startFrom(row.fixture, row.outOfUse, row.history);
    ASSERT_EQ(layout(), row.layout);
    const std::string backup = capture("backup.ini");
    if (row.start != Start::AS_IT_IS)
        applyCleanly(CONFIGURE + row.controller + CLEAR);
    const std::string state = readFile(m_directory.file("state.json"));
    const ScriptRun refused = runInFolder(
        m_directory, row.start == Start::EMPTIED ? std::vector<std::string>{"-i", "backup.ini"}
                                                 : std::vector<std::string>{"-i", "backup.ini", "-reset"});
    EXPECT_EQ(refused.status, 2836 & 0xFF) << refused.errors;
    EXPECT_EQ(refused.errors.rfind("ERROR: (2836) ", 0), 0u) << refused.errors;
    if (row.start == Start::AS_IT_IS) {
        // The controller holds the drives after the gap: not the advice to
        // make the numbers consecutive, which would give them other numbers
        // than the hosts know.
        EXPECT_EQ(refused.errors.find("you must change the scriptfile"), std::string::npos) << refused.errors;
        // It holds the backup's layout: no run needs to make it.
        EXPECT_NE(refused.errors.find(LAYOUT_HELD), std::string::npos) << refused.errors;
    } else {
        EXPECT_EQ(refused.errors.find(LAYOUT_HELD), std::string::npos) << refused.errors;
        // An empty controller does not say whose numbers the script's are:
        // new ones are to be made consecutive, and the steps are for a
        // backup's.
        EXPECT_NE(refused.errors.find(NOT_NEXT_TEXT), std::string::npos) << refused.errors;
        EXPECT_NE(refused.errors.find(". Where the script is the backup of a controller on which a deletion freed "),
                  std::string::npos)
            << refused.errors;
    }
    // Judged before the clear, nothing is written; without a clear the run
    // makes the drives before the gap, as a refused run leaves what it made.
    if (row.start != Start::EMPTIED) {
        EXPECT_TRUE(program_test::bmicWritesWithChangedBytes(refused.log).empty()) << refused.log;
        EXPECT_EQ(readFile(m_directory.file("state.json")), state);
    }

    const program_test::PlaceholderSteps steps = program_test::placeholderStepsOf(refused.errors);
    if (row.start == Start::AS_IT_IS) {
        // No steps that would make again what the controller holds: it is
        // the backup as it stands.
        EXPECT_FALSE(steps.given) << refused.errors;
        EXPECT_EQ(layout(), row.layout);
        const std::string held = capture("held.ini");
        EXPECT_EQ(held.substr(0, held.find("\n; HBA SSP Specifications")),
                  backup.substr(0, backup.find("\n; HBA SSP Specifications")));
        return;
    }
    ASSERT_TRUE(steps.given) << refused.errors;
    const std::string placed = program_test::withPlaceholders(backup, steps);
    const ScriptRun restored = applyFile("placed.ini", placed, {"-reset"});
    EXPECT_EQ(restored.status, 0) << restored.errors << placed;
    EXPECT_EQ(restored.errors.find("ERROR"), std::string::npos) << restored.errors;
    applyCleanly(program_test::placeholderDeletion(backup, steps));
    EXPECT_EQ(layout(), row.layout);
    // The capture is the backup again, up to the host connections, whose
    // order is no business of the layout.
    const std::string again = capture("again.ini");
    EXPECT_EQ(again.substr(0, again.find("\n; HBA SSP Specifications")),
              backup.substr(0, backup.find("\n; HBA SSP Specifications")));
}

INSTANTIATE_TEST_SUITE_P(Histories, FreedNumberRunsTest, ::testing::ValuesIn(FREED_NUMBER_ROWS),
                         [](const ::testing::TestParamInfo<FreedNumberRow>& info) {
                             return std::string(info.param.name);
                         });

// A hand-written script that numbers its one drive past the next number,
// as INI and as XML. Where the controller holds drives the script does not
// name, the script adds to them and its number is new: the entry advises
// numbering consecutively and nothing else, none of the steps that clear
// the controller. Where it holds none, the number may be new or a backup's:
// the advice, then the placeholder steps for a backup. Each is refused with
// nothing written, and the advice, followed as the entry reads, makes the
// drive.
struct NewNumberRow {
    const char* name;
    const char* fixture;
    bool outOfUse;
    std::vector<std::string> history;
    std::string controller;
    // The script's lines after the controller's, its drive numbered past
    // the next.
    program_test::ScriptLines lines;
    // Whether the controller holds drives the script does not name.
    bool holdsOthers;
    // The entry's detail: what it says after the standard text.
    std::string detail;
    std::string context;
    // The drive the advice makes, by zero-based number.
    unsigned long long madeNumber;
    std::string made;
};

void PrintTo(const NewNumberRow& row, std::ostream* out)
{
    *out << row.name;
}

const std::string ORVANTE = "\tController VXW Brivane RC Orvante, SLOT 1\n";
const std::string HALCYON = "\tController VXW Brivane Vault Halcyon, WWN 50014380029A4C00\n";

// What the entry adds for a script whose first drive is Logical Drive 2.
const std::string EMPTY_STEPS =
    "; the script passes over Logical Drive 1 to make Logical Drive 2. Where the script is the backup of a "
    "controller on which a deletion freed that number, the hosts know the drives after it by their numbers, which "
    "making the numbers consecutive would change. Runs in steps keep them: this script with -reset, with a new "
    "array of free drives (those the controller lists as unassigned) made before its first array and holding a "
    "placeholder LogicalDrive= 1, and the script's own arrays lettered one further; then a Reconfigure of that "
    "placeholder with Size= 0, which deletes it, and its array with its last drive, and leaves the others where "
    "they lie with their numbers.";

const std::vector<NewNumberRow> NEW_NUMBER_ROWS = {
    // LDs 1 to 4 held; a new mirror D on two free drives as Logical Drive 6.
    // 300 MB, 614,400 blocks: 75 cylinders of 8160 (612,000).
    {"AfterHeldDrivesOnALocalController", "transformations_moves.json", false, {}, "SLOT 1",
     {{"Array", "D"}, {"Drive", "2I:1:1, 2I:1:2"}, {"LogicalDrive", "6"}, {"RAID", "1"}, {"Size", "300"}}, true,
     " Requested Logical Drive: 6, next available: 5", ORVANTE, 4, "drives [8,9] from block 0, 612000 blocks"},
    // LDs 1 to 3 made on the empty storage system; a RAID 0 D on 1E:1:6 as
    // Logical Drive 5. 100 MB: 25 cylinders, 204,000 blocks.
    {"AfterHeldDrivesOnAStorageSystem", "presentation_empty_storage_system.json", false,
     {STORAGE_MIDDLE_DELETED.front()}, "WWN 50014380029A4C00",
     {{"Array", "D"}, {"Drive", "1E:1:6"}, {"LogicalDrive", "5"}, {"RAID", "0"}, {"Size", "100"}}, true,
     " Requested Logical Drive: 5, next available: 4", HALCYON, 3, "drives [5] from block 0, 204000 blocks"},
    // Emptied in a run of its own; a mirror A on its first two drives as
    // Logical Drive 2.
    {"OnAnEmptiedLocalController", "transformations_moves.json", true, {CONFIGURE + LOCAL + CLEAR}, "SLOT 1",
     {{"Array", "A"}, {"Drive", "1I:1:1, 1I:1:2"}, {"LogicalDrive", "2"}, {"RAID", "1"}, {"Size", "300"}}, false,
     " Requested Logical Drive: 2, next available: 1" + EMPTY_STEPS, ORVANTE, 0,
     "drives [0,1] from block 0, 612000 blocks"},
    {"OnAnEmptyStorageSystem", "presentation_empty_storage_system.json", false, {}, "WWN 50014380029A4C00",
     {{"Array", "A"}, {"Drive", "1E:1:1"}, {"LogicalDrive", "2"}, {"RAID", "0"}, {"Size", "100"}}, false,
     " Requested Logical Drive: 2, next available: 1" + EMPTY_STEPS, HALCYON, 0,
     "drives [0] from block 0, 204000 blocks"},
};

class NewNumberRunsTest : public NumberingRunsTest, public ::testing::WithParamInterface<NewNumberRow> {};

TEST_P(NewNumberRunsTest, TheEntryAdvisesNumberingConsecutivelyAndThatMakesTheDrive)
{
    const NewNumberRow& row = GetParam();
    for (const bool xml : {false, true}) {
        SCOPED_TRACE(xml ? "XML" : "INI");
        const std::string name = xml ? "script.xml" : "script.ini";
        ::unlink(m_directory.file("state.json").c_str());
        startFrom(row.fixture, row.outOfUse, row.history);
        const std::string state = readFile(m_directory.file("state.json"));
        program_test::ScriptLines lines = {
            {"Action", "Configure"}, {"Method", "Custom"}, {"Controller", row.controller}};
        lines.insert(lines.end(), row.lines.begin(), row.lines.end());
        const ScriptRun refused = applyFile(name, program_test::scriptText(lines, xml), {});
        EXPECT_EQ(refused.status, 2836 & 0xFF) << refused.errors;
        EXPECT_EQ(refused.errors, "ERROR: (2836) " + NOT_NEXT_TEXT + row.detail + row.context);
        if (row.holdsOthers) {
            EXPECT_EQ(refused.errors.find("-reset"), std::string::npos) << refused.errors;
        }
        EXPECT_TRUE(program_test::bmicWritesWithChangedBytes(refused.log).empty()) << refused.log;
        EXPECT_EQ(readFile(m_directory.file("state.json")), state);

        // The advice as the entry reads: the drive numbered as the next
        // available one it names.
        std::smatch next;
        ASSERT_TRUE(std::regex_search(refused.errors, next, std::regex("next available: ([0-9]+)")))
            << refused.errors;
        for (auto& line : lines)
            if (line.first == "LogicalDrive")
                line.second = next[1].str();
        const ScriptRun made = applyFile(name, program_test::scriptText(lines, xml), {});
        EXPECT_EQ(made.status, 0) << made.errors;
        EXPECT_EQ(made.errors.find("ERROR"), std::string::npos) << made.errors;
        const LayoutByNumber after = layout();
        EXPECT_EQ(after.size(), row.madeNumber + 1);
        ASSERT_EQ(after.count(row.madeNumber), 1u);
        EXPECT_EQ(after.at(row.madeNumber), row.made);
    }
}

INSTANTIATE_TEST_SUITE_P(Controllers, NewNumberRunsTest, ::testing::ValuesIn(NEW_NUMBER_ROWS),
                         [](const ::testing::TestParamInfo<NewNumberRow>& info) {
                             return std::string(info.param.name);
                         });

// The backup of a controller a deletion freed Logical Drive 3 on, edited:
// C's Logical Drive 4 left out, and a new mirror C on two free drives
// numbered 5, restored with -reset. The controller holds Logical Drive 4,
// which the script does not name: steps that clear the controller would take
// it, and the number 5 is no number it holds. The entry advises numbering
// consecutively, and that, followed, runs.
TEST_F(NumberingRunsTest, AHeldDriveTheScriptDoesNotNameGetsNoStepsThatClearIt)
{
    startFrom("transformations_moves.json", true, {RECONFIGURE + LOCAL + "Array= B\nLogicalDrive= 3\nSize= 0\n"});
    const std::string backup = capture("backup.ini");
    const std::size_t arrayC = backup.rfind("; Array Specifications\n", backup.find("\nArray= C\n"));
    ASSERT_NE(arrayC, std::string::npos) << backup;
    std::string script = backup.substr(0, arrayC) +
                         "; Array Specifications\nArray= C\nDrive= 2I:1:1, 2I:1:2\n\n"
                         "; Logical Drive Specifications\nLogicalDrive= 5\nRAID= 1\nSize= 300\n";
    const std::string state = readFile(m_directory.file("state.json"));
    const ScriptRun refused = applyFile("edited.ini", script, {"-reset"});
    EXPECT_EQ(refused.status, 2836 & 0xFF) << refused.errors;
    EXPECT_EQ(refused.errors,
              "ERROR: (2836) " + NOT_NEXT_TEXT + " Requested Logical Drive: 5, next available: 3" + ORVANTE);
    EXPECT_TRUE(program_test::bmicWritesWithChangedBytes(refused.log).empty()) << refused.log;
    EXPECT_EQ(readFile(m_directory.file("state.json")), state);

    // Numbered as the next available: A and B where they lie, the mirror
    // from block 0 of its drives, 300 MB as 75 cylinders of 8160 blocks.
    script.replace(script.find("LogicalDrive= 5\n"), 16, "LogicalDrive= 3\n");
    const ScriptRun made = applyFile("edited.ini", script, {"-reset"});
    EXPECT_EQ(made.status, 0) << made.errors;
    EXPECT_EQ(made.errors.find("ERROR"), std::string::npos) << made.errors;
    EXPECT_EQ(layout(), (LayoutByNumber{{0, "drives [0,1] from block 0, 1028160 blocks"},
                                        {1, "drives [2,3,4] from block 0, 1028160 blocks"},
                                        {2, "drives [8,9] from block 0, 612000 blocks"}}));
}

// The same backup of a controller a deletion freed Logical Drive 2 on, its
// Logical Drive 4 given a size of its own (400 MB where the controller holds
// 1,028,160 blocks), restored with -reset onto the controller as it is,
// which holds the numbers but not that layout: the entry gives the steps,
// and says nothing of a layout held.
TEST_F(NumberingRunsTest, ABackupWithASizeOfItsOwnIsNoLayoutTheControllerHolds)
{
    startFrom("transformations_moves.json", true, MIDDLE_DELETED);
    std::string script = capture("backup.ini");
    const std::string sized = "Size= 502\n; SizeBlocks= 1028160\n";
    const std::size_t last = script.find(sized, script.find("\nLogicalDrive= 4\n"));
    ASSERT_NE(last, std::string::npos) << script;
    script.replace(last, sized.size(), "Size= 400\n");
    const std::string state = readFile(m_directory.file("state.json"));
    const ScriptRun refused = applyFile("edited.ini", script, {"-reset"});
    EXPECT_EQ(refused.status, 2836 & 0xFF) << refused.errors;
    EXPECT_EQ(refused.errors.find(LAYOUT_HELD), std::string::npos) << refused.errors;
    EXPECT_TRUE(program_test::placeholderStepsOf(refused.errors).given) << refused.errors;
    EXPECT_TRUE(program_test::bmicWritesWithChangedBytes(refused.log).empty()) << refused.log;
    EXPECT_EQ(readFile(m_directory.file("state.json")), state);
}

// A drive made where a deletion freed a number: the controller numbers it
// by the lowest number it holds none of, while the rule asks the script for
// the count plus one. The run makes it and says which number it got.
struct OtherNumberRow {
    const char* name;
    const char* fixture;
    bool outOfUse;
    std::vector<std::string> history;
    std::string script;
    std::string warning;
    // The new drive's place, by zero-based number.
    unsigned long long madeNumber;
    std::string made;
};

void PrintTo(const OtherNumberRow& row, std::ostream* out)
{
    *out << row.name;
}

const std::vector<OtherNumberRow> OTHER_NUMBER_ROWS = {
    // LDs 1, 2 and 4 held once LD 3, the last of B, is deleted: the count is
    // 3, so LogicalDrive= 4, and the drive gets number 3.
    {"OnALocalController", "transformations_moves.json", true,
     {RECONFIGURE + LOCAL + "Array= B\nLogicalDrive= 3\nSize= 0\n"},
     CONFIGURE + LOCAL + "Array= D\nDrive= 2I:1:1, 2I:1:2\nLogicalDrive= 4\nRAID= 1\nSize= 100\n",
     "Warning: (4013) The logical drive was made with another number than the script gives, LogicalDrive= 4 made "
     "Logical Drive 3: the controller gives a new logical drive the lowest number it holds none of, and held no "
     "Logical Drive 3.\tController VXW Brivane RC Orvante, SLOT 1\n",
     // 100 MB, 204,800 blocks: 25 cylinders of 8160 (204,000) on a mirror.
     2, "drives [8,9] from block 0, 204000 blocks"},
    // LDs 1 and 3 held: LogicalDrive= 3, and the drive gets number 2.
    {"OnAStorageSystem", "presentation_empty_storage_system.json", false, STORAGE_MIDDLE_DELETED,
     CONFIGURE + VAULT + "Array= C\nDrive= 1E:1:6\nLogicalDrive= 3\nRAID= 0\nSize= 100\n",
     "Warning: (4013) The logical drive was made with another number than the script gives, LogicalDrive= 3 made "
     "Logical Drive 2: the controller gives a new logical drive the lowest number it holds none of, and held no "
     "Logical Drive 2.\tController VXW Brivane Vault Halcyon, WWN 50014380029A4C00\n",
     1, "drives [5] from block 0, 204000 blocks"},
};

class OtherNumberRunsTest : public NumberingRunsTest, public ::testing::WithParamInterface<OtherNumberRow> {};

TEST_P(OtherNumberRunsTest, TheRunSaysWhichNumberTheDriveGot)
{
    const OtherNumberRow& row = GetParam();
    startFrom(row.fixture, row.outOfUse, row.history);
    LayoutByNumber expected = layout();
    ASSERT_EQ(expected.count(row.madeNumber), 0u);
    const ScriptRun run = applyFile("made.ini", row.script, {});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, row.warning);
    expected[row.madeNumber] = row.made;
    EXPECT_EQ(layout(), expected);
}

INSTANTIATE_TEST_SUITE_P(Controllers, OtherNumberRunsTest, ::testing::ValuesIn(OTHER_NUMBER_ROWS),
                         [](const ::testing::TestParamInfo<OtherNumberRow>& info) {
                             return std::string(info.param.name);
                         });

// The backup with a held drive's section taken out, restored with -reset: the
// held drive after it would lie after the space it leaves. The entry's runs
// in steps are those the controller offers: a Reconfigure that deletes a
// drive before others where it moves logical drives, once the caching
// drives are deleted where it holds one, and none on a storage system,
// which deletes only the last drive of an array.
struct LeftOutRow {
    const char* name;
    const char* fixture;
    // The one-based number of the drive left out, its array and its
    // controller's line.
    const char* leftOut;
    const char* array;
    std::string controller;
    // The step that deletes the first drive, as the entry names it, or the
    // entry's word that the controller offers none.
    std::string deletionStep;
    // The deletion of the first drive once the backup is restored as it is:
    // 0 where it runs, else the code it is refused with.
    int deletionCode;
};

void PrintTo(const LeftOutRow& row, std::ostream* out)
{
    *out << row.name;
}

const std::vector<LeftOutRow> LEFT_OUT_ROWS = {
    {"OnALocalController", "transformations_moves.json", "2", "B", LOCAL,
     "a Reconfigure can then delete that first drive where the controller offers it, moving those after it down "
     "with their data.",
     0},
    // history_caching_drive.json: LD 1 before LD 2 on A, and the caching LD
    // 3 of LD 2 on caching array B.
    {"OnACachingController", "history_caching_drive.json", "1", "A", LOCAL,
     "this controller deletes no logical drive but the last of its array while it holds a caching logical drive, "
     "as it holds Logical Drive 3: a Reconfigure of Array B with LogicalDrive= 3 and Size= 0 first deletes it, and "
     "its array with its last drive; a Reconfigure can then delete that first drive, moving those after it down "
     "with their data.",
     0},
    {"OnAStorageSystem", "host_access_storage_system.json", "1", "A", VAULT,
     "this controller deletes no logical drive but the last of its array, so that first drive stays, holding those "
     "blocks.",
     3036},
};

class LeftOutRunsTest : public NumberingRunsTest, public ::testing::WithParamInterface<LeftOutRow> {};

TEST_P(LeftOutRunsTest, TheStepsAreThoseTheControllerOffers)
{
    const LeftOutRow& row = GetParam();
    startFrom(row.fixture, true, {});
    const std::string backup = capture("backup.ini");
    const std::string opening = "; Logical Drive Specifications\nLogicalDrive= " + std::string(row.leftOut) + "\n";
    const std::size_t section = backup.find(opening);
    ASSERT_NE(section, std::string::npos) << backup;
    std::string leftOut = backup;
    leftOut.erase(section, backup.find("\n\n", section) + 2 - section);
    const ScriptRun refused = applyFile("left_out.ini", leftOut, {"-reset"});
    EXPECT_EQ(refused.status, 2836 & 0xFF) << refused.errors;
    EXPECT_TRUE(program_test::bmicWritesWithChangedBytes(refused.log).empty()) << refused.log;
    EXPECT_NE(refused.errors.find("which the script leaves out"), std::string::npos) << refused.errors;
    EXPECT_NE(refused.errors.find(row.deletionStep + " The capture as it is, Logical Drive " +
                                  std::string(row.leftOut) + " included, is such a first drive."),
              std::string::npos)
        << refused.errors;
    // The steps: the capture as it is, then the deletions the entry gives
    // before it, then, where the entry names it, the deletion of that first
    // drive, which runs where the entry says so.
    const ScriptRun restored = applyFile("backup.ini", backup, {"-reset"});
    EXPECT_EQ(restored.status, 0) << restored.errors;
    for (const std::string& step : program_test::deletionsOf(refused.errors))
        applyCleanly(RECONFIGURE + row.controller + step);
    const ScriptRun deletion = applyFile(
        "deletion.ini",
        RECONFIGURE + row.controller + "Array= " + row.array + "\nLogicalDrive= " + row.leftOut + "\nSize= 0\n",
        {});
    EXPECT_EQ(deletion.status, row.deletionCode & 0xFF) << deletion.errors;
}

INSTANTIATE_TEST_SUITE_P(Controllers, LeftOutRunsTest, ::testing::ValuesIn(LEFT_OUT_ROWS),
                         [](const ::testing::TestParamInfo<LeftOutRow>& info) {
                             return std::string(info.param.name);
                         });

// A held drive made again at its captured size on its drives, where the
// held drive before it is not made there: the script gives that number to a
// new drive of its own on other drives, so the held drive would come from
// block 0 of its array. The entry says what the script does with the
// number, from INI and XML alike, and gives the runs in steps that keep the
// data and the way to give it up; each step, followed as the entry words it
// on the controller as it is, runs.
struct FirstNeighbourRow {
    const char* name;
    const char* fixture;
    std::string controller;
    std::vector<std::string> history;
    // The script's arrays after the capture's controller settings: drives,
    // level and size of its Logical Drive 1, then of its Logical Drive 2.
    std::string newDrives, newRaid, newSize, heldDrives, heldSize;
    std::string entry;
    // The layout once the entry's steps ran on the controller as it is, and
    // once the script ran after the clear, by zero-based number.
    LayoutByNumber kept;
    LayoutByNumber givenUp;
};

void PrintTo(const FirstNeighbourRow& row, std::ostream* out)
{
    *out << row.name;
}

const std::string FIRST_NEIGHBOUR_MOVES =
    "ERROR: (2834) Invalid Logical Drive, Logical Drive 2 on Array A (DRIVES) would move from block START to block 0 "
    "of each drive, and its data with it: Logical Drive 1 on Array A (DRIVES), whose number the script gives a new "
    "logical drive on NEW, lies before Logical Drive 2 on Array A (DRIVES) from block 0 of each drive; without it "
    "Logical Drive 2 on Array A (DRIVES) would lie after START blocks of each drive from block 0 that no logical "
    "drive holds, and a new logical drive takes the space after the last one of its array: no script can make it "
    "where it lies, whatever its numbers. Runs in steps can: make first, on Array A before it, a logical drive that "
    "fills those blocks, then it and the others as the controller holds them; DELETION The capture as it is, "
    "Logical Drive 1 included, is such a first drive.OWN To give that data up, clear the controller first "
    "(ClearConfigurationWithDataLoss= YES) and then apply this script without -reset.\tController ";

std::string firstNeighbourEntry(const std::string& drives, const std::string& start, const std::string& made,
                                const std::string& deletion, const std::string& own, const std::string& controller)
{
    std::string entry = FIRST_NEIGHBOUR_MOVES + controller + "\n";
    for (const auto& [word, text] : {std::pair<std::string, std::string>{"DRIVES", drives}, {"START", start},
                                     {"NEW", made}, {"DELETION", deletion}, {"OWN", own}})
        for (std::size_t at = entry.find(word); at != std::string::npos; at = entry.find(word, at + text.size()))
            entry.replace(at, word.size(), text);
    return entry;
}

const std::vector<FirstNeighbourRow> FIRST_NEIGHBOUR_ROWS = {
    // history_caching_drive.json: mirror A (1I:1:1, 1I:1:2) holds LD 1 from
    // block 0 and LD 2 (20,473,440 blocks, captured as Size= 9996) from
    // block 40,955,040; caching array B (1I:1:3, 1I:1:4) the cache LD 3 of
    // LD 2. The controller deletes a drive before the last of its array only
    // while it holds no caching drive: the steps delete LD 3, and with it B,
    // then LD 1, and LD 2 comes down to block 0 of A's drives; last, the
    // script's own LD 1 is made on the freed solid-state drives as Logical
    // Drive 1, the lowest number free, 20000 MB as 5019 cylinders of 8160
    // blocks, 40,955,040, and the arrays take their letters in the order of
    // their first logical drives, as the script names them. Given up, the
    // script makes both drives from block 0 in whole cylinders of 8160
    // blocks: 20000 MB (40,960,000 blocks) as 5019 of them, 40,955,040
    // blocks, and 9996 MB (20,471,808) as 2508, 20,465,280.
    {"OnACachingController", "history_caching_drive.json", LOCAL, {}, "1I:1:3, 1I:1:4", "1", "20000",
     "1I:1:1, 1I:1:2", "9996",
     firstNeighbourEntry("1I:1:1, 1I:1:2", "40955040", "1I:1:3, 1I:1:4",
                         "this controller deletes no logical drive but the last of its array while it holds a "
                         "caching logical drive, as it holds Logical Drive 3: a Reconfigure of Array B with "
                         "LogicalDrive= 3 and Size= 0 first deletes it, and its array with its last drive; a "
                         "Reconfigure can then delete that first drive, moving those after it down with their data.",
                         " Then make the script's own Logical Drive 1 (on 1I:1:3, 1I:1:4) in a run of its own "
                         "without -reset: its section, with its array new (Array= NEXT, with its Drive= line) and "
                         "LogicalDrive= NEXT, which the controller makes as Logical Drive 1, the lowest number it "
                         "then holds none of.",
                         "VXW Brivane RC Orvante, SLOT 1"),
     {{0, "drives [2,3] from block 0, 40955040 blocks"}, {1, "drives [0,1] from block 0, 20473440 blocks"}},
     {{0, "drives [2,3] from block 0, 40955040 blocks"}, {1, "drives [0,1] from block 0, 20465280 blocks"}}},
    // presentation_empty_storage_system.json with a mirror A (1E:1:1,
    // 1E:1:2) of LD 1, 1000 MB (2,040,000 blocks), and LD 2 after it, 500 MB
    // asked (1,020,000 blocks, captured as Size= 498). A storage system
    // deletes only the last drive of an array: the first drive stays, and
    // the steps give no deletion. Given up, 500 MB on 1E:1:6 is 125
    // cylinders, 1,020,000 blocks, and 498 MB (1,019,904) 124 of them,
    // 1,011,840.
    {"OnAStorageSystem", "presentation_empty_storage_system.json", VAULT,
     {CONFIGURE + VAULT +
      "Array= A\nDrive= 1E:1:1, 1E:1:2\nLogicalDrive= 1\nRAID= 1\nSize= 1000\nLogicalDrive= 2\nRAID= 1\nSize= 500\n"},
     "1E:1:6", "0", "500", "1E:1:1, 1E:1:2", "498",
     firstNeighbourEntry("1E:1:1, 1E:1:2", "2040000", "1E:1:6",
                         "this controller deletes no logical drive but the last of its array, so that first drive "
                         "stays, holding those blocks.",
                         "", "VXW Brivane Vault Halcyon, WWN 50014380029A4C00"),
     {{0, "drives [0,1] from block 0, 2040000 blocks"}, {1, "drives [0,1] from block 2040000, 1020000 blocks"}},
     {{0, "drives [5] from block 0, 1020000 blocks"}, {1, "drives [0,1] from block 0, 1011840 blocks"}}},
};

class FirstNeighbourRunsTest : public NumberingRunsTest, public ::testing::WithParamInterface<FirstNeighbourRow> {};

TEST_P(FirstNeighbourRunsTest, TheEntrySaysWhatTheScriptMakesAndItsStepsRun)
{
    const FirstNeighbourRow& row = GetParam();
    startFrom(row.fixture, false, row.history);
    // The controller as it is: the fixture's own where no history changed it.
    const std::string stateFile = m_directory.file("state.json");
    const std::string held = ::access(stateFile.c_str(), F_OK) == 0 ? readFile(stateFile) : std::string();
    const auto backToHeld = [&] {
        if (held.empty())
            ::unlink(stateFile.c_str());
        else
            writeFile(stateFile, held);
    };
    const std::string backup = capture("backup.ini");
    capture("backup.xml");
    const std::string xmlBackup = readFile(m_directory.file("backup.xml"));
    const std::string script = backup.substr(0, backup.find("; Array Specifications\n")) + "Array= A\nDrive= " +
                               row.newDrives + "\nLogicalDrive= 1\nRAID= " + row.newRaid + "\nSize= " + row.newSize +
                               "\n\nArray= B\nDrive= " + row.heldDrives + "\nLogicalDrive= 2\nRAID= 1\nSize= " +
                               row.heldSize + "\n";
    const std::string xmlScript =
        xmlBackup.substr(0, xmlBackup.find("\t<Array ID=\"A\">\n")) + "\t<Array ID=\"A\">\n\t\t<Drive>" +
        row.newDrives + "</Drive>\n\t\t<LogicalDrive ID=\"1\">\n\t\t\t<Raid>" + row.newRaid +
        "</Raid>\n\t\t\t<Size>" + row.newSize + "</Size>\n\t\t</LogicalDrive>\n\t</Array>\n\t<Array ID=\"B\">\n\t\t<Drive>" +
        row.heldDrives + "</Drive>\n\t\t<LogicalDrive ID=\"2\">\n\t\t\t<Raid>1</Raid>\n\t\t\t<Size>" + row.heldSize +
        "</Size>\n\t\t</LogicalDrive>\n\t</Array>\n</Controller>\n\n</Config.document>\n";
    for (const auto& [name, text] : {std::pair{"script.ini", script}, std::pair{"script.xml", xmlScript}}) {
        SCOPED_TRACE(name);
        backToHeld();
        const ScriptRun refused = applyFile(name, text, {"-reset"});
        EXPECT_EQ(refused.status, 2834 & 0xFF) << refused.errors;
        EXPECT_EQ(refused.errors, row.entry);
        EXPECT_TRUE(program_test::bmicWritesWithChangedBytes(refused.log).empty()) << refused.log;
        EXPECT_EQ(::access(stateFile.c_str(), F_OK) == 0 ? readFile(stateFile) : std::string(), held);

        // The runs that keep the data, each as the entry words it, on the
        // controller as it is, which holds the first drive already.
        std::vector<std::string> deletions = program_test::deletionsOf(refused.errors);
        const std::string first = program_test::firstDriveDeletionOf(refused.errors);
        if (!first.empty())
            deletions.push_back(first);
        for (const std::string& deletion : deletions)
            applyCleanly(RECONFIGURE + row.controller + deletion);
        // Then the script's own drives the entry names, each section as
        // the script writes it, in a new array and numbered NEXT.
        std::string own;
        for (const program_test::OwnDrive& drive : program_test::scriptsOwnDrivesOf(refused.errors)) {
            const std::size_t section = script.find("\nLogicalDrive= " + drive.number + "\n");
            ASSERT_NE(section, std::string::npos) << script;
            const std::size_t lines = script.find('\n', section + 1) + 1;
            own += "Array= NEXT\nDrive= " + drive.drives + "\nLogicalDrive= NEXT\n" +
                   script.substr(lines, script.find("\n\n", lines) + 1 - lines);
        }
        if (!own.empty())
            applyCleanly(CONFIGURE + row.controller + own);
        EXPECT_EQ(layout(), row.kept);

        // The data given up as the entry says: the clear, then the script
        // without -reset.
        backToHeld();
        applyCleanly(CONFIGURE + row.controller + CLEAR);
        const ScriptRun given = applyFile(name, text, {});
        EXPECT_EQ(given.status, 0) << given.errors;
        EXPECT_EQ(given.errors.find("ERROR"), std::string::npos) << given.errors;
        EXPECT_EQ(layout(), row.givenUp);
    }
}

INSTANTIATE_TEST_SUITE_P(Controllers, FirstNeighbourRunsTest, ::testing::ValuesIn(FIRST_NEIGHBOUR_ROWS),
                         [](const ::testing::TestParamInfo<FirstNeighbourRow>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

#endif

}  // namespace numbering_restore_runs_test
