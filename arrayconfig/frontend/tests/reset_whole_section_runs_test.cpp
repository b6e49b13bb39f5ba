// A script applied with -reset runs as the same script does without it on a
// copy of the controller cleared beforehand: the check before the clear runs
// the whole section, the controller settings after the logical drives made
// and presentation off as the clear leaves it, so a setting that the
// configured controller takes is not refused as on an unconfigured one. Each
// row runs its script with -reset from its starting point and, as the
// oracle, without -reset on a copy cleared beforehand; both must end without
// an error in the same capture.
//
// creation_controller.json is an empty controller with a battery-backed
// cache and eight SAS drives; host_access_storage_system.json a storage
// system with two logical drives (RAID 5 over 1E:1:1 to 1E:1:5, spare
// 1E:1:6); transformations_moves.json a caching controller with arrays A, B
// and C and four logical drives. Their logical drives are taken out of use,
// as a clear requires.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script_process.h"

namespace reset_whole_section_runs_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::errorLines;
using program_test::fixturePath;
using program_test::readFile;
using program_test::ScriptRun;
using program_test::TemporaryDirectory;
using program_test::writeFile;

struct WholeSectionRow {
    const char* name;
    const char* fixture;
    const char* controller;  // the script's Controller= line
    std::string script;      // empty: the fixture's own backup
    bool clearedFirst;       // the -reset run starts from the fixture cleared beforehand
};

void PrintTo(const WholeSectionRow& row, std::ostream* out)
{
    *out << row.name;
}

const std::vector<WholeSectionRow> ROWS = {
    // The cache ratio is applied after the logical drive is made, on a
    // controller that is then configured.
    {"CacheRatioWithOneMirrorOnAnEmptyController", "creation_controller.json", "Controller= SLOT 1\n",
     "Action= Configure\n"
     "Method= Custom\n"
     "Controller= SLOT 1\n"
     "ReadCache= 50\n"
     "WriteCache= 50\n"
     "Array= A\n"
     "Drive= 1I:1:1, 1I:1:2\n"
     "LogicalDrive= 1\n"
     "RAID= 1\n"
     "Size= 1000\n",
     false},
    // The box's presentation is switched on again with the logical drives
    // the restore makes, before their access lists are set.
    {"StorageSystemBackupOntoTheBoxClearedBeforehand", "host_access_storage_system.json",
     "Controller= WWN 50014380029A4C00\n", "", true},
    {"StorageSystemBackupOntoItself", "host_access_storage_system.json", "Controller= WWN 50014380029A4C00\n", "",
     false},
    {"CachingControllerBackupOntoTheCopyClearedBeforehand", "transformations_moves.json", "Controller= SLOT 1\n", "",
     true},
};

class ResetWholeSectionRunsTest : public program_test::StandInTest,
                                  public ::testing::WithParamInterface<WholeSectionRow> {
protected:
    // The stand-in keeps its state in the folder and starts from the
    // fixture, cleared first when asked.
    void start(const TemporaryDirectory& folder, bool cleared)
    {
        const WholeSectionRow& row = GetParam();
        program_test::keepStandInFilesIn(folder);
        const std::string fixture = readFile(fixturePath(row.fixture));
        writeFile(folder.file("fixture.json"), fixture.find("\"raid\"") == std::string::npos
                                                   ? fixture
                                                   : program_test::drivesOutOfUse(fixture));
        ::setenv("KRNVXM_FIXTURE", folder.file("fixture.json").c_str(), 1);
        if (!cleared)
            return;
        const ScriptRun clear = apply(
            folder, std::string("Action= Configure\nMethod= Custom\n") + row.controller +
                        "ClearConfigurationWithDataLoss= Yes\n",
            {});
        ASSERT_TRUE(errorLines(clear.errors).empty()) << clear.errors;
        ASSERT_EQ(capture(folder).find("Array= "), std::string::npos);
    }

    static ScriptRun apply(const TemporaryDirectory& folder, const std::string& script,
                           const std::vector<std::string>& arguments)
    {
        return program_test::applyScriptInFolder(folder, script, arguments);
    }

    static std::string capture(const TemporaryDirectory& folder) { return program_test::captureInFolder(folder); }

    TemporaryDirectory m_backup;
    TemporaryDirectory m_reset;
    TemporaryDirectory m_cleared;
};

TEST_P(ResetWholeSectionRunsTest, TheResetRunEndsAsTheRunOnACopyClearedBeforehand)
{
    const WholeSectionRow& row = GetParam();
    std::string script = row.script;
    if (script.empty()) {
        start(m_backup, false);
        script = capture(m_backup);
        ASSERT_NE(script.find("LogicalDrive= 2\n"), std::string::npos) << script;
    }

    start(m_cleared, true);
    const ScriptRun oracle = apply(m_cleared, script, {});
    ASSERT_EQ(errorLines(oracle.errors), std::vector<std::string>{}) << oracle.errors;
    ASSERT_EQ(oracle.status, 0);

    start(m_reset, row.clearedFirst);
    const ScriptRun reset = apply(m_reset, script, {"-reset"});
    EXPECT_EQ(errorLines(reset.errors), std::vector<std::string>{}) << reset.errors;
    EXPECT_EQ(reset.status, 0);
    EXPECT_EQ(capture(m_reset), capture(m_cleared));
}

INSTANTIATE_TEST_SUITE_P(Rows, ResetWholeSectionRunsTest, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<WholeSectionRow>& info) {
                             return std::string(info.param.name);
                         });

#endif

}  // namespace

}  // namespace reset_whole_section_runs_test
