// One mistake at each setting line of a capture, applied to every kind of
// controller that -reset clears: a script the run refuses after a clear must
// be refused before it, with the same entry and nothing written; a script the
// run takes after a clear must run with -reset too, to the same configuration.
//
// Each kind's capture is the program's own, of the fixture with every logical
// drive out of use. Each setting line gets three mistakes: a typing error in
// its value (the last letter or digit one further), a value no controller
// takes (a huge number, or the value with forty letters more) and the line
// left out. The mistakes go into the first and the second section of each
// kind (array, caching array, logical drive, caching logical drive) and into
// every host: a later section meets the controller as the earlier sections
// of the script leave it, with the arrays and logical drives made and the
// hosts named before it, which the check before the clear must stage as the
// run makes them. The lines of a third or later array or logical drive are
// passed over where the second had their keyword: their mistakes meet the
// same steps, and every run costs a second of the sanitized program. Each
// script runs twice: with -reset on the fixture, and without it on the
// fixture cleared beforehand by ClearConfigurationWithDataLoss. The second
// run is the oracle: it is the run itself, on the controller as the clear
// leaves it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "script_process.h"

namespace reset_mistake_runs_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::dataOutRequests;
using program_test::errorLines;
using program_test::fileExists;
using program_test::maskDate;
using program_test::readFile;
using program_test::RunBeside;
using program_test::ScriptRun;
using program_test::TemporaryDirectory;
using program_test::withAccessListsSorted;
using program_test::writeFile;

// The fixture as the kind's runs start from it, and the script that brings it
// to the configuration the capture is taken of (empty: the fixture's own).
struct Kind {
    const char* name;
    const char* fixture;
    std::string fixtureEdit;  // a member added after "bMoreControllerFlags" of the first controller
    std::string setup;        // applied with -reset before the capture
    std::vector<std::string> arguments;
    // Lines of the capture that are comments there and settings here.
    std::vector<std::string> uncommented;
};

// creation_ssd_caching.json's data drives (1I:1:1, 1I:1:2) hold two RAID 1
// drives, its SSDs (1I:1:3, 1I:1:4) a caching array whose caching drive caches
// the first. The fixture's drive is 20480 MB to the block, which the
// creation's whole cylinders cannot make again: the first is the cylinders
// below, asked for in blocks.
const std::string CACHING_SETUP = "Action= Configure\nMethod= Custom\nController= SLOT 1\n"
                                  "Array= A\nDrive= 1I:1:1, 1I:1:2\n"
                                  "LogicalDrive= 1\nRAID= 1\nSizeBlocks= 41942400\n"
                                  "LogicalDrive= 2\nRAID= 1\nSize= 10240\n"
                                  "CachingArray= B\nDrive= 1I:1:3, 1I:1:4\n"
                                  "CachingLogicalDrive= 3\nRAID= 0\nSize= 2048\nCachedLogicalDrive= 1\n";

// Bit 13 of dwEvenMoreControllerFlags: the controller's cache is split, and
// its capture gives the cache shares as comments only.
const std::string SPLIT_CACHE = ", \"dwEvenMoreControllerFlags\": \"0x2000\"";

const std::vector<Kind> KINDS = {
    {"StorageSystem", "host_access_storage_system.json", "", "", {}, {}},
    {"CachingArray", "creation_ssd_caching.json", "", CACHING_SETUP, {}, {}},
    {"SplitCache", "transformations_moves.json", SPLIT_CACHE, "", {}, {"WriteCache= "}},
    {"SplitCacheOffline", "transformations_moves.json", SPLIT_CACHE, "", {"-offline"}, {"WriteCache= "}},
    {"LocalController", "transformations_moves.json", "", "", {}, {}},
};

const char HOST_KEYWORD[] = "HBA_WW_ID= ";

// The keyword of a line that starts a section of the capture, "" for another.
std::string sectionKeyword(const std::string& line)
{
    for (const char* keyword : {"Controller= ", "Array= ", "CachingArray= ", "LogicalDrive= ", "CachingLogicalDrive= ",
                                HOST_KEYWORD})
        if (line.rfind(keyword, 0) == 0)
            return keyword;
    return "";
}

// The name under which a section's lines are tried: a section of its own for
// the first and the second of each kind and for every host, the second's for
// a later array or logical drive.
std::string sectionTried(const std::string& keyword, int ordinal)
{
    return keyword + std::to_string(keyword == HOST_KEYWORD ? ordinal : std::min(ordinal, 1));
}

// The lines of each kind are shared out among this many tests, so that the
// shards of the test program take them side by side.
constexpr int SLICES = 10;

struct Slice {
    Kind kind;
    int index;
};

