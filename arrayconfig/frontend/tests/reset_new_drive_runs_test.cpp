// A logical drive that a script writes by hand under -reset, with the number
// and level of one the controller holds but on other drives and at a size of
// its own, is a new drive: the clear takes the held one, and the script's is
// made as asked, as the same script is on a copy cleared beforehand (the
// oracle). The creation's whole cylinders may make it exactly as large as the
// held one; that alone does not make it the held one, which only the size its
// capture writes names (Size=, the "; SizeBlocks=" comment, or SizeBlocks=
// the held count). A backup edited to name other drives for a held drive at
// that size still loses its data, and is refused with nothing written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script_process.h"
#include "testing/text_replacement.h"

namespace reset_new_drive_runs_test {

#ifdef KRNVXM_DIRECTORY

namespace {

using program_test::applyScriptInFolder;
using program_test::captureInFolder;
using program_test::ScriptRun;
using program_test::TemporaryDirectory;

// history_caching_drive.json: LD 1, RAID 1 on 1I:1:1 and 1I:1:2, 40,955,040
// blocks (5,019 cylinders of 8160), captured as Size= 19997; every size from
// 19998 to 20001 MB is cut to the same 5,019 cylinders.
const char HISTORY[] = "history_caching_drive.json";
// transformations_moves.json: LD 1, RAID 0 on 1I:1:1 and 1I:1:2, 1,028,160
// blocks (126 cylinders), captured as Size= 502; 503 to 506 MB and any count
// up to the next cylinder are cut to the same 126.
const char MOVES[] = "transformations_moves.json";

std::string newArray(const std::string& drives, const std::string& level, const std::string& size)
{
    return "Action= Configure\nMethod= Custom\nController= SLOT 1\nArray= A\nDrive= " + drives +
           "\nLogicalDrive= 1\nRAID= " + level + "\n" + size + "\n";
}

struct NewDriveRow {
    const char* name;
    const char* fixture;
    std::string script;
};

void PrintTo(const NewDriveRow& row, std::ostream* out)
{
    *out << row.name;
}

const std::vector<NewDriveRow> NEW_DRIVE_ROWS = {
    {"Mirror19998", HISTORY, newArray("1I:1:3, 1I:1:4", "1", "Size= 19998")},
    {"Mirror19999", HISTORY, newArray("1I:1:3, 1I:1:4", "1", "Size= 19999")},
    {"Mirror20000", HISTORY, newArray("1I:1:3, 1I:1:4", "1", "Size= 20000")},
    {"Mirror20001", HISTORY, newArray("1I:1:3, 1I:1:4", "1", "Size= 20001")},
    {"MirrorInBlocksOneOverTheHeld", HISTORY, newArray("1I:1:3, 1I:1:4", "1", "SizeBlocks= 40955041")},
    {"Stripe503", MOVES, newArray("2I:1:1, 2I:1:2", "0", "Size= 503")},
    {"Stripe504", MOVES, newArray("2I:1:1, 2I:1:2", "0", "Size= 504")},
    {"Stripe505", MOVES, newArray("2I:1:1, 2I:1:2", "0", "Size= 505")},
    {"Stripe506", MOVES, newArray("2I:1:1, 2I:1:2", "0", "Size= 506")},
    {"StripeInBlocksOneOverTheHeld", MOVES, newArray("2I:1:1, 2I:1:2", "0", "SizeBlocks= 1028161")},
};

class ResetNewDriveRunsTest : public program_test::StandInTest,
                              public ::testing::WithParamInterface<NewDriveRow> {};

TEST_P(ResetNewDriveRunsTest, RunsAsOnACopyClearedBeforehand)
{
    const NewDriveRow& row = GetParam();
    TemporaryDirectory cleared;
    const program_test::ClearedCopy copy = program_test::clearedCopyIn(cleared, row.fixture, "SLOT 1");
    ASSERT_EQ(copy.clear.status, 0) << copy.clear.errors;
    const ScriptRun oracle = applyScriptInFolder(cleared, row.script, {});
    ASSERT_EQ(oracle.status, 0) << oracle.errors;

    TemporaryDirectory reset;
    program_test::useFixtureOutOfUseIn(reset, row.fixture);
    const ScriptRun run = applyScriptInFolder(reset, row.script, {"-reset"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(program_test::errorLines(run.errors), std::vector<std::string>()) << run.errors;
    EXPECT_EQ(captureInFolder(reset), captureInFolder(cleared));
}

INSTANTIATE_TEST_SUITE_P(Rows, ResetNewDriveRunsTest, ::testing::ValuesIn(NEW_DRIVE_ROWS),
                         [](const ::testing::TestParamInfo<NewDriveRow>& info) { return info.param.name; });

// The backup of transformations_moves.json with Array A's Drive= line naming
// two free drives: LD 1 made there at the size its capture writes is the
// held drive made again elsewhere, its data lost with the clear.
struct MovedBackupRow {
    const char* name;
    // The first occurrence of from, in LD 1's section, which comes first,
    // replaced by to; no from: the backup as captured.
    const char* from;
    const char* to;
};

class ResetMovedBackupRunsTest : public program_test::StandInTest {};

TEST_F(ResetMovedBackupRunsTest, ABackupThatNamesOtherDrivesForAHeldDriveIsRefused)
{
    const MovedBackupRow rows[] = {
        {"as captured", "", ""},
        {"without its comment", "\n; SizeBlocks= 1028160\n", "\n"},
        {"in blocks", "Size= 502\n; SizeBlocks= 1028160\n", "SizeBlocks= 1028160\n"},
    };
    TemporaryDirectory folder;
    program_test::useFixtureOutOfUseIn(folder, MOVES);
    const std::string backup = captureInFolder(folder);
    for (const MovedBackupRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::string script = program_test::replaced(backup, "Drive= 1I:1:1, 1I:1:2\n", "Drive= 2I:1:1, 2I:1:2\n");
        if (*row.from != '\0')
            script = program_test::replaced(script, row.from, row.to);
        const ScriptRun run = applyScriptInFolder(folder, script, {"-reset"});
        EXPECT_EQ(run.status, 2832 & 0xFF) << run.errors;
        EXPECT_NE(run.errors.find("ERROR: (2832) "), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find("Logical Drive 1 on Array A (1I:1:1, 1I:1:2) would be made again on 2I:1:1, "
                                  "2I:1:2"),
                  std::string::npos)
            << run.errors;
        EXPECT_EQ(program_test::dataOutRequests(run.log), std::vector<std::string>()) << run.log;
        EXPECT_FALSE(run.stateWritten);
    }
}

}  // namespace

#endif

}  // namespace reset_new_drive_runs_test
