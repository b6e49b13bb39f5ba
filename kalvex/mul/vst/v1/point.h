// Point arithmetic of the version-1 Vector Transform: exact products and
// reductions of residues held as doubles R * 2^-25, two lanes (two primes) at
// once, in SSE2 double arithmetic only.
//
// A product splits both operands into an integer and a fraction part,
// estimates the quotient from the multiplier times -1/p, and recovers the
// residue modulo 2^50 (in residue units) from the low 25-bit parts only; with
// p = 1 mod 2^25 the low part of q p is q Ph 2^25 + q. The result is exact
// whenever |X W| < 0.75 p 2^50 and |x|, |w| <= 2^25; multiplicands within
// (8/3) p times multipliers within (2/3) p give results within (2/3) p, so
// such products chain without limit. Only step 2 rounds in a way that picks
// the representative, so its association must not change (no FMA: the
// library is built with -ffp-contract=off).
#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstdint>

#include "kalvex/mul/vst/v1/transform.h"

namespace km_VST {

namespace point_constants {
constexpr f64x2 both(double x) { return f64x2{x, x}; }
constexpr f64x2 bits(std::uint64_t pattern) { return both(std::bit_cast<double>(pattern)); }
}  // namespace point_constants

// (x + k_round) - k_round rounds x to the nearest integer for |x| < 2^51.
inline constexpr f64x2 k_round = point_constants::bits(0x4338000000000000ull);
// Puts y (|y| < 2^26) into [2^27, 2^28), whose ulp is 2^-25, plus one half.
inline constexpr f64x2 k_frac_bias = point_constants::bits(0x41A8000001000000ull);
// Sign, exponent and the low 25 mantissa bits.
inline constexpr f64x2 k_frac_mask = point_constants::bits(0xFFF0000001FFFFFFull);
inline constexpr f64x2 k_frac_base = point_constants::bits(0x41A0000001000000ull);
inline constexpr f64x2 k_point_scale = point_constants::bits(0x4180000000000000ull);
// The final window: z into [2^27, 2^28), clear the bits of weight 2^26 and
// 2^25, subtract: z mod 2^25 in [-2^24, 2^24) (2^50 in residue units).
inline constexpr f64x2 k_wrap_bias = point_constants::bits(0x41AA000000000000ull);
inline constexpr f64x2 k_wrap_mask = point_constants::bits(0xFFF3FFFFFFFFFFFFull);
inline constexpr f64x2 k_wrap_base = point_constants::bits(0x41A2000000000000ull);
// The point of residue 1.
inline constexpr f64x2 k_one = point_constants::bits(0x3E60000000000000ull);

struct SplitPoint {
    f64x2 hi;  // nearest integer
    f64x2 lo;  // the rest, |lo| <= 1/2
};

inline SplitPoint split_point(f64x2 x) {
    const f64x2 hi = _mm_sub_pd(_mm_add_pd(x, k_round), k_round);
    return {hi, _mm_sub_pd(x, hi)};
}

inline f64x2 centered_fraction(f64x2 v) { return _mm_sub_pd(_mm_and_pd(v, k_frac_mask), k_frac_base); }

inline f64x2 wrap_window(f64x2 v) { return _mm_sub_pd(_mm_and_pd(v, k_wrap_mask), k_wrap_base); }

// A multiplier with its split and its product with -1/p formed once, for
// use with several multiplicands.
struct Multiplier {
    f64x2 hi;
    f64x2 lo;
    f64x2 scaled;  // w * neg_recip
};

// The slot constants of one kernel data, loaded once per pass.
struct SlotArithmetic {
    f64x2 modulus;
    f64x2 modulus_high;
    f64x2 neg_recip;

    explicit SlotArithmetic(const KernelData& data)
        : modulus(data.modulus), modulus_high(data.modulus_high), neg_recip(data.neg_recip) {}

    Multiplier multiplier(f64x2 w) const {
        const SplitPoint s = split_point(w);
        return {s.hi, s.lo, _mm_mul_pd(w, neg_recip)};
    }

    // x times the multiplier, x the multiplicand.
    f64x2 mul(f64x2 x, const Multiplier& w) const {
        const SplitPoint xs = split_point(x);
        const f64x2 f = _mm_add_pd(_mm_mul_pd(x, w.scaled), k_frac_bias);
        const f64x2 s1 = centered_fraction(f);
        const f64x2 t = _mm_add_pd(_mm_mul_pd(s1, modulus_high),
                                   _mm_add_pd(_mm_mul_pd(xs.hi, w.lo), _mm_add_pd(_mm_mul_pd(xs.lo, w.hi), k_frac_bias)));
        const f64x2 s2 = centered_fraction(t);
        const f64x2 v = _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_add_pd(_mm_mul_pd(xs.lo, w.lo), s2), k_point_scale),
                                              _mm_sub_pd(f, k_frac_bias)),
                                   k_wrap_bias);
        return wrap_window(v);
    }
    f64x2 mul(f64x2 x, f64x2 w) const { return mul(x, multiplier(w)); }

    // A representative with |R| <= (p + 1) / 2 for |x| < 2^25.
    f64x2 reduce(f64x2 x) const {
        const f64x2 c = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(x, neg_recip), k_round), k_round);
        return _mm_add_pd(x, _mm_mul_pd(c, modulus));
    }
};

inline f64x2 mul_mod(f64x2 x, f64x2 w, const KernelData& data) { return SlotArithmetic(data).mul(x, w); }
inline f64x2 reduce_mod(f64x2 x, const KernelData& data) { return SlotArithmetic(data).reduce(x); }

inline f64x2 add(f64x2 a, f64x2 b) { return _mm_add_pd(a, b); }
inline f64x2 sub(f64x2 a, f64x2 b) { return _mm_sub_pd(a, b); }

}  // namespace km_VST
