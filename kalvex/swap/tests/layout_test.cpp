/*
 * Checks how a striped layout is cut into chunks by comparing it with a slow, direct search. The
 * random test takes chunks until next() returns false and rebuilds the list of (piece, row) pairs
 * they cover. That list must equal what touches() finds by testing a piece's rows one by one. A
 * second test fixes three small pieces that all lie in one stripe.
 */
#include "kalvex/swap/layout.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct Touch {
    std::uint64_t piece;
    std::uint64_t row;
    bool operator==(const Touch&) const = default;
};

// Every (piece, row) whose piece has bytes in the group's stripe of that row,
// piece by piece, rows ascending: what the chunks must cover, in order.
std::vector<Touch> touches(const kmd_rf2_layout& l) {
    std::vector<Touch> out;
    for (std::uint64_t b = 0; b < l.count; ++b) {
        const std::uint64_t start = l.offset + b * l.stride;
        const std::uint64_t end = start + l.length;
        // Starts at the row holding the piece's first byte and stops at the first row that begins
        // at or past its end.
        for (std::uint64_t r = start / l.row_width; r * l.row_width < end; ++r) {
            const std::uint64_t stripe_begin = r * l.row_width + l.group * l.stripe;
            // The ranges are half-open: a piece that ends exactly where the stripe begins does not
            // touch it.
            if (start < stripe_begin + l.stripe && end > stripe_begin) {
                out.push_back({b, r});
            }
        }
    }
    return out;
}

TEST(SwapLayout, ChunksCoverEachPieceRowsInOrderWithinTheBuffer) {
    std::mt19937_64 random(11);
    for (int trial = 0; trial < 3000; ++trial) {
        const std::uint64_t block = 4096 * (1 + random() % 3);
        const std::uint64_t data = 1 + random() % 3;
        const std::uint64_t groups = 1 + random() % 3;
        const std::uint64_t group = random() % groups;
        const std::uint64_t buffer_blocks = 1 + random() % 4;
        const std::uint64_t row = block * data * groups;
        const std::uint64_t length = 1 + random() % (3 * row);
        // The stride is never below the length, so pieces may adjoin but cannot overlap.
        const std::uint64_t stride = length + random() % (2 * row);
        const std::uint64_t count = random() % 6;
        const std::uint64_t offset = random() % (4 * row);
        kmd_rf2_layout layout(block, data, groups, group, buffer_blocks, offset, stride, length, count);
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        std::vector<Touch> covered;
        kmd_rf2_chunk chunk;
        while (layout.next(chunk)) {
            // This must hold before last_stripe is worked out, which subtracts 1 from an unsigned
            // sum.
            ASSERT_GE(chunk.rows, 1u);
            ASSERT_LE(chunk.rows, buffer_blocks);
            const std::uint64_t start = offset + chunk.piece * stride;
            const std::uint64_t end = start + length;
            const std::uint64_t first_stripe = chunk.first_row * row + group * block * data;
            const std::uint64_t last_stripe = (chunk.first_row + chunk.rows - 1) * row + group * block * data;
            EXPECT_EQ(chunk.partial_first, start > first_stripe);
            EXPECT_EQ(chunk.partial_last, end < last_stripe + block * data);
            for (std::uint64_t r = 0; r < chunk.rows; ++r) {
                covered.push_back({chunk.piece, chunk.first_row + r});
            }
        }
        ASSERT_EQ(covered, touches(layout));
    }
}

TEST(SwapLayout, PiecesEndingAndBeginningInOneStripeShareItsRow) {
    // One group, stripe 4,096: pieces of 1,000 bytes every 1,300 bytes.
    kmd_rf2_layout layout(4096, 1, 1, 0, 8, 100, 1300, 1000, 3);
    // The pieces span bytes 100 to 1,100, 1,400 to 2,400 and 2,700 to 3,700, so none reaches an
    // edge of the stripe at 0 or 4,096.
    kmd_rf2_chunk a, b, c, end;
    ASSERT_TRUE(layout.next(a));
    ASSERT_TRUE(layout.next(b));
    ASSERT_TRUE(layout.next(c));
    EXPECT_FALSE(layout.next(end));
    for (const kmd_rf2_chunk* chunk : {&a, &b, &c}) {
        EXPECT_EQ(chunk->first_row, 0u);
        EXPECT_EQ(chunk->rows, 1u);
        EXPECT_TRUE(chunk->partial_first);
        EXPECT_TRUE(chunk->partial_last);
    }
    EXPECT_EQ(c.piece, 2u);
}

}  // namespace
