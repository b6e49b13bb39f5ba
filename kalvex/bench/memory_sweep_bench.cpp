// Every constant and algorithm computed in RAM with its digit output, as the
// compute driver runs it: the constant's memory estimate, the working memory
// the driver reserves from it, the heap's high-water mark, and the ratio of
// the peak to the estimate. With --check the decimal file is also compared
// with MPFR's digits (slow for the series constants at large sizes).
//
//     kalvex_constants_memory_bench_<level> [decimal digits] [threads] [name] [--check]
//
// Defaults: 10,000,000 digits, every online processor, every constant. A
// name (Sqrt2, GoldenRatio, E, Pi, ArcCoth10, Log10, Zeta3, Lemniscate, Catalan,
// Euler) runs that constant only. The exit status
// is 1 when a run needed more than its reservation or a file differed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kalvex/runtime/base/threads.h"
#include "kalvex/testing/child_process.h"
#include "kalvex/testing/memory_sweep.h"

int main(int argc, char** argv) {
    using namespace kalvex_sweep;
    bool check = false;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--check") == 0) {
            check = true;
        } else {
            positional.emplace_back(argv[i]);
        }
    }
    const km_u64 digits = positional.size() > 0 ? std::strtoull(positional[0].c_str(), nullptr, 10) : 10'000'000;
    const km_u64 threads =
        positional.size() > 1 ? std::strtoull(positional[1].c_str(), nullptr, 10) : kmb_SYS_processor_count();
    const std::string only = positional.size() > 2 ? positional[2] : "";

    const kalvex_test::ScratchDirectory folder;
    std::printf("RAM computations with digit output: %llu decimal digits (%llu words), %llu threads\n\n",
                static_cast<unsigned long long>(digits), static_cast<unsigned long long>(words_for_digits(digits)),
                static_cast<unsigned long long>(threads));
    std::printf("%-12s %-38s %14s %14s %14s %7s %8s  %s\n", "Constant", "Algorithm", "estimate", "reserved", "peak",
                "peak/est", "time (s)", check ? "fits, digits" : "fits");
    bool all_good = true;
    for (const SweepConstant& c : sweep_constants) {
        if (!only.empty() && only != c.name) continue;
        const std::unique_ptr<kxr_Constant> constant = make_constant(c, digits);
        for (std::int32_t algorithm = 0; algorithm < constant->algorithm_count; ++algorithm) {
            const SweepRun run = run_with_output(*constant, algorithm, digits, threads, c.parameter, folder.path());
            bool good = run.fits() && run.live_blocks == 0;
            std::string digits_state;
            if (check) {
                const bool same = kalvex_test::read_file(run.decimal_file) ==
                                  kalvex_test::oracle_digits(c.oracle, c.parameter, 10, digits);
                digits_state = same ? ", same as MPFR" : ", DIFFER FROM MPFR";
                good = good && same;
            }
            for (const auto& file : std::filesystem::directory_iterator(folder.path())) {
                std::filesystem::remove(file.path());
            }
            all_good = all_good && good;
            std::printf("%-12s %-38s %14llu %14llu %14llu %7.3f %8.2f  %s%s\n", c.name,
                        constant->get_algorithm_names_short(algorithm, run.words).c_str(),
                        static_cast<unsigned long long>(run.estimate), static_cast<unsigned long long>(run.reserved),
                        static_cast<unsigned long long>(run.peak_bytes), run.ratio(), run.seconds,
                        run.fits() ? "yes" : "NO", digits_state.c_str());
            std::fflush(stdout);
        }
    }
    std::printf("\nbytes; peak = the working heap's high-water mark; reserved = estimate + the driver's margin\n");
    return all_good ? 0 : 1;
}
