// The planning half of the binary-splitting engine: the abstract series, its
// size arithmetic in natural-logarithm units (nats), the size-balanced split
// point, the parameter table that cuts a series into chunks with a precision
// for each, and the memory bounds of the recursions.
//
// A term range [a, b) holds the terms a + 1 to b; term 0 is added by the
// constant's driver. A range is represented by exact integers P (product of
// the p terms), Q (product of the q terms) and T (the range's sum times Q);
// the recursions that compute them are in series_recursion.h.
//
// Sizes and precisions inside the planning arithmetic are doubles in nats: a
// number of magnitude M has size ln M, and 64 ln 2 nats make one 64-bit word.
#pragma once

#include <cstdint>
#include <vector>

#include "kalvex/bignum/words.h"

// Nats in one 64-bit word, and its inverse.
inline constexpr double kx_nats_per_word = 44.3614195558365;
inline constexpr double kx_words_per_nat = 0.022542110013890053;
// Decimal digits per nat (1 / ln 10).
inline constexpr double kx_digits_per_nat = 0.4342944819032518;

// Stirling's estimate of ln(x!): 0 for x <= 1, else
// (x + 0.5)(ln x - 1) + 1.4189385332046727 (the constant is 0.5 + ln(2 pi)/2).
double kx_log_factorial(double x);
// The same for an unsigned index; one beyond the signed range converts exactly.
double kx_log_factorial_u64(km_u64 x);
// An unsigned index as a double (values of 2^63 and more stay exact to a double's
// rounding instead of turning negative).
double kx_u64_to_double(km_u64 x);
// A non-negative double truncated toward zero into 64 bits (2^63 and more by
// subtracting 2^63 first and setting the top bit).
km_u64 kx_double_to_u64(double x);
// Words of precision that a count of nats is worth: trunc(nats / (64 ln 2)) + 2.
km_u64 kx_nats_to_words(double nats);

class kx_BSS;

// One row of a parameter table: the terms [first, end) summed as one chunk.
struct kx_BSS_Chunk {
    km_u64 precision;      // words needed for the numbers that start at first
    km_u64 size;           // words of the row's exact integers
    km_u64 end_precision;  // words needed at end; 0 in the last row of build
    km_u64 first;
    km_u64 end;
    std::uint8_t ASR;      // summed by the precision-truncated recursion
};

// The precision schedule of one summation: rows that partition [0, terms) in
// increasing order.
class kx_BSS_Table {
public:
    std::vector<kx_BSS_Chunk> rows;
    km_u64 words = 0;       // target precision the table was built for
    km_u64 first_term = 0;  // always 0
    km_u64 terms = 0;       // N = series.get_terms(words)

    // reach is 1.0, or 0.5 for the reduced-memory variants: the first row
    // stops where its integers reach words * reach words.
    void build(const kx_BSS& series, km_u64 words, double reach);
    // The variant that marks ASR rows (Euler-Mascheroni series C). Defined with
    // the memory model of the constants, which specifies its row sizes.
    void build_ASR(const kx_BSS& series, km_u64 words, km_u64 memory_budget, km_u64 threads, double reach);

    // Diagnostic printer; returns the row count.
    km_u64 print() const;
};

// Word counts of the numbers of a recursion and the bytes of its product
// scratch.
struct kx_BSS_RecursionMemory {
    km_u64 words;
    km_u64 scratch_bytes;
};

// What a chunk walk needs: the product scratch, each of the two accumulated
// numbers (T and Q) and each chunk number is given these bounds (the drivers
// give each of the two merge temporaries twice the chunk bound).
struct kx_BSS_Memory {
    km_u64 scratch_bytes;
    km_u64 accumulator_words;
    km_u64 chunk_words;
};

// The abstract series. Objects are plain records, filled once by their driver
// and never changed while a summation runs; every operation is const and may
// run on any thread. There is no virtual destructor: series objects are
// destroyed without cleanup, never through a base pointer.
class kx_BSS {
public:
    kx_BSS(bool alternating, km_u64 memory_overhead, km_u64 end_threshold)
        : alternating(alternating ? 1 : 0), memory_overhead(memory_overhead), end_threshold(end_threshold) {}

    // Slot 0: the memory of a chunk walk starting at row first_row.
    virtual kx_BSS_Memory get_memory(const kx_BSS_Table& table, km_u64 first_row, km_u64 threads) const;
    // Slot 1: the number of terms N a result of that many words needs.
    virtual km_u64 get_terms(km_u64 words) const = 0;
    // Slot 2: nats of the largest number of the range [0, n).
    virtual double log_size(double n) const = 0;
    // Slot 3: nats of precision the terms from a to b are worth.
    virtual double log_precision(km_u64 a, km_u64 b) const = 0;
    // Slot 4: precision in words of the numbers of a range starting at index.
    // Only series summed with ASR rows override it; the base throws
    // km_exception code 0 "kx_BSS::PrecisionAtIndex() is required to use ASR.".
    virtual km_u64 PrecisionAtIndex(km_u64 index, km_u64 reference_words) const;

    // trunc((log_size(b) - log_size(a)) / (64 ln 2)) + 2.
    km_u64 words_between(km_u64 a, km_u64 b) const;
    // trunc((log_size(b) - log_size(a)) / ln 10) + 1: digits, for status lines.
    km_u64 digits_between(km_u64 a, km_u64 b) const;
    // Split index in (lo, hi] that gives both halves numbers of about equal size.
    km_u64 find_split(km_u64 lo, km_u64 hi) const;
    // First index (to bisection accuracy) where the integers of [lo, s) reach
    // either limit nats or the precision the rest of the series up to end needs.
    km_u64 find_chunk_end(km_u64 lo, km_u64 end, double limit) const;
    // First index where the integers of [lo, s) reach size nats.
    km_u64 find_size_end(km_u64 lo, km_u64 hi, double size) const;

    // Numbers (words) and product scratch (bytes) of a recursion over numbers
    // of w words forking with the given task budget.
    kx_BSS_RecursionMemory parallel_memory(km_u64 words, km_u64 tasks, km_u64 threads) const;
    // The same when the first serial_levels levels run one after the other with
    // all threads and the rest forks with a budget of twice the thread count.
    kx_BSS_RecursionMemory recursion_memory(km_u64 words, km_u64 serial_levels, km_u64 threads) const;

    std::uint8_t alternating;  // a merge whose left range holds an odd count subtracts
    km_u64 memory_overhead;    // extra words per number on every level of a recursion
    km_u64 end_threshold;      // ranges shorter than this are leaves

protected:
    ~kx_BSS() = default;
    kx_BSS(const kx_BSS&) = default;
    kx_BSS& operator=(const kx_BSS&) = default;

    // The get_memory rule with the first scratch bound given: the A and B
    // series of Brent-McMillan replace only that and the final chunk bound.
    kx_BSS_Memory get_memory_from(const kx_BSS_Table& table, km_u64 first_row, km_u64 threads,
                                  km_u64 first_scratch) const;
};
