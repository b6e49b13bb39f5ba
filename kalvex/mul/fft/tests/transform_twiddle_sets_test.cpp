// The twiddle sets: layout, values against long double cos/sin, bit-exact
// decimation between levels, and the radix-3/radix-5 constants.
#include "kalvex/mul/fft/tests/transform_support.h"

#include <cstddef>

namespace km_FFTv2::testing {
namespace {

const long double pi = 3.14159265358979323846264338327950288L;

// set holds pointers into memory. Moving a Built keeps them good, as the vector hands over its
// buffer; a copy would have its set point into the original's memory.
struct Built {
    std::vector<pair_t> memory;
    twiddle_set set{};
    double* data() { return memory.front().real; }
};

Built build(std::int32_t factor, std::int32_t depth) {
    Built b;
    // The extra element covers a remainder lost in the division. Factors 3 and 5 have builders of
    // their own, which also fill in the radix constants ahead of the rows.
    b.memory.resize(twiddle_set_bytes(factor, depth) / sizeof(pair_t) + 1);
    if (factor == 3) {
        twiddle_set::build_radix3(&b.set, b.data(), depth);
    } else if (factor == 5) {
        twiddle_set::build_radix5(&b.set, b.data(), depth);
    } else {
        twiddle_set::build(&b.set, b.data(), factor, depth);
    }
    return b;
}

// Twiddles lie in groups of four doubles: two cosines, then their two sines. For t = 3 the cosine
// is at row[5] and the sine at row[7].
double twiddle_cos(const double* row, std::size_t t) {
    return row[4 * (t / 2) + t % 2];
}
double twiddle_sin(const double* row, std::size_t t) {
    return row[4 * (t / 2) + 2 + t % 2];
}

TEST(TwiddleSets, HeaderKeepsTheTableLayout) {
    EXPECT_EQ(sizeof(twiddle_set), 528u);
    EXPECT_EQ(offsetof(twiddle_set, rows), 8u);
    EXPECT_EQ(offsetof(twiddle_set, depth), 524u);
    // A set takes factor * 2^depth doubles: 3 * 2^5 * 8 = 768 bytes. Depth 1 counts as depth 3,
    // hence 8 * 8 = 64.
    EXPECT_EQ(twiddle_set_bytes(1, 7), 1024u);
    EXPECT_EQ(twiddle_set_bytes(3, 5), 768u);
    EXPECT_EQ(twiddle_set_bytes(5, 4), 640u);
    EXPECT_EQ(twiddle_set_bytes(1, 1), 64u);
}

TEST(TwiddleSets, ShallowDepthsBuildDepthThree) {
    const Built three = build(1, 3);
    for (std::int32_t depth : {0, 1, 2}) {
        Built shallow = build(1, depth);
        EXPECT_EQ(shallow.set.depth, 3) << depth;
        EXPECT_EQ(std::memcmp(shallow.memory.data(), three.memory.data(), 8 * sizeof(double)), 0) << depth;
        EXPECT_EQ(shallow.set.rows[3], shallow.data() + 4) << depth;
    }
    Built b = build(1, 3);
    const double r = std::cos(static_cast<double>(pi / 4));
    // The four doubles ahead of row 3 are zero. The two entries for 45 degrees are taken from the
    // table itself, so this comparison fixes the layout and the exact 0 and 1, while the two
    // checks below bound the 45-degree values.
    const double want[8] = {0, 0, 0, 0, 1, twiddle_cos(b.set.rows[3], 1), 0, twiddle_sin(b.set.rows[3], 1)};
    EXPECT_EQ(std::memcmp(b.data(), want, sizeof(want)), 0);
    // Within one unit in the last place: the angle is (double)1 * (2 pi / 8).
    EXPECT_NEAR(b.data()[5], r, 1.2e-16);
    EXPECT_NEAR(b.data()[7], r, 1.2e-16);
    EXPECT_EQ(b.set.rows[0], nullptr);
    EXPECT_EQ(b.set.rows[1], nullptr);
    EXPECT_EQ(b.set.rows[2], nullptr);
    EXPECT_EQ(b.set.base, b.data());
}

TEST(TwiddleSets, LevelFourOfFactorOne) {
    Built b = build(1, 4);
    const double* row = b.set.rows[4];
    // Length 16 gives steps of pi / 8 for t = 0 to 3, listed as the rows store them: cosines of t
    // = 0, 1, their sines, then the same for t = 2, 3.
    const long double want[8] = {1, cosl(pi / 8), 0, sinl(pi / 8), cosl(pi / 4), cosl(3 * pi / 8), sinl(pi / 4),
                                 sinl(3 * pi / 8)};
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(row[i], static_cast<double>(want[i]), 2e-16) << i;
    }
}

class EveryFamily : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(EveryFamily, RowsTileTheMemoryAndMatchTheCircle) {
    const std::int32_t factor = GetParam();
    const std::int32_t depth = 11;
    Built b = build(factor, depth);
    const std::size_t f = static_cast<std::size_t>(factor);
    EXPECT_EQ(b.set.depth, depth);
    for (std::int32_t level = 3; level <= depth; ++level) {
        // A row covers a quarter circle: length / 4 twiddles of two doubles, so it fills length /
        // 2 doubles and ends where the next begins. For factor 3, row 3 runs from double 12 to 24
        // and row 4 from 24 to 48.
        const std::size_t length = f << level;
        const double* row = b.set.rows[level];
        // Each row starts f 2^(level-1) doubles in and the top one ends the memory.
        EXPECT_EQ(row, b.data() + length / 2) << level;
        for (std::size_t t = 0; t < length / 4; ++t) {
            const long double angle = 2 * pi * static_cast<long double>(t) / static_cast<long double>(length);
            ASSERT_NEAR(twiddle_cos(row, t), static_cast<double>(cosl(angle)), 3e-16) << level << " " << t;
            ASSERT_NEAR(twiddle_sin(row, t), static_cast<double>(sinl(angle)), 3e-16) << level << " " << t;
        }
        if (level < depth) {
            // Every other twiddle of the level above, bit for bit.
            const double* upper = b.set.rows[level + 1];
            for (std::size_t t = 0; t < length / 4; ++t) {
                ASSERT_EQ(twiddle_cos(row, t), twiddle_cos(upper, 2 * t)) << level << " " << t;
                ASSERT_EQ(twiddle_sin(row, t), twiddle_sin(upper, 2 * t)) << level << " " << t;
            }
        }
    }
    Built again = build(factor, depth);
    EXPECT_EQ(std::memcmp(again.data(), b.data(), twiddle_set_bytes(factor, depth)), 0);
}

INSTANTIATE_TEST_SUITE_P(Factors, EveryFamily, ::testing::Values(1, 3, 5));

TEST(TwiddleSets, RadixThreeConstantsAreTableEntries) {
    Built b = build(3, 6);
    const double* c = b.data();
    const double* level3 = b.set.rows[3];
    // Level 3 of factor 3 divides the circle into 24, so t = 2 is 30 degrees, whose sine is 1/2
    // and cosine sqrt(3)/2.
    const double half = twiddle_sin(level3, 2), root = twiddle_cos(level3, 2);
    const double want[12] = {0, 0, half, half, root, root, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(c, want, sizeof(want)), 0);
    // The rounded angle step moves both one unit in the last place away from
    // 1/2 and sqrt(3)/2; the kernels must use these, not the exact values.
    EXPECT_EQ(half, 0.49999999999999994);
    EXPECT_EQ(root, 0.8660254037844387);
}

TEST(TwiddleSets, RadixFiveConstantsAreTableEntries) {
    Built b = build(5, 6);
    const double* c = b.data();
    const double* level3 = b.set.rows[3];
    // Level 3 of factor 5 has steps of 9 degrees. t = 2 is 18 degrees, so its sine and cosine are
    // cos 72 and sin 72; t = 4 is 36 degrees, so cos 144 is the negated cosine and sin 144 the
    // sine.
    const double a = twiddle_sin(level3, 2), s = twiddle_cos(level3, 2);
    const double cc = -twiddle_cos(level3, 4), d = twiddle_sin(level3, 4);
    const double want[20] = {0, 0, a, a, s, s, cc, cc, d, d, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(c, want, sizeof(want)), 0);
    EXPECT_NEAR(a, static_cast<double>(cosl(2 * pi / 5)), 1.2e-16);
    EXPECT_NEAR(s, static_cast<double>(sinl(2 * pi / 5)), 1.2e-16);
    EXPECT_NEAR(cc, static_cast<double>(cosl(4 * pi / 5)), 1.2e-16);
    EXPECT_NEAR(d, static_cast<double>(sinl(4 * pi / 5)), 1.2e-16);
}

}  // namespace
}  // namespace km_FFTv2::testing
