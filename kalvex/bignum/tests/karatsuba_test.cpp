/*
 * Checks the Karatsuba multiply and square kernels for 32-bit and 64-bit words against reference
 * results. Operands from a seeded generator go to the check_ helpers, which ask the library for a
 * scratch size, run the kernel between guard words and compare. The switch points are state shared
 * by the kernels and the scratch rules, so a test that needs particular ones installs them through
 * SwitchPoints before it asks for a size. Further tests pin the scratch formula as numbers and
 * exercise the compare and difference steps on hand-worked halves.
 */
#include "kalvex/bignum/karatsuba.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "kalvex/bignum/basecase.h"
#include "kalvex/bignum/mulb_switch_points.h"
#include "kalvex/bignum/tests/reference.h"

namespace karatsuba_test {

namespace {

using reference::Guarded;
using reference::Pattern;
using reference::Words32;
using reference::Words64;

// Switch points for one test, restored afterwards.
class SwitchPoints {
public:
    // saved_ is initialised before the body runs, so it captures the earlier selection and not the
    // new one.
    explicit SwitchPoints(const kmi_MULB_SwitchPoints& points) : saved_(kmi_MULB_switch_points()) {
        kmi_MULB_select_switch_points(points);
    }
    // Restoring in the destructor also covers a test left early by a fatal assertion, so the
    // selection does not leak into the next test.
    ~SwitchPoints() { kmi_MULB_select_switch_points(saved_); }

private:
    kmi_MULB_SwitchPoints saved_;
};

std::string describe(const kmi_MULB_SwitchPoints& p) {
    return "switch points " + std::to_string(p.c32_sqr) + "/" + std::to_string(p.c32_mul) + "/" +
           std::to_string(p.c64_sqr) + "/" + std::to_string(p.c64_mul);
}

std::string case_name(km_pL xn, km_pL yn, Pattern pattern) {
    return std::to_string(xn) + "x" + std::to_string(yn) + " " + reference::name_of(pattern);
}

// Runs each kernel with exactly the scratch its rule asks for, inside guard
// words, and checks the result against the reference (c32) or GMP (c64).
void check_c32_square(const Words32& x) {
    const km_pL n = x.size();
    Guarded<km_u32> out(2 * n);
    // The size comes from the switch points selected at this moment. They must stay the same until
    // the kernel has run, or size and recursion would no longer agree.
    Guarded<km_u32> scratch(kmi_MULB_c32_sqr_scratch(n));
    kmi_MULB_c32_sqr_karatsuba(out.data(), x.data(), n, scratch.data());
    EXPECT_EQ(out.contents(), reference::multiply(x.data(), n, x.data(), n));
    EXPECT_TRUE(out.guards_intact());
    EXPECT_TRUE(scratch.guards_intact());
}

void check_c32_product(const Words32& x, const Words32& y) {
    Guarded<km_u32> out(x.size() + y.size());
    Guarded<km_u32> scratch(kmi_MULB_c32_mul_scratch(x.size(), y.size()));
    // Equal lengths have an entry point of their own, which is tried first. The general one below
    // then runs on the same buffers and has to cope with scratch that is already used.
    if (x.size() == y.size()) {
        kmi_MULB_c32_mul_karatsuba(out.data(), x.data(), y.data(), x.size(), scratch.data());
        EXPECT_EQ(out.contents(), reference::multiply(x.data(), x.size(), y.data(), y.size()));
    }
    kmi_MULB_c32_mul_general(out.data(), x.data(), x.size(), y.data(), y.size(), scratch.data());
    EXPECT_EQ(out.contents(), reference::multiply(x.data(), x.size(), y.data(), y.size()));
    EXPECT_TRUE(out.guards_intact());
    EXPECT_TRUE(scratch.guards_intact());
}

void check_c64_square(const Words64& x) {
    const km_pL n = x.size();
    Guarded<km_u64> out(2 * n);
    Guarded<km_u64> scratch(kmb_MULB_c64i_sqr_scratch(n));
    kmb_MULB_c64i_sqr(out.data(), x.data(), n, scratch.data());
    EXPECT_EQ(out.contents(), reference::gmp_multiply(x.data(), n, x.data(), n));
    EXPECT_TRUE(out.guards_intact());
    EXPECT_TRUE(scratch.guards_intact());
}

void check_c64_product(const Words64& x, const Words64& y) {
    // Computed once, as both entry points have to produce this same product.
    const Words64 expected = reference::gmp_multiply(x.data(), x.size(), y.data(), y.size());
    Guarded<km_u64> out(x.size() + y.size());
    Guarded<km_u64> scratch(kmb_MULB_c64i_mul_scratch(x.size(), y.size()));
    if (x.size() == y.size()) {
        kmb_MULB_c64i_elm(out.data(), x.data(), y.data(), x.size(), scratch.data());
        EXPECT_EQ(out.contents(), expected);
    }
    kmb_MULB_c64i_mul(out.data(), x.data(), x.size(), y.data(), y.size(), scratch.data());
    EXPECT_EQ(out.contents(), expected);
    EXPECT_TRUE(out.guards_intact());
    EXPECT_TRUE(scratch.guards_intact());
}

// Lengths from 1 to 4 switch points, and the unequal shapes that take each path
// of the chunked product: b = a + 1, 2a, 2a + 1, 3a - 1, 3a, 3a + 1, 4a, 5a,
// 5a + 1 and 7a + 3 for a at and around the switch point.
std::vector<std::pair<km_pL, km_pL>> unequal_shapes(km_pL switch_point) {
    std::vector<std::pair<km_pL, km_pL>> shapes;
    // A switch point of 10 gives a = 9, 10, 11 and 21, and a = 10 is paired with b = 11, 19, 20,
    // 21, 29, 30, 31, 40, 50, 51 and 73. The switch point must be at least 2, or a would be 0. At
    // a = 1 some pairs repeat and 2a - 1 gives 1x1, which the product checks handle as equal
    // lengths.
    for (km_pL a : {switch_point - 1, switch_point, switch_point + 1, 2 * switch_point + 1}) {
        for (km_pL b :
             {a + 1, 2 * a - 1, 2 * a, 2 * a + 1, 3 * a - 1, 3 * a, 3 * a + 1, 4 * a, 5 * a, 5 * a + 1, 7 * a + 3}) {
            shapes.emplace_back(a, b);
        }
    }
    return shapes;
}

// Low values make short operands recurse deeply: halving 40 words with rounding up goes 20, 10, 5,
// 3, 2, 1. Rows with mixed values let the kernels switch at different lengths within one run.
const kmi_MULB_SwitchPoints small_switch_points[] = {
    {2, 2, 2, 2}, {3, 3, 3, 3}, {2, 3, 3, 2}, {5, 4, 4, 5}, {4, 7, 7, 3},
};

class KaratsubaTest : public ::testing::TestWithParam<kmi_MULB_SwitchPoints> {};

TEST_P(KaratsubaTest, SquaresAndEqualProductsUpToFourSwitchPoints) {
    // Must stay a named object: a temporary would restore the old switch points at the end of this
    // statement.
    SwitchPoints points(GetParam());
    SCOPED_TRACE(describe(GetParam()));
    std::mt19937_64 random(2162);
    // At least 40 words, so that small switch points recurse several levels deep.
    const km_pL longest = std::max<km_pL>(
        40, 4 * std::max({GetParam().c32_sqr, GetParam().c32_mul, GetParam().c64_sqr, GetParam().c64_mul}));
    for (Pattern pattern : reference::all_patterns) {
        for (km_pL n = 1; n <= longest; ++n) {
            SCOPED_TRACE(case_name(n, n, pattern));
            check_c32_square(reference::make<km_u32>(pattern, n, random));
            // The second factor is all ones whatever the pattern, so long carries occur even
            // against sparse or regular first factors.
            check_c32_product(reference::make<km_u32>(pattern, n, random),
                              reference::make<km_u32>(Pattern::all_ones, n, random));
            check_c64_square(reference::make<km_u64>(pattern, n, random));
            check_c64_product(reference::make<km_u64>(pattern, n, random),
                              reference::make<km_u64>(Pattern::all_ones, n, random));
        }
    }
}

TEST_P(KaratsubaTest, UnequalLengthsTakeEveryChunkPath) {
    SwitchPoints points(GetParam());
    SCOPED_TRACE(describe(GetParam()));
    std::mt19937_64 random(2163);
    for (Pattern pattern : {Pattern::random, Pattern::all_ones, Pattern::high_bit}) {
        // The two word sizes have separate multiply switch points, so each gets its own list of
        // shapes.
        for (auto [a, b] : unequal_shapes(GetParam().c32_mul)) {
            SCOPED_TRACE(case_name(a, b, pattern));
            const Words32 x = reference::make<km_u32>(pattern, a, random);
            const Words32 y = reference::make<km_u32>(pattern, b, random);
            check_c32_product(x, y);
            // Swapping the operands checks that the general kernels accept the shorter one on
            // either side.
            check_c32_product(y, x);
        }
        for (auto [a, b] : unequal_shapes(GetParam().c64_mul)) {
            SCOPED_TRACE(case_name(a, b, pattern));
            const Words64 x = reference::make<km_u64>(pattern, a, random);
            const Words64 y = reference::make<km_u64>(pattern, b, random);
            check_c64_product(x, y);
            check_c64_product(y, x);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryBuild, KaratsubaTest, ::testing::ValuesIn(kmi_MULB_switch_point_table));
INSTANTIATE_TEST_SUITE_P(DeepRecursion, KaratsubaTest, ::testing::ValuesIn(small_switch_points));

// No switch points are installed here, so these lengths run with whatever selection is in force.
TEST(Karatsuba, LongOperandsMatchGmp) {
    std::mt19937_64 random(2164);
    const std::pair<km_pL, km_pL> shapes[] = {{100, 100}, {257, 257},  {1000, 1000}, {999, 1001},
                                              {64, 1000}, {333, 1000}, {10, 997},    {1200, 1201}};
    for (auto [a, b] : shapes) {
        for (Pattern pattern : {Pattern::random, Pattern::all_ones}) {
            SCOPED_TRACE(case_name(a, b, pattern));
            const Words64 x = reference::make<km_u64>(pattern, a, random);
            const Words64 y = reference::make<km_u64>(pattern, b, random);
            check_c64_product(x, y);
            if (a == b) check_c64_square(x);
            // The same operands recut into 32-bit words must give the same number, so the c32
            // result is joined back into 64-bit words and held against the 64-bit GMP product.
            const Words32 x32 = reference::to_c32(x);
            const Words32 y32 = reference::to_c32(y);
            Words32 out(x32.size() + y32.size());
            Words32 scratch(kmi_MULB_c32_mul_scratch(x32.size(), y32.size()));
            kmi_MULB_c32_mul_general(out.data(), x32.data(), x32.size(), y32.data(), y32.size(), scratch.data());
            EXPECT_EQ(reference::to_c64(out), reference::gmp_multiply(x.data(), a, y.data(), b));
        }
    }
}

// When the low and high halves of x are the same, their difference is zero and the middle term of
// the Karatsuba step rests on the outer products alone. y stays random, and both operand orders
// are run so that the zero difference appears in either factor.
TEST(Karatsuba, EqualHalvesGiveAZeroDifferenceAndTheRightProduct) {
    std::mt19937_64 random(2165);
    for (km_pL half : {7, 10, 13, 20}) {
        SCOPED_TRACE(half);
        Words64 x = reference::make<km_u64>(Pattern::random, half, random);
        x.insert(x.end(), x.begin(), x.end());
        const Words64 y = reference::make<km_u64>(Pattern::random, 2 * half, random);
        check_c64_square(x);
        check_c64_product(x, y);
        check_c64_product(y, x);
    }
}

TEST(Karatsuba, SquaresAroundTheC64SwitchPointAgreeWithBasecase) {
    std::mt19937_64 random(2166);
    for (km_pL n : {12, 13}) {
        const Words64 x = reference::make<km_u64>(Pattern::random, n, random);
        Words64 by_basecase(2 * n);
        // The basecase takes no scratch and does not recurse, which makes it an independent answer
        // for the same operand.
        kmb_MULB_c64i_sqrB(by_basecase.data(), x.data(), n);
        Words64 by_karatsuba(2 * n);
        Words64 scratch(kmb_MULB_c64i_sqr_scratch(n));
        kmb_MULB_c64i_sqr(by_karatsuba.data(), x.data(), n, scratch.data());
        EXPECT_EQ(by_karatsuba, by_basecase);
    }
}

TEST(Karatsuba, ScratchFollowsTheRecursionRule) {
    // The figures below hold for this one row of switch points, so it is selected whatever the
    // machine would use.
    SwitchPoints points(kmi_MULB_switch_points_of(kmi_MULB_Build::sse3));
    // c64 square (13): S(n) = 2 ceil(n/2) + S(ceil(n/2)) from 13 up.
    EXPECT_EQ(kmb_MULB_c64i_sqr_scratch(12), 0u);
    // ceil(13/2) = 7, so the top level needs 14 words, and 7 is below 13 and adds nothing. For 26
    // the top level needs 26 and the recursion into 13 adds those 14.
    EXPECT_EQ(kmb_MULB_c64i_sqr_scratch(13), 14u);
    EXPECT_EQ(kmb_MULB_c64i_sqr_scratch(26), 26u + 14u);
    // c64 multiply (10): equal lengths S(n); shorter length a: 2a + S(a).
    EXPECT_EQ(kmb_MULB_c64i_mul_scratch(9, 9), 0u);
    // Length 20 needs 20 words, then its half of 10 is still at the switch point and needs 10
    // more; 5 needs none.
    EXPECT_EQ(kmb_MULB_c64i_mul_scratch(20, 20), 20u + 10u);
    // The shorter length decides: 9 is below 10, so the longer operand of 50 words costs no
    // scratch.
    EXPECT_EQ(kmb_MULB_c64i_mul_scratch(9, 50), 0u);
    // The shorter length is the second argument here: 2 * 20 = 40 for the chunk, plus the 30 of an
    // equal 20-word product.
    EXPECT_EQ(kmb_MULB_c64i_mul_scratch(50, 20), 40u + 20u + 10u);
    // c32 (15 and 14).
    EXPECT_EQ(kmi_MULB_c32_sqr_scratch(14), 0u);
    // ceil(15/2) = 8 gives 16 words, and 8 is below 15, so the recursion stops there.
    EXPECT_EQ(kmi_MULB_c32_sqr_scratch(15), 16u);
    EXPECT_EQ(kmi_MULB_c32_mul_scratch(14, 14), 14u);
    EXPECT_EQ(kmi_MULB_c32_mul_scratch(13, 14), 0u);
}

// The halves lie back to back, least significant word first, with ln low words and then hn high
// words. In the cases ln equals hn or is one more, as when an odd length is split. Equal halves
// count as low_ge_high = 1.
TEST(KaratsubaBlocks, CompareHalves) {
    struct Case {
        const char* name;
        Words32 words;
        km_pL ln;
        km_pL hn;
        int low_ge_high;
    };
    // The highest words decide first: {0, 8} beats {9, 7} because 8 > 7, although 0 < 9. With
    // three low words and two high ones, a non-zero third word settles it at once; if it is zero
    // the other two are compared, so {1, 1, 0} loses to {2, 1} on the lowest word.
    const Case cases[] = {
        {"equal", {5, 7, 5, 7}, 2, 2, 1},
        {"low_top_larger", {0, 8, 9, 7}, 2, 2, 1},
        {"high_top_larger", {9, 7, 0, 8}, 2, 2, 0},
        {"decided_by_lowest_word", {4, 7, 5, 7}, 2, 2, 0},
        {"odd_low_top_nonzero", {0, 0, 1, 9, 9}, 3, 2, 1},
        {"odd_low_top_zero_high_larger", {1, 1, 0, 2, 1}, 3, 2, 0},
        {"odd_low_top_zero_equal", {2, 1, 0, 2, 1}, 3, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kmi_MULB_c32_compare_halves(c.words.data(), c.ln, c.words.data() + c.ln, c.hn), c.low_ge_high);
    }
}

TEST(KaratsubaBlocks, AbsoluteDifferencesOfHalves) {
    struct Case {
        const char* name;
        Words32 words;
        km_pL ln;
        km_pL hn;
        Words32 expected;
    };
    // Worked in base 2^32: {0, 5} minus {1, 2} borrows from the 5 and leaves {0xFFFFFFFF, 2}. In
    // the odd case {0, 0, 1} minus {1, 0} the borrow runs through two words and clears the third.
    // The result has ln words even when the high half is the larger, so its top word is then 0.
    const Case cases[] = {
        {"low_larger_with_borrow", {0, 5, 1, 2}, 2, 2, {0xFFFFFFFFu, 2}},
        {"high_larger", {1, 2, 0, 5}, 2, 2, {0xFFFFFFFFu, 2}},
        {"odd_low_top_takes_the_borrow", {0, 0, 1, 1, 0}, 3, 2, {0xFFFFFFFFu, 0xFFFFFFFFu, 0}},
        {"odd_high_larger_top_zero", {1, 1, 0, 2, 1}, 3, 2, {1, 0, 0}},
        {"equal", {3, 4, 3, 4}, 2, 2, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The difference routine is told the direction by this flag, so the comparison has to come
        // first and use the same halves.
        const int ge = kmi_MULB_c32_compare_halves(c.words.data(), c.ln, c.words.data() + c.ln, c.hn);
        Words32 out(c.ln);
        kmi_MULB_c32_abs_diff(c.words.data(), ge, c.ln, c.hn, out.data());
        EXPECT_EQ(out, c.expected);
        Words32 x_out(c.ln);
        Words32 y_out(c.ln);
        // The paired form gets the same words as both operands, so both outputs must equal the
        // single result.
        kmi_MULB_c32_abs_diff2(c.words.data(), ge, c.words.data(), ge, c.ln, c.hn, x_out.data(), y_out.data());
        EXPECT_EQ(x_out, c.expected);
        EXPECT_EQ(y_out, c.expected);
    }
}

}  // namespace

}  // namespace karatsuba_test
