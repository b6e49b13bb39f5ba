// Split and join scripts applied by the real program to the stand-in's
// split_mirrors.json and read back by the real program's capture on the same
// state: the arrays and levels a split leaves, the hidden halves, the join
// that gives back the capture from before the split, the commands each run
// sent, the refusals that write nothing, and a split cut short by a failing
// controller.
//
// The fixture: A is a RAID 1 on 1I:1:1-2 (logical drive 1), B two RAID 1+0
// logical drives on 1I:1:3-4 and 1I:2:1-2 (2 and 3), C a RAID 1ADM on
// 1I:2:3-4 and 2I:1:1 (4), D a RAID 5 on 2I:1:2-4 (5). The split keeps the
// first drive of every mirror pair (the first two of a three-way group); the
// other halves form array E and take the lowest free numbers.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "script_process.h"

namespace split_mirror_scripts_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::ScriptRun;
using program_test::TemporaryDirectory;

const char* const FIXTURE = "split_mirrors.json";
const std::string CONTEXT = "\tController VXW Brivane RC Orvante, SLOT 1\n";
const std::string HEADER = "Action= Reconfigure\nMethod= Custom\nController= SLOT 1\n";

class SplitMirrorScriptsTest : public program_test::StandInTest {
protected:
    ScriptRun apply(const std::string& arraySection, bool offline = true)
    {
        program_test::writeFile(m_folder.file("script.ini"), HEADER + arraySection);
        std::vector<std::string> arguments = {"-i", "script.ini"};
        if (offline)
            arguments.insert(arguments.begin(), "-offline");
        return run(arguments);
    }

    ScriptRun run(const std::vector<std::string>& arguments)
    {
        if (!m_started) {
            m_started = true;
            return program_test::runOnFixture(m_folder, FIXTURE, arguments);
        }
        return program_test::runInFolder(m_folder, arguments);
    }

    std::string capture()
    {
        const ScriptRun captured = run({"-c", "capture.ini"});
        EXPECT_EQ(captured.status, 0) << captured.errors;
        return program_test::maskDate(program_test::readFile(m_folder.file("capture.ini")));
    }

    // The lines of one array's section, from its Array= line up to the next
    // array's; empty when the capture has no such array.
    // Every section of the array: the capture names an array again for its
    // drives numbered after those of a later array.
    static std::string arraySection(const std::string& capture, const std::string& label)
    {
        std::string sections;
        for (std::size_t start = capture.find("\nArray= " + label + "\n"); start != std::string::npos;
             start = capture.find("\nArray= " + label + "\n", start + 1)) {
            const std::size_t end = capture.find("; Array Specifications", start);
            sections += capture.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        }
        return sections;
    }

    // A split's changed bytes with its clock-stamped signature whole.
    static std::string changedOffsets(const std::string& opcode, const std::string& offsets)
    {
        return opcode == "0x5E" ? program_test::withWholeSplitSignature(offsets) : offsets;
    }

    // Opcode and unit of the commands that carry data to the controller or
    // pause it, with the bytes each write changed.
    static std::vector<std::string> writes(const std::string& log)
    {
        static const std::regex FIELDS(" opcode=(0x[0-9A-F]+) .*unit=0x([0-9a-f]+)(?:.* changed=([^ ]+))?");
        std::vector<std::string> sent;
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);) {
            std::smatch match;
            const bool control = line.find("entry=control") != std::string::npos;
            const bool written = line.find(" dir=out") != std::string::npos || line.find(" opcode=0x98") != std::string::npos ||
                                 line.find(" opcode=0x99") != std::string::npos;
            if (control && written && std::regex_search(line, match, FIELDS))
                sent.push_back(match[1].str() + "@" + std::to_string(std::stoul(match[2].str(), nullptr, 16)) +
                               (match[3].matched ? " changed=" + changedOffsets(match[1].str(), match[3].str())
                                                 : std::string()));
        }
        return sent;
    }

    TemporaryDirectory m_folder;
    bool m_started = false;
};

