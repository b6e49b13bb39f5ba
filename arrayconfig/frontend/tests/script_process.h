// Support for the tests that run the program against the driver-library
// stand-in: where its fixtures and the golden captures lie, scripts written
// from settings as INI or XML, captures with their date masked, the commands a
// run sent to controllers, and a test fixture that keeps the stand-in's
// environment from leaking between tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "frontend/app_lock.h"
#include "testing/program_process.h"

namespace program_test {

#ifdef KRNVXM_DIRECTORY

inline std::string fixturePath(const std::string& name)
{
    return std::string(ARRAYCONFIG_SOURCE_DIR) + "/simulator/fixtures/" + name;
}

inline std::string goldenPath(const std::string& name)
{
    return std::string(ARRAYCONFIG_SOURCE_DIR) + "/frontend/tests/golden/" + name;
}

// A script's settings in order, each keyword with its value.
typedef std::vector<std::pair<std::string, std::string>> ScriptLines;

// The settings as INI lines, or as one flat XML document with one element a
// line behind the declaration and the document's start tag.
inline std::string scriptText(const ScriptLines& lines, bool xml)
{
    std::string text = xml ? "<?xml version=\"1.0\"?>\n<Config.document>\n" : "";
    for (const auto& line : lines)
        text += xml ? "<" + line.first + ">" + line.second + "</" + line.first + ">\n"
                    : line.first + "= " + line.second + "\n";
    return xml ? text + "</Config.document>\n" : text;
}

// The capture time is the only part of a capture that changes from run to run.
inline std::string maskDate(const std::string& text)
{
    static const std::regex DATE_LINE("(; Date captured: |<!-- Date captured: )[^\n]*?( -->)?\n");
    return std::regex_replace(text, DATE_LINE, "$1<date>$2\n", std::regex_constants::format_first_only);
}

// A capture with the hosts of each access list in order. The list is a set:
// its order is that of the controller's access table, which follows the
// order in which the hosts were granted, not a line of the script.
inline std::string withAccessListsSorted(const std::string& capture)
{
    static const std::string KEY = "SSPAdaptersWithAccess";
    std::string sorted;
    std::istringstream lines(capture);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t equals = line.find('=');
        if (line.rfind(KEY, 0) == 0 && equals != std::string::npos) {
            std::set<std::string> hosts;
            std::istringstream list(line.substr(equals + 1));
            for (std::string host; std::getline(list, host, ',');)
                hosts.insert(host.substr(host.find_first_not_of(' ')));
            line = line.substr(0, equals + 1);
            for (const std::string& host : hosts)
                line += (line.back() == '=' ? " " : ", ") + host;
        }
        sorted += line + "\n";
    }
    return sorted;
}

