/*
 * Sizes a reusable forward transform and passes its swap-file operations on to the routines that
 * carry them out. A shape is built in a fixed order: a table row gives the ring, set_split divides
 * the levels between stored passes and memory, and compute_sizes turns that split into bytes. The
 * memory estimate takes the same path for a run of table rows, so reservation and real transform
 * share their formulas. The 64-bit entry points only convert positions and lengths to 32-bit
 * words.
 */
#include "kalvex/mul/hnt/forward_shape.h"

#include <algorithm>
#include <cmath>

#include "kalvex/mul/common/file_mode_products.h"
#include "kalvex/mul/hnt/block_product.h"
#include "kalvex/mul/hnt/parameters.h"
#include "kalvex/mul/hnt/swap_transform.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/swap/swap_file.h"

namespace {

constexpr std::int32_t no_parameter_row = -4;
// The stored transform's allowance over its elements: a relative margin and
// a fixed one, from the swap-file layout's chunk headers.
constexpr double stored_margin = 1.0316849148941514;
constexpr km_u64 stored_extra_bytes = 3'519'503;
constexpr std::int32_t smallest_pass_bound = 4;
constexpr std::int32_t first_k = 5;
// The memory estimate sizes every row with the k that a forward transform
// keeps under any memory limit.
constexpr std::int32_t estimate_k = 4;

// The row of a forward transform for bits: the ordinary choice, but never of
// depth 3 or less (those leave no room for k >= 2 beside two pass levels):
// the length grows by sixteenths until the choice is deeper. Every row of
// depth 3 lies far above 16 bits, so the length does grow.
void select_forward_row(kmb_HNT_tp& shape, km_u64 bits) {
    km_u64 length = bits;
    shape.select(length);
    // The length grows after each selection, so the first round repeats the initial choice. From
    // 1600 bits the lengths tried are 1600, 1700, 1806 and so on, until the row is deeper than 3.
    while (shape.shift <= 3) {
        shape.select(length);
        length += length / 16;
    }
}

}  // namespace

kmf_HNT_tp::kmf_HNT_tp(const km_MULv3::TwiddleTables* owner) : abstract_ftp(owner, 0, 0) {}

kmf_HNT_tp::kmf_HNT_tp(km_u64 bits, km_u64 memory_limit, km_u64 budget, km_u64 thread_count,
                       const km_MULv3::TwiddleTables* owner)
    : abstract_ftp(owner, 0, 0) {
    select_forward_row(*this, bits);
    pass_budget = budget;
    element_bytes = 4 * (ring_words + 1);
    std::int32_t k = first_k;
    std::int32_t kept = first_k - 1;
    // Tries k = 5, 6, ... and remembers the last one that fitted. The second test ends the search
    // when set_split had to lower k: at depth 8, k = 7 is cut to 6, so 6 is the most that can be
    // kept.
    while (true) {
        set_split(k, thread_count);
        compute_sizes();
        if (buffer_bytes > memory_limit || inner_levels < k) {
            break;
        }
        kept = k;
        ++k;
    }
    // The fields still describe the candidate that failed, so the split and sizes are computed
    // again for the kept k. This result is not checked against the limit: k = 4 stands even if its
    // buffers exceed it.
    set_split(kept, thread_count);
    compute_sizes();
}

// Needs shift, element_bytes and pass_budget set beforehand, and must run before compute_sizes,
// which reads the levels and thread depth chosen here. The first test leaves at least two outer
// levels: depth 5 with k = 4 becomes k = 3.
void kmf_HNT_tp::set_split(std::int32_t k, km_u64 thread_count) {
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
        // The number of passes rounds up and the levels per pass round down: 7 outer levels under
        // a bound of 4 give 2 passes and 3 levels, so the two fields multiplied need not give back
        // the outer levels.
        passes = (rest + max_pass_levels - 1) / max_pass_levels;
        per = rest / passes;
    }
    // The minimum of 2 matters at depth 3, where k = 1 gives a bound of 1 and 2 outer levels split
    // into 2 passes of 1 level.
    pass_levels = std::max(per, 2);
    thread_depth = km_HNT::thread_depth_for(thread_count);
    // Shapes of depth 3 have k = 1 below two pass levels: their limit would
    // be negative, a shift by -1 in the sizes. No threads for them instead.
    const std::int32_t limit = std::max(0, std::min(k - pass_levels, k / 2));
    // For k = 6 and 4 pass levels the limit is min(2, 3) = 2, so the per-thread buffers are sized
    // for at most 4 threads whatever count was asked for.
    thread_depth = std::min(thread_depth, limit);
}

