// Renumbering and the cache flush applied by script to the storage system of
// the driver-library stand-in (host_access_storage_system.json: array A with
// logical drives "shared" 1 and "backup" 2, LUNs 0 and 1; db01 ...D6 granted
// LUN 0, ...E8 every LUN; controller B active; one battery-backed cache
// board), then read back from the stand-in's state file, its command log and
// a capture on the same state. The section names the storage system; the
// commands go to its active array controller.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "bmic_log_lines.h"
#include "script_process.h"

namespace storage_system_maintenance_scripts_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::bmicDataOut;
using program_test::cachingOfEachDrive;
using program_test::readFile;
using program_test::ScriptRun;

const char* const FIXTURE = "host_access_storage_system.json";
const std::string HEADER = "Action= Reconfigure\nMethod= Custom\nController= WWN 50014380029A4C00\n";
const std::string HALCYON = "\tController VXW Brivane Vault Halcyon, WWN 50014380029A4C00";
// Controller B, the active one, as the stand-in names it on this path.
const char* const ACTIVE = "vault1-B@fc0";

// Label and number of each logical drive the state keeps, in its order:
// "shared=0 backup=1 ".
std::string numbersByLabel(const std::string& state)
{
    static const std::regex DRIVE("\"number\": (\\d+),[^{}]*?\"label\": \"(\\w+)\"");
    std::string numbers;
    for (auto it = std::sregex_iterator(state.begin(), state.end(), DRIVE); it != std::sregex_iterator(); ++it)
        numbers += (*it)[2].str() + "=" + (*it)[1].str() + " ";
    return numbers;
}

// The LUNs of db01's entry in the storage system's access control, as the
// state writes them ("" when the state keeps none: the fixture's list holds).
std::string grantedToDb01(const std::string& state)
{
    const std::size_t at = state.find("\"access_control\"");
    if (at == std::string::npos)
        return "";
    static const std::regex LUNS("\"fibre\": \"5001438001A2B3D6\",\\s*\"luns\": \\[([^\\]]*)\\]");
    std::smatch luns;
    const std::string rest = state.substr(at);
    if (!std::regex_search(rest, luns, LUNS))
        return "none";
    return std::regex_replace(luns[1].str(), std::regex("\\s"), "");
}

// Per logical drive of the capture: "<number>:<its access list> ".
std::string accessPerDrive(const std::string& capture)
{
    static const std::regex DRIVE("\nLogicalDrive= (\\d+)\n((?:[^\n]+\n)*)");
    static const std::regex ACCESS("SSPAdaptersWithAccess = ([^\n]*)");
    std::string text;
    for (auto it = std::sregex_iterator(capture.begin(), capture.end(), DRIVE); it != std::sregex_iterator(); ++it) {
        const std::string body = (*it)[2].str();
        std::smatch access;
        text += (*it)[1].str() + ":" + (std::regex_search(body, access, ACCESS) ? access[1].str() : "") + " ";
    }
    return text;
}

class StorageSystemMaintenanceScripts : public program_test::ScriptFolderTest {
protected:
    StorageSystemMaintenanceScripts() : ScriptFolderTest(FIXTURE) {}

    std::string state() const { return readFile(m_directory.file("state.json")); }

    // The data-out BMIC calls of a run, each checked to have gone to the
    // active controller.
    static std::vector<std::string> sentToActive(const ScriptRun& run)
    {
        const std::vector<std::string> all = bmicDataOut(run.log);
        EXPECT_EQ(bmicDataOut(run.log, ACTIVE), all) << run.log;
        return all;
    }
};

TEST_F(StorageSystemMaintenanceScripts, ARenumberedDriveTakesItsAccessListAlongAndComesBack)
{
    const std::string before = capture();
    // ...E8 sees every drive and is written with each.
    EXPECT_EQ(accessPerDrive(before), "1:5001438001A2B3E8, 5001438001A2B3D6 2:5001438001A2B3E8 ");

    const ScriptRun renumbered = apply(HEADER + "Array= A\nLogicalDrive= 1\nRenumber= 2\n");
    ASSERT_EQ(renumbered.status, 0) << renumbered.errors;
    EXPECT_EQ(renumbered.errors, "");
    // One reorder record of 32 one-byte entries, the identity with 0 and 1
    // exchanged: against a zeroed record, byte 0 (1) and bytes 2-31 differ.
    EXPECT_EQ(sentToActive(renumbered), std::vector<std::string>{"0x56 dlen=512 changed=0,2-31"});
    EXPECT_EQ(numbersByLabel(state()), "shared=1 backup=0 ");
    EXPECT_EQ(grantedToDb01(state()), "1");
    // The capture lists the array's drives in the order they lie on it: the
    // drive now numbered 2 still lies first.
    const std::string after = capture();
    EXPECT_EQ(accessPerDrive(after), "2:5001438001A2B3E8, 5001438001A2B3D6 1:5001438001A2B3E8 ") << after;

    // The drive now numbered 2 back to 1: the storage system reads as before.
    const ScriptRun back = apply(HEADER + "Array= A\nLogicalDrive= 2\nRenumber= 1\n");
    ASSERT_EQ(back.status, 0) << back.errors;
    EXPECT_EQ(sentToActive(back), std::vector<std::string>{"0x56 dlen=512 changed=0,2-31"});
    EXPECT_EQ(numbersByLabel(state()), "shared=0 backup=1 ");
    EXPECT_EQ(grantedToDb01(state()), "0");
    EXPECT_EQ(capture(), before);
}

