// What every pass of one prime prepares once: the arithmetic constants on
// the sweep vectors, and the block helpers of the passes on a table level.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kalvex/mul/vst/v2/passes/sweeps.h"
#include "kalvex/mul/vst/v2/passes/transform.h"

namespace km_VSTv2::simd {

struct PassContext {
    using Sweep = Sweeps<Wide>;
    Arith<Wide> arith;
    Sweep sweep;
    explicit PassContext(const Pass& pass) : arith(pass), sweep{arith, static_cast<std::size_t>(pass.b)} {}
};

// Doubles from one working block to the next, and from one packed row to the
// next (pitches count 16-byte vectors).
inline uint64_t block_doubles(const Transform& level) { return 2 * level.point_pitch; }
inline uint64_t packed_row_doubles(const Transform& level) { return 2 * level.packed_pitch; }

// Blocks x_k = X + k*s blocks (k < count).
inline void gather_blocks(const Transform& level, double* X, uint64_t s, int count, double** x) {
    for (int k = 0; k < count; ++k) x[k] = X + static_cast<uint64_t>(k) * s * block_doubles(level);
}

}  // namespace km_VSTv2::simd
