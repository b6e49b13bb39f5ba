// Products of two n-word operands (64-bit words) through the version-1
// Vector Transform, the hybrid NTT and GMP's mpn_mul, in one run, with one
// thread and with all of them; prints the times, the ratios to GMP, each
// algorithm's working memory and whether its product equals GMP's. Squares
// are timed the same way (--squares). Not a test.
//
//   kalvex_vst_bench_<build> [words...] [--squares words...] [--threads N] [--repeat R]
//
// Each product is timed R times (1 by default: the sizes are large) and the
// shortest kept.
#include <gmp.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "kalvex/mul/hnt/algorithm.h"
#include "kalvex/mul/vst/algorithm.h"
#include "kalvex/runtime/base/threads.h"

#ifndef KALVEX_BENCH_LEVEL
// Only a label for the heading; it does not choose the code that runs.
#define KALVEX_BENCH_LEVEL "sse3"
#endif

namespace {

using Clock = std::chrono::steady_clock;
using Words = std::vector<km_u64>;

// Zeroed memory aligned to 64 bytes. The size is rounded up because aligned_alloc wants a multiple
// of the alignment, and 64 more bytes keep a request for 0 from being an empty allocation. For 100
// bytes it allocates 192 and clears the first 128.
struct Block {
    explicit Block(km_u64 bytes) : memory(std::aligned_alloc(64, (bytes + 63) / 64 * 64 + 64), std::free) {
        // Touched once, so that no timing pays for the first page faults.
        std::memset(memory.get(), 0, (bytes + 63) / 64 * 64);
    }
    void* get() const { return memory.get(); }
    std::unique_ptr<void, void (*)(void*)> memory;
};

double gib(km_u64 bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0);
}

struct Timed {
    double seconds = 0;
    km_u64 work_bytes = 0;
    bool same = false;
};

// Times one algorithm on one pair of operands. Building the table and getting the work memory stay
// outside the clock, so the time is that of the product alone.
template <typename Algorithm>
Timed time_algorithm(const Algorithm& algorithm, const Words& a, const Words& b, bool square, km_u64 threads,
                     int repeat, const Words& expected) {
    // The table is planned for the length of the product, not of an operand: two operands of
    // 10,000,000 words need 1,280,000,000 bits.
    const km_u64 bits = 64 * (a.size() + b.size());
    Block table(algorithm.get_table_size(bits) + 64);
    // Starts with empty slots; build_table enters the table's address, and the products read it
    // from there. The table block must therefore live until the last product is done.
    km_MULv3::TwiddleTables tables{};
    algorithm.build_table(&tables, bits, table.get());
    Timed timed;
    timed.work_bytes = algorithm.get_memory(a.size() + b.size(), threads);
    Block work(timed.work_bytes);
    Words product(a.size() + b.size());
    for (int r = 0; r < repeat; ++r) {
        const auto start = Clock::now();
        if (square) {
            algorithm.sqr(&tables, product.data(), a.data(), a.size(), work.get(), threads);
        } else {
            algorithm.mul(&tables, product.data(), a.data(), a.size(), b.data(), b.size(), work.get(), threads);
        }
        const double run = std::chrono::duration<double>(Clock::now() - start).count();
        // The first run sets the time, since a minimum against the initial 0 would stay 0.
        timed.seconds = r == 0 ? run : std::min(timed.seconds, run);
    }
    // Each run overwrites the product, so this compares the last one.
    timed.same = product == expected;
    return timed;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<km_u64> sizes;
    std::vector<km_u64> squares;
    km_u64 all_threads = kmb_SYS_processor_count();
    int repeat = 1;
    bool reading_squares = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--squares") == 0) {
            // Stays on: every plain number after --squares is a square's size, even with --threads
            // or --repeat in between.
            reading_squares = true;
        } else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            all_threads = std::strtoull(argv[++i], nullptr, 10);
        } else {
            (reading_squares ? squares : sizes).push_back(std::strtoull(argv[i], nullptr, 10));
        }
    }
    // The defaults apply only if no size at all was given; with squares alone, no products are
    // run.
    if (sizes.empty() && squares.empty()) {
        sizes = {10'000'000, 30'000'000, 100'000'000};
        squares = {200'000'000};
    }
    // Made directly and not taken from the tables, so each algorithm runs at every size, including
    // those where a table row would choose the other.
    const km_VST::algorithm<unsigned long> vst(633'318'697'598'976, "VST", "Vector Transform");
    const km_HNT::algorithm<unsigned long> hnt(8'795'824'586'752, "HNT", "Hybrid NTT");
    std::printf("Vector Transform (version 1) and hybrid NTT of the %s build against GMP mpn_mul, 64-bit words\n",
                KALVEX_BENCH_LEVEL);
    std::printf("%11s %4s %7s | %9s %9s %9s | %7s %7s | %8s %8s | %4s %4s\n", "words", "kind", "threads", "VST",
                "HNT", "GMP", "VST/GMP", "HNT/GMP", "VST GiB", "HNT GiB", "VST", "HNT");
    // The fixed seed gives the same operands in every run with the same arguments, so times can be
    // compared.
    std::mt19937_64 random(1);
    for (const bool square : {false, true}) {
        for (const km_u64 words : square ? squares : sizes) {
            Words a(words), b(square ? 0 : words);
            for (auto& w : a) w = random();
            for (auto& w : b) w = random();
            // For a square, b is empty and the second operand is a itself, which keeps the product
            // length at twice the word count.
            const Words& second = square ? a : b;
            Words expected(2 * words);
            const auto start = Clock::now();
            if (square) {
                mpn_sqr(reinterpret_cast<mp_limb_t*>(expected.data()), reinterpret_cast<const mp_limb_t*>(a.data()),
                        static_cast<mp_size_t>(words));
            } else {
                mpn_mul(reinterpret_cast<mp_limb_t*>(expected.data()), reinterpret_cast<const mp_limb_t*>(a.data()),
                        static_cast<mp_size_t>(words), reinterpret_cast<const mp_limb_t*>(b.data()),
                        static_cast<mp_size_t>(words));
            }
            // GMP is timed once per size, whatever --repeat says, and this one time is the divisor
            // in both thread rows. A ratio below 1 means faster than GMP.
            const double gmp_seconds = std::chrono::duration<double>(Clock::now() - start).count();
            for (const km_u64 threads : {km_u64{1}, all_threads}) {
                const Timed v = time_algorithm(vst, a, second, square, threads, repeat, expected);
                const Timed h = time_algorithm(hnt, a, second, square, threads, repeat, expected);
                std::printf("%11llu %4s %7llu | %8.2fs %8.2fs %8.2fs | %7.2f %7.2f | %8.2f %8.2f | %4s %4s\n",
                            static_cast<unsigned long long>(words), square ? "sqr" : "mul",
                            static_cast<unsigned long long>(threads), v.seconds, h.seconds, gmp_seconds,
                            v.seconds / gmp_seconds, h.seconds / gmp_seconds, gib(v.work_bytes), gib(h.work_bytes),
                            v.same ? "yes" : "NO", h.same ? "yes" : "NO");
                // Large sizes take long, so each row is shown as soon as it is ready, even through
                // a pipe.
                std::fflush(stdout);
                // With one thread in all, the second pass would only repeat the first.
                if (all_threads == 1) break;
            }
        }
    }
    return 0;
}
