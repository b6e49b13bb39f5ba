// A script refused by the check that -reset makes before its clear is
// refused by the run itself just the same: each row is applied once with
// -reset to transformations_moves.json as it stands, and once without it to
// a copy of the fixture cleared beforehand, and both runs must give the
// entries of the row. The -reset run must change nothing: no data-out request
// reaches the controller and a capture after it is the capture before.
//
// transformations_moves.json holds arrays A (1I:1:1, 1I:1:2; RAID 0 drive
// 1), B (1I:1:3 to 1I:1:5; RAID 5 drives 2 and 3) and C (1I:1:6 to 1I:1:8;
// RAID 5 drive 4) of 2048 MB SAS drives and six free drives 2I:1:1 to
// 2I:1:6: fourteen drives once cleared. Its controller offers strip sizes of
// 8 to 256 KB.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "script_process.h"
#include "testing/text_replacement.h"

namespace reset_check_agreement_runs_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::dataOutRequests;
using program_test::errorLines;
using program_test::replaced;
using program_test::ScriptRun;
using program_test::TemporaryDirectory;
using program_test::writeFile;

const std::string ORVANTE = "\tController VXW Brivane RC Orvante, SLOT 1\n";
const std::string HALCYON = "\tController VXW Brivane Vault Halcyon, WWN 50014380029A4C00\n";

const std::string HEAD = "Action= Configure\n"
                         "Method= Custom\n"
                         "Controller= SLOT 1\n";

// The fixture's own configuration, as its capture gives it.
const std::string RESTORE = HEAD +
                            "Array= A\n"
                            "Drive= 1I:1:1, 1I:1:2\n"
                            "LogicalDrive= 1\n"
                            "RAID= 0\n"
                            "Size= 502\n"
                            "; SizeBlocks= 1028160\n"
                            "StripSize= 64\n"
                            "Array= B\n"
                            "Drive= 1I:1:3, 1I:1:4, 1I:1:5\n"
                            "LogicalDrive= 2\n"
                            "RAID= 5\n"
                            "Size= 502\n"
                            "; SizeBlocks= 1028160\n"
                            "LogicalDrive= 3\n"
                            "RAID= 5\n"
                            "Size= 502\n"
                            "; SizeBlocks= 1028160\n"
                            "Array= C\n"
                            "Drive= 1I:1:6, 1I:1:7, 1I:1:8\n"
                            "LogicalDrive= 4\n"
                            "RAID= 5\n"
                            "Size= 502\n"
                            "; SizeBlocks= 1028160\n";

// A fourth array after the restore, on the drives given, with one logical
// drive of the lines given.
std::string withArrayD(const std::string& drives, const std::string& lines)
{
    return RESTORE + "Array= D\nDrive= " + drives + "\nLogicalDrive= 5\n" + lines + "Size= 100\n";
}

// host_access_storage_system.json: two logical drives (RAID 5 over 1E:1:1 to
// 1E:1:5, spare 1E:1:6), taken out of use as a clear requires.
const std::string STORAGE_HEAD = "Action= Configure\n"
                                 "Method= Custom\n"
                                 "Controller= WWN 50014380029A4C00\n";

const std::string SIX_FREE = "2I:1:1, 2I:1:2, 2I:1:3, 2I:1:4, 2I:1:5, 2I:1:6";

struct AgreementRow {
    const char* name;
    std::string script;
    std::string entry;  // the error file but the last controller's name
    bool storageSystem = false;  // a storage system's fixture instead
    const char* storageFixture = "host_access_storage_system.json";
    // What the run on the cleared copy adds to the entry: where the copy
    // shows its presentation state only once it holds a logical drive, the
    // run meets the refusal after it made the drive, and says so.
    std::string madeByTheClearedRun = "";
};

void PrintTo(const AgreementRow& row, std::ostream* out)
{
    *out << row.name;
}

