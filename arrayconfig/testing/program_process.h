// Runs the built program as a separate process, the way a user starts it: in a
// working directory of its own, with its standard input and output on pipes that the
// test holds, as root or as the unprivileged user nobody.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <semaphore.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace program_test {

// A folder named by the environment variable, or the build's own one. The
// end-to-end tests run the program this build made unless
// VXWZRQ_TEST_PROGRAM_DIR names another folder holding a vxwzrqscripting (the
// optimised build's, which is what users run), and load the stand-in of
// VXWZRQ_TEST_STAND_IN_DIR in place of this build's: a program built without
// the sanitizers cannot load a sanitized library.
inline std::string folderFromEnvironment(const char* variable, const char* buildFolder)
{
    const char* folder = std::getenv(variable);
    return folder != nullptr && *folder != '\0' ? std::string(folder) : std::string(buildFolder);
}

inline const std::string PROGRAM_PATH =
    folderFromEnvironment("VXWZRQ_TEST_PROGRAM_DIR", VXWZRQ_BIN_DIR) + "/vxwzrqscripting";
#ifdef KRNVXM_DIRECTORY
inline const std::string STAND_IN_DIRECTORY = folderFromEnvironment("VXWZRQ_TEST_STAND_IN_DIR", KRNVXM_DIRECTORY);
#endif
// The test build: the same program, which also enables the operations that the
// shipped one registers but never enables.
inline const std::string TEST_BUILD_PATH = std::string(VXWZRQ_TEST_BUILD_DIR) + "/vxwzrqscripting";

// The conventional unprivileged user and group.
constexpr uid_t NOBODY_USER = 65534;
constexpr gid_t NOBODY_GROUP = 65534;

// Why this process cannot hand a file to nobody or run a child as nobody; empty
// when it can. Root can, unless it is root of a user namespace that maps no
// other user (a user who is not root, without subordinate ids: see
// cmake/private_mounts.sh).
inline std::string whyNobodyIsOutOfReach()
{
    if (::geteuid() != 0)
        return "handing a file to another user, or becoming one, takes root";
    const auto maps = [](const char* file, unsigned long id) {
        std::ifstream map(file);
        unsigned long inside = 0, outside = 0, count = 0;
        while (map >> inside >> outside >> count)
            if (id >= inside && id - inside < count)
                return true;
        return false;
    };
    std::ifstream groupsFile("/proc/self/setgroups");
    std::string groups = "allow";
    if (groupsFile)
        groupsFile >> groups;
    if (!maps("/proc/self/uid_map", NOBODY_USER) || !maps("/proc/self/gid_map", NOBODY_GROUP) || groups != "allow")
        return "this user namespace maps no user but root (the user has no subordinate ids here)";
    return "";
}

// How long a test waits for the program to reach a state before it gives up; a
// guard against a hang, not a measure of speed.
constexpr std::chrono::seconds STATE_DEADLINE{60};
constexpr std::chrono::milliseconds POLL_INTERVAL{5};

struct Outcome {
    bool exited = false;  // ended by exit, with status; else killed by signal
    int status = -1;
    int signal = 0;
    std::string output;  // everything written to standard output
};

// Where a program process keeps its single-instance lock: in the test's own
// /run and /dev/shm, one run at a time, or in fresh ones of its own, beside
// other runs.
enum class LockFolders { Shared, OwnForThisRun };

class ProgramProcess {
public:
    ProgramProcess(const std::vector<std::string>& arguments, const std::string& directory, bool unprivileged = false,
                   const std::string& program = PROGRAM_PATH, LockFolders lockFolders = LockFolders::Shared)
    {
        int input[2];
        int output[2];
        if (::pipe(input) != 0 || ::pipe(output) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0)
            runChild(program, arguments, directory, unprivileged, lockFolders, input, output);
        // The read end of the input stays open here too, so that unreadInput can
        // tell how much the program took.
        m_inputRead = input[0];
        m_inputWrite = input[1];
        ::close(output[1]);
        m_outputRead = output[0];
    }

    ~ProgramProcess()
    {
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        closeDescriptor(m_inputRead);
        closeDescriptor(m_inputWrite);
        closeDescriptor(m_outputRead);
    }

    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    pid_t pid() const { return m_pid; }
    bool started() const { return m_pid > 0; }

