// The shape, memory and checks of the version-1 Vector Transform's
// forward-transform object of swap mode.
#include "kalvex/mul/vst/v1/swap_transform.h"

#include <algorithm>
#include <cstring>

#include "kalvex/mul/vst/v1/table.h"
#include "kalvex/runtime/base/exceptions.h"

namespace km_VST {

namespace {

// Derives the shape of a swap-file transform and its buffer sizes from a parameter row, a chunk
// budget and a thread count. Both constructors run plan_levels, which fixes levels, splits, passes
// and threads, and then plan_memory, which turns those fields into byte counts, so that order must
// hold. The file operations here with 64-bit words forward to their 32-bit counterparts, and
// get_memory_f builds temporary plans to estimate sizes.
constexpr std::int32_t no_row_code = -4;
// The smallest number of levels a chunk holds in memory.
constexpr std::int32_t least_memory_levels = 4;

std::int32_t ceil_log2(std::uint64_t x) {
    // Gives 0 for x of 0 or 1 and 3 for x = 5; x may be at most 2^63, as the shift count must stay
    // below 64.
    std::int32_t m = 0;
    while ((std::uint64_t{1} << m) < x) ++m;
    return m;
}

}  // namespace

ftp_t::ftp_t(const km_MULv3::TwiddleTables* tables, std::uint64_t bits, std::uint64_t memory_limit,
             std::uint64_t chunk_budget, std::uint64_t thread_count)
    : abstract_ftp(tables, 0, 0) {
    select(bits);
    table_depth = km_VST::table_depth(table_size_code, prime_count, odd_factor);
    std::int32_t levels = least_memory_levels;
    for (;;) {
        plan_levels(levels + 1, chunk_budget, thread_count);
        plan_memory();
        // Growth stops when the trial exceeds the limit or plan_levels clamps it: with outer_log2
        // = 10, a trial of 9 comes back as 8. The limit bounds only growth past four levels.
        if (buffer_bytes > memory_limit || memory_levels != levels + 1) break;
        ++levels;
    }
    // The fields still describe the rejected trial, so the last accepted count is planned again.
    plan_levels(levels, chunk_budget, thread_count);
    plan_memory();
}

ftp_t::ftp_t(const km_MULv3::TwiddleTables* tables, const ctp_t& row, std::uint64_t chunk_budget,
             std::uint64_t thread_count)
    : abstract_ftp(tables, 0, 0), ctp_t(row) {
    table_depth = km_VST::table_depth(table_size_code, prime_count, odd_factor);
    plan_levels(least_memory_levels, chunk_budget, thread_count);
    plan_memory();
}

void ftp_t::plan_levels(std::int32_t a, std::uint64_t chunk_budget, std::uint64_t thread_count) {
    const std::int32_t k2 = outer_log2;
    threads = thread_count;
    io_bytes = chunk_budget;
    // Keeps a + 2 within outer_log2, so the chunk sized in plan_memory never exceeds the transform
    // and at least two outer levels remain.
    if (a >= k2 - 1) a = k2 - 2;
    if (threads == 0) threads = 1;
    memory_levels = a;
    const std::uint64_t block = leaf_block_bytes();
    inner_depth = work_depth(block, std::min(table_depth, a - (a >> 1)));
    // The split drops until half of block << (a - s) reaches the budget, but the loop never takes
    // it below 4. With a = 8, table_depth 8, 64 KiB blocks and a 256 KiB budget, s ends at 5.
    std::int32_t s = std::min(table_depth, a);
    while ((block << (a - s)) / 2 < chunk_budget && s > least_memory_levels) --s;
    outer_split = s;
    std::int32_t r = k2 - a;
    pass_count = 1;
    if (r > s) {
        // Rounding up keeps each pass within s levels: 12 levels with s = 5 become 3 passes of 4.
        pass_count = (r + s - 1) / s;
        r /= pass_count;
    }
    pass_depth = std::max(r, 2);
    threads = std::min(threads, std::uint64_t{1} << std::max(a - pass_depth, 0));
    thread_log2 = threads < 2 ? 0 : ceil_log2(threads);
}

void ftp_t::plan_memory() {
    size(*this, threads, inner_depth, std::min(table_depth, std::max(pass_depth, inner_depth)),
         pass_depth + thread_log2);
    chunk_bytes = packed_block_bytes << (memory_levels + 2);
    transform_bytes = packed_block_bytes << outer_log2;
    buffer_bytes =
        pass_buffer_bytes + column_buffer_bytes + point_buffer_bytes + carry_bytes + chunk_bytes + buffer_page_bytes;
}

void ftp_t::check_length(std::uint64_t bits) const {
    if (bits > capacity_bits()) kmb_ERR_out_of_range(bits, capacity_bits(), L"VST: Out of Range");
}

void ftp_t::check_buffer(std::uint64_t bytes, std::uint64_t need) const {
    // A buffer of 10,000 bytes counts as 8,192.
    if (bytes / buffer_page_bytes * buffer_page_bytes < need) throw km_exception(buffer_too_small, nullptr);
}

void ftp_t::sqr_file_c64(km_SFP_sfd& files, km_MULv3::FileRegion C, km_pL start, km_pL end, km_MULv3::FileRegion A,
                         km_pL AL, void* buffer, km_u64 bytes, kmb_StatusLine* status) const {
    // Positions and lengths count words and double; bytes stays as it is.
    sqr_file_c32(files, C, 2 * start, 2 * end, A, 2 * AL, buffer, bytes, status);
}

void ftp_t::mul_file_c64(km_SFP_sfd& files, km_MULv3::FileRegion C, km_pL start, km_pL end, km_MULv3::FileRegion A,
                         km_pL AL, km_MULv3::FileRegion B, km_pL BL, void* buffer, km_u64 bytes,
                         kmb_StatusLine* status) const {
    mul_file_c32(files, C, 2 * start, 2 * end, A, 2 * AL, B, 2 * BL, buffer, bytes, status);
}

void ftp_t::mul_inverse_c64(km_MULv3::FileRegion T, km_MULv3::FileRegion U, bool discard, km_MULv3::FileRegion C,
                            km_pL start, km_pL end, void* buffer, km_u64 bytes, kmb_StatusLine* status) const {
    mul_inverse_c32(T, U, discard, C, 2 * start, 2 * end, buffer, bytes, status);
}

bool ftp_t::same_parameters(const km_MULv3::abstract_ftp& other) const {
    const auto& that = static_cast<const ftp_t&>(other);
    std::uint64_t mine[2];
    std::uint64_t theirs[2];
    // The cast selects the row inside the object, so ctp_t must keep its identifying fields in its
    // first 16 bytes. The cast of other is unchecked: it must be an ftp_t.
    std::memcpy(mine, static_cast<const ctp_t*>(this), sizeof mine);
    std::memcpy(theirs, static_cast<const ctp_t*>(&that), sizeof theirs);
    return mine[0] == theirs[0] && mine[1] == theirs[1];
}

std::uint64_t get_memory_f(std::uint64_t& transform_bytes, std::uint64_t& working_bytes, std::uint64_t bits,
                           std::uint64_t chunk_budget, std::uint64_t threads) {
    transform_bytes = 0;
    working_bytes = 0;
    for (int i = 0; i < parameter_row_count; ++i) {
        ctp_t row;
        row.load_row(i);
        const ftp_t plan(nullptr, row, chunk_budget, threads);
        // Both outputs are running maxima, so a smaller row that needs more than the returned one
        // still counts.
        transform_bytes = std::max(transform_bytes, 2 * plan.transform_bytes);
        working_bytes = std::max(working_bytes, plan.buffer_bytes);
        if (static_cast<std::uint64_t>(row.max_bits) >= bits) return static_cast<std::uint64_t>(row.max_bits);
    }
    throw km_exception(no_row_code, nullptr);
}

}  // namespace km_VST