void PrintTo(const Slice& slice, std::ostream* out)
{
    *out << slice.kind.name << "/" << slice.index;
}

std::vector<Slice> allSlices()
{
    std::vector<Slice> slices;
    for (const Kind& kind : KINDS)
        for (int index = 0; index < SLICES; ++index)
            slices.push_back({kind, index});
    return slices;
}

// What every script of a kind starts from, made once per kind and process.
struct Prepared {
    std::string fixture;       // the stand-in's document before any run
    std::string clearedState;  // the same after ClearConfigurationWithDataLoss
    std::vector<std::string> lines;  // the capture's, with the kind's lines uncommented
    std::string controllerLine;
};

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// A logical drive the clear may delete is one no host uses.
std::string outOfUse(const std::string& document)
{
    static const std::regex IN_USE("\"in_use\": *true");
    return std::regex_replace(document, IN_USE, "\"in_use\": false");
}

// The one entry of a -reset refused for a logical drive the controller holds
// that the script would make again elsewhere or in other strips.
bool heldDriveRefusal(const std::string& errors)
{
    const std::vector<std::string> lines = errorLines(errors);
    return lines.size() == 1 && (lines.front().find(" where the controller holds it in strips of ") !=
                                     std::string::npos ||
                                 lines.front().find(" where the controller holds it on ") != std::string::npos ||
                                 lines.front().find(" of each drive, and its data with it") != std::string::npos);
}

// Whether the run on the cleared copy makes a logical drive with the number
// and level of one the controller holds on other drives, from another block
// or in other strips: what a refusal for a held drive stands on. A refusal
// where every drive comes back where it lay is one given too readily. A
// fixture that leaves a drive's first block to the stand-in says nothing of
// it, so only a first block it gives is compared.
bool movesAHeldDrive(const std::string& held, const std::string& made)
{
    for (const program_test::StateDrive& was : program_test::stateDrives(held))
        for (const program_test::StateDrive& is : program_test::stateDrives(made))
            if (is.number == was.number && is.raid == was.raid &&
                (is.drives != was.drives || (!was.firstBlock.empty() && is.firstBlock != was.firstBlock) ||
                 is.stripBlocks != was.stripBlocks))
                return true;
    return false;
}

// The entries up to the advice of a numbering refusal, which depends on what
// the controller holds: under -reset a number that passes over a held drive
// before another of its array is answered with the steps that keep the other
// where it lies, one the controller holds with the standard advice to number
// consecutively, and on the cleared copy, which holds none, with the
// placeholder steps for a number a deletion freed. All name the same
// numbers.
std::vector<std::string> withoutLeftOutSteps(std::vector<std::string> lines)
{
    static const std::regex NUMBERING(
        "^(ERROR: \\(2836\\) New Logical Drive ID does not match the next available Logical Drive ID\\.)( If you "
        "are trying to replicate a configuration that has non-consecutive logical drive numbers, then you must change "
        "the scriptfile so that the logical drive numbers are consecutive\\.)?( Requested Logical Drive: [0-9]+, "
        "next available: [0-9]+)(; (Logical Drive [0-9]+ on Array [A-Z]+ \\([^)]*\\), which the script leaves "
        "out, lies before|the script passes over) [^\t]*)?(\t.*)?$");
    for (std::string& line : lines) {
        std::smatch what;
        if (std::regex_match(line, what, NUMBERING))
            line = what[1].str() + what[3].str() + what[6].str();
    }
    return lines;
}

// The entries as the -reset run gives them: on a cleared storage system,
// which shows its presentation state and its hosts only once it holds a
// logical drive, the run without -reset meets a refusal of a drive's access
// or path once it made the drive, and names what it made; under -reset the
// check before the clear refuses it with nothing made. Where a drive's
// access named no host, the entry goes on with the Reconfigure that gives
// the made drive its access and the rest of the script, which are no part
// of the -reset run's entry; where a host line is refused once the drives
// are made, with the rest of the script, the host lines it left.
std::vector<std::string> withoutMadeDrives(std::vector<std::string> lines)
{
    static const std::regex MADE("^(.*); made: Logical Drive [^;\t]*; not made: [^;\t]*(; to go on, give Logical "
                                 "Drive [0-9]+ its access in a Reconfigure of it: [^;\t]*(; then run the rest of "
                                 "the script on its own: [^;\t]*)?)?(; to go on, run the rest of the script on its "
                                 "own: [^;\t]*(; or run the whole script again with -reset, which clears what this "
                                 "run made)?)?$");
    for (std::string& line : lines) {
        std::smatch what;
        if (std::regex_match(line, what, MADE))
            line = what[1].str();
    }
    return lines;
}

