// Capture runs of the program against the driver-library stand-in: the files
// equal the golden files (the date line masked), each reads back as a script
// without an error, and a failed capture leaves an earlier file as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "frontend/app_lock.h"
#include "frontend/error_collector.h"
#include "frontend/script_reader.h"
#include "program_process.h"

namespace {

using program_test::readFile;
using program_test::TemporaryDirectory;
using program_test::writeFile;

#ifdef KRNVXM_DIRECTORY

std::string sourceDirectory()
{
    return ARRAYCONFIG_SOURCE_DIR;
}

std::string fixture(const std::string& name)
{
    return sourceDirectory() + "/simulator/fixtures/" + name;
}

std::string golden(const std::string& name)
{
    return sourceDirectory() + "/frontend/tests/golden/" + name;
}

// The capture time is the only part that changes from run to run.
std::string maskDate(const std::string& text)
{
    static const std::regex DATE_LINE("(; Date captured: |<!-- Date captured: )[^\n]*?( -->)?\n");
    return std::regex_replace(text, DATE_LINE, "$1<date>$2\n", std::regex_constants::format_first_only);
}

class CaptureFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "the program runs as root; these tests need to be root to start it";
        ::sem_unlink(APP_LOCK_NAME);
        for (const char* name : VARIABLES) {
            const char* value = std::getenv(name);
            m_saved.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
        for (const char* name : {"KRNVXM_STATE", "KRNVXM_FAULTS", "KRNVXM_INIT_STATUS"})
            ::unsetenv(name);
        ::setenv("LD_LIBRARY_PATH", KRNVXM_DIRECTORY, 1);
        ::setenv("KRNVXM_LOG", m_log.file("commands.log").c_str(), 1);
    }

    void TearDown() override
    {
        for (std::size_t i = 0; i < m_saved.size(); ++i) {
            if (m_saved[i])
                ::setenv(VARIABLES[i], m_saved[i]->c_str(), 1);
            else
                ::unsetenv(VARIABLES[i]);
        }
        ::sem_unlink(APP_LOCK_NAME);
    }

    static constexpr const char* VARIABLES[] = {"LD_LIBRARY_PATH", "KRNVXM_LOG",    "KRNVXM_FIXTURE",
                                                "KRNVXM_STATE",    "KRNVXM_FAULTS", "KRNVXM_INIT_STATUS"};
    std::vector<std::optional<std::string>> m_saved;
    TemporaryDirectory m_log;
};

struct GoldenCase {
    const char* name;     // the golden files' name
    const char* fixture;  // the machine the stand-in simulates
};

const GoldenCase GOLDEN_CASES[] = {
    {"capture_empty_controller", "capture_empty_controller.json"},
    {"capture_local_controllers", "discovery_local.json"},
    {"capture_arrays_and_spares", "capture_arrays_and_spares.json"},
    {"capture_storage_system", "capture_storage_system.json"},
};

TEST_F(CaptureFileTest, CapturesEqualTheGoldenFilesAndReadBackAsScripts)
{
    for (const GoldenCase& c : GOLDEN_CASES) {
        ::setenv("KRNVXM_FIXTURE", fixture(c.fixture).c_str(), 1);
        for (const char* extension : {".ini", ".xml"}) {
            const std::string name = std::string(c.name) + extension;
            SCOPED_TRACE(name);
            TemporaryDirectory directory;
            const program_test::Outcome outcome = program_test::runProgram({"-c", name}, directory.path());
            EXPECT_TRUE(outcome.exited);
            EXPECT_EQ(outcome.status, 0) << readFile(directory.file("error.ini"));
            const std::string capture = readFile(directory.file(name));
            EXPECT_EQ(maskDate(capture), readFile(golden(name)));

            CError errors(directory.file("reread.err"));
            const InputFileReader reader(directory.file(name), false, errors);
            EXPECT_TRUE(reader.m_readOk);
            EXPECT_FALSE(errors.hasErrors());
            EXPECT_TRUE(reader.isActionConfigure());
            EXPECT_TRUE(reader.isMethodCustom());
        }
    }
}

TEST_F(CaptureFileTest, FailedDiscoveryLeavesTheEarlierCaptureInPlace)
{
    ::setenv("KRNVXM_FIXTURE", fixture("discovery_local.json").c_str(), 1);
    // Every IDENTIFY CONTROLLER to the second controller fails with a medium error.
    ::setenv(
        "KRNVXM_FAULTS",
        R"([{"code": "0x8001", "opcode": "0x11", "target": "ctlB", "count": 0,)"
        R"( "sense_key": 3, "asc": "0x11", "ascq": 0}])",
        1);
    for (const char* name : {"out.ini", "out.xml"}) {
        SCOPED_TRACE(name);
        TemporaryDirectory directory;
        const std::string earlier = "; an earlier capture\n";
        writeFile(directory.file(name), earlier);
        const program_test::Outcome outcome = program_test::runProgram({"-c", name}, directory.path());
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.status, 3002 % 256);
        EXPECT_EQ(readFile(directory.file("error.ini")),
                  "ERROR: (3002) Command Failed, Discovery of the controllers failed\n");
        EXPECT_EQ(readFile(directory.file(name)), earlier);
        EXPECT_EQ(directory.names(), (std::vector<std::string>{"error.ini", name}));
    }
}

#endif

}  // namespace
