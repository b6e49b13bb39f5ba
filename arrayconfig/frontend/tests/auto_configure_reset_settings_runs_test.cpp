// Method= Auto under -reset with one controller line of each keyword the
// grammar has at that level, on a local controller and on a storage system
// that hold logical drives: the run is judged before its clear by its own
// steps, the auto-configuration among them, so that it ends as the same
// script ends without -reset on a copy of the controller cleared beforehand,
// or is refused with that run's entry and nothing written.
//
// transformations_moves.json: fourteen 2048 MB SAS drives once cleared;
// host_access_storage_system.json: six 2 TB SAS drives once cleared. Every
// logical drive out of use, as a clear requires. Each fixture is cleared once
// for all its rows: the copies start from that state.
//
// drive_erase_controller.json, once cleared, holds fourteen 1 TB drives of
// which the auto-configuration takes twelve and a spare, and fills the array
// with six logical drives of the largest size the controller takes: the
// fourteenth, whose erase has completed, is no material for an array. A check
// that chose the drives itself would take all fourteen and refuse the run.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "script_process.h"

namespace auto_configure_reset_settings_runs_test {

#ifdef KRNVXM_DIRECTORY

namespace {

using program_test::ClearedCopy;
using program_test::dataOutRequests;
using program_test::errorLines;
using program_test::readFile;
using program_test::ScriptRun;
using program_test::TemporaryDirectory;
using program_test::writeFile;

const char LOCAL[] = "transformations_moves.json";
const char STORAGE[] = "host_access_storage_system.json";
const char ERASED_DRIVE[] = "drive_erase_controller.json";

const std::map<std::string, std::string> CONTROLLERS = {
    {LOCAL, "SLOT 1"}, {STORAGE, "WWN 50014380029A4C00"}, {ERASED_DRIVE, "SLOT 3"}};

struct SettingRow {
    const char* fixture;
    const char* line;
};

void PrintTo(const SettingRow& row, std::ostream* out)
{
    *out << row.fixture << ": " << row.line;
}

// Each controller-level keyword but Controller, the clear itself and the
// firmware flash, which have their own tests.
const std::vector<const char*> LINES = {
    "ChassisName= X", "ExpandPriority= High", "RebuildPriority= High", "ReadCache= 50", "WriteCache= 50",
    "SurfaceScanDelay= 5", "SurfaceScanMode= Idle", "NoBatteryWriteCache= Enable", "SSPState= Enable",
    "PreferredPathMode= Manual", "DriveWriteCache= Enable", "BootVolumePrimary= 9", "BootVolumeSecondary= 1",
    "MNPDelay= 99999", "IRPEnable= Yes", "DPOEnable= Yes", "ElevatorSortEnable= Yes", "QueueDepth= 32",
    "PredictiveSpareActivation= Enable", "CacheState= FlushEnable", "SplitReadCache= 64",
};

std::vector<SettingRow> rows()
{
    std::vector<SettingRow> all;
    for (const char* fixture : {LOCAL, STORAGE})
        for (const char* line : LINES)
            all.push_back({fixture, line});
    all.push_back({ERASED_DRIVE, "RebuildPriority= High"});
    return all;
}

class AutoConfigureResetSettingsRunsTest : public program_test::StandInTest,
                                           public ::testing::WithParamInterface<SettingRow> {
protected:
    void useFolder(const TemporaryDirectory& folder) { program_test::useFixtureOutOfUseIn(folder, GetParam().fixture); }

    std::string head() const
    {
        return "Action= Configure\nMethod= Auto\nController= " + CONTROLLERS.at(GetParam().fixture) + "\n";
    }

    // The stand-in's state of the fixture cleared, made once for its rows.
    std::string clearedState()
    {
        static std::map<std::string, std::string> cleared;
        std::string& state = cleared[GetParam().fixture];
        if (state.empty()) {
            TemporaryDirectory folder;
            const ClearedCopy copy =
                program_test::clearedCopyIn(folder, GetParam().fixture, CONTROLLERS.at(GetParam().fixture));
            EXPECT_TRUE(errorLines(copy.clear.errors).empty()) << copy.clear.errors;
            EXPECT_EQ(copy.capture.find("Array= "), std::string::npos);
            state = readFile(folder.file("state.json"));
        }
        return state;
    }

    TemporaryDirectory m_reset;
    TemporaryDirectory m_cleared;
};

TEST_P(AutoConfigureResetSettingsRunsTest, TheRunIsThatOfTheScriptOnAControllerClearedBeforehand)
{
    const std::string script = head() + GetParam().line + "\n";
    const std::string cleared = clearedState();
    ASSERT_FALSE(cleared.empty());

    useFolder(m_reset);
    const ScriptRun reset = program_test::applyScriptInFolder(m_reset, script, {"-reset"});
    const std::string afterReset = reset.status == 0 ? program_test::captureInFolder(m_reset) : std::string();

    useFolder(m_cleared);
    writeFile(m_cleared.file("state.json"), cleared);
    const ScriptRun oracle = program_test::applyScriptInFolder(m_cleared, script, {});

    EXPECT_EQ(errorLines(reset.errors), errorLines(oracle.errors)) << reset.errors << "----\n" << oracle.errors;
    EXPECT_EQ(reset.status, oracle.status);
    if (oracle.status != 0) {
        EXPECT_NE(oracle.errors.find("ERROR"), std::string::npos) << oracle.errors;
        EXPECT_FALSE(reset.stateWritten);
        EXPECT_EQ(dataOutRequests(reset.log), std::vector<std::string>{});
        return;
    }
    EXPECT_EQ(afterReset, program_test::captureInFolder(m_cleared));
}

INSTANTIATE_TEST_SUITE_P(Lines, AutoConfigureResetSettingsRunsTest, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<SettingRow>& info) {
                             std::string name = std::string(info.param.fixture).substr(0, 4) + "_";
                             for (const char* c = info.param.line; *c != '\0'; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

}  // namespace

#endif

}  // namespace auto_configure_reset_settings_runs_test
