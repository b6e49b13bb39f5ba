/*
 * Answers three questions for a product length: which algorithm serves it, how much memory or disk
 * it may take, and what parameter object to use. The functions with c32 or c64 in their names
 * fetch a table from convolution_tables() and hand it to a shared template helper, which finds the
 * row and calls its algorithm through the typed interface. Sizing walks the rows from the shortest
 * up to the serving one and keeps maxima, while building parameters asks the serving row alone.
 * Nothing is remembered between calls.
 */
#include "kalvex/bignum/algorithm_tables.h"

#include <algorithm>
#include <string>
#include <typeinfo>

#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/number_format.h"

namespace km_MULv3 {

namespace {

// Code of a product length that no row of a table reaches.
constexpr int32_t no_row_code = -4;

// The display name is padded to this many characters before the long name.
constexpr std::size_t display_name_width = 7;
// Width of the two number columns of the printed table.
constexpr km_u64 printed_column_width = 20;

// Being [[noreturn]], it may stand as the last statement of functions that must return a value.
[[noreturn]] void throw_no_row() {
    throw km_exception(no_row_code, nullptr);
}

// The cast is unchecked, so Algorithm must match the table: algorithm_p for the multiply tables
// and algorithm_f for the forward ones, with the table's own word type. A mismatch is undefined
// behaviour, not an error.
template <typename Algorithm>
const Algorithm& algorithm_of(const AlgorithmRow& row) {
    return static_cast<const Algorithm&>(*row.algorithm);
}

// A shorter product may fall to an earlier row that needs more memory, so every row below the
// serving one is asked at its own maximum. With rows ending at 100 and 1000 and L = 300, the
// result is the larger of the first row's need at 100 and the second's at 300. This relies on a
// row's need not falling as the length grows.
template <typename T>
km_u64 memory_of(const AlgorithmTable& table, km_pL L, km_u64 threads) {
    km_u64 bytes = 0;
    for (const AlgorithmRow& row : table.rows) {
        const algorithm_p<T>& algorithm = algorithm_of<algorithm_p<T>>(row);
        if (row.max_length < L) {
            bytes = std::max(bytes, algorithm.get_memory(row.max_length, threads));
            continue;
        }
        return std::max(bytes, algorithm.get_memory(L, threads));
    }
    throw_no_row();
}

// The two maxima are taken separately and may come from different rows: needs of (disk 10, ram 8)
// and (disk 6, ram 12) give 10 and 12.
template <typename T>
void sizes_of(const AlgorithmTable& table, km_u64& disk_bytes, km_u64& ram_bytes, km_pL L, km_u64 io_bytes,
              km_u64 threads) {
    disk_bytes = 0;
    ram_bytes = 0;
    for (const AlgorithmRow& row : table.rows) {
        const algorithm_f<T>& algorithm = algorithm_of<algorithm_f<T>>(row);
        // Rows that end below L are asked at their own maximum, the serving row at L itself.
        const km_pL length = std::min<km_u64>(row.max_length, L);
        km_u64 disk = 0;
        km_u64 ram = 0;
        algorithm.get_memory_f(disk, ram, length, io_bytes, threads);
        disk_bytes = std::max(disk_bytes, disk);
        ram_bytes = std::max(ram_bytes, ram);
        if (row.max_length >= L) {
            return;
        }
    }
    throw_no_row();
}

// The row is selected first, so a length that no row reaches throws before the holder is touched.
// Afterwards params points into the holder's own storage: the holder must outlive its use, and a
// copied holder would still point into the old one.
template <typename T>
void make_tp(const AlgorithmTable& table, ParameterHolder& holder, km_pL L, km_u64 threads,
             const TwiddleTables* tables) {
    const algorithm_p<T>& algorithm = algorithm_of<algorithm_p<T>>(table.select(L));
    holder.params = algorithm.make_parameters(tables, holder.storage, L, threads);
}

template <typename T>
void make_ftp(const AlgorithmTable& table, TransformHolder& holder, km_pL L, km_u64 ram_limit, km_u64 io_bytes,
              km_u64 threads, const TwiddleTables* tables) {
    const algorithm_f<T>& algorithm = algorithm_of<algorithm_f<T>>(table.select(L));
    holder.params = algorithm.make_ftp(tables, holder.storage, L, ram_limit, io_bytes, threads);
}

// Text longer than width is printed whole, so a long name shifts the line instead of being cut. At
// width 7 a name of 3 characters gets 4 spaces.
void print_padded(const char* text, std::size_t width) {
    std::string padded(text);
    if (padded.size() < width) {
        padded.append(width - padded.size(), ' ');
    }
    kmb_CON_print(padded.c_str());
}

}  // namespace

// The first match is the right one only because the rows ascend. A row includes its maximum: with
// rows ending at 100 and 1000, L = 100 takes the first and L = 101 the second. The reference
// points into rows and lasts until that vector changes.
const AlgorithmRow& AlgorithmTable::select(km_pL L) const {
    for (const AlgorithmRow& row : rows) {
        if (row.max_length >= L) {
            return row;
        }
    }
    throw_no_row();
}

void AlgorithmTable::print(const char* title, double digits_per_word, km_u64 max_shown) const {
    kmb_CON_print("Convolution Algorithm Table (");
    kmb_CON_print(title);
    kmb_CON_print(")\n\n");

    kmb_CON_print("Decimal Digits/word: ");
    kmb_CON_green();
    kmb_CON_print_f3(digits_per_word);
    kmb_CON_white();
    kmb_CON_print("\n\n");

    kmb_CON_print("   Maximum Convolution Length  (words/digits)  -  Algorithm\n");
    for (const AlgorithmRow& row : rows) {
        // Digits are computed from the capped length, so both columns describe the same number.
        // The conversion back to an integer drops the fraction.
        const km_u64 length = std::min(row.max_length, max_shown);
        const auto digits = static_cast<km_u64>(static_cast<double>(length) * digits_per_word);
        kmb_CON_green();
        kmb_CON_print_u64_commas(length, printed_column_width);
        kmb_CON_white();
        kmb_CON_print("  -  ");
        kmb_CON_green();
        kmb_CON_print_u64_commas(digits, printed_column_width);
        kmb_CON_white();
        kmb_CON_print("  -  ");
        kmb_CON_teal();
        print_padded(row.algorithm->display_name, display_name_width);
        kmb_CON_print("(");
        kmb_CON_print(row.algorithm->display_long_name);
        kmb_CON_print(")");
        kmb_CON_white();
        kmb_CON_print("\n");
    }
    kmb_CON_print("\n\n");
}

void AlgorithmTable::print_c32(const char* title, double digits_per_word) {
    convolution_tables().multiply_c32.print(title, digits_per_word, printed_length_cap_c32);
}

void AlgorithmTable::print_c64(const char* title, double digits_per_word) {
    convolution_tables().multiply_c64.print(title, digits_per_word, printed_length_cap_c64);
}

const algorithm_p<unsigned int>& select_c32(km_pL L) {
    return algorithm_of<algorithm_p<unsigned int>>(convolution_tables().multiply_c32.select(L));
}

const algorithm_p<unsigned long>& select_c64(km_pL L) {
    return algorithm_of<algorithm_p<unsigned long>>(convolution_tables().multiply_c64.select(L));
}

km_u64 memory_c32(km_pL L, km_u64 threads) {
    return memory_of<unsigned int>(convolution_tables().multiply_c32, L, threads);
}

km_u64 memory_c64(km_pL L, km_u64 threads) {
    return memory_of<unsigned long>(convolution_tables().multiply_c64, L, threads);
}

km_u64 memory_c64_x2(km_pL L, km_u64 threads) {
    return memory_c64(2 * L, threads);
}

void make_tp_c32(ParameterHolder& holder, km_pL L, km_u64 threads, const TwiddleTables* tables) {
    make_tp<unsigned int>(convolution_tables().multiply_c32, holder, L, threads, tables);
}

void make_tp_c64(ParameterHolder& holder, km_pL L, km_u64 threads, const TwiddleTables* tables) {
    make_tp<unsigned long>(convolution_tables().multiply_c64, holder, L, threads, tables);
}

// Builds a throwaway parameter object on the stack just to read its sizes, so it costs as much as
// make_tp_c64 and throws for the same lengths.
km_u64 plan_bytes_c64(km_pL L, km_u64 threads, const TwiddleTables* tables) {
    ParameterHolder holder;
    make_tp_c64(holder, L, threads, tables);
    return plan_bytes(*holder.params);
}

void sizes_f_c32(km_u64& disk_bytes, km_u64& ram_bytes, km_pL L, km_u64 io_bytes, km_u64 threads) {
    sizes_of<unsigned int>(convolution_tables().forward_c32, disk_bytes, ram_bytes, L, io_bytes, threads);
}

void sizes_f_c64(km_u64& disk_bytes, km_u64& ram_bytes, km_pL L, km_u64 io_bytes, km_u64 threads) {
    sizes_of<unsigned long>(convolution_tables().forward_c64, disk_bytes, ram_bytes, L, io_bytes, threads);
}

void sizes_f_c64_x2(km_pL L, km_u64 io_bytes, km_u64 threads, km_u64& ram_bytes, km_u64& disk_bytes) {
    sizes_f_c64(disk_bytes, ram_bytes, 2 * L, io_bytes, threads);
}

// The maxima are only ever raised, so the caller sets their starting values and can chain calls
// over several steps. The transforms are sized for L rounded down to even, the extra disk bytes
// for L itself: L = 101 asks for transforms of 100 words and adds 16 * 101 + 32 = 1648 bytes.
void sizes_f_c64_mul(km_u64 disk_base, km_pL L, km_u64 io_bytes, km_u64 threads, km_u64& ram_max,
                     km_u64& disk_max) {
    km_u64 disk2 = 0;
    km_u64 ram = 0;
    sizes_f_c64(disk2, ram, L & ~km_pL{1}, io_bytes, threads);
    ram_max = std::max(ram_max, ram);
    disk_max = std::max(disk_max, disk_base + disk2 + 16 * L + 32);
}

void sizes_f_c64_div(km_u64 disk_base, km_pL L, km_u64 io_bytes, km_u64 threads, km_u64& ram_max,
                     km_u64& disk_max) {
    km_u64 disk2 = 0;
    km_u64 ram = 0;
    sizes_f_c64(disk2, ram, L & ~km_pL{1}, io_bytes, threads);
    ram_max = std::max(ram_max, ram);
    // k counts 64-bit words, and its second form adds L, L rounded up to even, and 10. L = 9 gives
    // 27, L = 10 gives 30 and L = 11 gives 33. For L = 10 the disk need beyond disk_base and the
    // transforms is 240 + 16 + 240 = 496 bytes.
    const km_u64 k = L <= 9 ? 2 * L + 9 : L + ((L + 1) & ~km_pL{1}) + 10;
    disk_max = std::max(disk_max, disk_base + disk2 + 24 * L + 16 + 8 * k);
}

void make_ftp_c32(TransformHolder& holder, km_pL L, km_u64 ram_limit, km_u64 io_bytes, km_u64 threads,
                  const TwiddleTables* tables) {
    make_ftp<unsigned int>(convolution_tables().forward_c32, holder, L, ram_limit, io_bytes, threads, tables);
}

void make_ftp_c64(TransformHolder& holder, km_pL L, km_u64 ram_limit, km_u64 io_bytes, km_u64 threads,
                  const TwiddleTables* tables) {
    make_ftp<unsigned long>(convolution_tables().forward_c64, holder, L, ram_limit, io_bytes, threads, tables);
}

// The class test must come before same_parameters, because an implementation may cast its argument
// to its own class without checking, as km_MULB::btp_t does.
bool ftp_equal(const abstract_btp& a, const abstract_btp& b) {
    if (&a == &b) {
        return true;
    }
    return typeid(a) == typeid(b) && a.same_parameters(b);
}

bool ftp_equal(const abstract_ftp& a, const abstract_ftp& b) {
    if (&a == &b) {
        return true;
    }
    return typeid(a) == typeid(b) && a.same_parameters(b);
}

}  // namespace km_MULv3