const std::vector<AgreementRow> ROWS = {
    // The strip size the controller does not offer, and what it does.
    {"StripSizeNotOffered", replaced(RESTORE, "StripSize= 64\n", "StripSize= 1024\n"),
     "ERROR: (2844) Invalid Strip Size, Volume: 1, Requested: 1024, Allowed: 8, 16, 32, 64, 128, 256"},
    // Six drives split into two RAID 50 groups of three, never into three
    // groups of two.
    {"Raid50ParityGroupsTooSmall", withArrayD(SIX_FREE, "RAID= 50\nNPG= 3\n"),
     "ERROR: (3006) Invalid Number of Parity Groups, Volume: 5, Requested: 3; the array has 6 drives, too few for 3 "
     "parity groups of at least 3, Allowed: 2"},
    // Three of the six do not divide into two groups.
    {"Raid50ParityGroupsThatDoNotDivide", withArrayD("2I:1:1, 2I:1:2, 2I:1:3, 2I:1:4, 2I:1:5, 2I:1:6", "RAID= 50\nNPG= 4\n"),
     "ERROR: (3006) Invalid Number of Parity Groups, Volume: 5, Requested: 4; the array has 6 drives, which do not "
     "divide into 4 equal parity groups, Allowed: 2"},
    // RAID 1 on four drives is made as RAID 10, which has no parity groups.
    {"ParityGroupsForRaid1OnFourDrives", withArrayD("2I:1:1, 2I:1:2, 2I:1:3, 2I:1:4", "RAID= 1\nNPG= 2\n"),
     "ERROR: (3006) Invalid Number of Parity Groups, Volume: 5, Requested: 2; RAID10 is not laid out in parity "
     "groups, Allowed: 1"},
    {"ParityGroupsForRaid5", withArrayD("2I:1:1, 2I:1:2, 2I:1:3", "RAID= 5\nNPG= 2\n"),
     "ERROR: (3006) Invalid Number of Parity Groups, Volume: 5, Requested: 2; RAID5 is not laid out in parity "
     "groups, Allowed: 1"},
    // RAID 1 takes two drives and RAID 10 an even number: three take neither.
    {"Raid1OnThreeDrives", withArrayD("2I:1:1, 2I:1:2, 2I:1:3", "RAID= 1\n"),
     "ERROR: (2842) Invalid Raid, Volume: 5, Requested: RAID1, which takes exactly 2 drives; the array has 3 drives"},
    {"ArrayBFirst", replaced(RESTORE, "Array= A\n", "Array= B\n"),
     "ERROR: (2827) New Array ID does not match the next available Array ID, requested Array ID: B, next available: A"},
    {"ArrayLetterGap", replaced(RESTORE, "Array= C\n", "Array= D\n"),
     "ERROR: (2827) New Array ID does not match the next available Array ID, requested Array ID: D, next available: C"},
    {"ArrayOfThreeLetters", replaced(RESTORE, "Array= C\n", "Array= CCC\n"),
     "ERROR: (2827) New Array ID does not match the next available Array ID,"
          " requested Array ID: CCC, next available: C"},
    // An array named again takes more logical drives, not more drives.
    {"ArrayNamedAgainWithDrives", RESTORE + "Array= A\nDrive= 2I:1:1\nLogicalDrive= 5\nRAID= 0\nSize= 100\n",
     "ERROR: (2828) New Array ID already exists, requested Array ID: A"},
    // A controller of its own has one path to its drives.
    {"PreferredPathOnALocalController", replaced(RESTORE, "LogicalDrive= 1\n", "LogicalDrive= 1\nPreferredPath= 2\n"),
     "ERROR: (2861) Controller does not support redundancy settings. Not applicable to this device."},
    // A controller that takes no boot volume refuses one whatever its number.
    {"BootVolumeNamingNoLogicalDrive", RESTORE + "BootVolumePrimary= 99\n",
     "ERROR: (3002) Command Failed, Unable to Set the Boot Volume: not applicable to this device"},
    {"PresentationOnALocalController", RESTORE + "SSPState= Enable\n",
     "ERROR: (2064) Controller does not support SSP"},
    {"SspAccessOnALocalController",
     replaced(RESTORE, "LogicalDrive= 1\n", "LogicalDrive= 1\nSSPAdaptersWithAccess= 1\n"),
     "ERROR: (3020) SSP must be enabled in order to perform this operation."},
    // The settings step's refusal, then the failure its walk ends with.
    {"ChassisNameOnALocalController", RESTORE + "ChassisName= Shelf\n",
     "ERROR: (2850) Controller does not support Chassis Name" + ORVANTE + "ERROR: (3002) Command Failed"},
    // A storage system whose controllers are not in asymmetric active-active
    // mode gives its drives no preferred path, whatever it holds.
    {"PreferredPathOnAStorageSystemOutOfActiveActiveMode",
     STORAGE_HEAD + "Array= A\nDrive= 1E:1:1, 1E:1:2\nLogicalDrive= 1\nRAID= 1\nSize= 1000\nPreferredPath= 2\n",
     "ERROR: (2861) Controller does not support redundancy settings. Redundancy mode not asymmetrical active active.",
     true},
    // host_access_ssp_off.json: the same storage system with its presentation
    // off, which the clear leaves off.
    {"SspAccessWhereThePresentationIsOff",
     STORAGE_HEAD + "Array= A\nDrive= 1E:1:1, 1E:1:2\nLogicalDrive= 1\nRAID= 1\nSize= 1000\n"
                    "SSPAdaptersWithAccess= 5001438001A2B3C4\n",
     "ERROR: (3020) SSP must be enabled in order to perform this operation.", true, "host_access_ssp_off.json",
     "; made: Logical Drive 1; not made: none"},
};

