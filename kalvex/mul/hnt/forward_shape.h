// The layout of a reusable forward transform (the swap-mode operand
// transform): how its outer levels split into passes over the stored
// transform, how many levels the pointwise operations transform in memory,
// and the buffers that takes. The front end reserves swap-file and RAM space
// from get_memory_f before any such transform exists.
#pragma once

#include <cstdint>

#include "kalvex/mul/hnt/shape.h"

namespace km_HNT {

struct ForwardShape : kmb_HNT_tp {
    // For products of up to bits within memory_limit working bytes: the shape
    // (never of depth 3 or less: the length grows by sixteenths until the
    // shape is deeper), then the largest k from 5 on whose working bytes stay
    // within the limit (k = 4 when 5 already exceeds it).
    void make(km_u64 bits, km_u64 memory_limit, km_u64 budget, km_u64 thread_count);
    // From a table row with a given k (for the memory estimate only).
    void init_from_row(std::int32_t row_shift, std::int32_t row_multiplier, std::int32_t k, km_u64 budget,
                       km_u64 thread_count);
    void set_split(std::int32_t k, km_u64 thread_count);
    void compute_sizes();

    std::int32_t pass_levels = 0;
    std::int32_t max_pass_levels = 0;
    std::int32_t inner_levels = 0;
    std::int32_t thread_depth = 0;
    std::int32_t passes = 0;
    km_u64 pass_budget = 0;
    km_u64 element_bytes = 0;
    km_u64 thread_scratch_bytes = 0;
    km_u64 product_scratch_bytes = 0;
    km_u64 pass_buffer_bytes = 0;
    km_u64 inner_buffer_bytes = 0;
    km_u64 working_bytes = 0;           // RAM buffer of the operations
    km_u64 stored_transform_bytes = 0;  // one transform in a swap file
};

// The swap-file bytes of two transforms and the working bytes of the largest
// forward transform any product of up to bits may take; km_exception -4
// beyond both tables.
void get_memory_f(km_u64& transform_bytes, km_u64& working_bytes, km_u64 bits, km_u64 budget,
                  km_u64 thread_count);

}  // namespace km_HNT
