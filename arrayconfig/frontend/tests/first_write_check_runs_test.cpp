// A run without -reset writes as it goes. What the script's own steps refuse
// is refused before the first write, on a local controller and on a storage
// system, from INI and XML: no data-out request reaches the controller and a
// capture after the run is the capture before it. What only the controller
// refuses (a creation it fails) comes after what the run made: the entry
// names the drives made and not made and how to go on, and each way it gives
// runs when followed as written. The sizes are worked out by hand from
// creation_controller.json: three 1 TB drives of 1953525168 blocks, 32768 of
// them reserved, in RAID 5 hold 3906984800 blocks; after 100000 MB (204800000
// blocks) there are 3702184800 left, 1807707 MB.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "script_process.h"

namespace first_write_check_runs_test {

#ifdef KRNVXM_DIRECTORY

namespace {

using program_test::applyScriptInFolder;
using program_test::captureInFolder;
using program_test::dataOutRequests;
using program_test::driveSection;
using program_test::errorLines;
using program_test::fixturePath;
using program_test::readFile;
using program_test::ScriptLines;
using program_test::ScriptRun;
using program_test::scriptText;
using program_test::TemporaryDirectory;
using program_test::writeFile;

struct Controller {
    const char* fixture;
    const char* identifier;
    // Three free drives, then a fourth.
    const char* drives;
    const char* fourth;
};

const Controller LOCAL = {"creation_controller.json", "SLOT 1", "1I:1:1, 1I:1:2, 1I:1:3", "1I:1:4"};
const Controller STORAGE = {"presentation_empty_storage_system.json", "WWN 50014380029A4C00", "1E:1:1, 1E:1:2, 1E:1:3",
                            "1E:1:4"};

ScriptLines header(const Controller& controller)
{
    return {{"Action", "Configure"}, {"Method", "Custom"}, {"Controller", controller.identifier}};
}

void addDrive(ScriptLines& lines, const std::string& number, const std::string& size)
{
    lines.insert(lines.end(), {{"LogicalDrive", number}, {"RAID", "5"}, {"Size", size}});
}

// Three RAID 5 drives on a new Array A of the three drives.
ScriptLines threeDrives(const Controller& controller, const std::string& secondSize)
{
    ScriptLines lines = header(controller);
    lines.insert(lines.end(), {{"Array", "A"}, {"Drive", controller.drives}});
    addDrive(lines, "1", "100000");
    addDrive(lines, "2", secondSize);
    addDrive(lines, "3", "50000");
    return lines;
}

struct RefusalRow {
    const char* name;
    Controller controller;
    ScriptLines script;
    bool xml;
    // The one error entry's start, without the controller it names.
    std::string error;
};

void PrintTo(const RefusalRow& row, std::ostream* out)
{
    *out << row.name;
}

ScriptLines sameNumberTwice(const Controller& controller)
{
    ScriptLines lines = header(controller);
    lines.insert(lines.end(), {{"Array", "A"}, {"Drive", controller.drives}});
    addDrive(lines, "1", "100000");
    addDrive(lines, "1", "50000");
    return lines;
}

// Array B takes the third drive again, which Array A holds.
ScriptLines sameDriveInTwoArrays(const Controller& controller)
{
    const std::string drives = controller.drives;
    ScriptLines lines = header(controller);
    lines.insert(lines.end(), {{"Array", "A"}, {"Drive", drives}});
    addDrive(lines, "1", "100000");
    lines.insert(lines.end(), {{"Array", "B"}, {"Drive", drives.substr(drives.rfind(", ") + 2) + ", " +
                                                              controller.fourth}});
    lines.insert(lines.end(), {{"LogicalDrive", "2"}, {"RAID", "1"}, {"Size", "1000"}});
    return lines;
}

const std::string TOO_LARGE = "ERROR: (2843) Invalid Size, Volume: 2, Requested: 99999999 MB, Maximum: ";

const std::vector<RefusalRow> ROWS = {
    {"ASizeTooLargeOnALocalController", LOCAL, threeDrives(LOCAL, "99999999"), false, TOO_LARGE + "1807707 MB"},
    {"ASizeTooLargeOnALocalControllerInXml", LOCAL, threeDrives(LOCAL, "99999999"), true, TOO_LARGE + "1807707 MB"},
    {"ASizeTooLargeOnAStorageSystem", STORAGE, threeDrives(STORAGE, "99999999"), false, TOO_LARGE},
    {"ASizeTooLargeOnAStorageSystemInXml", STORAGE, threeDrives(STORAGE, "99999999"), true, TOO_LARGE},
    {"TheSameNumberTwice", LOCAL, sameNumberTwice(LOCAL), false, "ERROR: "},
    {"TheSameNumberTwiceOnAStorageSystem", STORAGE, sameNumberTwice(STORAGE), true, "ERROR: "},
    {"TheSameDriveInTwoArrays", LOCAL, sameDriveInTwoArrays(LOCAL), false, "ERROR: "},
    {"TheSameDriveInTwoArraysOnAStorageSystem", STORAGE, sameDriveInTwoArrays(STORAGE), false, "ERROR: "},
};

class FirstWriteCheckRunsTest : public program_test::StandInTest, public ::testing::WithParamInterface<RefusalRow> {
protected:
    TemporaryDirectory m_folder;
};

TEST_P(FirstWriteCheckRunsTest, WhatTheStepsRefuseIsRefusedWithNothingWritten)
{
    const RefusalRow& row = GetParam();
    program_test::keepStandInFilesIn(m_folder);
    ::setenv("KRNVXM_FIXTURE", fixturePath(row.controller.fixture).c_str(), 1);
    const std::string before = captureInFolder(m_folder);

    writeFile(m_folder.file(row.xml ? "script.xml" : "script.ini"), scriptText(row.script, row.xml));
    const ScriptRun run = program_test::runInFolder(m_folder, {"-i", row.xml ? "script.xml" : "script.ini"});
    EXPECT_NE(run.status, 0);
    const std::vector<std::string> errors = errorLines(run.errors);
    ASSERT_EQ(errors.size(), 1u) << run.errors;
    EXPECT_EQ(errors.front().substr(0, row.error.size()), row.error) << run.errors;
    EXPECT_EQ(run.errors.find("made:"), std::string::npos) << run.errors;
    EXPECT_EQ(dataOutRequests(run.log), std::vector<std::string>{});
    EXPECT_EQ(captureInFolder(m_folder), before);
}

INSTANTIATE_TEST_SUITE_P(Rows, FirstWriteCheckRunsTest, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<RefusalRow>& info) { return std::string(info.param.name); });

// The controller refuses the second creation (the second configuration
// write, 0x51): the first drive stays made.
void PrintTo(const Controller& controller, std::ostream* out)
{
    *out << controller.fixture;
}

class DeviceRefusalRunsTest : public program_test::StandInTest, public ::testing::WithParamInterface<Controller> {
protected:
    // The three drives' script run with the second creation refused; the
    // entry is checked and the stand-in's fault taken away again.
    void refuseTheSecondCreation()
    {
        program_test::keepStandInFilesIn(m_folder);
        ::setenv("KRNVXM_FIXTURE", fixturePath(GetParam().fixture).c_str(), 1);
        ::setenv("KRNVXM_FAULTS",
                 "[{\"opcode\": \"0x51\", \"nth\": 2, \"sense_key\": 5, \"asc\": \"0x24\", \"ascq\": 0}]", 1);
        const ScriptRun run = applyScriptInFolder(m_folder, scriptText(threeDrives(GetParam(), "200000"), false), {});
        ::unsetenv("KRNVXM_FAULTS");
        EXPECT_EQ(run.status, 2838 & 0xFF);
        EXPECT_EQ(errorLines(run.errors),
                  std::vector<std::string>{
                      "ERROR: (2838) Cannot create Logical Drive, Volume: 2, the controller answered sense key 5 "
                      "(illegal request), ASC 0x24, ASCQ 0x00; made: Logical Drive 1; not made: Logical Drive 2, "
                      "Logical Drive 3; to go on, run the rest of the script on its own: the sections of the drives "
                      "not made, with Array A, made in this run, named without its Drive= and OnlineSpare= lines; or "
                      "run the whole script again with -reset, which clears what this run made"})
            << run.errors;
        const std::string after = captureInFolder(m_folder);
        EXPECT_NE(driveSection(after, "1").find("\nRAID= 5\n"), std::string::npos) << after;
        EXPECT_EQ(driveSection(after, "2"), "") << after;
    }