    void writeInput(const std::string& text)
    {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t count = ::write(m_inputWrite, text.data() + done, text.size() - done);
            if (count <= 0)
                return;
            done += static_cast<std::size_t>(count);
        }
    }

    // Reads standard output until it holds text or ends; true when text was seen.
    bool readOutputUntil(const std::string& text)
    {
        while (m_output.find(text) == std::string::npos) {
            if (!readSomeOutput())
                return false;
        }
        return true;
    }

    // Ends the input, reads the output to its end and waits for the process.
    Outcome finish()
    {
        closeDescriptor(m_inputWrite);
        while (readSomeOutput()) {
        }
        Outcome outcome;
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_reaped = true;
        outcome.exited = WIFEXITED(status);
        outcome.status = outcome.exited ? WEXITSTATUS(status) : -1;
        outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        outcome.output = m_output;
        return outcome;
    }

    // After finish: what the program left unread of its input.
    std::string unreadInput()
    {
        closeDescriptor(m_inputWrite);
        std::string rest;
        char buffer[256];
        ssize_t count = 0;
        while ((count = ::read(m_inputRead, buffer, sizeof buffer)) > 0)
            rest.append(buffer, static_cast<std::size_t>(count));
        return rest;
    }

private:
    [[noreturn]] static void runChild(const std::string& program, const std::vector<std::string>& arguments,
                                      const std::string& directory, bool unprivileged, LockFolders lockFolders,
                                      const int input[2], const int output[2])
    {
        ::dup2(input[0], STDIN_FILENO);
        ::dup2(output[1], STDOUT_FILENO);
        ::close(input[0]);
        ::close(input[1]);
        ::close(output[0]);
        ::close(output[1]);
        if (lockFolders == LockFolders::OwnForThisRun && !ownLockFolders())
            ::_exit(124);
        // A crash signal must not leave core files behind.
        const struct rlimit noCore = {0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        if (::chdir(directory.c_str()) != 0)
            ::_exit(127);
        if (unprivileged &&
            (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY_GROUP) != 0 || ::setuid(NOBODY_USER) != 0))
            ::_exit(126);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(125);
    }

    // The program keeps its single-instance lock in /run and /dev/shm: a run
    // beside others gets fresh, empty ones in a mount namespace of its own,
    // below the test's, which ends with the run. It holds no end of another
    // run's pipes either: an earlier run would not see its input end while a
    // later one held the pipe open.
    static bool ownLockFolders()
    {
        ::close_range(STDERR_FILENO + 1, ~0U, 0);
        return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID, nullptr) == 0 &&
               ::mount("tmpfs", "/run", "tmpfs", MS_NOSUID, "mode=755") == 0;
    }

    bool readSomeOutput()
    {
        if (m_outputRead < 0)
            return false;
        char buffer[256];
        ssize_t count = 0;
        while ((count = ::read(m_outputRead, buffer, sizeof buffer)) < 0 && errno == EINTR) {
        }
        if (count <= 0) {
            closeDescriptor(m_outputRead);
            return false;
        }
        m_output.append(buffer, static_cast<std::size_t>(count));
        return true;
    }

    static void closeDescriptor(int& descriptor)
    {
        if (descriptor >= 0)
            ::close(descriptor);
        descriptor = -1;
    }

    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_inputRead = -1;
    int m_inputWrite = -1;
    int m_outputRead = -1;
    std::string m_output;
};

// Runs the program to its end with the given input.
inline Outcome runProgram(const std::vector<std::string>& arguments, const std::string& directory,
                          const std::string& input = "", bool unprivileged = false,
                          const std::string& program = PROGRAM_PATH)
{
    ProgramProcess process(arguments, directory, unprivileged, program);
    process.writeInput(input);
    return process.finish();
}

// A fresh directory, removed with everything in it at the end of the test.
class TemporaryDirectory {
public:
    TemporaryDirectory()
    {
        char pattern[] = "/tmp/vxwzrq-frontend-XXXXXX";
        if (::mkdtemp(pattern) != nullptr)
            m_path = pattern;
    }
    ~TemporaryDirectory()
    {
        if (!m_path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_path, ignored);
        }
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

    // Lets the unprivileged user write here too.
    void openToEverybody() const { ::chmod(m_path.c_str(), 0777); }

    // The names in the directory, sorted.
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            result.push_back(entry.path().filename().string());
        std::sort(result.begin(), result.end());
        return result;
    }

private:
    std::string m_path;
};

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

inline bool fileExists(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

inline bool semaphoreExists(const char* name)
{
    sem_t* semaphore = ::sem_open(name, 0);
    if (semaphore == SEM_FAILED)
        return false;
    ::sem_close(semaphore);
    return true;
}

// Waits until condition holds; false when the deadline passed first.
template <class Condition>
bool waitFor(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + STATE_DEADLINE;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    return true;
}

}  // namespace program_test
