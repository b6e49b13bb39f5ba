// VSTv2 residues: a residue x modulo a prime p < 2^48, |x| <= (p - 1)/2, is
// held in one double as x * 2^-25 (integer part: the high bits; fraction: the
// low 25 bits). One is 2^-25, two is 2^-24.
//
// The modular product below is exact without division, integer multiplication
// or branch; every step is an IEEE double operation in round-to-nearest, and
// the code is compiled with -ffp-contract=off: a fused multiply-add would skip
// a rounding that the error bounds count on.
#pragma once

#include <bit>
#include <cstdint>

namespace km_VSTv2 {

// x + round_constant - round_constant rounds x to an integer.
inline constexpr double round_constant = 6'755'399'441'055'744.0;  // 1.5 * 2^52
// ((y + fraction_offset) AND fraction_mask) - fraction_bias is the centred
// fractional part of y at a granularity of 2^-25, in [-1/2, 1/2).
inline constexpr double fraction_offset = 201'326'592.5;  // 3 * 2^26 + 1/2
inline constexpr double fraction_bias = 134'217'728.5;    // 2^27 + 1/2
inline constexpr std::uint64_t fraction_mask = 0xfff0'0000'01ff'ffffULL;
inline constexpr double fraction_scale = 33'554'432.0;  // 2^25
// ((z + wrap_offset) AND wrap_mask) - wrap_bias reduces z into [-2^24, 2^24)
// modulo 2^25: the product modulo 2^50 in integer units.
inline constexpr double wrap_offset = 218'103'808.0;  // 13 * 2^24
inline constexpr double wrap_bias = 150'994'944.0;    // 9 * 2^24
inline constexpr std::uint64_t wrap_mask = 0xfff3'ffff'ffff'ffffULL;
inline constexpr double residue_one = 1.0 / 33'554'432.0;  // 2^-25
inline constexpr double residue_two = 2.0 / 33'554'432.0;

inline double mask_bits(double x, std::uint64_t mask) {
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & mask);
}

inline double round_to_integer(double x) { return (x + round_constant) - round_constant; }

// The three constants of a prime that the product reads.
struct ModulusConstants {
    double modulus;          // p * 2^-25
    double modulus_hi;       // (p - 1) * 2^-25
    double quotient_factor;  // -2^25 / p
};

// a * b mod p for scaled residues a = A 2^-25, b = B 2^-25, |A|, |B| < 2^48.
// The result is A*B + Q*p for the rounded quotient Q, taken modulo 2^50 and
// centred; the true value lies within +-2^49, so it is exact and balanced
// (beyond (p - 1)/2 only by the rounding of the quotient).
inline double mulmod(const ModulusConstants& m, double a, double b) {
    const double q = a * b * m.quotient_factor + fraction_offset;
    const double ah = round_to_integer(a);
    const double al = a - ah;
    const double bh = round_to_integer(b);
    const double bl = b - bh;
    const double f = mask_bits(q, fraction_mask) - fraction_bias;
    const double t = f * m.modulus_hi + (ah * bl + (bh * al + fraction_offset));
    const double g = mask_bits(t, fraction_mask) - fraction_bias;
    const double z = (al * bl + g) * fraction_scale + (q - fraction_offset);
    return mask_bits(z + wrap_offset, wrap_mask) - wrap_bias;
}

inline double sqrmod(const ModulusConstants& m, double a) {
    const double q = a * a * m.quotient_factor + fraction_offset;
    const double ah = round_to_integer(a);
    const double al = a - ah;
    const double f = mask_bits(q, fraction_mask) - fraction_bias;
    const double t = f * m.modulus_hi + (ah * al + fraction_offset + ah * al);
    const double g = mask_bits(t, fraction_mask) - fraction_bias;
    const double z = (al * al + g) * fraction_scale + (q - fraction_offset);
    return mask_bits(z + wrap_offset, wrap_mask) - wrap_bias;
}

// x^e, left to right; one for e = 0, x itself (unreduced) for e = 1.
inline double powmod(const ModulusConstants& m, std::uint64_t e, double x) {
    if (e == 0) return residue_one;
    double d = x;
    for (int bit = 62 - std::countl_zero(e); bit >= 0; --bit) {
        d = sqrmod(m, d);
        if ((e >> bit) & 1) d = mulmod(m, d, x);
    }
    return d;
}

}  // namespace km_VSTv2
