// A new logical drive of a storage system that presents its drives gets the
// access its script gives it, as an existing one does: the program and the
// stand-in, every logical drive of the fixture out of use. The stand-in's
// hosts (host_access_storage_system.json and the variants of its storage
// system): 5001438001A2B3E8 granted every logical drive, db01 5001438001A2B3D6,
// web01 5001438001A2B3C4. Each row's capture is held to an oracle run on a
// copy of the same fixture: without -reset, the same script without its access
// lines and then a Reconfigure that gives the drives that access (the way an
// existing drive gets it); under -reset, the same script without -reset on a
// copy cleared beforehand. The lines the new drives' access reads back are
// worked out by hand. A row whose controller presents nothing is refused for
// the access before anything is written: its oracle is the fixture as the
// row's first script left it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "script_process.h"

namespace new_drive_access_runs_test {

#ifdef KRNVXM_DIRECTORY

namespace {

using program_test::applyScriptInFolder;
using program_test::captureInFolder;
using program_test::driveSection;
using program_test::fixturePath;
using program_test::readFile;
using program_test::ScriptRun;
using program_test::TemporaryDirectory;
using program_test::writeFile;

const std::string VAULT = "Controller= WWN 50014380029A4C00\n";
const std::string CONFIGURE = "Action= Configure\nMethod= Custom\n";
const std::string RECONFIGURE = "Action= Reconfigure\nMethod= Custom\n";
// The script of a new Logical Drive 2 on array A with access for web01.
const std::string NEW_SECOND_DRIVE = CONFIGURE + VAULT +
                                     "Array= A\nLogicalDrive= 2\nRAID= 5\nSize= 77777\n"
                                     "SSPAdaptersWithAccess= 5001438001A2B3C4\n";
const std::string DELETE_THE_SECOND_DRIVE = RECONFIGURE + VAULT + "Array= A\nLogicalDrive= 2\nSize= 0\n";
const std::string ACCESS_LINE = "SSPAdaptersWithAccess= ";

// The fixture's text as a row starts from.
typedef std::string (*FixtureEdit)(const std::string& fixture);

// Without array A's second logical drive (label backup, the last one).
std::string withoutTheSecondDrive(const std::string& fixture)
{
    static const std::regex SECOND("\\},\\s*\\{\\s*\"number\": 1,[^}]*\"label\": \"backup\",[^}]*\\}");
    EXPECT_TRUE(std::regex_search(fixture, SECOND)) << "the fixture holds no second logical drive labelled backup";
    return std::regex_replace(fixture, SECOND, "}");
}

// With array A's spare, 1E:1:6, free: a drive for a new array.
std::string withTheSpareFree(const std::string& fixture)
{
    static const std::regex SPARE("\"spares\": \\[\\s*5\\s*\\]");
    EXPECT_TRUE(std::regex_search(fixture, SPARE)) << "the fixture holds no spare of index 5";
    return std::regex_replace(fixture, SPARE, "\"spares\": []");
}

struct AccessRow {
    const char* name;
    const char* fixture;
    FixtureEdit edit;         // nullptr: the fixture as shipped
    std::string before;       // a script run first, on the row and on its oracle alike; "" for none
    std::string script;       // the script under test
    bool reset;               // applied with -reset
    std::string oracleGrant;  // without -reset: the Reconfigure that gives the access after the drives are made
    int status;
    std::string error;  // the error file's first entry, "" for none
    // The access each new drive reads back: its LogicalDrive= number, then
    // the capture's access line of it ("" for none); none for a row refused.
    std::vector<std::pair<std::string, std::string>> access;
};

void PrintTo(const AccessRow& row, std::ostream* out)
{
    *out << row.name;
}

const std::string THIRD_DRIVE_ON_THE_SPARE = CONFIGURE + VAULT +
                                                 "Array= B\nDrive= 1E:1:6\nLogicalDrive= 3\nRAID= 0\nSize= 77777\n"
                                                 "SSPAdaptersWithAccess= 5001438001A2B3C4\n";
// A second drive, on a new array of the freed spare, of a storage system
// whose first drive fills its array and has no access list.
const std::string SECOND_DRIVE_ON_THE_SPARE = CONFIGURE + VAULT +
                                              "Array= B\nDrive= 1E:1:6\nLogicalDrive= 2\nRAID= 0\nSize= 77777\n"
                                              "SSPAdaptersWithAccess= 5001438001A2B3C4\n";
const std::string GRANT_ON_B =
    RECONFIGURE + VAULT + "Array= B\nLogicalDrive= 2\n" + ACCESS_LINE + "5001438001A2B3C4\n";
// The empty storage system: its first drive, then a second on a new array.
const std::string FIRST_AND_SECOND = CONFIGURE + VAULT +
                                     "Array= A\nDrive= 1E:1:1, 1E:1:2\nLogicalDrive= 1\nRAID= 1\nSize= 10000\n"
                                     "SSPAdaptersWithAccess= 5001438001A2B3D6\n"
                                     "Array= B\nDrive= 1E:1:3, 1E:1:4\nLogicalDrive= 2\nRAID= 1\nSize= 10000\n"
                                     "SSPAdaptersWithAccess= 5001438001A2B3C4\n";
// The cleared storage system: presentation, off after the clear, switched on
// by the first drive's own line; the second drive's access line alone.
const std::string RESET_WITH_THE_FIRST_DRIVES_STATE =
    CONFIGURE + VAULT +
    "Array= A\nDrive= 1E:1:1, 1E:1:2, 1E:1:3, 1E:1:4, 1E:1:5\nLogicalDrive= 1\nRAID= 5\nSize= 77777\n"
    "LogicalDriveSSPState= Enable\nSSPAdaptersWithAccess= 5001438001A2B3D6\n"
    "LogicalDrive= 2\nRAID= 5\nSize= 77777\nSSPAdaptersWithAccess= 5001438001A2B3C4\n";
// The same, switched on by the controller's line.
const std::string RESET_WITH_THE_CONTROLLERS_STATE =
    CONFIGURE + VAULT + "SSPState= Enable\n" +
    "Array= A\nDrive= 1E:1:1, 1E:1:2, 1E:1:3, 1E:1:4, 1E:1:5\nLogicalDrive= 1\nRAID= 5\nSize= 77777\n"
    "SSPAdaptersWithAccess= 5001438001A2B3D6\n"
    "LogicalDrive= 2\nRAID= 5\nSize= 77777\nSSPAdaptersWithAccess= 5001438001A2B3C4\n";
const std::string GRANT_THE_SECOND_DRIVE = RECONFIGURE + VAULT + "Array= A\nLogicalDrive= 2\n" + ACCESS_LINE +
                                           "5001438001A2B3C4\n";
const std::string SSP_NOT_ENABLED = "ERROR: (3020) SSP must be enabled in order to perform this operation.";

const std::vector<AccessRow> ROWS = {
    {"TheSecondDriveDeletedByTheProgramMadeAgain", "host_access_storage_system.json", nullptr,
     DELETE_THE_SECOND_DRIVE, NEW_SECOND_DRIVE, false, GRANT_THE_SECOND_DRIVE, 0, "",
     {{"2", "SSPAdaptersWithAccess = 5001438001A2B3E8, 5001438001A2B3C4"}}},
    {"TheSecondDriveLeftOutOfTheFixture", "host_access_storage_system.json", withoutTheSecondDrive, "",
     NEW_SECOND_DRIVE, false, GRANT_THE_SECOND_DRIVE, 0, "",
     {{"2", "SSPAdaptersWithAccess = 5001438001A2B3E8, 5001438001A2B3C4"}}},
    {"ANewArrayOfAFreeDrive", "host_access_storage_system.json", withTheSpareFree, "", THIRD_DRIVE_ON_THE_SPARE,
     false, RECONFIGURE + VAULT + "Array= B\nLogicalDrive= 3\n" + ACCESS_LINE + "5001438001A2B3C4\n", 0, "",
     {{"3", "SSPAdaptersWithAccess = 5001438001A2B3E8, 5001438001A2B3C4"}}},
    {"AModelWithoutHostModes", "host_access_no_host_modes.json", nullptr, DELETE_THE_SECOND_DRIVE,
     NEW_SECOND_DRIVE, false, GRANT_THE_SECOND_DRIVE, 0, "",
     {{"2", "SSPAdaptersWithAccess = 5001438001A2B3E8, 5001438001A2B3C4"}}},
    {"ASystemHoldingTheEmptyKey", "host_access_empty_key.json", nullptr, DELETE_THE_SECOND_DRIVE, NEW_SECOND_DRIVE,
     false, GRANT_THE_SECOND_DRIVE, 0, "", {{"2", "SSPAdaptersWithAccess = 5001438001A2B3E8, 5001438001A2B3C4"}}},
    {"APairInAsymmetricActiveActiveMode", "asymmetrical_pair.json", withTheSpareFree, "", SECOND_DRIVE_ON_THE_SPARE,
     false, GRANT_ON_B, 0, "", {{"2", "SSPAdaptersWithAccess = 5001438001A2B3C4"}}},
    {"ARedundantPair", "redundant_pair.json", withTheSpareFree, "", SECOND_DRIVE_ON_THE_SPARE, false, GRANT_ON_B, 0,
     "", {{"2", "SSPAdaptersWithAccess = 5001438001A2B3C4"}}},
    {"TheFirstDriveOfAnEmptySystemAndASecondOnANewArray", "presentation_empty_storage_system.json", nullptr, "",
     FIRST_AND_SECOND, false,
     RECONFIGURE + VAULT + "Array= A\nLogicalDrive= 1\n" + ACCESS_LINE + "5001438001A2B3D6\nArray= B\n" +
         "LogicalDrive= 2\n" + ACCESS_LINE + "5001438001A2B3C4\n",
     0, "",
     {{"1", "SSPAdaptersWithAccess = 5001438001A2B3D6"}, {"2", "SSPAdaptersWithAccess = 5001438001A2B3C4"}}},
    {"UnderResetPresentationSwitchedOnByTheFirstDrive", "host_access_storage_system.json", nullptr, "",
     RESET_WITH_THE_FIRST_DRIVES_STATE, true, "", 0, "",
     {{"1", "SSPAdaptersWithAccess = 5001438001A2B3D6"}, {"2", "SSPAdaptersWithAccess = 5001438001A2B3C4"}}},
    {"UnderResetPresentationSwitchedOnByTheController", "host_access_storage_system.json", nullptr, "",
     RESET_WITH_THE_CONTROLLERS_STATE, true, "", 0, "",
     {{"1", "SSPAdaptersWithAccess = 5001438001A2B3D6"}, {"2", "SSPAdaptersWithAccess = 5001438001A2B3C4"}}},
    // Presentation off: the access is refused as for an existing drive,
    // before the drive is made.
    {"ASystemWithPresentationOff", "host_access_ssp_off.json", nullptr, DELETE_THE_SECOND_DRIVE, NEW_SECOND_DRIVE,
     false, "", 3020 & 0xFF, SSP_NOT_ENABLED, {}},
    // A model without selective storage presentation, and a local
    // controller, present nothing.
    {"ASystemWithoutPresentation", "host_access_no_ssp.json", nullptr, DELETE_THE_SECOND_DRIVE, NEW_SECOND_DRIVE,
     false, "", 3020 & 0xFF, SSP_NOT_ENABLED, {}},
    {"ALocalController", "creation_controller.json", nullptr, "",
     CONFIGURE + "Controller= SLOT 1\nArray= A\nDrive= 1I:1:1, 1I:1:2\nLogicalDrive= 1\nRAID= 1\nSize= 10000\n" +
         ACCESS_LINE + "5001438001A2B3C4\n",
     false, "", 3020 & 0xFF, SSP_NOT_ENABLED, {}},
};

// The script without its access lines.
std::string withoutAccess(const std::string& script)
{
    static const std::regex ACCESS("SSPAdaptersWithAccess= [^\n]*\n");
    return std::regex_replace(script, ACCESS, "");
}

// The capture with its host sections, which come last, sorted: they stand in
// the order the controller's access list names the hosts, which the order of
// the grants sets, and a grant made by a Reconfigure comes in another order
// than one made with the drive. Which hosts there are and what each holds is
// what a row compares.
std::string withHostsSorted(const std::string& capture)
{
    const std::size_t first = capture.find("; HBA SSP Specifications\n");
    if (first == std::string::npos)
        return capture;
    std::vector<std::string> hosts;
    for (std::size_t at = first; at < capture.size();) {
        const std::size_t end = capture.find("\n\n", at);
        hosts.push_back(capture.substr(at, end == std::string::npos ? std::string::npos : end + 2 - at));
        at = end == std::string::npos ? capture.size() : end + 2;
    }
    std::sort(hosts.begin(), hosts.end());
    std::string sorted = capture.substr(0, first);
    for (const std::string& host : hosts)
        sorted += host + (host.size() >= 2 && host.compare(host.size() - 2, 2, "\n\n") == 0 ? "" : "\n\n");
    return sorted;
}

// The controller a script names, for the copy cleared beforehand.
std::string controllerOf(const std::string& script)
{
    const std::size_t at = script.find("Controller= ") + std::string("Controller= ").size();
    return script.substr(at, script.find('\n', at) - at);
}

class NewDriveAccessRunsTest : public program_test::StandInTest, public ::testing::WithParamInterface<AccessRow> {
protected:
    // The row's fixture text.
    std::string fixtureText() const
    {
        const AccessRow& row = GetParam();
        const std::string text = readFile(fixturePath(row.fixture));
        return row.edit ? row.edit(text) : text;
    }

