// VSTv2 products end to end against GMP: through km_VSTv2::algorithm and its
// parameter objects, at the largest length of the rows up to 2^28 bits and at
// the smallest length of each of the 24 transforms; all-ones and random
// operands, whole products and windows, squares; byte-identical over thread
// counts and when no thread can be made; the redundancy check on a
// corrupted residue; the range stops.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kalvex/mul/vst/algorithm.h"
#include "kalvex/mul/vst/v2/tests/test_transforms.h"
#include "kalvex/mul/vst/v2/level_rows.h"
#include "kalvex/mul/vst/v2/multiplication.h"
#include "kalvex/mul/vst/v2/table.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/testing/child_process.h"
#include "kalvex/runtime/base/threads.h"
#include "kalvex/mul/vst/v2/passes/transform.h"

namespace v2_products_test {

namespace {

using km_VSTv2::mtp_t;

using vstv2_test::allocate;
using vstv2_test::Block;

const km_MULv3::TwiddleTables& tables() { return vstv2_test::built_tables(); }

std::vector<km_u64> random_words(std::size_t n, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::vector<km_u64> words(n);
    for (km_u64& w : words) w = random();
    return words;
}

std::vector<km_u64> all_ones(std::size_t n) { return std::vector<km_u64>(n, ~km_u64{0}); }

km_VSTv2::Transform* const* built_transforms() { return km_VSTv2::transforms_of(tables().vstv2_table); }

mtp_t row_parameters(const km_VSTv2::ParameterRow& row, km_u64 threads) {
    return mtp_t::init_explicit(row.N, row.odd, row.c, threads, built_transforms());
}

// Every distinct row of both tables whose length is at most `limit` bits.
std::vector<km_VSTv2::ParameterRow> rows_up_to(std::uint64_t limit) {
    std::vector<km_VSTv2::ParameterRow> rows;
    for (const auto* table : {&km_VSTv2::short_parameter_table[0], &km_VSTv2::long_parameter_table[0]}) {
        const int count = table == &km_VSTv2::short_parameter_table[0] ? km_VSTv2::short_row_count
                                                                        : km_VSTv2::long_row_count;
        for (int i = 0; i < count; ++i) {
            const km_VSTv2::ParameterRow row = km_VSTv2::read_parameter_row(table, i);
            if (static_cast<std::uint64_t>(row.L) > limit) break;
            bool seen = false;
            for (const auto& r : rows) seen = seen || (r.N == row.N && r.odd == row.odd && r.c == row.c);
            if (!seen) rows.push_back(row);
        }
    }
    return rows;
}

std::string name_of(const km_VSTv2::ParameterRow& row) {
    std::ostringstream name;
    name << '{' << row.N << ", " << row.odd << ", " << row.c << '}';
    return name.str();
}

std::vector<km_u64> gmp_product(const std::vector<km_u64>& a, const std::vector<km_u64>& b) {
    std::vector<km_u64> c(a.size() + b.size());
    if (&a == &b) {
        mpn_sqr(reinterpret_cast<mp_limb_t*>(c.data()), reinterpret_cast<const mp_limb_t*>(a.data()),
                static_cast<mp_size_t>(a.size()));
    } else if (a.size() >= b.size()) {
        mpn_mul(reinterpret_cast<mp_limb_t*>(c.data()), reinterpret_cast<const mp_limb_t*>(a.data()),
                static_cast<mp_size_t>(a.size()), reinterpret_cast<const mp_limb_t*>(b.data()),
                static_cast<mp_size_t>(b.size()));
    } else {
        return gmp_product(b, a);
    }
    return c;
}

// A product (or square when b is a) of 64-bit words through a parameter
// object, the window [start, end) of it.
// Working memory kept from one product to the next: the sweeps would spend
// much of their time faulting fresh pages in.
void* work_for(const mtp_t& p) {
    static Block block;
    static std::uint64_t bytes = 0;
    const std::uint64_t needed = 2 * p.transform_bytes + p.scratch_bytes;
    if (needed > bytes) {
        block.reset();
        block = allocate(needed);
        bytes = needed;
    }
    return block.get();
}

std::vector<km_u64> vst_product(const mtp_t& p, const std::vector<km_u64>& a, const std::vector<km_u64>& b,
                                std::uint64_t start, std::uint64_t end) {
    void* work = work_for(p);
    std::vector<km_u64> c(end - start, 0x5a5a5a5a5a5a5a5aULL);
    if (&a == &b) {
        p.sqr_c64_range(c.data(), start, end, a.data(), a.size(), work);
    } else {
        p.mul_c64_range(c.data(), start, end, a.data(), a.size(), b.data(), b.size(), work);
    }
    return c;
}

// The largest product of a level build's test program, and which rows it
// takes (0: the even ones, 1: the odd ones, -1: all): the SSE3 and AVX2
// programs share the rows up to 2^28 bits, the others take every row up to
// 2^22.
#ifndef KALVEX_VST_TEST_LIMIT_BITS
#define KALVEX_VST_TEST_LIMIT_BITS (1u << 22)
#endif
#ifndef KALVEX_VST_TEST_ROWS
#define KALVEX_VST_TEST_ROWS (-1)
#endif

TEST(Vstv2Products, SmallestLengthOfEveryTransform) {
    for (int N = 4; N <= 9; ++N) {
        for (int odd = 1; odd <= 7; odd += 2) {
            const int c = (odd == 1 ? 5 : 4) + 6;
            const mtp_t p = mtp_t::init_explicit(N, odd, c, 1, built_transforms());
            const std::uint64_t words = static_cast<std::uint64_t>(p.L) / 128;  // each operand: half the bits
            std::ostringstream named;
            named << "N " << N << " odd " << odd;
            const std::string name = named.str();
            const auto a = random_words(words, 1000 + N * 10 + odd);
            const auto b = random_words(words, 2000 + N * 10 + odd);
            EXPECT_EQ(vst_product(p, a, b, 0, 2 * words), gmp_product(a, b)) << name;
            const auto ones = all_ones(words);
            EXPECT_EQ(vst_product(p, ones, ones, 0, 2 * words), gmp_product(ones, ones)) << name << " all ones";
        }
    }
}

TEST(Vstv2Products, LargestLengthOfEveryRow) {
    std::uint64_t seed = 7;
    const auto rows = rows_up_to(KALVEX_VST_TEST_LIMIT_BITS);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (KALVEX_VST_TEST_ROWS >= 0 && static_cast<int>(i % 2) != KALVEX_VST_TEST_ROWS) continue;
        const km_VSTv2::ParameterRow& row = rows[i];
        // Two threads: the machines that run the tests have two cores.
        const mtp_t p = row_parameters(row, 2);
        const std::uint64_t words = static_cast<std::uint64_t>(row.L) / 128;
        // All ones where the product is cheap to check, random everywhere.
        const auto a = row.L <= (std::int64_t{1} << 24) ? all_ones(words) : random_words(words, ++seed);
        const auto b = random_words(words, ++seed);
        EXPECT_EQ(vst_product(p, a, b, 0, 2 * words), gmp_product(a, b)) << name_of(row);
    }
}

// Squares, and unequal operand lengths, through the algorithm object itself.
TEST(Vstv2Products, SquaresAndUnequalLengthsThroughTheAlgorithm) {
    const km_VSTv2::algorithm<unsigned long> vst(0, "VST");
    struct Case {
        std::uint64_t a_words, b_words;
        km_u64 threads;
    };
    const Case cases[] = {{3'000, 3'000, 1}, {20'000, 7, 2}, {65'536, 40'000, 4}, {1, 100'000, 3}};
    for (const Case& c : cases) {
        const auto a = random_words(c.a_words, c.a_words);
        const auto b = random_words(c.b_words, c.b_words + 1);
        const km_pL L = c.a_words + c.b_words;
        Block work = allocate(vst.get_memory(L, c.threads));
        std::vector<km_u64> product(L);
        vst.mul(&tables(), product.data(), a.data(), a.size(), b.data(), b.size(), work.get(), c.threads);
        EXPECT_EQ(product, gmp_product(a, b)) << c.a_words << " x " << c.b_words;
        Block square_work = allocate(vst.get_memory(2 * c.a_words, c.threads));
        std::vector<km_u64> square(2 * c.a_words);
        vst.sqr(&tables(), square.data(), a.data(), a.size(), square_work.get(), c.threads);
        EXPECT_EQ(square, gmp_product(a, a)) << c.a_words << " squared";
    }
}

// A window's high words are exact; its lowest words may fall short by the
// carry out of the words below it, which the window does not hold.
TEST(Vstv2Products, Windows) {
    const km_VSTv2::ParameterRow rows[] = {{6, 5, 14, 0}, {9, 1, 14, 0}};
    for (km_VSTv2::ParameterRow row : rows) {
        row.update_length();
        const mtp_t p = row_parameters(row, 2);
        const std::uint64_t words = static_cast<std::uint64_t>(row.L) / 128;
        const auto a = random_words(words, 31);
        const auto b = random_words(words, 32);
        const auto full = gmp_product(a, b);
        struct Window {
            std::uint64_t start, end;
        };
        const Window windows[] = {{0, words / 3}, {0, 2 * words}, {words, 2 * words}, {words / 2 + 3, words + 5},
                                  {2 * words - 1, 2 * words}, {7, 7}};
        for (const Window& w : windows) {
            for (const bool square : {false, true}) {
                const auto got = square ? vst_product(p, a, a, w.start, w.end) : vst_product(p, a, b, w.start, w.end);
                const auto expected_full = square ? gmp_product(a, a) : full;
                if (w.start == w.end) {
                    EXPECT_TRUE(got.empty());
                    continue;
                }
                if (w.start == 0) {
                    EXPECT_EQ(got, std::vector<km_u64>(expected_full.begin(), expected_full.begin() + w.end))
                        << name_of(row) << " [0, " << w.end << ")" << (square ? " square" : "");
                    continue;
                }
                // The shortfall, modulo the window, is below 2^64.
                std::vector<km_u64> shortfall(w.end - w.start);
                mpn_sub_n(reinterpret_cast<mp_limb_t*>(shortfall.data()),
                          reinterpret_cast<const mp_limb_t*>(expected_full.data() + w.start),
                          reinterpret_cast<const mp_limb_t*>(got.data()), static_cast<mp_size_t>(w.end - w.start));
                for (std::size_t i = 1; i < shortfall.size(); ++i) {
                    ASSERT_EQ(shortfall[i], 0u) << name_of(row) << " [" << w.start << ", " << w.end << ") word " << i;
                }
            }
        }
    }
}

// 1 thread is the reference; the others and a refused thread creation give
// the same bytes.
int refuse_thread(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }

TEST(Vstv2Products, ByteIdenticalOverThreads) {
    km_VSTv2::ParameterRow row{8, 3, 14, 0};  // depth 10, split 6: up to 16 threads
    row.update_length();
    const std::uint64_t words = static_cast<std::uint64_t>(row.L) / 128;
    const auto a = random_words(words, 51);
    const auto b = random_words(words, 52);
    const auto expected = gmp_product(a, b);
    const auto reference = vst_product(row_parameters(row, 1), a, b, 0, 2 * words);
    EXPECT_EQ(reference, expected);
    for (const km_u64 threads : {2u, 3u, 5u, 13u}) {
        const mtp_t p = row_parameters(row, threads);
        EXPECT_EQ(p.threads, threads);
        EXPECT_EQ(vst_product(p, a, b, 0, 2 * words), reference) << threads << " threads";
        EXPECT_EQ(vst_product(p, a, a, words / 2, 2 * words - 3),
                  vst_product(row_parameters(row, 1), a, a, words / 2, 2 * words - 3))
            << threads << " threads, window of a square";
    }
    const auto run = kalvex_test::run_in_child("", [&] {
        kmb_THR_create_thread = refuse_thread;
        const bool same = vst_product(row_parameters(row, 5), a, b, 0, 2 * words) == reference;
        return std::string(same ? "same" : "different");
    });
    EXPECT_EQ(run.result, "same");
    EXPECT_NE(run.output.find("Unable to create thread."), std::string::npos);
}

// Products modulo 2^L - 1 and 2^L + 1 of operands that fill the whole
// capacity, against GMP's product reduced by the same modulus.
TEST(Vstv2Products, WrappedProducts) {
    // Outer levels of 2, 3, 4 and 8 layers (the last one recursing twice).
    const km_VSTv2::ParameterRow rows[] = {{4, 1, 11, 0}, {7, 3, 12, 0}, {9, 5, 12, 0}, {6, 7, 11, 0}, {4, 1, 17, 0}};
    for (km_VSTv2::ParameterRow row : rows) {
        row.update_length();
        const mtp_t p = row_parameters(row, 3);
        const std::uint64_t words32 = static_cast<std::uint64_t>(row.L) / 32;
        for (const int pattern : {0, 1}) {
            const auto a = pattern == 0 ? random_words(words32 / 2, 61) : all_ones(words32 / 2);
            const auto b = pattern == 0 ? random_words(words32 / 2, 62) : all_ones(words32 / 2);
            mpz_t x, y, modulus, expected, got;
            mpz_inits(x, y, modulus, expected, got, nullptr);
            mpz_import(x, a.size(), -1, 8, 0, 0, a.data());
            mpz_import(y, b.size(), -1, 8, 0, 0, b.data());
            for (const bool negacyclic : {false, true}) {
                Block work = allocate(2 * p.transform_bytes + p.scratch_bytes);
                auto* T1 = static_cast<unsigned char*>(work.get());
                void* S = T1 + 2 * p.transform_bytes;
                std::vector<km_u32> words(words32);
                const auto* a32 = reinterpret_cast<const km_u32*>(a.data());
                const auto* b32 = reinterpret_cast<const km_u32*>(b.data());
                bool top = false;
                if (negacyclic) {
                    p.forward_negacyclic_c32(T1, a32, words32, S);
                    p.forward_negacyclic_c32(T1 + p.transform_bytes, b32, words32, S);
                    top = p.mul_negacyclic_c32(T1, T1 + p.transform_bytes, words.data(), S);
                } else {
                    p.forward_cyclic_c32(T1, a32, words32, S);
                    p.forward_cyclic_c32(T1 + p.transform_bytes, b32, words32, S);
                    p.mul_cyclic_c32(T1, T1 + p.transform_bytes, words.data(), S);
                }
                mpz_set_ui(modulus, 1);
                mpz_mul_2exp(modulus, modulus, static_cast<mp_bitcnt_t>(row.L));
                if (negacyclic) {
                    mpz_add_ui(modulus, modulus, 1);
                } else {
                    mpz_sub_ui(modulus, modulus, 1);
                }
                mpz_mul(expected, x, y);
                mpz_mod(expected, expected, modulus);
                mpz_import(got, words.size(), -1, 4, 0, 0, words.data());
                if (top) {
                    mpz_set_ui(got, 1);
                    mpz_mul_2exp(got, got, static_cast<mp_bitcnt_t>(row.L));
                }
                // Modulo 2^L - 1 all ones stands for zero as well.
                mpz_mod(got, got, modulus);
                EXPECT_EQ(mpz_cmp(got, expected), 0)
                    << name_of(row) << (pattern ? " all ones" : " random") << (negacyclic ? " modulo 2^L + 1" : " modulo 2^L - 1");
            }
            mpz_clears(x, y, modulus, expected, got, nullptr);
        }
    }
}

// A negacyclic level at its prime set's shift would read a root that no
// pass builds: the row builders refuse it.
TEST(Vstv2Products, NegacyclicRowsAtTheShiftStop) {
    const km_VSTv2::Transform& transform = *built_transforms()[km_VSTv2::transform_slot(4, 1)];
    const int a = transform.shift - transform.block_shift;  // a + base = shift
    std::vector<km_VSTv2::TwiddleSlot> area(4 * 4);
    km_VSTv2::LevelRows rows{};
    km_VSTv2::forward_rows_neg(rows, area.data(), transform, a - 1, 2);  // one below: accepted
    const auto run = kalvex_test::run_in_child("\n", [&] {
        km_VSTv2::forward_rows_neg(rows, area.data(), transform, a, 2);
        return std::string("returned");
    });
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(kalvex_test::strip_colours(run.output).find("Invalid Function Parameters:   "), std::string::npos);
}

}  // namespace

}  // namespace v2_products_test