void kmf_HNT_tp::compute_sizes() {
    const km_u64 n = ring_words;
    element_bytes = 4 * (n + 1);
    thread_scratch_bytes = kmb_round16(4 * ((2 * n + 2) << thread_depth));
    // Rounded before the shift as well, since each thread's workspace takes a multiple of 16
    // bytes: 100 bytes at thread depth 2 need 4 * 112 = 448, not 400.
    product_scratch_bytes = kmb_round16(kmb_round16(km_HNT::block_product_scratch(n)) << thread_depth);
    pass_buffer_bytes = kmb_round16(element_bytes << pass_levels);
    inner_buffer_bytes = kmb_round16(element_bytes << (inner_levels + 2));
    buffer_bytes = product_scratch_bytes + pass_buffer_bytes + thread_scratch_bytes + inner_buffer_bytes;
    const km_u64 elements_bytes = element_bytes << shift;
    const auto stored = static_cast<km_u64>(std::trunc(static_cast<double>(elements_bytes) * stored_margin));
    // The mask rounds down, which takes at most 15 bytes from the fixed allowance. Elements of
    // 1,000,000 bytes give 1,031,684 after the margin, 4,551,187 with the allowance and 4,551,184
    // in the end.
    transform_bytes = (stored + stored_extra_bytes) & ~km_u64{15};
}

void kmf_HNT_tp::init_from_row(std::int32_t row_shift, std::int32_t row_multiplier, std::int32_t k,
                               km_u64 budget, km_u64 thread_count) {
    shift = row_shift;
    multiplier = row_multiplier;
    expand();
    pass_budget = budget;
    // Set here because set_split compares it with the budget before compute_sizes fills it in.
    element_bytes = 4 * (ring_words + 1);
    set_split(k, thread_count);
    compute_sizes();
}

void kmf_HNT_tp::sqr_file_c32(km_SFP_sfd& files, km_MULv3::FileRegion C, km_pL start, km_pL end,
                              km_MULv3::FileRegion A, km_pL AL, void* buffer, km_u64 bytes,
                              kmb_StatusLine* status) const {
    km_MULv3::sqr_file_by_stages(*this, files, C, start, end, A, AL, buffer, bytes, status);
}

void kmf_HNT_tp::mul_file_c32(km_SFP_sfd& files, km_MULv3::FileRegion C, km_pL start, km_pL end,
                              km_MULv3::FileRegion A, km_pL AL, km_MULv3::FileRegion B, km_pL BL, void* buffer,
                              km_u64 bytes, kmb_StatusLine* status) const {
    km_MULv3::mul_file_by_stages(*this, files, C, start, end, A, AL, B, BL, buffer, bytes, status);
}

void kmf_HNT_tp::sqr_file_c64(km_SFP_sfd& files, km_MULv3::FileRegion C, km_pL start, km_pL end,
                              km_MULv3::FileRegion A, km_pL AL, void* buffer, km_u64 bytes,
                              kmb_StatusLine* status) const {
    // Window and length are counted in 64-bit words here and doubled for the 32-bit form: the
    // window from 3 to 5 becomes 6 to 10. The file regions pass through unchanged.
    sqr_file_c32(files, C, 2 * start, 2 * end, A, 2 * AL, buffer, bytes, status);
}

void kmf_HNT_tp::mul_file_c64(km_SFP_sfd& files, km_MULv3::FileRegion C, km_pL start, km_pL end,
                              km_MULv3::FileRegion A, km_pL AL, km_MULv3::FileRegion B, km_pL BL, void* buffer,
                              km_u64 bytes, kmb_StatusLine* status) const {
    mul_file_c32(files, C, 2 * start, 2 * end, A, 2 * AL, B, 2 * BL, buffer, bytes, status);
}

void kmf_HNT_tp::forward_c32(km_MULv3::FileRegion T, km_MULv3::FileRegion A, km_pL AL, void* buffer, km_u64 bytes,
                             kmb_StatusLine* status) const {
    km_HNT::sf_forward_outer(*this, T, A, AL, buffer, bytes, status);
}

