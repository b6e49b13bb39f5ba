/*
 * Checks two ways to reach a row of switch points: by executable name, through kmi_MULB_build_of
 * and then kmi_MULB_switch_points_of, and directly, through kmi_MULB_switch_points for the running
 * program.
 */
#include "kalvex/bignum/mulb_switch_points.h"

#include <gtest/gtest.h>

namespace {

TEST(SwitchPoints, EachBuildFindsItsOwnRow) {
    struct Case {
        const char* executable_name;
        kmi_MULB_SwitchPoints expected;
    };
    // The last name belongs to none of the listed builds and is expected to give the same row as
    // the SSE3 name, 15, 14, 13, 10, which is also the row the next test expects in force.
    const Case cases[] = {
        {"x64 SSE3 ~ Pelrix", {15, 14, 13, 10}}, {"x64 SSE4.1 ~ Brenk", {14, 16, 13, 10}},
        {"x64 AVX2 ~ Quon", {22, 14, 13, 10}},   {"x64 AVX ~ Dals", {22, 12, 13, 10}},
        {"x64 XOP ~ Fesk", {16, 18, 13, 10}},    {"no such build", {15, 14, 13, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable_name);
        const kmi_MULB_SwitchPoints& row = kmi_MULB_switch_points_of(kmi_MULB_build_of(c.executable_name));
        EXPECT_EQ(row.c32_sqr, c.expected.c32_sqr);
        EXPECT_EQ(row.c32_mul, c.expected.c32_mul);
        EXPECT_EQ(row.c64_sqr, c.expected.c64_sqr);
        EXPECT_EQ(row.c64_mul, c.expected.c64_mul);
    }
}

TEST(SwitchPoints, TheTestProgramAnswersAsTheBaselineBuild) {
    const kmi_MULB_SwitchPoints& in_force = kmi_MULB_switch_points();
    EXPECT_EQ(in_force.c32_sqr, 15u);
    EXPECT_EQ(in_force.c32_mul, 14u);
    EXPECT_EQ(in_force.c64_sqr, 13u);
    EXPECT_EQ(in_force.c64_mul, 10u);
}

}  // namespace
