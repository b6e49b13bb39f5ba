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
constexpr Family size_families[] = {{smallest_code_f1, 26}, {smallest_code_f3, 24}, {smallest_code_f5, 23}};
// The exact table stops one length short in each family: its widths reach up
// to those of the next length.
constexpr Family exact_families[] = {{smallest_code_f1, 25}, {smallest_code_f3, 23}, {smallest_code_f5, 22}};

constexpr bool row_before(const TableRow& a, const TableRow& b) {
    return a.bits != b.bits ? a.bits < b.bits : a.code < b.code;
}

constexpr TableRow row_of(int code, int point_bits) {
    return {static_cast<std::int64_t>(code_length(code)) * point_bits, code, point_bits};
}

constexpr std::array<TableRow, size_table_rows> make_size_table() {
    std::array<TableRow, size_table_rows> rows{};
    std::size_t count = 0;
    for (const Family& family : size_families) {
        for (int i = 0; i < family.lengths; ++i) {
            const int code = family.first_code + 4 * i;
            rows[count++] = row_of(code, code_point_bits(code));
        }
    }
    std::sort(rows.begin(), rows.end(), row_before);
    return rows;
}

inline constexpr int smallest_exact_width = 7;

constexpr std::size_t exact_candidates() {
    std::size_t count = 0;
    for (const Family& family : exact_families) {
        for (int i = 0; i < family.lengths; ++i) {
            const int next_code = family.first_code + 4 * i + 4;
            count += static_cast<std::size_t>(point_width_limit(next_code) - smallest_exact_width);
        }
    }
    return count;
}

constexpr std::array<TableRow, exact_candidates()> sorted_exact_candidates() {
    std::array<TableRow, exact_candidates()> candidates{};
    std::size_t count = 0;
    for (const Family& family : exact_families) {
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
constexpr std::size_t distinct_totals(const std::array<TableRow, exact_candidates()>& candidates) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        count += i == 0 || candidates[i].bits != candidates[i - 1].bits ? 1 : 0;
    }
    return count;
}

static_assert(distinct_totals(sorted_exact_candidates()) == exact_table_rows);

constexpr std::array<TableRow, exact_table_rows> make_exact_table() {
    const auto candidates = sorted_exact_candidates();
    std::array<TableRow, exact_table_rows> rows{};
    std::size_t kept = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (i == 0 || candidates[i].bits != candidates[i - 1].bits) {
            rows[kept++] = candidates[i];
        }
    }
    return rows;
}

// Products up to the first row's capacity take the first row.
constexpr km_u64 small_product_bits = 1344;

}  // namespace

constexpr std::array<TableRow, size_table_rows> size_table_value = make_size_table();
constexpr std::array<TableRow, exact_table_rows> exact_table_value = make_exact_table();
const std::array<TableRow, size_table_rows> size_table = size_table_value;
const std::array<TableRow, exact_table_rows> exact_table = exact_table_value;

static_assert(size_table_value.front().bits == 1344 && size_table_value.front().code == 24);
static_assert(size_table_value.back().bits == std::int64_t{1} << 34 && size_table_value.back().code == 124);
static_assert(exact_table_value.front().bits == 448 && exact_table_value.back().bits == std::int64_t{1} << 33);

int size_row_for(km_u64 bits) {
    if (bits <= small_product_bits) {
        return 0;
    }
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
    return static_cast<km_u64>(exact_table[row].bits) == bits ? static_cast<int>(row) : -1;
}

int exact_max_code(km_u64 bits) {
    const std::size_t last = last_exact_row_within(bits);
    std::int64_t code = exact_table[0].code;
    for (std::size_t i = 1; i <= last; ++i) {
        code = std::max(code, exact_table[i].code);
    }
    return static_cast<int>(code);
}

}  // namespace km_FFTv2
