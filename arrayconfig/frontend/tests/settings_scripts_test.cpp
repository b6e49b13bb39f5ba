// Controller settings applied by script to the driver-library stand-in and read
// back by a capture on the same state: each setting family ends with its new
// value, and the command log shows one write per setting that changes only the
// bytes of that setting (offsets of the controller's blocks: cache sizes at 4
// and 6, rebuild and expand priority at 14 and 15, drive flags at 125, the
// surface delay at 0 of its record). Refused scripts send nothing and keep the
// state, and a write that fails leaves exactly the settings written before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "script_process.h"

namespace settings_scripts_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::maskDate;
using program_test::readFile;
using program_test::ScriptRun;
using program_test::bmicWritesWithChangedBytes;
using program_test::TemporaryDirectory;
using program_test::writeFile;

const char* const FIXTURE = "settings_controller.json";
const std::string SELKIRN = "\tController VXW Brivane RC Selkirn, SLOT 3";
const std::string HEADER = "Action= Reconfigure\nMethod= Custom\nController= SLOT 3\n";

// The controller's settings lines of a capture, up to its first array.
std::string controllerSettings(const std::string& capture)
{
    const auto start = capture.find("Controller= SLOT 3\n");
    const auto end = capture.find("\n; Array Specifications");
    if (start == std::string::npos || end == std::string::npos)
        return capture;
    return capture.substr(start, end - start);
}

class SettingsScriptsTest : public program_test::ScriptFolderTest {
protected:
    SettingsScriptsTest() : ScriptFolderTest(FIXTURE) {}
};

TEST_F(SettingsScriptsTest, EverySettingReadsBackAndChangesOnlyItsOwnBytes)
{
    const ScriptRun applied = apply(HEADER +
                                    "ReadCache= 40\nRebuildPriority= High\nExpandPriority= Medium\n"
                                    "SurfaceScanDelay= 5\nDriveWriteCache= Enabled\nPredictiveSpareActivation= Enable\n"
                                    "Array= A\nLogicalDrive= 1\nCaching= Disabled\n");
    ASSERT_EQ(applied.status, 0) << applied.errors;
    EXPECT_EQ(applied.errors, "");
    // The logical drive's accelerator goes first: the disabled map (dword 0)
    // turns from all on to all off but drives 1 to 3. Then 40 % of 1024
    // units for reading: 614 (0x266) written, 410 (0x19A) read, where the
    // fixture has 768 (0x300) and 256 (0x100): the high byte of the read size
    // stays. The surface delay is kept in tenths of a second.
    const std::vector<std::string> expected = {
        "0xC0 changed=0-3", "0xC0 changed=4,6-7", "0x63 changed=14",  "0x63 changed=15",
        "0x60 changed=0",   "0x63 changed=125",   "0x63 changed=125",
    };
    EXPECT_EQ(bmicWritesWithChangedBytes(applied.log), expected) << applied.log;

    const std::string captured = capture();
    EXPECT_EQ(controllerSettings(captured),
              "Controller= SLOT 3\nReadCache= 40\nWriteCache= 60\nRebuildPriority= High\nExpandPriority= Medium\n"
              "SurfaceScanMode= Idle\nSurfaceScanDelay= 5\nDriveWriteCache= Enabled\n"
              "PredictiveSpareActivation= Enable\n");
    std::string caching;
    static const std::regex CACHING("\nCaching= (\\w+)");
    for (auto it = std::sregex_iterator(captured.begin(), captured.end(), CACHING); it != std::sregex_iterator(); ++it)
        caching += (*it)[1].str() + " ";
    EXPECT_EQ(caching, "Disabled Enabled Enabled Enabled ");
}

