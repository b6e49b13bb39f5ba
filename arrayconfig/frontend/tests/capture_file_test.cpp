// Capture runs of the program against the driver-library stand-in: the files
// equal the golden files (the date line masked), each reads back as a script
// without an error, and a failed capture leaves an earlier file as it was. A
// capture or error file named as a device or FIFO is written into, never put in
// the device's place, while a link somebody else planted is replaced.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

// The devices of the null sink and of the always-full sink; private nodes of
// theirs in the test's folder stand for /dev/null and /dev/full.
const dev_t NULL_DEVICE = makedev(1, 3);
const dev_t FULL_DEVICE = makedev(1, 7);

constexpr int EXIT_CAPTURE_FILE = 2866 & 0xFF;
constexpr int EXIT_NO_CONTROLLERS = 2821 & 0xFF;

bool isCharacterDevice(const std::string& path, dev_t device)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode) && status.st_rdev == device;
}

bool isRegularFile(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Everything a FIFO reader opened without waiting holds by now.
std::string drain(int descriptor)
{
    std::string text;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(descriptor, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(count));
    return text;
}

// The program with its standard error on its standard output, so that the
// outcome holds both.
program_test::Outcome runWithStandardError(const std::vector<std::string>& arguments, const std::string& directory)
{
    std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" 2>&1", program_test::PROGRAM_PATH};
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    return program_test::runProgram(shell, directory, "", false, "/bin/sh");
}

class CaptureOntoSpecialFilesTest : public CaptureFileTest {
protected:
    void SetUp() override
    {
        CaptureFileTest::SetUp();
        if (IsSkipped())
            return;
        useFixture("discovery_local.json");
        m_golden = readFile(goldenPath("capture_local_controllers.ini"));
        if (::mknod(m_directory.file("null").c_str(), S_IFCHR | 0666, NULL_DEVICE) != 0 ||
            ::mknod(m_directory.file("full").c_str(), S_IFCHR | 0666, FULL_DEVICE) != 0)
            GTEST_SKIP() << "device nodes cannot be made here: " << std::strerror(errno);
    }

    TemporaryDirectory m_directory;
    std::string m_golden;
};

TEST_F(CaptureOntoSpecialFilesTest, DevicesStayInPlaceAndAFailedWriteIsAnError)
{
    const program_test::Outcome intoNull = program_test::runProgram({"-c", "null"}, m_directory.path());
    EXPECT_TRUE(intoNull.exited);
    EXPECT_EQ(intoNull.status, 0) << readFile(m_directory.file("error.ini"));
    EXPECT_TRUE(isCharacterDevice(m_directory.file("null"), NULL_DEVICE));
    EXPECT_EQ(m_directory.names(), (std::vector<std::string>{"full", "null"}));

    const program_test::Outcome intoFull = program_test::runProgram({"-c", "full"}, m_directory.path());
    EXPECT_TRUE(intoFull.exited);
    EXPECT_EQ(intoFull.status, EXIT_CAPTURE_FILE);
    EXPECT_EQ(readFile(m_directory.file("error.ini")),
              "ERROR: (2866) Failure opening capture file, File name: full, the capture could not be written: "
              "No space left on device\n");
    EXPECT_TRUE(isCharacterDevice(m_directory.file("full"), FULL_DEVICE));
    EXPECT_EQ(m_directory.names(), (std::vector<std::string>{"error.ini", "full", "null"}));
}

TEST_F(CaptureOntoSpecialFilesTest, AFifoAndTheStandardOutputReceiveTheCapture)
{
    // A FIFO with its reader already there: the capture is far below a pipe's
    // buffer, so the program writes it all and ends before the test reads.
    const std::string fifo = m_directory.file("fifo.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const program_test::Outcome intoFifo = program_test::runProgram({"-c", "fifo.ini"}, m_directory.path());
    EXPECT_EQ(intoFifo.status, 0) << readFile(m_directory.file("error.ini"));
    EXPECT_EQ(maskDate(drain(reader)), m_golden);
    ::close(reader);
    struct stat status {};
    ASSERT_EQ(::lstat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));

    // The program's own link to its standard output, made as /dev/stdout is.
    ASSERT_EQ(::symlink("/proc/self/fd/1", m_directory.file("stdout.ini").c_str()), 0);
    const program_test::Outcome intoLink = program_test::runProgram({"-c", "stdout.ini"}, m_directory.path());
    EXPECT_EQ(intoLink.status, 0) << readFile(m_directory.file("error.ini"));
    EXPECT_EQ(maskDate(intoLink.output), m_golden);
    ASSERT_EQ(::lstat(m_directory.file("stdout.ini").c_str(), &status), 0);
    // Only once the private link has shown that nothing is renamed over it does
    // the run name the machine's own /dev/stdout.
    ASSERT_TRUE(S_ISLNK(status.st_mode));
    const program_test::Outcome intoStdout = program_test::runProgram({"-c", "/dev/stdout"}, m_directory.path());
    EXPECT_EQ(intoStdout.status, 0) << readFile(m_directory.file("error.ini"));
    EXPECT_EQ(maskDate(intoStdout.output), m_golden);
    EXPECT_EQ(m_directory.names(), (std::vector<std::string>{"fifo.ini", "full", "null", "stdout.ini"}));
}

TEST_F(CaptureOntoSpecialFilesTest, ALinkSomebodyElsePlantedIsReplacedNotWrittenThrough)
{
    const std::string fifo = m_directory.file("victim");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const std::string link = m_directory.file("capture.ini");
    ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), program_test::NOBODY_USER, program_test::NOBODY_GROUP), 0);

    const program_test::Outcome outcome = program_test::runProgram({"-c", "capture.ini"}, m_directory.path());
    EXPECT_EQ(outcome.status, 0) << readFile(m_directory.file("error.ini"));
    EXPECT_EQ(drain(reader), "");
    ::close(reader);
    EXPECT_TRUE(isRegularFile(link));
    EXPECT_EQ(maskDate(readFile(link)), m_golden);
}

TEST_F(CaptureOntoSpecialFilesTest, TheErrorFileGoesIntoADeviceOrSaysWhyItCouldNot)
{
    // Every run below fails the same way: its capture folder does not exist.
    const std::vector<std::string> failing = {"-c", "missing/out.ini"};
    const std::string entries = "ERROR: (2866) Failure opening capture file, File name: missing/out.ini\n"
                                "ERROR: (2821) No controllers detected\n";
    ASSERT_EQ(::symlink("/proc/self/fd/1", m_directory.file("stdout.err").c_str()), 0);
    struct Row {
        const char* name;
        const char* errorFile;
        std::string output;  // standard output and error together
    };
    const Row rows[] = {
        {"the standard output", "stdout.err", entries},
        {"a full device", "full",
         "ERROR: (2868) Failure opening error file, File: full: No space left on device\n" + entries},
        {"a folder that does not exist", "missing/error.ini",
         "ERROR: (2868) Failure opening error file, File: missing/error.ini: No such file or directory\n" + entries},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> arguments = failing;
        arguments.insert(arguments.end(), {"-e", row.errorFile});
        const program_test::Outcome outcome = runWithStandardError(arguments, m_directory.path());
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.status, EXIT_NO_CONTROLLERS);
        EXPECT_EQ(outcome.output, row.output);
        EXPECT_TRUE(isCharacterDevice(m_directory.file("full"), FULL_DEVICE));
        EXPECT_EQ(m_directory.names(), (std::vector<std::string>{"full", "null", "stdout.err"}));
    }
}

#endif

}  // namespace

}  // namespace capture_file_test
