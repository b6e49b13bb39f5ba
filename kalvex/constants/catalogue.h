// The catalogue of constants by menu id, the checks of a chosen constant's
// parameter, and the "Compute a Constant" menu that lists them.
//
//   id  class                        algorithms  parameter
//    0  kxr_Constant_Sqrt                     1  n, 2 to 2^64 - 1, not a square
//    1  kxr_Constant_GoldenRatio              1  -
//    2  kxr_Constant_E                        2  -
//    3  kxr_Constant_Pi                       2  -
//    4  kxr_Constant_ArcCoth                  1  n, 2 to 2^32 - 1
//    5  kxr_Constant_Log                      2  n, 2 to 2^31 - 1
//    6  kxr_Constant_Zeta3                    2  -
//    7  kxr_Constant_Lemniscate               2  -
//    8  kxr_Constant_Catalan                  2  -
//    9  kxr_Constant_EulerGamma               2  - (k from the size)
//   10  kxr_Constant_BrentMcMillan            2  k, 2 to 63 (never through the checks)
//
// The settings record owns the object these make; it applies the choice
// (algorithm reset, digit limit, mode) around kxr_make_constant.
#pragma once

#include <cstdint>

#include "kalvex/constants/constant.h"

inline constexpr std::int32_t kxr_constant_id_sqrt = 0;
inline constexpr std::int32_t kxr_constant_id_golden_ratio = 1;
inline constexpr std::int32_t kxr_constant_id_e = 2;
inline constexpr std::int32_t kxr_constant_id_pi = 3;
inline constexpr std::int32_t kxr_constant_id_arccoth = 4;
inline constexpr std::int32_t kxr_constant_id_log = 5;
inline constexpr std::int32_t kxr_constant_id_zeta3 = 6;
inline constexpr std::int32_t kxr_constant_id_lemniscate = 7;
inline constexpr std::int32_t kxr_constant_id_catalan = 8;
inline constexpr std::int32_t kxr_constant_id_euler_gamma = 9;
inline constexpr std::int32_t kxr_constant_id_brent_mcmillan = 10;

// Largest parameters of ArcCoth(n) and of the Brent-McMillan exponent.
inline constexpr std::uint64_t kxr_ArcCoth_max_n = 4294967295;
inline constexpr std::uint64_t kxr_BrentMcMillan_max_k = 63;

// A new object of catalogue entry id with the parameter, for a computation of
// words 64-bit words (the Log object makes its formulas for that size, the
// Euler-Mascheroni object derives its k from it). Any id outside 0 to 10 is
// the fatal stop "Unknown Constant ID". The caller owns the object.
kxr_Constant* kxr_make_constant(std::int32_t id, std::uint64_t parameter, std::uint64_t words);

// True when the parameter is a perfect square: the root is taken in double
// precision and rounded by adding 0.5.
bool kxr_is_perfect_square(std::uint64_t n);

// The checks made before a constant is chosen: null when id and parameter may
// be made, else "Invalid constant, or not yet implemented." (ids above 9),
// "This is a perfect square." (Sqrt) or "Parameter out of range" (ArcCoth,
// Log).
const char* kxr_check_constant(std::int32_t id, std::uint64_t parameter);

// A choice of the "Compute a Constant" menu.
struct kxr_ConstantChoice {
    std::int32_t id;
    std::uint64_t parameter;
};

// Lists the constants and reads the choice and, where the constant has one,
// its parameter (asking again for a perfect square).
kxr_ConstantChoice kxr_menu_constant_choice();

// The menu's report of a refused choice: "Error: " and the text in yellow,
// then a wait for ENTER.
void kxr_menu_constant_error(const char* error);
