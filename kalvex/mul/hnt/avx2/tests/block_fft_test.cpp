// Block products of the AVX2 and XOP builds on the FFTv3 module: ring
// products against GMP (the test-only oracle), the ring sizes below its
// shortest exact length kept in Karatsuba, and a twiddle table that covers
// the exact shape of every HNT row's ring size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "kalvex/mul/fftv3/fftv3.h"
#include "kalvex/mul/hnt/block_fft.h"
#include "kalvex/mul/hnt/block_product.h"
#include "kalvex/mul/hnt/shape.h"
#include "kalvex/mul/hnt/tests/ring_oracle.h"
#include "kalvex/mul/hnt/tests/test_memory.h"
#include "kalvex/runtime/base/exceptions.h"

namespace {

using hnt_test::Kind;
using Element = std::vector<km_u32>;

struct RingCase {
    const char* name;
    km_u64 n;
    km_u32 mode;
};

// 32 to 35 words lie below the shortest exact length of 1,152 bits (36 words).
constexpr RingCase ring_cases[] = {
    {"n32 karatsuba", 32, km_HNT::block_mode_karatsuba}, {"n35 karatsuba", 35, km_HNT::block_mode_karatsuba},
    {"n36 first exact", 36, km_HNT::block_mode_fft},     {"n64", 64, km_HNT::block_mode_fft},
    {"n120", 120, km_HNT::block_mode_fft},               {"n1152", 1152, km_HNT::block_mode_fft},
    {"n10240", 10240, km_HNT::block_mode_fft},
};

TEST(HntFftv3Blocks, RingProductsAgainstGmp) {
    // A table of exactly these ring sizes' shapes: the row planning has its
    // own tests below.
    km_FFTv3::table_d plan;
    plan.plan(0);
    for (const RingCase& c : ring_cases) {
        if (c.mode == km_HNT::block_mode_fft) {
            km_FFTv3::ctp_t shape;
            km_FFTv3::ctp_t::select_exact(shape, 32 * c.n);
            plan.widen(shape);
        }
    }
    const hnt_test::Aligned memory(plan.bytes + 32);
    // The module's tables start 32-byte aligned.
    const auto address = reinterpret_cast<std::uintptr_t>(memory.get());
    void* start = reinterpret_cast<void*>((address + 31) & ~std::uintptr_t{31});
    km_MULv3::TwiddleTables tables{};
    tables.fft_table = start;
    plan.build(start);
    std::mt19937_64 rng(41);
    for (const RingCase& c : ring_cases) {
        const hnt_test::Ring ring(c.n);
        km_HNT::BlockProduct product;
        ASSERT_EQ(km_HNT::make_inner_fft(product, c.n, &tables), 0) << c.name;
        ASSERT_EQ(product.mode, c.mode) << c.name;
        hnt_test::Aligned scratch(km_HNT::block_product_scratch(c.n));
        for (const Kind a : {Kind::random, Kind::all_ones, Kind::one, Kind::high_bit}) {
            for (const Kind b : {Kind::random, Kind::all_ones, Kind::high_bit}) {
                const std::string label = std::string(c.name) + " " + std::to_string(int(a)) + "," +
                                          std::to_string(int(b));
                const Element x = hnt_test::make_element(c.n, a, rng);
                const Element y = hnt_test::make_element(c.n, b, rng);
                Element s = x;
                km_HNT::square_block(s.data(), product, scratch.get());
                EXPECT_EQ(s, ring.element(ring.mul(ring.value(x.data()), ring.value(x.data())))) << "square " << label;
                Element m = x;
                km_HNT::multiply_block(m.data(), y.data(), product, scratch.get());
                EXPECT_EQ(m, ring.element(ring.mul(ring.value(x.data()), ring.value(y.data())))) << label;
            }
        }
    }
}

// The rows these builds hand the HNT: products above the FFT rows (655,424
// bits) up to the switch to the Vector Transform (10^9 bits), all from the
// short table, which the long table only continues.
constexpr km_u64 fft_rows_end_bits = 655'424;
constexpr km_u64 vector_transform_bits = 1'000'000'000;

// Each of those rows has an exact shape for its ring size, and the table
// planned for the row's capacity is at least the ordinary plan widened by it.
// Other rows may lack one: their products stop with code -3.
TEST(HntFftv3Blocks, EveryServedRowHasItsExactShapePlanned) {
    int served = 0;
    for (const km_HNT::TableRow& row : km_HNT::short_table) {
        const km_u64 n = km_HNT::row_ring_words(row);
        const km_u64 capacity = km_HNT::row_capacity(row);
        if (capacity <= fft_rows_end_bits) continue;
        ++served;
        km_FFTv3::ctp_t shape;
        ASSERT_NO_THROW(km_FFTv3::ctp_t::select_exact(shape, 32 * n)) << "n " << n << " capacity " << capacity;
        km_FFTv3::table_d least;
        least.plan(fft_rows_end_bits);
        least.widen(shape);
        EXPECT_GE(km_HNT::block_fft_table_bytes(capacity), least.bytes) << "n " << n;
        if (capacity >= vector_transform_bits) break;
    }
    EXPECT_GT(served, 100);
}

TEST(HntFftv3Blocks, RingWithoutAnExactShapeStopsWithCodeMinusThree) {
    // 84 words = 2,688 bits = 2^7 x 21 = 3 x 2^7 x 7: no field width from 9 to 20 fits.
    km_HNT::BlockProduct product;
    // A table is present, so the FFT is asked for; none is read.
    double unread = 0;
    km_MULv3::TwiddleTables tables{};
    tables.fft_table = &unread;
    try {
        km_HNT::make_inner_fft(product, 84, &tables);
        ADD_FAILURE() << "no exception";
    } catch (const km_exception& e) {
        EXPECT_EQ(e.code, -3);
    }
}

// A built table of a moderate reach covers the exact shapes of every row up
// to that reach, and the general rows of the FFT products it stands in for.
TEST(HntFftv3Blocks, BuiltTableCoversRowsAndFftRows) {
    const km_u64 reach = 1 << 24;
    const hnt_test::OwnTables own(reach);
    const auto* table = static_cast<const km_FFTv3::table_t*>(own.tables.fft_table);
    ASSERT_NE(table, nullptr);
    for (const km_HNT::TableRow& row : km_HNT::short_table) {
        if (km_HNT::row_capacity(row) > fft_rows_end_bits) {
            const km_u64 n = km_HNT::row_ring_words(row);
            km_FFTv3::ctp_t shape;
            km_FFTv3::ctp_t::select_exact(shape, 32 * n);
            EXPECT_TRUE(table->covers(shape)) << "n " << n;
        }
        if (km_HNT::row_capacity(row) >= reach) break;
    }
    // The FFT rows of these builds end at 20,482 words of 32 bits.
    EXPECT_EQ(fft_rows_end_bits, km_u64{32 * 20'482});
    km_FFTv3::ctp_t largest;
    km_FFTv3::ctp_t::select(largest, fft_rows_end_bits);
    EXPECT_TRUE(table->covers(largest));
}

}  // namespace
