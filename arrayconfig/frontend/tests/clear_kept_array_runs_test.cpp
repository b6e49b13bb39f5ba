// A clear does not delete a logical drive that another controller owns: on
// clear_keeps_remote_drive.json the controller reaches such a drive on Array
// C (1I:1:6 to 1I:1:8) beside its own four, and the stand-in's clear deletes
// the four and keeps that array with the drive, numbered Array A once alone.
// The controller's own backup, restored without -reset on a copy cleared
// beforehand, meets that array at its first line (2828, nothing written); so
// the backup under -reset is refused before the clear, with nothing written
// and the controller as it was, and the entry says which array and drive the
// clear keeps. INI and XML, as the program captures them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "script_process.h"

namespace clear_kept_array_runs_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::captureInFolder;
using program_test::dataOutRequests;
using program_test::errorLines;
using program_test::readFile;
using program_test::runInFolder;
using program_test::ScriptRun;
using program_test::TemporaryDirectory;

const char* const FIXTURE = "clear_keeps_remote_drive.json";
const std::string ORVANTE = "\tController VXW Brivane RC Orvante, SLOT 1\n";
const std::string EXISTS = "ERROR: (2828) New Array ID already exists, requested Array ID: A";

class ClearKeptArrayRunsTest : public program_test::StandInTest, public ::testing::WithParamInterface<const char*> {
protected:
    program_test::ProgramPausesSkipped m_pausesSkipped;
    TemporaryDirectory m_reset;
    TemporaryDirectory m_cleared;
};

TEST_P(ClearKeptArrayRunsTest, TheBackupUnderResetIsRefusedBeforeTheClearAsOnTheClearedCopy)
{
    const std::string backup = GetParam();

    program_test::useFixtureOutOfUseIn(m_reset, FIXTURE);
    const std::string before = captureInFolder(m_reset);
    ASSERT_EQ(runInFolder(m_reset, {"-c", backup}).status, 0);
    const std::string script = readFile(m_reset.file(backup));
    const ScriptRun checked = runInFolder(m_reset, {"-i", backup, "-reset"});
    EXPECT_EQ(checked.errors, EXISTS +
                                  "; the clear keeps Array C (1I:1:6, 1I:1:7, 1I:1:8) as Array A, for Logical "
                                  "Drive 5: another controller owns that logical drive, which no clear of this "
                                  "controller deletes, so a script's new arrays start at Array B and take none of "
                                  "its drives" +
                                  ORVANTE);
    EXPECT_EQ(checked.status, 2828 & 0xFF);
    EXPECT_EQ(dataOutRequests(checked.log), std::vector<std::string>{});
    EXPECT_FALSE(checked.stateWritten);
    EXPECT_EQ(captureInFolder(m_reset), before);

    // On the copy cleared beforehand, the kept array is Array A and holds no
    // logical drive of this controller.
    const program_test::ClearedCopy copy = program_test::clearedCopyIn(m_cleared, FIXTURE, "SLOT 1");
    ASSERT_TRUE(errorLines(copy.clear.errors).empty()) << copy.clear.errors;
    EXPECT_NE(copy.capture.find("\nArray= A\n"), std::string::npos) << copy.capture;
    EXPECT_NE(copy.capture.find("\nDrive= 1I:1:6, 1I:1:7, 1I:1:8\n"), std::string::npos) << copy.capture;
    EXPECT_EQ(copy.capture.find("\nArray= B\n"), std::string::npos) << copy.capture;
    EXPECT_EQ(copy.capture.find("\nLogicalDrive= "), std::string::npos) << copy.capture;
    program_test::writeFile(m_cleared.file(backup), script);
    const ScriptRun run = runInFolder(m_cleared, {"-i", backup});
    EXPECT_EQ(run.errors, EXISTS + ORVANTE);
    EXPECT_EQ(run.status, checked.status);
    EXPECT_EQ(dataOutRequests(run.log), std::vector<std::string>{});
    EXPECT_EQ(captureInFolder(m_cleared), copy.capture);
}