class ResetCheckAgreementRunsTest : public program_test::StandInTest,
                                    public ::testing::WithParamInterface<AgreementRow> {
protected:
    // The stand-in keeps its state in the folder and starts from the fixture
    // with every logical drive out of use, as a clear requires.
    void useFolder(const TemporaryDirectory& folder)
    {
        program_test::keepStandInFilesIn(folder);
        writeFile(folder.file("fixture.json"),
                  program_test::fixtureWithDrivesOutOfUse(GetParam().storageSystem ? GetParam().storageFixture
                                                                                   : "transformations_moves.json"));
        ::setenv("KRNVXM_FIXTURE", folder.file("fixture.json").c_str(), 1);
    }

    static ScriptRun apply(const TemporaryDirectory& folder, const std::string& script,
                           const std::vector<std::string>& arguments)
    {
        return program_test::applyScriptInFolder(folder, script, arguments);
    }

    static std::string capture(const TemporaryDirectory& folder) { return program_test::captureInFolder(folder); }

    TemporaryDirectory m_reset;
    TemporaryDirectory m_cleared;
};

TEST_P(ResetCheckAgreementRunsTest, TheCheckBeforeTheClearAndTheRunGiveTheSameEntry)
{
    const AgreementRow& row = GetParam();
    const std::string& named = row.storageSystem ? HALCYON : ORVANTE;

    useFolder(m_reset);
    const std::string before = capture(m_reset);
    const ScriptRun checked = apply(m_reset, row.script, {"-reset"});
    EXPECT_EQ(checked.errors, row.entry + named);
    EXPECT_NE(checked.status, 0);
    EXPECT_EQ(dataOutRequests(checked.log), std::vector<std::string>{});
    EXPECT_EQ(capture(m_reset), before);

    useFolder(m_cleared);
    const ScriptRun clear =
        apply(m_cleared, (row.storageSystem ? STORAGE_HEAD : HEAD) + "ClearConfigurationWithDataLoss= Yes\n", {});
    ASSERT_TRUE(errorLines(clear.errors).empty()) << clear.errors;
    ASSERT_EQ(capture(m_cleared).find("Array= "), std::string::npos);
    const ScriptRun run = apply(m_cleared, row.script, {});
    EXPECT_EQ(errorLines(run.errors), errorLines(row.entry + row.madeByTheClearedRun + named)) << run.errors;
    EXPECT_NE(run.errors.find(row.entry + row.madeByTheClearedRun + named), std::string::npos) << run.errors;
    EXPECT_EQ(run.status, checked.status);
}

INSTANTIATE_TEST_SUITE_P(Rows, ResetCheckAgreementRunsTest, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<AgreementRow>& info) {
                             return std::string(info.param.name);
                         });

#endif

}  // namespace

}  // namespace reset_check_agreement_runs_test