inline std::string withoutBlanks(const std::string& text)
{
    std::string compact;
    for (const char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            compact += c;
    return compact;
}

// The text of one member of the state document ("name":value), blanks
// removed; objects and arrays by their brackets. "" when absent.
inline std::string stateMember(const std::string& state, const std::string& name)
{
    const std::string compact = withoutBlanks(state);
    const std::string key = "\"" + name + "\":";
    const std::size_t start = compact.find(key);
    if (start == std::string::npos)
        return "";
    std::size_t at = start + key.size();
    if (compact[at] != '{' && compact[at] != '[')
        return compact.substr(at, compact.find_first_of(",}", at) - at);
    int depth = 0;
    const std::size_t from = at;
    do {
        depth += compact[at] == '{' || compact[at] == '[' ? 1 : compact[at] == '}' || compact[at] == ']' ? -1 : 0;
        ++at;
    } while (depth > 0 && at < compact.size());
    return compact.substr(from, at - from);
}

// What the storage system's access list gives the host, as the stand-in
// keeps it: "all", the LUNs it lists ("0,1"), "" for an entry without LUNs,
// "none" without an entry.
inline std::string accessOf(const std::string& state, const std::string& host)
{
    const std::string aces = stateMember(stateMember(state, "access_control"), "aces");
    static const std::regex ENTRY("\\{\"fibre\":\"([0-9A-F]+)\",\"grant_all\":(true|false)(,\"luns\":\\[([0-9,]*)\\])?\\}");
    for (auto it = std::sregex_iterator(aces.begin(), aces.end(), ENTRY); it != std::sregex_iterator(); ++it)
        if ((*it)[1].str() == host)
            return (*it)[2].str() == "true" ? "all" : (*it)[4].str();
    return "none";
}

// The member of one JSON object (the text from its "{") at its own level:
// a number or a bracketed list, blanks removed; "" when absent.
inline std::string ownMember(const std::string& object, const std::string& name)
{
    int depth = 0;
    const std::string key = "\"" + name + "\":";
    for (std::size_t at = 0; at < object.size(); ++at) {
        const char c = object[at];
        if (c == '"') {
            if (depth == 1 && object.compare(at, key.size(), key) == 0) {
                const std::size_t from = at + key.size();
                const std::size_t end =
                    object[from] == '[' ? object.find(']', from) + 1 : object.find_first_of(",}", from);
                return object.substr(from, end - from);
            }
            at = object.find('"', at + 1);
            continue;
        }
        depth += c == '{' || c == '[' ? 1 : c == '}' || c == ']' ? -1 : 0;
        if (depth == 0 && at > 0)
            break;
    }
    return "";
}

// The whole JSON value (object or list) that starts at from.
inline std::size_t valueEnd(const std::string& text, std::size_t from)
{
    int depth = 0;
    for (std::size_t at = from; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            at = text.find('"', at + 1);
            continue;
        }
        depth += c == '{' || c == '[' ? 1 : c == '}' || c == ']' ? -1 : 0;
        if (depth == 0)
            return at + 1;
    }
    return text.size();
}

// One logical drive of the stand-in's state, read from the state, not from
// a capture: its zero-based number, the BMIC indexes of its array's drives,
// its RAID level, its first block on each of them, its block count and its
// strip in blocks.
struct StateDrive {
    unsigned long long number = 0;
    std::string drives;
    std::string raid;
    std::string firstBlock;
    std::string blocks;
    std::string stripBlocks;
};

inline std::vector<StateDrive> stateDrives(const std::string& state)
{
    const std::string compact = withoutBlanks(state);
    const std::string key = "\"logical_drives\":[";
    std::vector<StateDrive> found;
    for (std::size_t list = compact.find(key); list != std::string::npos; list = compact.find(key, list + 1)) {
        // The stand-in writes an array's data drives before its logical
        // drives.
        const std::string drivesKey = "\"drives\":";
        const std::size_t drives = compact.rfind(drivesKey, list);
        const std::string members =
            drives == std::string::npos
                ? ""
                : compact.substr(drives + drivesKey.size(), compact.find(']', drives) + 1 - drives - drivesKey.size());
        std::size_t at = list + key.size();
        while (compact[at] == '{') {
            const std::size_t end = valueEnd(compact, at);
            const std::string drive = compact.substr(at, end - at);
            std::string raid = ownMember(drive, "raid");
            if (raid.size() >= 2 && raid.front() == '"')
                raid = raid.substr(1, raid.size() - 2);
            found.push_back({std::stoull(ownMember(drive, "number")), members, raid, ownMember(drive, "data_offset"),
                             ownMember(drive, "blocks"), ownMember(drive, "stripe_blocks")});
            at = compact[end] == ',' ? end + 1 : end;
        }
    }
    return found;
}

// Where each logical drive of the stand-in lies: by zero-based number, its
// array's drives, its first block on each of them and its block count.
typedef std::map<unsigned long long, std::string> LayoutByNumber;

inline LayoutByNumber stateLayout(const std::string& state)
{
    LayoutByNumber layout;
    for (const StateDrive& drive : stateDrives(state))
        layout[drive.number] = "drives " + drive.drives + " from block " + drive.firstBlock + ", " + drive.blocks +
                               " blocks";
    return layout;
}

// A fixture's text with every logical drive out of use, so that -reset may
// delete them; each drive record is the one object that names its RAID level.
// A fixture in which it finds no drive fails the test: a -reset that should
// be refused before the clear would pass there on a program that clears
// first, since a clear of drives in use is refused anyway.
inline std::string drivesOutOfUse(const std::string& fixture)
{
    static const std::regex RAID_MEMBER("\"raid\"\\s*:");
    if (!std::regex_search(fixture, RAID_MEMBER))
        ADD_FAILURE() << "the fixture holds no logical drive record (a \"raid\" member) to take out of use";
    return std::regex_replace(fixture, RAID_MEMBER, "\"in_use\": false, $&");
}