    // Each of the three drives, as the script asked, and no fourth: its
    // megabytes in whole cylinders of 255 heads and 32 sectors (8160
    // blocks), rounded down.
    void expectThreeDrives()
    {
        const std::string after = captureInFolder(m_folder);
        const unsigned long long sizes[] = {100000, 200000, 50000};
        for (int number = 1; number <= 3; ++number) {
            const std::string drive = driveSection(after, std::to_string(number));
            const unsigned long long blocks = sizes[number - 1] * 2048 / 8160 * 8160;
            EXPECT_NE(drive.find("\nRAID= 5\n"), std::string::npos) << after;
            EXPECT_NE(drive.find("\n; SizeBlocks= " + std::to_string(blocks) + "\n"), std::string::npos) << drive;
        }
        EXPECT_EQ(driveSection(after, "4"), "") << after;
        EXPECT_EQ(after.find("\nArray= B\n"), std::string::npos) << after;
    }

    TemporaryDirectory m_folder;
};

TEST_P(DeviceRefusalRunsTest, TheRestOfTheScriptOnItsOwnMakesTheDrivesNotMade)
{
    refuseTheSecondCreation();
    ScriptLines rest = header(GetParam());
    rest.push_back({"Array", "A"});
    addDrive(rest, "2", "200000");
    addDrive(rest, "3", "50000");
    const ScriptRun run = applyScriptInFolder(m_folder, scriptText(rest, false), {});
    EXPECT_EQ(run.status, 0) << run.errors;
    expectThreeDrives();
}

TEST_P(DeviceRefusalRunsTest, TheWholeScriptAgainWithResetMakesEveryDrive)
{
    refuseTheSecondCreation();
    const ScriptRun run =
        applyScriptInFolder(m_folder, scriptText(threeDrives(GetParam(), "200000"), false), {"-reset"});
    EXPECT_EQ(run.status, 0) << run.errors;
    expectThreeDrives();
}

INSTANTIATE_TEST_SUITE_P(Controllers, DeviceRefusalRunsTest, ::testing::Values(LOCAL, STORAGE),
                         [](const ::testing::TestParamInfo<Controller>& info) {
                             return std::string(info.index == 0 ? "Local" : "StorageSystem");
                         });

// The controller refuses a logical drive's cache write (0xC0) after its
// record: the drive stays made, and the run stops before the drives after it
// and before the controller settings, which it applies last. Or it refuses
// a controller setting once every drive is made. The way on, followed as its
// words say, from INI and XML, reaches what the same script makes where
// nothing is refused (the oracle: a fresh copy of the fixture), with the
// script's controller settings.
struct WayOnRow {
    const char* name;
    bool xml;
    ScriptLines script;
    // The stand-in's fault rule for what the controller refuses.
    std::string faults;
    // The one error entry, without the controller it names.
    std::string entry;

