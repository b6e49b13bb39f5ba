// The tmpfs folders of the swap tests, for a test program started by hand
// (outside the test command's wrapper): they lie in mounts of the program's
// own, never in the machine's /dev/shm, where a crash would leave them.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "kalvex/testing/child_process.h"
#include "kalvex/testing/mount_namespace.h"

namespace swap_private_folders_test {

namespace {

namespace fs = std::filesystem;

std::string modified(const fs::path& folder) {
    struct stat about {};
    if (::stat(folder.c_str(), &about) != 0) return "gone";
    return std::to_string(about.st_mtim.tv_sec) + "." + std::to_string(about.st_mtim.tv_nsec);
}

// This program, started by hand in a child with a fresh /dev/shm that stands
// for the machine's own, runs one test that makes its folders on tmpfs: the
// test passes, and that /dev/shm is neither written nor left holding
// anything. (The folders were made there, and a test that crashed left them.)
TEST(SwapTestFolders, StartedByHandLeaveTheMachinesDevShmAlone) {
    const auto child = kalvex_test::run_in_child("", []() -> std::string {
        std::string refused = kalvex_test::private_mounts();
        if (refused.empty() && ::mount("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID, "mode=1777") != 0) {
            refused = std::string("cannot mount a file system on /dev/shm: ") + std::strerror(errno);
        }
        if (!refused.empty()) return "cannot run: " + refused;
        const std::string before = modified("/dev/shm");
        ::unsetenv("PRIVATE_MOUNTS_RUN");
        ::unsetenv("PRIVATE_MOUNTS_STARTED_AGAIN");
        const std::string command = "'" + fs::canonical("/proc/self/exe").string() +
                                    "' --gtest_filter=SwapDescriptor.ValidityIoSizeAndPeak 2>&1";
        FILE* program = ::popen(command.c_str(), "r");
        if (program == nullptr) return "cannot run: cannot start the program";
        std::string shown;
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, program)) > 0;) shown.append(chunk, n);
        const int status = ::pclose(program);
        std::string result = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "passed\n" : "failed\n";
        result += shown.find("[  PASSED  ] 1 test.") != std::string::npos ? "ran its test\n" : "ran no test\n";
        result += modified("/dev/shm") == before ? "/dev/shm untouched\n" : "/dev/shm written\n";
        for (const auto& entry : fs::directory_iterator("/dev/shm")) {
            result += "left in /dev/shm: " + entry.path().filename().string() + "\n";
        }
        return result + "\n" + shown;
    });
    ASSERT_NE(child.result.rfind("cannot run: ", 0), 0u) << child.result;
    const std::string judged = child.result.substr(0, child.result.find("\n\n") + 1);
    EXPECT_EQ(judged, "passed\nran its test\n/dev/shm untouched\n") << child.result;
}

}  // namespace

}  // namespace swap_private_folders_test