void kmf_HNT_tp::mul_inverse_c32(km_MULv3::FileRegion T, km_MULv3::FileRegion U, bool discard,
                                 km_MULv3::FileRegion C, km_pL start, km_pL end, void* buffer, km_u64 bytes,
                                 kmb_StatusLine* status) const {
    pointwise_mul(T, U, buffer, bytes, status);
    if (discard) {
        // The product is in T by now, so the second operand is no longer needed. The call takes
        // U's whole file rather than its region, so with discard set T must not lie in the same
        // file: the inverse still reads it.
        km_SFP_sf_discard(U.file);
    }
    inverse_c32(T, C, start, end, buffer, bytes, status);
}

void kmf_HNT_tp::mul_inverse_c64(km_MULv3::FileRegion T, km_MULv3::FileRegion U, bool discard,
                                 km_MULv3::FileRegion C, km_pL start, km_pL end, void* buffer, km_u64 bytes,
                                 kmb_StatusLine* status) const {
    mul_inverse_c32(T, U, discard, C, 2 * start, 2 * end, buffer, bytes, status);
}

void kmf_HNT_tp::pointwise_sqr(km_MULv3::FileRegion D, km_MULv3::FileRegion S, void* buffer, km_u64 bytes,
                               kmb_StatusLine* status) const {
    km_HNT::sf_pointwise_sqr(*this, D, S, buffer, bytes, status);
}

void kmf_HNT_tp::pointwise_mul(km_MULv3::FileRegion D, km_MULv3::FileRegion S, void* buffer, km_u64 bytes,
                               kmb_StatusLine* status) const {
    km_HNT::sf_pointwise_mul(*this, D, S, buffer, bytes, status);
}

void kmf_HNT_tp::inverse_c32(km_MULv3::FileRegion T, km_MULv3::FileRegion C, km_pL start, km_pL end, void* buffer,
                             km_u64 bytes, kmb_StatusLine* status) const {
    km_HNT::sf_inverse_outer(*this, T, C, start, end, buffer, bytes, status);
}

// The cast is unchecked, so other must be a kmf_HNT_tp as well. The split into passes, k and the
// thread depth are not compared.
bool kmf_HNT_tp::same_parameters(const km_MULv3::abstract_ftp& other) const {
    const auto& that = static_cast<const kmf_HNT_tp&>(other);
    return shift == that.shift && multiplier == that.multiplier;
}

namespace km_HNT {

void get_memory_f(km_u64& transform_bytes, km_u64& working_bytes, km_u64 bits, km_u64 budget,
                  km_u64 thread_count) {
    // Where the first choice is of depth 3 the forward transform takes a
    // later row: the walk goes on to it, or the front end would reserve less
    // than that transform takes.
    kmb_HNT_tp taken;
    taken.select(bits);
    km_u64 reach = bits;
    if (taken.shift <= 3) {
        select_forward_row(taken, bits);
        reach = taken.capacity_bits;
    }
    km_u64 largest_stored = 0;
    km_u64 largest_working = 0;
    auto visit = [&](const TableRow& row) {
        // A null owner is enough, as this shape only computes sizes and never multiplies.
        kmf_HNT_tp shape(nullptr);
        shape.init_from_row(row.shift, row.multiplier, estimate_k, budget, thread_count);
        largest_stored = std::max(largest_stored, shape.transform_bytes);
        largest_working = std::max(largest_working, shape.buffer_bytes);
    };
    // Takes maxima over the rows up to the first that reaches the length, not that row alone, so
    // that the reservation also covers shorter products. The short table's break only ends its own
    // walk; the long table is then visited from its first row.
    for (const TableRow& row : short_table) {
        visit(row);
        if (row_capacity(row) >= reach) {
            break;
        }
    }
    for (const TableRow& row : long_table) {
        visit(row);
        if (row_capacity(row) >= reach) {
            // Doubled for the two operands' transforms. Both results are written only here, so
            // they keep their old values when the exception below is thrown.
            transform_bytes = 2 * largest_stored;
            working_bytes = largest_working;
            return;
        }
    }
    throw km_exception(no_parameter_row, nullptr);
}

}  // namespace km_HNT
