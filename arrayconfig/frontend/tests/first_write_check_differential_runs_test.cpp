// Wherever a Configure run without the check before its first write
// succeeds, the run with it succeeds too, with the same requests in the same
// order and the same capture after it: the check sends nothing
// and gives the run the controller as it found it. The run without the check
// is the test build asked to leave it out (VXWZRQ_TEST_WITHOUT_FIRST_WRITE_CHECK),
// the run with it the test build as it is, each on a fresh copy of the
// fixture. The scripts, for every shipped fixture: its own capture restored
// without -reset onto the controller as it is (INI), and on the first
// controller that lists unassigned drives, a new array of the first two of
// them (one where it lists one) with one logical drive numbered NEXT (XML)
// and the same numbered by the count of the drives the capture lists plus
// one (INI), or by the next number available where the run refuses that
// one. Where the run without the check refuses a script there is nothing to
// compare: the check may refuse it sooner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "script_process.h"

namespace first_write_check_differential_runs_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::dataOutRequests;
using program_test::fixturePath;
using program_test::readFile;
using program_test::runInFolder;
using program_test::ScriptLines;
using program_test::ScriptRun;
using program_test::scriptText;
using program_test::TemporaryDirectory;

std::vector<std::string> fixtureNames()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(fixturePath("")))
        if (entry.path().extension() == ".json")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The requests that carry data to a controller, without the process and
// sequence numbers of the run and the bytes each changed: a new logical
// drive's record carries a stamp of the clock, whose bytes differ from run
// to run. The controller's scan after a rescan carries no data and changes
// nothing: the check reads the controller as the run does, and a reading
// rescans.
std::vector<std::string> requestsOf(const ScriptRun& run)
{
    static const std::regex RUN_NUMBERS("pid=[0-9]+ seq=[0-9]+ | changed=[^ ]*");
    std::vector<std::string> requests;
    for (const std::string& request : dataOutRequests(run.log))
        if (request.find(" dlen=0 ") == std::string::npos)
            requests.push_back(std::regex_replace(request, RUN_NUMBERS, ""));
    return requests;
}

// The first controller section of a capture that lists unassigned drives:
// its Controller= value, those drives and how many logical drives it holds.
struct FreeDrives {
    std::string controller;
    std::vector<std::string> drives;
    int logicalDrives = 0;
};

FreeDrives firstFreeDrives(const std::string& capture)
{
    std::istringstream lines(capture);
    FreeDrives section;
    bool listing = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Controller= ", 0) == 0) {
            if (!section.drives.empty())
                return section;
            section = FreeDrives{line.substr(12), {}, 0};
            listing = false;
        } else if (line == "; Unassigned Drives") {
            listing = true;
        } else if (listing && line.rfind("; ", 0) == 0) {
            // "; 2I:1:1 (2.1 GB, SAS), 2I:1:2 (2.1 GB, SAS)"
            static const std::regex DRIVE("(?:; |\\), )([^ (]+) \\(");
            for (std::sregex_iterator it(line.begin(), line.end(), DRIVE), end; it != end; ++it)
                section.drives.push_back((*it)[1].str());
        } else {
            listing = false;
            if (line.rfind("LogicalDrive= ", 0) == 0)
                ++section.logicalDrives;
        }
    }
    return section.drives.empty() ? FreeDrives{} : section;
}

ScriptLines additiveScript(const FreeDrives& free, const std::string& number)
{
    const bool two = free.drives.size() >= 2;
    return {{"Action", "Configure"},
            {"Method", "Custom"},
            {"Controller", free.controller},
            {"Array", "NEXT"},
            {"Drive", two ? free.drives[0] + ", " + free.drives[1] : free.drives[0]},
            {"LogicalDrive", number},
            {"RAID", two ? "1" : "0"},
            {"Size", "100"}};
}

