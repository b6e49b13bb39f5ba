// Host access applied by script to a storage system of the driver-library
// stand-in (host_access_storage_system.json: LUNs 0 and 1; web01 ...C4 named,
// not logged in, LINUX; db01 ...D6 logged in, WINDOWS, granted LUN 0; ...E8
// logged in, unnamed, granted every LUN; old01 ...F0 in the server-name table
// only) and read back from the stand-in's state file and a capture on the same
// state. Refused scripts send nothing and leave no state behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "script_process.h"

namespace host_access_scripts_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::maskDate;
using program_test::stateMember;
using program_test::readFile;
using program_test::ScriptRun;
using program_test::TemporaryDirectory;
using program_test::writeFile;

const char* const FIXTURE = "host_access_storage_system.json";
const std::string HEADER = "Action= Reconfigure\nMethod= Custom\nController= WWN 50014380029A4C00\n";
const std::string HALCYON = "\tController VXW Brivane Vault Halcyon, WWN 50014380029A4C00";
// The management key the program is built with, as text and as the
// hexadecimal the stand-in keeps.
const char* const KEY = "TOMVERAL";
const char* const KEY_HEX = "544F4D564552414C";

// The server-name table as the controller holds it, built by hand: a count,
// then per entry 16 bytes of name and the 8 id bytes, zeros to 2048 bytes.
std::string serverNameTable(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string bytes(2048, '\0');
    bytes[0] = static_cast<char>(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        bytes.replace(2 + 32 * i, entries[i].first.size(), entries[i].first);
        for (std::size_t b = 0; b < 8; ++b)
            bytes[2 + 32 * i + 16 + b] = static_cast<char>(std::stoi(entries[i].second.substr(2 * b, 2), nullptr, 16));
    }
    std::string hex;
    char digits[3];
    for (const char c : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(c));
        hex += digits;
    }
    return hex;
}

// The access-control commands that carried data to the controller, as their
// CDBs (service action and parameter length show which command it was).
std::vector<std::string> accessControlWrites(const std::string& log)
{
    static const std::regex WRITE("dir=out .*cdb=(87[0-9A-F]+)");
    std::vector<std::string> found;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::smatch what;
        if (line.find("entry=control") != std::string::npos && std::regex_search(line, what, WRITE))
            found.push_back(what[1].str());
    }
    return found;
}

// The data a run carried to the controllers. The rescan every discovery of a
// storage system asks for (an information class that changes nothing) is not
// among them.
std::set<std::string> writes(const std::string& log)
{
    std::set<std::string> commands = program_test::dataOutCommands(log);
    commands.erase("setinfo");
    return commands;
}

class HostAccessScriptsTest : public program_test::ScriptFolderTest {
protected:
    HostAccessScriptsTest() : ScriptFolderTest(FIXTURE) {}

    std::string state() const { return readFile(m_directory.file("state.json")); }
    std::string accessControl() const { return stateMember(state(), "access_control"); }
};

