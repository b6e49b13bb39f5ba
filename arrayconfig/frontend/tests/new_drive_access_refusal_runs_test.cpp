// The access of a new logical drive that a run without -reset refuses: an
// adapter the storage system does not know, adapters joined by another
// separator than ",", presentation asked of a model without it or of a local
// controller. The run's own steps judge those lines on the controller as it
// is before its first write: the error file holds the refusal, no data-out
// request reaches the controller and a capture after the run is the capture
// before it. A box that holds no logical drive shows its presentation state
// and its hosts only once it holds one: there an id's form is judged before
// the first write, and an id of an adapter's form that names no host is
// refused once the drive is made, and the entry says so. The stand-in's hosts
// (host_access_storage_system.json and the variants of its storage system):
// 5001438001A2B3E8, db01 5001438001A2B3D6, web01 5001438001A2B3C4; the
// entries are worked out by hand from the fixtures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "script_process.h"
#include "testing/advised_steps.h"

namespace new_drive_access_refusal_runs_test {

#ifdef KRNVXM_DIRECTORY

namespace {

using program_test::applyScriptInFolder;
using program_test::captureInFolder;
using program_test::dataOutRequests;
using program_test::driveSection;
using program_test::errorLines;
using program_test::fixturePath;
using program_test::readFile;
using program_test::ScriptRun;
using program_test::TemporaryDirectory;
using program_test::writeFile;

const std::string CONFIGURE = "Action= Configure\nMethod= Custom\n";
const std::string VAULT = "Controller= WWN 50014380029A4C00\n";
const std::string LOCAL = "Controller= SLOT 1\n";
// Array A's second logical drive deleted, so that a script may make it again.
const std::string DELETE_THE_SECOND_DRIVE =
    "Action= Reconfigure\nMethod= Custom\n" + VAULT + "Array= A\nLogicalDrive= 2\nSize= 0\n";
// Logical Drive 2 made again on array A, with the lines given.
std::string secondDriveWith(const std::string& lines)
{
    return CONFIGURE + VAULT + "Array= A\nLogicalDrive= 2\nRAID= 5\nSize= 77777\n" + lines;
}
// The first logical drive of a new array of two free drives.
const std::string FIRST_DRIVE = "Array= A\nDrive= 1E:1:1, 1E:1:2\nLogicalDrive= 1\nRAID= 1\nSize= 10000\n";
const std::string LOCAL_FIRST_DRIVE = "Array= A\nDrive= 1I:1:1, 1I:1:2\nLogicalDrive= 1\nRAID= 1\nSize= 10000\n";
const std::string ENABLE = "LogicalDriveSSPState= Enable\n";
// A second drive on that array.
const std::string SECOND_DRIVE = "Array= A\nLogicalDrive= 2\nRAID= 1\nSize= 10000\n";
const std::string UNKNOWN_ID = "SSPAdaptersWithAccess= 5001438001A2B3C5\n";
const std::string WEB01 = "5001438001A2B3C4";
const std::string UNKNOWN_ID_AFTER_THE_DRIVE =
    "ERROR: (2854) Invalid SSP Adapter Id, Adapter ID: \"5001438001A2B3C5\"; made: Logical Drive 1; not made: none; "
    "to go on, give Logical Drive 1 its access in a Reconfigure of it: Action= Reconfigure with the script's "
    "Method= and Controller= lines, Array= A, LogicalDrive= 1 and its SSPAdaptersWithAccess= line, mended to ids "
    "of hosts the storage system lists";
const std::string JOINED_BY_A_SEMICOLON = "SSPAdaptersWithAccess= 5001438001A2B3D6; 5001438001A2B3C4\n";
const std::string JOINED_BY_A_SEMICOLON_REFUSAL =
    "ERROR: (2854) Invalid SSP Adapter Id, Adapter ID: \"5001438001A2B3D6; 5001438001A2B3C4\"";
const std::string NOT_HEXADECIMAL = "SSPAdaptersWithAccess= 5001438001A2B3G6\n";
const std::string NOT_HEXADECIMAL_REFUSAL = "ERROR: (2854) Invalid SSP Adapter Id, Adapter ID: \"5001438001A2B3G6\"";

// An INI script's lines as the elements of an XML one.
std::string asXml(const std::string& ini)
{
    program_test::ScriptLines lines;
    std::istringstream text(ini);
    for (std::string line; std::getline(text, line);)
        if (const std::size_t at = line.find("= "); at != std::string::npos)
            lines.push_back({line.substr(0, at), line.substr(at + 2)});
    return program_test::scriptText(lines, true);
}
const std::string NO_SSP = "ERROR: (2064) Controller does not support SSP";

struct RefusalRow {
    const char* name;
    const char* fixture;
    std::string before;  // a script run first; "" for none
    std::string script;
    int status;
    std::string error;  // the one error entry, without the controller it names
    // The logical drive the run made before the refusal ("" for none): the
    // capture holds it, without an access list.
    std::string made;
    // The script given as XML, one element a line.
    bool xml = false;
    // The storage system lists no host (withoutHosts).
    bool noHosts = false;
};

void PrintTo(const RefusalRow& row, std::ostream* out)
{
    *out << row.name;
}

// The fixture without the tables the storage system lists its hosts from
// (its access lists, host records, server names and logins), each moved
// aside under a name the stand-in does not read: it holds its logical drives
// and presents them, and lists no host.
std::string withoutHosts(std::string fixture)
{
    for (const std::string table : {"\"aces\"", "\"host_attributes\"", "\"server_names\"", "\"logged_in_devices\""}) {
        const std::string aside = "\"unread_" + table.substr(1);
        EXPECT_NE(fixture.find(table + ":"), std::string::npos) << table;
        for (std::size_t at = fixture.find(table + ":"); at != std::string::npos;
             at = fixture.find(table + ":", at + aside.size()))
            fixture.replace(at, table.size(), aside);
    }
    return fixture;
}

const std::vector<RefusalRow> ROWS = {
    // One digit off web01's id.
    {"AnAdapterTheStorageSystemDoesNotKnow", "host_access_storage_system.json", DELETE_THE_SECOND_DRIVE,
     secondDriveWith("SSPAdaptersWithAccess= 5001438001A2B3C5\n"), 2854 & 0xFF,
     "ERROR: (2854) Invalid SSP Adapter Id, Adapter ID: \"5001438001A2B3C5\"", ""},
    // Two known adapters joined by ";": one id the system does not know.
    {"AdaptersJoinedBySemicolons", "host_access_storage_system.json", DELETE_THE_SECOND_DRIVE,
     secondDriveWith("SSPAdaptersWithAccess= 5001438001A2B3C4; 5001438001A2B3D6\n"), 2854 & 0xFF,
     "ERROR: (2854) Invalid SSP Adapter Id, Adapter ID: \"5001438001A2B3C4; 5001438001A2B3D6\"", ""},
    // The first known, the second joined by a blank to a third.
    {"AdaptersJoinedByABlank", "host_access_storage_system.json", DELETE_THE_SECOND_DRIVE,
     secondDriveWith("SSPAdaptersWithAccess= 5001438001A2B3E8, 5001438001A2B3C4 5001438001A2B3D6\n"), 2854 & 0xFF,
     "ERROR: (2854) Invalid SSP Adapter Id, Adapter ID: \"5001438001A2B3C4 5001438001A2B3D6\"", ""},
    {"PresentationOnAModelWithoutIt", "host_access_no_ssp.json", DELETE_THE_SECOND_DRIVE,
     secondDriveWith(ENABLE + "SSPAdaptersWithAccess= 5001438001A2B3C4\n"), 2064 & 0xFF, NO_SSP, ""},
    {"PresentationOnALocalController", "creation_controller.json", "",
     CONFIGURE + LOCAL + LOCAL_FIRST_DRIVE + ENABLE + "SSPAdaptersWithAccess= 5001438001A2B3C4\n", 2064 & 0xFF,
     NO_SSP, ""},
    // The same controller's line, which switches presentation on for every
    // new drive.
    {"PresentationOfALocalControllersNewDrives", "creation_controller.json", "",
     CONFIGURE + LOCAL + "SSPState= Enable\n" + LOCAL_FIRST_DRIVE, 2064 & 0xFF, NO_SSP, ""},
    // An empty storage system lists its hosts once it holds a logical drive:
    // an id of an adapter's form that names none of them (one digit off
    // web01's) is refused once the drive is made.
    {"TheFirstDriveOfAnEmptyStorageSystem", "presentation_empty_storage_system.json", "",
     CONFIGURE + VAULT + FIRST_DRIVE + UNKNOWN_ID, 2854 & 0xFF, UNKNOWN_ID_AFTER_THE_DRIVE, "1"},
    // The same drive numbered NEXT: the drive made is the one it names.
    {"TheFirstDriveOfAnEmptyStorageSystemNumberedNext", "presentation_empty_storage_system.json", "",
     CONFIGURE + VAULT + "Array= A\nDrive= 1E:1:1, 1E:1:2\nLogicalDrive= NEXT\nRAID= 1\nSize= 10000\n" + UNKNOWN_ID,
     2854 & 0xFF, UNKNOWN_ID_AFTER_THE_DRIVE, "1"},
    // An id's form needs no host to be judged: two ids parted by ";", and an
    // id with a letter past F, are refused before the first write, on a
    // storage system that holds no logical drive and on one that holds one.
    {"AdaptersJoinedBySemicolonsOnAnEmptyStorageSystem", "presentation_empty_storage_system.json", "",
     CONFIGURE + VAULT + FIRST_DRIVE + JOINED_BY_A_SEMICOLON, 2854 & 0xFF, JOINED_BY_A_SEMICOLON_REFUSAL, ""},
    {"AdaptersJoinedBySemicolonsOnAnEmptyStorageSystemInXml", "presentation_empty_storage_system.json", "",
     CONFIGURE + VAULT + FIRST_DRIVE + JOINED_BY_A_SEMICOLON, 2854 & 0xFF, JOINED_BY_A_SEMICOLON_REFUSAL, "", true},
    {"AdaptersJoinedBySemicolonsOnAnEmptyStorageSystemNumberedNext", "presentation_empty_storage_system.json", "",
     CONFIGURE + VAULT + "Array= A\nDrive= 1E:1:1, 1E:1:2\nLogicalDrive= NEXT\nRAID= 1\nSize= 10000\n" +
         JOINED_BY_A_SEMICOLON,
     2854 & 0xFF, JOINED_BY_A_SEMICOLON_REFUSAL, ""},
    {"ANonHexadecimalIdOnAnEmptyStorageSystem", "presentation_empty_storage_system.json", "",
     CONFIGURE + VAULT + FIRST_DRIVE + NOT_HEXADECIMAL, 2854 & 0xFF, NOT_HEXADECIMAL_REFUSAL, ""},
    {"ANonHexadecimalIdOnAnEmptyStorageSystemInXml", "presentation_empty_storage_system.json", "",
     CONFIGURE + VAULT + FIRST_DRIVE + NOT_HEXADECIMAL, 2854 & 0xFF, NOT_HEXADECIMAL_REFUSAL, "", true},
    {"AdaptersJoinedBySemicolonsBesideALogicalDrive", "presentation_empty_storage_system.json",
     CONFIGURE + VAULT + FIRST_DRIVE, CONFIGURE + VAULT + SECOND_DRIVE + JOINED_BY_A_SEMICOLON, 2854 & 0xFF,
     JOINED_BY_A_SEMICOLON_REFUSAL, ""},
    {"ANonHexadecimalIdBesideALogicalDriveInXml", "presentation_empty_storage_system.json",
     CONFIGURE + VAULT + FIRST_DRIVE, CONFIGURE + VAULT + SECOND_DRIVE + NOT_HEXADECIMAL, 2854 & 0xFF,
     NOT_HEXADECIMAL_REFUSAL, "", true},
    // A storage system that holds logical drives and lists no host.
    {"AdaptersJoinedBySemicolonsWhereNoHostIsListed", "host_access_storage_system.json", DELETE_THE_SECOND_DRIVE,
     secondDriveWith(JOINED_BY_A_SEMICOLON), 2854 & 0xFF, JOINED_BY_A_SEMICOLON_REFUSAL, "", false, true},
    {"ANonHexadecimalIdWhereNoHostIsListedInXml", "host_access_storage_system.json", DELETE_THE_SECOND_DRIVE,
     secondDriveWith(NOT_HEXADECIMAL), 2854 & 0xFF, NOT_HEXADECIMAL_REFUSAL, "", true, true},
};

class NewDriveAccessRefusalRunsTest : public program_test::StandInTest,
                                      public ::testing::WithParamInterface<RefusalRow> {
protected:
    TemporaryDirectory m_folder;
};

TEST_P(NewDriveAccessRefusalRunsTest, TheRunSaysWhatItMadeOrMakesNothing)
{
    const RefusalRow& row = GetParam();
    program_test::keepStandInFilesIn(m_folder);
    // Every logical drive out of use, so that the first script may delete one.
    const std::string fixture =
        row.noHosts ? withoutHosts(readFile(fixturePath(row.fixture))) : readFile(fixturePath(row.fixture));
    writeFile(m_folder.file("fixture.json"), fixture.find("\"raid\"") != std::string::npos
                                                 ? program_test::drivesOutOfUse(fixture)
                                                 : fixture);
    ::setenv("KRNVXM_FIXTURE", m_folder.file("fixture.json").c_str(), 1);
    if (!row.before.empty()) {
        const ScriptRun before = applyScriptInFolder(m_folder, row.before, {});
        ASSERT_EQ(before.status, 0) << before.errors;
    }
    const std::string before = captureInFolder(m_folder);
    const std::string stateBefore = readFile(m_folder.file("state.json"));

    ScriptRun run;
    if (row.xml) {
        writeFile(m_folder.file("script.xml"), asXml(row.script));
        run = program_test::runInFolder(m_folder, {"-i", "script.xml"});
    } else {
        run = applyScriptInFolder(m_folder, row.script, {});
    }
    EXPECT_EQ(run.status, row.status) << run.errors;
    EXPECT_EQ(errorLines(run.errors), std::vector<std::string>{row.error}) << run.errors;
    const std::string after = captureInFolder(m_folder);
    if (row.made.empty()) {
        EXPECT_EQ(dataOutRequests(run.log), std::vector<std::string>{});
        EXPECT_EQ(readFile(m_folder.file("state.json")), stateBefore);
        EXPECT_EQ(after, before);
        return;
    }
    EXPECT_EQ(driveSection(before, row.made), "");
    const std::string made = driveSection(after, row.made);
    EXPECT_NE(made.find("\nRAID= 1\n"), std::string::npos) << after;
    EXPECT_EQ(made.find("SSPAdaptersWithAccess"), std::string::npos) << made;
}

// The way on from an id of an adapter's form that names no host, followed
// as a user would: the entry's Reconfigure, written from its words in the
// script's own form, with the id mended to web01's.
class AccessWayOnRunsTest : public program_test::StandInTest, public ::testing::WithParamInterface<bool> {
protected:
    TemporaryDirectory m_folder;