    // Points the stand-in at the folder's copy of the row's fixture, with no
    // state yet, and runs the row's first script there.
    void startIn(const TemporaryDirectory& folder)
    {
        program_test::keepStandInFilesIn(folder);
        // Every logical drive out of use where it holds any, so that a
        // script may delete them.
        const std::string text = fixtureText();
        writeFile(folder.file("fixture.json"),
                  text.find("\"raid\"") != std::string::npos ? program_test::drivesOutOfUse(text) : text);
        ::setenv("KRNVXM_FIXTURE", folder.file("fixture.json").c_str(), 1);
        if (!GetParam().before.empty()) {
            const ScriptRun before = applyScriptInFolder(folder, GetParam().before, {});
            ASSERT_EQ(before.status, 0) << before.errors;
        }
    }

    // The oracle's capture: the copy cleared beforehand and the script
    // without -reset, or the script without its access lines and then the
    // Reconfigure that gives it; for a row refused, the copy as the row's
    // first script left it.
    std::string oracleCapture()
    {
        const AccessRow& row = GetParam();
        if (row.reset) {
            const program_test::ClearedCopy copy =
                program_test::clearedCopyOfText(m_oracle, fixtureText(), controllerOf(row.script));
            EXPECT_EQ(copy.clear.status, 0) << copy.clear.errors;
            const ScriptRun run = applyScriptInFolder(m_oracle, row.script, {});
            EXPECT_EQ(run.status, row.status) << run.errors;
            return captureInFolder(m_oracle);
        }
        startIn(m_oracle);
        if (row.status != 0)
            return captureInFolder(m_oracle);
        const ScriptRun made = applyScriptInFolder(m_oracle, withoutAccess(row.script), {});
        EXPECT_EQ(made.status, 0) << made.errors;
        if (!row.oracleGrant.empty()) {
            const ScriptRun granted = applyScriptInFolder(m_oracle, row.oracleGrant, {});
            EXPECT_EQ(granted.status, 0) << granted.errors;
        }
        return captureInFolder(m_oracle);
    }

