// The VSTv2 point arithmetic on the vectors of one build: exact modular
// product, reduction, and the 48-bit packed form. Included only by the
// sources that levels.cmake compiles once per build; "point_vector.h" is the
// build's own (v2/passes/<level>/point_vector.h, found through that build's
// include path).
//
// Every sequence below is fixed operation by operation: which representative
// of a residue comes out depends on it, and all builds must give the same
// fully reduced values. Only the quotient estimate of a product may be fused
// (AVX2 and XOP builds); the partly reduced product may then differ by a
// multiple of the prime, never its residue.
#pragma once

#include <cstdint>

#include "kalvex/mul/vst/v2/passes/pass.h"
#include "point_vector.h"

namespace km_VSTv2::simd {

// Global constants (their bit patterns are part of the arithmetic).
inline constexpr double round_const = 6755399441055744.0;  // 1.5 * 2^52
inline constexpr double bias = 201326592.5;                // 1.5 * 2^27 + 0.5
inline constexpr uint64_t frac_mask = 0xfff0000001ffffffULL;
inline constexpr double frac_base = 134217728.5;  // 2^27 + 0.5
inline constexpr double scale = 33554432.0;       // 2^25
inline constexpr double wrap_bias = 218103808.0;  // 2^27 + 2^26 + 2^24
inline constexpr uint64_t wrap_mask = 0xfff3ffffffffffffULL;
inline constexpr double wrap_base = 150994944.0;  // 2^27 + 2^24
inline constexpr double pack_offset = 138412032.0;  // 2^27 + 2^22
inline constexpr uint64_t pack_mask = 0x0000ffffffffffffULL;
inline constexpr uint64_t unpack_exponent = 0x41a0000000000000ULL;  // bits of 2^27

template <class O>
struct Arith {
    using V = typename O::V;

    // A multiplier prepared for the product: fl(w * quotient_factor), and w
    // split into its integer part and the rest.
    struct Factor {
        V q;
        V hi;
        V lo;
    };

    V modulus, modulus_hi, quotient_factor, reduce_factor;
    V bias_v, frac_mask_v, frac_base_v, scale_v, wrap_bias_v, wrap_mask_v, wrap_base_v;

    explicit Arith(const Pass& pass)
        : modulus(O::pair(pass.modulus)),
          modulus_hi(O::pair(pass.modulus_hi)),
          quotient_factor(O::pair(pass.quotient_factor)),
          reduce_factor(O::pair(pass.reduce_factor)),
          bias_v(O::set1(bias)),
          frac_mask_v(O::bits(frac_mask)),
          frac_base_v(O::set1(frac_base)),
          scale_v(O::set1(scale)),
          wrap_bias_v(O::set1(wrap_bias)),
          wrap_mask_v(O::bits(wrap_mask)),
          wrap_base_v(O::set1(wrap_base)) {}

    Factor factor(V w) const {
        const V hi = O::round(w);
        return {O::mul(w, quotient_factor), hi, O::sub(w, hi)};
    }
    Factor factor(double w) const { return factor(O::set1(w)); }
    // A factor stored as a running-twiddle step: (step_q, step_lo, step_hi).
    static Factor stored(const double* q, const double* lo, const double* hi) {
        return {O::pair(q), O::pair(hi), O::pair(lo)};
    }

    // Centred fraction of s - bias at 2^-25, for s in [2^27, 2^28).
    V frac(V s) const { return O::sub(O::mask(s, frac_mask_v), frac_base_v); }

    // A point congruent to x * w: exactly x*w - Q*p for the rounded
    // quotient estimate Q; valid for |x*w| <= 2^50 * p (integer units).
    V mul(V x, const Factor& w) const {
        const V q = O::quotient(w.q, x, bias_v);
        const V x_hi = O::round(x);
        const V x_lo = O::sub(x, x_hi);
        V s = O::mul(w.hi, x_lo);
        s = O::add(s, bias_v);
        V t = O::mul(x_hi, w.lo);
        s = O::add(t, s);
        const V r = frac(q);
        t = O::mul(r, modulus_hi);
        s = O::add(t, s);
        const V f = frac(s);
        t = O::mul(x_lo, w.lo);
        t = O::add(t, f);
        t = O::mul(t, scale_v);
        const V y = O::add(t, O::sub(q, bias_v));
        return O::sub(O::mask(O::add(y, wrap_bias_v), wrap_mask_v), wrap_base_v);
    }
    V mul(V x, V w) const { return mul(x, factor(w)); }

    // x minus the nearest multiple of p (balanced), exact for |x| < 2^53.
    V reduce(V x) const {
        V t = O::mul(x, reduce_factor);
        t = O::round(t);
        t = O::mul(t, modulus);
        return O::add(t, x);
    }
};

}  // namespace km_VSTv2::simd
