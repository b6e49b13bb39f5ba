// SSE3 build: two-lane vectors throughout; rounding by adding and
// subtracting 1.5 * 2^52 (no rounding instruction at this level); the
// quotient estimate as a separate product and sum.
#pragma once

#include "kalvex/mul/vst/v2/passes/lanes128.h"

namespace km_VSTv2::simd {

struct Narrow : Lanes128 {
    // Nearest integer, ties to even; exact for |x| < 2^51.
    static V round(V x) {
        const V r = _mm_set1_pd(6755399441055744.0);
        return _mm_sub_pd(_mm_add_pd(x, r), r);
    }
};

// The sweeps across blocks use the same vectors at this level.
using Wide = Narrow;

}  // namespace km_VSTv2::simd
