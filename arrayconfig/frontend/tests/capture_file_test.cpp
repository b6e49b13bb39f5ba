// Capture runs of the program against the driver-library stand-in: the files
// equal the golden files (the date line masked), each reads back as a script
// without an error, and a failed capture leaves an earlier file as it was. A
// capture or error file named as a device, FIFO or one of the program's own
// descriptors is written into, never put in its place; a block device is
// refused; a link root made to a file stays, while a link somebody else planted
// is replaced. Every run that names a device path has a private /dev.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "script/error_collector.h"
#include "script/script_reader.h"
#include "script_process.h"
#include "testing/private_mounts.h"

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
            const InputFileReader reader(directory.file(name), errors);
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

// The devices of the null sink and of the always-full sink, and a block device
// (a loop device's numbers) that stands for a disk; nodes of theirs exist only
// in the test's private /dev.
const dev_t NULL_DEVICE = makedev(1, 3);
const dev_t FULL_DEVICE = makedev(1, 7);
const dev_t BLOCK_DEVICE = makedev(7, 200);

constexpr int EXIT_CAPTURE_FILE = 2866 & 0xFF;

// The run's entries when its capture folder does not exist.
const std::string MISSING_FOLDER_ENTRIES =
    "ERROR: (2866) Failure opening capture file, File name: missing/out.ini: No such file or directory\n";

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

// The program started by a shell with the redirections given, as a cron line
// starts it.
program_test::Outcome runRedirected(const std::vector<std::string>& arguments, const std::string& redirections,
                                    const std::string& directory)
{
    std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" " + redirections, program_test::PROGRAM_PATH};
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    return program_test::runProgram(shell, directory, "", false, "/bin/sh");
}

// The program with its standard error on its standard output, so that the
// outcome holds both.
program_test::Outcome runWithStandardError(const std::vector<std::string>& arguments, const std::string& directory)
{
    return runRedirected(arguments, "2>&1", directory);
}

// Runs with a /dev of their own, which holds the links to the program's own
// descriptors and nodes of the null and full devices: whatever a run does to a
// device path, the machine's devices never see it.
class CaptureOntoSpecialFilesTest : public CaptureFileTest {
protected:
    void SetUp() override
    {
        CaptureFileTest::SetUp();
        if (IsSkipped())
            return;
        useFixture("discovery_local.json");
        m_golden = readFile(goldenPath("capture_local_controllers.ini"));
        if (!m_mounts.privateDevices())
            GTEST_SKIP() << "no private /dev: " << m_mounts.failure();
        if (!m_mounts.deviceNode("null", 0666, NULL_DEVICE) || !m_mounts.deviceNode("full", 0666, FULL_DEVICE))
            GTEST_SKIP() << "device nodes cannot be made here: " << m_mounts.failure();
        m_devices = program_test::PrivateMounts::deviceEntries();
    }

    // The folder goes after the mounts, since a mount point in it (the
    // read-only folder) cannot be removed while it is mounted.
    TemporaryDirectory m_directory;
    program_test::PrivateMounts m_mounts;
    std::string m_golden;
    std::vector<std::string> m_devices;  // the private /dev as the test made it
};

