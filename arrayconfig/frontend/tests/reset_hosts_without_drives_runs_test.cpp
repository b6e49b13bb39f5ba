// A storage system's backup without its logical drive, applied where the run
// clears the box: its settings, its array and spare, presentation on and its
// two hosts (HBA_WW_ID=, ConnectionName=, HostMode=). A box that holds no
// logical drive lists no host adapter, so once cleared the run could never
// meet the host lines: the script is refused before the clear, with nothing
// written, and the entry says why the adapters are not found and how to go
// on; so too for a Reconfigure script that clears the box and names its
// hosts. Without a clear, on a box that holds no logical drive, the entry
// says the same. The same script with a logical drive added runs, to what it
// makes on a copy of the box cleared beforehand.
//
// capture_storage_system.json, redundant_pair.json and asymmetrical_pair.json
// each capture as one storage system (WWN 50014380029A4C00) with Array A on
// 1E:1:1 to 1E:1:5, spare 1E:1:6, one RAID 5 logical drive, and the hosts
// 5001438001A2B3D6 (db01, WINDOWS) and 5001438001A2B3C4 (web01, LINUX).
// Every logical drive is out of use, as a clear requires.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "script_process.h"

namespace reset_hosts_without_drives_runs_test {

#ifdef KRNVXM_DIRECTORY

namespace {

using program_test::dataOutRequests;
using program_test::readFile;
using program_test::RunBeside;
using program_test::ScriptLines;
using program_test::ScriptRun;
using program_test::TemporaryDirectory;
using program_test::writeFile;

const std::string CONTROLLER = "WWN 50014380029A4C00";
const std::string HALCYON = "\tController VXW Brivane Vault Halcyon, WWN 50014380029A4C00\n";
const std::string HOSTS_UNLISTED =
    "ERROR: (2854) Invalid SSP Adapter Id. Adapter not found, Adapter ID: \"5001438001A2B3D6\": the storage system "
    "lists its host adapters only while it holds a logical drive, and the script leaves it with none, so whether the "
    "id is one of them cannot be told until it holds one; give the hosts a logical drive, or leave the host lines "
    "out" +
    HALCYON;
const std::string FIRST_HOST = "HBA_WW_ID= 5001438001A2B3D6\nConnectionName= db01\nHostMode= WINDOWS\n";
const std::string SECOND_HOST = "HBA_WW_ID= 5001438001A2B3C4\nConnectionName= web01\nHostMode= LINUX\n";

enum class Clear { RESET_FLAG, CLEAR_LINE, NONE };

struct HostsRow {
    const char* name;
    const char* fixture;
    bool xml;
    // NONE: applied without a clear to the box cleared beforehand.
    Clear clear;
    // A Reconfigure script of the clear line and the hosts alone: it makes
    // no logical drive, and names no array, which after the clear it could
    // not find.
    bool reconfigure = false;
};

const std::vector<HostsRow> ROWS = {
    {"StorageSystemResetIni", "capture_storage_system.json", false, Clear::RESET_FLAG},
    {"StorageSystemClearLineIni", "capture_storage_system.json", false, Clear::CLEAR_LINE},
    {"StorageSystemResetXml", "capture_storage_system.json", true, Clear::RESET_FLAG},
    {"StorageSystemClearLineXml", "capture_storage_system.json", true, Clear::CLEAR_LINE},
    {"RedundantPairResetIni", "redundant_pair.json", false, Clear::RESET_FLAG},
    {"RedundantPairClearLineIni", "redundant_pair.json", false, Clear::CLEAR_LINE},
    {"RedundantPairResetXml", "redundant_pair.json", true, Clear::RESET_FLAG},
    {"RedundantPairClearLineXml", "redundant_pair.json", true, Clear::CLEAR_LINE},
    {"AsymmetricalPairResetIni", "asymmetrical_pair.json", false, Clear::RESET_FLAG},
    {"AsymmetricalPairClearLineIni", "asymmetrical_pair.json", false, Clear::CLEAR_LINE},
    {"AsymmetricalPairResetXml", "asymmetrical_pair.json", true, Clear::RESET_FLAG},
    {"AsymmetricalPairClearLineXml", "asymmetrical_pair.json", true, Clear::CLEAR_LINE},
    {"StorageSystemWithoutLogicalDrivesIni", "capture_storage_system.json", false, Clear::NONE},
    {"RedundantPairWithoutLogicalDrivesXml", "redundant_pair.json", true, Clear::NONE},
    {"ReconfigureClearLineIni", "capture_storage_system.json", false, Clear::CLEAR_LINE, true},
};

// The backup without its logical drive, with the row's clear line, and with
// a logical drive added where asked.
std::string backupScript(const HostsRow& row, bool withDrive)
{
    ScriptLines lines = {
        {"Action", row.reconfigure ? "Reconfigure" : "Configure"}, {"Method", "Custom"}, {"Controller", CONTROLLER}};
    if (row.clear == Clear::CLEAR_LINE)
        lines.push_back({"ClearConfigurationWithDataLoss", "Yes"});
    if (!row.reconfigure)
        lines.insert(lines.end(), {{"ReadCache", "100"},
                                   {"WriteCache", "0"},
                                   {"RebuildPriority", "Low"},
                                   {"ExpandPriority", "Low"},
                                   {"SurfaceScanMode", "Disabled"},
                                   {"DriveWriteCache", "Disabled"},
                                   {"ChassisName", "VAULT 2040"},
                                   {"SSPState", "Enabled"},
                                   {"Array", "A"},
                                   {"Drive", "1E:1:1, 1E:1:2, 1E:1:3, 1E:1:4, 1E:1:5"},
                                   {"OnlineSpare", "1E:1:6"}});
    if (withDrive)
        lines.insert(lines.end(), {{"LogicalDrive", "1"}, {"RAID", "5"}, {"Size", "10000"}});
    lines.insert(lines.end(), {{"HBA_WW_ID", "5001438001A2B3D6"},
                               {"ConnectionName", "db01"},
                               {"HostMode", "WINDOWS"},
                               {"HBA_WW_ID", "5001438001A2B3C4"},
                               {"ConnectionName", "web01"},
                               {"HostMode", "LINUX"}});
    return program_test::scriptText(lines, row.xml);
}

// What the runs of one row gave.
struct RowRuns {
    ScriptRun refused;
    std::string stateBefore;  // "" where the run started from the fixture
    std::string stateAfter;   // "" where the stand-in kept none
    // The script with a logical drive added, where the run clears: applied so
    // and on the copy cleared beforehand, and the captures after.
    ScriptRun made;
    ScriptRun madeOnCopy;
    std::string capture;
    std::string captureOfCopy;
};

// One folder of the stand-in's files, starting from the fixture text and,
// where given, the state of an earlier run.
struct Box {
    TemporaryDirectory folder;

