// Compiled into every test program of the array tool (see cmake/TestPrograms.cmake).
// The program keeps its single-instance lock, and the stand-in and the device
// model their named semaphores, in /run and /dev/shm: a test that reached the
// machine's own would fail beside a real run of the program, or make a real run
// fail, and could leave names behind there. So a test process runs only in the
// mount namespace that cmake/private_mounts.sh made for it, with fresh, empty
// /run and /dev/shm, however it was started: started any other way (by hand,
// from a debugger, by another runner) it starts itself again through the
// wrapper, once; where no namespace can be made even then, or nothing can be
// mounted in it, every test skips and says why. The program then passes
// having run nothing: the test command's runners (tools/run_tests) fail such
// a run, and a plain ctest shows the skips.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace program_test::private_mounts_required {

// The wrapper gives the device of the /run it mounted. Only a process in its
// namespace, or in one that a test made below it (which starts with the same
// mounts), sees that file system on /run, and with it the wrapper's /dev/shm;
// a device number inherited from elsewhere is no longer mounted there, or
// names another file system than the machine's own /run.
bool inPrivateMounts()
{
    const char* made = std::getenv("PRIVATE_MOUNTS_RUN");
    if (made == nullptr || *made == '\0')
        return false;
    char* end = nullptr;
    const unsigned long long device = std::strtoull(made, &end, 10);
    struct stat status {};
    return *end == '\0' && ::stat("/run", &status) == 0 && status.st_dev == device;
}

// Replaces this process by the same program, with the same arguments, under
// the wrapper; returns only where that cannot be done.
void startAgainThroughTheWrapper()
{
    if (std::getenv("PRIVATE_MOUNTS_STARTED_AGAIN") != nullptr)
        return;
    char* program = ::realpath("/proc/self/exe", nullptr);
    if (program == nullptr)
        return;
    std::ifstream commandLine("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    for (std::string argument; std::getline(commandLine, argument, '\0');)
        arguments.push_back(argument);
    std::vector<char*> argv = {const_cast<char*>(PRIVATE_MOUNTS_WRAPPER), program};
    for (std::size_t index = 1; index < arguments.size(); ++index)
        argv.push_back(arguments[index].data());
    argv.push_back(nullptr);
    ::setenv("PRIVATE_MOUNTS_STARTED_AGAIN", "1", 1);
    ::execv(PRIVATE_MOUNTS_WRAPPER, argv.data());
    ::unsetenv("PRIVATE_MOUNTS_STARTED_AGAIN");
    std::free(program);
}

// Skips each test before its fixture's set-up and body run (only the
// fixture's constructor does). A skip in a global set-up would run no test and
// count every one as passed.
class SkipEveryTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        // The wrapper made the namespace and says why nothing could be mounted.
        const char* refused = std::getenv("PRIVATE_MOUNTS_REFUSED");
        if (refused != nullptr && *refused != '\0')
            GTEST_SKIP() << "a mount namespace of its own was made (cmake/private_mounts.sh), but no file system "
                            "can be mounted in it ("
                         << refused
                         << "), and a test must not reach the machine's own /run and /dev/shm: run the tests "
                            "where a process may mount a tmpfs in a mount namespace of its own";
        GTEST_SKIP() << "no mount namespace of its own can be made here (cmake/private_mounts.sh), and a test "
                        "must not reach the machine's own /run and /dev/shm: run the tests as root, or allow "
                        "unprivileged user namespaces";
    }
};

// Before any other initialisation of the program, so that nothing it sets up
// reaches the machine's own folders first.
bool isolated = false;
[[gnu::constructor(101)]] void requirePrivateMounts()
{
    isolated = inPrivateMounts();
    if (!isolated)
        startAgainThroughTheWrapper();
}

// GoogleTest takes listeners from the ordinary initialisation of the program
// on, as it takes the tests.
const bool skipping = !isolated && (::testing::UnitTest::GetInstance()->listeners().Append(new SkipEveryTest), true);

}  // namespace program_test::private_mounts_required
