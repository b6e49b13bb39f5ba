// Passes of a VSTv2 prime on their own, outside a table, and diagnostics on
// the blocks of a pass. Nothing in the program calls them; they serve
// experiments with a single prime and the inspection of its blocks.
#pragma once

#include <cstdint>

#include "kalvex/mul/vst/v2/pass.h"
#include "kalvex/mul/vst/v2/table_block.h"

namespace km_VSTv2 {

// A pass record of prime `prime` of the set with its twiddle area right
// after it, in a block from the C heap owned by `result` (16-byte aligned):
// the twiddles of `count` column rows and `level` level rows. Throws what
// init_pass throws, with the block already released. The record always has
// room for the kernel block; create_pass leaves it clear.
Pass* create_pass(kmb_TableBlock& result, const PrimeSet& set, int prime, std::int32_t count, std::int32_t level);
// The same with the kernels of the set's odd factor and count = level +
// base_log(odd).
Pass* create_pass_with_kernels(kmb_TableBlock& result, const PrimeSet& set, int prime, std::int32_t level);

// "{" the block's points as integers (point 2^25) "," ... "}" and a newline.
void print_block(const Pass& pass, const double* block);
// `lead`, a tab, then each residue pair (two-lane vector) as "{a,b}" and a
// newline at the end.
void print_pass_pairs(std::int64_t lead, const double* pairs, std::uint64_t count);

// The largest |point 2^25| of a block: 64-bit, since a residue of a prime
// near 2^48 does not fit 32 bits.
std::int64_t block_magnitude(const Pass& pass, const double* block);
// The largest |point W| (W = -2^25/p): the quotient estimates of the block,
// truncated to integers.
std::int64_t block_quotient_magnitude(const Pass& pass, const double* block);

// Every point of the block times (odd 2^k)^-1 mod p, the normalisation of an
// inverse transform of odd 2^k points; k <= the set's shift.
void scale_block(const Pass& pass, double* block, int k);

// floor(a/2), min(b, floor(a/2)), and b when b < a - 3, else a - 4.
struct SplitHelpers {
    std::int64_t half;
    std::int64_t at_most_half;
    std::int64_t below_four_less;
};
SplitHelpers split_helpers(std::int64_t a, std::int64_t b);

}  // namespace km_VSTv2
