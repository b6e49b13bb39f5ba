/*
 * Runs one chunk of a stored transform through its in-memory work, with every parameter taken from
 * the record behind thread.data. The forward task fills elements from operand words and transforms
 * columns; the inverse task undoes the columns and recombines elements into product words. The
 * pointwise tasks transform forward, multiply and transform back within one call.
 */
#include "kalvex/mul/hnt/chunks.h"

#include "kalvex/mul/hnt/recursion.h"
#include "kalvex/mul/hnt/transform.h"
#include "kalvex/runtime/base/threads.h"

namespace km_HNT {

void forward_chunk_task(kmb_Thread& thread) {
    const auto& chunk = *static_cast<const ForwardChunk*>(thread.data);
    split_blocks(chunk.T, chunk.n, chunk.stride, chunk.block_count, chunk.source, chunk.source_words,
                 chunk.block_words);
    // The chunk starts at column first_offset_index of the stored transform, so its twiddle offset
    // does too: index 6 with step 5 starts at 30, not 0.
    forward_columns(chunk.T, chunk.n, chunk.stride, chunk.column_stride, chunk.column_depth,
                    chunk.first_offset_index * chunk.offset_step, chunk.offset_step, chunk.columns, chunk.scratch,
                    chunk.thread_depth);
}

void inverse_chunk_task(kmb_Thread& thread) {
    auto& chunk = *static_cast<InverseChunk*>(thread.data);
    inverse_columns(chunk.T, chunk.n, chunk.stride, chunk.column_stride, chunk.column_depth,
                    chunk.first_offset_index * chunk.offset_step, chunk.offset_step, chunk.columns, chunk.scratch,
                    chunk.thread_depth);
    // Group g holds element p = g of every column; its coefficients follow one
    // another column by column, carrying through the group's pending area.
    km_u32 flags = 0;
    for (km_u64 g = 0; g < chunk.groups; ++g) {
        km_u32* pending = chunk.pendings + g * (chunk.n + 1);
        // Columns must go in ascending order, as each step leaves its carry in pending for the
        // next. With per_group 8 and first_coefficient 2, group 1 column 3 is coefficient 13,
        // written 11 steps past product, which already points at coefficient 2.
        for (km_u64 j = 0; j < chunk.columns; ++j) {
            const km_u64 coefficient = g * chunk.per_group + chunk.first_coefficient + j;
            km_u32* out = chunk.product + (g * chunk.per_group + j) * chunk.product_step;
            const km_u32* element = chunk.T + j * chunk.stride + g * chunk.column_stride;
            flags |= chunk.recombine->step(out, element, pending, coefficient, chunk.scratch);
        }
    }
    // ORed onto the earlier value, so flags must be zero before the record's first use.
    chunk.flags |= flags;
}

void square_chunk_task(kmb_Thread& thread) {
    const auto& chunk = *static_cast<const PointwiseChunk*>(thread.data);
    forward_batch_checked(chunk.T, chunk.n, chunk.stride, chunk.depth, chunk.scratch, chunk.count,
                          chunk.thread_depth);
    square_blocks(chunk.T, chunk.n, chunk.stride, chunk.count << chunk.depth, chunk.product_scratch, *chunk.product,
                  chunk.thread_depth);
    inverse_batch_checked(chunk.T, chunk.n, chunk.stride, chunk.depth, chunk.scratch, chunk.count,
                          chunk.thread_depth);
}

void multiply_chunk_task(kmb_Thread& thread) {
    const auto& chunk = *static_cast<const PointwiseChunk*>(thread.data);
    forward_batch_checked(chunk.T, chunk.n, chunk.stride, chunk.depth, chunk.scratch, chunk.count,
                          chunk.thread_depth);
    // Both forward batches share one scratch, so they run in turn; other stays transformed, as
    // only T is brought back.
    forward_batch_checked(chunk.other, chunk.n, chunk.stride, chunk.depth, chunk.scratch, chunk.count,
                          chunk.thread_depth);
    multiply_blocks(chunk.T, chunk.other, chunk.n, chunk.stride, chunk.count << chunk.depth,
                    chunk.product_scratch, *chunk.product, chunk.thread_depth);
    inverse_batch_checked(chunk.T, chunk.n, chunk.stride, chunk.depth, chunk.scratch, chunk.count,
                          chunk.thread_depth);
}

}  // namespace km_HNT
