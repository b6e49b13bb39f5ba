// Every constant and algorithm, run as the compute driver runs it with its
// digit output, stays within the working memory the driver reserved from the
// constant's estimate: at three sizes per build, chosen from the build's own
// multiplication table so that the largest product of each run falls in its
// Karatsuba row, its FFT row and its hybrid NTT row; on one thread and on
// every thread. The decimal files are checked too, so that a run which stays
// small by computing less does not pass: against MPFR's digits, or where
// MPFR is slow, against each other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kalvex/runtime/base/threads.h"
#include "kalvex/testing/child_process.h"
#include "kalvex/testing/memory_sweep.h"

namespace {

using kalvex_sweep::SweepConstant;
using kalvex_sweep::SweepRun;

// The allocator's own words around a block (owner word, header, guards,
// alignment: at most 64 bytes) are not counted by the estimates; the
// driver's margin above the working memory holds them and the heap's table.
constexpr km_u64 block_overhead_bound = 64;

// The rows of the build's 64-bit multiplication table the sweep aims at.
enum Row : std::size_t { karatsuba = 0, fft = 1, hybrid_ntt = 2 };

// Every run converts its result with a verification product of about 1.7 w
// words (w the size in words); Pi's and Euler's final products, 2 w + 12
// words, are the longest of the computations. Each run measures where its
// products went, so the reasoning is checked, not trusted.
constexpr km_u64 largest_product_extra = 12;

// The size in words whose runs' largest products all fall in the row.
km_u64 words_for_row(Row row) {
    const km_u64 karatsuba_limit = kalvex_sweep::row_limit(karatsuba);
    const km_u64 fft_limit = kalvex_sweep::row_limit(fft);
    switch (row) {
        case karatsuba:
            // 2 w + 12 within the row.
            return (karatsuba_limit - largest_product_extra) / 2 - 1;
        case fft:
            // 2 w + 12 a quarter of the row, 1.7 w far above the Karatsuba
            // row: well inside, at a size that runs quickly.
            return fft_limit / 8;
        case hybrid_ntt:
            // 1.7 w a tenth beyond the FFT row: no bigger, the runs stay short.
            return static_cast<km_u64>(0.65 * static_cast<double>(fft_limit));
    }
    return 0;
}

// Decimal digits whose settings give w words.
km_u64 digits_for_words(km_u64 words) {
    return static_cast<km_u64>(static_cast<double>((words - 2) * 16) / kxr_hex_digits_per_decimal);
}

const char* row_name(Row row) {
    switch (row) {
        case karatsuba: return "Karatsuba";
        case fft: return "Fft";
        case hybrid_ntt: return "HybridNtt";
    }
    return "";
}

struct SweepCase {
    const SweepConstant* constant;
    Row row;
};

void PrintTo(const SweepCase& c, std::ostream* out) {
    *out << c.constant->name << " at the " << row_name(c.row) << " size";
}

std::vector<SweepCase> sweep_cases() {
    std::vector<SweepCase> cases;
    for (const SweepConstant& c : kalvex_sweep::sweep_constants) {
        for (Row row : {karatsuba, fft, hybrid_ntt}) {
            cases.push_back({&c, row});
        }
    }
    return cases;
}

// Named per build (KALVEX_SWEEP_SUITE) so that the programs of two builds
// keep their tests apart.
class KALVEX_SWEEP_SUITE : public ::testing::TestWithParam<SweepCase> {
protected:
    void SetUp() override {
#if defined(KALVEX_LEVEL_avx2)
        if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma") || !__builtin_cpu_supports("bmi2")) {
            GTEST_SKIP() << "this processor cannot run the AVX2 build";
        }
#endif
    }
    kalvex_test::ScratchDirectory directory_;
};

// Every algorithm of the constant, on one thread and on every thread. All
// of them write the same digits; MPFR's are the reference where its value
// comes quickly (for Zeta(3), Catalan and Euler's constant it takes tens of
// seconds beyond the Karatsuba size, and their two series agreeing stands in
// for it there; the constants' own tests hold their values to MPFR's).
TEST_P(KALVEX_SWEEP_SUITE, PeakWithinTheReservedWorkingMemory) {
    const SweepCase& c = GetParam();
    const km_u64 digits = digits_for_words(words_for_row(c.row));
    const bool against_mpfr = c.row == karatsuba || c.constant->quick_oracle;
    const std::string expected =
        against_mpfr ? kalvex_test::oracle_digits(c.constant->oracle, c.constant->parameter, 10, digits) : "";
    std::string first_file;
    const km_u64 all_threads = std::max<std::uint64_t>(kmb_SYS_processor_count(), 2);
    const std::unique_ptr<kxr_Constant> constant = kalvex_sweep::make_constant(*c.constant, digits);
    for (std::int32_t algorithm = 0; algorithm < constant->algorithm_count; ++algorithm) {
        for (km_u64 threads : {km_u64{1}, all_threads}) {
            SCOPED_TRACE("algorithm " + std::to_string(algorithm) + ", " + std::to_string(digits) + " digits, " +
                         std::to_string(threads) + " threads");
            const SweepRun run = kalvex_sweep::run_with_output(*constant, algorithm, digits, threads,
                                                               c.constant->parameter, directory_.path());
            EXPECT_LE(run.peak_bytes, run.estimate + block_overhead_bound * run.peak_blocks)
                << "estimate " << run.estimate << ", peak " << run.peak_bytes << " in " << run.peak_blocks
                << " blocks";
            EXPECT_TRUE(run.fits()) << "reserved " << run.reserved << ", needed " << run.needed();
            EXPECT_EQ(run.live_blocks, 0u);
            // The run's largest product fell in the row the size aims at (the
            // smallest products skip the table: none may mean the first row).
            if (c.row == karatsuba) {
                EXPECT_LE(run.highest_row, static_cast<int>(karatsuba));
            } else {
                EXPECT_EQ(run.highest_row, static_cast<int>(c.row));
            }
            const std::string file = kalvex_test::read_file(run.decimal_file);
            if (against_mpfr) {
                EXPECT_TRUE(file == expected) << "decimal file differs from MPFR's";
            }
            if (first_file.empty()) {
                first_file = file;
                EXPECT_EQ(first_file.size(), digits + 2);
            } else {
                EXPECT_TRUE(file == first_file) << "decimal file differs from the first run's";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryConstant, KALVEX_SWEEP_SUITE, ::testing::ValuesIn(sweep_cases()),
                         [](const ::testing::TestParamInfo<SweepCase>& info) {
                             return std::string(info.param.constant->name) + "_" + row_name(info.param.row);
                         });

}  // namespace
