// The tmpfs folders of the swap tests, for a test program started by hand
// (outside the test command's wrapper): they lie in mounts of the program's
// own, never in the machine's /dev/shm, where a crash would leave them.
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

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

// Refuses this process and those it starts every mount but a change of
// propagation: a mount namespace can still be made (unshare makes its mounts
// private), and no file system can be mounted in it, as under a security
// profile that allows the one and refuses the other. The newer mount calls
// are refused too, so that no mount program goes round the refusal.
std::string refuse_mounts() {
    constexpr std::uint32_t propagation = MS_SHARED | MS_PRIVATE | MS_SLAVE | MS_UNBINDABLE;
    constexpr int refused_calls[] = {__NR_open_tree, __NR_move_mount, __NR_fsopen, __NR_fsmount, __NR_fspick};
    std::vector<sock_filter> filter = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    const std::size_t first_call = filter.size();
    for (const int call : refused_calls) {
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 0));
    }
    // mount(2): its flags, the fourth argument, in the low word on x86-64.
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_mount, 0, 0));
    filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[3])));
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, propagation, 0, 0));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)));
    // Every jump goes to one of the last two instructions.
    const std::size_t allow = filter.size() - 2;
    const std::size_t refuse = filter.size() - 1;
    const auto jump = [](std::size_t from, std::size_t to) { return static_cast<std::uint8_t>(to - from - 1); };
    for (std::size_t at = first_call; at < first_call + std::size(refused_calls); ++at) filter[at].jt = jump(at, refuse);
    const std::size_t mount_call = first_call + std::size(refused_calls);
    filter[mount_call].jf = jump(mount_call, allow);
    filter[mount_call + 2].jt = jump(mount_call + 2, allow);
    filter[mount_call + 2].jf = jump(mount_call + 2, refuse);
    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        return std::string("cannot refuse mounts: ") + std::strerror(errno);
    }
    return {};
}

struct HandStart {
    const char* name;
    bool mounts_refused;
    // What the run shows: its exit, each test's end, and the machine's /dev/shm.
    const char* judged;
};

void PrintTo(const HandStart& row, std::ostream* out) { *out << row.name; }

// How each test of the run ended, in the order given: passed, failed, or failed
// saying that nothing can be mounted (the text the private folder's refusal
// begins with).
std::string endings(const std::string& shown, const std::vector<std::string>& tests) {
    constexpr const char* why = "C++ exception with description \"a mount namespace of its own was made "
                                "(cmake/private_mounts.sh), but no file system can be mounted in it (";
    std::string ended;
    for (const std::string& test : tests) {
        const std::size_t from = shown.find("[ RUN      ] " + test + "\n");
        const std::size_t passed = shown.find("[       OK ] " + test + " (", from);
        const std::size_t failed = shown.find("[  FAILED  ] " + test + " (", from);
        ended += test + ": ";
        if (from == std::string::npos) {
            ended += "did not run\n";
        } else if (passed != std::string::npos) {
            ended += "passed\n";
        } else if (failed == std::string::npos) {
            ended += "did not end\n";
        } else {
            const bool said_why = shown.substr(from, failed - from).find(why) != std::string::npos;
            ended += said_why ? "failed, saying nothing can be mounted\n" : "failed\n";
        }
    }
    return ended;
}

class SwapTestFolders : public ::testing::TestWithParam<HandStart> {};

// This program, started by hand in a child with a fresh /dev/shm that stands
// for the machine's own, runs a test that makes its folders on tmpfs and one
// that makes none. Where the wrapper can mount, both pass, and that /dev/shm
// is neither written nor left holding anything. (The folders were made there,
// and a test that crashed left them.) Where nothing can be mounted, the first
// fails saying so, the second still runs and passes (rather than the program
// stopping at the wrapper's mount error), and that /dev/shm is still
// untouched. The child runs inside the test run's own namespace: the options
// that found the namespace outside (a user's subordinate ids, mapped once)
// must not be asked for again in there.
TEST_P(SwapTestFolders, StartedByHandLeaveTheMachinesDevShmAlone) {
    const std::vector<std::string> tests = {"SwapDescriptor.ValidityIoSizeAndPeak",
                                            "SwapDescriptor.FilesNeedAReadyDescriptorAndSayWhy"};
    const bool mounts_refused = GetParam().mounts_refused;
    const auto child = kalvex_test::run_in_child("", [&]() -> std::string {
        std::string refused = kalvex_test::private_mounts();
        if (refused.empty() && ::mount("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID, "mode=1777") != 0) {
            refused = std::string("cannot mount a file system on /dev/shm: ") + std::strerror(errno);
        }
        if (refused.empty() && mounts_refused) refused = refuse_mounts();
        if (!refused.empty()) return "cannot run: " + refused;
        const std::string before = modified("/dev/shm");
        ::unsetenv("PRIVATE_MOUNTS_RUN");
        ::unsetenv("PRIVATE_MOUNTS_STARTED_AGAIN");
        const std::string command = "'" + fs::canonical("/proc/self/exe").string() + "' --gtest_filter=" +
                                    tests[0] + ":" + tests[1] + " 2>&1";
        FILE* program = ::popen(command.c_str(), "r");
        if (program == nullptr) return "cannot run: cannot start the program";
        std::string shown;
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, program)) > 0;) shown.append(chunk, n);
        const int status = ::pclose(program);
        std::string result = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "passed\n" : "failed\n";
        result += endings(shown, tests);
        result += modified("/dev/shm") == before ? "/dev/shm untouched\n" : "/dev/shm written\n";
        for (const auto& entry : fs::directory_iterator("/dev/shm")) {
            result += "left in /dev/shm: " + entry.path().filename().string() + "\n";
        }
        return result + "\n" + shown;
    });
    ASSERT_NE(child.result.rfind("cannot run: ", 0), 0u) << child.result;
    const std::string judged = child.result.substr(0, child.result.find("\n\n") + 1);
    EXPECT_EQ(judged, GetParam().judged) << child.result;
}

INSTANTIATE_TEST_SUITE_P(
    Mounts, SwapTestFolders,
    ::testing::Values(HandStart{"Allowed", false,
                                "passed\n"
                                "SwapDescriptor.ValidityIoSizeAndPeak: passed\n"
                                "SwapDescriptor.FilesNeedAReadyDescriptorAndSayWhy: passed\n"
                                "/dev/shm untouched\n"},
                      HandStart{"Refused", true,
                                "failed\n"
                                "SwapDescriptor.ValidityIoSizeAndPeak: failed, saying nothing can be mounted\n"
                                "SwapDescriptor.FilesNeedAReadyDescriptorAndSayWhy: passed\n"
                                "/dev/shm untouched\n"}),
    [](const ::testing::TestParamInfo<HandStart>& row) { return std::string(row.param.name); });

}  // namespace

}  // namespace swap_private_folders_test
