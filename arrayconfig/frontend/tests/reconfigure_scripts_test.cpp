// Reconfigure scripts applied by the program to the driver-library stand-in, each as
// INI and as XML: the exact error file, the exit status (the last code modulo 256),
// no saved state and no command that carries data to a controller beyond what a
// capture sends. Until the transformation and settings operations exist in this
// program, every change ends with the error for its missing operation, and
// values that cannot be a size, drive number or percentage are refused before any
// operation is looked for.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "script_process.h"

namespace reconfigure_scripts_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::dataOutCommands;
using program_test::runOnFixture;
using program_test::ScriptLines;
using program_test::ScriptRun;
using program_test::scriptText;
using program_test::TemporaryDirectory;
using program_test::writeFile;

const std::string SELKIRN = "\tController VXW Brivane RC Selkirn, SLOT 3";
// The controller refuses a migration for want of a battery-backed cache, and says so.
const std::string NO_BATTERY_BACKED_CACHE =
    ". You cannot extend or migrate logical drives on this controller because the controller does not contain a "
    "battery backed cache. Without a battery backed cache, a loss of power or other interruption during extension "
    "or migration would cause data loss. ";
const std::string ORVANTE = "\tController VXW Brivane RC Orvante, SLOT 1";
// Why extend and expand are unavailable on a controller without a battery-backed cache.
const std::string NO_BATTERY =
    ". You cannot extend or migrate logical drives on this controller because the controller does not contain a battery backed cache. Without a battery backed cache, a loss of power or other interruption during extension or migration would cause data loss. ";

class ReconfigureScriptTest : public program_test::StandInTest {};

struct Case {
    const char* name;
    const char* fixture;
    ScriptLines section;  // after Action, Method and Controller
    const char* controller;
    int code;
    std::string errorFile;
};

// Applies the case's script as INI and as XML. The writes of each run must be among
// those a capture of the same machine sends (one capture per fixture, kept in
// captureWrites).
void applyBothForms(const Case& c, std::map<std::string, std::set<std::string>>& captureWrites)
{
    ScriptLines script = {{"Action", "Reconfigure"}, {"Method", "Custom"}, {"Controller", c.controller}};
    script.insert(script.end(), c.section.begin(), c.section.end());
    for (const bool xml : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (xml ? " XML" : " INI"));
        TemporaryDirectory folder;
        const std::string name = xml ? "script.xml" : "script.ini";
        writeFile(folder.file(name), scriptText(script, xml));
        if (captureWrites.count(c.fixture) == 0) {
            const ScriptRun capture = runOnFixture(folder, c.fixture, {"-c", "capture.ini"});
            EXPECT_EQ(capture.status, 0) << capture.errors;
            captureWrites[c.fixture] = dataOutCommands(capture.log);
        }
        const ScriptRun applied = runOnFixture(folder, c.fixture, {"-i", name});
        EXPECT_EQ(applied.errors, c.errorFile);
        EXPECT_EQ(applied.status, c.code % 256);
        EXPECT_NE(applied.status, 0);
        EXPECT_FALSE(applied.stateWritten);
        for (const std::string& write : dataOutCommands(applied.log))
            EXPECT_TRUE(captureWrites[c.fixture].count(write) != 0) << write;
    }
}

const char* const ARRAYS = "capture_arrays_and_spares.json";

