// AVX2 build: as the AVX build (four lanes across blocks, two in the block
// kernels), with the quotient estimate of a product one fused multiply-add
// (FMA3), written out: the compiler contracts nothing else.
#pragma once

#include <immintrin.h>

#include "kalvex/mul/vst/v2/passes/lanes128.h"
#include "kalvex/mul/vst/v2/passes/lanes256.h"

namespace km_VSTv2::simd {

struct Narrow : Lanes128 {
    static V round(V x) { return _mm_round_pd(x, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
    // fl(w_q * x + bias): one rounding.
    static V quotient(V w_q, V x, V bias) { return _mm_fmadd_pd(w_q, x, bias); }
};

struct Wide : Lanes256 {
    static V quotient(V w_q, V x, V bias) { return _mm256_fmadd_pd(w_q, x, bias); }
};

}  // namespace km_VSTv2::simd
