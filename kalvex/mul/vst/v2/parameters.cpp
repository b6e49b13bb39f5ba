/*
 * Turns a product length in bits into a transform size and a plan for running it. Range lists are
 * expanded at compile time into two tables sorted by length, and the lookup bisects the short one
 * before the long one. The chosen row goes to ctp_t::init, which fixes the level split, the thread
 * cap and the buffer sizes. The memory estimate runs that same init over the rows up to the
 * length, so it follows any change made to the plan.
 */
#include "kalvex/mul/vst/v2/parameters.h"

#include <algorithm>
#include <bit>

#include "kalvex/mul/vst/v2/table.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"

namespace km_VSTv2 {

namespace {

// Has to agree with ParameterRow::update_length: the tables are sorted by this value but searched
// by that one. {4, 1, 11} gives 48 * 3 * 1024 = 147456 bits.
constexpr std::int64_t length_of(const StoredRow& r) {
    return static_cast<std::int64_t>(r.odd) * 48 * (r.N - 1) * (std::int64_t{1} << (r.c - 1));
}

// The c values that a table lists for one (N, odd), as an inclusive range.
struct CRange {
    std::int8_t N;
    std::int8_t odd;
    std::int8_t first;
    std::int8_t last;
};

template <int Count, std::size_t Ranges>
constexpr std::array<StoredRow, Count> rows_of(const std::array<CRange, Ranges>& ranges) {
    std::array<StoredRow, Count> rows{};
    int k = 0;
    for (const CRange& r : ranges) {
        for (int c = r.first; c <= r.last; ++c) rows[k++] = {r.N, r.odd, static_cast<std::int8_t>(c)};
    }
    // Both tables are constexpr, so a throw here stops the build, not the program. Too many rows
    // fail earlier, as a write past the end of the array.
    if (k != Count) throw "the ranges list another number of rows";
    std::sort(rows.begin(), rows.end(),
              [](const StoredRow& a, const StoredRow& b) { return length_of(a) < length_of(b); });
    for (int i = 1; i < Count; ++i) {
        // Two rows of one length would break the strictly increasing order. A clash is easy to
        // add: {9, 3, 11} and {7, 1, 13} both give 1179648 bits, and the short list holds just the
        // first.
        if (length_of(rows[i - 1]) == length_of(rows[i])) throw "two rows of one length";
    }
    return rows;
}

constexpr std::array<CRange, 20> short_ranges = {{
    {4, 1, 11, 11}, {5, 1, 11, 11}, {6, 1, 11, 18}, {6, 3, 18, 18}, {6, 3, 20, 21},
    {6, 5, 14, 15}, {6, 5, 17, 17}, {6, 5, 19, 19}, {6, 5, 21, 24}, {7, 1, 11, 12},
    {7, 3, 10, 25}, {7, 5, 21, 24}, {8, 1, 11, 26}, {8, 3, 10, 24}, {8, 5, 21, 24},
    {8, 7, 16, 23}, {9, 1, 11, 26}, {9, 3, 11, 24}, {9, 5, 17, 18}, {9, 5, 21, 23},
}};
constexpr std::array<CRange, 21> long_ranges = {{
    {4, 1, 11, 11}, {4, 1, 43, 43}, {4, 3, 10, 10}, {4, 3, 41, 41}, {5, 1, 11, 11}, {5, 1, 42, 42},
    {6, 1, 11, 12}, {6, 1, 42, 42}, {6, 3, 10, 10}, {6, 5, 10, 39}, {7, 1, 11, 11}, {7, 3, 10, 39},
    {7, 5, 10, 38}, {8, 1, 11, 12}, {8, 3, 10, 39}, {8, 5, 10, 38}, {8, 7, 10, 37}, {9, 1, 11, 40},
    {9, 3, 10, 39}, {9, 5, 10, 38}, {9, 7, 10, 37},
}};

[[noreturn]] void invalid_parameters() { kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"", L""); }

constexpr int no_parameter_row_code = -4;
// Every row keeps at least this many power-of-two levels above the kernel
// length: the drivers split them into an inner level of at least 2 and an
// outer one of at least 4.
constexpr std::int32_t least_depth = 6;

// Counts the bits of n - 1, so that exact powers of two are not rounded up: 4 gives 2, 5 gives 3.
std::int32_t ceil_log2(std::uint64_t n) { return n <= 1 ? 0 : 64 - std::countl_zero(n - 1); }

}  // namespace

constexpr std::array<StoredRow, short_row_count> short_parameter_table = rows_of<short_row_count>(short_ranges);
constexpr std::array<StoredRow, long_row_count> long_parameter_table = rows_of<long_row_count>(long_ranges);