TEST_F(SettingsScriptsTest, RefusedSettingsSendNothingAndKeepTheState)
{
    struct Case {
        const char* name;
        const char* setting;
        int code;
        std::string errors;
    };
    const Case cases[] = {
        {"read cache beyond 100 %", "ReadCache= 150\n", 3000,
         "ERROR: (3000) Invalid Option. Value \"150\" is not a valid Read Cache setting. Cannot exceed 100. " + SELKIRN +
             "\n"},
        {"no-battery write cache the firmware lacks", "NoBatteryWriteCache= Enabled\n", 3002,
         "ERROR: (3001) Invalid Command. NoBatteryWriteCache is not supported." + SELKIRN +
             "\nERROR: (3002) Command Failed" + SELKIRN + "\n"},
        {"chassis name on an array controller", "ChassisName= SHELF\n", 3002,
         "ERROR: (2850) Controller does not support Chassis Name" + SELKIRN + "\nERROR: (3002) Command Failed" +
             SELKIRN + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(m_directory.file("state.json").c_str());
        const ScriptRun refused = apply(HEADER + c.setting);
        EXPECT_EQ(refused.errors, c.errors);
        EXPECT_EQ(refused.status, c.code % 256);
        EXPECT_EQ(bmicWritesWithChangedBytes(refused.log), std::vector<std::string>()) << refused.log;
        EXPECT_FALSE(refused.stateWritten);
    }
}

TEST_F(SettingsScriptsTest, AFailedParameterWriteKeepsTheCacheSplitWrittenBeforeIt)
{
    // Invalid field in the parameter list: a sense the retry rule does not
    // repeat, so the first parameter write fails for good.
    ::setenv("KRNVXM_FAULTS", R"([{"opcode": "0x63", "sense_key": 5, "asc": "0x24", "ascq": 0}])", 1);
    const ScriptRun applied = apply(HEADER + "ReadCache= 40\nRebuildPriority= High\nExpandPriority= Medium\n");
    ::unsetenv("KRNVXM_FAULTS");
    EXPECT_EQ(applied.errors, "ERROR: (3002) Command Failed, Command \"RebuildPriority= High\" Failed" + SELKIRN + "\n");
    EXPECT_EQ(applied.status, 3002 % 256);
    EXPECT_EQ(bmicWritesWithChangedBytes(applied.log), std::vector<std::string>{"0xC0 changed=4,6-7"});

    EXPECT_EQ(controllerSettings(capture()),
              "Controller= SLOT 3\nReadCache= 40\nWriteCache= 60\nRebuildPriority= Low\nExpandPriority= Low\n"
              "SurfaceScanMode= Disabled\nDriveWriteCache= Disabled\nPredictiveSpareActivation= Disable\n");
}

TEST_F(SettingsScriptsTest, AStorageSystemTakesItsNewBoxNameInItsHardwareNameField)
{
    // The name field starts at byte 82: "VAULT 2040" becomes "SHELF 7" and
    // zeros; bytes where both names agree ("L", the blank) stay.
    program_test::useFixture("capture_storage_system.json");
    const ScriptRun applied = apply("Action= Reconfigure\nMethod= Custom\nController= WWN 50014380029A4C00\n"
                                    "ChassisName= SHELF 7\n");
    ASSERT_EQ(applied.status, 0) << applied.errors;
    EXPECT_EQ(bmicWritesWithChangedBytes(applied.log), std::vector<std::string>{"0x63 changed=82-84,86,88-91"});
    const std::string captured = capture();
    EXPECT_NE(captured.find("\nChassisName= SHELF 7\n"), std::string::npos) << captured;
    EXPECT_EQ(captured.find("VAULT 2040"), std::string::npos);
}

// A refused cache value leaves the walk going: what follows it in the run must
// not be sent either, or the controller ends with a share the script never
// asked for on its own (here 90 % read from a WriteCache= 10 that only made
// sense beside the refused ReadCache= 101).
class CacheShareAfterARefusalTest : public program_test::ScriptFolderTest {
protected:
    CacheShareAfterARefusalTest() : ScriptFolderTest("transformations_moves.json") {}
};

TEST_F(CacheShareAfterARefusalTest, NoLaterCacheValueIsSentAndTheShareStays)
{
    // The fixture's read cache is 256 of 1,024 units: 25 % read, 75 % write.
    const std::string header = "Action= Reconfigure\nMethod= Custom\nController= SLOT 1\n";
    EXPECT_NE(capture().find("\nReadCache= 25\nWriteCache= 75\n"), std::string::npos);
    const std::string refusedValue =
        "ERROR: (3000) Invalid Option. Value \"101\" is not a valid Read Cache setting. Cannot exceed 100. ";
    // A second ReadCache= is refused as a repeat before anything is sent.
    const struct {
        const char* later;
        int status;
        std::string entry;
    } rows[] = {
        {"WriteCache= 10\n", 3000 % 256, refusedValue},
        {"ReadCache= 50\n", 3029 % 256,
         "ERROR: (3029) Invalid or out of order Command. Line Number 5, \"ReadCache= 50\" sets again what line 4 set "
         "for this controller"},
        {"WriteCache= 10\nReadCache= 90\n", 3029 % 256,
         "ERROR: (3029) Invalid or out of order Command. Line Number 6, \"ReadCache= 90\" sets again what line 4 set "
         "for this controller"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.later);
        const ScriptRun refused = apply(header + "ReadCache= 101\n" + row.later);
        EXPECT_EQ(refused.status, row.status) << refused.errors;
        ASSERT_EQ(std::count(refused.errors.begin(), refused.errors.end(), '\n'), 1) << refused.errors;
        EXPECT_EQ(refused.errors.rfind(row.entry, 0), 0u) << refused.errors;
        EXPECT_EQ(bmicWritesWithChangedBytes(refused.log), std::vector<std::string>()) << refused.log;
        EXPECT_NE(capture().find("\nReadCache= 25\nWriteCache= 75\n"), std::string::npos);
    }
}

#endif

}  // namespace

}  // namespace settings_scripts_test
