// The version-1 Vector Transform's records as the framework builds them: the
// prime pair (the transform's kernel data, with the residue arithmetic the
// table builder and the converters use), the reconstruction constants, and
// the framework's side of the kernel context. The transform's own view of
// these records is kalvex/mul/vst/v1/transform.h.
//
// A residue r modulo a prime p < 2^48 (p = 1 mod 2^25) is the double r 2^-25,
// kept near the centre of its range; a lane pair holds the residues of one
// point modulo the two primes of a pair.
//
// The framework and the transform name the same things differently:
//
//   framework (this file, converters)   | transform (v1/transform.h)
//   ------------------------------------+------------------------------------
//   prime pair (PrimePair)              | kernel data (KernelData)
//   P, Ph, K25, K50, K48, K73           | modulus, modulus_high, neg_recip,
//                                       | neg_recip_50, neg_recip_48, _73
//   quarter pairs {1, x^2, 1, y^2}      | root4_powers, root4_inv_powers
//   eighth-root powers (inverse)        | root8_powers (root8_inv_powers)
//   root ladder W, Winv                 | roots, inverse_roots
//   radix-4 records T4, T4inv           | root_powers, inverse_root_powers
//   length inverses Ninv                | length_inverses
//   depth D of the power tables         | highest_row
//   level pointers                      | forward_rows, inverse_rows
//   pair count n                        | slot_count
//   block bytes, block points           | element_bytes, element_size
//   table levels                        | depth_limit
//   leaf exponent a, leaf length L      | kernel_depth, block_stride
//   block stride, shift, factor         | element_stride, gap_shift, gap
//   reconstruction constants address    | reconstruction
//   leaf block of all pairs, index i    | element, operand element index k
//   transformed operand (T, T1, T2)     | packed storage (Q, Q1, Q2)
//   pass buffers                        | work area W (work depth L)
//   column buffers                      | weight-table buffer T
//   point buffers                       | converter scratch
//   k2 (outer levels), outer_split      | depth D, split c
//   inner_depth                         | work depth L
//   merge_group_carries                 | RawOperandOut::carry_out
//
// The swap-mode object's fields c, e, d, s are the parameter row's
// prime_count d, odd_factor e, leaf_log2 k1 and outer_log2 k2.
#pragma once

#include <cstdint>

#include "kalvex/mul/vst/v1/transform.h"

namespace km_VST {

using vec2 = f64x2;

// The kernel data of one slot with the operations the framework runs on it.
// The table builder makes these records; the contexts point at their kernel
// data.
struct PrimePair : KernelData {
    // Residue products, exact and congruent whenever |A|, |B| <= 2p; centred
    // within about 0.51 p for centred inputs.
    vec2 mul_mod(vec2 a, vec2 b) const;
    vec2 sqr_mod(vec2 a) const;
    // a = b modulo the prime of lane 0 or of lane 1 (any lane differs).
    bool equal_in_any_lane(vec2 a, vec2 b) const;
    bool differs_in_any_lane(vec2 a, vec2 b) const;

    // Every field but the power tables, from plain integers held in doubles
    // (not scaled): the two primes, a root of order e 2^g modulo each and the
    // halving constants -(p - 1) / (2e); then the self check (code 1,
    // "VST Algorithm : Error 1" to "3").
    void init(std::int32_t e, std::int32_t g, vec2 primes, vec2 root, vec2 halving);
    void self_check() const;
    // D = min(g, max(requested, 1)); fills the forward table and then the
    // inverse table at memory (16-byte aligned, power_table_bytes(e, D)).
    void build_power_tables(void* memory, std::int32_t requested_depth);
};
static_assert(sizeof(PrimePair) == 12624, "the table layout counts 12,624 bytes per prime pair");

// The residue product on any kernel data (PrimePair::mul_mod).
vec2 residue_mul(const KernelData& pair, vec2 a, vec2 b);

// Bytes of the forward and inverse power tables of one pair: e 32 2^max(D, 1).
std::uint64_t power_table_bytes(std::int32_t e, std::int32_t depth);

// The explicit Chinese-remainder constants of one prime set (d primes), every
// entry v split as v = hi 2^24 + lo, |lo| <= 2^23.
struct alignas(16) CrtConstants {
    double matrix_lo[64];   // row j: the base-2^48 digits of the basis element E_j
    double matrix_hi[64];
    double vector_lo[8];    // the digits of the product P of the primes
    double vector_hi[8];
    vec2 down24;            // {2^-24, 2^-24}
    vec2 up24;              // {2^24, 2^24}
    double scalar;          // -2^(48d + 24) / P, correctly rounded
    std::uint64_t prime_count;
};
static_assert(sizeof(CrtConstants) <= 1200, "a reconstruction slot of the table is 1,200 bytes");
static_assert(sizeof(Context) <= 184, "a context slot of the table is 184 bytes");

}  // namespace km_VST
