// What the program says when a run fails, run with the program against the driver-
// library stand-in: a firmware file that cannot be opened is named, a logical drive
// the controller refused says why in words, and a driver library that cannot be
// loaded, or does not start, says why on standard error beside the "no controllers"
// error.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "script_process.h"

namespace failure_message_runs_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::readFile;
using program_test::ScriptRun;

const std::string ORVANTE = "\tController VXW Brivane RC Orvante, SLOT 1";

class FailureMessageRuns : public program_test::ScriptFolderTest {
protected:
    FailureMessageRuns() : ScriptFolderTest("creation_controller.json") {}
};

TEST_F(FailureMessageRuns, AFirmwareFileThatDoesNotOpenIsNamed)
{
    program_test::useFixture("flash_controller.json");
    ASSERT_EQ(::mkdir(m_directory.file("images").c_str(), 0700), 0);
    const ScriptRun run = apply("Action= Configure\nMethod= Custom\nController= SLOT 1\nFIRMWARE= images\n");
    EXPECT_EQ(run.status, 3032 & 0xFF);
    EXPECT_EQ(run.errors, "ERROR: (3031) Invalid or missing Filename for Firmware Update. Error opening file "
                          "\"images\"" +
                              ORVANTE + "\nERROR: (3032) Firmware Update Failed, no image was read, so nothing was sent to the controller" + ORVANTE + "\n");
}

TEST_F(FailureMessageRuns, ALogicalDriveTheControllerRefusesSaysWhyInWords)
{
    // Invalid field in the parameter list, which the retry rule does not repeat: the
    // logical drive's record is refused for good.
    ::setenv("KRNVXM_FAULTS", R"([{"opcode": "0x51", "sense_key": 5, "asc": "0x24", "ascq": 0}])", 1);
    const ScriptRun run = apply("Action= Configure\nMethod= Custom\nController= SLOT 1\nArray= A\n"
                                "Drive= 1I:1:1, 1I:1:2\nLogicalDrive= 1\nRAID= 1\nSize= 1000\n");
    ::unsetenv("KRNVXM_FAULTS");
    EXPECT_EQ(run.status, 2838 & 0xFF);
    EXPECT_EQ(run.errors, "ERROR: (2838) Cannot create Logical Drive, Volume: 1, the controller answered "
                          "sense key 5 (illegal request), ASC 0x24, ASCQ 0x00" +
                              ORVANTE + "\n");

    // The array made for it is taken back with it.
    EXPECT_EQ(capture().find("Array= "), std::string::npos);
}

// A failed drive that no array holds any more, named in a new array's drive
// list, is named with its status: the creation would refuse it only as an
// invalid argument, which tells the user neither the drive nor why.
TEST_F(FailureMessageRuns, AFailedDriveNamedForANewArrayIsNamedWithItsStatus)
{
    // Array D of the fixture holds the failed drive 2I:1:7; the clear leaves
    // it unassigned and failed.
    useFixtureInFolder(program_test::fixtureWithDrivesOutOfUse("transformations.json"));
    const ScriptRun clear =
        apply("Action= Configure\nMethod= Custom\nController= SLOT 1\nClearConfigurationWithDataLoss= Yes\n");
    ASSERT_EQ(clear.status, 0) << clear.errors;
    const ScriptRun run = apply("Action= Configure\nMethod= Custom\nController= SLOT 1\nArray= A\n"
                                "Drive= 2I:1:5, 2I:1:6, 2I:1:7\nLogicalDrive= 1\nRAID= 5\nSize= 1000\n");
    EXPECT_EQ(run.status, 2829 & 0xFF);
    EXPECT_EQ(run.errors, "ERROR: (2829) Cannot create Array, Disk Selection Error: Drive \"2I:1:7\" cannot go into "
                          "a new array, its status is Failed" +
                              ORVANTE + "\n");
    EXPECT_EQ(capture().find("Array= "), std::string::npos);
}