TEST_F(StorageSystemMaintenanceScripts, ARenumberThatCannotBeDoneIsReportedAndChangesNothing)
{
    struct Row {
        const char* name;
        const char* fixture;
        const char* faults;
        std::string number;
        std::string errors;
        std::vector<std::string> sent;
    };
    const std::string OUT_OF_RANGE =
        "ERROR: (2834) Invalid Logical Drive. The target volume ID must be in the range 1..Max Number of Supported "
        "Volumes" +
        HALCYON + "\n";
    const Row rows[] = {
        {"number 0", FIXTURE, "", "0", OUT_OF_RANGE, {}},
        {"past the controller's 32", FIXTURE, "", "33", OUT_OF_RANGE, {}},
        {"no number", FIXTURE, "", "two", OUT_OF_RANGE, {}},
        {"controllers without the reorder command", "host_access_ssp_off.json", "", "2",
         "ERROR: (3045) The RENUMBER command is not availalbe for this volume. Require controller firmware upgrade." +
             HALCYON + "\n",
         {}},
        {"the controller refuses the record", FIXTURE, R"([{"opcode": "0x56", "command_status": 4}])", "2",
         "ERROR: (3044) The RENUMBER command failed, Volume = 1, Renumber = 2, status: failure" + HALCYON + "\n", {"0x56 dlen=512 changed="}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ::unlink(m_directory.file("state.json").c_str());
        program_test::useFixture(row.fixture);
        if (*row.faults != '\0')
            ::setenv("KRNVXM_FAULTS", row.faults, 1);
        const ScriptRun refused = apply(HEADER + "Array= A\nLogicalDrive= 1\nRenumber= " + row.number + "\n");
        ::unsetenv("KRNVXM_FAULTS");
        EXPECT_NE(refused.status, 0);
        EXPECT_EQ(refused.errors, row.errors);
        EXPECT_EQ(sentToActive(refused), row.sent);
        EXPECT_FALSE(refused.stateWritten);
    }
}

TEST_F(StorageSystemMaintenanceScripts, TheCacheOfTheActiveControllerIsFlushedOrDisabled)
{
    struct Row {
        const char* name;
        const char* word;
        const char* faults;
        std::string errors;
        std::vector<std::string> sent;
        const char* flag;  // bDisableFlag as the state keeps it; "" no state
        const char* caching;
    };
    const Row rows[] = {
        {"disabled: byte 0 of the block set", "FlushDisable", "", "", {"0xC2 dlen=512 changed=0"}, "1",
         "Disabled Disabled "},
        {"flushed: an all-zero block", "FlushEnable", "", "", {"0xC2 dlen=512 changed=none"}, "0",
         "Enabled Enabled "},
        {"refused", "FlushDisable", R"([{"opcode": "0xC2", "command_status": 4}])",
         "ERROR: (3002) Command Failed, Flush Cache Failed." + HALCYON + "\n", {"0xC2 dlen=512 changed="}, "",
         "Enabled Enabled "},
    };
    static const std::regex FLAG("\"bDisableFlag\": (\\d+)");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ::unlink(m_directory.file("state.json").c_str());
        if (*row.faults != '\0')
            ::setenv("KRNVXM_FAULTS", row.faults, 1);
        const ScriptRun applied = apply(HEADER + "CacheState= " + row.word + "\n");
        ::unsetenv("KRNVXM_FAULTS");
        EXPECT_EQ(applied.status == 0, row.errors.empty());
        EXPECT_EQ(applied.errors, row.errors);
        EXPECT_EQ(sentToActive(applied), row.sent);
        EXPECT_EQ(applied.stateWritten, *row.flag != '\0');
        std::smatch flag;
        const std::string kept = applied.stateWritten ? state() : "";
        EXPECT_EQ(std::regex_search(kept, flag, FLAG) ? flag[1].str() : "", row.flag);
        EXPECT_EQ(cachingOfEachDrive(capture()), row.caching);
    }
}

#endif

}  // namespace

}  // namespace storage_system_maintenance_scripts_test
