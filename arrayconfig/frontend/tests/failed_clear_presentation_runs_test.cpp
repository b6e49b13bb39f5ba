// A clear of a storage system that the box refuses at its first deletion,
// run by the program against the stand-in's host_access_storage_system.json
// with both logical drives out of use. Before it deletes anything the clear
// has set the box's settings to their defaults (RebuildPriority and
// ExpandPriority Low to Medium, SurfaceScanMode Disabled to Idle) and
// switched presentation off, which drops the access lists: LUN 0 (Logical
// Drive 1) was granted to 5001438001A2B3E8 and 5001438001A2B3D6, LUN 1
// (Logical Drive 2) to 5001438001A2B3E8. The entry names those changes and
// the way back, which the test follows as printed; the same clear refused
// again changes nothing, and says so.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "script_process.h"

namespace failed_clear_presentation_runs_test {

#ifdef KRNVXM_DIRECTORY

namespace {

using program_test::accessOf;
using program_test::readFile;
using program_test::runInFolder;
using program_test::ScriptLines;
using program_test::ScriptRun;
using program_test::stateMember;
using program_test::writeFile;

const std::string HALCYON = "\tController VXW Brivane Vault Halcyon, WWN 50014380029A4C00\n";
const char* const FIRST_DELETION_REFUSED =
    "[{\"opcode\": \"0x51\", \"nth\": 1, \"sense_key\": 5, \"asc\": \"0x24\", \"ascq\": 0}]";

const std::string CHANGED =
    ", Unable to clear the configuration, changed: selective storage presentation, switched off, so every host now "
    "sees Logical Drive 1, Logical Drive 2; the controller settings RebuildPriority, ExpandPriority, "
    "SurfaceScanMode, set to their defaults; not deleted: Logical Drive 1, Logical Drive 2, Array A; to go back, ";
// One script line to a line, behind the tab that indents an entry's lists;
// the controller's context on the unindented line after them.
const std::string INI_WAY_BACK =
    "run a script of these lines:\n\tAction= Reconfigure\n\tMethod= Custom\n\tController= WWN 50014380029A4C00\n"
    "\tRebuildPriority= Low\n\tExpandPriority= Low\n\tSurfaceScanMode= Disabled\n\tSSPState= Enabled\n\tArray= A\n"
    "\tLogicalDrive= 1\n\tSSPAdaptersWithAccess= 5001438001A2B3E8, 5001438001A2B3D6\n\tLogicalDrive= 2\n"
    "\tSSPAdaptersWithAccess= 5001438001A2B3E8\nend of the script's lines";
const std::string XML_WAY_BACK =
    "run a script of these elements in a <Config.document> element: <Action>Reconfigure</Action>"
    "<Method>Custom</Method><Controller ID=\"WWN 50014380029A4C00\"><RebuildPriority>Low</RebuildPriority>"
    "<ExpandPriority>Low</ExpandPriority><SurfaceScanMode>Disabled</SurfaceScanMode><SSPState>Enabled</SSPState>"
    "<Array ID=\"A\"><LogicalDrive ID=\"1\"><SSPAdaptersWithAccess>5001438001A2B3E8, "
    "5001438001A2B3D6</SSPAdaptersWithAccess></LogicalDrive><LogicalDrive ID=\"2\"><SSPAdaptersWithAccess>"
    "5001438001A2B3E8</SSPAdaptersWithAccess></LogicalDrive></Array></Controller>";
const std::string NOTHING_CHANGED =
    ", Unable to clear the configuration, not changed: Logical Drive 1, Logical Drive 2, Array A";

struct FailedClearRow {
    const char* name;
    bool clearLine;  // ClearConfigurationWithDataLoss= YES, else -reset
    bool xml;
};

void PrintTo(const FailedClearRow& row, std::ostream* out)
{
    *out << row.name;
}

const std::vector<FailedClearRow> ROWS = {
    {"ClearLineIni", true, false},
    {"ResetIni", false, false},
    {"ClearLineXml", true, true},
    {"ResetXml", false, true},
};

// The box's presentation switch as the stand-in keeps it: "true" or "false".
std::string presentationOf(const std::string& state)
{
    return stateMember(stateMember(state, "access_control"), "enabled");
}

// The way back as the entry prints it, copied as it stands into the script
// it describes: the XML elements into a document, and in INI every indented
// line after "these lines:", tabs and all, as a reader takes the lines it
// shows.
std::string wayBackScript(const std::string& entry, bool xml)
{
    if (xml) {
        static const std::regex ELEMENTS("in a <Config.document> element: (<Action>.*</Controller>)");
        std::smatch what;
        if (!std::regex_search(entry, what, ELEMENTS)) {
            ADD_FAILURE() << "no way back in " << entry;
            return "";
        }
        return "<?xml version=\"1.0\"?>\n<Config.document>\n" + what[1].str() + "\n</Config.document>\n";
    }
    const std::string opening = "run a script of these lines:\n";
    const std::size_t from = entry.find(opening);
    if (from == std::string::npos) {
        ADD_FAILURE() << "no way back in " << entry;
        return "";
    }
    std::istringstream lines(entry.substr(from + opening.size()));
    std::string script;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind('\t', 0) == 0)
            script += line + "\n";
    return script;
}

class FailedClearPresentationRunsTest : public program_test::StandInFolderTest,
                                        public ::testing::WithParamInterface<FailedClearRow> {
protected:
    program_test::ProgramPausesSkipped m_pausesSkipped;
    void SetUp() override
    {
        StandInFolderTest::SetUp();
        if (IsSkipped())
            return;
        useFixtureInFolder(program_test::fixtureWithDrivesOutOfUse("host_access_storage_system.json"));
    }

    // The row's clear followed by a new array, the first deletion refused.
    ScriptRun refusedClear()
    {
        const FailedClearRow& row = GetParam();
        ScriptLines lines = {{"Action", "Configure"}, {"Method", "Custom"}, {"Controller", "WWN 50014380029A4C00"}};
        if (row.clearLine)
            lines.push_back({"ClearConfigurationWithDataLoss", "YES"});
        lines.insert(lines.end(), {{"Array", "A"},
                                   {"Drive", "1E:1:1, 1E:1:2"},
                                   {"LogicalDrive", "1"},
                                   {"RAID", "1"},
                                   {"Size", "10000"}});
        const std::string file = row.xml ? "clear.xml" : "clear.ini";
        writeFile(m_directory.file(file), program_test::scriptText(lines, row.xml));
        std::vector<std::string> arguments = {"-i", file};
        if (!row.clearLine)
            arguments.push_back("-reset");
        ::setenv("KRNVXM_FAULTS", FIRST_DELETION_REFUSED, 1);
        const ScriptRun run = runInFolder(m_directory, arguments);
        ::unsetenv("KRNVXM_FAULTS");
        return run;
    }
};

TEST_P(FailedClearPresentationRunsTest, TheEntryNamesPresentationAndSettingsAndItsWayBackRestoresThem)
{
    const FailedClearRow& row = GetParam();
    const ScriptRun failed = refusedClear();
    EXPECT_EQ(failed.status, 3002 & 0xFF);
    EXPECT_EQ(failed.errors,
              "ERROR: (3002) Command Failed" + CHANGED + (row.xml ? XML_WAY_BACK : INI_WAY_BACK) + HALCYON);
    // What the entry says happened did: the box presents to every host.
    const std::string cleared = readFile(m_directory.file("state.json"));
    EXPECT_EQ(presentationOf(cleared), "false");
    EXPECT_EQ(accessOf(cleared, "5001438001A2B3E8"), "none");

    // The same clear refused again: the first one left nothing for its
    // reset to change, and the entry says that nothing changed.
    const ScriptRun again = refusedClear();
    EXPECT_EQ(again.errors, "ERROR: (3002) Command Failed" + NOTHING_CHANGED + HALCYON);

    const std::string back = wayBackScript(failed.errors, row.xml);
    ASSERT_FALSE(back.empty());
    const std::string file = row.xml ? "back.xml" : "back.ini";
    writeFile(m_directory.file(file), back);
    const ScriptRun restored = runInFolder(m_directory, {"-i", file});
    EXPECT_EQ(restored.status, 0) << back << restored.errors;
    EXPECT_EQ(restored.errors.find("ERROR"), std::string::npos) << restored.errors;

    // LUN 0 to ...E8 and ...D6, LUN 1 to ...E8 again; the settings as the
    // fixture had them.
    const std::string state = readFile(m_directory.file("state.json"));
    EXPECT_EQ(presentationOf(state), "true");
    EXPECT_EQ(accessOf(state, "5001438001A2B3E8"), "0,1");
    EXPECT_EQ(accessOf(state, "5001438001A2B3D6"), "0");
    const std::string capture = program_test::withAccessListsSorted(program_test::captureInFolder(m_directory));
    EXPECT_NE(capture.find("Controller= WWN 50014380029A4C00\nReadCache= 20\nWriteCache= 80\nRebuildPriority= Low\n"
                           "ExpandPriority= Low\nSurfaceScanMode= Disabled\nDriveWriteCache= Disabled\n"
                           "ChassisName= VAULT 2040\nSSPState= Enabled\n"),
              std::string::npos)
        << capture;
    for (const auto& [number, hosts] : {std::pair<const char*, const char*>{"1", "5001438001A2B3D6, 5001438001A2B3E8"},
                                        {"2", "5001438001A2B3E8"}})
        EXPECT_NE(capture.find(std::string("LogicalDrive= ") + number +
                               "\nRAID= 5\nSize= 3815458\n; SizeBlocks= 7814057984\n; Sectors= 0\nStripSize= 256\n"
                               "Caching= Enabled\nSSPAdaptersWithAccess = " + hosts + "\n\n"),
                  std::string::npos)
            << capture;
}

INSTANTIATE_TEST_SUITE_P(Rows, FailedClearPresentationRunsTest, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<FailedClearRow>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

#endif

}  // namespace failed_clear_presentation_runs_test
