// The VSTv2 table: its plan, the layout of a built block (pointers, headers,
// records, twiddle areas back to back) and the header-only default table.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "kalvex/mul/vst/v2/pass.h"
#include "kalvex/mul/vst/v2/table.h"

namespace v2_table_test {

namespace {

using km_VSTv2::PrimeSet;
using km_VSTv2::Transform;

// Goes through prime_set_index, the same index that orders table_d::level, so a set and its
// planned level can be looked up with one N and odd.
const PrimeSet& table_set_of(int N, int odd) { return km_VSTv2::prime_sets()[km_VSTv2::prime_set_index(N, odd)]; }

// Pins the planned sizes as plain numbers, so that a change to the levels or to a record's size
// shows up here even where the layout test below still agrees with itself.
TEST(Vstv2Table, PlanLevelsAndSizes) {
    const km_VSTv2::table_d table;
    EXPECT_EQ(table.table_bytes, 163'817'728u);
    // The level depends on odd alone: for each odd factor, the sets of 4 to 9 primes share it.
    for (int N = 4; N <= 9; ++N) {
        EXPECT_EQ(table.level[km_VSTv2::prime_set_index(N, 1)], 11);
        EXPECT_EQ(table.level[km_VSTv2::prime_set_index(N, 3)], 10);
        EXPECT_EQ(table.level[km_VSTv2::prime_set_index(N, 5)], 10);
        EXPECT_EQ(table.level[km_VSTv2::prime_set_index(N, 7)], 9);
    }
    EXPECT_EQ(km_VSTv2::transform_data_bytes(table_set_of(4, 1), 11), 4'376'256u);
    // Levels below 8 count as 8.
    EXPECT_EQ(km_VSTv2::transform_data_bytes(table_set_of(6, 3), 3), km_VSTv2::transform_data_bytes(table_set_of(6, 3), 8));
    km_VSTv2::table_d planned;
    // A plan for 2^40 bits records that limit but leaves the size as the default constructor
    // planned it.
    planned.plan(km_u64{1} << 40);
    EXPECT_EQ(planned.table_bytes, table.table_bytes);
    EXPECT_EQ(planned.max_bits, km_u64{1} << 40);
    // Without a block there is no end to return: the result is null, not table_bytes counted from
    // null.
    EXPECT_EQ(planned.build(nullptr), nullptr);
}

// Memory from std::aligned_alloc has to go back through std::free; the default deleter of
// unique_ptr would use delete.
struct FreeBlock {
    void operator()(void* p) const { std::free(p); }
};

TEST(Vstv2Table, BuiltBlockLayout) {
    km_VSTv2::table_d table;
    // aligned_alloc wants a size that is a multiple of the alignment: 163,817,728 is 16 times
    // 10,238,608.
    std::unique_ptr<void, FreeBlock> block(std::aligned_alloc(16, table.table_bytes));
    ASSERT_NE(block, nullptr);
    auto* start = static_cast<unsigned char*>(block.get());
    EXPECT_EQ(table.build(start), start + table.table_bytes);

    Transform* const* transforms = km_VSTv2::transforms_of(start);
    // Slots 0 to 15 come before the first set. The 24 sets fill 16 to 39, four odd factors for
    // each N, as the checks after the loop confirm for both ends.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(transforms[i], nullptr) << i;
    // A cursor over the data areas, which start after all pointers and headers and follow the
    // order of prime_sets().
    unsigned char* data = start + km_VSTv2::table_header_bytes;
    for (int t = 0; t < km_VSTv2::prime_set_count; ++t) {
        const PrimeSet& set = km_VSTv2::prime_sets()[t];
        const Transform* transform = transforms[km_VSTv2::transform_slot(set.N, set.odd)];
        // Fatal on mismatch, because the checks below read through this pointer.
        ASSERT_EQ(reinterpret_cast<const unsigned char*>(transform),
                  start + 8 * km_VSTv2::transform_pointer_count + t * km_VSTv2::transform_header_bytes);
        EXPECT_EQ(transform->count, set.N);
        EXPECT_EQ(transform->len, set.odd);
        EXPECT_EQ(transform->max_depth, table.level[t]);
        const std::uint64_t c0 = static_cast<std::uint64_t>(transform->b);
        EXPECT_EQ(c0, static_cast<std::uint64_t>(set.odd) << km_VSTv2::base_log(set.odd));
        EXPECT_EQ(transform->packed_row_bytes, 6 * c0 * static_cast<std::uint64_t>(set.N));
        for (int i = 0; i < set.N; ++i) {
            const km_VSTv2::Pass& pass = *transform->passes[i];
            ASSERT_EQ(reinterpret_cast<const unsigned char*>(&pass), data + i * km_VSTv2::pass_bytes);
            EXPECT_EQ(pass.modulus[0], set.primes[i] * km_VSTv2::residue_one);
            EXPECT_EQ(pass.row_count, table.level[t] + transform->block_shift);
            EXPECT_EQ(pass.b, transform->b);
            EXPECT_EQ(pass.point_pitch, transform->point_pitch);
            EXPECT_NE(pass.forward_kernel, nullptr);
            // The twiddle areas follow the pairs, one after another.
            const unsigned char* areas = data + set.N * km_VSTv2::pass_bytes +
                                         transform->pairs * km_VSTv2::pass_pair_bytes;
            EXPECT_EQ(reinterpret_cast<const unsigned char*>(pass.forward_level_rows[0]),
                      areas + i * km_VSTv2::pass_twiddle_bytes(set.odd, table.level[t]));
        }
        EXPECT_EQ(transform->pass_pairs[transform->pairs - 1]->modulus[1],
                  set.primes[set.N % 2 == 1 ? set.N - 1 : set.N - 1] * km_VSTv2::residue_one);
        // Steps by the size the planner counts for this set, so a set that took more or less room
        // would shift the address checks of the next one.
        data += km_VSTv2::transform_data_bytes(set, table.level[t]);
    }
    EXPECT_EQ(transforms[16]->count, 4);
    EXPECT_EQ(transforms[16]->len, 1);
    EXPECT_EQ(transforms[39]->count, 9);
    EXPECT_EQ(transforms[39]->len, 7);
}

TEST(Vstv2Table, DefaultTableHasHeadersOnly) {
    Transform* const* transforms = km_VSTv2::default_transforms();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(transforms[i], nullptr);
    for (int N = 4; N <= 9; ++N) {
        for (int odd = 1; odd <= 7; odd += 2) {
            const Transform* transform = transforms[km_VSTv2::transform_slot(N, odd)];
            ASSERT_NE(transform, nullptr);
            EXPECT_EQ(transform->passes[0], nullptr);
            EXPECT_GT(transform->scratch_bytes, 0);
            // The split limit: the level less ceil(log2 N).
            const int log2_N = N <= 4 ? 2 : N <= 8 ? 3 : 4;
            // The ladder gives 2 for N = 4, 3 for 5 to 8 and 4 for 9; a max_depth of 9 with N = 9
            // therefore leaves 5.
            EXPECT_EQ(transform->depth_left, transform->max_depth - log2_N);
        }
    }
}

}  // namespace

}  // namespace v2_table_test
