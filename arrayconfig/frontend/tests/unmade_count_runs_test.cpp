// A held logical drive whose block count no creation makes (not whole
// cylinders of 8160 blocks, as another tool may leave one), with another
// logical drive after it on its array. The backup of such a controller is
// refused under -reset, on the controller as it is and on the controller
// emptied with its drives still holding the volumes (as after a controller
// is replaced), with nothing written. The entry names the counts the
// creation can make, and which of them moves the drive after it and by how
// many blocks; on the controller as it is, that it already holds the layout
// and how to give its data up. Each test follows the entry as the program
// words it: the drive after lands where the entry says, and where that is is
// worked out by hand from the fixture beside each row.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "script_process.h"

namespace unmade_count_runs_test {

#ifdef KRNVXM_DIRECTORY

namespace {

using program_test::bmicWritesWithChangedBytes;
using program_test::errorLines;
using program_test::readFile;
using program_test::runInFolder;
using program_test::ScriptRun;
using program_test::writeFile;

const std::string CUSTOM = "Action= Configure\nMethod= Custom\nController= ";

// One kind of controller with the case: the fixture's text and the edits
// that make it (each pattern matches once), or the script that adds the
// drive after it; the refused drive's size lines in the backup; the drive
// after it (zero-based) and its first block on each drive as the controller
// holds it; and, by count the creation can make, how far that count moves
// it (blocks of each drive, toward their end where positive). A drive of b
// blocks at RAID 1 takes b blocks of each drive; at RAID 5 over d data
// drives in strips of s blocks, whole rows of strips (b / s / d rows, one
// more where a row is not full, the remainder of a strip kept where all are).
struct UnmadeRow {
    const char* name;
    const char* fixture;
    std::vector<std::pair<std::string, std::string>> edits;
    std::string setup;
    std::string controller;
    std::string sizeLines;
    unsigned long long refused;
    unsigned long long after;
    unsigned long long afterStart;
    std::map<unsigned long long, long long> moves;
};

void PrintTo(const UnmadeRow& row, std::ostream* out)
{
    *out << row.name;
}

const std::vector<UnmadeRow> UNMADE_ROWS = {
    // LD 1: RAID 1 of 41,943,040 blocks (5140 cylinders are 41,942,400, 5141
    // are 41,950,560); LD 2 made after it from block 41,943,040.
    {"CachingController",
     "creation_ssd_caching.json",
     {},
     "Array= A\nLogicalDrive= 2\nRAID= 1\nSize= 30000\n",
     "SLOT 1",
     "Size= 20480\n; SizeBlocks= 41943040\n",
     0,
     1,
     41943040,
     {{41942400, -640}, {41950560, 7520}}},
    // LD 2 of Array B (three drives, RAID 5 in strips of 128 blocks) made
    // 1,030,208 blocks, 126.25 cylinders: 8048.5 strips, 4024 rows and 64
    // blocks, 515,136 blocks of each drive, where LD 3 begins. 1,028,160
    // blocks take 514,112 (1024 fewer), 1,036,320 take 518,176 (3040 more).
    {"LocalController",
     "transformations_moves.json",
     {{"\"blocks\": 1028160,(\\s*\"stripe_blocks\": 128,\\s*\"label\": \"first\",\\s*\"data_offset\": 0,\\s*"
       "\"blocks_per_drive\": )514112(,\\s*\"unique_id\": \"[0-9A-F]+\"),\\s*\"logical_drive_config\": \\{[^}]*\\}",
       "\"blocks\": 1030208,$01515136$02"},
      {"(\"label\": \"second\",\\s*\"data_offset\": )514112", "$01515136"}},
     "",
     "SLOT 1",
     "Size= 503\n; SizeBlocks= 1030208\n",
     1,
     2,
     515136,
     {{1028160, -1024}, {1036320, 3040}}},
    // LD 1 of the storage system made 41,943,040 blocks at RAID 5 over four
    // data drives in strips of 512: 20,480 rows, 10,485,760 blocks of each
    // drive, where LD 2 begins. 41,942,400 blocks fill the same rows less
    // 640 blocks of the last strip and keep LD 2 where it is; 41,950,560
    // blocks take one row more, 2048 blocks.
    {"StorageSystem",
     "host_access_storage_system.json",
     {{"\"blocks\": 7814057984,(\\s*\"stripe_blocks\": 512,\\s*\"label\": \"shared\")", "\"blocks\": 41943040,$01"}},
     "",
     "WWN 50014380029A4C00",
     "Size= 20480\n; SizeBlocks= 41943040\n",
     0,
     1,
     10485760,
     {{41942400, 0}, {41950560, 2048}}},
};

// What the entry says: the counts it names, and those it says move the
// drive after it, each by how many blocks of each drive.
struct Advice {
    std::vector<unsigned long long> counts;
    std::map<unsigned long long, long long> moves;
};

Advice adviceOf(const std::string& entry)
{
    static const std::regex NEAREST("nearest that can be made: ([0-9]+) blocks");
    static const std::regex ABOVE("; ([0-9]+) blocks, the next count above");
    static const std::regex MOVE("([0-9]+) blocks by ([0-9]+) blocks toward the (start|end) of each drive");
    Advice advice;
    std::smatch what;
    if (std::regex_search(entry, what, NEAREST))
        advice.counts.push_back(std::stoull(what[1].str()));
    if (std::regex_search(entry, what, ABOVE))
        advice.counts.push_back(std::stoull(what[1].str()));
    for (auto it = std::sregex_iterator(entry.begin(), entry.end(), MOVE); it != std::sregex_iterator(); ++it) {
        const long long by = std::stoll((*it)[2].str());
        advice.moves[std::stoull((*it)[1].str())] = (*it)[3].str() == "end" ? by : -by;
    }
    return advice;
}

class UnmadeCountRunsTest : public program_test::StandInFolderTest,
                            public ::testing::WithParamInterface<UnmadeRow> {
protected:
    ScriptRun run(const std::vector<std::string>& arguments) { return runInFolder(m_directory, arguments); }

    std::string state() { return readFile(m_directory.file("state.json")); }

    // Puts the stand-in's state back as it was saved (none: the fixture's).
    void startFrom(const std::string& saved)
    {
        if (saved.empty())
            ::unlink(m_directory.file("state.json").c_str());
        else
            writeFile(m_directory.file("state.json"), saved);
    }

    // A refusal before anything is written: no configuration command
    // changed a byte, and the stand-in's state is as it was.
    void expectRefusedWithNothingWritten(const ScriptRun& refused, const std::string& before)
    {
        EXPECT_EQ(refused.status, 2843 & 0xFF) << refused.errors;
        EXPECT_EQ(errorLines(refused.errors).size(), 1u) << refused.errors;
        EXPECT_EQ(errorLines(refused.errors).front().rfind("ERROR: (2843) Invalid Size", 0), 0u) << refused.errors;
        EXPECT_TRUE(bmicWritesWithChangedBytes(refused.log).empty()) << refused.log;
        EXPECT_EQ(state(), before);
    }

    // Every count the entry names moves the drive after it by as many blocks
    // as the row works out by hand, and the entry says so for each one that
    // moves it and for no other; no count that moves it is said to keep
    // every block.
    void expectTrueAdvice(const Advice& advice, const std::string& entry)
    {
        const UnmadeRow& row = GetParam();
        std::vector<unsigned long long> byHand;
        std::map<unsigned long long, long long> moving;
        for (const auto& [count, move] : row.moves) {
            byHand.push_back(count);
            if (move != 0)
                moving[count] = move;
        }
        EXPECT_EQ(advice.counts, byHand) << entry;
        EXPECT_EQ(advice.moves, moving) << entry;
        EXPECT_EQ(entry.find("keep every block"), std::string::npos) << entry;
        const bool everyCountMoves = moving.size() == row.moves.size();
        EXPECT_EQ(entry.find("so none restores this layout exactly") != std::string::npos, everyCountMoves) << entry;
        // Its drives by one name, as the other entries call them: "Volume:"
        // opens the detail, and no sentence after it says "Volume 1".
        EXPECT_EQ(entry.find("Volume "), std::string::npos) << entry;
    }

    // After a run that made the backup with count for the refused drive: it
    // holds that count, and the drive after it begins where the row says.
    void expectMadeWith(unsigned long long count)
    {
        const UnmadeRow& row = GetParam();
        std::map<unsigned long long, program_test::StateDrive> made;
        for (const program_test::StateDrive& drive : program_test::stateDrives(state()))
            made[drive.number] = drive;
        ASSERT_EQ(made.count(row.refused), 1u) << state();
        ASSERT_EQ(made.count(row.after), 1u) << state();
        EXPECT_EQ(made[row.refused].blocks, std::to_string(count));
        EXPECT_EQ(made[row.after].firstBlock,
                  std::to_string(static_cast<long long>(row.afterStart) + row.moves.at(count)));
    }
};

TEST_P(UnmadeCountRunsTest, TheEntrySaysWhatEachCountMovesOnTheControllerAsItIsAndEmptied)
{
    const UnmadeRow& row = GetParam();
    std::string fixture = readFile(program_test::fixturePath(row.fixture));
    for (const auto& [pattern, replacement] : row.edits) {
        const std::regex edit(pattern);
        ASSERT_EQ(std::distance(std::sregex_iterator(fixture.begin(), fixture.end(), edit), std::sregex_iterator()),
                  1)
            << pattern;
        fixture = std::regex_replace(fixture, edit, replacement);
    }
    useFixtureInFolder(program_test::drivesOutOfUse(fixture));
    if (!row.setup.empty()) {
        writeFile(m_directory.file("setup.ini"), CUSTOM + row.controller + "\n" + row.setup);
        const ScriptRun setup = run({"-i", "setup.ini"});
        ASSERT_EQ(setup.status, 0) << setup.errors;
    }
    const ScriptRun captured = run({"-c", "backup.ini"});
    ASSERT_EQ(captured.status, 0) << captured.errors;
    const std::string backup = readFile(m_directory.file("backup.ini"));
    ASSERT_NE(backup.find("\n" + row.sizeLines), std::string::npos) << backup;
    const std::string held = state();

    // The controller as it is: it holds the layout already.
    const ScriptRun onHeld = run({"-i", "backup.ini", "-reset"});
    expectRefusedWithNothingWritten(onHeld, held);
    const std::string heldEntry = onHeld.errors;
    expectTrueAdvice(adviceOf(heldEntry), heldEntry);
    EXPECT_NE(heldEntry.find("The controller already holds this layout, so no run needs to make it again."),
              std::string::npos)
        << heldEntry;
    // That no run makes the drive with its count is said once, by the count
    // or by the size the controller holds.
    const std::string unmade = "No run makes Logical Drive " + std::to_string(row.refused + 1) + " ";
    const std::size_t said = heldEntry.find(unmade);
    EXPECT_NE(said, std::string::npos) << heldEntry;
    EXPECT_EQ(heldEntry.find(unmade, said + 1), std::string::npos) << heldEntry;
    static const std::regex GIVING_UP("To give that data up, clear the controller first \\(([^)]*)\\) and then apply "
                                      "this script with one of those counts without -reset\\.");
    std::smatch givingUp;
    ASSERT_TRUE(std::regex_search(heldEntry, givingUp, GIVING_UP)) << heldEntry;
    // That way alone: the script with one of the counts and -reset is refused
    // here (below), as an emptied controller takes it.
    EXPECT_EQ(heldEntry.find("To give that data up"), static_cast<std::size_t>(givingUp.position(0))) << heldEntry;
    const std::string clearLine = givingUp[1].str();

    // Each count the entry names, given as the entry says.
    std::map<unsigned long long, std::string> edited;
    for (const unsigned long long count : adviceOf(heldEntry).counts) {
        std::string script = backup;
        script.replace(script.find("\n" + row.sizeLines) + 1, row.sizeLines.size(),
                       "SizeBlocks= " + std::to_string(count) + "\n");
        edited[count] = "edited" + std::to_string(count) + ".ini";
        writeFile(m_directory.file(edited[count]), script);
    }

    // A count that moves the drive after it, restored onto the controller as
    // it is, is refused again; the entry gives no way back to the count no
    // run makes, and says the controller needs none.
    for (const auto& [count, move] : row.moves) {
        if (move == 0)
            continue;
        SCOPED_TRACE("the controller as it is, " + std::to_string(count) + " blocks");
        startFrom(held);
        const ScriptRun again = run({"-i", edited[count], "-reset"});
        expectRefusedWithNothingWritten(again, held);
        EXPECT_EQ(again.errors.find("Restore Logical Drive"), std::string::npos) << again.errors;
        EXPECT_NE(again.errors.find("The controller already holds the layout this script changes, so no run needs to "
                                    "make it again."),
                  std::string::npos)
            << again.errors;
    }

    // The way to give the data up, as the entry on the controller as it is
    // gives it: the clear in a run of its own, then the backup with one of
    // the counts without -reset.
    startFrom(held);
    writeFile(m_directory.file("clear.ini"), CUSTOM + row.controller + "\n" + clearLine + "\n");
    const ScriptRun cleared = run({"-i", "clear.ini"});
    ASSERT_EQ(cleared.status, 0) << cleared.errors;
    const std::string emptied = state();

    // The controller emptied, its drives still holding the volumes: the
    // backup is refused with nothing written, and the entry says what each
    // count does to the drive after it.
    const ScriptRun onEmptied = run({"-i", "backup.ini", "-reset"});
    expectRefusedWithNothingWritten(onEmptied, emptied);
    expectTrueAdvice(adviceOf(onEmptied.errors), onEmptied.errors);
    EXPECT_EQ(onEmptied.errors.find("already holds"), std::string::npos) << onEmptied.errors;
    const bool everyCountMoves = std::none_of(row.moves.begin(), row.moves.end(),
                                              [](const auto& count) { return count.second == 0; });
    EXPECT_EQ(onEmptied.errors.find("To give that data up, give Logical Drive " + std::to_string(row.refused + 1) +
                                    " one of those counts with SizeBlocks= in place of its size lines") !=
                  std::string::npos,
              everyCountMoves)
        << onEmptied.errors;

    // Each count given as the entries say: the first without -reset after
    // the clear, as the entry on the controller as it is gives up its data,
    // the next with -reset, as the backup is restored onto an emptied one.
    bool reset = false;
    for (const auto& [count, script] : edited) {
        SCOPED_TRACE(std::string("emptied, ") + std::to_string(count) + " blocks" + (reset ? ", -reset" : ""));
        startFrom(emptied);
        std::vector<std::string> arguments = {"-i", script};
        if (reset)
            arguments.push_back("-reset");
        const ScriptRun restored = run(arguments);
        EXPECT_EQ(restored.status, 0) << restored.errors;
        expectMadeWith(count);
        reset = !reset;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnmadeCountRunsTest, ::testing::ValuesIn(UNMADE_ROWS),
                         [](const ::testing::TestParamInfo<UnmadeRow>& info) { return std::string(info.param.name); });

}  // namespace

#endif

}  // namespace unmade_count_runs_test
