// Pi by the AVX executable beside the SSE3 executable: each runs a custom
// compute of Pi (Chudnovsky, decimal and hexadecimal text files) through its
// menus the way a user does, in a folder of its own. The third table of
// kalvex_vector_bench: the computation time each executable reports, the
// wall time of the whole run, the ratio to the SSE3 build, and whether both
// wrote the same decimal digits.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kalvex/mul/fft/avx/bench/vector_bench.h"
#include "kalvex/testing/child_process.h"
#include "kalvex/testing/program_runner.h"

namespace {

// The seconds on the "Total Computation Time:" line, -1 when there is none.
double pi_bench_computation_seconds(const std::string& shown) {
    const std::string label = "Total Computation Time:";
    const auto at = shown.find(label);
    return at == std::string::npos ? -1.0 : std::strtod(shown.c_str() + at + label.size(), nullptr);
}

}  // namespace

void vector_bench_pi_table(std::uint64_t digits, int threads) {
    const kalvex_test::Build* const pi_builds[] = {&kalvex_test::sse3_build, &kalvex_test::builds[2]};
    __builtin_cpu_init();
    std::printf("%-20s  %12s  %17s  %15s  %12s  %s\n", "executable", "digits", "computation (s)", "whole run (s)",
                "/ SSE3", "digits");
    // A child inherits what stdout still buffers and would print it again.
    std::fflush(stdout);
    std::string sse3_digits;
    double sse3_seconds = 0;
    for (const kalvex_test::Build* build : pi_builds) {
        if (!build->machine_has_features()) {
            std::printf("%-20s  this processor cannot run it\n", build->executable);
            continue;
        }
        kalvex_test::ScratchDirectory folder;
        const std::string answers = "3\n1\n3\n2\n0\n3\n" + std::to_string(digits) + "\n5\n" +
                                    std::to_string(threads) + "\n0\n";
        const auto start = std::chrono::steady_clock::now();
        const kalvex_test::ProgramRun run =
            kalvex_test::run_program(*build, kalvex_test::answers_for(*build, answers), folder.path());
        const double whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double computation = pi_bench_computation_seconds(run.shown);
        const std::string written = kalvex_test::read_file(folder.path() / "Pi - Dec - Chudnovsky.txt");
        const bool first = build == pi_builds[0];
        if (first) {
            sse3_digits = written;
            sse3_seconds = computation;
        }
        const char* verdict = run.exit_status != 0 || written.empty() ? "RUN FAILED"
                              : first                                 ? "(reference)"
                              : written == sse3_digits                ? "same as SSE3"
                                                                      : "DIFFER FROM SSE3";
        std::printf("%-20s  %12llu  %17.3f  %15.3f  %12.2f  %s\n", build->executable,
                    static_cast<unsigned long long>(digits), computation, whole,
                    sse3_seconds > 0 ? computation / sse3_seconds : 0.0, verdict);
        std::fflush(stdout);
    }
}