// A shipped fixture with every logical drive out of use.
inline std::string fixtureWithDrivesOutOfUse(const std::string& name)
{
    SCOPED_TRACE(name);
    return drivesOutOfUse(readFile(fixturePath(name)));
}

// The commands that carry data to a controller: BMIC and SCSI data-out
// requests and ROM-variable writes, each as its opcode, CDB or variable.
inline std::set<std::string> dataOutCommands(const std::string& log)
{
    static const std::regex WHAT(" (opcode|cdb|variable)=([^ ]+)");
    std::set<std::string> commands;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::smatch what;
        const bool dataOut =
            line.find("entry=control") != std::string::npos && line.find(" dir=out") != std::string::npos;
        if (dataOut && std::regex_search(line, what, WHAT))
            commands.insert(what[1].str() + "=" + what[2].str());
        if (line.find("entry=setinfo") != std::string::npos)
            commands.insert("setinfo");
    }
    return commands;
}

// The requests of a command log that carry data to a controller.
inline std::vector<std::string> dataOutRequests(const std::string& log)
{
    std::vector<std::string> requests;
    std::istringstream text(log);
    for (std::string line; std::getline(text, line);)
        if (line.find(" dir=out") != std::string::npos)
            requests.push_back(line);
    return requests;
}

// The lines of a capture's logical drive of that number, up to the blank line
// that ends its section; "" when the capture holds none.
inline std::string driveSection(const std::string& capture, const std::string& number)
{
    const std::size_t at = capture.find("\nLogicalDrive= " + number + "\n");
    if (at == std::string::npos)
        return std::string();
    return capture.substr(at + 1, capture.find("\n\n", at) - at);
}

// Every error entry of an error file, without the controller it names.
inline std::vector<std::string> errorLines(const std::string& errors)
{
    std::vector<std::string> lines;
    std::istringstream text(errors);
    for (std::string line; std::getline(text, line);)
        if (line.rfind("ERROR: ", 0) == 0)
            lines.push_back(line.substr(0, line.find('\t')));
    return lines;
}

// Each data-out BMIC command of the log, in order, as "<opcode> changed=<offsets>":
// the bytes a write changed on the controller.
inline std::vector<std::string> bmicWritesWithChangedBytes(const std::string& log)
{
    static const std::regex WRITE(" code=0x8001 .*dir=out .*opcode=(0x[0-9A-F]+) .*changed=([^ ]+)");
    std::vector<std::string> found;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::smatch what;
        if (std::regex_search(line, what, WRITE))
            found.push_back(what[1].str() + " changed=" + what[2].str());
    }
    return found;
}

// The offsets of a log's changed= list ("10,12,58-61,..."; "none").
inline std::set<unsigned> changedOffsets(const std::string& offsets)
{
    std::set<unsigned> changed;
    if (offsets == "none")
        return changed;
    std::istringstream items(offsets);
    for (std::string item; std::getline(items, item, ',');) {
        const std::size_t dash = item.find('-');
        const unsigned from = static_cast<unsigned>(std::stoul(item.substr(0, dash)));
        const unsigned to = dash == std::string::npos ? from : static_cast<unsigned>(std::stoul(item.substr(dash + 1)));
        for (unsigned offset = from; offset <= to; ++offset)
            changed.insert(offset);
    }
    return changed;
}

// The same written back as the log writes it.
inline std::string changedOffsetsText(const std::set<unsigned>& changed)
{
    std::string text;
    for (auto it = changed.begin(); it != changed.end();) {
        unsigned last = *it;
        auto next = std::next(it);
        while (next != changed.end() && *next == last + 1)
            last = *next++;
        text += (text.empty() ? "" : ",") + std::to_string(*it) + (last != *it ? "-" + std::to_string(last) : "");
        it = next;
    }
    return text.empty() ? "none" : text;
}

