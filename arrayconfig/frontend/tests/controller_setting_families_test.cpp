// The controller settings the plain settings fixture cannot take, applied by
// script to the stand-in: the advanced parameters, the no-battery write
// cache and auto-replace spares on a controller whose firmware offers them,
// and the preferred path of a storage system in asymmetrical active-active
// mode. The stand-in's state file and command log are the oracle: the fields
// each write left, the bytes it changed, and the capture of the same state.
// Settings the controller or the script cannot have are refused with their
// own error before anything is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script_process.h"

namespace controller_setting_families_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::bmicWritesWithChangedBytes;
using program_test::readFile;
using program_test::ScriptRun;

const std::string SELKIRN = "\tController VXW Brivane RC Selkirn, SLOT 3";
const std::string VAULT = "\tController VXW Brivane Vault Halcyon, WWN 50014380029A4C00";
const std::string SLOT3 = "Action= Reconfigure\nMethod= Custom\nController= SLOT 3\n";
const std::string VAULT_HEADER = "Action= Reconfigure\nMethod= Custom\nController= WWN 50014380029A4C00\n";
// Letters of two bytes each in UTF-8.
const std::string A_UMLAUT = "\xC3\xA4";
const std::string OMEGA = "\xCE\xA9";

// The state file without white space, so that a field reads "name":value.
std::string compactState(const std::string& path)
{
    std::string out;
    for (const char c : readFile(path))
        if (c != ' ' && c != '\n')
            out += c;
    return out;
}

// Writes that changed something; a write that changed no byte is left out.
std::vector<std::string> changingWrites(const std::string& log)
{
    std::vector<std::string> found;
    for (const std::string& write : bmicWritesWithChangedBytes(log))
        if (write.find("changed=none") == std::string::npos)
            found.push_back(write);
    return found;
}

class ControllerSettingFamiliesTest : public program_test::ScriptFolderTest {
protected:
    ControllerSettingFamiliesTest() : ScriptFolderTest("settings_advanced_controller.json") {}

    // A run on the fixture as it stands in its file.
    ScriptRun applyFresh(const char* fixture, const std::string& script)
    {
        program_test::useFixture(fixture);
        ::unlink(m_directory.file("state.json").c_str());
        return apply(script);
    }
};