TEST_F(CaptureOntoSpecialFilesTest, DevicesStayInPlaceAndAFailedWriteIsAnError)
{
    const program_test::Outcome intoNull = program_test::runProgram({"-c", "/dev/null"}, m_directory.path());
    EXPECT_TRUE(intoNull.exited);
    EXPECT_EQ(intoNull.status, 0) << readFile(m_directory.file("error.ini"));
    EXPECT_TRUE(isCharacterDevice("/dev/null", NULL_DEVICE));
    EXPECT_EQ(m_directory.names(), std::vector<std::string>{});

    const program_test::Outcome intoFull = program_test::runProgram({"-c", "/dev/full"}, m_directory.path());
    EXPECT_TRUE(intoFull.exited);
    EXPECT_EQ(intoFull.status, EXIT_CAPTURE_FILE);
    EXPECT_EQ(readFile(m_directory.file("error.ini")),
              "ERROR: (2866) Failure opening capture file, File name: /dev/full, the capture could not be written: "
              "No space left on device\n");
    EXPECT_EQ(m_directory.names(), std::vector<std::string>{"error.ini"});
    EXPECT_EQ(program_test::PrivateMounts::deviceEntries(), m_devices);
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

    // A link of the test's own to the standard output, made as /dev/stdout is.
    ASSERT_EQ(::symlink("/proc/self/fd/1", m_directory.file("stdout.ini").c_str()), 0);
    for (const char* name : {"stdout.ini", "/dev/stdout"}) {
        SCOPED_TRACE(name);
        const program_test::Outcome intoLink = program_test::runProgram({"-c", name}, m_directory.path());
        EXPECT_EQ(intoLink.status, 0) << readFile(m_directory.file("error.ini"));
        EXPECT_EQ(maskDate(intoLink.output), m_golden);
    }
    ASSERT_EQ(::lstat(m_directory.file("stdout.ini").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(m_directory.names(), (std::vector<std::string>{"fifo.ini", "stdout.ini"}));
    EXPECT_EQ(program_test::PrivateMounts::deviceEntries(), m_devices);
}

// A cron line redirects the standard streams into files and names them with -c
// or -e: the contents go through the program's own descriptor into the file the
// shell opened (appended with >>), and the links stay links.
TEST_F(CaptureOntoSpecialFilesTest, TheProgramsOwnDescriptorsAreWrittenThroughAndTheirLinksStay)
{
    const std::string earlier = "an earlier line of the log\n";
    struct Row {
        std::vector<std::string> arguments;
        const char* redirections;  // into backup.ini
        std::string expected;      // backup.ini afterwards, its date masked
        int status;
    };
    const Row rows[] = {
        {{"-c", "/dev/stdout"}, "> backup.ini", m_golden, 0},
        {{"-c", "/dev/fd/1"}, "> backup.ini", m_golden, 0},
        {{"-c", "/proc/self/fd/1"}, "> backup.ini", m_golden, 0},
        {{"-c", "/dev/stderr"}, "2> backup.ini", m_golden, 0},
        {{"-c", "/dev/fd/5"}, "5> backup.ini", m_golden, 0},
        {{"-c", "missing/out.ini", "-e", "/dev/stderr"}, "2>> backup.ini", earlier + MISSING_FOLDER_ENTRIES,
         EXIT_CAPTURE_FILE},
        {{"-c", "missing/out.ini", "-e", "/dev/fd/2"}, "2>> backup.ini", earlier + MISSING_FOLDER_ENTRIES,
         EXIT_CAPTURE_FILE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments[row.arguments.size() - 1] + " " + row.redirections);
        writeFile(m_directory.file("backup.ini"), earlier);
        const program_test::Outcome outcome = runRedirected(row.arguments, row.redirections, m_directory.path());
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.status, row.status) << outcome.output;
        EXPECT_EQ(maskDate(readFile(m_directory.file("backup.ini"))), row.expected);
        EXPECT_EQ(m_directory.names(), std::vector<std::string>{"backup.ini"});
        EXPECT_EQ(program_test::PrivateMounts::deviceEntries(), m_devices);
    }
}

// A capture written into a block device would overwrite a disk, and renaming
// over its node would take the disk's name away: the node is refused and stays.
TEST_F(CaptureOntoSpecialFilesTest, ABlockDeviceIsRefusedAndStaysANode)
{
    std::vector<std::string> devices = m_devices;
    if (::mknod("/dev/blk", S_IFBLK | 0660, BLOCK_DEVICE) == 0) {
        ASSERT_EQ(::chmod("/dev/blk", 0660), 0);
        devices.push_back("blk b 7:200 0660");
        std::sort(devices.begin(), devices.end());
    } else {
        // Root of a user namespace makes no device node: one of the machine's
        // disks stands in, out of its reach.
        ASSERT_EQ(errno, EPERM) << std::strerror(errno);
        if (!m_mounts.machineBlockDevice("blk"))
            GTEST_SKIP() << "no block device node here: " << m_mounts.failure();
        devices = program_test::PrivateMounts::deviceEntries();
        ASSERT_EQ(devices.size(), m_devices.size() + 1);
    }
    ASSERT_EQ(::symlink("/dev/blk", m_directory.file("disk.ini").c_str()), 0);
    struct Row {
        std::vector<std::string> arguments;
        std::string output;  // standard output and error together
        std::string errors;  // error.ini
    };
    const Row rows[] = {
        {{"-c", "/dev/blk"},
         "",
         "ERROR: (2866) Failure opening capture file, File name: /dev/blk: Is a block device\n"},
        {{"-c", "disk.ini"},
         "",
         "ERROR: (2866) Failure opening capture file, File name: disk.ini: Is a block device\n"},
        {{"-c", "missing/out.ini", "-e", "/dev/blk"},
         "ERROR: (2868) Failure opening error file, File: /dev/blk: Is a block device\n" + MISSING_FOLDER_ENTRIES,
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments[1]);
        ::unlink(m_directory.file("error.ini").c_str());
        const program_test::Outcome outcome = runWithStandardError(row.arguments, m_directory.path());
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.status, EXIT_CAPTURE_FILE);
        EXPECT_EQ(outcome.output, row.output);
        EXPECT_EQ(readFile(m_directory.file("error.ini")), row.errors);
        EXPECT_EQ(program_test::PrivateMounts::deviceEntries(), devices);
        std::error_code ignored;
        EXPECT_EQ(std::filesystem::read_symlink(m_directory.file("disk.ini"), ignored), "/dev/blk");
    }
}

