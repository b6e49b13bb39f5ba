/*
 * Builds lists of transform lengths and point widths with their total bits, and prints them to the
 * console as table rows. Both print routines walk three code families in steps of 4, append a row
 * per combination, sort by total and print; the exact table also drops repeated totals in between.
 * The row list has no destructor, so each routine pairs init with release.
 */
#include "kalvex/mul/fft/table_generators.h"

#include <algorithm>
#include <utility>

#include "kalvex/mul/fft/fft_parameters.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/number_format.h"

namespace km_FFTv2 {

namespace {

constexpr std::uint64_t row_alignment = 16;
// Totals above 32 bits are printed as unsigned long long literals.
constexpr std::int64_t largest_plain_literal = 4'294'967'295;
constexpr std::uint64_t total_width = 20;
// Three less than total_width, making room for the "ull" suffix so that the columns stay aligned.
constexpr std::uint64_t long_total_width = 17;
constexpr std::uint64_t column_width = 7;

TableRows::Row* allocate_rows(km_u64 count) {
    return static_cast<TableRows::Row*>(kmb_ALC_alloc(nullptr, count * sizeof(TableRows::Row), row_alignment));
}

// The three families' first codes and their numbers of lengths.
struct Family {
    int first_code;
    int lengths;
};

}  // namespace

// Starts with capacity 1, not 0, because append grows by doubling and zero would stay zero. For
// the same reason a released list needs init before the next append.
void TableRows::init() {
    rows = allocate_rows(1);
    count = 0;
    capacity = 1;
}

void TableRows::release() {
    kmb_ALC_free_if(rows);
    rows = nullptr;
    count = 0;
    capacity = 0;
}

void TableRows::append(int code, int point_bits) {
    if (count == capacity) {
        Row* grown = allocate_rows(2 * capacity);
        std::copy(rows, rows + count, grown);
        kmb_ALC_free_if(rows);
        rows = grown;
        capacity *= 2;
    }
    // The length is widened before the multiplication, since totals pass 32 bits: 2^31 points of 8
    // bits make 2^34.
    rows[count++] = {code, point_bits, static_cast<std::int64_t>(code_length(code)) * point_bits};
}

void TableRows::sort() {
    // Adjacent exchanges until a pass exchanges nothing: a stable order, so
    // equal totals keep their codes ascending after the tie rule.
    bool exchanged = true;
    while (exchanged) {
        exchanged = false;
        for (km_u64 i = 1; i < count; ++i) {
            const Row& a = rows[i - 1];
            const Row& b = rows[i];
            // Both comparisons are strict, so identical rows are never exchanged and the loop is
            // sure to end.
            if (a.total_bits > b.total_bits || (a.total_bits == b.total_bits && a.code > b.code)) {
                std::swap(rows[i - 1], rows[i]);
                exchanged = true;
            }
        }
    }
}

void TableRows::unique() {
    if (count == 0) {
        return;
    }
    km_u64 kept = 1;
    for (km_u64 i = 1; i < count; ++i) {
        // Compares with the last row kept, which finds all repeats only in a sorted list. 64 * 14
        // and 128 * 7 both total 896; the sort puts code 24 before code 28, so code 24 stays.
        if (rows[i].total_bits != rows[kept - 1].total_bits) {
            rows[kept++] = rows[i];
        }
    }
    count = kept;
}

void TableRows::print() const {
    kmb_CON_print("Table Size = ");
    kmb_CON_print_u64(count);
    kmb_CON_print("\n\n");
    kmb_CON_print("{\n");
    for (km_u64 i = 0; i < count; ++i) {
        const Row& row = rows[i];
        if (row.total_bits <= largest_plain_literal) {
            kmb_CON_print_s64_right(row.total_bits, total_width);
        } else {
            kmb_CON_print_s64_right(row.total_bits, long_total_width);
            kmb_CON_print("ull");
        }
        kmb_CON_print(",");
        kmb_CON_print_s64_right(row.code, column_width);
        kmb_CON_print(",");
        kmb_CON_print_s64_right(row.point_bits, column_width);
        kmb_CON_print(",\n");
    }
    kmb_CON_print("};\n");
}

void print_size_table() {
    constexpr Family families[] = {{smallest_code_f1, 26}, {smallest_code_f3, 24}, {smallest_code_f5, 23}};
    TableRows rows;
    rows.init();
    for (const Family& family : families) {
        for (int i = 0; i < family.lengths; ++i) {
            const int code = family.first_code + 4 * i;
            // The limit is exclusive, so the widest usable width is one below it.
            rows.append(code, point_width_limit(code) - 1);
        }
    }
    rows.sort();
    rows.print();
    rows.release();
}

void print_exact_table(int first_bits) {
    constexpr Family families[] = {{smallest_code_f1, 25}, {smallest_code_f3, 23}, {smallest_code_f5, 22}};
    TableRows rows;
    rows.init();
    for (const Family& family : families) {
        for (int i = 0; i < family.lengths; ++i) {
            const int code = family.first_code + 4 * i;
            // The limit is taken from the next length of the family (code + 4), so the family
            // counts above are one lower than in print_size_table: the last code in each family
            // only supplies a limit.
            for (int b = first_bits; b < point_width_limit(code + 4); ++b) {
                rows.append(code, b);
            }
        }
    }
    rows.sort();
    rows.unique();
    rows.print();
    rows.release();
}

}  // namespace km_FFTv2