// The user's edits, as the entries word them, on the script in its form.
bool isXml(const std::string& name)
{
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0;
}

// The text before each match of what, the match with its one number or
// letter changed by change, and the rest: an edit of every line of one kind.
std::string editEach(const std::string& script, const std::regex& what,
                     const std::function<std::string(const std::string&)>& change)
{
    std::string edited;
    std::size_t from = 0;
    for (auto it = std::sregex_iterator(script.begin(), script.end(), what); it != std::sregex_iterator(); ++it) {
        const std::smatch& found = *it;
        edited += script.substr(from, found.position(1) - from) + change(found[1].str());
        from = found.position(1) + found.length(1);
    }
    return edited + script.substr(from);
}

// "new arrays start at Array B": every array letter moved up so that the
// first is that one.
std::string arraysFrom(const std::string& script, bool xml, char first)
{
    const std::regex line(xml ? "<Array ID=\"([A-Z])\">" : "\nArray= ([A-Z])\n");
    return editEach(script, line, [first](const std::string& letter) {
        return std::string(1, static_cast<char>(letter[0] - 'A' + first));
    });
}

// "next available: 2": the logical drives numbered consecutively from it.
std::string numbersFrom(const std::string& script, bool xml, int next)
{
    const std::regex line(xml ? "<LogicalDrive ID=\"([0-9]+)\">" : "\nLogicalDrive= ([0-9]+)\n");
    return editEach(script, line, [&next](const std::string&) { return std::to_string(next++); });
}

// The drive ids of a "1I:1:1 (2.1 GB, SAS), 1I:1:2 (2.1 GB, SAS)" comment
// after the capture's "; Unassigned Drives" line.
std::vector<std::string> unassignedDrives(const std::string& capture)
{
    const std::size_t at = capture.find("; Unassigned Drives\n");
    const std::string comment = capture.substr(at, capture.find("\n\n", at) - at);
    static const std::regex ID("([0-9]+I:[0-9]+:[0-9]+) \\(");
    std::vector<std::string> ids;
    for (auto it = std::sregex_iterator(comment.begin(), comment.end(), ID); it != std::sregex_iterator(); ++it)
        ids.push_back((*it)[1].str());
    return ids;
}

std::string joinedIds(const std::vector<std::string>& ids)
{
    std::string text;
    for (const std::string& id : ids)
        text += (text.empty() ? "" : ", ") + id;
    return text;
}

// Line n of the script, one-based, as an entry quotes it: "Drive= 1I:1:1"
// for <Drive>1I:1:1</Drive> and "LogicalDrive= 2" for <LogicalDrive ID="2">.
std::string lineOfScript(const std::string& script, unsigned long n)
{
    std::istringstream lines(script);
    std::string line;
    for (unsigned long i = 0; i < n && std::getline(lines, line); ++i) {
    }
    static const std::regex ELEMENT("\\s*<(\\w+)>(.*)</\\w+>");
    static const std::regex OPENING("\\s*<(\\w+) ID=\"(.*)\">");
    std::smatch found;
    if (std::regex_match(line, found, ELEMENT) || std::regex_match(line, found, OPENING))
        return found[1].str() + "= " + found[2].str();
    return line;
}

// The script with line n, one-based, in place of the one there.
std::string withLine(const std::string& script, unsigned long n, const std::string& text)
{
    std::size_t at = 0;
    for (unsigned long i = 1; i < n; ++i)
        at = script.find('\n', at) + 1;
    return script.substr(0, at) + text + script.substr(script.find('\n', at));
}

