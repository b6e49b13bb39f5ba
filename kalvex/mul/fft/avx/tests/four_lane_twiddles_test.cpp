// The four-lane twiddle families against the circle computed in long double:
// level positions, the quarter circle of every built level, lower levels as
// exact copies of the top level, and the butterfly constants of families 3
// and 5 below level 4.
#include <cmath>
#include <cstring>

#include "kalvex/mul/fft/avx/tests/four_lane_support.h"

namespace km_FFTv2::four_lane_testing {
namespace {

// The copy through memcpy gives the exact bit pattern, so comparing two results is stricter than
// comparing doubles: 0.0 and -0.0 would differ.
std::uint64_t twiddle_bits(double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// Entry d of level j: cosine and sine.
std::pair<double, double> twiddle_entry(const twiddle_set* family, int level, std::size_t d) {
    // Each block of eight doubles holds four cosines, then their four sines. Entry 6 is in the
    // block at double 8, with its cosine at double 10 and its sine at double 14.
    const double* block = family->rows[level] + 8 * (d / 4);
    return {block[d % 4], block[4 + d % 4]};
}

// Pairs a family with its odd factor m, which the tests use to work out level sizes; a wrong m
// would shift every expected position.
struct TwiddleFamilyRow {
    const char* name;
    int m;
    const twiddle_set* (*family)(const FourLaneTable&);
};

const TwiddleFamilyRow twiddle_family_rows[] = {
    {"family1", 1, [](const FourLaneTable& t) { return t.table(); }},
    {"family3", 3, [](const FourLaneTable& t) { return t.family3(); }},
    {"family5", 5, [](const FourLaneTable& t) { return t.family5(); }},
};

TEST(FourLaneTwiddles, EveryLevelHoldsItsQuarterCircleWhereTheKernelsLook) {
    // The depths differ so that the loops must follow each family's own depth.
    const FourLaneTable table(9, 8, 8);
    for (const TwiddleFamilyRow& row : twiddle_family_rows) {
        SCOPED_TRACE(row.name);
        const twiddle_set* family = row.family(table);
        // The builder clears all row pointers first and sets only those from level 4 up, so a
        // lower level must stay null.
        for (int level = 0; level < 4; ++level) EXPECT_EQ(family->rows[level], nullptr) << level;
        for (int level = 4; level <= family->depth; ++level) {
            const std::size_t order = static_cast<std::size_t>(row.m) << level;
            // A level of order m * 2^level has order/4 entries of two doubles, so it fills order/2
            // doubles and ends where the next level starts. Family 3 at level 4 has order 48: its
            // 12 entries take doubles 24 to 47, and level 5 starts at 48. The check is an ASSERT
            // because the loop below reads through this pointer.
            ASSERT_EQ(family->rows[level], family->base + order / 2) << level;
            for (std::size_t d = 0; d < order / 4; ++d) {
                const long double angle = 2 * pi_ld() * static_cast<long double>(d) / static_cast<long double>(order);
                const auto [c, s] = twiddle_entry(family, level, d);
                // The builder multiplies d by a step already rounded to double, so the result can
                // miss the long double value by a little more than the final rounding.
                EXPECT_NEAR(c, static_cast<double>(std::cos(angle)), 4e-16) << level << " " << d;
                EXPECT_NEAR(s, static_cast<double>(std::sin(angle)), 4e-16) << level << " " << d;
            }
        }
        EXPECT_EQ(family->rows[family->depth + 1], nullptr);
    }
}

TEST(FourLaneTwiddles, LowerLevelsAreExactCopiesOfTheTopLevel) {
    const FourLaneTable table(10, 9, 9);
    for (const TwiddleFamilyRow& row : twiddle_family_rows) {
        SCOPED_TRACE(row.name);
        const twiddle_set* family = row.family(table);
        // Comparing neighbours down to level 4 ties every level to the top one, since each step
        // requires equal bits.
        for (int level = family->depth; level > 4; --level) {
            const std::size_t lower_entries = (static_cast<std::size_t>(row.m) << (level - 1)) / 4;
            for (std::size_t d = 0; d < lower_entries; ++d) {
                const auto lower = twiddle_entry(family, level - 1, d);
                // Halving the order doubles the angle step, so entry d below has the same angle as
                // entry 2d above.
                const auto upper = twiddle_entry(family, level, 2 * d);
                ASSERT_EQ(twiddle_bits(lower.first), twiddle_bits(upper.first)) << level << " " << d;
                ASSERT_EQ(twiddle_bits(lower.second), twiddle_bits(upper.second)) << level << " " << d;
            }
        }
    }
}

TEST(FourLaneTwiddles, ADepthBelowFourBuildsLevelFour) {
    // The requested depth of 2 is raised to 4, the lowest level that is built.
    const FourLaneTable table(2, 2, 2);
    EXPECT_EQ(table.table()->depth, 4);
    EXPECT_EQ(table.family3()->depth, 4);
    EXPECT_NE(table.table()->rows[4], nullptr);
    // e^(2 pi i d/16), d = 0 .. 3.
    const double cosines[4] = {1.0, 0.9238795325112867, 0.7071067811865476, 0.3826834323650898};
    const double sines[4] = {0.0, 0.3826834323650898, 0.7071067811865476, 0.9238795325112867};
    for (std::size_t d = 0; d < 4; ++d) {
        EXPECT_NEAR(twiddle_entry(table.table(), 4, d).first, cosines[d], 2e-16) << d;
        EXPECT_NEAR(twiddle_entry(table.table(), 4, d).second, sines[d], 2e-16) << d;
    }
}

TEST(FourLaneTwiddles, FamiliesThreeAndFiveKeepTheirButterflyConstantsBelowLevelFour) {
    const FourLaneTable table(8, 7, 7);
    // The expected head of a family: the doubles from base up to the start of level 4.
    struct HeadRow {
        const char* name;
        const twiddle_set* family;
        std::vector<long double> values;  // in four lanes each, from double 0 on
    };
    const long double degree = pi_ld() / 180;
    const HeadRow heads[] = {
        {"family3", table.family3(), {0, 0.5L, std::sqrt(3.0L) / 2}},
        {"family5",
         table.family5(),
         {0, std::sin(18 * degree), std::cos(18 * degree), -std::cos(36 * degree), std::sin(36 * degree)}},
    };
    for (const HeadRow& head : heads) {
        for (std::size_t i = 0; i < head.values.size(); ++i) {
            for (std::size_t lane = 0; lane < 4; ++lane) {
                EXPECT_NEAR(head.family->base[4 * i + lane], static_cast<double>(head.values[i]), 2e-16)
                    << head.name << " constant " << i << " lane " << lane;
            }
        }
        // Zero up to level 4 past the constants.
        for (std::size_t i = 4 * head.values.size(); i < 8 * (head.family == table.family3() ? 3u : 5u); ++i) {
            // Level 4 starts at double 8 * m, so family 3 must be zero from 12 to 23 and family 5
            // from 20 to 39. The builder clears this range before it writes the constants, hence
            // the exact comparison.
            EXPECT_EQ(head.family->base[i], 0.0) << head.name << " double " << i;
        }
    }
}

}  // namespace
}  // namespace km_FFTv2::four_lane_testing
