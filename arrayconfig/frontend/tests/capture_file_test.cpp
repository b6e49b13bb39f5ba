// Capture runs of the program against the driver-library stand-in: the files
// equal the golden files (the date line masked), each reads back as a script
// without an error, and a failed capture leaves an earlier file as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "script/error_collector.h"
#include "script/script_reader.h"
#include "script_process.h"

namespace capture_file_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::goldenPath;
using program_test::maskDate;
using program_test::readFile;
using program_test::TemporaryDirectory;
using program_test::useFixture;
using program_test::writeFile;

class CaptureFileTest : public program_test::StandInTest {
protected:
    // The log lies apart from the capture's folder, whose every file a test
    // accounts for; no state file, so each run sees the fixture as it is.
    void SetUp() override
    {
        StandInTest::SetUp();
        if (IsSkipped())
            return;
        ::setenv("KRNVXM_LOG", m_log.file("commands.log").c_str(), 1);
    }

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
        useFixture(c.fixture);
        for (const char* extension : {".ini", ".xml"}) {
            const std::string name = std::string(c.name) + extension;
            SCOPED_TRACE(name);
            TemporaryDirectory directory;
            const program_test::Outcome outcome = program_test::runProgram({"-c", name}, directory.path());
            EXPECT_TRUE(outcome.exited);
            EXPECT_EQ(outcome.status, 0) << readFile(directory.file("error.ini"));
            const std::string capture = readFile(directory.file(name));
            EXPECT_EQ(maskDate(capture), readFile(goldenPath(name)));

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
    useFixture("discovery_local.json");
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

}  // namespace capture_file_test
