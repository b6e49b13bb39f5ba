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
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "script_process.h"

namespace partial_migration_run_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::ScriptRun;

const std::string MIGRATE = "Action= Reconfigure\nMethod= Custom\nController= SLOT 1\n"
                            "Array= B\nLogicalDrive= 2\nRAID= 0\n";
const std::string ORVANTE = "\tController VXW Brivane RC Orvante, SLOT 1\n";

// The units of the configuration changes (0x54) in log order, each with the
// command status the stand-in answered.
std::vector<std::string> changeCommands(const std::string& log)
{
    std::vector<std::string> found;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" dir=out") == std::string::npos || line.find(" opcode=0x54 ") == std::string::npos)
            continue;
        const std::size_t unit = line.find(" unit=") + 6;
        const std::size_t status = line.find(" cmdstatus=") + 11;
        found.push_back(line.substr(unit, line.find(' ', unit) - unit) + " " +
                        line.substr(status, line.find(' ', status) - status));
    }
    return found;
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

#endif

}  // namespace

}  // namespace partial_migration_run_test