TEST_F(CaptureOntoSpecialFilesTest, ALinkSomebodyElsePlantedIsReplacedNotWrittenThrough)
{
    const std::string fifo = m_directory.file("victim");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const std::string link = m_directory.file("capture.ini");
    ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
    if (const std::string why = program_test::whyNobodyIsOutOfReach(); !why.empty())
        GTEST_SKIP() << why;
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
    ASSERT_EQ(::symlink("/proc/self/fd/1", m_directory.file("stdout.err").c_str()), 0);
    struct Row {
        const char* name;
        const char* errorFile;
        std::string output;  // standard output and error together
    };
    const Row rows[] = {
        {"the standard output", "stdout.err", MISSING_FOLDER_ENTRIES},
        {"a full device", "/dev/full",
         "ERROR: (2868) Failure opening error file, File: /dev/full: No space left on device\n" +
             MISSING_FOLDER_ENTRIES},
        {"a folder that does not exist", "missing/error.ini",
         "ERROR: (2868) Failure opening error file, File: missing/error.ini: No such file or directory\n" +
             MISSING_FOLDER_ENTRIES},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> arguments = failing;
        arguments.insert(arguments.end(), {"-e", row.errorFile});
        const program_test::Outcome outcome = runWithStandardError(arguments, m_directory.path());
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.status, EXIT_CAPTURE_FILE);
        EXPECT_EQ(outcome.output, row.output);
        EXPECT_EQ(m_directory.names(), std::vector<std::string>{"stdout.err"});
        EXPECT_EQ(program_test::PrivateMounts::deviceEntries(), m_devices);
    }
}

