// Reconfigure scripts applied by the program to the driver-library stand-in, each as
// INI and as XML: the exact error file, the exit status (the last code modulo 256),
// no saved state and no command that carries data to a controller beyond what a
// capture sends. Until the transformation and settings operations exist in this
// program, every change ends with the error for its missing operation, and
// values that cannot be a size, drive number or percentage are refused before any
// operation is looked for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/app_lock.h"
#include "program_process.h"

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::readFile;
using program_test::TemporaryDirectory;
using program_test::writeFile;

const std::string SELKIRN = "\tController VXW Brivane RC Selkirn, SLOT 3";
const std::string ORVANTE = "\tController VXW Brivane RC Orvante, SLOT 1";

// One script setting; the file forms are written from these.
struct Setting {
    std::string key;
    std::string value;
};

std::string scriptText(const std::vector<Setting>& settings, bool xml)
{
    std::string text = xml ? "<?xml version=\"1.0\"?>\n<Config.document>\n" : "";
    for (const Setting& setting : settings)
        text += xml ? "<" + setting.key + ">" + setting.value + "</" + setting.key + ">\n"
                    : setting.key + "= " + setting.value + "\n";
    return xml ? text + "</Config.document>\n" : text;
}

// What the stand-in was asked to write: data-out BMIC and SCSI requests and
// ROM-variable writes, each named by its opcode, CDB or variable.
std::set<std::string> writesIn(const std::string& log)
{
    static const std::regex NAMED(" (opcode|cdb|variable)=([^ ]+)");
    std::set<std::string> writes;
    std::istringstream stream(log);
    for (std::string line; std::getline(stream, line);) {
        std::smatch named;
        const bool dataOut =
            line.find("entry=control") != std::string::npos && line.find(" dir=out") != std::string::npos;
        if (dataOut && std::regex_search(line, named, NAMED))
            writes.insert(named[1].str() + "=" + named[2].str());
        if (line.find("entry=setinfo") != std::string::npos)
            writes.insert("setinfo");
    }
    return writes;
}

class ReconfigureScriptTest : public ::testing::Test {
public:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "the program runs as root; these tests need to be root to start it";
        ::sem_unlink(APP_LOCK_NAME);
        for (const char* name : ENVIRONMENT) {
            const char* value = std::getenv(name);
            m_environment.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
        ::setenv("LD_LIBRARY_PATH", KRNVXM_DIRECTORY, 1);
    }

    void TearDown() override
    {
        for (std::size_t index = 0; index < m_environment.size(); ++index) {
            if (m_environment[index])
                ::setenv(ENVIRONMENT[index], m_environment[index]->c_str(), 1);
            else
                ::unsetenv(ENVIRONMENT[index]);
        }
        ::sem_unlink(APP_LOCK_NAME);
    }

    // The program in the folder on the fixture, with a fresh state file and log.
    struct Outcome {
        int status = -1;
        std::string errorFile;
        std::set<std::string> writes;
        bool saved = false;
    };
    static Outcome runProgram(const TemporaryDirectory& folder, const std::string& fixture,
                              const std::vector<std::string>& arguments)
    {
        ::setenv("KRNVXM_FIXTURE", (std::string(ARRAYCONFIG_SOURCE_DIR) + "/simulator/fixtures/" + fixture).c_str(), 1);
        ::setenv("KRNVXM_STATE", folder.file("state.json").c_str(), 1);
        ::setenv("KRNVXM_LOG", folder.file("commands.log").c_str(), 1);
        for (const char* name : {"commands.log", "state.json", "error.ini"})
            ::unlink(folder.file(name).c_str());
        const program_test::Outcome ended = program_test::runProgram(arguments, folder.path());
        EXPECT_TRUE(ended.exited);
        Outcome outcome;
        outcome.status = ended.status;
        outcome.errorFile = readFile(folder.file("error.ini"));
        outcome.writes = writesIn(readFile(folder.file("commands.log")));
        outcome.saved = program_test::fileExists(folder.file("state.json"));
        return outcome;
    }

    static constexpr const char* ENVIRONMENT[] = {"LD_LIBRARY_PATH", "KRNVXM_LOG",    "KRNVXM_FIXTURE",
                                                  "KRNVXM_STATE",    "KRNVXM_FAULTS", "KRNVXM_INIT_STATUS"};
    std::vector<std::optional<std::string>> m_environment;
};

struct Case {
    const char* name;
    const char* fixture;
    std::vector<Setting> section;  // after Action, Method and Controller
    const char* controller;
    int code;
    std::string errorFile;
};

// Applies the case's script as INI and as XML. The writes of each run must be among
// those a capture of the same machine sends (one capture per fixture, kept in
// captureWrites).
void applyBothForms(const Case& c, std::map<std::string, std::set<std::string>>& captureWrites)
{
    std::vector<Setting> script = {{"Action", "Reconfigure"}, {"Method", "Custom"}, {"Controller", c.controller}};
    script.insert(script.end(), c.section.begin(), c.section.end());
    for (const bool xml : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (xml ? " XML" : " INI"));
        TemporaryDirectory folder;
        const std::string name = xml ? "script.xml" : "script.ini";
        writeFile(folder.file(name), scriptText(script, xml));
        if (captureWrites.count(c.fixture) == 0) {
            const ReconfigureScriptTest::Outcome capture =
                ReconfigureScriptTest::runProgram(folder, c.fixture, {"-c", "capture.ini"});
            EXPECT_EQ(capture.status, 0) << capture.errorFile;
            captureWrites[c.fixture] = capture.writes;
        }
        const ReconfigureScriptTest::Outcome applied =
            ReconfigureScriptTest::runProgram(folder, c.fixture, {"-i", name});
        EXPECT_EQ(applied.errorFile, c.errorFile);
        EXPECT_EQ(applied.status, c.code % 256);
        EXPECT_NE(applied.status, 0);
        EXPECT_FALSE(applied.saved);
        for (const std::string& write : applied.writes)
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
         "ERROR: (2841) Cannot extend Logical Drive" + SELKIRN + "\n"},
        {"Migrate",
         ARRAYS,
         {{"Array", "B"}, {"LogicalDrive", "2"}, {"RAID", "6"}},
         "SLOT 3",
         2839,
         "ERROR: (2839) Cannot migrate Logical Drive Raid" + SELKIRN + "\n"},
        {"Expand",
         ARRAYS,
         {{"Array", "A"}, {"Drive", "1I:1:1, 1I:1:2, 2I:2:6"}},
         "SLOT 3",
         2830,
         "ERROR: (2830) Cannot expand Array" + SELKIRN + "\n"},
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
         "ERROR: (3014) Cannot move Array" + SELKIRN + "\n"},
        {"MigrateOnRaidLevels",
         "raid_levels.json",
         {{"Array", "C"}, {"LogicalDrive", "4"}, {"RAID", "5"}},
         "SLOT 3",
         2839,
         "ERROR: (2839) Cannot migrate Logical Drive Raid" + SELKIRN + "\n"},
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
