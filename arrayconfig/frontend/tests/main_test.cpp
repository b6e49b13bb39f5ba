// The program as a user runs it: arguments and files in, error file, output and exit
// status out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "frontend/app_lock.h"
#include "testing/program_process.h"

namespace main_test {

namespace {

using namespace program_test;

const std::string USAGE =
    "usage: ( [-c filename] | [ -i filename] ) [-e filename ] [-internal | -external] [ -reset ]\n"
    "\t-c \tCaptures configuration to filename. Default output file is zrqoutput.ini\n"
    "\t-i \tCreates configuration from filename. Default input file is zrqinput.ini\n"
    "\t-e \tSets the error filename. Default error file is error.ini\n"
    "\t-internal \tRestricts operations to internal controllers\n"
    "\t-external \tRestricts operations to external controllers\n"
    "\t-reset \tResets the controller configuration before applying a new one. Used with -i option\n";

const std::string LINE_2821 = "ERROR: (2821) No controllers detected\n";
const std::string LINE_3026 = "ERROR: (3026) You need to have administrator rights to continue.\n";
const std::string LINE_3027 =
    "ERROR: (3027) Another instance of ZRQ is already running (possibly a service). Please terminate the ZRQ "
    "application before running the ZRQ scripting. \n";

// Exit statuses: the low byte of the last error code.
constexpr int STATUS_2821 = 2821 % 256;
constexpr int STATUS_2817 = 2817 % 256;
constexpr int STATUS_2866 = 2866 % 256;
constexpr int STATUS_2867 = 2867 % 256;
constexpr int STATUS_3026 = 3026 % 256;
constexpr int STATUS_3027 = 3027 % 256;

const char* const TIMER_SUMMARY_WITH_ERRORS = "Completed with errors\n";

// These tests start the real program, which takes the machine-wide lock; the build
// keeps them from running beside each other. Each starts and ends without the
// lock's name on the system.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "the program runs as root; these tests need to be root to start it";
        ::sem_unlink(APP_LOCK_NAME);
    }
    void TearDown() override { ::sem_unlink(APP_LOCK_NAME); }

    TemporaryDirectory m_directory;
};

TEST_F(ProgramTest, RefusedCommandLinesShowTheUsageAndTakeOneCharacter)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"NoArguments", {}},
        {"InputAndCapture", {"-c", "out.ini", "-i", "in.ini"}},
        {"NeitherInputNorCapture", {"-e", "my.err"}},
        {"InternalAndExternal", {"-c", "out.ini", "-internal", "-external"}},
        {"UnknownOption", {"-c", "out.ini", "-verbose"}},
        {"DashWordAfterInput", {"-i", "-x"}},
        {"EmptyArgumentAfterInput", {"-i", ""}},
    };
    writeFile(m_directory.file("in.ini"), "Action= Configure\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramProcess program(c.arguments, m_directory.path());
        program.writeInput("xyz");
        const Outcome outcome = program.finish();
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.output, USAGE);
        EXPECT_EQ(program.unreadInput(), "yz");
        EXPECT_EQ(m_directory.names(), std::vector<std::string>{"in.ini"});
        EXPECT_FALSE(semaphoreExists(APP_LOCK_NAME));
    }
}

TEST_F(ProgramTest, MissingInputFileIsReportedInTheDefaultErrorFile)
{
    const Outcome outcome = runProgram({"-i", "missing.ini", "-e", "other.err"}, m_directory.path());
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, STATUS_2867);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(readFile(m_directory.file("error.ini")),
              "ERROR: (2867) Failure opening input file, File: missing.ini\n");
    EXPECT_EQ(m_directory.names(), std::vector<std::string>{"error.ini"});
}