// A split stamps the other half's signature (bytes 58-61 of the logical
// drive's block) from the clock, so which of its four bytes differ from the
// old value depends on when the test runs: one in 256 splits keeps the low
// byte. A list of changed offsets ("10,12,58-61,...") that holds any of them
// is given with all four.
inline std::string withWholeSplitSignature(const std::string& offsets)
{
    constexpr unsigned FIRST = 58, LAST = 61;
    std::set<unsigned> changed = changedOffsets(offsets);
    if (changed.lower_bound(FIRST) == changed.upper_bound(LAST))
        return offsets;
    for (unsigned offset = FIRST; offset <= LAST; ++offset)
        changed.insert(offset);
    return changedOffsetsText(changed);
}

// The data-out requests of a log without what differs from run to run: the
// process and sequence numbers, and the clock stamp a new logical drive
// gets, in its configuration record (0x51, 0x54, 0x5E: the first word,
// bytes 0-3) and again as the disk signature of its boot block (0x30:
// bytes 440-443), which of whose bytes differ from the old ones depending on
// when the run writes it (a stamp byte that happens to be zero changes
// nothing). Every other byte a write changed is compared.
inline std::vector<std::string> dataOutRequestsOfAnyRun(const std::string& log)
{
    static const std::regex RUN_NUMBERS("^pid=[0-9]+ seq=[0-9]+ ");
    static const std::regex RECORD_WRITE(" opcode=0x(51|54|5E) ");
    static const std::regex BOOT_BLOCK_WRITE(" opcode=0x30 ");
    static const std::regex CHANGED(" changed=([^ ]+)");
    constexpr unsigned STAMP_FIRST = 0, STAMP_LAST = 3;
    constexpr unsigned SIGNATURE_FIRST = 440, SIGNATURE_LAST = 443;
    std::vector<std::string> requests;
    for (const std::string& request : dataOutRequests(log)) {
        std::string line = std::regex_replace(request, RUN_NUMBERS, "");
        std::smatch changed;
        const bool record = std::regex_search(line, RECORD_WRITE);
        if ((record || std::regex_search(line, BOOT_BLOCK_WRITE)) && std::regex_search(line, changed, CHANGED)) {
            std::set<unsigned> offsets = changedOffsets(changed[1].str());
            const unsigned first = record ? STAMP_FIRST : SIGNATURE_FIRST;
            const unsigned last = record ? STAMP_LAST : SIGNATURE_LAST;
            offsets.erase(offsets.lower_bound(first), offsets.upper_bound(last));
            line = changed.prefix().str() + " changed=" + changedOffsetsText(offsets) + changed.suffix().str();
        }
        requests.push_back(line);
    }
    return requests;
}

// Points the stand-in at a fixture; none: a machine without controllers.
inline void useFixture(const char* name)
{
    if (name != nullptr)
        ::setenv("KRNVXM_FIXTURE", fixturePath(name).c_str(), 1);
    else
        ::unsetenv("KRNVXM_FIXTURE");
}

// The stand-in keeps its state file and command log in the folder.
inline void keepStandInFilesIn(const TemporaryDirectory& folder)
{
    ::setenv("KRNVXM_STATE", folder.file("state.json").c_str(), 1);
    ::setenv("KRNVXM_LOG", folder.file("commands.log").c_str(), 1);
}

// The stand-in keeps its files in the folder and starts from the fixture's
// text with every logical drive out of use, as a clear requires.
inline void useFixtureTextOutOfUseIn(const TemporaryDirectory& folder, const std::string& fixture)
{
    keepStandInFilesIn(folder);
    writeFile(folder.file("fixture.json"), drivesOutOfUse(fixture));
    ::setenv("KRNVXM_FIXTURE", folder.file("fixture.json").c_str(), 1);
}

// The same from the shipped fixture of that name.
inline void useFixtureOutOfUseIn(const TemporaryDirectory& folder, const std::string& fixture)
{
    SCOPED_TRACE(fixture);
    useFixtureTextOutOfUseIn(folder, readFile(fixturePath(fixture)));
}

struct ScriptRun {
    int status = -1;
    std::string errors;  // the error file
    std::string log;     // this run's lines only
    bool stateWritten = false;
};

// A run's log and error file are its own.
inline void clearRunFilesIn(const TemporaryDirectory& folder)
{
    ::unlink(folder.file("commands.log").c_str());
    ::unlink(folder.file("error.ini").c_str());
}