TEST_F(ReconfigureScriptTest, ChangesEndWithTheErrorOfTheirMissingOperationAndChangeNothing)
{
    const Case cases[] = {
        {"Extend",
         ARRAYS,
         {{"Array", "A"}, {"LogicalDrive", "1"}, {"Size", "300000"}},
         "SLOT 3",
         2841,
         "ERROR: (2841) Cannot extend Logical Drive" + NO_BATTERY + SELKIRN + "\n"},
        {"Migrate",
         ARRAYS,
         {{"Array", "B"}, {"LogicalDrive", "2"}, {"RAID", "6"}},
         "SLOT 3",
         2839,
         "ERROR: (2839) Cannot migrate Logical Drive Raid" + NO_BATTERY_BACKED_CACHE + SELKIRN + "\n"},
        {"Expand",
         ARRAYS,
         {{"Array", "A"}, {"Drive", "1I:1:1, 1I:1:2, 2I:2:6"}},
         "SLOT 3",
         2830,
         "ERROR: (2830) Cannot expand Array" + NO_BATTERY + SELKIRN + "\n"},
        {"Shrink",
         ARRAYS,
         {{"Array", "B"}, {"Drive", "1I:1:3, 1I:1:4, 1I:1:5, 1I:1:6"}},
         "SLOT 3",
         3013,
         "ERROR: (3013) Cannot shrink Array" + SELKIRN + "\n"},
        {"Move",
         ARRAYS,
         {{"Array", "A"}, {"Drive", "2I:2:2, 2I:2:3"}},
         "SLOT 3",
         3014,
         "ERROR: (3014) Cannot move Array" + NO_BATTERY + SELKIRN + "\n"},
        {"MigrateOnRaidLevels",
         "raid_levels.json",
         {{"Array", "C"}, {"LogicalDrive", "4"}, {"RAID", "5"}},
         "SLOT 3",
         2839,
         "ERROR: (2839) Cannot migrate Logical Drive Raid" + NO_BATTERY_BACKED_CACHE + SELKIRN + "\n"},
        {"ArrayOfAnEmptyController",
         "empty_controller.json",
         {{"Array", "A"}, {"LogicalDrive", "1"}, {"Size", "10"}},
         "SLOT 1",
         3030,
         "ERROR: (3030) Invalid or missing Array for Reconfigure: A" + ORVANTE + "\n"},
    };
    std::map<std::string, std::set<std::string>> captureWrites;
    for (const Case& c : cases)
        applyBothForms(c, captureWrites);
}

// Values the grammar passes but that cannot be a percentage, a delay, a drive number
// or a size get their keyword's error, and nothing is looked for with them.
TEST_F(ReconfigureScriptTest, NumbersOutOfRangeAreRefusedWithTheirKeywordsCode)
{
    const Case cases[] = {
        {"SharesAndDelay",
         ARRAYS,
         {{"ReadCache", "150"}, {"WriteCache", "99999999999999999999"}, {"MNPDelay", "4294967356"}},
         "SLOT 3",
         2882,
         "ERROR: (3000) Invalid Option. Value \"150\" is not a valid Read Cache setting. Cannot exceed 100. " +
             SELKIRN +
             "\nERROR: (3000) Invalid Option. Value \"99999999999999999999\" is not a valid Write Cache setting. "
             "Cannot exceed 100. " +
             SELKIRN + "\nERROR: (2882) Invalid MNP Delay, value= 4294967356" + SELKIRN + "\n"},
        {"LogicalDriveNumber",
         ARRAYS,
         {{"Array", "A"}, {"LogicalDrive", "4294967297"}, {"Size", "10"}},
         "SLOT 3",
         2834,
         "ERROR: (2834) Invalid Logical Drive, Drive = \"4294967297\"." + SELKIRN + "\n"},
        {"SizeInBlocks",
         ARRAYS,
         {{"Array", "A"}, {"LogicalDrive", "1"}, {"Size", "18014398509481984"}},
         "SLOT 3",
         2843,
         "ERROR: (2843) Invalid Size, \"SIZE=18014398509481984\"" + SELKIRN + "\n"},
        {"NegativeSize",
         ARRAYS,
         {{"Array", "A"}, {"LogicalDrive", "1"}, {"Size", "-5"}},
         "SLOT 3",
         2843,
         "ERROR: (2843) Invalid Size, \"SIZE=-5\"" + SELKIRN + "\n"},
    };
    std::map<std::string, std::set<std::string>> captureWrites;
    for (const Case& c : cases)
        applyBothForms(c, captureWrites);
}

#endif

}  // namespace

}  // namespace reconfigure_scripts_test
