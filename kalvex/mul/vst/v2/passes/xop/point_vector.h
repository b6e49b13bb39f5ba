// XOP build: two-lane vectors throughout; rounding with the rounding
// instruction; the quotient estimate of a product one fused multiply-add
// (FMA4), written out: the compiler contracts nothing else.
#pragma once

#include <immintrin.h>
#include <x86intrin.h>

#include "kalvex/mul/vst/v2/passes/lanes128.h"

namespace km_VSTv2::simd {

struct Narrow : Lanes128 {
    static V round(V x) { return _mm_round_pd(x, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
    // fl(w_q * x + bias): one rounding.
    static V quotient(V w_q, V x, V bias) { return _mm_macc_pd(w_q, x, bias); }
};

using Wide = Narrow;

}  // namespace km_VSTv2::simd