// Why nobody cannot start the program at path; empty when it can. Asked of
// nobody itself, in a child that becomes it.
std::string whyNobodyCannotStart(const std::string& path)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY_GROUP) != 0 || ::setuid(NOBODY_USER) != 0)
            ::_exit(2);
        ::_exit(::access(path.c_str(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return "";
    return "nobody cannot start a program in " + std::filesystem::path(path).parent_path().string() +
           " (a file system mounted without execution?)";
}

// The build's program lies wherever the clone does, which may be a folder
// nobody cannot enter (a home folder of mode 0700): it runs from a copy in a
// folder of its own that nobody can reach.
TEST_F(ProgramTest, UserOtherThanRootIsRefusedWithoutTouchingTheLock)
{
    if (const std::string why = whyNobodyIsOutOfReach(); !why.empty())
        GTEST_SKIP() << why;
    const TemporaryDirectory programFolder;
    ASSERT_EQ(::chmod(programFolder.path().c_str(), 0755), 0);
    const std::string program = programFolder.file("vxwzrqscripting");
    std::error_code copyError;
    ASSERT_TRUE(std::filesystem::copy_file(PROGRAM_PATH, program, copyError)) << copyError.message();
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    if (const std::string why = whyNobodyCannotStart(program); !why.empty())
        GTEST_SKIP() << why;
    m_directory.openToEverybody();
    const Outcome outcome = runProgram({"-c", "out.ini", "-e", "my.err"}, m_directory.path(), "", true, program);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, STATUS_3026);
    EXPECT_EQ(readFile(m_directory.file("my.err")), LINE_3026);
    EXPECT_EQ(m_directory.names(), std::vector<std::string>{"my.err"});
    EXPECT_FALSE(semaphoreExists(APP_LOCK_NAME));
}

TEST_F(ProgramTest, CaptureFindingNoControllersKeepsTheEarlierCapture)
{
    writeFile(m_directory.file("out.ini"), "; earlier capture\n");
    // Options are matched whatever their case.
    const Outcome outcome = runProgram({"-C", "out.ini"}, m_directory.path());
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, STATUS_2821);
    EXPECT_EQ(readFile(m_directory.file("error.ini")), LINE_2821);
    EXPECT_EQ(readFile(m_directory.file("out.ini")), "; earlier capture\n");
    EXPECT_EQ(m_directory.names(), (std::vector<std::string>{"error.ini", "out.ini"}));
    EXPECT_FALSE(semaphoreExists(APP_LOCK_NAME));
}

// No discovery runs: the run ends with the status of the capture file's
// failure, not with that of a machine without controllers.
TEST_F(ProgramTest, CaptureFileInAMissingDirectoryEndsTheRunWithItsOwnStatus)
{
    const Outcome outcome = runProgram({"-c", "missing/out.xml"}, m_directory.path());
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, STATUS_2866);
    EXPECT_EQ(readFile(m_directory.file("error.ini")),
              "ERROR: (2866) Failure opening capture file, File name: missing/out.xml: No such file or directory\n");
}

TEST_F(ProgramTest, ResetWithCaptureIsRefusedAndReleasesTheLock)
{
    const Outcome outcome = runProgram({"-c", "out.ini", "-reset", "-e", "run.err"}, m_directory.path());
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, STATUS_2817);
    EXPECT_EQ(readFile(m_directory.file("run.err")),
              "ERROR: (2817) Invalid Action, -reset cannot be combined with a Capture\n");
    EXPECT_EQ(m_directory.names(), std::vector<std::string>{"run.err"});
    EXPECT_FALSE(semaphoreExists(APP_LOCK_NAME));
}

TEST_F(ProgramTest, InputRunFindingNoControllersCreatesNoOtherFile)
{
    writeFile(m_directory.file("zrqinput.ini"), "Action= Configure\nMethod= Custom\n");
    const Outcome outcome = runProgram({"-i"}, m_directory.path());
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, STATUS_2821);
    EXPECT_EQ(readFile(m_directory.file("error.ini")), LINE_2821);
    EXPECT_EQ(m_directory.names(), (std::vector<std::string>{"error.ini", "zrqinput.ini"}));
}