TEST_F(HostAccessScriptsTest, ConnectionNamesChangeOnlyTheirOwnEntryOfTheServerNameTable)
{
    struct Row {
        const char* name;
        std::string script;
        std::vector<std::pair<std::string, std::string>> table;
        std::string captured;  // the adapter's lines in the capture
    };
    const Row rows[] = {
        {"renamed in place, the entries before and after kept in their places",
         "HBA_WW_ID= 5001438001A2B3D6\nConnectionName= db02\n",
         {{"web01", "5001438001A2B3C4"}, {"db02", "5001438001A2B3D6"}, {"old01", "5001438001A2B3F0"}},
         "HBA_WW_ID= 5001438001A2B3D6\nConnectionName= db02\nHostMode= WINDOWS\n"},
        {"a host without a name gets an entry at the end",
         "HBA_WW_ID= 5001438001A2B3E8\nConnectionName= app01\n",
         {{"web01", "5001438001A2B3C4"},
          {"db01", "5001438001A2B3D6"},
          {"old01", "5001438001A2B3F0"},
          {"app01", "5001438001A2B3E8"}},
         "HBA_WW_ID= 5001438001A2B3E8\nConnectionName= app01\nHostMode= Default\n"},
        {"the empty name removes the entry", "HBA_WW_ID= 5001438001A2B3F0\nConnectionName= \n",
         {{"web01", "5001438001A2B3C4"}, {"db01", "5001438001A2B3D6"}}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ::unlink(m_directory.file("state.json").c_str());
        const ScriptRun applied = apply(HEADER + row.script);
        ASSERT_EQ(applied.status, 0) << applied.errors;
        EXPECT_EQ(writes(applied.log), std::set<std::string>{"opcode=0xD6"});
        EXPECT_EQ(stateMember(state(), "server_names"), "\"" + serverNameTable(row.table) + "\"");
        const std::string captured = capture();
        if (!row.captured.empty())
            EXPECT_NE(captured.find("\n" + row.captured), std::string::npos) << captured;
        else
            EXPECT_EQ(captured.find("5001438001A2B3F0"), std::string::npos) << captured;
    }
}

TEST_F(HostAccessScriptsTest, AHostModeRewritesOnlyItsHostsRecordAndReadsBack)
{
    const ScriptRun applied = apply(HEADER + "HBA_WW_ID= 5001438001A2B3D6\nHostMode= VMWARE\n");
    ASSERT_EQ(applied.status, 0) << applied.errors;
    // The host table (two 40-byte records after the 28-byte header), then
    // the server-name table written back as read.
    EXPECT_EQ(accessControlWrites(applied.log), std::vector<std::string>{"87190000000000000000000000" "6C" "0000"});
    EXPECT_EQ(stateMember(accessControl(), "host_attributes"),
              "[\"02000000000000005001438001A2B3C4000000000000000000000000000000000000000000000000\","
              "\"0B000000000000005001438001A2B3D6000000000000000000000000000000000000000000000000\"]");
    EXPECT_EQ(stateMember(state(), "server_names"),
              "\"" +
                  serverNameTable(
                      {{"web01", "5001438001A2B3C4"}, {"db01", "5001438001A2B3D6"}, {"old01", "5001438001A2B3F0"}}) +
                  "\"");
    const std::string captured = capture();
    EXPECT_NE(captured.find("\nHBA_WW_ID= 5001438001A2B3D6\nConnectionName= db01\nHostMode= VMWARE\n"),
              std::string::npos)
        << captured;
    EXPECT_NE(captured.find("\nHBA_WW_ID= 5001438001A2B3C4\nConnectionName= web01\nHostMode= LINUX\n"),
              std::string::npos);
}

TEST_F(HostAccessScriptsTest, AHostModeOfAHostWithoutARecordFailsAndWritesNothing)
{
    // old01 has a name but no record in the host table: nothing to change.
    const ScriptRun applied = apply(HEADER + "HBA_WW_ID= 5001438001A2B3F0\nHostMode= LINUX\n");
    EXPECT_NE(applied.status, 0);
    EXPECT_EQ(applied.errors, "ERROR: (3002) Command Failed, Set Host Mode, Adapter: 5001438001A2B3F0, HostMode= "
                              "LINUX, host not in host table" +
                                  HALCYON + "\n");
    EXPECT_TRUE(writes(applied.log).empty()) << applied.log;
    EXPECT_FALSE(applied.stateWritten);
}

TEST_F(HostAccessScriptsTest, AccessListsGrantAndRevokePerLogicalDrive)
{
    // LUN 0: db01 loses it, web01 (no entry yet) and the grant-all host gain
    // it; the grant-all entry keeps its grant of every LUN.
    const ScriptRun applied =
        apply(HEADER + "Array= A\nLogicalDrive= 1\nSSPAdaptersWithAccess= 5001438001A2B3C4, 5001438001A2B3E8\n");
    ASSERT_EQ(applied.status, 0) << applied.errors;
    // Two MANAGE ACL lists of the changed entries after the 28-byte header:
    // the grants first, the grant-all host's page (32 bytes, its LUNs not
    // sent) and web01's new page with one 20-byte LUN descriptor (52): 112;
    // then db01's page without LUNs (32): 60.
    EXPECT_EQ(accessControlWrites(applied.log),
              (std::vector<std::string>{"87000000000000000000000000700000", "870000000000000000000000003C0000"}));
    EXPECT_EQ(stateMember(accessControl(), "aces"),
              "[{\"fibre\":\"5001438001A2B3E8\",\"grant_all\":true,\"luns\":[]},"
              "{\"fibre\":\"5001438001A2B3D6\",\"grant_all\":false,\"luns\":[]},"
              "{\"fibre\":\"5001438001A2B3C4\",\"grant_all\":false,\"luns\":[0]}]");
    EXPECT_EQ(stateMember(accessControl(), "key"), std::string("\"") + KEY_HEX + "\"");
    const std::string captured = capture();
    EXPECT_NE(captured.find("LogicalDrive= 1\nRAID= 5\n"), std::string::npos);
    // The grant-all host is written with every drive, where a restore can
    // give it back.
    EXPECT_NE(captured.find("Caching= Enabled\nSSPAdaptersWithAccess = 5001438001A2B3E8, 5001438001A2B3C4\n\n; "
                            "Logical Drive"),
              std::string::npos)
        << captured;

    // LUN 1 to db01 and web01 together: both entries gain it in one list.
    const ScriptRun second =
        apply(HEADER + "Array= A\nLogicalDrive= 2\nSSPAdaptersWithAccess= 5001438001A2B3D6, 5001438001A2B3C4\n");
    ASSERT_EQ(second.status, 0) << second.errors;
    // One list, nothing withdrawn: db01 with LUN 1 (52 bytes), web01 with
    // LUNs 0 and 1 (72) after the header: 152.
    EXPECT_EQ(accessControlWrites(second.log), std::vector<std::string>{"87000000000000000000000000980000"});
    EXPECT_EQ(stateMember(accessControl(), "aces"),
              "[{\"fibre\":\"5001438001A2B3E8\",\"grant_all\":true,\"luns\":[]},"
              "{\"fibre\":\"5001438001A2B3D6\",\"grant_all\":false,\"luns\":[1]},"
              "{\"fibre\":\"5001438001A2B3C4\",\"grant_all\":false,\"luns\":[0,1]}]");
    EXPECT_NE(capture().find("SSPAdaptersWithAccess = 5001438001A2B3E8, 5001438001A2B3D6, 5001438001A2B3C4\n"),
              std::string::npos);
}

TEST_F(HostAccessScriptsTest, PresentationSwitchesOffAndOnAgain)
{
    const ScriptRun off = apply(HEADER + "SSPState= Disabled\n");
    ASSERT_EQ(off.status, 0) << off.errors;
    // DISABLE ACCESS CONTROLS: 12 parameter bytes.
    EXPECT_EQ(accessControlWrites(off.log), std::vector<std::string>{"870100000000000000000000000C0000"});
    EXPECT_EQ(stateMember(accessControl(), "enabled"), "false");
    EXPECT_EQ(stateMember(accessControl(), "aces"), "[]");
    EXPECT_NE(capture().find("\nSSPState= Disabled\n"), std::string::npos);

    // On again: the first online host (db01, selector 0) is listed, without
    // LUNs, once.
    const ScriptRun on = apply(HEADER + "SSPState= Enabled\n");
    ASSERT_EQ(on.status, 0) << on.errors;
    // MANAGE ACL with the (empty) list reported and db01's page without LUNs:
    // 28 + 32 bytes.
    EXPECT_EQ(accessControlWrites(on.log), std::vector<std::string>{"870000000000000000000000003C0000"});
    EXPECT_EQ(stateMember(accessControl(), "enabled"), "true");
    EXPECT_EQ(stateMember(accessControl(), "aces"), "[{\"fibre\":\"5001438001A2B3D6\",\"grant_all\":false,\"luns\":[]}]");
    EXPECT_EQ(stateMember(accessControl(), "key"), std::string("\"") + KEY_HEX + "\"");
    EXPECT_NE(capture().find("\nSSPState= Enabled\n"), std::string::npos);
}

TEST_F(HostAccessScriptsTest, RefusedScriptsSendNothingAndKeepTheState)
{
    struct Row {
        const char* name;
        const char* fixture;
        std::string script;
        std::string errors;
    };
    const Row rows[] = {
        {"host mode the controller does not offer", FIXTURE,
         HEADER + "HBA_WW_ID= 5001438001A2B3D6\nHostMode= SOLARIS\n",
         "ERROR: (3023) Invalid Host Mode. Available options: \n\tDEFAULT (default value)\n\tWINDOWS (current "
         "value)\n\tLINUX\n\tVMWARE\n" +
             HALCYON + "\n"},
        {"connection name with a character outside the set", FIXTURE,
         HEADER + "HBA_WW_ID= 5001438001A2B3D6\nConnectionName= db$01\n",
         "ERROR: (3021) Invalid connection name. Syntax error at '$' in \"db$01\": it is not a valid connectionname "
         "character." +
             HALCYON + "\n"},
        // A character of two, three or four bytes is named whole, never cut.
        {"connection name with a letter of two bytes", FIXTURE,
         HEADER + "HBA_WW_ID= 5001438001A2B3D6\nConnectionName= caf\xC3\xA9" "01\n",
         "ERROR: (3021) Invalid connection name. Syntax error at '\xC3\xA9' in \"caf\xC3\xA9" "01\": it is not a "
         "valid connectionname character." +
             HALCYON + "\n"},
        {"connection name with a sign of three bytes", FIXTURE,
         HEADER + "HBA_WW_ID= 5001438001A2B3D6\nConnectionName= db\xE2\x82\xAC" "01\n",
         "ERROR: (3021) Invalid connection name. Syntax error at '\xE2\x82\xAC' in \"db\xE2\x82\xAC" "01\": it is "
         "not a valid connectionname character." +
             HALCYON + "\n"},
        {"connection name with a character of four bytes", FIXTURE,
         HEADER + "HBA_WW_ID= 5001438001A2B3D6\nConnectionName= db\xF0\x9F\x98\x80\n",
         "ERROR: (3021) Invalid connection name. Syntax error at '\xF0\x9F\x98\x80' in \"db\xF0\x9F\x98\x80\": it "
         "is not a valid connectionname character." +
             HALCYON + "\n"},
        {"unknown adapter", FIXTURE, HEADER + "HBA_WW_ID= 5001438001A2B3FF\nHostMode= LINUX\n",
         "ERROR: (3024) Invalid Adapter ID. Adapter: 5001438001A2B3FF" + HALCYON + "\n"},
        {"unknown adapter in an access list", FIXTURE,
         HEADER + "Array= A\nLogicalDrive= 1\nSSPAdaptersWithAccess= 5001438001A2B3C4, 5001438001A2B3FF\n",
         "ERROR: (2854) Invalid SSP Adapter Id, Adapter ID: \"5001438001A2B3FF\"" + HALCYON + "\n"},
        {"controller without host modes", "host_access_no_host_modes.json",
         HEADER + "HBA_WW_ID= 5001438001A2B3D6\nHostMode= LINUX\n",
         "ERROR: (3025) This controller does not have host mode modification capability. Adapter: "
         "5001438001A2B3D6. Host modes not supported.\tController VXW Brivane Vault Kalmar, WWN 50014380029A4C00\n"},
        {"access list while presentation is off", "host_access_ssp_off.json",
         HEADER + "Array= A\nLogicalDrive= 1\nSSPAdaptersWithAccess= 5001438001A2B3C4\n",
         "ERROR: (3020) SSP must be enabled in order to perform this operation." + HALCYON + "\n"},
        {"presentation on a controller without it", "host_access_no_ssp.json",
         "Action= Reconfigure\nMethod= Custom\nController= First\nSSPState= Enabled\n",
         "ERROR: (2064) Controller does not support SSP\tController VXW Brivane Vault Newhaven, WWN "
         "50014380029A4C00\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ::unlink(m_directory.file("state.json").c_str());
        program_test::useFixture(row.fixture);
        const ScriptRun applied = apply(row.script);
        EXPECT_NE(applied.status, 0);
        EXPECT_EQ(applied.errors, row.errors);
        EXPECT_TRUE(writes(applied.log).empty()) << applied.log;
        EXPECT_FALSE(applied.stateWritten);
    }
}

TEST_F(HostAccessScriptsTest, AnAccessListRefusedUnderBothKeysIsReportedAndChangesNothing)
{
    // Each key gets its own answer; the entry quotes the one to the
    // management key, which the system is meant to hold.
    ::setenv("KRNVXM_FAULTS",
             R"([{"opcode": "0x87", "nth": 1, "count": 1, "sense_key": 5, "asc": 38, "ascq": 0},
                 {"opcode": "0x87", "nth": 2, "count": 1, "sense_key": 5, "asc": 36, "ascq": 0}])",
             1);
    const ScriptRun applied = apply(HEADER + "Array= A\nLogicalDrive= 2\nSSPAdaptersWithAccess= 5001438001A2B3D6\n");
    EXPECT_NE(applied.status, 0);
    EXPECT_EQ(applied.errors, "ERROR: (2853) Cannot change SSP settings, Logical Drive 2, access not granted to "
                              "5001438001A2B3D6: the controller answered sense key 5 (illegal request), ASC 0x26, ASCQ 0x00" +
                                  HALCYON + "\n");
    // The management key, then the empty key: two tries, no third.
    EXPECT_EQ(accessControlWrites(applied.log).size(), 2u) << applied.log;
    EXPECT_FALSE(applied.stateWritten);
}