// The capture with its host sections in the order of their IDs. The
// controller lists its hosts by its access table first and its host table
// after it, and a host whose access was withdrawn while it saw nothing keeps
// an entry of no LUNs in the access table: on the cleared copy a run can list
// a host first that the -reset run lists in the host table's order, with the
// same access. Each section names one host's connection name and mode, which
// mean the same in any order.
std::string withHostSectionsSorted(const std::string& capture)
{
    static const std::string HEADING = "\n; HBA SSP Specifications\n";
    const std::size_t first = capture.find(HEADING);
    if (first == std::string::npos)
        return capture;
    std::vector<std::string> sections;
    for (std::size_t at = first; at != std::string::npos;) {
        const std::size_t next = capture.find(HEADING, at + HEADING.size());
        sections.push_back(capture.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    std::sort(sections.begin(), sections.end());
    std::string sorted = capture.substr(0, first);
    for (const std::string& section : sections)
        sorted += section;
    return sorted;
}

class ResetMistakeRunsTest : public program_test::StandInTest, public ::testing::WithParamInterface<Slice> {
protected:
    // The stand-in of the runs started next keeps its files in the folder.
    static void pointAt(const TemporaryDirectory& folder)
    {
        program_test::keepStandInFilesIn(folder);
        ::setenv("KRNVXM_FIXTURE", folder.file("fixture.json").c_str(), 1);
    }

    // The folder's stand-in starts from the document, as its state file.
    static void startFrom(const TemporaryDirectory& folder, const std::string& document)
    {
        writeFile(folder.file("fixture.json"), document);
        pointAt(folder);
    }

    // The script started in the folder, beside a run in another one.
    static RunBeside startApplying(const TemporaryDirectory& folder, const std::string& script,
                                   std::vector<std::string> arguments)
    {
        pointAt(folder);
        writeFile(folder.file("script.ini"), script);
        arguments.insert(arguments.begin(), {"-i", "script.ini"});
        return RunBeside(folder, arguments);
    }

    // Each capture reads the stand-in's files of its own folder.
    static RunBeside startCapture(const TemporaryDirectory& folder)
    {
        pointAt(folder);
        return RunBeside(folder, {"-c", "capture.ini"});
    }

    static std::string captured(const TemporaryDirectory& folder, RunBeside& capture)
    {
        const ScriptRun run = capture.finish();
        EXPECT_EQ(run.status, 0) << run.errors;
        return maskDate(readFile(folder.file("capture.ini")));
    }

    static ScriptRun apply(const TemporaryDirectory& folder, const std::string& script,
                           std::vector<std::string> arguments)
    {
        return startApplying(folder, script, std::move(arguments)).finish();
    }

    static std::string capture(const TemporaryDirectory& folder)
    {
        RunBeside run = startCapture(folder);
        return captured(folder, run);
    }

    static const Prepared& prepared(const Kind& kind)
    {
        static std::map<std::string, Prepared> made;
        const auto found = made.find(kind.name);
        if (found != made.end())
            return found->second;
        Prepared& ready = made[kind.name];
        std::string document = program_test::fixtureWithDrivesOutOfUse(kind.fixture);
        if (!kind.fixtureEdit.empty()) {
            const std::string anchor = "\"bMoreControllerFlags\": \"0x30\"";
            document.replace(document.find(anchor), anchor.size(), anchor + kind.fixtureEdit);
        }
        TemporaryDirectory folder;
        startFrom(folder, document);
        if (!kind.setup.empty()) {
            const ScriptRun setup = apply(folder, kind.setup, {"-reset"});
            EXPECT_EQ(errorLines(setup.errors), std::vector<std::string>{}) << setup.errors;
            document = outOfUse(readFile(folder.file("state.json")));
            startFrom(folder, document);
            ::unlink(folder.file("state.json").c_str());
        }
        ready.fixture = document;
        for (std::string line : splitLines(capture(folder))) {
            for (const std::string& setting : kind.uncommented)
                if (line.rfind("; " + setting, 0) == 0)
                    line = line.substr(2);
            if (line.rfind("Controller= ", 0) == 0)
                ready.controllerLine = line;
            ready.lines.push_back(line);
        }
        const ScriptRun clear =
            apply(folder, "Action= Configure\nMethod= Custom\n" + ready.controllerLine +
                              "\nClearConfigurationWithDataLoss= Yes\n", {});
        EXPECT_EQ(errorLines(clear.errors), std::vector<std::string>{}) << clear.errors;
        ready.clearedState = readFile(folder.file("state.json"));
        return ready;
    }

    // The script run with -reset and on the cleared fixture: the same entry
    // and nothing written, or both runs to the same configuration, the hosts
    // of an access list and the host sections in any order: the controller
    // lists them in the order of its tables. The two runs, and their
    // captures, go on side by side: each mostly waits.
    void expectTheSameRun(const Prepared& ready, const std::vector<std::string>& arguments, const std::string& script)
    {
        SCOPED_TRACE(script);
        TemporaryDirectory reset;
        startFrom(reset, ready.fixture);
        std::vector<std::string> withReset = arguments;
        withReset.push_back("-reset");
        RunBeside firstRun = startApplying(reset, script, withReset);

        TemporaryDirectory cleared;
        startFrom(cleared, ready.fixture);
        writeFile(cleared.file("state.json"), ready.clearedState);
        RunBeside secondRun = startApplying(cleared, script, arguments);
        const ScriptRun first = firstRun.finish();
        const ScriptRun second = secondRun.finish();

        // A mistake that makes a logical drive the controller holds again in
        // other strips, or moves it, loses its data under -reset alone: the
        // cleared copy holds no drive to lose.
        if (second.status == 0 && first.status != 0 && heldDriveRefusal(first.errors)) {
            EXPECT_TRUE(movesAHeldDrive(ready.fixture, readFile(cleared.file("state.json"))))
                << first.errors << readFile(cleared.file("state.json"));
            EXPECT_EQ(dataOutRequests(first.log), std::vector<std::string>{});
            EXPECT_FALSE(fileExists(reset.file("state.json")));
            return;
        }
        if (second.status != 0) {
            EXPECT_EQ(first.status, second.status) << first.errors;
            EXPECT_EQ(withoutLeftOutSteps(errorLines(first.errors)),
                      withoutMadeDrives(withoutLeftOutSteps(errorLines(second.errors))))
                << second.errors;
            EXPECT_EQ(dataOutRequests(first.log), std::vector<std::string>{});
            EXPECT_FALSE(fileExists(reset.file("state.json")));
            return;
        }
        ASSERT_EQ(first.status, 0) << first.errors;
        RunBeside resetCapture = startCapture(reset);
        RunBeside clearedCapture = startCapture(cleared);
        EXPECT_EQ(withHostSectionsSorted(withAccessListsSorted(captured(reset, resetCapture))),
                  withHostSectionsSorted(withAccessListsSorted(captured(cleared, clearedCapture))));
    }
};

// The last letter or digit of the value one further (z to a, 9 to 0); a value
// without one gets a letter more.
std::string typo(std::string value)
{
    for (std::size_t at = value.size(); at-- > 0;) {
        const char c = value[at];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            value[at] = c == '9' ? '0' : static_cast<char>(c + 1);
            return value;
        }
        if (std::isalpha(static_cast<unsigned char>(c))) {
            value[at] = c == 'z' ? 'a' : c == 'Z' ? 'A' : static_cast<char>(c + 1);
            return value;
        }
    }
    return value + "x";
}

std::string impossible(const std::string& value)
{
    if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos)
        return "99999999999";
    return value + std::string(40, 'X');
}

