// A product through the chunked operations, the way swap mode runs them on a
// stored transform: forward chunks (column passes), pointwise chunks (rows),
// inverse chunks (column passes and recombination into product blocks), and
// the group seams added into the file-resident product at the end. The
// chunks here are column ranges and row ranges of one transform in memory;
// the product file is the in-memory stand-in. Checked against GMP.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kalvex/mul/hnt/chunks.h"
#include "kalvex/mul/hnt/recursion.h"
#include "kalvex/mul/hnt/tests/test_memory.h"
#include "kalvex/runtime/base/threads.h"

namespace chunks_test {

namespace {

constexpr km_u64 n = 32;
constexpr unsigned depth = 10;  // 2^10 divides 128 n
constexpr unsigned inner = 4;   // rows of 2^4 elements: 64 columns of depth 6
constexpr km_u64 c = n / 2 - 1;
constexpr km_u64 stride = n + 1;
constexpr km_u64 count = km_u64{1} << depth;
constexpr km_u64 columns = km_u64{1} << inner;
constexpr km_u64 column_stride = columns * stride;
constexpr unsigned column_depth = depth - inner;
constexpr km_u64 rows = km_u64{1} << column_depth;
constexpr km_u64 offset_step = (32 * n) >> (depth - 2);

void run(kmb_THR_task task, void* record) {
    kmb_Thread thread{};
    kmb_THR_fork(thread, task, record);
    kmb_THR_wait(thread);
}

std::vector<km_u32> transform_of(const std::vector<km_u32>& source, km_u64 chunk_columns) {
    std::vector<km_u32> T(count * stride);
    std::vector<km_u32> scratch((2 * n + 2) << 2);
    // The operand is split once, then the columns run in chunks.
    for (km_u64 first = 0; first < columns; first += chunk_columns) {
        km_HNT::ForwardChunk chunk{source.data(), first == 0 ? source.size() : 0, T.data() + first * stride,
                                   n, stride, c, first == 0 ? count : 0, chunk_columns, column_stride,
                                   column_depth, first, offset_step, scratch.data(), 2};
        if (first == 0) {
            run(km_HNT::forward_chunk_task, &chunk);
        } else {
            km_HNT::forward_columns(chunk.T, n, stride, column_stride, column_depth, first * offset_step,
                                    offset_step, chunk_columns, scratch.data(), 2);
        }
    }
    return T;
}

TEST(HntChunks, ChunkedProductThroughAFile) {
    std::mt19937_64 rng(89);
    const km_u64 total = count * c;
    std::vector<km_u32> a(total / 2), b(total - total / 2);
    for (km_u32& w : a) w = static_cast<km_u32>(rng());
    for (km_u64 i = 0; i < b.size(); ++i) b[i] = i % 300 < 250 ? 0xFFFFFFFFu : static_cast<km_u32>(rng());
    std::vector<mp_limb_t> x(a.size() / 2), y(b.size() / 2), z(x.size() + y.size());
    std::memcpy(x.data(), a.data(), 4 * a.size());
    std::memcpy(y.data(), b.data(), 4 * b.size());
    mpn_mul(z.data(), x.data(), x.size(), y.data(), y.size());
    std::vector<km_u32> exact(total);
    std::memcpy(exact.data(), z.data(), 4 * total);

    for (const bool square : {false, true}) {
        const std::string label = square ? "square" : "product";
        std::vector<km_u32> first = transform_of(a, 4);
        std::vector<km_u32> second = transform_of(square ? a : b, 8);

        km_HNT::BlockProduct product;
        km_HNT::make_karatsuba_product(product, n);
        hnt_test::Aligned block_scratch((km_HNT::karatsuba_block_scratch(n) + 16) << 2);
        std::vector<km_u32> scratch((2 * n + 2) << 2);
        // Pointwise chunks of 16 rows each.
        for (km_u64 row = 0; row < rows; row += 16) {
            km_HNT::PointwiseChunk chunk{first.data() + row * column_stride, second.data() + row * column_stride,
                                         scratch.data(), block_scratch.get(), &product, n, stride, 16, inner, 2};
            run(square ? km_HNT::square_chunk_task : km_HNT::multiply_chunk_task, &chunk);
        }

        // Inverse chunks of 16 columns, product blocks into a buffer that the
        // front end would write to the file chunk by chunk.
        const km_u64 file_offset = 24;
        km_SFP_memory_runs file(file_offset + 4 * total);
        const km_HNT::Recombine recombine{&file, file_offset, 0, total, c, depth, n};
        std::vector<km_u32> pendings(rows * (n + 1), 0);
        std::vector<km_u32> blocks(total);
        km_u32 flags = 0;
        for (km_u64 first_column = 0; first_column < columns; first_column += 4) {
            km_HNT::InverseChunk chunk{&recombine,  blocks.data() + first_column * c, c,
                                       first.data() + first_column * stride, pendings.data(), n, stride, 4,
                                       column_stride, column_depth, first_column, offset_step, first_column,
                                       columns, rows, scratch.data(), 2, 0};
            run(km_HNT::inverse_chunk_task, &chunk);
            flags |= chunk.flags;
        }
        file.write(file_offset, 4 * total, blocks.data());
        std::vector<km_u32> buffer(100);
        recombine.finish(pendings.data(), column_depth, buffer.data(), buffer.size());
        EXPECT_EQ(flags, 0u) << label;

        std::vector<km_u32> got(total);
        std::memcpy(got.data(), file.data.data() + file_offset, 4 * total);
        if (square) {
            std::vector<mp_limb_t> s(2 * x.size());
            mpn_sqr(s.data(), x.data(), x.size());
            std::vector<km_u32> want(total, 0);
            std::memcpy(want.data(), s.data(), 4 * std::min<km_u64>(total, 2 * a.size()));
            EXPECT_EQ(got, want) << label;
        } else {
            EXPECT_EQ(got, exact) << label;
        }
    }
}

}  // namespace

}  // namespace chunks_test