// The error file would be written over the script (or the capture) it names
// under any of its names: the run is refused before anything is written, and
// the entry goes to standard error, where the run is watched (the errors were
// asked for in the file refused, not in error.ini), and to error.ini unless
// error.ini is that file too.
TEST_F(ProgramTest, AnErrorFileThatIsTheScriptOrTheCaptureIsRefusedAndTheFileKept)
{
    // The script's own error (an unknown keyword) would fill the error file.
    const std::string script = "Action= Configure\nMethod= Custom\nBogus= 1\n";
    const std::string capture = "; earlier capture\n";
    const std::string sameScript = "ERROR: (2868) Failure opening error file, File: ";
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        std::string refusal;  // on standard error, and in error.ini unless it is the script
        bool errorFileIsTheScript = false;
    };
    // Nothing is added or taken away.
    const std::vector<std::string> files = {"capture.ini", "error.ini", "hard.ini", "link.ini", "s.ini"};
    const Row rows[] = {
        {"the same name", {"-i", "s.ini", "-e", "s.ini"}, sameScript + "s.ini: the same file as the input script s.ini\n"},
        {"another spelling", {"-i", "s.ini", "-e", "./s.ini"},
         sameScript + "./s.ini: the same file as the input script s.ini\n"},
        {"a symbolic link", {"-i", "s.ini", "-e", "link.ini"},
         sameScript + "link.ini: the same file as the input script s.ini\n"},
        {"a hard link", {"-i", "hard.ini", "-e", "s.ini"},
         sameScript + "s.ini: the same file as the input script hard.ini\n"},
        {"the default error file as the script", {"-i", "./error.ini"},
         sameScript + "error.ini: the same file as the input script ./error.ini\n", true},
        {"an earlier capture", {"-c", "capture.ini", "-e", "./capture.ini"},
         sameScript + "./capture.ini: the same file as the capture file capture.ini\n"},
        {"a capture yet to be made", {"-c", "new.ini", "-e", "../run/new.ini"},
         sameScript + "../run/new.ini: the same file as the capture file new.ini\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The run's folder, made afresh for each row; its standard error is
        // kept beside it.
        const std::string folder = m_directory.file("run");
        std::filesystem::remove_all(folder);
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        writeFile(folder + "/s.ini", script);
        writeFile(folder + "/error.ini", script);
        writeFile(folder + "/capture.ini", capture);
        ASSERT_EQ(::symlink("s.ini", (folder + "/link.ini").c_str()), 0);
        ASSERT_EQ(::link((folder + "/s.ini").c_str(), (folder + "/hard.ini").c_str()), 0);
        std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" 2>../stderr.txt", PROGRAM_PATH};
        shell.insert(shell.end(), row.arguments.begin(), row.arguments.end());
        const Outcome outcome = runProgram(shell, folder, "", false, "/bin/sh");
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.status, 2868 & 0xFF);
        EXPECT_EQ(outcome.output, "");
        EXPECT_EQ(readFile(folder + "/s.ini"), script);
        EXPECT_EQ(readFile(folder + "/capture.ini"), capture);
        EXPECT_EQ(readFile(folder + "/error.ini"), row.errorFileIsTheScript ? script : row.refusal);
        EXPECT_EQ(readFile(m_directory.file("stderr.txt")), row.refusal);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, files);
        EXPECT_FALSE(semaphoreExists(APP_LOCK_NAME));
    }
}

TEST_F(ProgramTest, ErrorFileThatIsALinkSomebodyElsePlantedIsReplacedNotFollowed)
{
    if (const std::string why = whyNobodyIsOutOfReach(); !why.empty())
        GTEST_SKIP() << why;
    const std::string victim = m_directory.file("victim");
    writeFile(victim, "precious\n");
    ASSERT_EQ(::symlink(victim.c_str(), m_directory.file("error.ini").c_str()), 0);
    ASSERT_EQ(::lchown(m_directory.file("error.ini").c_str(), NOBODY_USER, NOBODY_GROUP), 0);
    const Outcome outcome = runProgram({"-c", "out.ini"}, m_directory.path());
    EXPECT_EQ(outcome.status, STATUS_2821);
    EXPECT_EQ(readFile(victim), "precious\n");
    struct stat status {};
    ASSERT_EQ(::lstat(m_directory.file("error.ini").c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(readFile(m_directory.file("error.ini")), LINE_2821);
}

TEST_F(ProgramTest, LockHeldByAnotherProcessIsReported)
{
    Common::Synchronization::GlobalLock holder(APP_LOCK_NAME);
    ASSERT_TRUE(holder.create(true));
    const Outcome outcome = runProgram({"-c", "out.ini", "-e", "run.err"}, m_directory.path());
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, STATUS_3027);
    EXPECT_EQ(readFile(m_directory.file("run.err")), LINE_3027);
    EXPECT_EQ(m_directory.names(), std::vector<std::string>{"run.err"});
    // The holder's semaphore is not touched.
    EXPECT_TRUE(semaphoreExists(APP_LOCK_NAME));
    holder.destroy(false);
}

// A capture with "-timer" waits for a line at its end while it holds the lock: the
// test reads its summary and so knows the lock is taken.
TEST_F(ProgramTest, TimedRunHoldsTheLockUntilTheUserAnswers)
{
    ProgramProcess first({"-c", "out.ini", "-timer"}, m_directory.path());
    ASSERT_TRUE(first.readOutputUntil(TIMER_SUMMARY_WITH_ERRORS));
    EXPECT_TRUE(semaphoreExists(APP_LOCK_NAME));

    TemporaryDirectory secondDirectory;
    const Outcome second = runProgram({"-c", "out.ini"}, secondDirectory.path());
    EXPECT_EQ(second.status, STATUS_3027);
    EXPECT_EQ(readFile(secondDirectory.file("error.ini")), LINE_3027);
    EXPECT_TRUE(semaphoreExists(APP_LOCK_NAME));

    // Nothing reaches the error file before the end.
    EXPECT_FALSE(fileExists(m_directory.file("error.ini")));
    first.writeInput("any text at all\n");
    const Outcome outcome = first.finish();
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, STATUS_2821);
    EXPECT_TRUE(std::regex_match(outcome.output,
                                 std::regex("Configuration completed in [0-9]+ seconds\nCompleted with errors\n")))
        << outcome.output;
    EXPECT_EQ(readFile(m_directory.file("error.ini")), LINE_2821);
    EXPECT_FALSE(semaphoreExists(APP_LOCK_NAME));
}

