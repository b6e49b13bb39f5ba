// AVX build: the sweeps across blocks run on four-lane (256-bit) vectors; the
// block kernels, whose radix-3/5/7 groups and pair stages work on two-point
// vectors, on 128-bit ones. Rounding with the rounding instruction; the
// quotient estimate as a separate product and sum.
#pragma once

#include <immintrin.h>

#include "kalvex/mul/vst/v2/passes/lanes128.h"
#include "kalvex/mul/vst/v2/passes/lanes256.h"

namespace km_VSTv2::simd {

struct Narrow : Lanes128 {
    static V round(V x) { return _mm_round_pd(x, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
};

using Wide = Lanes256;

}  // namespace km_VSTv2::simd