// A folder the capture cannot be made in is named with the system's reason;
// no discovery runs, and the run ends with the status of that failure, not
// with that of a machine without controllers.
TEST_F(CaptureOntoSpecialFilesTest, AFolderTheCaptureCannotBeMadeInIsNamedWithItsReason)
{
    ASSERT_EQ(::mkdir(m_directory.file("read-only").c_str(), 0755), 0);
    ASSERT_TRUE(m_mounts.readOnlyFolder(m_directory.file("read-only"))) << m_mounts.failure();
    struct Row {
        const char* name;
        const char* reason;
    };
    const Row rows[] = {
        {"missing/out.ini", "No such file or directory"},
        {"read-only/out.xml", "Read-only file system"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const program_test::Outcome outcome = program_test::runProgram({"-c", row.name}, m_directory.path());
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.status, EXIT_CAPTURE_FILE);
        EXPECT_EQ(readFile(m_directory.file("error.ini")),
                  std::string("ERROR: (2866) Failure opening capture file, File name: ") + row.name + ": " +
                      row.reason + "\n");
        EXPECT_EQ(m_directory.names(), (std::vector<std::string>{"error.ini", "read-only"}));
    }
}

// A name that leads to a regular file through links that root made keeps the
// links: the file they lead to is replaced, and like any replaced capture or
// error file it keeps its mode and owner (a capture holds the machine's layout).
TEST_F(CaptureFileTest, ALinkToAFileKeepsTheLinkAndTheFileKeepsItsModeAndOwner)
{
    if (const std::string why = program_test::whyNobodyIsOutOfReach(); !why.empty())
        GTEST_SKIP() << why;
    useFixture("discovery_local.json");
    const std::string golden = readFile(goldenPath("capture_local_controllers.ini"));
    TemporaryDirectory directory;
    ASSERT_EQ(::mkdir(directory.file("saved").c_str(), 0755), 0);
    struct Link {
        const char* name;
        std::string target;
    };
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<Link> links;
        const char* file;  // the regular file written
        mode_t mode;
        std::string expected;
    };
    const Row rows[] = {
        {"a file", {"-c", "kept.ini"}, {}, "kept.ini", 0640, golden},
        {"a link into a folder", {"-c", "capture.ini"}, {{"capture.ini", "saved/kept.ini"}}, "saved/kept.ini", 0600,
         golden},
        {"links to links",
         {"-c", "first.ini"},
         {{"first.ini", "second.ini"}, {"second.ini", directory.file("saved/kept.ini")}},
         "saved/kept.ini",
         0604,
         golden},
        {"an error file",
         {"-c", "missing/out.ini", "-e", "run.err"},
         {{"run.err", "saved/run.err"}},
         "saved/run.err",
         0620,
         MISSING_FOLDER_ENTRIES},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = directory.file(row.file);
        writeFile(file, "; an earlier file\n");
        ASSERT_EQ(::chmod(file.c_str(), row.mode), 0);
        ASSERT_EQ(::chown(file.c_str(), program_test::NOBODY_USER, program_test::NOBODY_GROUP), 0);
        for (const Link& link : row.links)
            ASSERT_EQ(::symlink(link.target.c_str(), directory.file(link.name).c_str()), 0);

        const program_test::Outcome outcome = program_test::runProgram(row.arguments, directory.path());
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.status, row.expected == golden ? 0 : EXIT_CAPTURE_FILE);
        EXPECT_EQ(maskDate(readFile(file)), row.expected);
        struct stat status {};
        ASSERT_EQ(::lstat(file.c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_mode & 07777, row.mode);
        EXPECT_EQ(status.st_uid, program_test::NOBODY_USER);
        EXPECT_EQ(status.st_gid, program_test::NOBODY_GROUP);
        std::vector<std::string> names = {"saved"};
        for (const Link& link : row.links) {
            std::error_code ignored;
            EXPECT_EQ(std::filesystem::read_symlink(directory.file(link.name), ignored), link.target) << link.name;
            names.push_back(link.name);
        }
        if (row.links.empty())
            names.push_back(row.file);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(directory.names(), names);

        for (const Link& link : row.links)
            ::unlink(directory.file(link.name).c_str());
        ::unlink(file.c_str());
    }
}

#endif

}  // namespace

}  // namespace capture_file_test
