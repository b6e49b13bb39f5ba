// VSTv2 multiplication parameters: the two parameter tables, the choice of a
// row (N primes, odd factor, 2^c) for a product length, the thread plan and
// the buffer sizes of one product, the memory estimate and the redundancy
// check.
//
// A transform of P = odd 2^c points of N primes carries 24 (N - 1) bits per
// point, so a row serves products of L = 24 (N - 1) odd 2^c bits (each
// operand fills at most half the points).
#pragma once

#include <array>
#include <cstdint>

#include "kalvex/bignum/words.h"
#include "kalvex/mul/vst/v2/passes/transform.h"

namespace km_VSTv2 {

struct ParameterRow {
    std::int32_t N;
    std::int32_t odd;
    std::int32_t c;
    std::int64_t L;

    void update_length() { L = static_cast<std::int64_t>(odd) * 48 * (N - 1) * (std::int64_t{1} << (c - 1)); }
    // Bits of one packed transformed operand, 48 N odd 2^c.
    std::int64_t transform_bits() const { return 48 * static_cast<std::int64_t>(N) * odd << c; }
};

// Rows as stored: {N, odd, c}, sorted by strictly increasing L.
struct StoredRow {
    std::int8_t N;
    std::int8_t odd;
    std::int8_t c;
};

inline constexpr int short_row_count = 121;
inline constexpr int long_row_count = 306;
extern const std::array<StoredRow, short_row_count> short_parameter_table;
extern const std::array<StoredRow, long_row_count> long_parameter_table;

ParameterRow read_parameter_row(const StoredRow* table, int index);
// The first row whose L reaches the length; false when none does.
bool find_parameter_row(ParameterRow& row, std::uint64_t bits, const StoredRow* table, int count);
// The short table first, then the long one; none: km_exception -4.
void select_parameter_row(ParameterRow& row, std::uint64_t bits);

// The transform of a row and the plan of one product over it. Scratch:
// A + B + C + D bytes; each transformed operand T bytes.
struct ctp_t {
    std::int32_t N = 0;
    std::int32_t odd = 0;
    std::int32_t c = 0;
    std::int64_t L = 0;
    const Transform* transform = nullptr;
    std::int32_t depth = 0;  // c - base: levels above the kernel length
    std::int32_t split = 0;  // the part of the depth done by the inner level
    std::int32_t thread_bits = 0;
    std::uint64_t threads = 0;
    std::uint64_t A = 0;  // working buffers, one per thread
    std::uint64_t B = 0;  // twiddle rows, one set per thread
    std::uint64_t C = 0;  // staging of the converters, one per thread
    std::uint64_t D = 0;  // carry records, one per carry group

    // Fills the plan for a row from the transform array (40 pointers); a
    // missing transform or a depth below 6 stops the program
    // ("Invalid Function Parameters:   ").
    void init(const ParameterRow& row, std::uint64_t thread_count, Transform* const* transforms);

    std::uint64_t scratch_total() const { return A + B + C + D; }
    std::uint64_t operand_bytes() const { return 6 * static_cast<std::uint64_t>(N) * static_cast<std::uint64_t>(odd) << c; }
    // 2^(c + ceil(log2 odd)): the top field of every correct point stays below.
    std::uint64_t redundancy_limit() const;
    // Below the limit nothing happens; otherwise "VST Redundancy Check
    // Failed:  " with the value and the limit, and km_exception 1.
    void check_redundancy(std::uint64_t value) const;
};

// The largest 2 T + scratch of every row that either table may pick for a
// product of the length (default table, the given threads).
std::uint64_t get_memory(std::uint64_t bits, std::uint64_t threads);

}  // namespace km_VSTv2