TEST_P(ResetMistakeRunsTest, AScriptTheClearedRunRefusesIsRefusedBeforeTheClear)
{
    const Kind& kind = GetParam().kind;
    const Prepared& ready = prepared(kind);
    ASSERT_FALSE(ready.controllerLine.empty());
    std::string section;
    std::map<std::string, int> sectionsOfKind;
    std::set<std::string> tried;
    int settingLine = 0;
    for (std::size_t at = 0; at < ready.lines.size(); ++at) {
        const std::string& line = ready.lines[at];
        const std::string keyword = sectionKeyword(line);
        if (!keyword.empty())
            section = sectionTried(keyword, sectionsOfKind[keyword]++);
        const std::size_t equals = line.find("= ");
        // The lines that choose the program's way through the script are not
        // the controller's settings.
        if (line.empty() || line[0] == ';' || equals == std::string::npos || line.rfind("Action=", 0) == 0 ||
            line.rfind("Method=", 0) == 0 || line.rfind("Controller=", 0) == 0)
            continue;
        const std::string key = line.substr(0, equals + 2);
        if (!tried.insert(section + key).second || settingLine++ % SLICES != GetParam().index)
            continue;
        const std::string value = line.substr(equals + 2);
        for (const std::string& mistake : {key + typo(value), key + impossible(value), std::string()}) {
            std::vector<std::string> lines = ready.lines;
            if (mistake.empty())
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
            else
                lines[at] = mistake;
            expectTheSameRun(ready, kind.arguments, joinLines(lines));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ResetMistakeRunsTest, ::testing::ValuesIn(allSlices()),
                         [](const ::testing::TestParamInfo<Slice>& info) {
                             return std::string(info.param.kind.name) + "_" + std::to_string(info.param.index);
                         });

#endif

}  // namespace

}  // namespace reset_mistake_runs_test
