#include "kalvex/mul/hnt/forward_shape.h"

#include <algorithm>
#include <cmath>

#include "kalvex/mul/hnt/block_product.h"
#include "kalvex/mul/hnt/parameters.h"
#include "kalvex/runtime/base/exceptions.h"

namespace km_HNT {
namespace {

constexpr std::int32_t no_parameter_row = -4;
// The stored transform's allowance over its elements: a relative margin and
// a fixed one, from the swap-file layout's chunk headers.
constexpr double stored_margin = 1.0316849148941514;
constexpr km_u64 stored_extra_bytes = 3'519'503;
constexpr std::int32_t smallest_pass_bound = 4;
constexpr std::int32_t first_k = 5;

km_u64 round16(km_u64 bytes) { return (bytes + 15) & ~km_u64{15}; }

}  // namespace

void ForwardShape::set_split(std::int32_t k, km_u64 thread_count) {
    if (k >= shift - 1) {
        k = shift - 2;
    }
    inner_levels = k;
    // The largest pass whose buffer stays within the budget, from k down to 4.
    std::int32_t r = k + 1;
    std::int32_t i = 0;
    while (true) {
        --r;
        if (((element_bytes << i) >> 1) < pass_budget) {
            ++i;
            if (r <= smallest_pass_bound) {
                break;
            }
        } else {
            break;
        }
    }
    max_pass_levels = r;
    const std::int32_t rest = shift - k;
    std::int32_t per = rest;
    passes = 1;
    if (rest > max_pass_levels) {
        passes = (rest + max_pass_levels - 1) / max_pass_levels;
        per = rest / passes;
    }
    pass_levels = std::max(per, 2);
    thread_depth = thread_depth_for(thread_count);
    // Shapes of depth 3 have k = 1 below two pass levels: their limit would
    // be negative, a shift by -1 in the sizes. No threads for them instead.
    const std::int32_t limit = std::max(0, std::min(k - pass_levels, k / 2));
    thread_depth = std::min(thread_depth, limit);
}

void ForwardShape::compute_sizes() {
    const km_u64 n = ring_words;
    element_bytes = 4 * (n + 1);
    thread_scratch_bytes = round16(4 * ((2 * n + 2) << thread_depth));
    product_scratch_bytes = round16(round16(block_product_scratch(n)) << thread_depth);
    pass_buffer_bytes = round16(element_bytes << pass_levels);
    inner_buffer_bytes = round16(element_bytes << (inner_levels + 2));
    working_bytes = product_scratch_bytes + pass_buffer_bytes + thread_scratch_bytes + inner_buffer_bytes;
    const km_u64 elements_bytes = element_bytes << shift;
    const auto stored = static_cast<km_u64>(std::trunc(static_cast<double>(elements_bytes) * stored_margin));
    stored_transform_bytes = (stored + stored_extra_bytes) & ~km_u64{15};
}

void ForwardShape::init_from_row(std::int32_t row_shift, std::int32_t row_multiplier, std::int32_t k,
                                 km_u64 budget, km_u64 thread_count) {
    shift = row_shift;
    multiplier = row_multiplier;
    expand();
    pass_budget = budget;
    element_bytes = 4 * (ring_words + 1);
    set_split(k, thread_count);
    compute_sizes();
}

void ForwardShape::make(km_u64 bits, km_u64 memory_limit, km_u64 budget, km_u64 thread_count) {
    working_bytes = 0;
    stored_transform_bytes = 0;
    km_u64 length = bits;
    select(length);
    while (shift <= 3) {
        select(length);
        length += length / 16;
    }
    pass_budget = budget;
    element_bytes = 4 * (ring_words + 1);
    std::int32_t k = first_k;
    std::int32_t kept = first_k - 1;
    while (true) {
        set_split(k, thread_count);
        compute_sizes();
        if (working_bytes > memory_limit || inner_levels < k) {
            break;
        }
        kept = k;
        ++k;
    }
    set_split(kept, thread_count);
    compute_sizes();
}

void get_memory_f(km_u64& transform_bytes, km_u64& working_bytes, km_u64 bits, km_u64 budget,
                  km_u64 thread_count) {
    km_u64 largest_stored = 0;
    km_u64 largest_working = 0;
    auto visit = [&](const TableRow& row) {
        ForwardShape shape;
        shape.init_from_row(row.shift, row.multiplier, 4, budget, thread_count);
        largest_stored = std::max(largest_stored, shape.stored_transform_bytes);
        largest_working = std::max(largest_working, shape.working_bytes);
    };
    for (const TableRow& row : short_table) {
        visit(row);
        if (row_capacity(row) >= bits) {
            break;
        }
    }
    for (const TableRow& row : long_table) {
        visit(row);
        if (row_capacity(row) >= bits) {
            transform_bytes = 2 * largest_stored;
            working_bytes = largest_working;
            return;
        }
    }
    throw km_exception(no_parameter_row, nullptr);
}

}  // namespace km_HNT
