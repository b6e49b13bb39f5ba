// A run on a new storage system that stops part way leaves the script's host
// lines (HBA_WW_ID=, ConnectionName=, HostMode=) unapplied with the rest:
// the entry names them, and its way on, followed as worded in the script's
// own form (a Reconfigure of a drive, then the rest of the script on its
// own), reaches what the script makes where nothing is refused: names, host
// modes and access as the script says. An id that names no host is named
// in its entry; on a box that lists no host yet, which holds no logical
// drive, the entry says the id cannot be judged until it holds one.
//
// presentation_empty_storage_system.json holds no array; once it holds a
// logical drive it lists db01 (5001438001A2B3D6, WINDOWS), web01
// (5001438001A2B3C4, LINUX) and old01. The script gives the controller
// settings, Logical Drives 1 and 2 on a new Array A with an access list
// each, and renames both hosts with new modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "script_process.h"
#include "testing/advised_steps.h"

namespace host_lines_way_on_runs_test {

#ifdef KRNVXM_DIRECTORY

namespace {

using program_test::captureInFolder;
using program_test::dataOutRequests;
using program_test::errorLines;
using program_test::fixturePath;
using program_test::readFile;
using program_test::ScriptLines;
using program_test::ScriptRun;
using program_test::scriptText;
using program_test::TemporaryDirectory;
using program_test::writeFile;

const std::string DB01 = "5001438001A2B3D6";
const std::string WEB01 = "5001438001A2B3C4";
// One digit off: no host's id.
const std::string TYPO = "5001438001A2B399";

const ScriptLines HEADER = {{"Action", "Configure"}, {"Method", "Custom"}, {"Controller", "WWN 50014380029A4C00"}};
const ScriptLines SETTINGS = {{"ReadCache", "40"}, {"WriteCache", "60"}, {"RebuildPriority", "High"},
                              {"SSPState", "Enabled"}};

// The script's lines with access to Logical Drive 1 given to firstAccess
// and its first host's HBA_WW_ID= given as firstHost.
ScriptLines script(const std::string& firstAccess, const std::string& firstHost)
{
    ScriptLines lines = HEADER;
    lines.insert(lines.end(), SETTINGS.begin(), SETTINGS.end());
    lines.insert(lines.end(), {{"Array", "A"},
                               {"Drive", "1E:1:1, 1E:1:2"},
                               {"LogicalDrive", "1"},
                               {"RAID", "1"},
                               {"Size", "10000"},
                               {"SSPAdaptersWithAccess", firstAccess},
                               {"LogicalDrive", "2"},
                               {"RAID", "1"},
                               {"Size", "10000"},
                               {"SSPAdaptersWithAccess", WEB01},
                               {"HBA_WW_ID", firstHost},
                               {"ConnectionName", "db02"},
                               {"HostMode", "LINUX"},
                               {"HBA_WW_ID", WEB01},
                               {"ConnectionName", "web02"},
                               {"HostMode", "WINDOWS"}});
    return lines;
}

struct WayOnRow {
    const char* name;
    bool xml;
    ScriptLines script;
    // The stand-in's fault rule; "" for none.
    std::string faults;
    // The one error entry's start, up to "; made:", without the controller.
    std::string refusal;