    TemporaryDirectory m_run;
    TemporaryDirectory m_oracle;
};

TEST_P(NewDriveAccessRunsTest, TheNewDrivesGetTheAccessTheScriptGivesThem)
{
    const AccessRow& row = GetParam();
    startIn(m_run);
    if (HasFatalFailure())
        return;
    const std::vector<std::string> arguments =
        row.reset ? std::vector<std::string>{"-reset"} : std::vector<std::string>{};
    const ScriptRun applied = applyScriptInFolder(m_run, row.script, arguments);
    EXPECT_EQ(applied.status, row.status) << applied.errors;
    const std::vector<std::string> errors = program_test::errorLines(applied.errors);
    if (row.error.empty())
        EXPECT_TRUE(errors.empty()) << applied.errors;
    else
        EXPECT_EQ(errors, std::vector<std::string>{row.error}) << applied.errors;
    if (row.status != 0) {
        EXPECT_EQ(program_test::dataOutRequests(applied.log), std::vector<std::string>{});
    }
    const std::string captured = captureInFolder(m_run);
    for (const auto& [number, access] : row.access) {
        SCOPED_TRACE("Logical Drive " + number);
        const std::string section = driveSection(captured, number);
        ASSERT_FALSE(section.empty()) << captured;
        if (access.empty())
            EXPECT_EQ(section.find("SSPAdaptersWithAccess"), std::string::npos) << section;
        else
            EXPECT_NE(section.find("\n" + access + "\n"), std::string::npos) << section;
    }
    EXPECT_EQ(withHostsSorted(captured), withHostsSorted(oracleCapture()));
}

INSTANTIATE_TEST_SUITE_P(Rows, NewDriveAccessRunsTest, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<AccessRow>& info) { return std::string(info.param.name); });

}  // namespace

#endif

}  // namespace new_drive_access_runs_test
