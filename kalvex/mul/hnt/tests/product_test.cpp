// Squares and products through the in-memory HNT parameter object against
// GMP, on rows of both shape tables: Karatsuba and FFT block products, thread
// depths 0 to 3 (3 threads: more areas than threads), whole products and
// windows that start above word 0.
#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "kalvex/mul/hnt/parameters.h"
#include "kalvex/mul/hnt/tests/test_memory.h"

namespace product_test {

namespace {

using hnt_test::Aligned;
using hnt_test::OwnTables;

struct RowCase {
    const char* name;
    std::int32_t shift;
    std::int32_t multiplier;
};

// Small rows of both tables: ring sizes below and from 32 words, odd
// multipliers (odd sqrt2 exponents), n not a multiple of 8, depth 3, and
// depth 4 at ring sizes whose passes the threads share.
constexpr RowCase row_cases[] = {
    {"short first s4 m128 n16", 4, 128},  {"short s3 m1024 n64", 3, 1024},
    {"short s5 m480 n120", 5, 480},       {"short s7 m1152 n1152", 7, 1152},
    {"long first s8 m2 n4", 8, 2},        {"long s9 m3 n12", 9, 3},
    {"long s10 m5 n40", 10, 5},           {"long s12 m1 n32", 12, 1},
    // 16 elements large enough that the threads share radix-4 columns and
    // rows (two workers, then four) instead of one radix-16 step on one.
    {"short s4 m7168 n896", 4, 7168},     {"short s4 m14336 n1792", 4, 14336},
};

std::vector<km_u32> gmp_product(const std::vector<km_u32>& a, const std::vector<km_u32>& b) {
    std::vector<km_u32> out(a.size() + b.size());
    // 32-bit words paired into GMP limbs.
    std::vector<mp_limb_t> x((a.size() + 1) / 2, 0), y((b.size() + 1) / 2, 0), z(x.size() + y.size());
    std::copy(a.begin(), a.end(), reinterpret_cast<km_u32*>(x.data()));
    std::copy(b.begin(), b.end(), reinterpret_cast<km_u32*>(y.data()));
    if (x.size() >= y.size()) {
        mpn_mul(z.data(), x.data(), x.size(), y.data(), y.size());
    } else {
        mpn_mul(z.data(), y.data(), y.size(), x.data(), x.size());
    }
    const auto* words = reinterpret_cast<const km_u32*>(z.data());
    std::copy(words, words + out.size(), out.begin());
    return out;
}

std::vector<km_u32> operand(km_u64 words, bool all_ones, std::mt19937_64& rng) {
    std::vector<km_u32> a(words);
    for (km_u32& w : a) w = all_ones ? 0xFFFFFFFFu : static_cast<km_u32>(rng());
    return a;
}

// The window [start, end) of a product may fall short by the carry out of
// the words below start: exact - got is 0 or 1 over the window's words.
void expect_window(const std::vector<km_u32>& exact, km_u64 start, km_u64 end, const std::vector<km_u32>& got,
                   const std::string& label) {
    km_u64 borrow = 0;
    bool high_zero = true;
    km_u64 low_difference = 0;
    for (km_u64 i = 0; i < end - start; ++i) {
        const km_u64 d = km_u64{exact[start + i]} - got[i] - borrow;
        borrow = (d >> 32) & 1;
        if (i == 0) {
            low_difference = d & 0xFFFFFFFFu;
        } else if ((d & 0xFFFFFFFFu) != 0) {
            high_zero = false;
        }
    }
    const bool ok = borrow == 0 && high_zero && low_difference <= (start == 0 ? 0u : 1u);
    EXPECT_TRUE(ok) << label;
}

void run_row(const RowCase& row, const km_MULv3::TwiddleTables* tables, const char* mode) {
    std::mt19937_64 rng(static_cast<unsigned>(row.shift * 1000 + row.multiplier));
    kmb_HNT_tp shape;
    shape.shift = row.shift;
    shape.multiplier = row.multiplier;
    shape.expand();
    const km_u64 total = shape.capacity_bits / 32;  // product words the row serves
    for (const km_u64 threads : {km_u64{1}, km_u64{2}, km_u64{3}, km_u64{4}, km_u64{8}}) {
        // Built from the row itself: the long table's small rows are never
        // selected by length, since the short table serves those lengths.
        kmp_HNT_tp parameters(tables, 0, threads);
        parameters.shift = row.shift;
        parameters.multiplier = row.multiplier;
        parameters.expand();
        parameters.layout();
        Aligned work(2 * parameters.transform_bytes + parameters.scratch_bytes);
        for (const bool all_ones : {false, true}) {
            const std::string label = std::string(row.name) + " " + mode + " threads " + std::to_string(threads) +
                                      (all_ones ? " all ones" : " random");
            const std::vector<km_u32> a = operand(total / 2, all_ones, rng);
            const std::vector<km_u32> b = operand(total - total / 2, all_ones, rng);

            std::vector<km_u32> square(2 * a.size());
            parameters.sqr_c32(square.data(), a.data(), a.size(), work.get());
            EXPECT_EQ(square, gmp_product(a, a)) << "square " << label;

            std::vector<km_u32> product(a.size() + b.size());
            parameters.mul_c32(product.data(), a.data(), a.size(), b.data(), b.size(), work.get());
            const std::vector<km_u32> exact = gmp_product(a, b);
            EXPECT_EQ(product, exact) << "product " << label;

            if (threads != 1) {
                continue;
            }
            // Windows: from inside the first block, from the middle, the top word.
            const km_u64 c = parameters.block_words;
            const std::pair<km_u64, km_u64> windows[] = {
                {1, total}, {c + 3, total - 1}, {total / 2, total / 2 + 2 * c + 1}, {total - 1, total}};
            for (const auto& [start, end] : windows) {
                std::vector<km_u32> window(end - start);
                parameters.mul_c32_range(window.data(), start, end, a.data(), a.size(), b.data(), b.size(),
                                         work.get());
                expect_window(exact, start, end, window,
                              "window " + std::to_string(start) + "-" + std::to_string(end) + " " + label);
                std::vector<km_u32> square_window(end - start);
                parameters.sqr_c32_range(square_window.data(), start, end, b.data(), total / 2, work.get());
                const std::vector<km_u32> b_half(b.begin(), b.begin() + static_cast<long>(total / 2));
                expect_window(gmp_product(b_half, b_half), start, std::min(end, total), square_window,
                              "square window " + std::to_string(start) + " " + label);
            }
        }
    }
}

class HntRowProducts : public ::testing::TestWithParam<RowCase> {};

TEST_P(HntRowProducts, FftBlockProducts) {
    const OwnTables own(8 * 1024 * 1024);
    run_row(GetParam(), &own.tables, "fft blocks");
}

// Parameters made without a twiddle table keep every block product in
// Karatsuba, whatever the ring size.
TEST_P(HntRowProducts, KaratsubaBlockProducts) { run_row(GetParam(), nullptr, "karatsuba blocks"); }

INSTANTIATE_TEST_SUITE_P(Rows, HntRowProducts, ::testing::ValuesIn(row_cases),
                         [](const ::testing::TestParamInfo<RowCase>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// Operands shorter than the row's capacity, and a one-word operand.
TEST(HntProducts, ShortOperands) {
    const OwnTables own(1 << 20);
    std::mt19937_64 rng(5);
    for (const km_u64 words : {km_u64{1}, km_u64{7}, km_u64{100}, km_u64{1000}}) {
        const std::vector<km_u32> a = operand(words, false, rng);
        const std::vector<km_u32> b = operand(words + 3, true, rng);
        const kmp_HNT_tp parameters(&own.tables, 32 * (a.size() + b.size()), 1);
        Aligned work(2 * parameters.transform_bytes + parameters.scratch_bytes);
        std::vector<km_u32> product(a.size() + b.size());
        parameters.mul_c32(product.data(), a.data(), a.size(), b.data(), b.size(), work.get());
        EXPECT_EQ(product, gmp_product(a, b)) << words;
    }
}

}  // namespace

namespace {

// 64-bit products through the algorithm object's composites, at a length of
// the HNT rows of the SSE3 tables, with the object's own twiddle table.
TEST(HntProducts, ThroughTheAlgorithmObject) {
    const km_HNT::algorithm<unsigned long>& c64 = []() -> const km_HNT::algorithm<unsigned long>& {
        static const km_HNT::algorithm<unsigned long> object(8'795'824'586'752, "HNT");
        return object;
    }();
    const km_u64 words = 20'000;  // u64 words per operand
    hnt_test::Aligned table(c64.get_table_size(128 * words));
    km_MULv3::TwiddleTables tables{};
    c64.build_table(&tables, 128 * words, table.get());
    std::mt19937_64 rng(61);
    std::vector<unsigned long> a(words), b(words);
    for (auto& w : a) w = rng();
    for (auto& w : b) w = rng();
    hnt_test::Aligned work(c64.get_memory(2 * words, 4));
    std::vector<unsigned long> product(2 * words);
    c64.mul(&tables, product.data(), a.data(), words, b.data(), words, work.get(), 4);
    std::vector<unsigned long> want(2 * words);
    mpn_mul_n(reinterpret_cast<mp_limb_t*>(want.data()), reinterpret_cast<const mp_limb_t*>(a.data()),
              reinterpret_cast<const mp_limb_t*>(b.data()), static_cast<mp_size_t>(words));
    EXPECT_EQ(product, want);
    c64.sqr(&tables, product.data(), a.data(), words, work.get(), 4);
    mpn_sqr(reinterpret_cast<mp_limb_t*>(want.data()), reinterpret_cast<const mp_limb_t*>(a.data()),
            static_cast<mp_size_t>(words));
    EXPECT_EQ(product, want);
}

}  // namespace

}  // namespace product_test
