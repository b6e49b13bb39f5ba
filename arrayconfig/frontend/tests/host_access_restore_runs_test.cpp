// Host access through a backup and its restore, and the entries of a host
// access that fails, with the program against the stand-in on
// host_access_storage_system.json (LUNs 0 and 1; ...E8 logged in, unnamed,
// granted every LUN; db01 ...D6 logged in, granted LUN 0; web01 ...C4 named,
// not logged in; old01 ...F0 in the server-name table only). A restore
// gives every host back the volumes it saw; an entry names the host, the
// logical drive or the name it was about, and why it failed.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "script_process.h"

namespace host_access_restore_runs_test {

#ifdef KRNVXM_DIRECTORY

namespace {

using program_test::accessOf;
using program_test::readFile;
using program_test::runInFolder;
using program_test::ScriptRun;
using program_test::writeFile;

const std::string HALCYON = "\tController VXW Brivane Vault Halcyon, WWN 50014380029A4C00";
const std::string HEADER = "Action= Reconfigure\nMethod= Custom\nController= WWN 50014380029A4C00\n";

// The logical drive's access line of a capture ("" without one).
std::string accessLine(const std::string& capture, int number)
{
    const std::size_t drive = capture.find("\nLogicalDrive= " + std::to_string(number) + "\n");
    if (drive == std::string::npos)
        return "no drive";
    const std::size_t end = capture.find("\n\n", drive + 1);
    const std::string section = capture.substr(drive, end - drive);
    static const std::regex ACCESS("\nSSPAdaptersWithAccess = ([^\n]*)");
    std::smatch access;
    return std::regex_search(section, access, ACCESS) ? access[1].str() : "";
}

// The shipped fixture with both volumes out of use, so that -reset may
// delete them, in one folder whose state carries from run to run.
class HostAccessRestoreRunsTest : public program_test::StandInFolderTest {
protected:
    void SetUp() override
    {
        StandInFolderTest::SetUp();
        if (IsSkipped())
            return;
        useFixtureInFolder(program_test::fixtureWithDrivesOutOfUse("host_access_storage_system.json"));
    }

    std::string capture(const std::string& name)
    {
        const ScriptRun captured = runInFolder(m_directory, {"-c", name});
        EXPECT_EQ(captured.status, 0) << captured.errors;
        return readFile(m_directory.file(name));
    }

    std::string state() const { return readFile(m_directory.file("state.json")); }
};

TEST_F(HostAccessRestoreRunsTest, AHostGrantedEveryVolumeSeesEachOfThemAfterARestore)
{
    const std::string backup = capture("backup.ini");
    // The script grants drive by drive: the host that sees every volume is
    // listed with each, the hosts in the order they log in (...E8 first).
    EXPECT_EQ(accessLine(backup, 1), "5001438001A2B3E8, 5001438001A2B3D6") << backup;
    EXPECT_EQ(accessLine(backup, 2), "5001438001A2B3E8") << backup;

    const ScriptRun restored = runInFolder(m_directory, {"-i", "backup.ini", "-reset"});
    EXPECT_EQ(restored.status, 0) << restored.errors;
    EXPECT_EQ(restored.errors.find("ERROR"), std::string::npos) << restored.errors;
    // What the fixture granted, host by host: ...E8 both volumes, db01 the
    // first, the others nothing.
    const std::string access = state();
    const std::string e8 = accessOf(access, "5001438001A2B3E8");
    EXPECT_TRUE(e8 == "all" || e8 == "0,1") << e8 << "\n" << access;
    EXPECT_EQ(accessOf(access, "5001438001A2B3D6"), "0") << access;
    for (const char* host : {"5001438001A2B3C4", "5001438001A2B3F0"}) {
        const std::string granted = accessOf(access, host);
        EXPECT_TRUE(granted == "none" || granted.empty()) << host << ": " << granted;
    }
    const std::string again = capture("again.ini");
    EXPECT_EQ(accessLine(again, 1), accessLine(backup, 1)) << again;
    EXPECT_EQ(accessLine(again, 2), accessLine(backup, 2)) << again;
}

// Changes of host access that the controller refuses, each on the shipped
// fixture: the entry names what was asked (the host and the name or mode,
// or which way presentation was to go) and what the controller answered,
// and nothing is changed.
class HostAccessFailureRunsTest : public program_test::ScriptFolderTest {
protected:
    HostAccessFailureRunsTest() : ScriptFolderTest("host_access_storage_system.json") {}
};

TEST_F(HostAccessFailureRunsTest, ARefusedChangeNamesWhatWasAskedAndTheControllersAnswer)
{
    struct Row {
        const char* name;
        const char* faults;
        std::string script;
        std::string errors;
    };
    // Invalid field in the parameter list (5/24h) for the server-name table
    // write; the access-control commands refused with 5/26h under both keys.
    const char* const TABLE_WRITE_REFUSED = R"([{"opcode": "0xD6", "sense_key": 5, "asc": "0x24", "ascq": 0}])";
    const char* const ACCESS_CONTROL_REFUSED = R"([{"opcode": "0x87", "count": 0, "sense_key": 5, "asc": 38, "ascq": 0}])";
    const Row rows[] = {
        {"connection name the controller does not take", TABLE_WRITE_REFUSED,
         HEADER + "HBA_WW_ID= 5001438001A2B3E8\nConnectionName= app01\n",
         "ERROR: (3002) Command Failed, Set Connection Name, Adapter: 5001438001A2B3E8, ConnectionName= app01, the "
         "controller answered sense key 5 (illegal request), ASC 0x24, ASCQ 0x00" +
             HALCYON + "\n"},
        {"presentation the controller does not switch off", ACCESS_CONTROL_REFUSED, HEADER + "SSPState= Disabled\n",
         "ERROR: (2853) Cannot change SSP settings, presentation could not be switched off: the controller answered "
         "sense key 5 (illegal request), ASC 0x26, ASCQ 0x00" +
             HALCYON + "\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ::unlink(m_directory.file("state.json").c_str());
        ::setenv("KRNVXM_FAULTS", row.faults, 1);
        const ScriptRun applied = apply(row.script);
        ::unsetenv("KRNVXM_FAULTS");
        EXPECT_NE(applied.status, 0);
        EXPECT_EQ(applied.errors, row.errors);
        EXPECT_FALSE(applied.stateWritten);
    }
}

}  // namespace

#endif

}  // namespace host_access_restore_runs_test
