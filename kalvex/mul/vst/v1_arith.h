// Constants of the version-1 Vector Transform's residue arithmetic (both
// lanes equal) and the small helpers its converters share.
#pragma once

#include <bit>
#include <cstdint>

#include "kalvex/mul/vst/v1_context.h"

namespace km_VST {

namespace lanes {
constexpr vec2 both(double x) { return vec2{x, x}; }
constexpr vec2 mask(std::uint64_t bits) { return both(std::bit_cast<double>(bits)); }
}  // namespace lanes

// x + C52 - C52 rounds x (|x| < 2^51) to the nearest integer.
inline constexpr vec2 k_c52 = lanes::both(0x1.8p52);
// Moves a product into the binade [2^27, 2^28), whose step is 2^-25; E27
// removes the offset again after masking.
inline constexpr vec2 k_d27 = lanes::both(201326592.5);
inline constexpr vec2 k_e27 = lanes::both(134217728.5);
// Sign, exponent and the low 25 mantissa bits.
inline constexpr vec2 k_m25 = lanes::mask(0xFFF0000001FFFFFFull);
// The final window: offset, clear the two top mantissa bits, offset back.
inline constexpr vec2 k_g24 = lanes::both(13.0 * 0x1p24);
inline constexpr vec2 k_h24 = lanes::both(9.0 * 0x1p24);
inline constexpr vec2 k_m50 = lanes::mask(0xFFF3FFFFFFFFFFFFull);
inline constexpr vec2 k_s25 = lanes::both(0x1p25);
// The scaled one, 2^-25.
inline constexpr vec2 k_scaled_one = lanes::both(0x1p-25);

}  // namespace km_VST