// By its Drive= line, the level and size of each logical drive an INI
// capture lists on that array, in order.
std::map<std::string, std::vector<std::string>> layoutOf(const std::string& capture)
{
    std::map<std::string, std::vector<std::string>> arrays;
    std::istringstream lines(capture);
    std::string array;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Drive= ", 0) == 0)
            arrays[array = line.substr(7)];
        else if (line.rfind("RAID= ", 0) == 0)
            arrays[array].push_back(line);
        else if (line.rfind("Size= ", 0) == 0)
            arrays[array].back() += ", " + line;
    }
    return arrays;
}

// The controller's own backup restored under -reset, its entries followed as
// a user copies their words: each step runs or is refused with nothing
// written; a refusal quotes the lines of the section it speaks of, and a way
// it offers runs (a Restore way would name a kept array's drives, which the
// clear keeps, and be refused with 2829). The last step ends as the same
// script on a copy cleared beforehand, in the layout the backup has with the
// kept array's own logical drive moved onto unassigned drives.
TEST_P(ClearKeptArrayRunsTest, TheEntriesFollowedUnderResetEndAsOnTheClearedCopy)
{
    const std::string name = GetParam();
    const bool xml = isXml(name);
    program_test::useFixtureOutOfUseIn(m_reset, FIXTURE);
    const std::string before = captureInFolder(m_reset);
    ASSERT_EQ(runInFolder(m_reset, {"-c", name}).status, 0);
    std::string script = readFile(m_reset.file(name));
    const std::vector<std::string> unassigned = unassignedDrives(before);

    static const std::regex START("new arrays start at Array ([A-Z])");
    static const std::regex NEXT("next available: ([0-9]+)");
    static const std::regex KEPT("the clear keeps Array [A-Z]+ \\(([^)]*)\\)");
    static const std::regex QUOTED("\"([^\"]*)\" \\(line ([0-9]+)\\)");
    static const std::regex MADE_AGAIN("made again on ([^(]*) \\(\"Drive= ([^\"]*)\"");
    static const std::regex RESTORE("Restore Array [A-Z]+ with Drive= ([^;.]*?) to keep");
    const std::string GIVE_UP = "To give that data up, clear the controller first "
                                "(ClearConfigurationWithDataLoss= YES) and then apply this script without -reset.";
    bool ended = false;
    // The codes of the refusals met, in order.
    std::string met;
    for (int step = 0; step < 8 && !ended && !HasFailure(); ++step) {
        SCOPED_TRACE("step " + std::to_string(step) + ":\n" + script);
        program_test::writeFile(m_reset.file(name), script);
        const ScriptRun run = runInFolder(m_reset, {"-i", name, "-reset"});
        const std::vector<std::string> refusals = errorLines(run.errors);
        if (run.status == 0) {
            ended = true;
            break;
        }
        ASSERT_FALSE(refusals.empty()) << run.errors;
        EXPECT_FALSE(run.stateWritten) << run.errors;
        EXPECT_EQ(captureInFolder(m_reset), before);
        const std::string& entry = refusals.back();
        met += entry.substr(entry.find('('), 6) + " ";
        std::smatch found;
        // Every line it quotes is the script's line of that number.
        for (auto it = std::sregex_iterator(entry.begin(), entry.end(), QUOTED); it != std::sregex_iterator(); ++it) {
            EXPECT_EQ(lineOfScript(script, std::stoul((*it)[2].str())), (*it)[1].str()) << entry;
        }
        // A drive made again is quoted with the Drive= line it is made on.
        if (std::regex_search(entry, found, MADE_AGAIN)) {
            EXPECT_EQ(found[2].str(), found[1].str()) << entry;
        }
        std::string keptIds;
        if (std::regex_search(entry, found, KEPT))
            keptIds = found[1].str();
        // A Restore way, followed on the line the entry quotes, runs past
        // the array it restores.
        if (std::regex_search(entry, found, RESTORE)) {
            std::smatch quoted;
            ASSERT_TRUE(std::regex_search(entry, quoted, QUOTED)) << entry;
            const std::string followed =
                withLine(script, std::stoul(quoted[2].str()),
                         xml ? "\t\t<Drive>" + found[1].str() + "</Drive>" : "Drive= " + found[1].str());
            program_test::writeFile(m_reset.file(name), followed);
            const ScriptRun way = runInFolder(m_reset, {"-i", name, "-reset"});
            EXPECT_EQ(way.errors.find("(2829)"), std::string::npos) << entry << "\n" << way.errors;
            EXPECT_EQ(captureInFolder(m_reset), before);
        }
        if (entry.find(GIVE_UP) != std::string::npos) {
            // Its way: the clear in a run of its own, then the script.
            const ScriptRun clear = program_test::applyScriptInFolder(
                m_reset, "Action= Configure\nMethod= Custom\nController= SLOT 1\nClearConfigurationWithDataLoss= YES\n",
                {});
            ASSERT_EQ(clear.status, 0) << clear.errors;
            program_test::writeFile(m_reset.file(name), script);
            const ScriptRun after = runInFolder(m_reset, {"-i", name});
            ASSERT_EQ(after.status, 0) << after.errors;
            ended = true;
        } else if (std::regex_search(entry, found, START) &&
                   (entry.find("(2828)") != std::string::npos || entry.find("(2827)") != std::string::npos)) {
            script = arraysFrom(script, xml, found[1].str()[0]);
        } else if (entry.find("(2836)") != std::string::npos && std::regex_search(entry, found, NEXT)) {
            script = numbersFrom(script, xml, std::stoi(found[1].str()));
        } else if (entry.find("(2829)") != std::string::npos && !keptIds.empty()) {
            // "take none of its drives": as many of the unassigned drives
            // the capture lists in their place.
            const std::size_t count = static_cast<std::size_t>(std::count(keptIds.begin(), keptIds.end(), ',')) + 1;
            ASSERT_GE(unassigned.size(), count);
            const std::size_t at = script.find(keptIds);
            ASSERT_NE(at, std::string::npos) << entry;
            script.replace(at, keptIds.size(),
                           joinedIds(std::vector<std::string>(unassigned.begin(), unassigned.begin() + count)));
        } else {
            ADD_FAILURE() << "an entry without a way on: " << entry;
        }
    }
    ASSERT_TRUE(ended) << script;
    // The way met the kept array's drives, and a drive that lay on them.
    EXPECT_NE(met.find("(2829)"), std::string::npos) << met;
    EXPECT_NE(met.find("(2832)"), std::string::npos) << met;
    const std::string end = captureInFolder(m_reset);

    // The same script on a copy cleared beforehand.
    const program_test::ClearedCopy copy = program_test::clearedCopyIn(m_cleared, FIXTURE, "SLOT 1");
    ASSERT_TRUE(errorLines(copy.clear.errors).empty()) << copy.clear.errors;
    program_test::writeFile(m_cleared.file(name), script);
    const ScriptRun run = runInFolder(m_cleared, {"-i", name});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(end, captureInFolder(m_cleared));

    // Worked out by hand: the backup's arrays and logical drives, the kept
    // array's own one on the first three unassigned drives, the kept array
    // with none of this controller's.
    const std::string drive = "RAID= 5, Size= 502";
    const std::map<std::string, std::vector<std::string>> layout = {
        {"1I:1:1, 1I:1:2", {"RAID= 0, Size= 502"}},
        {"1I:1:3, 1I:1:4, 1I:1:5", {drive, drive}},
        {"1I:1:6, 1I:1:7, 1I:1:8", {}},
        {joinedIds({unassigned[0], unassigned[1], unassigned[2]}), {drive}},
    };
    EXPECT_EQ(layoutOf(end), layout) << end;
}