    friend void PrintTo(const WayOnRow& row, std::ostream* out) { *out << row.name; }
};

// Settings that differ from the defaults the controller's first logical
// drive sets (ReadCache 25, WriteCache 75, RebuildPriority Low), then two
// drives on Array A.
ScriptLines settingsAndTwoDrives()
{
    ScriptLines lines = header(LOCAL);
    lines.insert(lines.end(), {{"ReadCache", "50"}, {"WriteCache", "50"}, {"RebuildPriority", "High"}});
    lines.insert(lines.end(), {{"Array", "A"}, {"Drive", LOCAL.drives}});
    addDrive(lines, "1", "100000");
    addDrive(lines, "2", "200000");
    return lines;
}

ScriptLines settingsAndOneDrive()
{
    ScriptLines lines = settingsAndTwoDrives();
    lines.resize(lines.size() - 3);
    return lines;
}

// Logical Drive 1 on Array A, Logical Drives 2 and 3 on Array B, numbered
// as given.
ScriptLines twoArrays(const std::vector<std::string>& numbers = {"1", "2", "3"})
{
    ScriptLines lines = header(LOCAL);
    lines.insert(lines.end(), {{"Array", "A"}, {"Drive", LOCAL.drives}});
    addDrive(lines, numbers[0], "100000");
    lines.insert(lines.end(), {{"Array", "B"}, {"Drive", std::string(LOCAL.fourth) + ", 2I:1:5, 2I:1:6"}});
    addDrive(lines, numbers[1], "200000");
    addDrive(lines, numbers[2], "50000");
    return lines;
}

const std::vector<std::string> ALL_NEXT = {"NEXT", "NEXT", "NEXT"};

// Two priorities, then a drive on Array A.
ScriptLines twoSettingsAndOneDrive()
{
    ScriptLines lines = header(LOCAL);
    lines.insert(lines.end(), {{"RebuildPriority", "High"}, {"ExpandPriority", "High"}});
    lines.insert(lines.end(), {{"Array", "A"}, {"Drive", LOCAL.drives}});
    addDrive(lines, "1", "100000");
    return lines;
}

// The controller refuses that cache write (0xC0) of the run.
std::string cacheWriteRefused(int nth)
{
    return "[{\"opcode\": \"0xC0\", \"nth\": " + std::to_string(nth) + ", \"command_status\": 4}]";
}

// The controller parameters (0x63) are written twice for the first drive
// (its defaults), then once for each priority.
const std::string SECOND_PRIORITY_WRITE_REFUSED =
    "[{\"opcode\": \"0x63\", \"nth\": 3, \"sense_key\": 5, \"asc\": \"0x24\", \"ascq\": 0}]";

const std::string CACHE_REFUSED = "ERROR: (2838) Cannot create Logical Drive, Volume: ";
const std::string CACHE_ANSWER = ", the logical drive is on the controller but its array accelerator is not set, "
                                 "the controller answered command status 4; made: ";
const std::string WITH_RESET = "; or run the whole script again with -reset, which clears what this run made";

// The controller's first drive made without its accelerator: its creation
// stopped before the controller's settings took the defaults a first drive
// gives them (SurfaceScanMode= Idle among them), which the rest of the
// script on its own would not give.
const std::string FIRST_DRIVE_UNSETTLED =
    "; the creation stopped before the controller set its settings to the defaults its first logical drive gives "
    "them, which a run of the rest of the script does not set; to go on, run the whole script again with -reset, "
    "which clears what this run made";

const std::vector<WayOnRow> WAY_ON_ROWS = {
    {"TheSettingsAfterTheFirstDrivesCacheWrite", false, settingsAndTwoDrives(), cacheWriteRefused(1),
     CACHE_REFUSED + "1" + CACHE_ANSWER + "Logical Drive 1; not made: Logical Drive 2" + FIRST_DRIVE_UNSETTLED},
    {"TheSettingsAfterTheFirstDrivesCacheWriteInXml", true, settingsAndTwoDrives(), cacheWriteRefused(1),
     CACHE_REFUSED + "1" + CACHE_ANSWER + "Logical Drive 1; not made: Logical Drive 2" + FIRST_DRIVE_UNSETTLED},
    // The only drive: none is left to make, but the settings are.
    {"TheOnlyDrivesCacheWrite", false, settingsAndOneDrive(), cacheWriteRefused(1),
     CACHE_REFUSED + "1" + CACHE_ANSWER + "Logical Drive 1; not made: none" + FIRST_DRIVE_UNSETTLED},
    // Logical Drive 1's record is followed by two cache writes.
    {"OnlyTheArrayOfADriveNotMade", false, twoArrays(), cacheWriteRefused(3),
     CACHE_REFUSED + "2" + CACHE_ANSWER +
         "Logical Drive 1, Logical Drive 2; not made: Logical Drive 3; to go on, run the rest of the script on its "
         "own: the sections of the drives not made, with Array B, made in this run, named without its Drive= and "
         "OnlineSpare= lines" + WITH_RESET},
    {"OnlyTheArrayOfADriveNotMadeInXml", true, twoArrays(), cacheWriteRefused(3),
     CACHE_REFUSED + "2" + CACHE_ANSWER +
         "Logical Drive 1, Logical Drive 2; not made: Logical Drive 3; to go on, run the rest of the script on its "
         "own: the <LogicalDrive> elements of the drives not made, with Array B, made in this run, named without "
         "its <Drive> and <OnlineSpare> elements" + WITH_RESET},
    // Every line NEXT: the line not made is named as written, and Array A,
    // whose NEXT was made, is not named again.
    {"OnlyTheArrayOfANextLineNotMade", false, twoArrays(ALL_NEXT), cacheWriteRefused(3),
     CACHE_REFUSED + "NEXT" + CACHE_ANSWER +
         "Logical Drive 1, Logical Drive 2; not made: \"LogicalDrive= NEXT\" (line 14); to go on, run the rest of "
         "the script on its own: the sections of the drives not made, with Array B, made in this run, named "
         "without its Drive= and OnlineSpare= lines" + WITH_RESET},
    {"OnlyTheArrayOfANextLineNotMadeInXml", true, twoArrays(ALL_NEXT), cacheWriteRefused(3),
     CACHE_REFUSED + "NEXT" + CACHE_ANSWER +
         "Logical Drive 1, Logical Drive 2; not made: <LogicalDrive>NEXT</LogicalDrive> (line 16); to go on, run "
         "the rest of the script on its own: the <LogicalDrive> elements of the drives not made, with Array B, "
         "made in this run, named without its <Drive> and <OnlineSpare> elements" + WITH_RESET},
    // Both settings are left: the refused one and the one after it.
    {"TheSettingsFromARefusedOne", false, twoSettingsAndOneDrive(), SECOND_PRIORITY_WRITE_REFUSED,
     "ERROR: (3002) Command Failed, Command \"RebuildPriority= High\" Failed; made: Logical Drive 1; not made: "
     "none; to go on, run the rest of the script on its own: the script's controller settings, which this run did "
     "not apply: RebuildPriority= High, ExpandPriority= High" + WITH_RESET},
    {"TheSettingsFromARefusedOneInXml", true, twoSettingsAndOneDrive(), SECOND_PRIORITY_WRITE_REFUSED,
     "ERROR: (3002) Command Failed, Command \"RebuildPriority= High\" Failed; made: Logical Drive 1; not made: "
     "none; to go on, run the rest of the script on its own: the script's controller settings, which this run did "
     "not apply: <RebuildPriority>High</RebuildPriority>, <ExpandPriority>High</ExpandPriority>" + WITH_RESET},
};

// The rest of the script as a user writes it from the entry: its controller
// lines, the settings the entry names, and the lines of each drive not made,
// each in its array's lines, the Drive= and OnlineSpare= lines left out of
// an array the entry names as made.
ScriptLines restOfTheScript(const ScriptLines& script, const std::string& entry, bool xml)
{
    // The first and second group of each match of item in the part of the
    // entry that part matches first.
    const auto matchesIn = [&entry](const char* part, const char* item) {
        std::vector<std::pair<std::string, std::string>> found;
        std::smatch what;
        if (!std::regex_search(entry, what, std::regex(part)))
            return found;
        const std::string list = what[1].str();
        const std::regex pattern(item);
        for (auto it = std::sregex_iterator(list.begin(), list.end(), pattern); it != std::sregex_iterator(); ++it)
            found.push_back({(*it)[1].str(), (*it)[2].str()});
        return found;
    };
    // By the number a line asks for, or by the line itself, numbered from
    // the script's first line (in XML, after its two opening lines).
    std::vector<std::string> notMade;
    for (const auto& number : matchesIn("; not made: ([^;]*);", "Logical Drive ([0-9]+)()"))
        notMade.push_back(number.first);
    std::vector<std::size_t> notMadeLines;
    for (const auto& line : matchesIn("; not made: ([^;]*);", "\\(line ([0-9]+)\\)()"))
        notMadeLines.push_back(std::stoul(line.first) - (xml ? 3 : 1));
    std::vector<std::string> named;
    for (const auto& label : matchesIn("with ((Array [A-Z]+)(, Array [A-Z]+)*), made in this run", "Array ([A-Z]+)()"))
        named.push_back(label.first);
    ScriptLines rest(script.begin(), script.begin() + 3);
    for (const auto& setting : matchesIn("which this run did not apply: ([^;]*)",
                                         xml ? "<([A-Za-z]+)>([^<]*)</[A-Za-z]+>" : "([A-Za-z]+)= ([^,]*)"))
        rest.push_back(setting);
    ScriptLines arrayLines;
    bool taking = false;
    for (std::size_t at = 0; at < script.size(); ++at) {
        const auto& line = script[at];
        if (line.first == "Array") {
            arrayLines = {line};
            taking = false;
        } else if ((line.first == "Drive" || line.first == "OnlineSpare") && !taking) {
            if (std::find(named.begin(), named.end(), arrayLines.front().second) == named.end())
                arrayLines.push_back(line);
        } else if (line.first == "LogicalDrive") {
            taking = std::find(notMade.begin(), notMade.end(), line.second) != notMade.end() ||
                     std::find(notMadeLines.begin(), notMadeLines.end(), at) != notMadeLines.end();
            if (taking) {
                rest.insert(rest.end(), arrayLines.begin(), arrayLines.end());
                arrayLines.clear();
            }
        }
        if (taking)
            rest.push_back(line);
    }
    return rest;
}

// The settings a first logical drive sets to their defaults, as a capture
// writes them.
const char* const FIRST_DRIVE_SETTINGS[] = {"SSPState",        "ReadCache",          "WriteCache",
                                             "RebuildPriority", "ExpandPriority",     "SurfaceScanMode",
                                             "SurfaceScanDelay", "DriveWriteCache",   "MNPDelay",
                                             "IRPEnable",       "DPOEnable",          "ElevatorSortEnable",
                                             "QueueDepth",      "PredictiveSpareActivation"};

// The value of a setting in a capture's controller lines; "-" without one.
std::string controllerSetting(const std::string& capture, const std::string& keyword)
{
    const std::string from = capture.substr(capture.find("; Controller Specifications\n"));
    const std::string controllers = from.substr(0, from.find("; Array Specifications"));
    std::smatch value;
    if (!std::regex_search(controllers, value, std::regex("\n" + keyword + "= ([^\n]*)\n")))
        return "-";
    return value[1].str();
}

// Every setting the first drive's warning (4011) names changed between the
// two captures, and every one that changed is named by it or by the entry as
// one the run did not apply.
void expectChangedSettingsNamed(const std::string& before, const std::string& after, const std::string& errors)
{
    std::smatch warning;
    const std::string named = std::regex_search(errors, warning, std::regex("\\(4011\\)[^:]*: ([^\t\n]*)"))
                                  ? warning[1].str()
                                  : std::string();
    std::smatch entry;
    const std::string left =
        std::regex_search(errors, entry, std::regex("which this run did not apply: ([^;\t\n]*)")) ? entry[1].str()
                                                                                                 : std::string();
    const auto listed = [](const std::string& list, const std::string& keyword) {
        return std::regex_search(list, std::regex("(^|, |<)" + keyword + "(,|$|=|>)"));
    };
    for (const char* keyword : FIRST_DRIVE_SETTINGS) {
        const bool changed = controllerSetting(before, keyword) != controllerSetting(after, keyword);
        if (listed(named, keyword)) {
            EXPECT_TRUE(changed) << keyword << " named but unchanged: " << errors;
        } else if (changed) {
            EXPECT_TRUE(listed(left, keyword)) << keyword << " changed, " << controllerSetting(before, keyword)
                                               << " to " << controllerSetting(after, keyword)
                                               << ", and not named: " << errors;
        }
    }
}

class WayOnRunsTest : public program_test::StandInTest, public ::testing::WithParamInterface<WayOnRow> {};

TEST_P(WayOnRunsTest, TheWayOnAsWordedReachesTheScriptsConfiguration)
{
    const WayOnRow& row = GetParam();
    const std::string scriptName = row.xml ? "script.xml" : "script.ini";
    TemporaryDirectory oracle;
    program_test::keepStandInFilesIn(oracle);
    ::setenv("KRNVXM_FIXTURE", fixturePath(LOCAL.fixture).c_str(), 1);
    writeFile(oracle.file(scriptName), scriptText(row.script, row.xml));
    const ScriptRun clean = program_test::runInFolder(oracle, {"-i", scriptName});
    ASSERT_EQ(clean.status, 0) << clean.errors;
    const std::string expected = captureInFolder(oracle);

    TemporaryDirectory folder;
    program_test::keepStandInFilesIn(folder);
    writeFile(folder.file(scriptName), scriptText(row.script, row.xml));
    const std::string before = captureInFolder(folder);
    ::setenv("KRNVXM_FAULTS", row.faults.c_str(), 1);
    const ScriptRun refused = program_test::runInFolder(folder, {"-i", scriptName});
    ::unsetenv("KRNVXM_FAULTS");
    EXPECT_EQ(refused.status, std::stoi(row.entry.substr(row.entry.find('(') + 1, 4)) & 0xFF);
    const std::vector<std::string> errors = errorLines(refused.errors);
    ASSERT_EQ(errors.size(), 1u) << refused.errors;
    EXPECT_EQ(errors.front(), row.entry);
    expectChangedSettingsNamed(before, captureInFolder(folder), refused.errors);

    // The first way the entry gives: the rest of the script on its own, or
    // the whole script again with -reset.
    const bool rest = errors.front().find("; to go on, run the rest of the script on its own") != std::string::npos;
    ASSERT_TRUE(rest || errors.front().find("; to go on, run the whole script again with -reset") != std::string::npos)
        << errors.front();
    if (rest)
        writeFile(folder.file(scriptName), scriptText(restOfTheScript(row.script, errors.front(), row.xml), row.xml));
    const ScriptRun wayOn = program_test::runInFolder(
        folder, rest ? std::vector<std::string>{"-i", scriptName} : std::vector<std::string>{"-i", scriptName, "-reset"});
    EXPECT_EQ(wayOn.status, 0) << wayOn.errors << readFile(folder.file(scriptName));
    // The controller, its settings, arrays and drives as the oracle holds
    // them: also the settings the script does not name, which the
    // controller's first drive gives their defaults.
    const std::string after = captureInFolder(folder);
    const std::string controllers = "; Controller Specifications\n";
    EXPECT_EQ(after.substr(after.find(controllers)), expected.substr(expected.find(controllers)));
}

INSTANTIATE_TEST_SUITE_P(Rows, WayOnRunsTest, ::testing::ValuesIn(WAY_ON_ROWS),
                         [](const ::testing::TestParamInfo<WayOnRow>& info) { return std::string(info.param.name); });

// Two controllers of creation_controller.json's kind, SLOT 1 and SLOT 2
// (a copy of the first with its own slot, bus and serial number).
std::string twoControllers()
{
    const std::string fixture = readFile(fixturePath(LOCAL.fixture));
    const std::string list = "\"controllers\": [";
    const std::size_t start = fixture.find(list) + list.size();
    const std::size_t end = fixture.rfind(']');
    std::string second = fixture.substr(start, end - start);
    second = second.substr(0, second.find_last_not_of(" \n") + 1);
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{{"\"id\": \"slot1\"", "\"id\": \"slot2\""},
                                                                                    {"\"slot\": 1,", "\"slot\": 2,"},
                                                                                    {"\"pci_bus\": 3,", "\"pci_bus\": 4,"},
                                                                                    {"H5Z001", "H5Z002"}})
        for (std::size_t at = second.find(from); at != std::string::npos; at = second.find(from, at + to.size()))
            second.replace(at, from.size(), to);
    return fixture.substr(0, end) + "," + second + "\n" + fixture.substr(end);
}

