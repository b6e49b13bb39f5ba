/*
 * Checks the FFT twiddle table from its sizing to its numbers. A table_d first turns product sizes
 * in bits into a depth for each of three families (factors 1, 3 and 5) and a byte count; build
 * then writes headers and roots into memory the caller supplies and returns the end of what it
 * wrote. BuiltTable runs these steps in that order, so the build tests read a finished table.
 * Roots are held against freshly computed cosines and sines, and adjacent levels against each
 * other.
 */
#include "kalvex/mul/fft/twiddle_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kalvex/mul/fft/sse3/transforms.h"
#include "kalvex/runtime/base/exceptions.h"

namespace {

using km_FFTv2::table_d;

TEST(FftTablePlan, AnUnplannedTableHasNoBytes) {
    // The depths start at 4, but no bytes are counted until plan has run.
    const table_d plan;
    EXPECT_EQ(plan.table_bytes, 0u);
    EXPECT_EQ(plan.depth1, 4);
    EXPECT_EQ(plan.depth3, 4);
    EXPECT_EQ(plan.depth5, 4);
}

TEST(FftTablePlan, DepthsAndSizesFollowTheLargestProduct) {
    struct Case {
        const char* name;
        km_u64 bits;
        int depth1;
        int depth3;
        int depth5;
    };
    for (const Case& c : {Case{"code 24", 1344, 7, 5, 4}, Case{"code 65", 1'114'176, 17, 15, 15},
                          Case{"code 30 (N = 192)", 192 * 20, 8, 7, 6}, Case{"code 33 (N = 320)", 320 * 20, 9, 7, 7}}) {
        table_d plan;
        plan.plan(c.bits);
        EXPECT_EQ(plan.depth1, c.depth1) << c.name;
        EXPECT_EQ(plan.depth3, c.depth3) << c.name;
        EXPECT_EQ(plan.depth5, c.depth5) << c.name;
        // Each family takes 8 * factor * 2^depth bytes. For 1344 bits that is 1024 + 768 + 640 =
        // 2432, and the 2112 bytes ahead of the data, room for four headers of 528, make 4544.
        const km_u64 family_bytes = (km_u64{8} << c.depth1) + (km_u64{24} << c.depth3) + (km_u64{40} << c.depth5);
        EXPECT_EQ(plan.table_bytes, 2112 + family_bytes) << c.name;
        EXPECT_EQ(plan.max_bits, c.bits) << c.name;
    }
    table_d small;
    small.plan(1344);
    EXPECT_EQ(small.table_bytes, 2112u + 1024 + 768 + 640);
}

TEST(FftTablePlan, PlansAccumulate) {
    table_d plan;
    plan.plan(1'114'176);
    const km_u64 bytes = plan.table_bytes;
    // A smaller product leaves the depths and the size as they are, so one table can serve both.
    // max_bits is not accumulated: it holds the bits of the latest call.
    plan.plan(1344);
    EXPECT_EQ(plan.table_bytes, bytes);
    EXPECT_EQ(plan.depth1, 17);
    EXPECT_EQ(plan.max_bits, 1344u);
}

TEST(FftTablePlan, BeyondTheLargestSizeThrowsMinusFour) {
    table_d plan;
    EXPECT_THROW(plan.plan((km_u64{1} << 34) + 1), km_exception);
}

// Table memory, 16-byte aligned.
struct BuiltTable {
    explicit BuiltTable(km_u64 bits) {
        plan.plan(bits);
        // The size comes from the plan, so that has to run first. The two spare doubles pay for
        // the alignment: rounding up moves start by at most 15 bytes, and 16 are added.
        memory.resize(plan.table_bytes / 8 + 2);
        auto address = reinterpret_cast<std::uintptr_t>(memory.data());
        start = reinterpret_cast<unsigned char*>((address + 15) & ~std::uintptr_t{15});
        end = static_cast<unsigned char*>(plan.build(start));
    }
    const km_FFTv2::twiddle_set& set(int index) const {
        return reinterpret_cast<const km_FFTv2::twiddle_set*>(start)[index];
    }
    table_d plan;
    std::vector<double> memory;
    // start and end point into memory, so a copied BuiltTable would refer to the original's
    // buffer.
    unsigned char* start;
    unsigned char* end;
};

TEST(FftTableBuild, LayoutMatchesThePlan) {
    const BuiltTable table(1'114'176);
    EXPECT_EQ(static_cast<km_u64>(table.end - table.start), table.plan.table_bytes);
    const unsigned char* data = table.start + 2112;
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(table.set(0).base), data);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(table.set(1).base), data + table.plan.bytes1);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(table.set(2).base),
              data + table.plan.bytes1 + table.plan.bytes3);
    // The depth sits at byte 524 of each family header.
    for (int f = 0; f < 3; ++f) {
        std::int32_t depth = 0;
        // Read at a fixed byte offset rather than through the struct, so a moved field would show
        // up here.
        std::memcpy(&depth, table.start + 528 * f + 524, sizeof depth);
        EXPECT_EQ(depth, table.set(f).depth) << f;
    }
    const auto depths = km_FFTv2::table_depths(table.start);
    EXPECT_EQ(depths.depth1, 17);
    EXPECT_EQ(depths.depth3, 15);
    EXPECT_EQ(depths.depth5, 15);
    // Level L of family f begins at double f * 2^L / 2.
    const int factors[3] = {1, 3, 5};
    for (int f = 0; f < 3; ++f) {
        for (int level = 3; level <= table.set(f).depth; ++level) {
            EXPECT_EQ(table.set(f).rows[level] - table.set(f).base, (factors[f] << level) / 2) << f << " " << level;
        }
    }
}