TEST_F(SplitMirrorScriptsTest, VisibleSplitsJoinBackToTheCaptureBeforeThem)
{
    struct Row {
        const char* name;
        const char* array;
        const char* keptDrives;  // the array's drives after the split
        const char* keptLevel;
        const char* newDrives;   // array E
        const char* newNumber;
        std::size_t requests;    // one per logical drive of the array
    };
    const Row rows[] = {
        {"RAID 1", "A", "1I:1:1", "RAID= 0", "1I:1:2", "LogicalDrive= 6", 1},
        {"RAID 1+0", "B", "1I:1:3, 1I:1:4", "RAID= 0", "1I:2:1, 1I:2:2", "LogicalDrive= 6", 2},
        {"RAID 1ADM", "C", "1I:2:3, 1I:2:4", "RAID= 1", "2I:1:1", "LogicalDrive= 6", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_started = false;
        const std::string before = capture();
        const ScriptRun split = apply(std::string("Array= ") + row.array + "\nSplit= True\n");
        ASSERT_EQ(split.status, 0) << split.errors;
        // One split request per logical drive, no hiding write.
        const std::vector<std::string> sent = writes(split.log);
        ASSERT_EQ(sent.size(), row.requests);
        for (const std::string& request : sent)
            EXPECT_EQ(request.substr(0, 5), "0x5E@");

        const std::string after = capture();
        const std::string kept = arraySection(after, row.array);
        EXPECT_NE(kept.find(std::string("\nDrive= ") + row.keptDrives + "\n"), std::string::npos) << kept;
        EXPECT_NE(kept.find(std::string("\n") + row.keptLevel + "\n"), std::string::npos) << kept;
        const std::string backup = arraySection(after, "E");
        EXPECT_NE(backup.find(std::string("\nDrive= ") + row.newDrives + "\n"), std::string::npos) << after;
        EXPECT_NE(backup.find(std::string("\n") + row.newNumber + "\nRAID= 0\n"), std::string::npos) << backup;
        EXPECT_EQ(after.find("hidden"), std::string::npos);

        const ScriptRun join = apply(std::string("Array= E\nJoin= ") + row.array + "\n");
        ASSERT_EQ(join.status, 0) << join.errors;
        EXPECT_EQ(capture(), before);
    }
}

TEST_F(SplitMirrorScriptsTest, AHiddenSplitOfTwoLogicalDrivesLeavesAPrimaryAndItsBackup)
{
    const ScriptRun split = apply("Array= B\nSplit= Hidden\n");
    ASSERT_EQ(split.status, 0) << split.errors;
    // Each logical drive is split (drives 1I:1:3-4 kept, so the map, the
    // count and the level change; the request asks to hide the other half),
    // and the new half is written back as the controller reports it.
    const std::string split1 = "changed=10,12,46,56,58-61,73,98,232";
    EXPECT_EQ(writes(split.log), (std::vector<std::string>{"0x5E@1 " + split1, "0x51@5 changed=82,86",
                                                           "0x5E@2 " + split1, "0x51@6 changed=82,86"}));
    const std::string after = capture();
    const std::string primary = arraySection(after, "B");
    EXPECT_NE(primary.find("\nDrive= 1I:1:3, 1I:1:4\n"), std::string::npos) << primary;
    EXPECT_EQ(primary.find("hidden"), std::string::npos) << primary;
    const std::string backup = arraySection(after, "E");
    EXPECT_NE(backup.find("\nDrive= 1I:2:1, 1I:2:2\n"), std::string::npos) << after;
    EXPECT_NE(backup.find("(This drive is hidden from the OS)\nLogicalDrive= 6\nRAID= 0\n"), std::string::npos) << backup;
    EXPECT_NE(backup.find("(This drive is hidden from the OS)\nLogicalDrive= 7\nRAID= 0\n"), std::string::npos) << backup;

    // A primary and its backup are no data arrays: a backup is managed, not
    // joined by script.
    const ScriptRun join = apply("Array= B\nJoin= E\n");
    EXPECT_EQ(join.errors, "ERROR: (3042) There are no valid arrays to JOIN to . Unsupported for this drive type." + CONTEXT);
    EXPECT_EQ(join.status, 3042 % 256);
    EXPECT_TRUE(writes(join.log).empty());
}

TEST_F(SplitMirrorScriptsTest, AHiddenSplitHidesOnlyTheNewHalfAtEveryMirrorLevel)
{
    struct Row {
        const char* name;
        const char* array;
        const char* keptDrives;
        const char* newDrives;
        std::vector<std::string> writes;
    };
    // The split asks to hide the other half (byte 73); a three-way group
    // keeps two drives, so its count and map change one byte further on.
    const Row rows[] = {
        {"RAID 1", "A", "1I:1:1", "1I:1:2",
         {"0x5E@0 changed=10,12,46,56,58-61,73,98,232", "0x51@5 changed=82,86"}},
        {"RAID 1ADM", "C", "1I:2:3, 1I:2:4", "2I:1:1",
         {"0x5E@3 changed=10,12,46-47,56,58-61,73,99,232", "0x51@5 changed=82,86"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_started = false;
        const ScriptRun split = apply(std::string("Array= ") + row.array + "\nSplit= Hidden\n");
        ASSERT_EQ(split.status, 0) << split.errors;
        EXPECT_EQ(writes(split.log), row.writes);

        const std::string after = capture();
        const std::string kept = arraySection(after, row.array);
        EXPECT_NE(kept.find(std::string("\nDrive= ") + row.keptDrives + "\n"), std::string::npos) << kept;
        EXPECT_EQ(kept.find("hidden"), std::string::npos) << kept;
        const std::string backup = arraySection(after, "E");
        EXPECT_NE(backup.find(std::string("\nDrive= ") + row.newDrives + "\n"), std::string::npos) << after;
        EXPECT_NE(backup.find("(This drive is hidden from the OS)\nLogicalDrive= 6\nRAID= 0\n"), std::string::npos)
            << backup;
    }
}

TEST_F(SplitMirrorScriptsTest, RefusedScriptsWriteNothing)
{
    struct Row {
        const char* name;
        const char* section;
        bool offline;
        std::string error;
    };
    const Row rows[] = {
        {"a join online", "Array= A\nJoin= B\n", false,
         "ERROR: (3046) This command is only available when running offline - JOIN must be run offline." + CONTEXT},
        {"a split of a RAID 5", "Array= D\nSplit= True\n", true,
         "ERROR: (3038) The specified Array Cannot be SPLIT . Logical drive not RAID 1 or RAID 10." + CONTEXT},
        // Nothing pairs with A: the detail says so, not the split's reason
        // (A can be split).
        {"a join of arrays that were never split", "Array= A\nJoin= B\n", true,
         "ERROR: (3042) There are no valid arrays to JOIN to  Array A and Array B are not the two halves of one "
         "mirror: their logical drives do not match in number, size, strip size or place." + CONTEXT},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_started = false;
        const ScriptRun refused = apply(row.section, row.offline);
        EXPECT_EQ(refused.errors, row.error);
        EXPECT_NE(refused.status, 0);
        // Neither a configuration write nor a pause reaches the controller.
        EXPECT_TRUE(writes(refused.log).empty());
        EXPECT_FALSE(refused.stateWritten);
    }
}

// A half changed after the split pairs with nothing: the join is refused
// because the halves no longer match, not for a RAID level that every split
// leaves at RAID 0, and nothing is written.
TEST_F(SplitMirrorScriptsTest, AJoinOfHalvesThatNoLongerMatchSaysSo)
{
    ASSERT_EQ(apply("Array= B\nSplit= True\n").status, 0);
    // 502 MiB to 600 MiB asked, 597 in whole cylinders of 255 x 32 blocks
    // (150 x 8,160 = 1,224,000 blocks): logical drive 7 of the backup
    // outgrows its other half.
    const ScriptRun extended = apply("Array= E\nLogicalDrive= 7\nSize= 600\n");
    ASSERT_EQ(extended.status, 0) << extended.errors;
    const std::string before = capture();
    ASSERT_NE(arraySection(before, "E").find("\nLogicalDrive= 7\nRAID= 0\nSize= 597\n"), std::string::npos)
        << before;

    for (const char* section : {"Array= B\nJoin= E\n", "Array= E\nJoin= B\n"}) {
        SCOPED_TRACE(section);
        const ScriptRun join = apply(section);
        const std::string first = section[7] == 'B' ? "B" : "E";
        const std::string second = first == "B" ? "E" : "B";
        EXPECT_EQ(join.errors, "ERROR: (3042) There are no valid arrays to JOIN to  Array " + first + " and Array " +
                                   second +
                                   " are not the two halves of one mirror: their logical drives do not match in "
                                   "number, size, strip size or place." +
                                   CONTEXT);
        EXPECT_EQ(join.status, 3042 % 256);
        EXPECT_TRUE(writes(join.log).empty());
        EXPECT_EQ(capture(), before);
    }
}

TEST_F(SplitMirrorScriptsTest, AFailingSecondSplitLeavesTheFirstSplit)
{
    // Invalid field in the parameter list on the second split request: a
    // sense the retry rule does not repeat.
    ::setenv("KRNVXM_FAULTS", R"([{"opcode": "0x5E", "nth": 2, "sense_key": 5, "asc": "0x24", "ascq": 0}])", 1);
    const ScriptRun split = apply("Array= B\nSplit= Hidden\n");
    ::unsetenv("KRNVXM_FAULTS");
    EXPECT_EQ(split.errors, "ERROR: (3038) The specified Array Cannot be SPLIT , changed: Logical Drive 2; not "
                            "changed: Logical Drive 3. The same split again finishes it." + CONTEXT);
    EXPECT_EQ(split.status, 3038 % 256);
    const std::vector<std::string> sent = writes(split.log);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1], "0x51@5 changed=82,86");
    EXPECT_EQ(sent[2].substr(0, 6), "0x5E@2");

    // The first logical drive is split for good, the second still mirrored
    // over all four drives: the array stays one.
    const std::string after = capture();
    EXPECT_EQ(after.find("Array= E"), std::string::npos) << after;
    const std::string array = arraySection(after, "B");
    EXPECT_NE(array.find("\nDrive= 1I:1:3, 1I:1:4, 1I:2:1, 1I:2:2\n"), std::string::npos) << array;
    EXPECT_NE(array.find("\nLogicalDrive= 2\nRAID= 0\n"), std::string::npos) << array;
    EXPECT_NE(array.find("\nLogicalDrive= 3\nRAID= 10\n"), std::string::npos) << array;
    EXPECT_NE(array.find("(This drive is hidden from the OS)\nLogicalDrive= 6\nRAID= 0\n"), std::string::npos) << array;
}

// The same split again splits what a refused command left mirrored, and the
// finished split joins back to the capture from before it; until then no
// join is taken and the refusal says what finishes the split.
TEST_F(SplitMirrorScriptsTest, TheSameSplitAgainFinishesASplitCutShort)
{
    const std::string before = capture();
    ::setenv("KRNVXM_FAULTS", R"([{"opcode": "0x5E", "nth": 2, "sense_key": 5, "asc": "0x24", "ascq": 0}])", 1);
    const ScriptRun cut = apply("Array= B\nSplit= True\n");
    ::unsetenv("KRNVXM_FAULTS");
    ASSERT_EQ(cut.status, 3038 % 256) << cut.errors;
    const std::string halfSplit = capture();

    const std::string stopped = "ERROR: (3042) There are no valid arrays to JOIN to  The split of Array B stopped "
                                "part way, with Logical Drive 3 still mirrored. The same split again finishes it." +
                                CONTEXT;
    for (const char* section : {"Array= B\nJoin= B\n", "Array= B\nJoin= C\n", "Array= C\nJoin= B\n"}) {
        SCOPED_TRACE(section);
        const ScriptRun join = apply(section);
        EXPECT_EQ(join.errors, stopped);
        EXPECT_EQ(join.status, 3042 % 256);
        EXPECT_TRUE(writes(join.log).empty());
    }
    EXPECT_EQ(capture(), halfSplit);

    // Only logical drive 3 is split now; its other half takes number 7,
    // the lowest one free, beside 6, the other half of logical drive 2.
    const ScriptRun finished = apply("Array= B\nSplit= True\n");
    ASSERT_EQ(finished.status, 0) << finished.errors;
    EXPECT_EQ(writes(finished.log), (std::vector<std::string>{"0x5E@2 changed=10,12,46,56,58-61,98,232"}));
    const std::string after = capture();
    const std::string kept = arraySection(after, "B");
    EXPECT_NE(kept.find("\nDrive= 1I:1:3, 1I:1:4\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find("\nLogicalDrive= 3\nRAID= 0\n"), std::string::npos) << kept;
    const std::string backup = arraySection(after, "E");
    EXPECT_NE(backup.find("\nDrive= 1I:2:1, 1I:2:2\n"), std::string::npos) << after;
    EXPECT_NE(backup.find("\nLogicalDrive= 6\nRAID= 0\n"), std::string::npos) << backup;
    EXPECT_NE(backup.find("\nLogicalDrive= 7\nRAID= 0\n"), std::string::npos) << backup;

    const ScriptRun join = apply("Array= E\nJoin= B\n");
    ASSERT_EQ(join.status, 0) << join.errors;
    EXPECT_EQ(capture(), before);
}

// A half whose logical drive is still being extended is not OK, and the join
// says so whichever of the two arrays the section names.
TEST_F(SplitMirrorScriptsTest, AJoinRefusedForAHalfBeingExtendedNamesItInBothOrders)
{
    for (const char* section : {"Array= E\nJoin= B\n", "Array= B\nJoin= E\n"}) {
        SCOPED_TRACE(section);
        m_started = false;
        ASSERT_EQ(apply("Array= B\nSplit= True\n").status, 0);
        const ScriptRun extended = apply("Array= E\nLogicalDrive= 7\nSize= 600\n");
        ASSERT_EQ(extended.status, 0) << extended.errors;
        const ScriptRun join = apply(section);
        EXPECT_EQ(join.errors, "ERROR: (3042) There are no valid arrays to JOIN to  Logical Drive 7 of Array E is "
                               "not OK (expanding)." + CONTEXT);
        EXPECT_EQ(join.status, 3042 % 256);
        EXPECT_TRUE(writes(join.log).empty());
    }
}

#endif

}  // namespace

}  // namespace split_mirror_scripts_test
