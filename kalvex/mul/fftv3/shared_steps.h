// Passes of a transform shared by threads: a pass works on positions, each
// position's points apart from every other's, so workers can take ranges of
// positions in any order and leave the same bytes.
#pragma once

#include <algorithm>

#include "kalvex/bignum/words.h"
#include "kalvex/runtime/base/shared_parts.h"

namespace km_FFTv3 {

// Positions of a share: small enough that a pass of a big transform spreads
// over every worker, big enough that a take costs nothing beside it.
inline constexpr km_u64 share_positions_each = 512;

// step(part, first, end) over `count` positions of each of `parts` parts,
// shared by the workers.
template <class Step>
void share_positions(km_u64 parts, km_u64 count, unsigned workers, Step step) {
    const km_u64 pieces_per_part = (count + share_positions_each - 1) / share_positions_each;
    kmb_THR_share(parts * pieces_per_part, workers, [&](unsigned, km_u64 first, km_u64 end) {
        for (km_u64 p = first; p < end; ++p) {
            const km_u64 at = (p % pieces_per_part) * share_positions_each;
            step(p / pieces_per_part, at, std::min(count, at + share_positions_each));
        }
    });
}

}  // namespace km_FFTv3
