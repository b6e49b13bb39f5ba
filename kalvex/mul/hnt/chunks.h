// The task bodies of the chunked operations on a stored transform (swap
// mode): the front end reads a chunk of the stored transform, runs one of
// these on it (possibly on a thread of its own, through kmb_THR_fork, while
// it reads or writes the neighbouring chunk) and writes the chunk back.
//
// A stored transform of depth s splits into C = 2^k columns of depth s - k
// (elements j, j + C, ...; column j with twiddle offset j f, f the root
// exponent of length 2^s) and 2^(s - k) contiguous rows of depth k: the
// forward and inverse chunks run column passes, the pointwise chunks whole
// rows.
#pragma once

#include "kalvex/bignum/words.h"
#include "kalvex/mul/hnt/block_product.h"
#include "kalvex/mul/hnt/recombine.h"

struct kmb_Thread;

namespace km_HNT {

struct ForwardChunk {
    const km_u32* source;    // operand words of the chunk
    km_u64 source_words;
    km_u32* T;               // first element
    km_u64 n;
    km_u64 stride;
    km_u64 block_words;      // c
    km_u64 block_count;      // elements filled from the source
    km_u64 columns;
    km_u64 column_stride;    // words between a column's elements
    unsigned column_depth;
    km_u64 first_offset_index;
    km_u64 offset_step;
    km_u32* scratch;
    int thread_depth;
};

struct InverseChunk {
    const Recombine* recombine;
    km_u32* product;           // the product block of the chunk's first coefficient
    km_u64 product_step;       // words per coefficient
    km_u32* T;
    km_u32* pendings;          // one pending area per group, n + 1 words apart
    km_u64 n;
    km_u64 stride;
    km_u64 columns;
    km_u64 column_stride;
    unsigned column_depth;
    km_u64 first_offset_index;
    km_u64 offset_step;
    km_u64 first_coefficient;  // of the chunk's first column
    km_u64 per_group;          // coefficients per group
    km_u64 groups;
    km_u32* scratch;
    int thread_depth;
    km_u32 flags;              // ORed results of the coefficient checks
};

struct PointwiseChunk {
    km_u32* T;
    km_u32* other;             // the second transform (products only; consumed)
    km_u32* scratch;           // transform scratch
    void* product_scratch;     // block-product scratch
    const BlockProduct* product;
    km_u64 n;
    km_u64 stride;
    km_u64 count;              // sub-transforms
    unsigned depth;            // of each
    int thread_depth;
};

// Bodies for kmb_THR_fork: the thread record's data is the chunk record.
void forward_chunk_task(kmb_Thread& thread);
void inverse_chunk_task(kmb_Thread& thread);
void square_chunk_task(kmb_Thread& thread);
void multiply_chunk_task(kmb_Thread& thread);

}  // namespace km_HNT