TEST_F(ControllerSettingFamiliesTest, EachFamilyReachesTheControllerAndReadsBack)
{
    struct Row {
        const char* name;
        const char* fixture;
        std::string script;
        std::vector<std::string> writes;
        std::vector<std::string> stateFields;  // as "name":value in the state file
        std::vector<std::string> captureLines;
    };
    const char* const ADVANCED = "settings_advanced_controller.json";
    const Row rows[] = {
        // Queue depth at 6, the elevator at 10 (1: off), repair policy and
        // degraded-performance optimisation as bits 2 and 3 of byte 5; the
        // delay goes in a record of its own.
        {"advanced parameters",
         ADVANCED,
         SLOT3 + "QueueDepth= 16\nElevatorSortEnable= No\nIRPEnable= Yes\nDPOEnable= Yes\nMNPDelay= 30\n",
         {"0x63 changed=6", "0x63 changed=10", "0x63 changed=5", "0x63 changed=5", "0x62 changed=0"},
         {"\"wQueueDepth\":16", "\"bElevatorState\":1", "\"bControllerConfigurationFlags\":12", "\"wMNPDelay\":30"},
         {}},
        // Bit 1 of the cache block's configuration flags (byte 15).
        {"no-battery write cache",
         ADVANCED,
         SLOT3 + "NoBatteryWriteCache= Enabled\n",
         {"0xC0 changed=15"},
         {"\"bCacheConfigurationFlags\":2"},
         {"\nNoBatteryWriteCache= Enabled\n"}},
        // The drive joins the logical drive's spare map; an auto-replace
        // spare also sets the rebuild mode at byte 26.
        {"auto-replace spare",
         ADVANCED,
         SLOT3 + "Array= A\nOnlineSpare= 2I:2:7\nOnlineSpareMode= AutoReplace\n",
         {"0x51 changed=26,46,82,86,115"},
         {},
         {"\nDrive= 1I:1:1, 1I:1:2\nOnlineSpareMode= AutoReplace\nOnlineSpare= 2I:2:7\n"}},
        {"dedicated spare",
         ADVANCED,
         SLOT3 + "Array= A\nOnlineSpare= 2I:2:7\n",
         {"0x51 changed=46,82,86,115"},
         {},
         {"\nDrive= 1I:1:1, 1I:1:2\nOnlineSpare= 2I:2:7\n"}},
        // The submode bit (byte 114), then logical drive 1 to slot 2 in the
        // current and the preferred ownership maps (124 and 128); byte 8
        // marks the block changed. The mode is written once more, unchanged,
        // with the controller's settings.
        {"preferred path and its mode",
         "asymmetrical_pair.json",
         VAULT_HEADER + "PreferredPathMode= Manual\nArray= A\nLogicalDrive= 1\nPreferredPath= 2\n",
         {"0x81 changed=8,114", "0x81 changed=124,128"},
         {},
         {"\nPreferredPathMode= Manual\n", "\nPreferredPath= 2\n"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ScriptRun applied = applyFresh(row.fixture, row.script);
        ASSERT_EQ(applied.status, 0) << applied.errors;
        EXPECT_EQ(applied.errors, "");
        EXPECT_EQ(changingWrites(applied.log), row.writes) << applied.log;
        const std::string state = compactState(m_directory.file("state.json"));
        for (const std::string& field : row.stateFields)
            EXPECT_NE(state.find(field), std::string::npos) << field;
        const std::string captured = capture();
        for (const std::string& line : row.captureLines)
            EXPECT_NE(captured.find(line), std::string::npos) << line << "\n" << captured;
    }
}

TEST_F(ControllerSettingFamiliesTest, ASettingAlreadyInPlaceIsNotWrittenAgain)
{
    // Predictive spare activation is bit 7 of byte 125, off in the fixture.
    // It is set as asked, from the block the controller reports, and a
    // block that already holds it is left alone.
    struct Step {
        const char* value;
        std::vector<std::string> writes;
        const char* captured;
    };
    const Step steps[] = {
        {"Disable", {}, "\nPredictiveSpareActivation= Disable\n"},
        {"Enable", {"0x63 changed=125"}, "\nPredictiveSpareActivation= Enable\n"},
        {"Enable", {}, "\nPredictiveSpareActivation= Enable\n"},
        {"Disable", {"0x63 changed=125"}, "\nPredictiveSpareActivation= Disable\n"},
    };
    program_test::useFixture("settings_controller.json");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.value);
        const ScriptRun applied = apply(SLOT3 + "PredictiveSpareActivation= " + step.value + "\n");
        ASSERT_EQ(applied.status, 0) << applied.errors;
        EXPECT_EQ(bmicWritesWithChangedBytes(applied.log), step.writes) << applied.log;
        EXPECT_NE(capture().find(step.captured), std::string::npos);
    }
}

