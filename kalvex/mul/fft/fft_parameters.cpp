/*
 * Generates the size and exact tables of both kernel sets and looks up rows in the pair the
 * program links. A set's start codes give its families, each length becomes one or more rows of
 * bits, code and width, and the rows are sorted by bits, then code. The exact tables also drop
 * repeated totals. The lookups are binary searches that depend on this order, and they keep no
 * state between calls.
 */
#include "kalvex/mul/fft/fft_parameters.h"

#include <algorithm>

namespace km_FFTv2 {

namespace {

// Both tables are made at compile time by the rule that the table generators
// print, so the two cannot drift apart.

// The family's first code and its number of lengths in the size table.
struct Family {
    int first_code;
    int lengths;
};
// Every family ends at the same largest length whatever its first code.
constexpr int last_code_f1 = smallest_code_f1 + 4 * 25;
// Adding 4 to a code doubles its length, so 23 steps from code 30 end at code 122, which is 3 *
// 2^29 points.
constexpr int last_code_f3 = smallest_code_f3 + 4 * 23;
constexpr int last_code_f5 = smallest_code_f5 + 4 * 22;

constexpr std::array<Family, 3> size_families(OddFamilyStarts starts) {
    // The counts include both ends: 26, 24 and 23 lengths make the 73 two-lane rows, and 26, 23
    // and 22 make the 71 four-lane rows.
    return {{{smallest_code_f1, (last_code_f1 - smallest_code_f1) / 4 + 1},
             {starts.f3, (last_code_f3 - starts.f3) / 4 + 1},
             {starts.f5, (last_code_f5 - starts.f5) / 4 + 1}}};
}
// The exact table stops one length short in each family: its widths reach up
// to those of the next length.
constexpr std::array<Family, 3> exact_families(OddFamilyStarts starts) {
    auto families = size_families(starts);
    // Dropping the last length keeps code + 4 inside the width lists; past their end the limit is
    // 0 and the candidate count would go negative.
    for (Family& family : families) --family.lengths;
    return families;
}

// Bits and code together fix the width, so no two different rows compare equal and the sort has
// only one possible result.
constexpr bool row_before(const TableRow& a, const TableRow& b) {
    return a.bits != b.bits ? a.bits < b.bits : a.code < b.code;
}

constexpr TableRow row_of(int code, int point_bits) {
    // The length is widened before multiplying because the largest total, 2^31 points of 8 bits,
    // needs more than 32 bits.
    return {static_cast<std::int64_t>(code_length(code)) * point_bits, code, point_bits};
}

template <OddFamilyStarts starts, std::size_t rows_count>
constexpr std::array<TableRow, rows_count> make_size_table() {
    // rows_count must equal the sum of the family lengths: a row left at zero would sort to the
    // front and break the lookups.
    std::array<TableRow, rows_count> rows{};
    std::size_t count = 0;
    for (const Family& family : size_families(starts)) {
        for (int i = 0; i < family.lengths; ++i) {
            const int code = family.first_code + 4 * i;
            rows[count++] = row_of(code, code_point_bits(code));
        }
    }
    std::sort(rows.begin(), rows.end(), row_before);
    return rows;
}

inline constexpr int smallest_exact_width = 7;

constexpr std::size_t exact_candidates(OddFamilyStarts starts) {
    std::size_t count = 0;
    for (const Family& family : exact_families(starts)) {
        for (int i = 0; i < family.lengths; ++i) {
            // Widths run from 7 to one below the next length's limit. Code 24 takes its bound from
            // code 28, whose limit is 22, so it gets the 15 widths 7 to 21.
            const int next_code = family.first_code + 4 * i + 4;
            count += static_cast<std::size_t>(point_width_limit(next_code) - smallest_exact_width);
        }
    }
    return count;
}

template <OddFamilyStarts starts>
constexpr std::array<TableRow, exact_candidates(starts)> sorted_exact_candidates() {
    std::array<TableRow, exact_candidates(starts)> candidates{};
    std::size_t count = 0;
    for (const Family& family : exact_families(starts)) {
        for (int i = 0; i < family.lengths; ++i) {
            const int code = family.first_code + 4 * i;
            for (int b = smallest_exact_width; b < point_width_limit(code + 4); ++b) {
                candidates[count++] = row_of(code, b);
            }
        }
    }
    std::sort(candidates.begin(), candidates.end(), row_before);
    return candidates;
}

// Of candidates with equal totals only the first (smallest code) is kept.
template <typename Candidates>
constexpr std::size_t distinct_totals(const Candidates& candidates) {
    // Counts changes between neighbours, so the candidates must already be sorted by bits.
    std::size_t count = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        count += i == 0 || candidates[i].bits != candidates[i - 1].bits ? 1 : 0;
    }
    return count;
}

// These counts must match the array sizes in the header, so that make_exact_table fills each table
// with no row over or left at zero.
static_assert(distinct_totals(sorted_exact_candidates<two_lane_starts>()) == exact_table_rows);
static_assert(distinct_totals(sorted_exact_candidates<four_lane_starts>()) == four_lane_exact_table_rows);

template <OddFamilyStarts starts, std::size_t rows_count>
constexpr std::array<TableRow, rows_count> make_exact_table() {
    const auto candidates = sorted_exact_candidates<starts>();
    std::array<TableRow, rows_count> rows{};
    std::size_t kept = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        // 64 points of 14 bits and 128 points of 7 bits both total 896; code 24 sorts before code
        // 28, so only the 14-bit row stays.
        if (i == 0 || candidates[i].bits != candidates[i - 1].bits) {
            rows[kept++] = candidates[i];
        }
    }
    return rows;
}

