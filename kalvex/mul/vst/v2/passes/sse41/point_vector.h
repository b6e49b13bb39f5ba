// SSE4.1 build: two-lane vectors throughout; rounding with the rounding
// instruction (the same values as adding and subtracting 1.5 * 2^52); the
// quotient estimate as a separate product and sum.
#pragma once

#include <smmintrin.h>

#include "kalvex/mul/vst/v2/passes/lanes128.h"

namespace km_VSTv2::simd {

struct Narrow : Lanes128 {
    static V round(V x) { return _mm_round_pd(x, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
};

using Wide = Narrow;

}  // namespace km_VSTv2::simd
