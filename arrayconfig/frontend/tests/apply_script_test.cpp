// Applying scripts with the program against the driver-library stand-in, each
// script as INI and as XML: the error file's exact lines, the exit status (the
// last code modulo 256), the stand-in's state file and its command log. A
// script whose operation is missing or refused on the simulated machine must
// end with that operation's error, never with success, and must leave the
// simulated controllers as they were.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "script_process.h"

namespace apply_script_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::dataOutCommands;
using program_test::maskDate;
using program_test::readFile;
using program_test::runOnFixture;
using program_test::ScriptRun;
using program_test::ScriptLines;
using program_test::scriptText;
using program_test::TemporaryDirectory;
using program_test::writeFile;

class ApplyScriptTest : public program_test::StandInTest {};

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

TEST_F(ApplyScriptTest, ScriptsEndWithTheirErrorAndChangeNothing)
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
         "ERROR: (3029) Invalid or out of order Command. Line Number <line>, \"LogicalDrive= 1\"" + ORVANTE + "\n"},
        {"MissingFirmwareFile", "empty_controller.json",
         custom({{"Controller", "SLOT 1"}, {"Firmware", "missing.bin"}, {"Array", "A"}, {"Drive", "1I:1:1"}}), 3032,
         "ERROR: (3031) Invalid or missing Filename for Firmware Update Filename = \"missing.bin\" " + ORVANTE +
             "\nERROR: (3032) Firmware Update Failed, no image was read, so nothing was sent to the controller" + ORVANTE + "\n"},
        {"NewArrayOnAnEmptyController", "empty_controller.json",
         custom({{"Controller", "SLOT 1"}, {"Array", "A"}, {"Drive", "1I:1:1, 1I:1:2"}, {"LogicalDrive", "1"},
                 {"RAID", "1"}}),
         2829, "ERROR: (2829) Cannot create Array: A" + NO_DISKS + ORVANTE + "\n"},
        // Auto-configuration with no drive it could use has nothing to do:
        // it succeeds, with no entry, and changes nothing.
        {"AutoConfiguration", "empty_controller.json",
         {{"Action", "Configure"}, {"Method", "Auto"}, {"Controller", "SLOT 1"}}, 0, ""},
        // C is the controller's third array: drives for it are refused,
        // whether or not a new array could be made.
        {"NewArrayBesideRaidLevels", "raid_levels.json",
         custom({{"Controller", "SLOT 3"}, {"Array", "C"}, {"Drive", "1"}, {"LogicalDrive", "4"}}), 2828,
         "ERROR: (2828) New Array ID already exists, requested Array ID: C" + SELKIRN + "\n"},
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
            writeFile(directory.file(name), scriptText(c.script, xml));
            std::string expected = c.errors;
            const size_t mark = expected.find("<line>");
            if (mark != std::string::npos)
                expected.replace(mark, 6, xml ? "6" : "4");

            const std::string key = c.fixture != nullptr ? c.fixture : "";
            if (captured.count(key) == 0)
                captured[key] = dataOutCommands(runOnFixture(directory, c.fixture, {"-c", "before.ini"}).log);
            const ScriptRun apply = runOnFixture(directory, c.fixture, {"-i", name});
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

// Every value the grammar refuses is reported with its line (in XML two lines
// later, behind the declaration and the document's start tag) and its keyword's
// code, and nothing of the script is applied.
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
        writeFile(directory.file(name), scriptText(script, xml));
        std::string expected;
        for (const auto& line : refused) {
            std::string entry = line.second;
            entry.replace(entry.find('%'), 1, std::to_string(xml ? line.first + 2 : line.first));
            expected += entry + "\n";
        }
        const ScriptRun apply = runOnFixture(directory, "empty_controller.json", {"-i", name});
        EXPECT_EQ(apply.errors, expected);
        EXPECT_EQ(apply.status, 2834 % 256);
        EXPECT_FALSE(apply.stateWritten);
        // The script was refused before any controller was looked for.
        EXPECT_EQ(apply.log.find("entry=control"), std::string::npos);
    }
}

// Capture, apply that capture, capture again: the two captures are equal, the
// apply changes nothing and reports what a configuration that already stands
// gives.
TEST_F(ApplyScriptTest, ACaptureAppliesToItsOwnMachineWithoutChangingIt)
{
    struct RoundTrip {
        const char* fixture;
        int code;
        std::string errors;
    };
    const RoundTrip trips[] = {
        {"capture_empty_controller.json", 0,
         "Warning: (4003) One or more controller commands were skipped because the controller is not configured, "
         "Controller= \"SLOT 1\"" +
             ORVANTE + "\n"},
        {"capture_arrays_and_spares.json", 2828,
         "ERROR: (2828) New Array ID already exists, requested Array ID: A" + SELKIRN + "\n"},
        {"capture_storage_system.json", 2828,
         "ERROR: (2828) New Array ID already exists, requested Array ID: A\tController VXW Brivane Vault Halcyon, WWN "
         "50014380029A4C00\n"},
    };
    for (const RoundTrip& trip : trips) {
        for (const char* extension : {".ini", ".xml"}) {
            SCOPED_TRACE(std::string(trip.fixture) + extension);
            TemporaryDirectory directory;
            const std::string first = std::string("first") + extension;
            const std::string second = std::string("second") + extension;
            const ScriptRun capture = runOnFixture(directory, trip.fixture, {"-c", first});
            ASSERT_EQ(capture.status, 0) << capture.errors;
            const ScriptRun apply = runOnFixture(directory, trip.fixture, {"-i", first});
            EXPECT_EQ(apply.errors, trip.errors);
            EXPECT_EQ(apply.status, trip.code % 256);
            EXPECT_FALSE(apply.stateWritten);
            const std::set<std::string> captured = dataOutCommands(capture.log);
            for (const std::string& command : dataOutCommands(apply.log))
                EXPECT_TRUE(captured.count(command) != 0) << command;
            const ScriptRun again = runOnFixture(directory, trip.fixture, {"-c", second});
            EXPECT_EQ(again.status, 0);
            EXPECT_EQ(maskDate(readFile(directory.file(second))), maskDate(readFile(directory.file(first))));
        }
    }
}

#endif

}  // namespace

}  // namespace apply_script_test
