// The table plan and layout against sizes worked out by hand from the part
// formulas, and the built entries against roots of unity in long double.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "kalvex/mul/fftv3/fftv3.h"
#include "kalvex/mul/fftv3/tests/dft_reference.h"
#include "kalvex/runtime/base/exceptions.h"

namespace {

using fftv3_test::unit_root;

// Checks how the twiddle table is planned, laid out in memory and filled. Sizes come from a plan
// alone; then a plan builds a table into memory the test supplies, and the parts, the boundary
// rows and their scales are located by walking the same byte counts the plan reported. The single
// table builders are also run into small arrays with sentinel values behind them. In the arrays of
// four, index i stands for the family 1, 3, 5 or 7; the nine part sizes are in storage order, root
// first, then four family tables, then four boundary tables.
struct plan_case {
    const char* name;
    km_u64 max_length;
    int32_t max_shift[4];
    int32_t depth[4];
    int64_t part_bytes[9];
    int64_t table_bytes;
};

// The total is the nine parts plus a 4640-byte header: for 0 bits the parts add up to 10,112,
// giving 14,752. Depth is the shift less 4 but at least 4, so shift 15 gives 11 and shift 7 gives
// 4. Lengths up to 2049 bits share the smallest plan, and family 7 stays at its least shift 4 in
// all these cases.
TEST(Fftv3TwiddleTables, PlansGiveTheDepthsAndPartSizes) {
    // Parts: root 16 2^(d0-1); family tables 16 f 2^d; boundary 16 f 2^m.
    const plan_case cases[] = {
        {"0 bits", 0, {7, 4, 4, 4}, {4, 4, 4, 4}, {128, 256, 768, 1280, 1792, 2048, 768, 1280, 1792}, 14'752},
        {"2048 bits", 2048, {7, 4, 4, 4}, {4, 4, 4, 4}, {128, 256, 768, 1280, 1792, 2048, 768, 1280, 1792}, 14'752},
        {"2049 bits", 2049, {7, 4, 4, 4}, {4, 4, 4, 4}, {128, 256, 768, 1280, 1792, 2048, 768, 1280, 1792}, 14'752},
        // Rows 0 to 50: (1, 15), (3, 14), (5, 13) are the largest shifts.
        {"655424 bits",
         655'424,
         {15, 14, 13, 4},
         {11, 10, 9, 4},
         {16'384, 32'768, 49'152, 40'960, 1792, 524'288, 786'432, 655'360, 1792},
         2'113'568},
        {"786432 bits",
         786'432,
         {15, 14, 13, 4},
         {11, 10, 9, 4},
         {16'384, 32'768, 49'152, 40'960, 1792, 524'288, 786'432, 655'360, 1792},
         2'113'568},
        {"the last row",
         100'663'296,
         {23, 21, 20, 4},
         {19, 17, 16, 4},
         {4'194'304, 8'388'608, 6'291'456, 5'242'880, 1792, 134'217'728, 100'663'296, 83'886'080, 1792},
         342'892'576},
    };
    for (const plan_case& c : cases) {
        const km_FFTv3::table_d plan(c.max_length);
        EXPECT_EQ(plan.max_length, c.max_length) << c.name;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(plan.max_shift[i], c.max_shift[i]) << c.name << " family index " << i;
            EXPECT_EQ(plan.depth[i], c.depth[i]) << c.name << " depth " << i;
        }
        for (int i = 0; i < 9; ++i) EXPECT_EQ(plan.part_bytes[i], c.part_bytes[i]) << c.name << " part " << i;
        EXPECT_EQ(plan.table_bytes, c.table_bytes) << c.name;
        EXPECT_EQ(plan.bytes, static_cast<km_u64>(c.table_bytes)) << c.name;
    }
    // One bit more than the last row's length has no row to serve it, so the constructor must
    // throw; reaching the line after it is itself a failure.
    try {
        const km_FFTv3::table_d beyond(100'663'297);
        ADD_FAILURE() << "no exception";
    } catch (const km_exception& e) {
        EXPECT_EQ(e.code, -4);
    }
}

// Index 1 is family 3. Adding its shift 9 raises its own depth to 5 and the root depth at index 0
// with it, because the root table serves the deepest family planned, although family 1 itself
// stays at shift 7. Family 2 does not exist, so it is not covered even at the least shift.
TEST(Fftv3TwiddleTables, EmptyPlanResetAndCoverage) {
    km_FFTv3::table_d plan;
    EXPECT_EQ(plan.table_bytes, 0);
    EXPECT_EQ(plan.max_shift[2], 4);
    EXPECT_EQ(plan.depth[3], 4);
    plan.add_row_and_size(3, 9);
    EXPECT_EQ(plan.max_shift[1], 9);
    EXPECT_EQ(plan.depth[1], 5);
    EXPECT_EQ(plan.depth[0], 5);
    EXPECT_TRUE(plan.covers(3, 9));
    EXPECT_FALSE(plan.covers(3, 10));
    EXPECT_FALSE(plan.covers(1, 9));  // family 1 planned only to its least shift
    EXPECT_FALSE(plan.covers(2, 4));
    plan.reset();
    EXPECT_EQ(plan.max_shift[1], 4);
    EXPECT_EQ(plan.table_bytes, 0);
    // A plan builds nothing without memory and answers its size.
    const km_FFTv3::table_d sized(5000);
    km_FFTv3::table_d copy = sized;
    // With a null start, the end address that build returns is numerically the table size, hence
    // the comparison as integers.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(copy.build(nullptr)), static_cast<std::uintptr_t>(sized.table_bytes));
}

// The offsets follow from the sizes: five part pointers take 40 bytes, and each boundary_t takes
// 1128, so the second starts at 1168 and the owner at 40 + 4 * 1128 = 4552. Within a boundary_t,
// one pointer and 64 row pointers put the scales at 520, and 64 doubles more put the family at
// 1032.
TEST(Fftv3TwiddleTables, HeaderLayout) {
    EXPECT_EQ(offsetof(km_FFTv3::table_t, root), 0u);
    EXPECT_EQ(offsetof(km_FFTv3::table_t, radix7), 32u);
    EXPECT_EQ(offsetof(km_FFTv3::table_t, boundaries), 40u);
    EXPECT_EQ(offsetof(km_FFTv3::table_t, boundaries) + 1 * sizeof(km_FFTv3::boundary_t), 1168u);
    EXPECT_EQ(offsetof(km_FFTv3::table_t, boundaries) + 3 * sizeof(km_FFTv3::boundary_t), 3424u);
    EXPECT_EQ(offsetof(km_FFTv3::table_t, owner), 4552u);
    EXPECT_EQ(offsetof(km_FFTv3::boundary_t, scales), 520u);
    EXPECT_EQ(offsetof(km_FFTv3::boundary_t, family), 1032u);
    EXPECT_EQ(offsetof(km_FFTv3::boundary_t, owner), 1040u);
}

// A built table for rows up to 98,304 bits (shifts 12, 11, 10): the parts
// follow the header back to back, and every boundary row lies where its
// level puts it.
TEST(Fftv3TwiddleTables, BuiltTablePartsAndBoundaryRows) {
    const km_FFTv3::table_d plan(98'304);
    ASSERT_EQ(plan.max_shift[0], 12);
    ASSERT_EQ(plan.max_shift[1], 11);
    ASSERT_EQ(plan.max_shift[2], 10);
    // Four spare doubles leave room to round the start up to a 32-byte boundary without running
    // past the vector. The fill of -7 is no valid table entry, so an entry left unwritten fails
    // the comparisons below.
    std::vector<double> memory(static_cast<std::size_t>(plan.table_bytes) / 8 + 4, -7.0);
    auto* start = reinterpret_cast<unsigned char*>((reinterpret_cast<std::uintptr_t>(memory.data()) + 31) & ~std::uintptr_t{31});
    km_FFTv3::table_d copy = plan;
    EXPECT_EQ(copy.build(start), start + plan.table_bytes);
    const auto& table = *reinterpret_cast<const km_FFTv3::table_t*>(start);

    // The first part begins right after the header; from here the pointer moves on by each planned
    // size and must finish exactly at the end of the table.
    const unsigned char* expected = start + 4640;
    const double* parts[5] = {table.root, table.pow2, table.radix3, table.radix5, table.radix7};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(parts[i]), expected) << "part " << i;
        expected += plan.part_bytes[i];
    }
    constexpr int32_t families[4] = {1, 3, 5, 7};
    for (int i = 0; i < 4; ++i) {
        const km_FFTv3::boundary_t& b = table.boundary(families[i]);
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(b.data), expected) << "boundary " << i;
        expected += plan.part_bytes[5 + i];
        EXPECT_EQ(b.family, families[i]);
        EXPECT_EQ(b.max_shift, plan.max_shift[i]);
        for (int32_t j = 0; j < 64; ++j) {
            // Family 7 has shift 4 here, so its range 6 to 5 is empty: it has no rows, yet its
            // part still takes its planned bytes.
            const bool built = j >= 6 && j <= b.max_shift + 1;
            if (built) {
                // A row holds f 2^(j-4) positions of 8 doubles, which is f 2^(j+2) bytes, and
                // starts at an offset equal to that size. Family 1 level 6 thus fills bytes 256 to
                // 511 and level 7 starts at 512; the last level, the shift plus one, ends at the
                // part's 16 f 2^m bytes.
                EXPECT_EQ(reinterpret_cast<const unsigned char*>(b.rows[j]),
                          reinterpret_cast<const unsigned char*>(b.data) + (families[i] << (j + 2)))
                    << "family " << families[i] << " level " << j;
            } else {
                EXPECT_EQ(b.rows[j], nullptr) << "family " << families[i] << " level " << j;
            }
            // Scales reach further down than rows: levels 1 to 5 have one without a row, and level
            // 0 and the levels above the plan hold zero. Family 3 at level 6 gives 1/96.
            const bool scaled = (j >= 1 && j <= 5) || built;
            EXPECT_EQ(b.scales[j], scaled ? 1.0 / (families[i] * std::ldexp(1.0, j - 1)) : 0.0) << j;
        }
    }
    EXPECT_EQ(expected, start + plan.table_bytes);
    for (const km_u64 word : table.owner.words) EXPECT_EQ(word, 0u);
    EXPECT_EQ(table.owner.data, nullptr);

    // Rows of the first pass: per group of `lanes` positions, outputs 0, 2, 1,
    // 3, the cosines then the sines of exp(2 pi i p (4o + 1) / (f 2^j)).
    constexpr int order[4] = {0, 2, 1, 3};
    const std::size_t group = km_FFTv3::lanes;
    for (const int32_t f : {1, 3, 5}) {
        const km_FFTv3::boundary_t& b = table.boundary(f);
        for (int32_t j = 6; j <= b.max_shift + 1; ++j) {
            const std::size_t positions = static_cast<std::size_t>(f) << (j - 4);
            long double worst = 0;
            for (std::size_t p = 0; p < positions; ++p) {
                for (std::size_t s = 0; s < 4; ++s) {
                    // With 4 lanes, position 5 and s = 1 lie in the second group: 32 + 8 + 1 = 41
                    // is the cosine and 45 the sine. That slot holds output 2, so the exponent is
                    // 5 * 9 = 45 over f 2^j.
                    const double* at = b.rows[j] + (p / group) * 8 * group + s * 2 * group + p % group;
                    const auto expected_root =
                        unit_root(static_cast<long double>(p * (4 * order[s] + 1)) / static_cast<long double>(f << j));
                    worst = std::max(worst, std::abs(fftv3_test::cld(at[0], at[group]) - expected_root));
                }
            }
            // The bound is just under the spacing of doubles at 1, about 2.2e-16, so an entry has
            // to be rounded nearly as well as a double allows.
            EXPECT_LT(worst, 2e-16L) << "family " << f << " level " << j;
        }
    }
}

// The sentinels behind each short array show a builder that writes past its own size.
TEST(Fftv3TwiddleTables, RootAndFamilyTableEntries) {
    // Depth 3: the four stored constants and nothing more.
    std::vector<double> root(12, -9.0);
    km_FFTv3::build_root_table(root.data(), 3);
    const double constants[8] = {1.0, 0.0, 0.7071067811865476, 0.7071067811865476,
                                 0.9238795325112867, 0.3826834323650898, 0.3826834323650898, 0.9238795325112867};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(root[i], constants[i]) << i;
    for (int i = 8; i < 12; ++i) EXPECT_EQ(root[i], -9.0) << i;

    // Depth 7: entry t is exp(i (pi/2) rev(t)), rev over the 6 low bits.
    std::vector<double> deep(2 * 64);
    km_FFTv3::build_root_table(deep.data(), 7);
    for (std::size_t t = 0; t < 64; ++t) {
        // The reversed index counts 64ths of a quarter turn, hence the division by 256. Entry 1
        // reverses to 32, an eighth of a turn, which is the pair 0.7071, 0.7071 stored second at
        // depth 3.
        const auto by_fraction = unit_root(static_cast<long double>(fftv3_test::reverse_bits(t, 6)) / 256);
        EXPECT_LT(std::abs(fftv3_test::cld(deep[2 * t], deep[2 * t + 1]) - by_fraction), 2e-16L) << t;
    }

    // Family 3, depth 4: 3 zero entries, then rows 2 to 5 of 3, 6, 12 and 24
    // entries (48 entries, 768 bytes).
    EXPECT_EQ(km_FFTv3::family_table_bytes(3, 4), 768u);
    std::vector<double> family(2 * 48 + 2, -5.0);
    km_FFTv3::build_family_table(family.data(), 3, 4);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(family[i], 0.0);
    for (int row = 2; row <= 5; ++row) {
        // A row's length is also its starting index: row 2 is entries 3 to 5 and row 5 is entries
        // 24 to 47. Entry j is j / (3 * 2^row) of a turn, so a row stays below a quarter turn.
        const std::size_t first = std::size_t{3} << (row - 2);
        for (std::size_t j = 0; j < first; ++j) {
            const auto expected = unit_root(static_cast<long double>(j) / static_cast<long double>(3 << row));
            const double* at = family.data() + 2 * (first + j);
            EXPECT_LT(std::abs(fftv3_test::cld(at[0], at[1]) - expected), 2e-16L) << "row " << row << " entry " << j;
        }
    }
    EXPECT_EQ(family[96], -5.0);
    EXPECT_EQ(km_FFTv3::root_table_bytes(4), 128u);
    EXPECT_EQ(km_FFTv3::boundary_table_bytes(5, 4), 1280u);
}

}  // namespace