    ScriptRun run(const std::string& script)
    {
        if (!GetParam())
            return applyScriptInFolder(m_folder, script, {});
        writeFile(m_folder.file("script.xml"), asXml(script));
        return program_test::runInFolder(m_folder, {"-i", "script.xml"});
    }
};

TEST_P(AccessWayOnRunsTest, TheReconfigureTheEntryGivesReachesTheMendedScript)
{
    const bool xml = GetParam();
    program_test::keepStandInFilesIn(m_folder);
    writeFile(m_folder.file("fixture.json"), readFile(fixturePath("presentation_empty_storage_system.json")));
    ::setenv("KRNVXM_FIXTURE", m_folder.file("fixture.json").c_str(), 1);

    const ScriptRun refused = run(CONFIGURE + VAULT + FIRST_DRIVE + UNKNOWN_ID);
    EXPECT_EQ(refused.status, 2854 & 0xFF) << refused.errors;
    const std::vector<std::string> entries = errorLines(refused.errors);
    ASSERT_EQ(entries.size(), 1u) << refused.errors;
    const std::string steps = program_test::accessReconfigureOf(entries.front(), xml, WEB01);
    ASSERT_NE(steps, "") << entries.front();

    const ScriptRun followed = run("Action= Reconfigure\nMethod= Custom\n" + VAULT + steps);
    EXPECT_EQ(followed.status, 0) << followed.errors;
    EXPECT_EQ(errorLines(followed.errors), std::vector<std::string>{}) << followed.errors;
    // Worked out by hand: the two drives of Array A, the four others free;
    // 10000 MiB are 20,480,000 blocks, of which whole cylinders of 255 heads
    // of 32 sectors (8,160 blocks) make 2,509 cylinders, 20,473,440 blocks,
    // 9,996 MiB; presentation on, with web01 alone given access.
    const std::string capture = captureInFolder(m_folder);
    EXPECT_NE(capture.find("\nSSPState= Enabled\n; Unassigned Drives\n; 1E:1:3 (2000.3 GB, SAS), 1E:1:4 (2000.3 GB, "
                           "SAS), 1E:1:5 (2000.3 GB, SAS), 1E:1:6 (2000.3 GB, SAS)\n\n; Array Specifications\nArray= "
                           "A\n; Array Drive Type is SAS\n; 1E:1:1 (2000.3 GB, SAS), 1E:1:2 (2000.3 GB, SAS)\nDrive= "
                           "1E:1:1, 1E:1:2\nOnlineSpare= No\n\n"),
              std::string::npos)
        << capture;
    EXPECT_EQ(driveSection(capture, "1"), "LogicalDrive= 1\nRAID= 1\nSize= 9996\n; SizeBlocks= 20473440\nSectors= "
                                          "32\nStripSize= 128\nCaching= Enabled\nSSPAdaptersWithAccess = " +
                                              WEB01 + "\n")
        << capture;
    EXPECT_EQ(driveSection(capture, "2"), "") << capture;

    // The mended script run on the storage system as it was reaches the
    // same.
    writeFile(m_folder.file("fixture.json"), readFile(fixturePath("presentation_empty_storage_system.json")));
    ::unlink(m_folder.file("state.json").c_str());
    const ScriptRun mended = run(CONFIGURE + VAULT + FIRST_DRIVE + "SSPAdaptersWithAccess= " + WEB01 + "\n");
    EXPECT_EQ(mended.status, 0) << mended.errors;
    EXPECT_EQ(program_test::maskDate(captureInFolder(m_folder)), program_test::maskDate(capture));
}

INSTANTIATE_TEST_SUITE_P(Forms, AccessWayOnRunsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Xml" : "Ini"; });

// The controller refuses what a made drive was to get: presentation
// switched on (every try of the state command), or its access list, which
// names a host it lists (the grant, the second command of the kind). The
// drive stays without it, and the run stops before the controller settings.
// The entry's Reconfigure with the script's lines and the settings it names,
// followed as worded, reaches what the script makes where nothing is refused
// (the oracle: the same history and script on a fresh copy).
struct RefusedPresentationRow {
    const char* name;
    bool xml;
    // The refused SSP command (0x87): the first to match, and how many after.
    int nth;
    int count;
    // The entry up to "; made:", and what the Reconfigure gives the drive.
    std::string refusal;
    std::string gives;

    friend void PrintTo(const RefusedPresentationRow& row, std::ostream* out) { *out << row.name; }
};

class RefusedAccessWayOnRunsTest : public program_test::StandInTest,
                                   public ::testing::WithParamInterface<RefusedPresentationRow> {
protected:
    program_test::ProgramPausesSkipped m_pausesSkipped;
    ScriptRun run(const TemporaryDirectory& folder, const std::string& script)
    {
        if (!GetParam().xml)
            return applyScriptInFolder(folder, script, {});
        writeFile(folder.file("script.xml"), asXml(script));
        return program_test::runInFolder(folder, {"-i", "script.xml"});
    }

    // host_access_ssp_off.json, its drives out of use, with Logical Drive 2
    // deleted: the script makes it again.
    void startIn(const TemporaryDirectory& folder)
    {
        program_test::keepStandInFilesIn(folder);
        writeFile(folder.file("fixture.json"), program_test::fixtureWithDrivesOutOfUse("host_access_ssp_off.json"));
        ::setenv("KRNVXM_FIXTURE", folder.file("fixture.json").c_str(), 1);
        const ScriptRun deleted = applyScriptInFolder(folder, DELETE_THE_SECOND_DRIVE, {});
        ASSERT_EQ(deleted.status, 0) << deleted.errors;
    }
};

TEST_P(RefusedAccessWayOnRunsTest, TheReconfigureTheEntryGivesReachesTheScriptsConfiguration)
{
    const RefusedPresentationRow& row = GetParam();
    const bool xml = row.xml;
    const std::string script = CONFIGURE + VAULT + "SSPState= Enable\nRebuildPriority= High\n" +
                               "Array= A\nLogicalDrive= 2\nRAID= 5\nSize= 10000\nSSPAdaptersWithAccess= " + WEB01 +
                               "\n";
    TemporaryDirectory oracle;
    startIn(oracle);
    const ScriptRun clean = run(oracle, script);
    ASSERT_EQ(clean.status, 0) << clean.errors;
    const std::string expected = captureInFolder(oracle);

    TemporaryDirectory folder;
    startIn(folder);
    ::setenv("KRNVXM_FAULTS",
             ("[{\"opcode\": \"0x87\", \"nth\": " + std::to_string(row.nth) + ", \"count\": " + std::to_string(row.count) +
              ", \"sense_key\": 5, \"asc\": \"0x24\", \"ascq\": 0}]")
                 .c_str(),
             1);
    const ScriptRun refused = run(folder, script);
    ::unsetenv("KRNVXM_FAULTS");
    EXPECT_EQ(refused.status, 2853 & 0xFF) << refused.errors;
    const std::vector<std::string> entries = errorLines(refused.errors);
    ASSERT_EQ(entries.size(), 1u) << refused.errors;
    EXPECT_EQ(entries.front(),
              "ERROR: (2853) Cannot change SSP settings, " + row.refusal +
                  ": the controller answered sense key 5 (illegal request), ASC 0x24, ASCQ 0x00; made: Logical "
                  "Drive 2; not made: none; to go on, give Logical Drive 2 " + row.gives + " in a Reconfigure of it: " +
                  (xml ? "<Action>Reconfigure</Action> with the script's <Method> and <Controller> elements, "
                         "<Array>A</Array>, <LogicalDrive>2</LogicalDrive> and its <SSPAdaptersWithAccess> element, "
                         "and the script's controller settings, which this run did not apply: "
                         "<SSPState>Enable</SSPState>, <RebuildPriority>High</RebuildPriority>"
                       : "Action= Reconfigure with the script's Method= and Controller= lines, Array= A, "
                         "LogicalDrive= 2 and its SSPAdaptersWithAccess= line, and the script's controller "
                         "settings, which this run did not apply: SSPState= Enable, RebuildPriority= High"));

    const std::string steps = program_test::accessReconfigureOf(entries.front(), xml, WEB01);
    ASSERT_NE(steps, "") << entries.front();
    std::string settings;
    std::smatch named;
    ASSERT_TRUE(std::regex_search(entries.front(), named, std::regex("which this run did not apply: (.*)$")));
    const std::string list = named[1].str();
    const std::regex setting(xml ? "<([A-Za-z]+)>([^<]*)</[A-Za-z]+>" : "([A-Za-z]+)= ([^,]*)");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), setting); it != std::sregex_iterator(); ++it)
        settings += (*it)[1].str() + "= " + (*it)[2].str() + "\n";
    const ScriptRun followed = run(folder, "Action= Reconfigure\nMethod= Custom\n" + VAULT + settings + steps);
    EXPECT_EQ(followed.status, 0) << followed.errors;
    const std::string after = captureInFolder(folder);
    const std::string controllers = "; Controller Specifications\n";
    EXPECT_EQ(program_test::withAccessListsSorted(after.substr(after.find(controllers))),
              program_test::withAccessListsSorted(expected.substr(expected.find(controllers))));
}

const std::string NOT_SWITCHED_ON = "presentation could not be switched on";
const std::string NOT_GRANTED = "Logical Drive 2, access not granted to " + WEB01;

const RefusedPresentationRow REFUSED_PRESENTATION_ROWS[] = {
    {"PresentationNotSwitchedOn", false, 1, 0, NOT_SWITCHED_ON, "its presentation"},
    {"PresentationNotSwitchedOnInXml", true, 1, 0, NOT_SWITCHED_ON, "its presentation"},
    {"AccessNotGranted", false, 2, 1, NOT_GRANTED, "its access"},
    {"AccessNotGrantedInXml", true, 2, 1, NOT_GRANTED, "its access"},
};

INSTANTIATE_TEST_SUITE_P(Rows, RefusedAccessWayOnRunsTest, ::testing::ValuesIn(REFUSED_PRESENTATION_ROWS),
                         [](const ::testing::TestParamInfo<RefusedPresentationRow>& info) {
                             return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(Rows, NewDriveAccessRefusalRunsTest, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<RefusalRow>& info) { return std::string(info.param.name); });

}  // namespace

#endif

}  // namespace new_drive_access_refusal_runs_test