    void startFrom(const std::string& fixture, const std::string& state)
    {
        writeFile(folder.file("fixture.json"), fixture);
        if (!state.empty())
            writeFile(folder.file("state.json"), state);
    }
    std::string state() const
    {
        return program_test::fileExists(folder.file("state.json")) ? readFile(folder.file("state.json")) : "";
    }
};

struct Start {
    Box* box;
    std::vector<std::string> arguments;
    ScriptRun* outcome;
};

// Every run starts beside the others, a few at a time, the next as the
// earliest of those running ends: a run that writes mostly waits on the
// box's rescans. Each reads the stand-in's files of its own folder, as they
// are set when it starts.
void runBeside(const std::vector<Start>& starts)
{
    // As many as the rows that write, and few enough to leave the machine
    // to the shards of the sanitized run beside.
    constexpr std::size_t AT_ONCE = 16;
    std::vector<std::unique_ptr<RunBeside>> running;
    for (std::size_t next = 0, done = 0; done < starts.size();) {
        if (next < starts.size() && next - done < AT_ONCE) {
            program_test::keepStandInFilesIn(starts[next].box->folder);
            ::setenv("KRNVXM_FIXTURE", starts[next].box->folder.file("fixture.json").c_str(), 1);
            running.push_back(std::make_unique<RunBeside>(starts[next].box->folder, starts[next].arguments));
            ++next;
            continue;
        }
        *starts[done].outcome = running[done]->finish();
        running[done].reset();
        ++done;
    }
}

// The row's script, with a logical drive or without, written into the box's
// folder; the arguments that apply it: with -reset where the row clears by
// the flag, unless the box is the copy cleared beforehand.
std::vector<std::string> applying(Box& box, const HostsRow& row, bool withDrive, bool cleared)
{
    const std::string file = row.xml ? "script.xml" : "script.ini";
    writeFile(box.folder.file(file), backupScript(row, withDrive));
    std::vector<std::string> arguments = {"-i", file};
    if (row.clear == Clear::RESET_FLAG && !cleared)
        arguments.push_back("-reset");
    return arguments;
}

// The boxes of one row: the script refused, and where the run clears, the
// script with a logical drive added, applied so and on the copy cleared
// beforehand.
struct RowBoxes {
    Box refused;
    Box made;
    Box copy;
};

// Every row's runs, side by side: the longest first, those that write.
std::vector<RowRuns> allRuns()
{
    std::vector<std::string> fixtures;
    for (const HostsRow& row : ROWS)
        if (std::find(fixtures.begin(), fixtures.end(), row.fixture) == fixtures.end())
            fixtures.push_back(row.fixture);
    std::vector<std::string> texts;
    std::vector<std::unique_ptr<Box>> clearing;
    std::vector<ScriptRun> clears(fixtures.size());
    std::vector<Start> starts;
    for (std::size_t i = 0; i < fixtures.size(); ++i) {
        texts.push_back(program_test::fixtureWithDrivesOutOfUse(fixtures[i]));
        clearing.push_back(std::make_unique<Box>());
        clearing.back()->startFrom(texts.back(), "");
        writeFile(clearing.back()->folder.file("clear.ini"), "Action= Configure\nMethod= Custom\nController= " +
                                                                 CONTROLLER +
                                                                 "\nClearConfigurationWithDataLoss= Yes\n");
        starts.push_back({clearing.back().get(), {"-i", "clear.ini"}, &clears[i]});
    }
    runBeside(starts);
    std::vector<std::string> clearedStates;
    for (std::size_t i = 0; i < fixtures.size(); ++i) {
        EXPECT_EQ(program_test::errorLines(clears[i].errors), std::vector<std::string>{})
            << fixtures[i] << ": " << clears[i].errors;
        clearedStates.push_back(clearing[i]->state());
    }

    std::vector<RowRuns> outcomes(ROWS.size());
    std::vector<std::unique_ptr<RowBoxes>> boxes;
    starts.clear();
    std::vector<Start> captures;
    std::vector<ScriptRun> captureRuns(2 * ROWS.size());
    for (std::size_t i = 0; i < ROWS.size(); ++i) {
        const HostsRow& row = ROWS[i];
        const auto of = static_cast<std::size_t>(std::find(fixtures.begin(), fixtures.end(), row.fixture) -
                                                 fixtures.begin());
        const std::string& fixture = texts[of];
        const std::string& cleared = clearedStates[of];
        RowRuns& outcome = outcomes[i];
        boxes.push_back(std::make_unique<RowBoxes>());
        RowBoxes& box = *boxes.back();
        outcome.stateBefore = row.clear == Clear::NONE ? cleared : "";
        box.refused.startFrom(fixture, outcome.stateBefore);
        starts.push_back({&box.refused, applying(box.refused, row, false, row.clear == Clear::NONE),
                          &outcome.refused});
        if (row.clear == Clear::NONE || row.reconfigure)
            continue;
        box.made.startFrom(fixture, "");
        starts.push_back({&box.made, applying(box.made, row, true, false), &outcome.made});
        captures.push_back({&box.made, {"-c", "capture.ini"}, &captureRuns[2 * i]});
        box.copy.startFrom(fixture, cleared);
        starts.push_back({&box.copy, applying(box.copy, row, true, true), &outcome.madeOnCopy});
        captures.push_back({&box.copy, {"-c", "capture.ini"}, &captureRuns[2 * i + 1]});
    }
    std::stable_partition(starts.begin(), starts.end(), [&outcomes](const Start& start) {
        return std::none_of(outcomes.begin(), outcomes.end(),
                            [&start](const RowRuns& row) { return start.outcome == &row.refused; });
    });
    runBeside(starts);
    runBeside(captures);
    for (std::size_t i = 0; i < ROWS.size(); ++i) {
        outcomes[i].stateAfter = boxes[i]->refused.state();
        if (ROWS[i].clear == Clear::NONE || ROWS[i].reconfigure)
            continue;
        for (const ScriptRun& capture : {captureRuns[2 * i], captureRuns[2 * i + 1]})
            EXPECT_EQ(capture.status, 0) << ROWS[i].name << ": " << capture.errors;
        outcomes[i].capture = program_test::maskDate(readFile(boxes[i]->made.folder.file("capture.ini")));
        outcomes[i].captureOfCopy = program_test::maskDate(readFile(boxes[i]->copy.folder.file("capture.ini")));
    }
    return outcomes;
}

class ResetHostsWithoutDrivesRunsTest : public program_test::StandInTest {};

// One test of every row: the rows' runs go on side by side, which rows of
// their own, each in a shard of the sanitized run, could not.
TEST_F(ResetHostsWithoutDrivesRunsTest, RefusedBeforeTheClearAndRunWithALogicalDrive)
{
    const std::vector<RowRuns> all = allRuns();
    for (std::size_t i = 0; i < ROWS.size(); ++i) {
        const HostsRow& row = ROWS[i];
        const RowRuns& runs = all[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(runs.refused.errors, HOSTS_UNLISTED);
        EXPECT_EQ(runs.refused.status, 2854 & 0xFF);
        EXPECT_EQ(dataOutRequests(runs.refused.log), std::vector<std::string>{});
        EXPECT_TRUE(runs.stateAfter == runs.stateBefore) << "the refused run changed the stand-in's state file";
        if (row.clear == Clear::NONE || row.reconfigure)
            continue;

        EXPECT_EQ(runs.made.status, 0) << runs.made.errors;
        EXPECT_EQ(program_test::errorLines(runs.made.errors), program_test::errorLines(runs.madeOnCopy.errors));
        EXPECT_EQ(runs.madeOnCopy.status, 0) << runs.madeOnCopy.errors;
        EXPECT_EQ(runs.capture, runs.captureOfCopy);
        for (const std::string& made :
             {std::string("LogicalDrive= 1\nRAID= 5\nSize= 9996\n"), FIRST_HOST, SECOND_HOST})
            EXPECT_NE(runs.capture.find(made), std::string::npos) << made << "\nnot in\n" << runs.capture;
    }
}

}  // namespace

#endif

}  // namespace reset_hosts_without_drives_runs_test
