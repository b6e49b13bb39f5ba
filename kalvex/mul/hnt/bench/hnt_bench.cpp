// Products of two n-word operands (64-bit words) through the HNT algorithm
// object of the SSE3 build (kalvex_hnt_bench) or the AVX2 build
// (kalvex_hnt_avx2_bench) beside GMP's mpn_mul_n, in one run; prints a
// table with the ratio, and where the HNT's time goes: the two forward
// transforms, the block products and the inverse into the product words,
// each timed on its own through the parameter object's slots. Not a test.
//
//   kalvex_hnt_bench [words...] [--threads N[,N...]] [--karatsuba] [--repeat R]
//
// Several thread counts give a row each for every size, with the process's
// CPU seconds over the timed products beside their wall time.
//
// The products and their phases are timed R times (3 by default) and the
// shortest kept: on a shared machine the shortest run is the one least
// disturbed, and only the first pays for touching fresh memory.
// --karatsuba runs every block product through Karatsuba (the block mode of
// the builds without FFTv2 kernels), by handing the products no twiddle table.
#include <gmp.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "kalvex/mul/hnt/algorithm.h"
#include "kalvex/mul/hnt/block_product.h"
#include "kalvex/mul/hnt/parameters.h"
#include "kalvex/mul/hnt/transform.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double process_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

#if defined(KALVEX_LEVEL_avx2)
constexpr const char* build_name = "AVX2";
#else
constexpr const char* build_name = "SSE3";
#endif

// 16-byte aligned bytes.
struct Aligned {
    explicit Aligned(km_u64 bytes) : storage(bytes / 8 + 4) {}
    void* get() {
        const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
        return reinterpret_cast<void*>((address + 15) & ~std::uintptr_t{15});
    }
    km_u32* words() { return static_cast<km_u32*>(get()); }
    std::vector<std::uint64_t> storage;
};

struct Phases {
    double forward = 0;  // both operands
    double blocks = 0;
    double inverse = 0;
};

