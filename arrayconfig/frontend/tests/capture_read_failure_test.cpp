// Captures of the stand-in's capture_arrays_and_spares.json (SLOT 3: array A on
// 1I:1:1 and 1I:1:2; B on 1I:1:3 to 1I:1:6 and 2I:2:1 with the spare 2I:2:6; C on
// 2I:2:2 to 2I:2:5; drive indexes in that order, 0 to 11) while IDENTIFY PHYSICAL
// DRIVE fails for one drive. The drive read identifies every drive in index order,
// and each drive is identified twice in a row, so the first identification of drive
// n is the (2n + 1)th. A capture that cannot identify a drive it would write fails
// as an incomplete discovery does and keeps the earlier capture; it never writes a
// drive that does not exist, in an array or among the unassigned ones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "script_process.h"

namespace capture_read_failure_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::readFile;
using program_test::TemporaryDirectory;
using program_test::writeFile;

const char* const ARRAYS = "capture_arrays_and_spares.json";
const std::string SELKIRN = "\tController VXW Brivane RC Selkirn, SLOT 3";

// The commands the fault rule answered, as "<opcode> <param>".
std::vector<std::string> faultedCommands(const std::string& log)
{
    static const std::regex FAULTED(" opcode=(0x[0-9A-F]+) param=(0x[0-9A-F]+) .* fault=");
    std::vector<std::string> found;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::smatch what;
        if (std::regex_search(line, what, FAULTED))
            found.push_back(what[1].str() + " " + what[2].str());
    }
    return found;
}

class CaptureReadFailure : public program_test::StandInTest {};

TEST_F(CaptureReadFailure, ACaptureThatCannotIdentifyADriveFailsAndKeepsTheEarlierCapture)
{
    struct Row {
        const char* name;
        const char* fixture;
        const char* fault;  // the failure's members of the fault rule
        int nth;
        const char* param;  // the drive's number as IDENTIFY PHYSICAL DRIVE sends it
        std::string failure;
        const char* captureName;  // both forms keep the earlier capture
    };
    const std::string medium = R"("sense_key": 4, "asc": "0x44", "ascq": 0)";
    const std::string undelivered = R"("status": "0x80000001")";
    const std::string arrayA = "a drive of array A could not be identified" + SELKIRN;
    const std::string arrayB = "a drive of array B could not be identified" + SELKIRN;
    // Drive 1 is 1I:1:2, a data drive of A; drive 11 is 2I:2:6, the spare of B. On
    // creation_controller.json all eight drives are in no array; drive 0 is 1I:1:1.
    const Row rows[] = {
        {"data drive, internal target failure", ARRAYS, medium.c_str(), 3, "0x01000000", arrayA, "out.ini"},
        {"data drive, not delivered", ARRAYS, undelivered.c_str(), 3, "0x01000000", arrayA, "out.xml"},
        {"spare drive, internal target failure", ARRAYS, medium.c_str(), 23, "0x0B000000", arrayB, "out.xml"},
        {"spare drive, not delivered", ARRAYS, undelivered.c_str(), 23, "0x0B000000", arrayB, "out.ini"},
        {"unassigned drive", "creation_controller.json", medium.c_str(), 1, "0x00000000",
         "an unassigned drive could not be identified\tController VXW Brivane RC Orvante, SLOT 1", "out.ini"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        program_test::useFixture(row.fixture);
        const std::string name = row.captureName;
        ::setenv("KRNVXM_FAULTS",
                 (std::string(R"([{"code": "0x8001", "opcode": "0x15", "nth": )") + std::to_string(row.nth) + ", " +
                  row.fault + "}]")
                     .c_str(),
                 1);
        TemporaryDirectory directory;
        program_test::keepStandInFilesIn(directory);
        const std::string earlier = "; an earlier capture\n";
        writeFile(directory.file(name), earlier);
        const program_test::ScriptRun run = program_test::runInFolder(directory, {"-c", name});
        EXPECT_EQ(run.status, 3002 & 0xFF);
        EXPECT_EQ(run.errors, "ERROR: (3002) Command Failed, Discovery of the controllers failed: " + row.failure + "\n");
        EXPECT_EQ(faultedCommands(run.log), std::vector<std::string>{std::string("0x15 ") + row.param});
        EXPECT_EQ(readFile(directory.file(name)), earlier);
    }

    // The same captures without the fault name every drive where it is.
    ::unsetenv("KRNVXM_FAULTS");
    program_test::useFixture(ARRAYS);
    TemporaryDirectory directory;
    program_test::keepStandInFilesIn(directory);
    const program_test::ScriptRun run = program_test::runInFolder(directory, {"-c", "out.ini"});
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string captured = readFile(directory.file("out.ini"));
    EXPECT_NE(captured.find("\nArray= A\n"), std::string::npos);
    EXPECT_NE(captured.find("\nDrive= 1I:1:1, 1I:1:2\nOnlineSpare= No\n"), std::string::npos) << captured;
    EXPECT_NE(captured.find("\nDrive= 1I:1:3, 1I:1:4, 1I:1:5, 1I:1:6, 2I:2:1\nOnlineSpare= 2I:2:6\n"),
              std::string::npos)
        << captured;
}

#endif

}  // namespace

}  // namespace capture_read_failure_test