// Products up to the first row's capacity take the first row.
constexpr km_u64 small_product_bits = 1344;

}  // namespace

// The constexpr copies let the assertions below read table contents; the const arrays after them
// are the ones the header declares.
constexpr auto size_table_value = make_size_table<two_lane_starts, size_table_rows>();
constexpr auto exact_table_value = make_exact_table<two_lane_starts, exact_table_rows>();
const std::array<TableRow, size_table_rows> two_lane_size_table = size_table_value;
const std::array<TableRow, exact_table_rows> two_lane_exact_table = exact_table_value;
const std::array<TableRow, four_lane_size_table_rows> four_lane_size_table =
    make_size_table<four_lane_starts, four_lane_size_table_rows>();
const std::array<TableRow, four_lane_exact_table_rows> four_lane_exact_table =
    make_exact_table<four_lane_starts, four_lane_exact_table_rows>();

// size_row_for relies on this first total: it returns row 0 up to 1344 bits without a search.
static_assert(size_table_value.front().bits == 1344 && size_table_value.front().code == 24);
static_assert(size_table_value.back().bits == std::int64_t{1} << 34 && size_table_value.back().code == 124);
static_assert(exact_table_value.front().bits == 448 && exact_table_value.back().bits == std::int64_t{1} << 33);

int size_row_for(km_u64 bits) {
    if (bits <= small_product_bits) {
        return 0;
    }
    // Row lo is always too small for bits, and hi is either large enough or the end of the table.
    // 1345 bits give row 1, code 28 with 2688 bits; anything above 2^34 leaves hi at the end and
    // gives -1.
    std::size_t lo = 0;
    std::size_t hi = size_table.size();
    while (hi - lo > 1) {
        const std::size_t mid = (lo + hi) / 2;
        if (bits > static_cast<km_u64>(size_table[mid].bits)) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return hi == size_table.size() ? -1 : static_cast<int>(hi);
}

namespace {

// The last exact row whose total is at most bits (0 when none is).
std::size_t last_exact_row_within(km_u64 bits) {
    // Row 0 is never tested, so a result of 0 does not prove that its total fits; callers must
    // allow for smaller inputs.
    std::size_t lo = 0;
    std::size_t hi = exact_table.size();
    while (hi - lo > 1) {
        const std::size_t mid = (lo + hi) / 2;
        if (bits >= static_cast<km_u64>(exact_table[mid].bits)) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return lo;
}

}  // namespace

int exact_row_for(km_u64 bits) {
    const std::size_t row = last_exact_row_within(bits);
    // The comparison rejects both gaps and inputs below row 0: 1000 bits finds the 960-bit row and
    // gives -1.
    return static_cast<km_u64>(exact_table[row].bits) == bits ? static_cast<int>(row) : -1;
}

int exact_max_code(km_u64 bits) {
    const std::size_t last = last_exact_row_within(bits);
    // Codes do not rise steadily with the total, so the last row is not enough. In the two-lane
    // table 1728 bits has code 30 but 1792 bits has code 28, so the answer for 1792 is 30.
    std::int64_t code = exact_table[0].code;
    for (std::size_t i = 1; i <= last; ++i) {
        code = std::max(code, exact_table[i].code);
    }
    return static_cast<int>(code);
}

}  // namespace km_FFTv2