TEST(FftTableBuild, RootsAreTheQuarterCircleOfEachLevel) {
    const BuiltTable table(192 * 20 * 16);
    const int factors[3] = {1, 3, 5};
    for (int f = 0; f < 3; ++f) {
        const auto& set = table.set(f);
        for (int level = 3; level <= set.depth; ++level) {
            const long M = static_cast<long>(factors[f]) << level;
            const double* row = set.rows[level];
            for (long e = 0; e < M / 4; ++e) {
                const long double angle = 2 * 3.14159265358979323846264338327950288L * e / M;
                // Root e sits in group e / 2 of four doubles: for e = 5 the group starts at row +
                // 8, with the cosine at 1 and the sine at 3.
                const double* group = row + (e / 2) * 4;
                EXPECT_NEAR(group[e % 2], static_cast<double>(std::cos(angle)), 4e-16) << f << " " << level << " " << e;
                EXPECT_NEAR(group[2 + e % 2], static_cast<double>(std::sin(angle)), 4e-16)
                    << f << " " << level << " " << e;
            }
        }
    }
    // Level 3 of family 1: the roots of 0 and 45 degrees.
    const double* level3 = table.set(0).rows[3];
    EXPECT_EQ(level3[0], 1.0);
    EXPECT_EQ(level3[2], 0.0);
    EXPECT_NEAR(level3[1], std::sqrt(0.5), 4e-16);
    EXPECT_NEAR(level3[3], std::sqrt(0.5), 4e-16);
}

TEST(FftTableBuild, LowerLevelsAreEverySecondRootOfTheTop) {
    const BuiltTable table(1'114'176);
    for (int f = 0; f < 3; ++f) {
        const auto& set = table.set(f);
        const double* top = set.rows[set.depth];
        const double* below = set.rows[set.depth - 1];
        // Root e of M / 2 is root 2e of M, the same angle, and the doubles must be equal, not
        // merely close. For factor 1 at depth 17 the lower level has 2^16 / 4 = 16384 roots to
        // compare.
        const long quarter_below = ((f == 0 ? 1L : f == 1 ? 3L : 5L) << (set.depth - 1)) / 4;
        for (long e = 0; e < quarter_below; ++e) {
            const long t = 2 * e;
            EXPECT_EQ(below[(e / 2) * 4 + e % 2], top[(t / 2) * 4 + t % 2]) << f << " " << e;
            EXPECT_EQ(below[(e / 2) * 4 + 2 + e % 2], top[(t / 2) * 4 + 2 + t % 2]) << f << " " << e;
        }
    }
}

TEST(FftTableBuild, RadixConstants) {
    const BuiltTable table(1344);
    const double* c3 = table.set(1).base;
    EXPECT_NEAR(c3[2], 0.5, 4e-16);
    EXPECT_EQ(c3[2], c3[3]);
    EXPECT_NEAR(c3[4], std::sqrt(3.0) / 2, 4e-16);
    EXPECT_EQ(c3[4], c3[5]);
    EXPECT_EQ(c3[0], 0.0);
    const double* c5 = table.set(2).base;
    const long double degree = 3.14159265358979323846264338327950288L / 180;
    const double expected[4] = {static_cast<double>(std::cos(72 * degree)), static_cast<double>(std::sin(72 * degree)),
                                static_cast<double>(std::cos(144 * degree)),
                                static_cast<double>(std::sin(144 * degree))};
    for (int k = 0; k < 4; ++k) {
        // Each constant is stored twice in a row, after two leading doubles: k = 0 is cos 72 at 2
        // and 3, k = 3 is sin 144 at 8 and 9.
        EXPECT_NEAR(c5[2 + 2 * k], expected[k], 4e-16) << k;
        EXPECT_EQ(c5[2 + 2 * k], c5[3 + 2 * k]) << k;
    }
    EXPECT_EQ(c5[0], 0.0);
    // Double 19 is the last one before the level 3 row, which starts at 5 * 8 / 2 = 20.
    EXPECT_EQ(c5[19], 0.0);
}

}  // namespace
