// Products of two n-word operands (64-bit words) through the version-1
// Vector Transform, the hybrid NTT and GMP's mpn_mul, in one run, with one
// thread and with all of them; prints the times, the ratios to GMP, each
// run's peak resident memory and whether its product equals GMP's. Squares
// are timed the same way (--squares). Each run is a process of its own
// (product_runs.h), so a row needs the largest single algorithm's memory,
// not their sum; a run whose need passes --memory-limit GiB (20 by default)
// prints "does not fit". Not a test.
//
//   kalvex_vst_bench_<build> [words...] [--squares words...] [--threads N] [--repeat R]
//                            [--memory-limit GiB] [--no-one-thread]
//
// --no-one-thread leaves out the one-thread rows (minutes each at 10^8 words)
// when only the all-thread figures are wanted.
// Each product is timed R times (1 by default: the sizes are large) and the
// shortest kept.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "kalvex/mul/hnt/algorithm.h"
#include "kalvex/mul/vst/algorithm.h"
#include "kalvex/runtime/base/threads.h"
#include "kalvex/testing/product_runs.h"

#ifndef KALVEX_BENCH_LEVEL
#define KALVEX_BENCH_LEVEL "sse3"
#endif

int main(int argc, char** argv) {
    namespace runs = km_product_runs;
    std::vector<km_u64> sizes;
    std::vector<km_u64> squares;
    km_u64 all_threads = kmb_SYS_processor_count();
    int repeat = 1;
    double memory_limit_gib = runs::default_limit_gib;
    bool reading_squares = false;
    bool one_thread = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--squares") == 0) {
            reading_squares = true;
        } else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            all_threads = std::strtoull(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--no-one-thread") == 0) {
            one_thread = false;
        } else if (std::strcmp(argv[i], "--memory-limit") == 0 && i + 1 < argc) {
            memory_limit_gib = std::strtod(argv[++i], nullptr);
        } else {
            (reading_squares ? squares : sizes).push_back(std::strtoull(argv[i], nullptr, 10));
        }
    }
    if (sizes.empty() && squares.empty()) {
        sizes = {10'000'000, 30'000'000, 100'000'000};
        squares = {200'000'000};
    }
    if (all_threads == 0) all_threads = 1;
    const std::uint64_t limit = runs::limit_bytes_of(memory_limit_gib);
    const km_VST::algorithm<unsigned long> vst(633'318'697'598'976, "VST", "Vector Transform");
    const km_HNT::algorithm<unsigned long> hnt(8'795'824'586'752, "HNT", "Hybrid NTT");
    std::printf("Vector Transform (version 1) and hybrid NTT of the %s build against GMP mpn_mul (one thread), "
                "64-bit words; each run in a process of its own, GiB its peak resident memory (operands and "
                "product included)\n",
                KALVEX_BENCH_LEVEL);
    std::printf("%11s %4s %7s | %12s %12s %12s | %7s %7s | %7s %7s %7s | %4s %4s\n", "words", "kind", "threads", "VST",
                "HNT", "GMP", "VST/GMP", "HNT/GMP", "VST GiB", "HNT GiB", "GMP GiB", "VST", "HNT");
    std::mt19937_64 random(1);
    for (const bool square : {false, true}) {
        for (const km_u64 words : square ? squares : sizes) {
            runs::Words a(words), b(square ? 0 : words);
            for (auto& w : a) w = random();
            for (auto& w : b) w = random();
            const runs::Outcome gmp = runs::run_gmp(a, b, limit);
            for (const km_u64 threads : {km_u64{1}, all_threads}) {
                if (threads == 1 && !one_thread && all_threads != 1) continue;
                const runs::Outcome v = runs::run_ours(vst, a, b, threads, repeat, limit);
                const runs::Outcome h = runs::run_ours(hnt, a, b, threads, repeat, limit);
                std::printf("%11llu %4s %7llu | %12s %12s %12s | %7s %7s | %7s %7s %7s | %4s %4s\n",
                            static_cast<unsigned long long>(words), square ? "sqr" : "mul",
                            static_cast<unsigned long long>(threads), runs::seconds_cell(v).c_str(),
                            runs::seconds_cell(h).c_str(), runs::seconds_cell(gmp).c_str(),
                            runs::ratio_cell(v, gmp).c_str(), runs::ratio_cell(h, gmp).c_str(),
                            runs::gib_cell(v).c_str(), runs::gib_cell(h).c_str(),
                            runs::gib_cell(gmp).c_str(), runs::same_cell(v, gmp), runs::same_cell(h, gmp));
                std::fflush(stdout);
                if (all_threads == 1) break;
            }
        }
    }
    std::printf("%s", runs::table_notes(limit).c_str());
    return 0;
}