class FirstWriteCheckDifferentialRunsTest : public program_test::StandInTest,
                                            public ::testing::WithParamInterface<std::string> {
protected:
    // The script applied with the test build on a fresh copy of the fixture
    // in the folder, with the check or without it.
    ScriptRun applyOnFreshCopy(const TemporaryDirectory& folder, const std::string& name, const std::string& script,
                               bool withCheck)
    {
        program_test::keepStandInFilesIn(folder);
        ::unlink(folder.file("state.json").c_str());
        ::setenv("KRNVXM_FIXTURE", fixturePath(GetParam()).c_str(), 1);
        program_test::writeFile(folder.file(name), script);
        if (!withCheck)
            ::setenv("VXWZRQ_TEST_WITHOUT_FIRST_WRITE_CHECK", "1", 1);
        const ScriptRun run = runInFolder(folder, {"-i", name}, program_test::TEST_BUILD_PATH);
        ::unsetenv("VXWZRQ_TEST_WITHOUT_FIRST_WRITE_CHECK");
        return run;
    }

    void expectTheSameRun(const std::string& name, const std::string& script)
    {
        SCOPED_TRACE(name + ":\n" + script);
        const ScriptRun without = applyOnFreshCopy(m_without, name, script, false);
        if (without.status != 0)
            return;
        const ScriptRun with = applyOnFreshCopy(m_with, name, script, true);
        EXPECT_EQ(with.status, 0) << with.errors;
        EXPECT_EQ(with.errors, without.errors);
        const std::vector<std::string> requests = requestsOf(without);
        EXPECT_EQ(requestsOf(with), requests);
        // Where neither run carried data to the controller, both left it as
        // the fixture has it.
        if (requests.empty() && requestsOf(with).empty())
            return;
        const std::string captured = captureOf(m_with);
        EXPECT_EQ(captured, captureOf(m_without));
    }

    // The number the run without the check takes for a new logical drive:
    // the count of those the capture lists plus one, or the next available
    // one its refusal names (a drive the capture does not list, another
    // controller's, counts).
    std::string numberTheRunTakes(const FreeDrives& free)
    {
        const std::string number = std::to_string(free.logicalDrives + 1);
        const ScriptRun without =
            applyOnFreshCopy(m_without, "numbered.ini", scriptText(additiveScript(free, number), false), false);
        static const std::regex NEXT_AVAILABLE("\\(2836\\) .*next available: ([0-9]+)");
        std::smatch next;
        return std::regex_search(without.errors, next, NEXT_AVAILABLE) ? next[1].str() : number;
    }

    // The capture of the folder's controllers, with the stand-in's files
    // pointed back at the folder.
    static std::string captureOf(const TemporaryDirectory& folder)
    {
        program_test::keepStandInFilesIn(folder);
        return program_test::captureInFolder(folder);
    }

    TemporaryDirectory m_capture;
    TemporaryDirectory m_without;
    TemporaryDirectory m_with;
};

TEST_P(FirstWriteCheckDifferentialRunsTest, WhereTheRunWithoutTheCheckSucceedsTheRunWithItIsTheSame)
{
    const ScriptRun captured = program_test::runOnFixture(m_capture, GetParam().c_str(), {"-c", "capture.ini"});
    // A fixture the program cannot capture (no controller, a library that
    // fails to start) gives no script to compare.
    if (captured.status != 0)
        return;
    const std::string capture = readFile(m_capture.file("capture.ini"));
    expectTheSameRun("capture.ini", capture);
    const FreeDrives free = firstFreeDrives(capture);
    if (free.drives.empty())
        return;
    expectTheSameRun("next.xml", scriptText(additiveScript(free, "NEXT"), true));
    expectTheSameRun("numbered.ini", scriptText(additiveScript(free, numberTheRunTakes(free)), false));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FirstWriteCheckDifferentialRunsTest, ::testing::ValuesIn(fixtureNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param.substr(0, info.param.rfind('.'));
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                                 '_');
                             return name;
                         });

#endif

}  // namespace

}  // namespace first_write_check_differential_runs_test