// A logical drive whose record never reached the controller, or that the
// controller refused with a command status and no sense, is named with that
// status, as every refused request's entry gives its answer.
TEST_F(FailureMessageRuns, ALogicalDriveRefusedWithoutSenseGivesTheStatus)
{
    const struct {
        const char* name;
        const char* rule;
        std::string answer;
    } rows[] = {
        {"a delivery failure", R"([{"opcode": "0x51", "status": "0x80000001"}])",
         "the request did not reach the controller (driver status 0x80000001)"},
        {"a command status", R"([{"opcode": "0x51", "command_status": 4}])",
         "the controller answered command status 4"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ::unlink(m_directory.file("state.json").c_str());
        ::setenv("KRNVXM_FAULTS", row.rule, 1);
        const ScriptRun run = apply("Action= Configure\nMethod= Custom\nController= SLOT 1\nArray= A\n"
                                    "Drive= 1I:1:1, 1I:1:2\nLogicalDrive= 1\nRAID= 1\nSize= 1000\n");
        ::unsetenv("KRNVXM_FAULTS");
        EXPECT_EQ(run.status, 2838 & 0xFF);
        EXPECT_EQ(run.errors,
                  "ERROR: (2838) Cannot create Logical Drive, Volume: 1, " + row.answer + ORVANTE + "\n");
    }
}

TEST_F(FailureMessageRuns, ADriverLibraryThatCannotBeLoadedSaysWhyOnStandardError)
{
    ASSERT_EQ(::mkdir(m_directory.file("empty").c_str(), 0700), 0);
    const std::string loaded = "The driver library libkrnvxm-x86_64.so could not be loaded: ";
    struct Row {
        const char* name;
        std::string libraryPath;
        const char* initStatus;  // null: the fixture's
        std::vector<std::string> said;  // parts of what standard error holds
    };
    const Row rows[] = {
        {"no library", m_directory.file("empty"), nullptr,
         {loaded, "libkrnvxm-x86_64.so: cannot open shared object file"}},
        {"a library without a required entry", std::string(KRNVXM_DIRECTORY) + "-variants/missing-entry", nullptr,
         {loaded, "undefined symbol: VexmarUnlockObject"}},
        {"a library that does not start", KRNVXM_DIRECTORY, "0x80000001",
         {"The driver library libkrnvxm-x86_64.so did not start: status 0x80000001\n"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        program_test::useFixture("capture_arrays_and_spares.json");
        ::setenv("LD_LIBRARY_PATH", row.libraryPath.c_str(), 1);
        if (row.initStatus != nullptr)
            ::setenv("KRNVXM_INIT_STATUS", row.initStatus, 1);
        const ScriptRun run = program_test::runKeepingStandardError(m_directory, {"-c", "out.ini"});
        ::unsetenv("KRNVXM_INIT_STATUS");
        EXPECT_EQ(run.status, 2821 & 0xFF);
        EXPECT_EQ(run.errors, "ERROR: (2821) No controllers detected\n");
        const std::string standardError = readFile(m_directory.file("stderr.txt"));
        for (const std::string& part : row.said)
            EXPECT_NE(standardError.find(part), std::string::npos) << standardError;
    }

    // A library that starts says nothing there.
    ::setenv("LD_LIBRARY_PATH", KRNVXM_DIRECTORY, 1);
    const ScriptRun run = program_test::runKeepingStandardError(m_directory, {"-c", "out.ini"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(readFile(m_directory.file("stderr.txt")), "");
}

// The library refuses every request for a controller's description (class 1),
// or every listing of the machine's devices: the capture finds no controller
// and says what the library answered, where an empty machine has nothing to
// say.
TEST_F(FailureMessageRuns, ADriverLibraryThatWillNotDescribeOrListIsNamedBesideNoControllers)
{
    const struct {
        const char* name;
        const char* faults;
        const char* errors;
    } rows[] = {
        {"description", R"([{"entry": "getinfo", "class": 1, "status": 7, "count": 0}])",
         "ERROR: (2821) No controllers detected, the driver library refused a request for information: information "
         "class 0x01, status 0x00000007\n"},
        {"listing", R"([{"entry": "enum", "status": 7, "count": 0}])",
         "ERROR: (2821) No controllers detected, the driver library refused an enumeration of objects of type "
         "0x8000, status 0x00000007\n"},
        // A library that opens nothing lists nothing either; the open is the
        // refusal that says why.
        {"open", R"([{"entry": "open", "status": 7, "count": 0}])",
         "ERROR: (2821) No controllers detected, the driver library refused to open an object of type 0x4001, "
         "status 0x00000007\n"},
    };
    program_test::useFixture("capture_arrays_and_spares.json");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ::setenv("KRNVXM_FAULTS", row.faults, 1);
        const ScriptRun run = program_test::runInFolder(m_directory, {"-c", "out.ini"});
        ::unsetenv("KRNVXM_FAULTS");
        EXPECT_EQ(run.status, 2821 & 0xFF);
        EXPECT_EQ(run.errors, row.errors);
        EXPECT_FALSE(program_test::fileExists(m_directory.file("out.ini")));
    }
}

#endif

}  // namespace

}  // namespace failure_message_runs_test
