// A RAID migration that the controller refuses part way, run by the shipped
// program against the stand-in's transformations_moves.json and read back by
// a capture on the same state and from the state file. The fixture's array
// B holds two RAID 5 logical drives (script numbers 2 and 3) back to back on
// three drives, 1,028,160 blocks each, 514,112 blocks per drive, the second
// from block 514,112. Migrating drive 2 to RAID 0 on three data drives makes
// it 1,028,160 / 3 = 342,720 blocks per drive, 342,784 in whole 128-block
// strips, and drive 3 moves down to follow it: one
// configuration change (0x54) each, drive 2's first. Nothing is rolled back,
// so the error names the drives that were changed and those that were not.
//
// An expansion of the same array B onto a fourth drive, 2I:1:1, writes the
// same two configuration changes: RAID 5 over four drives holds 1,028,160 / 3
// = 342,720 blocks per drive, 342,784 in whole strips, so drive 2 shrinks in
// place at block 0 and drive 3 moves down to block 342,784. A refused second
// change leaves drive 2 on four drives and drive 3 on the old three.
//
// A spare of array B is written into each logical drive's configuration
// (0x51), drive 2's first, so a refused second command leaves the spare
// given to drive 2 only or taken from drive 2 only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "bmic_log_lines.h"
#include "script_process.h"

namespace partial_migration_run_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::ScriptRun;

const std::string MIGRATE = "Action= Reconfigure\nMethod= Custom\nController= SLOT 1\n"
                            "Array= B\nLogicalDrive= 2\nRAID= 0\n";
const std::string ORVANTE = "\tController VXW Brivane RC Orvante, SLOT 1\n";

// The units of the configuration changes (0x54, or another opcode) in log
// order, each with the command status the stand-in answered.
std::vector<std::string> changeCommands(const std::string& log, const std::string& opcode = "0x54")
{
    return program_test::dataOutUnits(log, opcode);
}

// The lines of one logical drive's block of a capture, up to the next blank line.
std::string logicalDriveBlock(const std::string& capture, const std::string& number)
{
    const std::size_t start = capture.find("\nLogicalDrive= " + number + "\n");
    if (start == std::string::npos)
        return "";
    return capture.substr(start + 1, capture.find("\n\n", start + 1) - start - 1);
}

class PartialMigrationRunTest : public program_test::ScriptFolderTest {
protected:
    PartialMigrationRunTest() : ScriptFolderTest("transformations_moves.json") {}

    std::string state() { return program_test::readFile(m_directory.file("state.json")); }

    // The migration with the stand-in refusing the nth configuration change
    // (command status 4); it fails with 2839 whatever was written before.
    ScriptRun migrateRefusingChange(int nth)
    {
        const std::string rule =
            "[{\"opcode\": \"0x54\", \"nth\": " + std::to_string(nth) + ", \"command_status\": 4}]";
        ::setenv("KRNVXM_FAULTS", rule.c_str(), 1);
        const ScriptRun migrated = apply(MIGRATE);
        ::unsetenv("KRNVXM_FAULTS");
        EXPECT_EQ(migrated.status, 2839 & 0xFF);
        return migrated;
    }
};

TEST_F(PartialMigrationRunTest, ARefusedSecondChangeNamesTheDriveChangedAndTheDriveNot)
{
    const ScriptRun migrated = migrateRefusingChange(2);
    EXPECT_EQ(migrated.errors, "ERROR: (2839) Cannot migrate Logical Drive Raid, changed: Logical Drive 2; "
                               "not changed: Logical Drive 3" + ORVANTE);
    EXPECT_EQ(changeCommands(migrated.log), (std::vector<std::string>{"0x0001 0x0000", "0x0002 0x0004"}));

    // Drive 2 holds its new layout, drive 3 its old place.
    const std::string after = capture();
    EXPECT_EQ(logicalDriveBlock(after, "2").substr(0, 24), "LogicalDrive= 2\nRAID= 0\n") << after;
    EXPECT_EQ(logicalDriveBlock(after, "3").substr(0, 24), "LogicalDrive= 3\nRAID= 5\n") << after;
    const std::string kept = state();
    EXPECT_NE(kept.find("\"blocks_per_drive\": 342784"), std::string::npos) << kept;
    EXPECT_NE(kept.find("\"data_offset\": 514112"), std::string::npos) << kept;
}

TEST_F(PartialMigrationRunTest, ARefusedFirstChangeNamesEveryDriveAsNotChanged)
{
    const std::string before = capture();
    const ScriptRun migrated = migrateRefusingChange(1);
    EXPECT_EQ(migrated.errors, "ERROR: (2839) Cannot migrate Logical Drive Raid, not changed: Logical Drive 2, "
                               "Logical Drive 3" + ORVANTE);
    EXPECT_EQ(changeCommands(migrated.log), (std::vector<std::string>{"0x0001 0x0004"}));
    EXPECT_EQ(capture(), before);
}

const std::string EXPAND_B = "Action= Reconfigure\nMethod= Custom\nController= SLOT 1\n"
                             "Array= B\nDrive= 1I:1:3, 1I:1:4, 1I:1:5, 2I:1:1\n";

