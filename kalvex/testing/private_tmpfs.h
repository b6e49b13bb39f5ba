// The tmpfs the tests make their swap and working folders on: the /dev/shm of
// the mount namespace that cmake/private_mounts.sh makes for a test program,
// fresh and empty, which ends with the program's last process. Nothing made
// there outlives the program, a crash included, and the machine's own
// /dev/shm never sees it. A test program that holds this header and was
// started any other way (by hand, from a debugger) starts itself again
// through the wrapper, once, before anything else of it runs; where no
// namespace can be made even then, or nothing can be mounted in it, every
// test that asks for the folder fails, saying why, and the others run as they
// are.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace kalvex_test {

// The wrapper gives the device of the /run it mounted: only a process in its
// namespace, or in one made below it, sees that file system on /run, and the
// wrapper's /dev/shm with it.
inline bool in_private_mounts() {
    const char* made = std::getenv("PRIVATE_MOUNTS_RUN");
    if (made == nullptr || *made == '\0') return false;
    char* end = nullptr;
    const unsigned long long device = std::strtoull(made, &end, 10);
    struct stat run {};
    return *end == '\0' && ::stat("/run", &run) == 0 && run.st_dev == device;
}

// Replaces the process by the same program with the same arguments under the
// wrapper; returns where it cannot, or where this start is already the
// second.
[[gnu::constructor(101)]] inline void start_in_private_mounts() {
    static bool tried = false;
    if (tried || in_private_mounts() || std::getenv("PRIVATE_MOUNTS_STARTED_AGAIN") != nullptr) return;
    tried = true;
    std::ifstream command_line("/proc/self/cmdline", std::ios::binary);
    const std::string words{std::istreambuf_iterator<char>(command_line), std::istreambuf_iterator<char>()};
    std::vector<std::string> arguments = {KALVEX_PRIVATE_MOUNTS_WRAPPER, "/proc/self/exe"};
    // The program itself, then its arguments, each ended by a NUL.
    for (std::size_t from = words.find('\0'); from != std::string::npos && from + 1 < words.size();) {
        const std::size_t end = words.find('\0', from + 1);
        arguments.push_back(words.substr(from + 1, end - from - 1));
        from = end;
    }
    std::error_code unknown;
    arguments[1] = std::filesystem::canonical("/proc/self/exe", unknown).string();
    if (unknown) return;
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::setenv("PRIVATE_MOUNTS_STARTED_AGAIN", "1", 1);
    ::execv(KALVEX_PRIVATE_MOUNTS_WRAPPER, argv.data());
    ::unsetenv("PRIVATE_MOUNTS_STARTED_AGAIN");
}

// The private /dev/shm; throws, saying why, where the program runs without
// it (a test fails at that point, before it makes anything).
inline std::filesystem::path private_tmpfs() {
    if (in_private_mounts()) return "/dev/shm";
    // The wrapper made the namespace and says why nothing could be mounted.
    if (const char* refused = std::getenv("PRIVATE_MOUNTS_REFUSED"); refused != nullptr && *refused != '\0') {
        throw std::runtime_error(
            std::string("a mount namespace of its own was made (cmake/private_mounts.sh), but no file system can "
                        "be mounted in it (") +
            refused +
            "), and a test must not make its folders in the machine's own /dev/shm: run the tests where a "
            "process may mount a tmpfs in a mount namespace of its own");
    }
    throw std::runtime_error(
        "no mount namespace of its own can be made here (cmake/private_mounts.sh), and a test must not make "
        "its folders in the machine's own /dev/shm: run the tests as root, or allow unprivileged user "
        "namespaces");
}

}  // namespace kalvex_test