TEST_F(ProgramTest, LockLeftBehindOrMadeByAnotherUserDoesNotBlockTheProgram)
{
    if (const std::string why = whyNobodyIsOutOfReach(); !why.empty())
        GTEST_SKIP() << why;
    struct Case {
        const char* name;
        bool unprivilegedCreator;
    };
    const Case cases[] = {{"LeftByADeadInstance", false}, {"MadeByAnotherUser", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t creator = ::fork();
        if (creator == 0) {
            if (c.unprivilegedCreator && (::setgid(NOBODY_GROUP) != 0 || ::setuid(NOBODY_USER) != 0))
                ::_exit(1);
            sem_t* semaphore = ::sem_open(APP_LOCK_NAME, O_CREAT | O_EXCL, 0644, 0);
            ::_exit(semaphore == SEM_FAILED ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(creator, &status, 0), creator);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_TRUE(semaphoreExists(APP_LOCK_NAME));

        TemporaryDirectory directory;
        const Outcome outcome = runProgram({"-c", "out.ini"}, directory.path());
        EXPECT_EQ(outcome.status, STATUS_2821);
        EXPECT_EQ(readFile(directory.file("error.ini")), LINE_2821);
        EXPECT_FALSE(semaphoreExists(APP_LOCK_NAME));
    }
}

TEST_F(ProgramTest, InstanceKilledOutrightDoesNotBlockTheNextRun)
{
    {
        ProgramProcess killed({"-c", "out.ini", "-timer"}, m_directory.path());
        ASSERT_TRUE(killed.readOutputUntil(TIMER_SUMMARY_WITH_ERRORS));
        ::kill(killed.pid(), SIGKILL);
        const Outcome outcome = killed.finish();
        EXPECT_EQ(outcome.signal, SIGKILL);
    }
    EXPECT_TRUE(semaphoreExists(APP_LOCK_NAME));
    TemporaryDirectory next;
    const Outcome outcome = runProgram({"-c", "out.ini"}, next.path());
    EXPECT_EQ(outcome.status, STATUS_2821);
    EXPECT_EQ(readFile(next.file("error.ini")), LINE_2821);
    EXPECT_FALSE(semaphoreExists(APP_LOCK_NAME));
}

TEST_F(ProgramTest, HandledSignalReleasesTheLockAndWritesNoErrorFile)
{
    struct Case {
        const char* name;
        int signal;
        bool exits;  // exits with the signal's number; else ends by the signal itself
    };
    const Case cases[] = {
        {"Terminate", SIGTERM, true}, {"Interrupt", SIGINT, true}, {"HangUp", SIGHUP, true},
        {"User1", SIGUSR1, true},     {"Crash", SIGSEGV, false},   {"Abort", SIGABRT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory directory;
        ProgramProcess program({"-c", "out.ini", "-timer"}, directory.path());
        ASSERT_TRUE(program.readOutputUntil(TIMER_SUMMARY_WITH_ERRORS));
        ASSERT_TRUE(semaphoreExists(APP_LOCK_NAME));
        ::kill(program.pid(), c.signal);
        const Outcome outcome = program.finish();
        if (c.exits) {
            EXPECT_TRUE(outcome.exited);
            EXPECT_EQ(outcome.status, c.signal);
        } else {
            EXPECT_FALSE(outcome.exited);
            EXPECT_EQ(outcome.signal, c.signal);
        }
        EXPECT_FALSE(semaphoreExists(APP_LOCK_NAME));
        EXPECT_EQ(directory.names(), std::vector<std::string>{});
    }
}

// The script reader blocks on a named pipe with no data: the run is stopped while it
// reads its script, holding the lock.
TEST_F(ProgramTest, TerminationWhileReadingTheScriptReleasesTheLock)
{
    const std::string script = m_directory.file("script.ini");
    ASSERT_EQ(::mkfifo(script.c_str(), 0600), 0);
    ProgramProcess program({"-i", "script.ini"}, m_directory.path());
    // Opening for writing succeeds once the program opens the pipe to read it.
    int writer = -1;
    ASSERT_TRUE(waitFor([&] {
        writer = ::open(script.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return writer >= 0;
    }));
    ASSERT_TRUE(waitFor([] { return semaphoreExists(APP_LOCK_NAME); }));
    ::kill(program.pid(), SIGTERM);
    const Outcome outcome = program.finish();
    ::close(writer);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, SIGTERM);
    EXPECT_FALSE(semaphoreExists(APP_LOCK_NAME));
    EXPECT_EQ(m_directory.names(), std::vector<std::string>{"script.ini"});
}

#ifdef KRNVXM_DIRECTORY
// Runs with the driver-library stand-in on the library path and its command log in
// the test's directory; the stand-in without a fixture is a machine without
// controllers. The environment the tests found is put back afterwards.
class ProgramWithStandInTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        for (const char* name : VARIABLES) {
            const char* value = std::getenv(name);
            m_saved.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
        for (const char* name : {"KRNVXM_FIXTURE", "KRNVXM_STATE", "KRNVXM_FAULTS", "KRNVXM_INIT_STATUS"})
            ::unsetenv(name);
        ::setenv("LD_LIBRARY_PATH", program_test::STAND_IN_DIRECTORY.c_str(), 1);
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
        ProgramTest::TearDown();
    }

    static constexpr const char* VARIABLES[] = {"LD_LIBRARY_PATH", "KRNVXM_LOG", "KRNVXM_FIXTURE", "KRNVXM_STATE",
                                                "KRNVXM_FAULTS", "KRNVXM_INIT_STATUS"};
    std::vector<std::optional<std::string>> m_saved;
    // Apart from the run's working directory, whose files the tests list.
    TemporaryDirectory m_log;
};

TEST_F(ProgramWithStandInTest, RunsOnAMachineWithoutControllersReportNoControllers)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        bool withScript;                 // in.ini holds a script the run could apply
        std::vector<std::string> files;  // the working directory afterwards
    };
    const Case cases[] = {
        {"Capture", {"-c", "out.ini"}, false, {"error.ini"}},
        {"Input", {"-i", "in.ini"}, true, {"error.ini", "in.ini"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory directory;
        if (c.withScript)
            writeFile(directory.file("in.ini"), "Action= Configure\nMethod= Custom\n");
        ::unlink(m_log.file("commands.log").c_str());

        const Outcome outcome = runProgram(c.arguments, directory.path());
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.status, STATUS_2821);
        EXPECT_EQ(readFile(directory.file("error.ini")), LINE_2821);
        EXPECT_EQ(directory.names(), c.files);
        EXPECT_FALSE(semaphoreExists(APP_LOCK_NAME));
        // The program found and initialised the library, and it answered success.
        const std::string log = readFile(m_log.file("commands.log"));
        EXPECT_TRUE(std::regex_search(log, std::regex("entry=init status=0x00000000\n"))) << log;
    }
}
#endif

}  // namespace

}  // namespace main_test