TEST_F(ControllerSettingFamiliesTest, SettingsOutsideWhatTheControllerOffersSendNothing)
{
    struct Row {
        const char* name;
        const char* fixture;
        std::string script;
        int code;  // the last error's, of which the exit status is the low byte
        std::string errors;
    };
    std::string elevenLetters;
    for (int letter = 0; letter < 11; ++letter)
        elevenLetters += A_UMLAUT;
    const Row rows[] = {
        // The published limit is a day in minutes.
        {"MNP delay beyond a day", "settings_advanced_controller.json", SLOT3 + "MNPDelay= 5000\n", 2882,
         "ERROR: (2882) Invalid MNP Delay, value= 5000" + SELKIRN + "\n"},
        // The reader holds the delay to the 30 seconds every controller
        // publishes, so a longer one never reaches the settings.
        {"surface scan delay beyond the limit", "settings_controller.json", SLOT3 + "SurfaceScanDelay= 31\n", 3000,
         "ERROR: (3000) Invalid Option, line 4: \"SURFACESCANDELAY= 31\"\n"},
        {"chassis name longer than its field", "redundant_pair.json",
         VAULT_HEADER + "ChassisName= ABCDEFGHIJKLMNOPQRSTUVWXYZ\n", 3007,
         "ERROR: (3007) Chassis name is too long, \"ABCDEFGHIJKLMNOPQRSTUVWXYZ\" has 26 bytes; a chassis name "
         "holds at most 20 bytes." +
             VAULT + "\n"},
        // Eleven letters of two bytes each: one entry, with both reasons.
        {"chassis name of letters beyond ASCII", "redundant_pair.json", VAULT_HEADER + "ChassisName= " + elevenLetters + "\n",
         2851,
         "ERROR: (2851) Invalid Chassis Name, \"" + elevenLetters + "\": '" + A_UMLAUT +
             "' is not a valid chassis name character; the name has 22 bytes; a chassis name holds at most 20 bytes." +
             VAULT + "\n"},
        {"chassis name with a letter beyond ASCII", "redundant_pair.json",
         VAULT_HEADER + "ChassisName= R" + A_UMLAUT + "ck-" + OMEGA + "\n", 2851,
         "ERROR: (2851) Invalid Chassis Name, \"R" + A_UMLAUT + "ck-" + OMEGA + "\": '" + A_UMLAUT +
             "' is not a valid chassis name character." + VAULT + "\n"},
        // The escape sequence would clear the terminal that shows the file.
        {"chassis name with an escape sequence", "redundant_pair.json", VAULT_HEADER + "ChassisName= Shelf\x1B[2J\n",
         2851,
         "ERROR: (2851) Invalid Chassis Name, \"Shelf\\x1B[2J\": '\\x1B' is not a valid chassis name character." +
             VAULT + "\n"},
        {"preferred path on a single controller", "settings_controller.json",
         SLOT3 + "Array= A\nLogicalDrive= 1\nPreferredPath= 2\n", 2861,
         "ERROR: (2861) Controller does not support redundancy settings. Not applicable to this device." + SELKIRN + "\n"},
        {"path mode of a symmetrical pair", "redundant_pair.json", VAULT_HEADER + "PreferredPathMode= Manual\n", 2861,
         "ERROR: (2861) Controller does not support redundancy settings, Command "
         "\"PreferredPathMode= Manual\" is not available. Redundancy mode not asymmetrical active active." +
             VAULT + "\n"},
        // Its one entry says why; no bare failure follows it.
        {"path mode of a controller of its own, in a configure run", "settings_controller.json",
         "Action= Configure\nMethod= Custom\nController= SLOT 3\nPreferredPathMode= Manual\n", 2861,
         "ERROR: (2861) Controller does not support redundancy settings, Command \"PreferredPathMode= Manual\" is not "
         "available." +
             SELKIRN + "\n"},
        // An auto-replace spare is no other array's spare.
        {"auto-replace spare another array holds", "settings_advanced_controller.json",
         SLOT3 + "Array= A\nOnlineSpare= 2I:2:6\nOnlineSpareMode= AutoReplace\n", 2831,
         "ERROR: (2831) Cannot change Array Spare" + SELKIRN + "\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ScriptRun refused = applyFresh(row.fixture, row.script);
        EXPECT_EQ(refused.errors, row.errors);
        EXPECT_EQ(refused.status, row.code % 256);
        EXPECT_EQ(bmicWritesWithChangedBytes(refused.log), std::vector<std::string>()) << refused.log;
        EXPECT_FALSE(refused.stateWritten);
    }
}

#endif

}  // namespace

}  // namespace controller_setting_families_test
