/*
 * Runs kernels that return just words [first, end) of a product or square and compares them with
 * slices of a full reference result. A shape and a pattern give one pair of operands, and two
 * nested loops then try the windows of their product, empty ones included. Output and scratch lie
 * between guard words, and the scratch is sized for the very window being computed. expect_window
 * holds the acceptance rule: exact while the window starts at or below the shorter operand's
 * length, possibly a little low in its first word beyond that. A closing test pins that shortfall
 * on one fixed square.
 */
#include "kalvex/bignum/karatsuba_range.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "kalvex/bignum/tests/reference.h"

namespace {

using reference::Guarded;
using reference::Pattern;
using reference::Words32;
using reference::Words64;

// The window may fall short of the exact words [first, end) only by the carry
// of the partial products that were never formed, each below word first, so by
// less than their count; and only when some were dropped.
template <class W>
void expect_window(const std::vector<W>& got, const std::vector<W>& product, km_pL first, km_pL end, bool may_drop,
                   std::uint64_t dropped_products) {
    // A failed fatal assertion leaves just this helper, so the caller's loops go on. It has to
    // come first because the loop below indexes got by the length of exact.
    ASSERT_EQ(got.size(), end - first);
    const std::vector<W> exact(product.begin() + first, product.begin() + end);
    // An empty window is settled here as well, since difference[0] below needs at least one word.
    if (!may_drop || exact.empty()) {
        EXPECT_EQ(got, exact);
        return;
    }
    // exact - got, one word at a time: no borrow out, and a result of one small word.
    unsigned __int128 borrow = 0;
    std::vector<W> difference(exact.size());
    for (std::size_t i = 0; i < exact.size(); ++i) {
        // The sum is formed in 128 bits because got[i] + borrow can reach 2^64. With got[i] all
        // ones and a borrow of 1 it exceeds whatever exact[i] holds, so the borrow carries on and
        // the cast leaves exact[i] as the difference.
        const unsigned __int128 subtrahend = static_cast<unsigned __int128>(got[i]) + borrow;
        borrow = exact[i] < subtrahend ? 1 : 0;
        difference[i] = static_cast<W>(exact[i] - subtrahend);
    }
    EXPECT_EQ(borrow, 0u) << "window above the exact product";
    for (std::size_t i = 1; i < difference.size(); ++i) EXPECT_EQ(difference[i], W{0}) << "word " << i;
    // Callers pass xn * yn, the count of all word products, as a generous ceiling on the dropped
    // ones: 41x40 allows a shortfall of up to 1640, which fits one word of either size.
    EXPECT_LE(difference[0], dropped_products);
}

struct Shape {
    km_pL xn;
    km_pL yn;
};

// Equal lengths also reach the elm_range kernels, and 14x30 with 30x14 puts the shorter operand on
// either side.
constexpr Shape shapes[] = {{1, 1}, {1, 7}, {5, 5}, {13, 13}, {20, 20}, {14, 30}, {30, 14}, {10, 45}, {41, 40}};

std::string case_name(const Shape& shape, Pattern pattern, km_pL first, km_pL end) {
    return std::to_string(shape.xn) + "x" + std::to_string(shape.yn) + " " + reference::name_of(pattern) + " window [" +
           std::to_string(first) + ", " + std::to_string(end) + ")";
}

TEST(ProductWindows, C64WindowsOfProductsAndSquares) {
    // The fixed seed repeats the same operands on each run, so a window named in a failure can be
    // reproduced.
    std::mt19937_64 random(2167);
    for (const Shape& shape : shapes) {
        for (Pattern pattern : {Pattern::random, Pattern::all_ones}) {
            const Words64 x = reference::make<km_u64>(pattern, shape.xn, random);
            const Words64 y = reference::make<km_u64>(pattern, shape.yn, random);
            const Words64 product = reference::gmp_multiply(x.data(), shape.xn, y.data(), shape.yn);
            const Words64 square = reference::gmp_multiply(x.data(), shape.xn, x.data(), shape.xn);
            const km_pL full = shape.xn + shape.yn;
            for (km_pL first = 0; first <= full; ++first) {
                // end starts at first, so a zero-word window is tried at each position up to
                // [full, full). 1x1 gives 6 windows, 41x40 gives 82 * 83 / 2 = 3403.
                for (km_pL end = first; end <= full; ++end) {
                    SCOPED_TRACE(case_name(shape, pattern, first, end));
                    Guarded<km_u64> out(end - first);
                    Guarded<km_u64> scratch(kmb_MULB_c64i_mul_range_scratch(first, end, shape.xn, shape.yn));
                    kmb_MULB_c64i_mul_range(out.data(), first, end, x.data(), shape.xn, y.data(), shape.yn,
                                            scratch.data());
                    // For 14x30, windows starting at words 0 to 14 must be exact, while those
                    // starting at 15 or later may fall short.
                    expect_window(out.contents(), product, first, end, first > std::min(shape.xn, shape.yn),
                                  shape.xn * shape.yn);
                    EXPECT_TRUE(out.guards_intact());
                    EXPECT_TRUE(scratch.guards_intact());
                    if (shape.xn == shape.yn) {
                        // out and scratch still hold what the general kernel left there, so this
                        // one cannot count on zeroed memory. It shares the scratch size of the
                        // general rule for equal lengths.
                        kmb_MULB_c64i_elm_range(out.data(), first, end, x.data(), y.data(), shape.xn, scratch.data());
                        expect_window(out.contents(), product, first, end, first > shape.xn, shape.xn * shape.yn);
                        EXPECT_TRUE(out.guards_intact());
                    }
                    // The square of x has 2 * xn words, which can be fewer than the product has:
                    // at 1x7 the product has 8 and the square 2, so a larger end would slice past
                    // the square.
                    if (end > 2 * shape.xn) continue;
                    Guarded<km_u64> square_scratch(kmb_MULB_c64i_sqr_range_scratch(first, end, shape.xn));
                    kmb_MULB_c64i_sqr_range(out.data(), first, end, x.data(), shape.xn, square_scratch.data());
                    expect_window(out.contents(), square, first, end, first > shape.xn, shape.xn * shape.xn);
                    EXPECT_TRUE(out.guards_intact());
                    EXPECT_TRUE(square_scratch.guards_intact());
                }
            }
        }
    }
}

// The same sweep on 32-bit words, with the expected results taken from reference::multiply instead
// of GMP.
TEST(ProductWindows, C32WindowsOfProductsAndSquares) {
    std::mt19937_64 random(2168);
    for (const Shape& shape : shapes) {
        for (Pattern pattern : {Pattern::random, Pattern::all_ones}) {
            const Words32 x = reference::make<km_u32>(pattern, shape.xn, random);
            const Words32 y = reference::make<km_u32>(pattern, shape.yn, random);
            const Words32 product = reference::multiply(x.data(), shape.xn, y.data(), shape.yn);
            const Words32 square = reference::multiply(x.data(), shape.xn, x.data(), shape.xn);
            const km_pL full = shape.xn + shape.yn;
            for (km_pL first = 0; first <= full; ++first) {
                for (km_pL end = first; end <= full; ++end) {
                    SCOPED_TRACE(case_name(shape, pattern, first, end));
                    Guarded<km_u32> out(end - first);
                    Guarded<km_u32> scratch(kmi_MULB_c32_mul_range_scratch(first, end, shape.xn, shape.yn));
                    kmi_MULB_c32_mul_range(out.data(), first, end, x.data(), shape.xn, y.data(), shape.yn,
                                           scratch.data());
                    expect_window(out.contents(), product, first, end, first > std::min(shape.xn, shape.yn),
                                  shape.xn * shape.yn);
                    EXPECT_TRUE(out.guards_intact());
                    EXPECT_TRUE(scratch.guards_intact());
                    if (shape.xn == shape.yn) {
                        kmi_MULB_c32_elm_range(out.data(), first, end, x.data(), y.data(), shape.xn, scratch.data());
                        expect_window(out.contents(), product, first, end, first > shape.xn, shape.xn * shape.yn);
                    }
                    if (end > 2 * shape.xn) continue;
                    Guarded<km_u32> square_scratch(kmi_MULB_c32_sqr_range_scratch(first, end, shape.xn));
                    kmi_MULB_c32_sqr_range(out.data(), first, end, x.data(), shape.xn, square_scratch.data());
                    expect_window(out.contents(), square, first, end, first > shape.xn, shape.xn * shape.xn);
                    EXPECT_TRUE(out.guards_intact());
                    EXPECT_TRUE(square_scratch.guards_intact());
                }
            }
        }
    }
}

TEST(ProductWindows, DroppedCarryShowsOnlyInTheLowestWord) {
    // All ones: every dropped product carries, so the window's lowest word is
    // short, while the words above it are exact.
    const Words64 x(8, ~km_u64{0});
    const Words64 square = reference::gmp_multiply(x.data(), 8, x.data(), 8);
    Words64 out(6);
    Words64 scratch(kmb_MULB_c64i_sqr_range_scratch(10, 16, 8));
    // The square has 16 words and 10 lies above the operand length 8, so this window is in the
    // range where carry from below may be lost. out[0] is word 10 of the square and out[5] is word
    // 15.
    kmb_MULB_c64i_sqr_range(out.data(), 10, 16, x.data(), 8, scratch.data());
    // The comparison is strict: a kernel that recovered the lost carry would pass expect_window
    // but fail here.
    EXPECT_LT(out[0], square[10]);
    EXPECT_TRUE(std::equal(out.begin() + 1, out.end(), square.begin() + 11));
}

}  // namespace