// The place of every logical drive of the stand-in's state, by number, as
// "<0-based number> <data offset> <blocks per drive>".
std::vector<std::string> keptLayouts(const std::string& state)
{
    static const std::regex PLACE(
        "\"number\": (\\d+),[^{}]*?\"data_offset\": (\\d+),\\s*\"blocks_per_drive\": (\\d+)");
    std::vector<std::string> layouts;
    for (auto it = std::sregex_iterator(state.begin(), state.end(), PLACE); it != std::sregex_iterator(); ++it)
        layouts.push_back((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str());
    std::sort(layouts.begin(), layouts.end());
    return layouts;
}

class PartialExpansionRunTest : public PartialMigrationRunTest {};

TEST_F(PartialExpansionRunTest, ARefusedSecondChangeIsNamedAndTheSameScriptFinishesTheExpansion)
{
    ::setenv("KRNVXM_FAULTS", R"([{"opcode":"0x54","nth":2,"sense_key":5,"asc":"0x24","ascq":0}])", 1);
    const ScriptRun expanded = apply(EXPAND_B);
    ::unsetenv("KRNVXM_FAULTS");
    EXPECT_EQ(expanded.status, 2830 & 0xFF);
    EXPECT_EQ(expanded.errors,
              "ERROR: (2830) Cannot expand Array, changed: Logical Drive 2; not changed: Logical Drive 3" + ORVANTE);
    EXPECT_EQ(changeCommands(expanded.log), (std::vector<std::string>{"0x0001 0x0000", "0x0002 0x0001"}));
    EXPECT_EQ(keptLayouts(state()), (std::vector<std::string>{"0 0 514112", "1 0 342784", "2 514112 514112", "3 0 514112"}));
    const std::string half = capture();
    EXPECT_NE(half.find("; Array Status is Not OK. Logical Drives Not Contiguous\n"), std::string::npos) << half;

    // Any other drive list would start from a layout that is neither the old
    // one nor the new one: refused with the list that finishes, nothing sent.
    const ScriptRun back = apply("Action= Reconfigure\nMethod= Custom\nController= SLOT 1\n"
                                 "Array= B\nDrive= 1I:1:3, 1I:1:4, 1I:1:5\n");
    EXPECT_EQ(back.status, 2830 & 0xFF);
    EXPECT_EQ(back.errors, "ERROR: (2830) Cannot expand Array, the expansion of the array stopped part way: "
                           "Logical Drive 3 not yet on every drive of the array. "
                           "Drive= 1I:1:3, 1I:1:4, 1I:1:5, 2I:1:1 finishes it" + ORVANTE);
    EXPECT_TRUE(changeCommands(back.log).empty());

    // The same script again moves drive 3 alone onto the four drives, where a
    // whole expansion would have put it.
    const ScriptRun finished = apply(EXPAND_B);
    EXPECT_EQ(finished.status, 0) << finished.errors;
    EXPECT_EQ(changeCommands(finished.log), (std::vector<std::string>{"0x0002 0x0000"}));
    EXPECT_EQ(keptLayouts(state()),
              (std::vector<std::string>{"0 0 514112", "1 0 342784", "2 342784 342784", "3 0 514112"}));
    const std::string after = capture();
    EXPECT_EQ(after.find("; Array Status is"), std::string::npos) << after;
    EXPECT_NE(after.find("\nArray= B\n; Array Drive Type is SAS\n"
                         "; 1I:1:3 (2.1 GB, SAS), 1I:1:4 (2.1 GB, SAS), 1I:1:5 (2.1 GB, SAS), 2I:1:1 (2.1 GB, SAS)\n"
                         "Drive= 1I:1:3, 1I:1:4, 1I:1:5, 2I:1:1\n"),
              std::string::npos)
        << after;

    const ScriptRun again = apply(EXPAND_B);
    EXPECT_EQ(again.status, 0) << again.errors;
    EXPECT_TRUE(changeCommands(again.log).empty());
}

class PartialSpareChangeRunTest : public PartialMigrationRunTest {};

TEST_F(PartialSpareChangeRunTest, ARefusedSecondSpareMapNamesTheDriveChangedAndTheDriveNot)
{
    struct Row {
        const char* name;
        bool spareBefore;
        const char* spare;
    };
    const Row rows[] = {{"a spare added", false, "2I:1:1"}, {"a spare removed", true, "No"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ::unlink(m_directory.file("state.json").c_str());
        const std::string section = "Action= Reconfigure\nMethod= Custom\nController= SLOT 1\nArray= B\nOnlineSpare= ";
        if (row.spareBefore) {
            ASSERT_EQ(apply(section + "2I:1:1\n").status, 0);
        }
        ::setenv("KRNVXM_FAULTS", R"([{"opcode":"0x51","nth":2,"sense_key":5,"asc":"0x24","ascq":0}])", 1);
        const ScriptRun changed = apply(section + row.spare + "\n");
        ::unsetenv("KRNVXM_FAULTS");
        EXPECT_EQ(changed.status, 2831 & 0xFF);
        EXPECT_EQ(changed.errors, "ERROR: (2831) Cannot change Array Spare, changed: Logical Drive 2; not changed: "
                                  "Logical Drive 3" + ORVANTE);
        EXPECT_EQ(changeCommands(changed.log, "0x51"), (std::vector<std::string>{"0x0001 0x0000", "0x0002 0x0001"}));
    }
}

#endif

}  // namespace

}  // namespace partial_migration_run_test