// A new array's drive list that names a drive of the kept array among
// others ends its refusal with what the clear keeps, whichever drive the
// last entry names; one that names none of them does not.
struct DriveListRow {
    const char* name;
    const char* form;
    const char* drives;  // in place of the kept array's Drive= list
    bool keptNamed;
};

class KeptDriveListRunsTest : public program_test::StandInTest, public ::testing::WithParamInterface<DriveListRow> {
protected:
    program_test::ProgramPausesSkipped m_pausesSkipped;
    TemporaryDirectory m_folder;
};

TEST_P(KeptDriveListRunsTest, TheRefusalSaysWhatTheClearKeepsWhereTheListNamesItsDrives)
{
    const DriveListRow& row = GetParam();
    const bool xml = isXml(row.form);
    program_test::useFixtureOutOfUseIn(m_folder, FIXTURE);
    const std::string before = captureInFolder(m_folder);
    ASSERT_EQ(runInFolder(m_folder, {"-c", row.form}).status, 0);
    std::string script = readFile(m_folder.file(row.form));

    // The entries' letters and numbers, as the user takes them.
    std::smatch found;
    const ScriptRun backup = runInFolder(m_folder, {"-i", row.form, "-reset"});
    static const std::regex START("new arrays start at Array ([A-Z])");
    ASSERT_TRUE(std::regex_search(backup.errors, found, START)) << backup.errors;
    const std::string note = backup.errors.substr(backup.errors.find("; the clear keeps "));
    script = arraysFrom(script, xml, found[1].str()[0]);
    program_test::writeFile(m_folder.file(row.form), script);
    const ScriptRun letters = runInFolder(m_folder, {"-i", row.form, "-reset"});
    static const std::regex NEXT("next available: ([0-9]+)");
    ASSERT_TRUE(std::regex_search(letters.errors, found, NEXT)) << letters.errors;
    script = numbersFrom(script, xml, std::stoi(found[1].str()));
    const std::string kept = "1I:1:6, 1I:1:7, 1I:1:8";
    ASSERT_NE(script.find(kept), std::string::npos);
    script.replace(script.find(kept), kept.size(), row.drives);

    program_test::writeFile(m_folder.file(row.form), script);
    const ScriptRun run = runInFolder(m_folder, {"-i", row.form, "-reset"});
    const std::vector<std::string> refusals = errorLines(run.errors);
    ASSERT_FALSE(refusals.empty()) << run.errors;
    EXPECT_EQ(refusals.back().rfind("ERROR: (2829) Cannot create Array, Disk Selection Error: Drive \"", 0), 0u)
        << run.errors;
    const bool noted = run.errors.size() >= note.size() &&
                       run.errors.compare(run.errors.size() - note.size(), note.size(), note) == 0;
    EXPECT_EQ(noted, row.keptNamed) << run.errors;
    const std::size_t noteAt = row.keptNamed ? run.errors.size() - note.size() : std::string::npos;
    EXPECT_EQ(run.errors.find("; the clear keeps "), noteAt) << run.errors;
    EXPECT_FALSE(run.stateWritten);
    EXPECT_EQ(captureInFolder(m_folder), before);
}

const DriveListRow DRIVE_LISTS[] = {
    {"KeptDrivesIni", "backup.ini", "1I:1:6, 1I:1:7, 1I:1:8", true},
    {"KeptDriveFirstIni", "backup.ini", "1I:1:6, 2I:1:9, 2I:1:3", true},
    {"KeptDriveFirstXml", "backup.xml", "1I:1:6, 2I:1:9, 2I:1:3", true},
    {"NoKeptDriveXml", "backup.xml", "2I:1:1, 2I:1:9, 2I:1:3", false},
};

INSTANTIATE_TEST_SUITE_P(Lists, KeptDriveListRunsTest, ::testing::ValuesIn(DRIVE_LISTS),
                         [](const ::testing::TestParamInfo<DriveListRow>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Forms, ClearKeptArrayRunsTest, ::testing::Values("backup.ini", "backup.xml"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).substr(std::string(info.param).find('.') + 1);
                         });

#endif

}  // namespace

}  // namespace clear_kept_array_runs_test
