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
//
// A small controller: creation_controller.json cut to its first one to four
// drives, the first of them an array of its own with one RAID 0 logical drive
// held. Once cleared, the auto-configuration makes an array of them all
// without a spare (of one drive RAID 0, of more RAID 1 or 1+0) and fills it
// with logical drives, so the lines meet a configured controller, as on the
// copy cleared beforehand. The controllers that hold caching or flash
// volumes (creation_ssd_caching.json, flash_controller.json,
// flash_parts.json, history_caching_drive.json) are met the same way.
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
const char CREATION[] = "creation_controller.json";
const char SSD_CACHING[] = "creation_ssd_caching.json";
const char FLASH[] = "flash_controller.json";
const char FLASH_PARTS[] = "flash_parts.json";
const char CACHING_HISTORY[] = "history_caching_drive.json";

const std::map<std::string, std::string> CONTROLLERS = {
    {LOCAL, "SLOT 1"},       {STORAGE, "WWN 50014380029A4C00"}, {ERASED_DRIVE, "SLOT 3"},
    {CREATION, "SLOT 1"},    {SSD_CACHING, "SLOT 1"},           {FLASH, "SLOT 1"},
    {FLASH_PARTS, "SLOT 1"}, {CACHING_HISTORY, "SLOT 1"}};

struct SettingRow {
    const char* fixture;
    const char* line;
    // The fixture's controller cut to this many of its physical drives (all
    // where it has no more), the first of them holding a RAID 0 logical
    // drive; 0: the fixture as it is shipped.
    unsigned drives = 0;
};

void PrintTo(const SettingRow& row, std::ostream* out)
{
    *out << row.fixture;
    if (row.drives != 0)
        *out << " cut to " << row.drives << " drives";
    *out << ": " << row.line;
}

// The fixture's one controller, which holds no array, keeps its first drives
// only, and the first of them carries an array of one RAID 0 logical drive of
// 10,000 MB.
std::string cutToDrives(std::string fixture, unsigned drives)
{
    const std::size_t list = fixture.find('[', fixture.find("\"physical_drives\""));
    if (list == std::string::npos) {
        ADD_FAILURE() << "the fixture lists no physical drives";
        return fixture;
    }
    const std::size_t listEnd = program_test::valueEnd(fixture, list) - 1;
    const std::size_t firstCut = fixture.find("\"index\": " + std::to_string(drives) + ",", list);
    if (firstCut != std::string::npos && firstCut < listEnd) {
        const std::size_t from = fixture.rfind(',', fixture.rfind('{', firstCut));
        fixture.erase(from, listEnd - from);
    }
    const std::string noArray = "\"arrays\": []";
    const std::size_t arrays = fixture.find(noArray);
    if (arrays == std::string::npos) {
        ADD_FAILURE() << "the fixture's controller holds arrays already";
        return fixture;
    }
    return fixture.replace(arrays, noArray.size(),
                           "\"arrays\": [{\"id\": \"A\", \"drives\": [0], \"spares\": [], \"logical_drives\": "
                           "[{\"number\": 0, \"raid\": \"0\", \"blocks\": 20480000, \"stripe_blocks\": 512}]}]");
}

std::string fixtureText(const SettingRow& row)
{
    const std::string shipped = readFile(program_test::fixturePath(row.fixture));
    return row.drives != 0 ? cutToDrives(shipped, row.drives) : shipped;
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
    // Lines a configured local controller refuses, on controllers whose
    // auto-configuration takes no spare and on those that hold caching or
    // flash volumes.
    all.push_back({CREATION, "ChassisName= RACK7", 1});
    all.push_back({CREATION, "SurfaceScanMode= Idle", 2});
    all.push_back({CREATION, "QueueDepth= 16", 3});
    all.push_back({CREATION, "NoBatteryWriteCache= Enable", 4});
    // And one the controller takes: the run is made, as on the copy.
    all.push_back({CREATION, "RebuildPriority= High", 2});
    all.push_back({SSD_CACHING, "ChassisName= RACK7"});
    all.push_back({CACHING_HISTORY, "ChassisName= RACK7"});
    // Two drives, no array: the held drive is the first drive's.
    all.push_back({FLASH, "ChassisName= RACK7", 2});
    all.push_back({FLASH_PARTS, "QueueDepth= 16", 2});
    return all;
}

class AutoConfigureResetSettingsRunsTest : public program_test::StandInTest,
                                           public ::testing::WithParamInterface<SettingRow> {
protected:
    void useFolder(const TemporaryDirectory& folder)
    {
        program_test::useFixtureTextOutOfUseIn(folder, fixtureText(GetParam()));
    }

    std::string head() const
    {
        return "Action= Configure\nMethod= Auto\nController= " + CONTROLLERS.at(GetParam().fixture) + "\n";
    }

    // The stand-in's state of the fixture cleared, made once for its rows.
    std::string clearedState()
    {
        static std::map<std::pair<std::string, unsigned>, std::string> cleared;
        std::string& state = cleared[{GetParam().fixture, GetParam().drives}];
        if (state.empty()) {
            TemporaryDirectory folder;
            const ClearedCopy copy = program_test::clearedCopyOfText(folder, fixtureText(GetParam()),
                                                                     CONTROLLERS.at(GetParam().fixture));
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
                             // The whole name of the fixture: two of them begin alike.
                             std::string name;
                             for (const char* c = info.param.fixture; *c != '\0' && *c != '.'; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             name += "_";
                             if (info.param.drives != 0)
                                 name += std::to_string(info.param.drives) + "Drives_";
                             for (const char* c = info.param.line; *c != '\0'; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

}  // namespace

#endif

}  // namespace auto_configure_reset_settings_runs_test