// One product through the slots of the parameter object, phase by phase
// (the same calls as its inverse_mul_c32, split to time them).
Phases timed_phases(const km_MULv3::TwiddleTables* tables, const km_u32* a, const km_u32* b, km_u64 words32,
                    km_u32* product, km_u64 threads) {
    const kmp_HNT_tp parameters(tables, 64 * words32, threads);
    Aligned first(parameters.transform_bytes), second(parameters.transform_bytes), scratch(parameters.scratch_bytes);
    const auto n = parameters.ring_words;
    const auto count = km_u64{1} << parameters.shift;
    km_HNT::BlockProduct block;
    if (tables == nullptr) {
        km_HNT::make_karatsuba_product(block, n);
    } else {
        km_HNT::make_inner_fft(block, n, tables);
    }
    auto* transform_scratch = reinterpret_cast<km_u32*>(static_cast<unsigned char*>(scratch.get()) +
                                                        parameters.product_scratch_bytes);
    Phases phases;
    auto start = Clock::now();
    parameters.forward_c32(first.get(), a, words32, scratch.get());
    parameters.forward_c32(second.get(), b, words32, scratch.get());
    phases.forward = seconds_since(start);
    start = Clock::now();
    km_HNT::multiply_blocks(first.words(), second.words(), n, parameters.element_words, count, scratch.get(), block,
                            parameters.thread_depth);
    phases.blocks = seconds_since(start);
    start = Clock::now();
    km_HNT::inverse_to_product(product, 2 * words32, 0, parameters.block_words, first.words(), n,
                               parameters.element_words, static_cast<unsigned>(parameters.shift), transform_scratch,
                               parameters.thread_depth);
    phases.inverse = seconds_since(start);
    return phases;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<km_u64> sizes;
    std::vector<km_u64> thread_counts;
    bool karatsuba = false;
    int repeat = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--karatsuba") == 0) {
            karatsuba = true;
        } else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            for (char* next = argv[++i]; *next != 0;) {
                thread_counts.push_back(std::max<km_u64>(1, std::strtoull(next, &next, 10)));
                if (*next == ',') ++next;
                else if (*next != 0) break;
            }
        } else {
            sizes.push_back(std::strtoull(argv[i], nullptr, 10));
        }
    }
    if (sizes.empty()) {
        sizes = {100'000, 1'000'000, 10'000'000};
    }
    if (thread_counts.empty()) {
        thread_counts = {1};
    }
    const km_HNT::algorithm<unsigned long> hnt(8'795'824'586'752, "HNT");
    std::printf("HNT (%s build, %s block products) against GMP mpn_mul_n, 64-bit words\n", build_name,
                karatsuba ? "Karatsuba" : "FFT");
    std::printf("%10s %7s %6s %5s %10s %10s %10s | %10s %8s %10s %8s %5s\n", "words", "threads", "n", "depth",
                "forward", "blocks", "inverse", "HNT", "CPU/wall", "GMP", "HNT/GMP", "same");
    std::mt19937_64 rng(1);
    for (const km_u64 words : sizes) {
        std::vector<unsigned long> a(words), b(words), ours(2 * words), theirs(2 * words), phased(2 * words);
        for (auto& w : a) w = rng();
        for (auto& w : b) w = rng();
        const km_u64 bits = 128 * words;
        Aligned table(hnt.get_table_size(bits));
        km_MULv3::TwiddleTables tables{};
        hnt.build_table(&tables, bits, table.get());
        const km_MULv3::TwiddleTables* used = karatsuba ? nullptr : &tables;
        const auto start = Clock::now();
        mpn_mul_n(reinterpret_cast<mp_limb_t*>(theirs.data()), reinterpret_cast<const mp_limb_t*>(a.data()),
                  reinterpret_cast<const mp_limb_t*>(b.data()), static_cast<mp_size_t>(words));
        const double gmp_seconds = seconds_since(start);
        for (const km_u64 threads : thread_counts) {
            Aligned work(hnt.get_memory(2 * words, threads));
            // Touch the working memory once so that no timing pays its page faults.
            std::memset(work.get(), 0, work.storage.size() * 8 - 32);
            std::fill(ours.begin(), ours.end(), 0ul);

            double hnt_seconds = 0;
            double cpu_seconds = 0;
            double wall_seconds = 0;
            for (int r = 0; r < repeat; ++r) {
                const double cpu_start = process_cpu_seconds();
                const auto start_run = Clock::now();
                hnt.mul(used, ours.data(), a.data(), words, b.data(), words, work.get(), threads);
                const double run = seconds_since(start_run);
                cpu_seconds += process_cpu_seconds() - cpu_start;
                wall_seconds += run;
                hnt_seconds = r == 0 ? run : std::min(hnt_seconds, run);
            }
            Phases phases;
            for (int r = 0; r < repeat; ++r) {
                const Phases run = timed_phases(used, reinterpret_cast<const km_u32*>(a.data()),
                                                reinterpret_cast<const km_u32*>(b.data()), 2 * words,
                                                reinterpret_cast<km_u32*>(phased.data()), threads);
                phases.forward = r == 0 ? run.forward : std::min(phases.forward, run.forward);
                phases.blocks = r == 0 ? run.blocks : std::min(phases.blocks, run.blocks);
                phases.inverse = r == 0 ? run.inverse : std::min(phases.inverse, run.inverse);
            }
            const kmp_HNT_tp shape(used, bits, threads);
            std::printf("%10llu %7llu %6llu %5d %8.2fms %8.2fms %8.2fms | %8.2fms %8.2f %8.2fms %8.2f %5s\n",
                        static_cast<unsigned long long>(words), static_cast<unsigned long long>(threads),
                        static_cast<unsigned long long>(shape.ring_words), shape.shift, 1e3 * phases.forward,
                        1e3 * phases.blocks, 1e3 * phases.inverse, 1e3 * hnt_seconds, cpu_seconds / wall_seconds,
                        1e3 * gmp_seconds, hnt_seconds / gmp_seconds,
                        ours == theirs && phased == theirs ? "yes" : "NO");
        }
    }
    return 0;
}