TEST_F(HostAccessScriptsTest, AStorageSystemWithTheEmptyKeyTakesTheSecondTryAndGetsTheManagementKey)
{
    program_test::useFixture("host_access_empty_key.json");
    const ScriptRun applied = apply(HEADER + "Array= A\nLogicalDrive= 2\nSSPAdaptersWithAccess= 5001438001A2B3D6\n");
    ASSERT_EQ(applied.status, 0) << applied.errors;
    // The first MANAGE ACL, with the management key, is refused; the same
    // list again with the empty key is taken and sets the management key.
    const std::vector<std::string> writes = accessControlWrites(applied.log);
    ASSERT_EQ(writes.size(), 2u) << applied.log;
    EXPECT_EQ(writes[0], writes[1]);
    EXPECT_EQ(stateMember(accessControl(), "key"), std::string("\"") + KEY_HEX + "\"");
    EXPECT_EQ(stateMember(accessControl(), "aces"),
              "[{\"fibre\":\"5001438001A2B3E8\",\"grant_all\":true},"
              "{\"fibre\":\"5001438001A2B3D6\",\"grant_all\":false,\"luns\":[0,1]}]");
}

TEST_F(HostAccessScriptsTest, TheKeyReachesNoLogErrorFileOrCapture)
{
    const ScriptRun granted = apply(HEADER + "Array= A\nLogicalDrive= 1\nSSPAdaptersWithAccess= 5001438001A2B3C4\n"
                                             "HBA_WW_ID= 5001438001A2B3C4\nHostMode= WINDOWS\n");
    EXPECT_EQ(granted.status, 0) << granted.errors;
    const ScriptRun off = apply(HEADER + "SSPState= Disabled\n");
    EXPECT_EQ(off.status, 0) << off.errors;
    const std::string captured = capture();
    for (const std::string& text : {granted.log, granted.errors, off.log, off.errors, captured, m_lastCaptureLog}) {
        EXPECT_EQ(text.find(KEY), std::string::npos);
        EXPECT_EQ(text.find(KEY_HEX), std::string::npos);
    }
}

#endif

}  // namespace

}  // namespace host_access_scripts_test
