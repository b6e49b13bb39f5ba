// Row choice, level split, thread plan and buffer sizes of the version-1
// Vector Transform's products in memory.
#include "kalvex/mul/vst/v1/parameters.h"

#include <algorithm>
#include <array>

#include "kalvex/mul/vst/v1/table.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"

namespace km_VST {

namespace {

constexpr std::int32_t no_row_code = -4;
// The work area of one thread stays within this many bytes of blocks (a
// share of the processor's cache).
constexpr std::uint64_t work_area_limit = 786432;
// Returned by work_depth even when sixteen blocks exceed the limit or the caller allows fewer
// levels, so the inner depth of a plan is at least 4.
constexpr std::int32_t smallest_work_depth = 4;

// Larger odd factors get shorter leaves: 1, 3, 5 and 7 give 64, 96, 80 and 112 points, so a leaf
// block of the table stays within 112 points.
constexpr std::uint8_t leaf_log2_of(int e) {
    return e == 1 ? 6 : e == 3 ? 5 : 4;
}

// The arguments come as d, e, k2, but the struct holds k2 before e; a new row should go through
// here to land in the right fields.
constexpr ParameterRowBytes row(int d, int e, int k2) {
    return {static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(k2), static_cast<std::uint8_t>(e), leaf_log2_of(e)};
}

// Ascending in max_bits: six first rows, then six rows per outer exponent
// from 9 to 34, then seven last rows.
constexpr std::array<ParameterRowBytes, parameter_row_count> make_rows() {
    std::array<ParameterRowBytes, parameter_row_count> rows{};
    int i = 0;
    for (const ParameterRowBytes r : {row(4, 1, 8), row(4, 5, 8), row(4, 3, 8), row(4, 7, 8), row(4, 1, 9), row(8, 1, 8)})
        rows[i++] = r;
    // In units of 2^k bits the six rows reach 5760, 6720, 6912, 8064, 9408 and 10752, and the next
    // k starts at 11520, so the order holds across groups. The count is 6 + 26 * 6 + 7 = 169.
    for (int k = 9; k <= 34; ++k)
        for (const ParameterRowBytes r :
             {row(4, 5, k), row(8, 5, k - 1), row(4, 3, k), row(8, 3, k - 1), row(8, 7, k - 1), row(8, 1, k)})
            rows[i++] = r;
    for (const ParameterRowBytes r :
         {row(4, 5, 35), row(8, 5, 34), row(4, 3, 35), row(8, 3, 34), row(4, 1, 36), row(4, 3, 36), row(4, 1, 37)})
        rows[i++] = r;
    return rows;
}


std::int32_t ceil_log2(std::uint64_t x) {
    std::int32_t m = 0;
    while ((std::uint64_t{1} << m) < x) ++m;
    return m;
}

}  // namespace

constexpr std::array<ParameterRowBytes, parameter_row_count> parameter_rows = make_rows();

void ctp_t::load_row_from(const ParameterRowBytes* table, int i) {
    prime_count = table[i].prime_count;
    outer_log2 = table[i].outer_log2;
    odd_factor = table[i].odd_factor;
    leaf_log2 = table[i].leaf_log2;
    update_max_bits();
}

void ctp_t::load_row(int i) {
    load_row_from(parameter_rows.data(), i);
}

void ctp_t::update_max_bits() {
    // The 24 bits per point and prime are written as 48 with one shift less. The row d = 4, e = 1,
    // k2 = 8 gives 48 * 3 << 13 = 1179648 bits.
    max_bits = static_cast<std::int64_t>(odd_factor) * 48 * (prime_count - 1) << (leaf_log2 + outer_log2 - 1);
}

// Takes the first row that fits, which is the smallest only because the table ascends. 1179648
// bits still take row 0 and one bit more takes row 1; on failure the last row stays loaded.
void ctp_t::select(std::uint64_t bits) {
    for (int i = 0; i < parameter_row_count; ++i) {
        load_row(i);
        if (static_cast<std::uint64_t>(max_bits) >= bits) return;
    }
    throw km_exception(no_row_code, nullptr);
}

std::int64_t ctp_t::transform_bits() const {
    return static_cast<std::int64_t>(odd_factor) * prime_count * 48 << (leaf_log2 + outer_log2);
}

std::uint64_t ctp_t::leaf_block_bytes() const {
    return static_cast<std::uint64_t>(odd_factor) * prime_count * 8 << leaf_log2;
}

std::int32_t work_depth(std::uint64_t block_bytes, std::int32_t limit) {
    std::int32_t depth = smallest_work_depth;
    // A 2048-byte block reaches depth 8 if the limit allows it, since 2^8 blocks take 524288 bytes
    // and 2^9 would take 1048576.
    if (limit > smallest_work_depth && (block_bytes << 5) <= work_area_limit) {
        depth = 5;
        while (depth < limit && (block_bytes << (depth + 1)) <= work_area_limit) ++depth;
    }
    return depth;
}

mtp_t::mtp_t(const km_MULv3::TwiddleTables* tables, std::uint64_t bits, std::uint64_t thread_count)
    : abstract_btp(tables, bits, 0, 0) {
    // The thread plan reads the chosen row, and the buffer sizes read the depths and thread count
    // of that plan, so the three steps must keep this order.
    select(bits);
    plan_threads(table_size_code, thread_count);
    plan_memory();
}

mtp_t::mtp_t(const km_MULv3::TwiddleTables* tables, const ctp_t& row, std::uint64_t thread_count)
    : abstract_btp(tables, static_cast<std::uint64_t>(row.max_bits), 0, 0), ctp_t(row) {
    plan_threads(table_size_code, thread_count);
    plan_memory();
}

void mtp_t::plan_threads(std::int32_t code, std::uint64_t thread_count) {
    const std::int32_t depth = table_depth(code, prime_count, odd_factor);
    const std::int32_t k2 = outer_log2;
    // Zero threads count as one. For k2 = 9 the next line then allows at most 2^4 = 16.
    threads = std::max<std::uint64_t>(thread_count, 1);
    threads = std::min(threads, std::uint64_t{1} << (k2 >> 1));
    inner_depth = work_depth(leaf_block_bytes(), std::min(depth, k2 - (k2 >> 1)));
    outer_split = std::min(inner_depth, k2 >> 1);
    threads = std::min(threads, std::uint64_t{1} << (k2 - outer_split));
    thread_log2 = threads < 2 ? 0 : ceil_log2(threads);
}

void BufferPlan::size(const ctp_t& row, std::uint64_t threads, std::int32_t inner_depth, std::int32_t column_levels,
                      std::int32_t carry_levels) {
    block_bytes = row.leaf_block_bytes();
    packed_block_bytes = 3 * block_bytes / 4;
    // One block beyond the 2^inner_depth work elements takes the second operand that the multiply
    // chain loads past the last one. The gaps add 16 bytes for each four blocks: 2048-byte blocks
    // at depth 8 need 16 * (128 * 257 + 64) = 527360 bytes per thread.
    const std::uint64_t blocks = (std::uint64_t{1} << inner_depth) + 1;
    pass_buffer_bytes = threads * 16 * ((block_bytes / 16) * blocks + blocks / 4);
    column_buffer_bytes = threads * 80 * (static_cast<std::uint64_t>(row.prime_count / 2) << column_levels);
    point_buffer_bytes = 2 * threads * block_bytes;
    carry_bytes = static_cast<std::uint64_t>(row.prime_count / 2 + 1) * 8 << carry_levels;
}

void mtp_t::plan_memory() {
    size(*this, threads, inner_depth, std::max(inner_depth, outer_split), outer_split + thread_log2);
    transform_bytes = packed_block_bytes << outer_log2;
    scratch_bytes = pass_buffer_bytes + point_buffer_bytes + column_buffer_bytes + carry_bytes;
}

bool mtp_t::same_parameters(const km_MULv3::abstract_btp& other) const {
    // The cast is unchecked, so other must be an mtp_t. The thread plan is not compared: plans for
    // different thread counts still match.
    const auto& that = static_cast<const mtp_t&>(other);
    return prime_count == that.prime_count && odd_factor == that.odd_factor && leaf_log2 == that.leaf_log2 &&
           outer_log2 == that.outer_log2;
}

std::uint64_t get_memory(std::uint64_t bits, std::uint64_t thread_count) {
    std::uint64_t largest = 0;
    for (int i = 0; i < parameter_row_count; ++i) {
        ctp_t row;
        row.load_row(i);
        const mtp_t plan(nullptr, row, thread_count);
        // Scratch depends on the block size and the depths, which do not rise steadily down the
        // table, so the maximum is taken over every row passed and not just the one that fits.
        largest = std::max(largest, plan.scratch_bytes + 2 * plan.transform_bytes);
        if (static_cast<std::uint64_t>(row.max_bits) >= bits) return largest;
    }
    return ~std::uint64_t{0};
}

std::uint64_t redundancy_bound(std::int32_t odd_factor, std::int32_t levels) {
    // For e = 5 and 12 levels N is 20480 and the bound is 2^(3 + 12) = 32768.
    const std::int32_t length_bits = odd_factor == 1 ? 1 : odd_factor == 3 ? 2 : 3;
    return std::uint64_t{1} << (length_bits + levels);
}

void redundancy_check(std::uint64_t value, std::uint64_t bound) {
    if (value < bound) return;
    kmb_CON_warning("VST Redundancy Check Failed:  ");
    kmb_CON_red(1);
    kmb_CON_print_u64(value);
    kmb_CON_print(" / ");
    kmb_CON_print_u64(bound);
    kmb_CON_print("\n\n");
    kmb_CON_white();
    throw km_exception(1, nullptr);
}

}  // namespace km_VST
