/*
 * Builds the two parameter tables at compile time and picks from them the transform shape for a
 * given product length. The rows are written grouped by shift, then sorted by capacity and checked
 * by static_asserts, so that a bisection finds the first row large enough. select() tries the
 * short table, then the long one, and expand() derives the sizes from the row found.
 * get_table_size() walks the same rows to bound the ring size over all lengths up to a limit.
 */
#include "kalvex/mul/hnt/shape.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "kalvex/runtime/base/exceptions.h"

namespace km_HNT {
namespace {

constexpr std::int32_t no_parameter_row = -4;

struct ShiftRows {
    std::int32_t shift;
    std::initializer_list<std::int32_t> multipliers;
};

// Rows by shift, multipliers ascending; the tables order them by capacity.
template <std::size_t Rows>
constexpr std::array<TableRow, Rows> sorted_rows(std::initializer_list<ShiftRows> groups) {
    // A list longer than Rows would index past the array, which constant evaluation rejects. A
    // shorter one leaves {0, 0} rows, whose capacity wraps to 2^64 - 32 and sorts last: two of
    // them fail strictly_ascending, a single one fails the check on back().
    std::array<TableRow, Rows> rows{};
    std::size_t count = 0;
    for (const ShiftRows& group : groups) {
        for (const std::int32_t m : group.multipliers) {
            rows[count++] = {group.shift, m};
        }
    }
    std::sort(rows.begin(), rows.end(),
              [](TableRow a, TableRow b) { return row_capacity(a) < row_capacity(b); });
    return rows;
}

template <std::size_t Rows>
constexpr bool strictly_ascending(const std::array<TableRow, Rows>& rows) {
    for (std::size_t i = 1; i < Rows; ++i) {
        if (row_capacity(rows[i - 1]) >= row_capacity(rows[i])) {
            return false;
        }
    }
    return true;
}

constexpr std::initializer_list<std::int32_t> one_to_fifteen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

}  // namespace

constexpr std::array<TableRow, short_table_rows> short_table_value = sorted_rows<short_table_rows>({
    {3, {1024, 1280, 1344, 1536, 1920, 2048, 2240, 2560, 2688, 3072, 3584, 4096, 4352, 4864, 5120, 5376,
         6144, 6528, 7168, 7296, 8192, 10240, 10752, 12288, 20480, 21504, 24576, 26112, 28672, 32768, 40960,
         43008, 43520, 49152, 52224, 57344, 65536, 69632, 71680, 81920, 86016, 98304, 104448, 114688, 131072,
         143360, 163840}},
    {4, {128, 160, 192, 512, 1344, 2176, 2240, 2432, 2560, 2688, 3072, 3584, 7168, 14336, 16384, 17408, 18432,
         21504, 21760, 24576, 26112, 28672, 32768, 34816, 35840, 36864, 40960, 49152, 52224, 57344, 65536,
         71680, 81920}},
    {5, {480, 896, 1824, 10752, 10880, 17408, 21504, 24576}},
    {6, {2304, 5376, 5440, 8192, 10752}},
    {7, {1152, 1632, 1792, 2048, 2176, 2240, 2560, 2688, 2720, 3072, 3264, 3584, 4096, 4352, 4480, 5120, 5376,
         6144}},
    {8, {576, 896, 1024, 1792, 2048, 2240, 2560, 2688, 3072}},
    {9, {288, 408, 448, 512, 544, 560, 640, 672, 680, 768, 816, 896, 1024, 1088, 1120, 1280, 1344, 1536, 1632,
         1792, 2048}},
    {10, {224, 256, 272, 320, 336, 340, 384, 408, 448, 512, 544, 560, 640, 672, 768, 816, 896, 1024}},
    {11, {72, 112, 128, 168, 170, 192, 224, 256, 272, 280, 320, 336, 384, 408, 448, 512}},
    {12, {28, 32, 36, 56, 64, 68, 84, 85, 96, 102, 112, 128, 136, 140, 160, 168, 192, 204, 224, 256}},
    {13, {16, 18, 24, 28, 32, 34, 40, 42, 48, 51, 56, 64, 68, 70, 80, 84, 96, 102, 112, 128, 160}},
    {14, {9, 14, 16, 20, 21, 24, 28, 32, 34, 35, 40, 42, 48, 51, 56, 64, 80, 144, 150}},
    {15, {6, 7, 8, 10, 12, 14, 16, 17, 20, 21, 24, 28, 32, 36}},
    {16, {4, 6, 7, 8, 9}},
    {17, {2}},
});

// Shift 8 has even multipliers only, since n = (m << 8) >> 7 = 2m must be a multiple of 4: m = 3
// would give n = 6. From shift 9 on, every m gives a multiple of 4.
constexpr std::array<TableRow, long_table_rows> long_table_value = sorted_rows<long_table_rows>({
    {8, {2, 4, 6, 8, 10, 12, 14}},
    {9, one_to_fifteen},
    {10, one_to_fifteen},
    {11, one_to_fifteen},
    {12, one_to_fifteen},
    {13, one_to_fifteen},
    {14, one_to_fifteen},
    {15, one_to_fifteen},
    {16, one_to_fifteen},
    {17, one_to_fifteen},
    {18, one_to_fifteen},
    {19, one_to_fifteen},
    {20, one_to_fifteen},
    {21, one_to_fifteen},
    {22, {1, 2, 3}},
    {23, {1}},
});

// The row search bisects on capacity: equal capacities would make it ambiguous.
static_assert(strictly_ascending(short_table_value));
static_assert(strictly_ascending(long_table_value));
static_assert(row_capacity(short_table_value.back()) == 5'032'640'512);
static_assert(row_capacity(long_table_value.back()) == 8'795'824'586'752);

// Copied from constexpr values, so the exported tables are constant-initialised and can be read
// before dynamic initialisers run.
const std::array<TableRow, short_table_rows> short_table = short_table_value;
const std::array<TableRow, long_table_rows> long_table = long_table_value;

km_u64 get_table_size(km_u64 bits) {
    km_u64 largest = 0;
    for (const auto& [table, rows] : {std::pair{short_table.data(), short_table_rows},
                                      std::pair{long_table.data(), long_table_rows}}) {
        for (std::size_t i = 0; i < rows; ++i) {
            // Every row up to the first sufficient one counts, because a shorter product may
            // select it and ring size does not follow capacity: {3, 1920} has n = 120 and capacity
            // 15104, yet sorts before {4, 512} with n = 64 and capacity 15872.
            largest = std::max(largest, 32 * row_ring_words(table[i]));
            if (row_capacity(table[i]) >= bits) {
                break;
            }
        }
    }
    return largest;
}

}  // namespace km_HNT

// Throughout the loop, row hi reaches bits or hi is rows, and row lo falls short or lo is 0. Row 0
// itself is not probed, as mid is at least 1.
bool kmb_HNT_tp::find_row(km_u64 bits, const km_HNT::TableRow* table, std::size_t rows) {
    std::size_t lo = 0;
    std::size_t hi = rows;
    while (hi - lo > 1) {
        const std::size_t mid = (lo + hi) / 2;
        if (bits <= km_HNT::row_capacity(table[mid])) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    // Settles the unprobed row 0. In the short table, bits = 3584 ends here with hi = 0, while
    // bits = 4000 keeps hi = 1, capacity 4608.
    if (hi == 1 && bits <= km_HNT::row_capacity(table[0])) {
        hi = 0;
    }
    if (hi == rows) {
        return false;
    }
    shift = table[hi].shift;
    multiplier = table[hi].multiplier;
    return true;
}

// For {4, 128}: b = 2048, n = 16, elements of 17 words, c = 7 and a capacity of 7 * 32 * 16 = 3584
// bits. The last value must agree with row_capacity(), by which the row was chosen.
void kmb_HNT_tp::expand() {
    const km_u64 b = static_cast<km_u64>(multiplier) << shift;
    ring_words = b >> 7;
    element_words = ring_words + 1;
    block_words = (b >> 8) - 1;
    capacity_bits = (block_words << 5) << shift;
}

void kmb_HNT_tp::select(km_u64 bits) {
    if (!find_row(bits, km_HNT::short_table.data(), km_HNT::short_table_rows) &&
        !find_row(bits, km_HNT::long_table.data(), km_HNT::long_table_rows)) {
        throw km_exception(km_HNT::no_parameter_row, nullptr);
    }
    expand();
}
