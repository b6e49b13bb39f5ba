// Geometry of a b-bit packing of operand words into the integer staging form.
//
// A group is the shortest run of 64-bit words that ends on a field boundary,
// lcm(b, 64) bits: F = 64 / gcd(b, 64) fields in g = F * b / 8 bytes. No field
// straddles two groups, so groups convert independently, and the fields of one
// group of both streams fill F / 2 staging units of 16 bytes. A transform's
// field count must be a multiple of M = 2F so that each stream (count / 2
// fields) is a whole number of groups and the split between the streams falls
// on a group boundary.
#pragma once

#include <cstdint>
#include <numeric>

namespace km_FFTv3 {

inline constexpr int smallest_packing = 9;
inline constexpr int largest_packing = 21;
// The packing whose fields are whole 16-bit halves of the words: it needs no
// shifting kernels, its loaders and storers cut the words themselves.
inline constexpr int halfword_packing = 16;

template <int B>
struct packing {
    static_assert(B >= smallest_packing && B <= largest_packing);
    static constexpr int bits = B;
    static constexpr int fields = 64 / std::gcd(B, 64);          // F
    static constexpr int group_bytes = fields * B / 8;            // g
    static constexpr int group_words = group_bytes / 8;           // 64-bit words of one group
    static constexpr int staging_bytes = 8 * fields;              // one group of both streams
    static constexpr int count_multiple = 2 * fields;             // M
    static constexpr std::uint64_t low_mask = (std::uint64_t{1} << B) - 1;
    static constexpr std::uint64_t high_mask = low_mask << 32;
};

// Index of packing b in the tables ordered by b that leave out the 16-bit one.
constexpr int kernel_packing_index(int b) { return b < halfword_packing ? b - smallest_packing : b - smallest_packing - 1; }

}  // namespace km_FFTv3