    friend void PrintTo(const WayOnRow& row, std::ostream* out) { *out << row.name; }
};

// The controller parameters (0x63) are written twice for the first drive
// (its defaults), then for RebuildPriority; the access list of each drive
// is its one presentation command (0x87) of its kind.
const std::string PRIORITY_REFUSED =
    "[{\"opcode\": \"0x63\", \"nth\": 3, \"sense_key\": 5, \"asc\": \"0x24\", \"ascq\": 0}]";
const std::string SECOND_ACCESS_REFUSED =
    "[{\"opcode\": \"0x87\", \"nth\": 2, \"count\": 1, \"sense_key\": 5, \"asc\": \"0x24\", \"ascq\": 0}]";

const std::string MISTYPED_ACCESS = "ERROR: (2854) Invalid SSP Adapter Id, Adapter ID: \"" + TYPO + "\"";
const std::string MISTYPED_HOST = "ERROR: (2854) Invalid SSP Adapter Id. Adapter not found, Adapter ID: \"" + TYPO + "\"";

const std::vector<WayOnRow> ROWS = {
    {"AMistypedAccessId", false, script(TYPO, DB01), "", MISTYPED_ACCESS},
    {"AMistypedAccessIdInXml", true, script(TYPO, DB01), "", MISTYPED_ACCESS},
    {"ARefusedSetting", false, script(DB01, DB01), PRIORITY_REFUSED, "ERROR: (3002) Command Failed"},
    {"ARefusedSettingInXml", true, script(DB01, DB01), PRIORITY_REFUSED, "ERROR: (3002) Command Failed"},
    {"ARefusedAccessWrite", false, script(DB01, DB01), SECOND_ACCESS_REFUSED, "ERROR: (2853) Cannot change SSP"},
    {"ARefusedAccessWriteInXml", true, script(DB01, DB01), SECOND_ACCESS_REFUSED, "ERROR: (2853) Cannot change SSP"},
    // The box lists its hosts once the first drive is made: the host whose
    // id is a typo is refused after the settings.
    {"AMistypedHostId", false, script(DB01, TYPO), "", MISTYPED_HOST},
    {"AMistypedHostIdInXml", true, script(DB01, TYPO), "", MISTYPED_HOST},
};

// The items of the list that follows the words in the entry, up to the
// next clause, as script lines; the ids mended as the entry asks.
ScriptLines namedLines(const std::string& entry, const std::string& words, bool xml)
{
    ScriptLines lines;
    const std::size_t at = entry.find(words);
    if (at == std::string::npos)
        return lines;
    std::string list = entry.substr(at + words.size());
    list = list.substr(0, std::min({list.find(";"), list.find(", and the script's"), list.find(", with ")}));
    const std::regex item(xml ? "<([A-Za-z_]+)>([^<]*)</[A-Za-z_]+>" : "([A-Za-z_]+)= ([^,]*)");
    const bool mend = entry.find(" mended to ids of hosts the storage system lists", at) != std::string::npos &&
                      entry.find(", with ", at) != std::string::npos;
    for (auto it = std::sregex_iterator(list.begin(), list.end(), item); it != std::sregex_iterator(); ++it)
        lines.push_back({(*it)[1].str(), mend && (*it)[2].str() == TYPO ? DB01 : (*it)[2].str()});
    return lines;
}

// The steps the entry gives, as a user writes them from its words: a
// Reconfigure of the drive it names (its access mended where it says so),
// then the rest of the script on its own.
std::vector<ScriptLines> stepsOf(const std::string& entry, const ScriptLines& script, bool xml)
{
    std::vector<ScriptLines> steps;
    const std::string settingsWords = "the script's controller settings, which this run did not apply: ";
    const std::string hostWords = "the script's host lines, which this run did not apply: ";
    const std::size_t restAt = entry.find("run the rest of the script on its own");
    const std::string access = program_test::accessReconfigureOf(
        entry, xml, entry.find(", mended to ids of hosts") != std::string::npos ? DB01 : WEB01);
    if (!access.empty()) {
        ScriptLines reconfigure = {{"Action", "Reconfigure"}, HEADER[1], HEADER[2]};
        const std::string own = entry.substr(0, restAt);
        for (const ScriptLines& named : {namedLines(own, settingsWords, xml), namedLines(own, hostWords, xml)})
            reconfigure.insert(reconfigure.end(), named.begin(), named.end());
        std::smatch drive;
        EXPECT_TRUE(std::regex_search(access, drive, std::regex("Array= (.*)\nLogicalDrive= (.*)\n"
                                                                "SSPAdaptersWithAccess= (.*)\n")));
        reconfigure.insert(reconfigure.end(), {{"Array", drive[1].str()},
                                               {"LogicalDrive", drive[2].str()},
                                               {"SSPAdaptersWithAccess", drive[3].str()}});
        steps.push_back(reconfigure);
    }
    if (restAt == std::string::npos)
        return steps;
    const std::string rest = entry.substr(restAt);
    ScriptLines lines = HEADER;
    const ScriptLines settings = namedLines(rest, settingsWords, xml);
    lines.insert(lines.end(), settings.begin(), settings.end());
    // Each drive not made with its section's lines, on Array A named alone
    // where the entry says it was made.
    std::smatch notMade;
    if (std::regex_search(entry, notMade, std::regex("; not made: Logical Drive ([0-9]+);"))) {
        lines.push_back({"Array", "A"});
        if (rest.find("with Array A, made in this run") == std::string::npos)
            lines.push_back({"Drive", "1E:1:1, 1E:1:2"});
        bool taking = false;
        for (const auto& line : script) {
            if (line.first == "LogicalDrive")
                taking = line.second == notMade[1].str();
            else if (line.first == "HBA_WW_ID")
                taking = false;
            if (taking)
                lines.push_back(line);
        }
    }
    const ScriptLines hosts = namedLines(rest, hostWords, xml);
    lines.insert(lines.end(), hosts.begin(), hosts.end());
    steps.push_back(lines);
    return steps;
}

class HostLinesWayOnRunsTest : public program_test::StandInTest, public ::testing::WithParamInterface<WayOnRow> {
protected:
    program_test::ProgramPausesSkipped m_pausesSkipped;
};

TEST_P(HostLinesWayOnRunsTest, TheWayOnAsWordedReachesTheScriptsHostsAndAccess)
{
    const WayOnRow& row = GetParam();
    const std::string scriptName = row.xml ? "script.xml" : "script.ini";
    // The oracle: the script as meant, where nothing is refused.
    TemporaryDirectory oracle;
    program_test::keepStandInFilesIn(oracle);
    ::setenv("KRNVXM_FIXTURE", fixturePath("presentation_empty_storage_system.json").c_str(), 1);
    writeFile(oracle.file(scriptName), scriptText(script(DB01, DB01), row.xml));
    const ScriptRun clean = program_test::runInFolder(oracle, {"-i", scriptName});
    ASSERT_EQ(clean.status, 0) << clean.errors;
    const std::string expected = captureInFolder(oracle);
    // Worked out by hand: both hosts renamed, with their new modes, and each
    // drive seen by the host the script gives it.
    const std::string controllers = "; Controller Specifications\n";
    ASSERT_NE(expected.find("\nHBA_WW_ID= " + DB01 + "\nConnectionName= db02\nHostMode= LINUX\n"), std::string::npos)
        << expected;
    ASSERT_NE(expected.find("\nHBA_WW_ID= " + WEB01 + "\nConnectionName= web02\nHostMode= WINDOWS\n"),
              std::string::npos)
        << expected;
    ASSERT_NE(program_test::driveSection(expected, "1").find("\nSSPAdaptersWithAccess = " + DB01 + "\n"),
              std::string::npos)
        << expected;
    ASSERT_NE(program_test::driveSection(expected, "2").find("\nSSPAdaptersWithAccess = " + WEB01 + "\n"),
              std::string::npos)
        << expected;

    TemporaryDirectory folder;
    program_test::keepStandInFilesIn(folder);
    writeFile(folder.file(scriptName), scriptText(row.script, row.xml));
    if (!row.faults.empty())
        ::setenv("KRNVXM_FAULTS", row.faults.c_str(), 1);
    const ScriptRun refused = program_test::runInFolder(folder, {"-i", scriptName});
    ::unsetenv("KRNVXM_FAULTS");
    EXPECT_NE(refused.status, 0);
    const std::vector<std::string> errors = errorLines(refused.errors);
    ASSERT_EQ(errors.size(), 1u) << refused.errors;
    const std::string& entry = errors.front();
    EXPECT_EQ(entry.substr(0, row.refusal.size()), row.refusal) << entry;
    // Every host line the run left is named, as the script gives it.
    const std::string hostLines =
        row.xml ? "<HBA_WW_ID>" + row.script[row.script.size() - 6].second + "</HBA_WW_ID>"
                : "HBA_WW_ID= " + row.script[row.script.size() - 6].second;
    EXPECT_NE(entry.find(hostLines), std::string::npos) << entry;

    for (const ScriptLines& step : stepsOf(entry, row.script, row.xml)) {
        writeFile(folder.file(scriptName), scriptText(step, row.xml));
        const ScriptRun followed = program_test::runInFolder(folder, {"-i", scriptName});
        EXPECT_EQ(followed.status, 0) << followed.errors << readFile(folder.file(scriptName));
        EXPECT_EQ(errorLines(followed.errors), std::vector<std::string>{}) << readFile(folder.file(scriptName));
    }
    const std::string after = captureInFolder(folder);
    EXPECT_EQ(program_test::withAccessListsSorted(after.substr(after.find(controllers))),
              program_test::withAccessListsSorted(expected.substr(expected.find(controllers))))
        << entry;
}

INSTANTIATE_TEST_SUITE_P(Rows, HostLinesWayOnRunsTest, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<WayOnRow>& info) { return std::string(info.param.name); });

// A host whose id is a typo, on the box that lists no host while it holds
// no logical drive, in a script that makes none: refused before the first
// write, its id named, the entry saying only what the box shows.
class UnlistedHostIdRunsTest : public program_test::StandInTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UnlistedHostIdRunsTest, TheEntryNamesTheIdAndWritesNothing)
{
    const bool xml = GetParam();
    const std::string scriptName = xml ? "script.xml" : "script.ini";
    TemporaryDirectory folder;
    program_test::keepStandInFilesIn(folder);
    ::setenv("KRNVXM_FIXTURE", fixturePath("presentation_empty_storage_system.json").c_str(), 1);
    ScriptLines lines = HEADER;
    lines.insert(lines.end(), SETTINGS.begin(), SETTINGS.end());
    lines.insert(lines.end(), {{"HBA_WW_ID", TYPO}, {"ConnectionName", "db02"}, {"HostMode", "LINUX"}});
    writeFile(folder.file(scriptName), scriptText(lines, xml));
    const std::string before = captureInFolder(folder);
    const ScriptRun refused = program_test::runInFolder(folder, {"-i", scriptName});
    EXPECT_EQ(refused.status, 2854 & 0xFF);
    EXPECT_EQ(errorLines(refused.errors),
              std::vector<std::string>{
                  MISTYPED_HOST +
                  ": the storage system lists its host adapters only while it holds a logical drive, and the script "
                  "leaves it with none, so whether the id is one of them cannot be told until it holds one; give "
                  "the hosts a logical drive, or leave the host lines out"})
        << refused.errors;
    EXPECT_EQ(dataOutRequests(refused.log), std::vector<std::string>{});
    EXPECT_EQ(captureInFolder(folder), before);
}

INSTANTIATE_TEST_SUITE_P(Forms, UnlistedHostIdRunsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Xml" : "Ini"; });

}  // namespace

#endif

}  // namespace host_lines_way_on_runs_test
