// Runs the five executables the way a user does: answers on standard input,
// the screen and the exit status read from outside. A run that never ends by
// itself (the stress tester) is killed once the screen shows a given text.
#pragma once

#include <cpuid.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "kalvex/testing/child_process.h"

namespace kalvex_test {

struct Build {
    const char* executable;
    const char* label;
    const char* features;
    // The compiler's own detection decides whether this machine has what the
    // build needs, independently of the program's check.
    bool (*machine_has_features)();
};

inline bool has_sse3() {
    return __builtin_cpu_supports("sse3");
}
inline bool has_sse41() {
    return has_sse3() && __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1");
}
inline bool has_avx() {
    return has_sse41() && __builtin_cpu_supports("avx");
}
inline bool has_lzcnt() {
    // ABM (LZCNT): extended leaf 0x80000001, ECX bit 5.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) && ((ecx >> 5) & 1);
}
inline bool has_avx2() {
    return has_avx() && has_lzcnt() && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
           __builtin_cpu_supports("bmi2");
}
inline bool has_xop() {
    return has_avx() && has_lzcnt() && __builtin_cpu_supports("xop") && __builtin_cpu_supports("fma4");
}

inline const Build builds[] = {
    {"x64 SSE3 ~ Pelrix", "x64 SSE3 - Linux ~ Pelrix", "    x64, SSE, SSE2, SSE3", has_sse3},
    {"x64 SSE4.1 ~ Brenk", "x64 SSE4.1 - Linux ~ Brenk", "    x64, SSE, SSE2, SSE3, SSSE3, SSE4.1", has_sse41},
    {"x64 AVX ~ Dals", "x64 AVX - Linux ~ Dals", "    x64, SSE, SSE2, SSE3, SSSE3, SSE4.1, AVX/XSAVE", has_avx},
    {"x64 AVX2 ~ Quon", "x64 AVX2 - Linux ~ Quon",
     "    x64, SSE, SSE2, SSE3, SSSE3, SSE4.1, AVX/XSAVE, ABM, FMA3, AVX2, BMI2", has_avx2},
    {"x64 XOP ~ Fesk", "x64 XOP - Linux ~ Fesk", "    x64, SSE, SSE2, SSE3, SSSE3, SSE4.1, AVX/XSAVE, ABM, FMA4, XOP",
     has_xop},
};

inline const Build& sse3_build = builds[0];
inline const Build& avx2_build = builds[3];

struct ProgramRun {
    std::string output;  // colours kept
    std::string shown;   // colours stripped
    int exit_status;     // -1 when the program did not exit by itself
};

// The answers a user gives: on a machine that lacks the build's features the
// start-up warning waits for one ENTER first.
inline std::string answers_for(const Build& build, const std::string& answers) {
    __builtin_cpu_init();
    return (build.machine_has_features() ? "" : "\n") + answers;
}

// Starts the build in directory with input as its standard input. With a
// non-empty stop_text the program is killed as soon as its output holds that
// text. It is killed when timeout has passed (exit status -1); a timeout of
// zero is 60 seconds with a stop text and none without.
// started, when given, learns the program's process id before the program
// starts: the new process waits for it, so a hold it puts on the process (a
// stop, say) is in place before the program's first instruction, however
// soon the program would end.
inline ProgramRun run_program(const Build& build, const std::string& input, const std::filesystem::path& directory,
                              const std::string& stop_text = {},
                              std::chrono::seconds timeout = std::chrono::seconds(0),
                              const std::function<void(pid_t)>& started = {}) {
    const std::filesystem::path executable = std::filesystem::path(KALVEX_BIN_DIR) / build.executable;
    ScratchDirectory streams;
    const auto input_path = streams.path() / "input";
    const auto output_path = streams.path() / "output";
    write_file(input_path, input);
    // The new process reads the end of this pipe before it starts the
    // program; the parent closes its end once started has run.
    int go[2] = {-1, -1};
    if (started && pipe(go) != 0) {
        std::perror("run_program: pipe");
        std::abort();
    }
    const pid_t pid = fork();
    if (pid == 0) {
        if (started) {
            close(go[1]);
            char byte = 0;
            while (read(go[0], &byte, 1) < 0 && errno == EINTR) {
            }
            close(go[0]);
        }
        if (chdir(directory.c_str()) != 0 || std::freopen(input_path.c_str(), "r", stdin) == nullptr ||
            std::freopen(output_path.c_str(), "w", stdout) == nullptr) {
            _exit(98);
        }
        execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
        _exit(97);
    }
    if (started) {
        close(go[0]);
        if (pid > 0) started(pid);
        close(go[1]);
    }
    int status = 0;
    bool reaped = false;
    if (!stop_text.empty() && timeout.count() == 0) {
        timeout = std::chrono::seconds(60);
    }
    if (timeout.count() > 0) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!reaped && std::chrono::steady_clock::now() < deadline) {
            if (!stop_text.empty() && strip_colours(read_file(output_path)).find(stop_text) != std::string::npos) {
                break;
            }
            reaped = waitpid(pid, &status, WNOHANG) == pid;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Only our own child, and only while it is still ours to signal.
        if (!reaped) {
            kill(pid, SIGKILL);
        }
    }
    if (!reaped) {
        waitpid(pid, &status, 0);
    }
    ProgramRun run;
    run.output = read_file(output_path);
    run.shown = strip_colours(run.output);
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The largest byte count a size the program shows ("24.6 MiB", "512 KiB",
// "0 bytes") may stand for: its last digit one higher, whichever way it was
// rounded. Zero when the text holds no size.
inline std::uint64_t shown_size_bound(const std::string& shown, const std::string& label) {
    const std::size_t at = shown.rfind(label);
    if (at == std::string::npos) return 0;
    // Sizes are printed right-aligned.
    const std::size_t start = shown.find_first_not_of(' ', at + label.size());
    const std::size_t space = shown.find(' ', start);
    const std::string number = shown.substr(start, space - start);
    const std::string unit = shown.substr(space + 1, shown.find_first_of(" \n", space + 1) - space - 1);
    const std::size_t point = number.find('.');
    const int decimals = point == std::string::npos ? 0 : static_cast<int>(number.size() - point - 1);
    std::string plain;
    for (char ch : number) {
        if (ch != ',') plain += ch;
    }
    const double value = std::stod(plain) + std::pow(10.0, -decimals);
    const std::map<std::string, double> units = {
        {"bytes", 1.0}, {"KiB", 0x1p10}, {"MiB", 0x1p20}, {"GiB", 0x1p30}, {"TiB", 0x1p40}};
    const auto unit_bytes = units.find(unit);
    return unit_bytes == units.end() ? 0 : static_cast<std::uint64_t>(value * unit_bytes->second);
}

}  // namespace kalvex_test
