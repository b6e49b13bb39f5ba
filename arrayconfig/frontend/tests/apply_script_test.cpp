// Applying scripts with the program against the driver-library stand-in, each
// script as INI and as XML: the error file's exact lines, the exit status (the
// last code modulo 256), the stand-in's state file and its command log. A
// script whose operation is missing or refused on the simulated machine must
// end with that operation's error, never with success, and must leave the
// simulated controllers as they were.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "frontend/app_lock.h"
#include "program_process.h"

namespace {

using program_test::readFile;
using program_test::TemporaryDirectory;
using program_test::writeFile;

#ifdef KRNVXM_DIRECTORY

typedef std::vector<std::pair<std::string, std::string>> ScriptLines;

std::string fixture(const std::string& name)
{
    return std::string(ARRAYCONFIG_SOURCE_DIR) + "/simulator/fixtures/" + name;
}

std::string iniScript(const ScriptLines& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line.first + "= " + line.second + "\n";
    return text;
}

// The same settings as one flat XML document; the reader numbers no XML line.
std::string xmlScript(const ScriptLines& lines)
{
    std::string text = "<?xml version=\"1.0\"?>\n<Config.document>\n";
    for (const auto& line : lines)
        text += "<" + line.first + ">" + line.second + "</" + line.first + ">\n";
    return text + "</Config.document>\n";
}

std::string maskDate(const std::string& text)
{
    static const std::regex DATE_LINE("(; Date captured: |<!-- Date captured: )[^\n]*?( -->)?\n");
    return std::regex_replace(text, DATE_LINE, "$1<date>$2\n", std::regex_constants::format_first_only);
}

// The commands that carry data to a controller: BMIC and SCSI data-out
// requests and ROM-variable writes, each as its opcode, CDB or variable.
std::set<std::string> dataOutCommands(const std::string& log)
{
    std::set<std::string> commands;
    std::istringstream lines(log);
    std::string line;
    static const std::regex DATA_OUT(" dir=out");
    static const std::regex WHAT(" (opcode|cdb|variable)=([^ ]+)");
    while (std::getline(lines, line)) {
        std::smatch what;
        if (line.find("entry=control") != std::string::npos && std::regex_search(line, DATA_OUT) &&
            std::regex_search(line, what, WHAT))
            commands.insert(what[1].str() + "=" + what[2].str());
        if (line.find("entry=setinfo") != std::string::npos)
            commands.insert("setinfo");
    }
    return commands;
}

class ApplyScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "the program runs as root; these tests need to be root to start it";
        ::sem_unlink(APP_LOCK_NAME);
        for (const char* name : VARIABLES) {
            const char* value = std::getenv(name);
            m_saved.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
        for (const char* name : {"KRNVXM_FIXTURE", "KRNVXM_STATE", "KRNVXM_FAULTS", "KRNVXM_INIT_STATUS"})
            ::unsetenv(name);
        ::setenv("LD_LIBRARY_PATH", KRNVXM_DIRECTORY, 1);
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

    struct Run {
        int status = -1;
        std::string errors;
        std::string log;
        bool stateWritten = false;
    };

    // Runs the program in the directory with the stand-in on the fixture (none:
    // a machine without controllers), its state file and log in the directory.
    static Run runIn(const TemporaryDirectory& directory, const char* fixtureName,
                     const std::vector<std::string>& arguments)
    {
        if (fixtureName != nullptr)
            ::setenv("KRNVXM_FIXTURE", fixture(fixtureName).c_str(), 1);
        else
            ::unsetenv("KRNVXM_FIXTURE");
        ::setenv("KRNVXM_STATE", directory.file("state.json").c_str(), 1);
        ::setenv("KRNVXM_LOG", directory.file("commands.log").c_str(), 1);
        ::unlink(directory.file("commands.log").c_str());
        ::unlink(directory.file("state.json").c_str());
        ::unlink(directory.file("error.ini").c_str());
        const program_test::Outcome outcome = program_test::runProgram(arguments, directory.path());
        Run run;
        EXPECT_TRUE(outcome.exited);
        run.status = outcome.status;
        run.errors = readFile(directory.file("error.ini"));
        run.log = readFile(directory.file("commands.log"));
        run.stateWritten = program_test::fileExists(directory.file("state.json"));
        return run;
    }

    static constexpr const char* VARIABLES[] = {"LD_LIBRARY_PATH", "KRNVXM_LOG",    "KRNVXM_FIXTURE",
                                                "KRNVXM_STATE",    "KRNVXM_FAULTS", "KRNVXM_INIT_STATUS"};
    std::vector<std::optional<std::string>> m_saved;
};

struct Case {
    const char* name;
    const char* fixture;  // null: no controllers
    ScriptLines script;
    int code;
    // The error file; "<line>" stands for the line of the script's fourth
    // setting in INI form (0 in XML, whose lines the reader does not count).
    std::string errors;
};

const std::string ORVANTE = "\tController VXW Brivane RC Orvante, SLOT 1";
const std::string SELKIRN = "\tController VXW Brivane RC Selkirn, SLOT 3";
// The array creation's refusal on these machines: the stand-in's drives there
// are none that an array could take.
const std::string NO_DISKS = ". There are no disks available to assign to this array.";
const ScriptLines CUSTOM = {{"Action", "Configure"}, {"Method", "Custom"}};

ScriptLines custom(const ScriptLines& lines)
{
    ScriptLines all = CUSTOM;
    all.insert(all.end(), lines.begin(), lines.end());
    return all;
}

TEST_F(ApplyScriptTest, ScriptsEndWithTheirPartsErrorAndChangeNothing)
{
    const Case cases[] = {
        {"UnknownSlot", "empty_controller.json", custom({{"Controller", "SLOT 9"}, {"RebuildPriority", "High"}}), 2819,
         "ERROR: (2819) Invalid Controller \"SLOT 9\"\n"},
        {"AllMixedWithSpecific", "empty_controller.json",
         custom({{"Controller", "ALL"}, {"Controller", "SLOT 1"}}), 2819,
         "ERROR: (2819) Invalid Controller \"Controller=ALL\" cannot be mixed with specific controllers.\n"},
        {"NoControllers", nullptr, custom({{"Controller", "SLOT 1"}}), 2821, "ERROR: (2821) No controllers detected\n"},
        {"OutOfOrder", "empty_controller.json",
         custom({{"Controller", "SLOT 1"}, {"LogicalDrive", "1"}, {"Array", "A"}, {"Drive", "1I:1:1"}}), 3029,
         "ERROR: (3029) Invalid or out of order Command. Line Number <line>, \"LOGICAL_DRIVE = 1\"" + ORVANTE + "\n"},
        {"MissingFirmwareFile", "empty_controller.json",
         custom({{"Controller", "SLOT 1"}, {"Firmware", "missing.bin"}, {"Array", "A"}, {"Drive", "1I:1:1"}}), 3032,
         "ERROR: (3031) Invalid or missing Filename for Firmware Update Filename = \"missing.bin\" " + ORVANTE +
             "\nERROR: (3032) Firmware Update Failed" + ORVANTE + "\n"},
        {"NewArrayOnAnEmptyController", "empty_controller.json",
         custom({{"Controller", "SLOT 1"}, {"Array", "A"}, {"Drive", "1I:1:1, 1I:1:2"}, {"LogicalDrive", "1"},
                 {"RAID", "1"}}),
         2829, "ERROR: (2829) Cannot create Array: A," + NO_DISKS + ORVANTE + "\n"},
        // Auto-configuration with no drive it could use has nothing to do:
        // it succeeds, with no entry, and changes nothing.
        {"AutoConfiguration", "empty_controller.json",
         {{"Action", "Configure"}, {"Method", "Auto"}, {"Controller", "SLOT 1"}}, 0, ""},
        {"NewArrayBesideRaidLevels", "raid_levels.json",
         custom({{"Controller", "SLOT 3"}, {"Array", "C"}, {"Drive", "1"}, {"LogicalDrive", "4"}}), 2829,
         "ERROR: (2829) Cannot create Array: C," + NO_DISKS + SELKIRN + "\n"},
        {"LogicalDriveOnAnExistingArray", "raid_levels.json",
         custom({{"Controller", "SLOT 3"}, {"Array", "A"}, {"LogicalDrive", "4"}, {"Size", "10"}}), 2829,
         "ERROR: (2829) Cannot create Array: A," + NO_DISKS + SELKIRN + "\n"},
        {"AutoBesideRaidLevels", "raid_levels.json",
         {{"Action", "Configure"}, {"Method", "Auto"}, {"Controller", "First"}}, 0, ""},
    };
    // The data-out commands of a capture of each machine.
    std::map<std::string, std::set<std::string>> captured;
    for (const Case& c : cases) {
        for (const char* extension : {".ini", ".xml"}) {
            const std::string name = std::string("script") + extension;
            SCOPED_TRACE(std::string(c.name) + " " + name);
            const bool xml = std::string(extension) == ".xml";
            TemporaryDirectory directory;
            writeFile(directory.file(name), xml ? xmlScript(c.script) : iniScript(c.script));
            std::string expected = c.errors;
            const size_t mark = expected.find("<line>");
            if (mark != std::string::npos)
                expected.replace(mark, 6, xml ? "0" : "4");

            const std::string key = c.fixture != nullptr ? c.fixture : "";
            if (captured.count(key) == 0)
                captured[key] = dataOutCommands(runIn(directory, c.fixture, {"-c", "before.ini"}).log);
            const Run apply = runIn(directory, c.fixture, {"-i", name});
            EXPECT_EQ(apply.errors, expected);
            EXPECT_EQ(apply.status, c.code % 256);
            if (c.code != 0) {
                EXPECT_NE(apply.status, 0);
            }
            // Nothing was changed: no state was saved, and no command carried
            // data to a controller beyond those a capture sends.
            EXPECT_FALSE(apply.stateWritten);
            for (const std::string& command : dataOutCommands(apply.log))
                EXPECT_TRUE(captured[key].count(command) != 0) << command;
        }
    }
}

// Every value the grammar refuses is reported with its line (XML lines are
// not counted: 0) and its keyword's code, and nothing of the script is applied.
TEST_F(ApplyScriptTest, RefusedValuesAreAllReportedAndNothingIsApplied)
{
    const ScriptLines script = custom({{"Controller", "SLOT 1"},   {"Array", "A"},
                                       {"Drive", "1I:1:1"},         {"LogicalDrive", "1"},
                                       {"RAID", "7"},               {"StripSize", "12"},
                                       {"Sectors", "17"},           {"NPG", "two"},
                                       {"SizeBlocks", "-4"},        {"OnlineSpareMode", "Sometimes"},
                                       {"DriveType", "IDE"},        {"Colour", "blue"},
                                       {"SurfaceScanDelay", "99"},  {"LogicalDrive", "first"}});
    const std::vector<std::pair<int, std::string>> refused = {
        {7, "ERROR: (2842) Invalid Raid, line %: \"RAID= 7\""},
        {8, "ERROR: (2844) Invalid Strip Size, line %: \"STRIPSIZE= 12\""},
        {9, "ERROR: (3004) Invalid Sector Size, line %: \"SECTORS= 17\""},
        {10, "ERROR: (3006) Invalid Number of Parity Groups, line %: \"NPG= TWO\""},
        {11, "ERROR: (2843) Invalid Size, line %: \"SIZEBLOCKS= -4\""},
        {12, "ERROR: (3048) Invalid Spare Mode, line %: \"ONLINESPAREMODE= SOMETIMES\""},
        {13, "ERROR: (2880) Invalid Physical Disk Type Specified, line %: \"DRIVETYPE= IDE\""},
        {14, "ERROR: (3001) Invalid Command, line %: \"COLOUR= BLUE\""},
        {15, "ERROR: (3000) Invalid Option, line %: \"SURFACESCANDELAY= 99\""},
        {16, "ERROR: (2834) Invalid Logical Drive, line %: \"LOGICALDRIVE= FIRST\""},
    };
    for (const char* extension : {".ini", ".xml"}) {
        SCOPED_TRACE(extension);
        const bool xml = std::string(extension) == ".xml";
        TemporaryDirectory directory;
        const std::string name = std::string("bad") + extension;
        writeFile(directory.file(name), xml ? xmlScript(script) : iniScript(script));
        std::string expected;
        for (const auto& line : refused) {
            std::string entry = line.second;
            entry.replace(entry.find('%'), 1, xml ? "0" : std::to_string(line.first));
            expected += entry + "\n";
        }
        const Run apply = runIn(directory, "empty_controller.json", {"-i", name});
        EXPECT_EQ(apply.errors, expected);
        EXPECT_EQ(apply.status, 2834 % 256);
        EXPECT_FALSE(apply.stateWritten);
        // The script was refused before any controller was looked for.
        EXPECT_EQ(apply.log.find("entry=control"), std::string::npos);
    }
}

// Capture, apply that capture, capture again: the two captures are equal, the
// apply changes nothing and reports what its Parts give for a configuration
// that already stands.
TEST_F(ApplyScriptTest, ACaptureAppliesToItsOwnMachineWithoutChangingIt)
{
    struct RoundTrip {
        const char* fixture;
        int code;
        std::string errors;
        // The XML form once, on the machine with the most to write: each run
        // of the program takes a good part of a second.
        bool xmlToo = false;
    };
    const RoundTrip trips[] = {
        {"capture_empty_controller.json", 0,
         "Warning: (4003) One or more controller commands were skipped because the controller is not configured, "
         "Controller= \"SLOT 1\"" +
             ORVANTE + "\n"},
        {"capture_arrays_and_spares.json", 2829,
         "ERROR: (2829) Cannot create Array: A," + NO_DISKS + SELKIRN + "\n"},
        {"capture_storage_system.json", 2829,
         "ERROR: (2829) Cannot create Array: A," + NO_DISKS + "\tController VXW Brivane Vault Halcyon, WWN 50014380029A4C00\n",
         true},
    };
    for (const RoundTrip& trip : trips) {
        for (const char* extension : {".ini", ".xml"}) {
            if (!trip.xmlToo && std::string(extension) == ".xml")
                continue;
            SCOPED_TRACE(std::string(trip.fixture) + extension);
            TemporaryDirectory directory;
            const std::string first = std::string("first") + extension;
            const std::string second = std::string("second") + extension;
            const Run capture = runIn(directory, trip.fixture, {"-c", first});
            ASSERT_EQ(capture.status, 0) << capture.errors;
            const Run apply = runIn(directory, trip.fixture, {"-i", first});
            EXPECT_EQ(apply.errors, trip.errors);
            EXPECT_EQ(apply.status, trip.code % 256);
            EXPECT_FALSE(apply.stateWritten);
            const std::set<std::string> captured = dataOutCommands(capture.log);
            for (const std::string& command : dataOutCommands(apply.log))
                EXPECT_TRUE(captured.count(command) != 0) << command;
            const Run again = runIn(directory, trip.fixture, {"-c", second});
            EXPECT_EQ(again.status, 0);
            EXPECT_EQ(maskDate(readFile(directory.file(second))), maskDate(readFile(directory.file(first))));
        }
    }
}

#endif

}  // namespace