// What a run that ended left in the folder that keeps the stand-in's files.
inline ScriptRun runOutcomeIn(const TemporaryDirectory& folder, const Outcome& outcome)
{
    ScriptRun run;
    EXPECT_TRUE(outcome.exited);
    run.status = outcome.status;
    run.errors = readFile(folder.file("error.ini"));
    run.log = readFile(folder.file("commands.log"));
    run.stateWritten = fileExists(folder.file("state.json"));
    return run;
}

// Runs the program in the folder that keeps the stand-in's files; the state
// stays from earlier runs, the log and error file are this run's alone.
inline ScriptRun runInFolder(const TemporaryDirectory& folder, const std::vector<std::string>& arguments,
                             const std::string& program = PROGRAM_PATH)
{
    clearRunFilesIn(folder);
    return runOutcomeIn(folder, runProgram(arguments, folder.path(), "", false, program));
}

// The same with the program's standard error kept in stderr.txt of the
// folder.
inline ScriptRun runKeepingStandardError(const TemporaryDirectory& folder, const std::vector<std::string>& arguments)
{
    std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" 2>stderr.txt", PROGRAM_PATH};
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    return runInFolder(folder, shell, "/bin/sh");
}

// A run of the program in the folder that goes on beside runs in other
// folders until finish(): started with the stand-in's settings as they stand
// when it starts, with a single-instance lock of its own. A run that mostly
// waits (a controller's rescan pauses the program a tenth of a second) then
// leaves the processor to the others.
class RunBeside {
public:
    RunBeside(const TemporaryDirectory& folder, const std::vector<std::string>& arguments) : m_folder(folder)
    {
        clearRunFilesIn(folder);
        m_process.emplace(arguments, folder.path(), false, PROGRAM_PATH, LockFolders::OwnForThisRun);
    }

    // Waits for the run: what runInFolder gives.
    ScriptRun finish() { return runOutcomeIn(m_folder, m_process->finish()); }

private:
    const TemporaryDirectory& m_folder;
    std::optional<ProgramProcess> m_process;
};

// Writes the script into the folder and applies it there: "-i script.ini"
// and the arguments.
inline ScriptRun applyScriptInFolder(const TemporaryDirectory& folder, const std::string& script,
                                     std::vector<std::string> arguments)
{
    writeFile(folder.file("script.ini"), script);
    arguments.insert(arguments.begin(), {"-i", "script.ini"});
    return runInFolder(folder, arguments);
}

// The capture of the folder's controllers as they stand, its date masked.
inline std::string captureInFolder(const TemporaryDirectory& folder)
{
    const ScriptRun run = runInFolder(folder, {"-c", "capture.ini"});
    EXPECT_EQ(run.status, 0) << run.errors;
    return maskDate(readFile(folder.file("capture.ini")));
}

// A copy of the fixture, its drives out of use, whose controller a script of
// its own clears beforehand: what a run under -reset is held to. The clear's
// run and the capture after it are the caller's to judge.
struct ClearedCopy {
    ScriptRun clear;
    std::string capture;
};

inline ClearedCopy clearedCopyOfText(const TemporaryDirectory& folder, const std::string& fixture,
                                     const std::string& controller)
{
    useFixtureTextOutOfUseIn(folder, fixture);
    ClearedCopy copy;
    copy.clear = applyScriptInFolder(
        folder,
        "Action= Configure\nMethod= Custom\nController= " + controller + "\nClearConfigurationWithDataLoss= Yes\n",
        {});
    copy.capture = captureInFolder(folder);
    return copy;
}

// The same of the shipped fixture of that name.
inline ClearedCopy clearedCopyIn(const TemporaryDirectory& folder, const std::string& fixture,
                                 const std::string& controller)
{
    SCOPED_TRACE(fixture);
    return clearedCopyOfText(folder, readFile(fixturePath(fixture)), controller);
}

// Runs the program in the folder on the fixture as it stands in its file,
// with no state from an earlier run.
inline ScriptRun runOnFixture(const TemporaryDirectory& folder, const char* fixtureName,
                              const std::vector<std::string>& arguments, const std::string& program = PROGRAM_PATH)
{
    useFixture(fixtureName);
    keepStandInFilesIn(folder);
    ::unlink(folder.file("state.json").c_str());
    return runInFolder(folder, arguments, program);
}

