// VSTv2 parameters: the two tables, the row chosen for a length, the thread
// plan and sizes of a product, the memory estimate covering every row the
// constructor may pick, the redundancy check.
#include <gtest/gtest.h>

#include <cstdint>

#include "kalvex/mul/vst/v2/parameters.h"
#include "kalvex/mul/vst/v2/table.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/testing/child_process.h"

namespace {

using km_VSTv2::ParameterRow;
using km_VSTv2::Transform;

// Checks how a product length becomes a parameter row, a thread plan and a memory estimate. The
// two tables are read directly, select_parameter_row picks from them, and ctp_t::init turns a row,
// a requested thread count and the transform pointers into the plan, which must exist before its
// sizes or its redundancy check are used. Rows made by hand start with length 0, so update_length
// has to fill L in before init. Refusals that print or end the process run in a child, where exit
// status and output can be inspected.
ParameterRow row_of(int N, int odd, int c) {
    ParameterRow row{N, odd, c, 0};
    row.update_length();
    return row;
}

// The end rows are pinned by value, and the lengths agree with L = 24 (N - 1) odd 2^c: {4, 1, 11}
// gives 72 * 2048 = 147456 and {7, 3, 25} gives 144 * 3 * 2^25 = 14495514624.
TEST(Vstv2Parameters, TablesAreSortedAndEndWhereTheyShould) {
    const auto& s = km_VSTv2::short_parameter_table;
    const auto& l = km_VSTv2::long_parameter_table;
    const ParameterRow first = km_VSTv2::read_parameter_row(s.data(), 0);
    EXPECT_EQ(first.L, 147'456);
    EXPECT_EQ(km_VSTv2::read_parameter_row(s.data(), 1).L, 196'608);
    const ParameterRow short_last = km_VSTv2::read_parameter_row(s.data(), km_VSTv2::short_row_count - 1);
    EXPECT_EQ(short_last.N, 7);
    EXPECT_EQ(short_last.odd, 3);
    EXPECT_EQ(short_last.c, 25);
    EXPECT_EQ(short_last.L, 14'495'514'624);
    const ParameterRow before = km_VSTv2::read_parameter_row(s.data(), km_VSTv2::short_row_count - 2);
    EXPECT_EQ(before.N, 8);
    EXPECT_EQ(before.odd, 5);
    EXPECT_EQ(before.c, 24);
    const ParameterRow long_last = km_VSTv2::read_parameter_row(l.data(), km_VSTv2::long_row_count - 1);
    EXPECT_EQ(long_last.L, 633'318'697'598'976);
    EXPECT_EQ(long_last.N, 4);
    EXPECT_EQ(long_last.c, 43);
    // Every row keeps base + 6 <= c <= the shift of its prime set.
    for (const auto* table : {&s[0], &l[0]}) {
        const int count = table == &s[0] ? km_VSTv2::short_row_count : km_VSTv2::long_row_count;
        for (int i = 0; i < count; ++i) {
            const ParameterRow row = km_VSTv2::read_parameter_row(table, i);
            // The base is subtracted from c to get the depth, so c >= base + 6 means a depth of at
            // least 6.
            const int base = row.odd == 1 ? 5 : 4;
            EXPECT_GE(row.c, base + 6);
            // N starts at 4 and odd runs over 1, 3, 5, 7, which gives the two indices: {7, 3}
            // reads entry [3][1].
            EXPECT_LE(row.c, km_VSTv2::prime_set_shift[row.N - 4][(row.odd - 1) / 2]);
            if (i > 0) {
                // Strict order without duplicates makes the first row that reaches a length also
                // the shortest one that does.
                EXPECT_LT(km_VSTv2::read_parameter_row(table, i - 1).L, row.L);
            }
        }
    }
}

TEST(Vstv2Parameters, RowSelection) {
    struct Case {
        std::uint64_t bits;
        int N, odd, c;
    };
    // A length equal to a row's L still takes that row, and one bit more moves on: 147456 stays on
    // {4, 1, 11}, 147457 needs the 196608 bits of {5, 1, 11}. The last case lies beyond the short
    // table and takes the final long row.
    const Case cases[] = {
        {1, 4, 1, 11},
        {147'456, 4, 1, 11},
        {147'457, 5, 1, 11},
        {14'495'514'624, 7, 3, 25},
        {633'318'697'598'976, 4, 1, 43},
    };
    for (const Case& c : cases) {
        ParameterRow row{};
        km_VSTv2::select_parameter_row(row, c.bits);
        EXPECT_EQ(row.N, c.N) << c.bits;
        EXPECT_EQ(row.odd, c.odd) << c.bits;
        EXPECT_EQ(row.c, c.c) << c.bits;
    }
    // One bit past the short table: the long table's first row that reaches it.
    ParameterRow row{};
    km_VSTv2::select_parameter_row(row, 14'495'514'625);
    EXPECT_GE(row.L, 14'495'514'625);
    for (int i = 0; i < km_VSTv2::long_row_count; ++i) {
        const ParameterRow other = km_VSTv2::read_parameter_row(km_VSTv2::long_parameter_table.data(), i);
        if (other.L >= 14'495'514'625) {
            // No long row that is big enough may be shorter than the selected one, so the
            // selection is minimal and not merely sufficient.
            EXPECT_GE(other.L, row.L);
        }
    }
    try {
        // One bit past the last long row there is nothing left to pick, and the selection reports
        // it by a km_exception with code -4.
        km_VSTv2::select_parameter_row(row, 633'318'697'598'977);
        ADD_FAILURE() << "no row reaches it";
    } catch (const km_exception& e) {
        EXPECT_EQ(e.code, -4);
    }
}

TEST(Vstv2Parameters, ThreadPlanAndSizes) {
    Transform* const* transforms = km_VSTv2::default_transforms();
    struct Case {
        std::uint64_t threads;
        std::uint64_t planned;
        int thread_bits;
    };
    // {4, 1, 11}: depth 6, split 2 (depth - 4), so at most 2^4 threads.
    const Case cases[] = {{0, 1, 0}, {1, 1, 0}, {2, 2, 1}, {3, 3, 2}, {16, 16, 4}, {17, 16, 4}, {1000, 16, 4}};
    // A request of 0 is planned as 1, and requests above 16 are cut to 16. thread_bits is the
    // planned count's logarithm rounded up, so 3 threads give 2.
    for (const Case& c : cases) {
        km_VSTv2::ctp_t plan;
        plan.init(row_of(4, 1, 11), c.threads, transforms);
        EXPECT_EQ(plan.depth, 6);
        EXPECT_EQ(plan.split, 2);
        EXPECT_EQ(plan.threads, c.planned) << c.threads;
        EXPECT_EQ(plan.thread_bits, c.thread_bits) << c.threads;
        EXPECT_EQ(plan.operand_bytes(), 49'152u);
        // Sizes follow the planned count, not the requested one: 17 and 1000 threads must give the
        // same sizes as 16.
        const std::uint64_t t = c.planned;
        EXPECT_EQ(plan.A, t * 16 * 17 * (1 + 2048));
        EXPECT_EQ(plan.B, t * 112 * 4 * 2048);
        EXPECT_EQ(plan.C, t * 16 * 17 * 10);
        // A, B and C grow with the exact thread count, but D grows with the count rounded up to a
        // power of two: 3 threads give 24 << 4 = 384, the same as 4 would.
        EXPECT_EQ(plan.D, std::uint64_t{8} * 3 << (2 + c.thread_bits));
    }
    // A deep row: the split is the transform's limit (11 - ceil(log2 9)).
    km_VSTv2::ctp_t plan;
    plan.init(row_of(9, 1, 26), 8, transforms);
    EXPECT_EQ(plan.depth, 21);
    // Depth - 4 would be 17 here; the transform's limit of 11 - 4 = 7 is smaller and wins.
    EXPECT_EQ(plan.split, 7);
    EXPECT_EQ(plan.threads, 8u);
}

TEST(Vstv2Parameters, MemoryCoversEveryRowUpToTheLength) {
    for (const std::uint64_t threads : {std::uint64_t{1}, std::uint64_t{6}}) {
        for (const std::uint64_t bits : {std::uint64_t{1}, std::uint64_t{3'000'000}, std::uint64_t{1'000'000'000},
                                         std::uint64_t{20'000'000'000}}) {
            const std::uint64_t estimate = km_VSTv2::get_memory(bits, threads);
            for (const auto* table : {km_VSTv2::short_parameter_table.data(), km_VSTv2::long_parameter_table.data()}) {
                const int count = table == km_VSTv2::short_parameter_table.data() ? km_VSTv2::short_row_count
                                                                                  : km_VSTv2::long_row_count;
                for (int i = 0; i < count; ++i) {
                    const ParameterRow row = km_VSTv2::read_parameter_row(table, i);
                    km_VSTv2::ctp_t plan;
                    plan.init(row, threads, km_VSTv2::default_transforms());
                    // The estimate has to hold the scratch area and both transformed operands.
                    // Each row is planned separately, so the test does not assume that memory
                    // grows with L.
                    EXPECT_GE(estimate, plan.scratch_total() + 2 * plan.operand_bytes()) << bits << " " << i;
                    // The break comes after the check, so the first row that reaches the length is
                    // covered too. At 20000000000 bits the short table never reaches it and all
                    // its rows are checked.
                    if (static_cast<std::uint64_t>(row.L) >= bits) break;
                }
            }
        }
    }
}

TEST(Vstv2Parameters, RedundancyCheck) {
    struct Case {
        int N, odd, c;
        std::uint64_t limit;
    };
    // The limit is the transform length odd 2^c rounded up to a power of two: 3 * 2^10 = 3072
    // becomes 2^12, and 5 * 2^17 becomes 2^20.
    const Case cases[] = {{4, 1, 11, 1u << 11}, {7, 3, 10, 1u << 12}, {9, 5, 17, 1u << 20}, {8, 7, 16, 1u << 19}};
    for (const Case& c : cases) {
        km_VSTv2::ctp_t plan;
        plan.init(row_of(c.N, c.odd, c.c), 1, km_VSTv2::default_transforms());
        EXPECT_EQ(plan.redundancy_limit(), c.limit);
        // The limit is exclusive: limit - 1 passes and the limit itself is refused.
        EXPECT_NO_THROW(plan.check_redundancy(c.limit - 1));
        // The exception is caught inside the child and handed back as text, while the message
        // printed before it is captured as output.
        const auto run = kalvex_test::run_in_child("", [&] {
            try {
                plan.check_redundancy(c.limit);
            } catch (const km_exception& e) {
                return std::string("code ") + std::to_string(e.code);
            }
            return std::string("passed");
        });
        EXPECT_EQ(run.result, "code 1");
        const std::string output = kalvex_test::strip_colours(run.output);
        EXPECT_NE(output.find("VST Redundancy Check Failed:  "), std::string::npos) << output;
        EXPECT_NE(output.find(std::to_string(c.limit) + " / " + std::to_string(c.limit)), std::string::npos) << output;
    }
}

TEST(Vstv2Parameters, MissingTransformOrShallowRowStops) {
    Transform* empty[km_VSTv2::transform_pointer_count] = {};
    const ParameterRow shallow = row_of(8, 3, 9);  // depth 5
    // Each case breaks one condition only: a valid row with null transforms, then a full transform
    // table with a row of depth 5.
    const std::pair<ParameterRow, Transform* const*> cases[] = {
        {row_of(4, 1, 11), empty},
        {shallow, km_VSTv2::default_transforms()},
    };
    for (const auto& [row, transforms] : cases) {
        const auto run = kalvex_test::run_in_child("\n", [&] {
            km_VSTv2::ctp_t plan;
            plan.init(row, 1, transforms);
            // Reached only if init accepts the input; a refusal ends the child with status 1
            // instead.
            return std::string("returned");
        });
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_NE(kalvex_test::strip_colours(run.output).find("Invalid Function Parameters:   "), std::string::npos);
    }
}

}  // namespace
