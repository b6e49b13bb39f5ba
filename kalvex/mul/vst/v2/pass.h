// Building the record of one prime of a VSTv2 transform (km_VSTv2::Pass,
// whose layout the transform passes define): its constants, the roots of
// every level, the small-radix constants, the scale powers and the row tables
// of its twiddle area; and the pair record that puts two primes side by side
// in the two lanes.
#pragma once

#include <cstdint>

#include "kalvex/mul/vst/v2/residue.h"
#include "kalvex/mul/vst/v2/passes/pass.h"

namespace km_VSTv2 {

// Pass records and pair records lie this far apart in a transform's data.
inline constexpr std::uint64_t pass_bytes = 9'424;

struct alignas(16) PassPair {
    double modulus[2];
    double modulus_hi[2];
    double quotient_factor[2];
    double reduce_factor[2];
    double quotient_factor_50[2];
    double quotient_factor_48[2];
    double quotient_factor_73[2];
    double roots[48][2];
    double inverse_roots[48][2];
};
inline constexpr std::uint64_t pass_pair_bytes = 1'648;
static_assert(sizeof(PassPair) == pass_pair_bytes);

inline ModulusConstants constants_of(const Pass& pass) {
    return {pass.scalar_constants[0], pass.scalar_constants[1], pass.scalar_constants[2]};
}

// The fields up to the roots from prime `prime` of the set; throws
// km_exception 1 "VST Algorithm : Error 1" when the set's root does not have
// order len 2^shift dividing, "... Error 2" when its order is smaller.
void init_pass(Pass& pass, const PrimeSet& set, int prime);

// Fills a twiddle area of pass_twiddle_bytes_for_count(len, level, count)
// bytes (16-byte aligned): the level rows (power tables) of levels 0 ..
// level, then the column rows (pair tables) of levels 2 .. count; records
// count and level.
void build_pass_twiddles(Pass& pass, void* area, std::int32_t count, std::int32_t level);

// Lane 0 from a, lane 1 from b (from a again when b is null).
void build_pass_pair(PassPair& pair, const Pass& a, const Pass* b);

// 5 for len 1, 4 for len 3, 5 and 7, 0 otherwise.
std::int32_t base_log(std::int32_t len);

std::uint64_t pass_twiddle_bytes_for_count(std::int32_t len, std::int32_t level, std::int32_t count);
// The same with count = level + base_log(len).
std::uint64_t pass_twiddle_bytes(std::int32_t len, std::int32_t level);

// init_pass, then the kernel block of the pass's len (the build's kernel
// triple); any other len keeps the block_shift already in the record.
void select_vstv2_kernels(Pass& pass, const PrimeSet& set, int prime);

}  // namespace km_VSTv2
