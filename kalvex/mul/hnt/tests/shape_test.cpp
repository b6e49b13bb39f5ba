// Shape tables and selection: the rows the tables are made of, the
// selection at the switch lengths, and the twiddle-table size.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "kalvex/mul/hnt/shape.h"
#include "kalvex/runtime/base/exceptions.h"

namespace {

// shift and multiplier name the row, and in each case the other sizes agree with them. For 4 and
// 160: 160 << 4 = 2560, 2560 / 128 = 20 ring words, 20 / 2 - 1 = 9 block words, and (9 << 5) << 4
// = 4608 bits.
struct SelectCase {
    const char* name;
    km_u64 bits;
    std::int32_t shift;
    std::int32_t multiplier;
    km_u64 ring_words;
    km_u64 block_words;
    km_u64 capacity_bits;
};

// Capacities by hand: ((c << 5) << s).
constexpr SelectCase select_cases[] = {
    {"one bit", 1, 4, 128, 16, 7, 3'584},
    {"first row's capacity", 3'584, 4, 128, 16, 7, 3'584},
    {"one bit past the first row", 3'585, 4, 160, 20, 9, 4'608},
    {"short table's last row", 5'032'640'512, 14, 150, 19'200, 9'599, 5'032'640'512},
    {"one bit past the short table", 5'032'640'513, 16, 10, 5'120, 2'559, 5'366'611'968},
    {"long table's last row", 8'795'824'586'752, 23, 1, 65'536, 32'767, 8'795'824'586'752},
};

TEST(HntShape, SelectionAtTheSwitchLengths) {
    // A length equal to the capacity still fits: 3'584 bits take the first row, 3'585 the next.
    for (const SelectCase& c : select_cases) {
        kmb_HNT_tp shape;
        shape.select(c.bits);
        EXPECT_EQ(shape.shift, c.shift) << c.name;
        EXPECT_EQ(shape.multiplier, c.multiplier) << c.name;
        EXPECT_EQ(shape.ring_words, c.ring_words) << c.name;
        EXPECT_EQ(shape.element_words, c.ring_words + 1) << c.name;
        EXPECT_EQ(shape.block_words, c.block_words) << c.name;
        EXPECT_EQ(shape.capacity_bits, c.capacity_bits) << c.name;
    }
}

TEST(HntShape, BeyondBothTablesThrowsAndKeepsTheRecord) {
    kmb_HNT_tp shape;
    // A selection that succeeds first gives the record known contents, so the last two checks can
    // tell whether the throwing call changed them.
    shape.select(3'585);
    try {
        shape.select(8'795'824'586'753);
        // FAIL returns from the test, so the record is compared only after an exception has come.
        FAIL() << "no exception";
    } catch (const km_exception& e) {
        EXPECT_EQ(e.code, -4);
    }
    EXPECT_EQ(shape.shift, 4);
    EXPECT_EQ(shape.multiplier, 160);
}

TEST(HntShape, TablesHoldTheirRows) {
    // Telling rows (first, fourth, last of the short table; first, second,
    // last of the long table).
    EXPECT_EQ(km_HNT::short_table[0].shift, 4);
    EXPECT_EQ(km_HNT::short_table[0].multiplier, 128);
    EXPECT_EQ(km_HNT::short_table[3].shift, 3);
    EXPECT_EQ(km_HNT::short_table[3].multiplier, 1024);
    EXPECT_EQ(km_HNT::row_capacity(km_HNT::short_table[3]), 7'936u);
    EXPECT_EQ(km_HNT::long_table[0].shift, 8);
    EXPECT_EQ(km_HNT::long_table[0].multiplier, 2);
    EXPECT_EQ(km_HNT::row_capacity(km_HNT::long_table[0]), 8'192u);
    EXPECT_EQ(km_HNT::long_table[1].shift, 9);
    EXPECT_EQ(km_HNT::long_table[1].multiplier, 1);
    EXPECT_EQ(km_HNT::row_capacity(km_HNT::long_table[1]), 16'384u);
    EXPECT_EQ(km_HNT::long_table.back().shift, 23);

    // Every row a valid ring: n a multiple of 4, at least 4; c = n/2 - 1; and
    // the rows distinct.
    for (const auto& [table, rows] : {std::pair{km_HNT::short_table.data(), km_HNT::short_table_rows},
                                      std::pair{km_HNT::long_table.data(), km_HNT::long_table_rows}}) {
        // The set is new for each table, so a row is compared only with rows of its own table.
        std::set<std::pair<int, int>> seen;
        for (std::size_t i = 0; i < rows; ++i) {
            const km_u64 n = km_HNT::row_ring_words(table[i]);
            EXPECT_EQ(n % 4, 0u) << i;
            EXPECT_GE(n, 4u) << i;
            // Worked out from the table entry itself, not through row_ring_words. The row 8,2
            // gives 2 << 8 = 512, twice 256.
            EXPECT_EQ((static_cast<km_u64>(table[i].multiplier) << table[i].shift) % 256, 0u) << i;
            EXPECT_TRUE(seen.insert({table[i].shift, table[i].multiplier}).second) << i;
        }
    }
}

// The first two sizes are 32 times the ring words select gives for those lengths: 32 times 16 is
// 512 and 32 times 19'200 is 614'400. The last two are equal: the largest km_u64, far past the
// length at which select throws, still gets a size and no exception.
TEST(HntShape, TableSize) {
    EXPECT_EQ(km_HNT::get_table_size(1), 512u);
    EXPECT_EQ(km_HNT::get_table_size(5'032'640'512), 614'400u);
    EXPECT_EQ(km_HNT::get_table_size(7'696'514'285'569), 7'864'320u);
    EXPECT_EQ(km_HNT::get_table_size(~km_u64{0}), 7'864'320u);
}

}  // namespace
