// Whole transforms of any depth from the leaf transforms (depth below 9),
// split into columns and rows, and spread over threads.
//
// A level of depth D with twiddle offset o splits into 2^(D - r) columns of
// depth r (elements j, j + C, ...; C = 2^(D - r)), column j with offset
// o + j f (f = 32 n >> (D - 2), the root exponent of length 2^D), and 2^r
// contiguous rows of depth D - r with offset o 2^r. Forward: columns, then
// rows; inverse: rows, then columns. The results are those of the leaf
// transforms (leaf.h): bit-reversed spectra, inverses 2^D times the input.
//
// Threads: a run of transforms is shared by up to 2^thread depth workers,
// worker w in the w-th scratch area of 2n + 2 words; a run of fewer
// transforms than workers shares the columns, then the rows, of all of them.
// Work below 15,625 element words stays on one thread.
#pragma once

#include "kalvex/bignum/words.h"

namespace km_HNT {

// Levels of the first split of a transform of the given depth (at least 4):
// the largest radix whose block of elements and scratch stays within
// 1,572,863 bytes, between 2^3 and 2^(depth / 2); 2 for depth 4 and 5 and
// for elements too large.
unsigned split_levels(unsigned depth, km_u64 n, km_u64 stride);

void forward(km_u32* T, km_u64 n, km_u64 stride, unsigned depth, km_u32* scratch);
void forward_offset(km_u32* T, km_u64 n, km_u64 stride, unsigned depth, km_u64 offset, km_u32* scratch);
void inverse(km_u32* T, km_u64 n, km_u64 stride, unsigned depth, km_u32* scratch);
void inverse_offset(km_u32* T, km_u64 n, km_u64 stride, unsigned depth, km_u64 offset, km_u32* scratch);

// count transforms of the given depth whose elements lie stride words apart,
// transform j starting at T + j distance with offset first + j step.
void forward_columns(km_u32* T, km_u64 n, km_u64 distance, km_u64 stride, unsigned depth, km_u64 first,
                     km_u64 step, km_u64 count, km_u32* scratch, int thread_depth);
void inverse_columns(km_u32* T, km_u64 n, km_u64 distance, km_u64 stride, unsigned depth, km_u64 first,
                     km_u64 step, km_u64 count, km_u32* scratch, int thread_depth);

// count contiguous transforms without offset, each 2^depth elements after
// the previous one; a count of 0 is an invalid-parameter stop. The checked
// forms first make the checks of every transform entry (check_transform).
void forward_batch(km_u32* T, km_u64 n, km_u64 stride, unsigned depth, km_u32* scratch, km_u64 count,
                   int thread_depth);
void inverse_batch(km_u32* T, km_u64 n, km_u64 stride, unsigned depth, km_u32* scratch, km_u64 count,
                   int thread_depth);
void forward_batch_checked(km_u32* T, km_u64 n, km_u64 stride, unsigned depth, km_u32* scratch, km_u64 count,
                           int thread_depth);
void inverse_batch_checked(km_u32* T, km_u64 n, km_u64 stride, unsigned depth, km_u32* scratch, km_u64 count,
                           int thread_depth);

// One transform over threads.
void forward_parallel(km_u32* T, km_u64 n, km_u64 stride, unsigned depth, km_u32* scratch, int thread_depth);
void inverse_parallel(km_u32* T, km_u64 n, km_u64 stride, unsigned depth, km_u32* scratch, int thread_depth);
void forward_offset_parallel(km_u32* T, km_u64 n, km_u64 stride, unsigned depth, km_u64 offset, km_u32* scratch,
                             int thread_depth);
void inverse_offset_parallel(km_u32* T, km_u64 n, km_u64 stride, unsigned depth, km_u64 offset, km_u32* scratch,
                             int thread_depth);

}  // namespace km_HNT