ParameterRow read_parameter_row(const StoredRow* table, int index) {
    ParameterRow row{table[index].N, table[index].odd, table[index].c, 0};
    row.update_length();
    return row;
}

bool find_parameter_row(ParameterRow& row, std::uint64_t bits, const StoredRow* table, int count) {
    // The output row is overwritten even when the search fails. Testing row 0 first sets up the
    // bisection: from then on L at lo is below bits, and hi is either count or a row that reaches
    // bits. For 150000 bits in the short table, row 0 (147456) fails and the search ends at row 1,
    // {5, 1, 11} with 196608.
    row = read_parameter_row(table, 0);
    if (static_cast<std::uint64_t>(row.L) >= bits) return true;
    int lo = 0;
    int hi = count;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (static_cast<std::uint64_t>(read_parameter_row(table, mid).L) >= bits) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    if (hi == count) return false;
    row = read_parameter_row(table, hi);
    return true;
}

void select_parameter_row(ParameterRow& row, std::uint64_t bits) {
    if (find_parameter_row(row, bits, short_parameter_table.data(), short_row_count)) return;
    // Reached only for lengths above the largest L of the short table, which is {7, 3, 25} with
    // 14495514624 bits.
    if (find_parameter_row(row, bits, long_parameter_table.data(), long_row_count)) return;
    throw km_exception(no_parameter_row_code, nullptr);
}

void ctp_t::init(const ParameterRow& row, std::uint64_t thread_count, Transform* const* transforms) {
    N = row.N;
    odd = row.odd;
    c = row.c;
    L = row.L;
    transform = transforms[transform_slot(N, odd)];
    if (transform == nullptr) invalid_parameters();

    threads = thread_count == 0 ? 1 : thread_count;
    depth = c - transform->block_shift;
    if (depth < least_depth) invalid_parameters();
    const std::int32_t limit = transform->depth_left;
    // The smaller of limit and depth - 4, so at least four levels stay outside the split. Depth 10
    // with limit 5 gives split 5 and a cap of 2^5 = 32 threads.
    split = limit < depth - 3 ? limit : depth - 4;
    threads = std::min<std::uint64_t>(threads, std::uint64_t{1} << (depth - split));
    // Rounded up, so D below has room for a power of two of thread groups: three threads give 2
    // bits and space for four.
    thread_bits = threads >= 2 ? ceil_log2(threads) : 0;

    const auto n = static_cast<std::uint64_t>(N);
    const std::uint64_t level_points = std::uint64_t{1} << transform->max_depth;
    A = threads * 16 * transform->point_pitch * (1 + level_points);
    B = threads * sizeof(TwiddleSlot) * n * level_points;
    C = threads * 16 * transform->point_pitch * (2 * n + 2);
    D = 8 * (n / 2 + 1) << (split + thread_bits);
}

std::uint64_t ctp_t::redundancy_limit() const {
    // The odd factor is rounded up to a power of two: c = 10 with odd = 3 gives 2^12 = 4096.
    return std::uint64_t{1} << (c + ceil_log2(static_cast<std::uint64_t>(odd)));
}

void ctp_t::check_redundancy(std::uint64_t value) const {
    const std::uint64_t limit = redundancy_limit();
    if (value < limit) return;
    kmb_CON_warning("VST Redundancy Check Failed:  ");
    kmb_CON_red(true);
    kmb_CON_print_u64(value);
    kmb_CON_print(" / ");
    kmb_CON_print_u64(limit);
    kmb_CON_print("\n\n");
    kmb_CON_white();
    throw km_exception(1, nullptr);
}

namespace {

std::uint64_t scan_memory(std::uint64_t bits, std::uint64_t threads, const StoredRow* table, int count) {
    std::uint64_t largest = 0;
    for (int i = 0; i < count; ++i) {
        const ParameterRow row = read_parameter_row(table, i);
        ctp_t plan;
        plan.init(row, threads, default_transforms());
        // Shorter rows count as well, because N, odd and the transform's own depth move the sizes
        // independently of L. The break comes after this line so that the row serving the length
        // is included. A length beyond the table scans every row and raises no error.
        largest = std::max(largest, plan.scratch_total() + 2 * plan.operand_bytes());
        if (static_cast<std::uint64_t>(row.L) >= bits) break;
    }
    return largest;
}

}  // namespace

std::uint64_t get_memory(std::uint64_t bits, std::uint64_t threads) {
    return std::max(scan_memory(bits, threads, short_parameter_table.data(), short_row_count),
                    scan_memory(bits, threads, long_parameter_table.data(), long_row_count));
}

}  // namespace km_VSTv2
