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

#include "script_process.h"

namespace maintenance_scripts_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::maskDate;
using program_test::readFile;
using program_test::ScriptRun;
using program_test::TemporaryDirectory;
using program_test::writeFile;

const std::string SELKIRN = "\tController VXW Brivane RC Selkirn, SLOT 3";
const std::string HEADER = "Action= Reconfigure\nMethod= Custom\nController= SLOT 3\n";

// Each data-out BMIC command of the log as "<opcode> dlen=<n> changed=<offsets>".
std::vector<std::string> writes(const std::string& log)
{
    static const std::regex WRITE(" code=0x8001 .*dir=out .*opcode=(0x[0-9A-F]+) .*dlen=(\\d+)(?: .*changed=([^ ]*))?");
    std::vector<std::string> found;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::smatch what;
        if (std::regex_search(line, what, WRITE))
            found.push_back(what[1].str() + " dlen=" + what[2].str() + " changed=" + what[3].str());
    }
    return found;
}

// The Caching= values of a capture's logical drives, in order.
std::string cachingOfEachDrive(const std::string& capture)
{
    static const std::regex CACHING("\nCaching= (\\w+)");
    std::string caching;
    for (auto it = std::sregex_iterator(capture.begin(), capture.end(), CACHING); it != std::sregex_iterator(); ++it)
        caching += (*it)[1].str() + " ";
    return caching;
}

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
    EXPECT_EQ(writes(applied.log), std::vector<std::string>{"0xC2 dlen=512 changed=0"}) << applied.log;
    EXPECT_EQ(disableFlag(), "1");
    EXPECT_EQ(cachingOfEachDrive(capture()), "Disabled Disabled Disabled Disabled ");
}

TEST_F(MaintenanceScriptsTest, AFlushSendsAnAllZeroBlockAndKeepsTheCacheOn)
{
    const ScriptRun applied = apply(HEADER + "CacheState= FlushEnable\n");
    ASSERT_EQ(applied.status, 0) << applied.errors;
    EXPECT_EQ(writes(applied.log), std::vector<std::string>{"0xC2 dlen=512 changed=none"}) << applied.log;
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
    EXPECT_EQ(writes(refused.log), std::vector<std::string>{"0xC2 dlen=512 changed="}) << refused.log;
    EXPECT_FALSE(refused.stateWritten);
    EXPECT_EQ(cachingOfEachDrive(capture()), "Enabled Enabled Enabled Enabled ");
}

#endif

}  // namespace

}  // namespace maintenance_scripts_test