// A drive on each controller, and a setting of the second's that differs
// from the controller's default.
ScriptLines driveOnEachController()
{
    ScriptLines lines = header(LOCAL);
    lines.insert(lines.end(), {{"Array", "A"}, {"Drive", LOCAL.drives}});
    addDrive(lines, "1", "100000");
    lines.insert(lines.end(), {{"Controller", "SLOT 2"}, {"RebuildPriority", "High"}, {"Array", "A"},
                               {"Drive", LOCAL.drives}});
    addDrive(lines, "1", "50000");
    return lines;
}

// The second controller refuses its first creation: the first controller
// has its drive and settings, the second nothing. The entry says what the
// first got and how to go on; each way, followed as worded, reaches what the
// script makes where nothing is refused (the oracle: a fresh copy).
struct TwoControllerRow {
    const char* name;
    bool xml;
    // Follow the -reset way, else the rest of the script.
    bool reset;

    friend void PrintTo(const TwoControllerRow& row, std::ostream* out) { *out << row.name; }
};

class TwoControllerWayOnRunsTest : public program_test::StandInTest,
                                   public ::testing::WithParamInterface<TwoControllerRow> {
protected:
    program_test::ProgramPausesSkipped m_pausesSkipped;
};

TEST_P(TwoControllerWayOnRunsTest, TheEntryNamesTheFirstControllersDrivesAndItsWayOnRuns)
{
    const TwoControllerRow& row = GetParam();
    const std::string scriptName = row.xml ? "script.xml" : "script.ini";
    const ScriptLines script = driveOnEachController();
    TemporaryDirectory oracle;
    writeFile(oracle.file("fixture.json"), twoControllers());
    ::setenv("KRNVXM_FIXTURE", oracle.file("fixture.json").c_str(), 1);
    program_test::keepStandInFilesIn(oracle);
    writeFile(oracle.file(scriptName), scriptText(script, row.xml));
    const ScriptRun clean = program_test::runInFolder(oracle, {"-i", scriptName});
    ASSERT_EQ(clean.status, 0) << clean.errors;
    const std::string expected = captureInFolder(oracle);

    TemporaryDirectory folder;
    program_test::keepStandInFilesIn(folder);
    writeFile(folder.file(scriptName), scriptText(script, row.xml));
    ::setenv("KRNVXM_FAULTS",
             "[{\"opcode\": \"0x51\", \"target\": \"slot2\", \"sense_key\": 5, \"asc\": \"0x24\", \"ascq\": 0}]", 1);
    const ScriptRun refused = program_test::runInFolder(folder, {"-i", scriptName});
    ::unsetenv("KRNVXM_FAULTS");
    EXPECT_EQ(refused.status, 2838 & 0xFF);
    const std::vector<std::string> errors = errorLines(refused.errors);
    ASSERT_EQ(errors.size(), 1u) << refused.errors;
    EXPECT_EQ(errors.front(),
              std::string("ERROR: (2838) Cannot create Logical Drive, Volume: 1, the controller answered sense key 5 "
                          "(illegal request), ASC 0x24, ASCQ 0x00; made: none; not made: Logical Drive 1; the "
                          "script's controllers before this one were configured as it asks: ") +
                  (row.xml ? "the <Controller> element of SLOT 1" : "Controller= SLOT 1") +
                  " (made: Logical Drive 1); to go on, run the rest of the script on its own: its " +
                  (row.xml ? "<Action> and <Method> elements and its elements from the <Controller> element of SLOT 2"
                           : "Action= and Method= lines and its lines from Controller= SLOT 2") +
                  " on" + WITH_RESET);

    if (!row.reset) {
        // The script's first two lines and every line from the second
        // controller's on.
        ScriptLines rest(script.begin(), script.begin() + 2);
        rest.insert(rest.end(), std::find(script.begin(), script.end(), ScriptLines::value_type{"Controller", "SLOT 2"}),
                    script.end());
        writeFile(folder.file(scriptName), scriptText(rest, row.xml));
    }
    const ScriptRun wayOn = program_test::runInFolder(
        folder, row.reset ? std::vector<std::string>{"-i", scriptName, "-reset"} : std::vector<std::string>{"-i", scriptName});
    EXPECT_EQ(wayOn.status, 0) << wayOn.errors << readFile(folder.file(scriptName));
    const std::string after = captureInFolder(folder);
    const std::string controllers = "; Controller Specifications\n";
    EXPECT_EQ(after.substr(after.find(controllers)), expected.substr(expected.find(controllers)));
}

const TwoControllerRow TWO_CONTROLLER_ROWS[] = {
    {"TheRestOfTheScript", false, false},
    {"TheRestOfTheScriptInXml", true, false},
    {"TheWholeScriptWithReset", false, true},
};

INSTANTIATE_TEST_SUITE_P(Rows, TwoControllerWayOnRunsTest, ::testing::ValuesIn(TWO_CONTROLLER_ROWS),
                         [](const ::testing::TestParamInfo<TwoControllerRow>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

#endif

}  // namespace first_write_check_runs_test