// While it lives, the program runs started skip every pause of the program
// (the library of testing/no_pauses, preloaded): against the stand-in, which
// answers at once, a run that writes otherwise waits most of its wall time
// for the driver's settling after each rescan request. A test table whose
// fixture holds one runs every request as before, only sooner.
class ProgramPausesSkipped {
public:
    ProgramPausesSkipped()
    {
        const char* before = std::getenv(PRELOAD);
        if (before != nullptr && *before != '\0')
            m_before = before;
        const std::string library = VXWZRQ_NO_PAUSES_LIBRARY;
        ::setenv(PRELOAD, (m_before ? library + ":" + *m_before : library).c_str(), 1);
    }
    ~ProgramPausesSkipped()
    {
        if (m_before)
            ::setenv(PRELOAD, m_before->c_str(), 1);
        else
            ::unsetenv(PRELOAD);
    }
    ProgramPausesSkipped(const ProgramPausesSkipped&) = delete;
    ProgramPausesSkipped& operator=(const ProgramPausesSkipped&) = delete;

private:
    static constexpr const char* PRELOAD = "LD_PRELOAD";
    std::optional<std::string> m_before;
};

// Starts every test with none of the stand-in's settings but the library
// path, and gives the caller's environment back after it; the program runs
// as root, and a lock left by a killed run must not fail the next one.
class StandInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "the program runs as root; these tests need to be root to start it";
        ::sem_unlink(APP_LOCK_NAME);
        for (const char* name : VARIABLES) {
            const char* value = std::getenv(name);
            m_saved.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
        ::setenv("LD_LIBRARY_PATH", program_test::STAND_IN_DIRECTORY.c_str(), 1);
    }

    void TearDown() override
    {
        for (std::size_t i = 0; i < m_saved.size(); ++i) {
            if (m_saved[i])
                ::setenv(VARIABLES[i], m_saved[i]->c_str(), 1);
            else
                ::unsetenv(VARIABLES[i]);
        }
        ::sem_unlink(APP_LOCK_NAME);
    }

private:
    static constexpr const char* VARIABLES[] = {"LD_LIBRARY_PATH", "KRNVXM_LOG",    "KRNVXM_FIXTURE",
                                                "KRNVXM_STATE",    "KRNVXM_FAULTS", "KRNVXM_INIT_STATUS"};
    std::vector<std::optional<std::string>> m_saved;
};

// A stand-in test whose runs share one folder of its own, where the stand-in
// keeps its state file and command log: the state carries from run to run.
class StandInFolderTest : public StandInTest {
protected:
    void SetUp() override
    {
        StandInTest::SetUp();
        if (!IsSkipped())
            keepStandInFilesIn(m_directory);
    }

    // Points the stand-in at a fixture of the test's own, written into the
    // folder.
    void useFixtureInFolder(const std::string& fixture)
    {
        writeFile(m_directory.file("fixture.json"), fixture);
        ::setenv("KRNVXM_FIXTURE", m_directory.file("fixture.json").c_str(), 1);
    }

    TemporaryDirectory m_directory;
};

// A stand-in test that applies scripts to one fixture and captures it again,
// every run in one folder whose state file carries the changes from run to
// run.
class ScriptFolderTest : public StandInFolderTest {
protected:
    explicit ScriptFolderTest(const char* fixture) : m_fixture(fixture) {}

    void SetUp() override
    {
        StandInFolderTest::SetUp();
        if (IsSkipped())
            return;
        useFixture(m_fixture);
    }

    ScriptRun apply(const std::string& script)
    {
        writeFile(m_directory.file("script.ini"), script);
        return runInFolder(m_directory, {"-i", "script.ini"});
    }

    // The capture with its date masked; the run's command log is kept.
    std::string capture()
    {
        const ScriptRun captured = runInFolder(m_directory, {"-c", "capture.ini"});
        EXPECT_EQ(captured.status, 0) << captured.errors;
        m_lastCaptureLog = captured.log;
        return maskDate(readFile(m_directory.file("capture.ini")));
    }

    std::string m_lastCaptureLog;

private:
    const char* m_fixture;
};

#endif

}  // namespace program_test
