// The controller cache switched off or flushed by script against the
// driver-library stand-in, then read back by a capture on the same state:
// the controller keeps the flag the block sent (state file), the log shows
// the one 512-byte block with only byte 0 set for a disable, and a refused
// command is reported with its own error line and a non-zero exit.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bmic_log_lines.h"
#include "script_process.h"

namespace maintenance_scripts_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::bmicDataOut;
using program_test::cachingOfEachDrive;
using program_test::maskDate;
using program_test::readFile;
using program_test::ScriptRun;
using program_test::TemporaryDirectory;
using program_test::writeFile;

const std::string SELKIRN = "\tController VXW Brivane RC Selkirn, SLOT 3";
const std::string HEADER = "Action= Reconfigure\nMethod= Custom\nController= SLOT 3\n";

class MaintenanceScriptsTest : public program_test::ScriptFolderTest {
protected:
    MaintenanceScriptsTest() : ScriptFolderTest("settings_controller.json") {}

    std::string disableFlag() const
    {
        std::smatch flag;
        const std::string state = readFile(m_directory.file("state.json"));
        static const std::regex FLAG("\"bDisableFlag\": (\\d+)");
        return std::regex_search(state, flag, FLAG) ? flag[1].str() : "none";
    }
};

TEST_F(MaintenanceScriptsTest, ADisabledCacheReadsBackAsNoCachingOnEveryLogicalDrive)
{
    // The fixture caches all four logical drives.
    EXPECT_EQ(cachingOfEachDrive(capture()), "Enabled Enabled Enabled Enabled ");
    const ScriptRun applied = apply(HEADER + "CacheState= FlushDisable\n");
    ASSERT_EQ(applied.status, 0) << applied.errors;
    EXPECT_EQ(applied.errors, "");
    EXPECT_EQ(bmicDataOut(applied.log), std::vector<std::string>{"0xC2 dlen=512 changed=0"}) << applied.log;
    EXPECT_EQ(disableFlag(), "1");
    EXPECT_EQ(cachingOfEachDrive(capture()), "Disabled Disabled Disabled Disabled ");
}

TEST_F(MaintenanceScriptsTest, AFlushSendsAnAllZeroBlockAndKeepsTheCacheOn)
{
    const ScriptRun applied = apply(HEADER + "CacheState= FlushEnable\n");
    ASSERT_EQ(applied.status, 0) << applied.errors;
    EXPECT_EQ(bmicDataOut(applied.log), std::vector<std::string>{"0xC2 dlen=512 changed=none"}) << applied.log;
    EXPECT_EQ(disableFlag(), "0");
    EXPECT_EQ(cachingOfEachDrive(capture()), "Enabled Enabled Enabled Enabled ");
}

TEST_F(MaintenanceScriptsTest, ARefusedFlushIsReportedAndChangesNothing)
{
    ::setenv("KRNVXM_FAULTS", R"([{"opcode": "0xC2", "command_status": 4}])", 1);
    const ScriptRun refused = apply(HEADER + "CacheState= FlushDisable\n");
    ::unsetenv("KRNVXM_FAULTS");
    EXPECT_EQ(refused.errors, "ERROR: (3002) Command Failed, Flush Cache Failed." + SELKIRN + "\n");
    EXPECT_EQ(refused.status, 3002 % 256);
    EXPECT_EQ(bmicDataOut(refused.log), std::vector<std::string>{"0xC2 dlen=512 changed="}) << refused.log;
    EXPECT_FALSE(refused.stateWritten);
    EXPECT_EQ(cachingOfEachDrive(capture()), "Enabled Enabled Enabled Enabled ");
}

#endif

}  // namespace

}  // namespace maintenance_scripts_test
