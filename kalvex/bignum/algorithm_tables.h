// The convolution algorithm tables: which algorithm multiplies a product of a
// given length, how much memory that takes, and the parameter objects.
//
// A table is an ordered list of rows {maximum product length in words of the
// table's word size, algorithm}. A product of L words (the length of the
// result: AL + BL, or 2 AL for a square) goes to the first row whose maximum
// is at least L; when no row reaches L the look-up throws km_exception code -4
// ("Generic Exception") and writes nothing.
//
// Each executable has its own four tables (multiply and forward transform, for
// 32-bit and 64-bit words); they are built once, read-only afterwards, so the
// look-ups may run on any thread at the same time.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "kalvex/bignum/mul_interface.h"

namespace km_MULv3 {

struct AlgorithmRow {
    km_u64 max_length;  // in words of the table's word size
    const algorithm_base* algorithm;
};

class AlgorithmTable {
public:
    AlgorithmTable() = default;
    explicit AlgorithmTable(std::vector<AlgorithmRow> rows) : rows(std::move(rows)) {}

    // The chosen row for a product of L words; code -4 when none reaches L.
    const AlgorithmRow& select(km_pL L) const;

    // "Convolution Algorithm Table (" title ")" with one line per row; lengths
    // are shown capped at max_shown and the digits column is length x
    // digits_per_word.
    void print(const char* title, double digits_per_word, km_u64 max_shown) const;

    // The multiply tables of this executable.
    static void print_c32(const char* title, double digits_per_word);
    static void print_c64(const char* title, double digits_per_word);

    std::vector<AlgorithmRow> rows;  // ascending maximum length
};

// The four tables of one build.
struct AlgorithmTables {
    AlgorithmTable multiply_c32;
    AlgorithmTable forward_c32;
    AlgorithmTable multiply_c64;
    AlgorithmTable forward_c64;
};

// This executable's tables. Shared code reaches the tables of its build only
// through here; the one definition lies in the build's own folder.
const AlgorithmTables& convolution_tables();

// Largest lengths the printer shows for the 32-bit and 64-bit tables: the
// digit column of the last row reads 180,000,000,000,000 digits plus a little.
inline constexpr km_u64 printed_length_cap_c32 = 18'685'845'533'793;
inline constexpr km_u64 printed_length_cap_c64 = 9'342'922'766'896;

// The chosen algorithm of the build's multiply tables for a product of L words.
const algorithm_p<unsigned int>& select_c32(km_pL L);
const algorithm_p<unsigned long>& select_c64(km_pL L);

// Working-memory bytes that cover every product up to length L, whichever row
// serves the shorter ones.
km_u64 memory_c32(km_pL L, km_u64 threads);
km_u64 memory_c64(km_pL L, km_u64 threads);
// A square of L words: memory_c64(2 L).
km_u64 memory_c64_x2(km_pL L, km_u64 threads);

// A caller record that receives a parameter object: the object is built in
// the storage and its address stored in the pointer.
struct ParameterHolder {
    abstract_btp* params;
    alignas(16) unsigned char storage[btp_storage_bytes];
};

// Storage of a forward-transform object of swap mode.
inline constexpr std::size_t ftp_storage_bytes = 256;

struct TransformHolder {
    abstract_ftp* params;
    alignas(16) unsigned char storage[ftp_storage_bytes];
};

void make_tp_c32(ParameterHolder& holder, km_pL L, km_u64 threads, const TwiddleTables* tables);
void make_tp_c64(ParameterHolder& holder, km_pL L, km_u64 threads, const TwiddleTables* tables);

// Bytes a product through these parameters lays out: its two transform areas,
// then its scratch.
inline km_u64 plan_bytes(const abstract_btp& params) { return 2 * params.transform_bytes + params.scratch_bytes; }
// plan_bytes of the parameters make_tp_c64 makes: the chosen row's own need at
// L words, where memory_c64 bounds every shorter product as well.
km_u64 plan_bytes_c64(km_pL L, km_u64 threads, const TwiddleTables* tables);

// Swap-mode needs from the forward-transform tables: the largest disk bytes
// (two transforms) and RAM buffer bytes over every row up to L.
void sizes_f_c32(km_u64& disk_bytes, km_u64& ram_bytes, km_pL L, km_u64 io_bytes, km_u64 threads);
void sizes_f_c64(km_u64& disk_bytes, km_u64& ram_bytes, km_pL L, km_u64 io_bytes, km_u64 threads);
// sizes_f_c64 for a square of L words (note the order of the outputs).
void sizes_f_c64_x2(km_pL L, km_u64 io_bytes, km_u64 threads, km_u64& ram_bytes, km_u64& disk_bytes);
// Raise the running maxima by one swap-mode product, or by one swap-mode
// Newton division step, of L words on top of disk_base bytes.
void sizes_f_c64_mul(km_u64 disk_base, km_pL L, km_u64 io_bytes, km_u64 threads, km_u64& ram_max,
                     km_u64& disk_max);
void sizes_f_c64_div(km_u64 disk_base, km_pL L, km_u64 io_bytes, km_u64 threads, km_u64& ram_max,
                     km_u64& disk_max);

void make_ftp_c32(TransformHolder& holder, km_pL L, km_u64 ram_limit, km_u64 io_bytes, km_u64 threads,
                  const TwiddleTables* tables);
void make_ftp_c64(TransformHolder& holder, km_pL L, km_u64 ram_limit, km_u64 io_bytes, km_u64 threads,
                  const TwiddleTables* tables);

// True when a and b are the same object, or of the same run-time class and a's
// same_parameters accepts b.
bool ftp_equal(const abstract_btp& a, const abstract_btp& b);
bool ftp_equal(const abstract_ftp& a, const abstract_ftp& b);

}  // namespace km_MULv3
