// The series objects of the constants, made with the settings their RAM runs
// and memory estimates share (alternating sign, memory overhead in words per
// number and level, end threshold in terms, then the series' own fields).
#pragma once

#include <cstdint>

#include "kalvex/bignum/words.h"
#include "kalvex/constants/series/series_classes.h"
#include "kalvex/constants/series/series_recursion.h"

// e: exp(1) or, with alternating signs, exp(-1).
Series_E_Taylor kxr_series_e(bool exp_minus_one);
Series_Pi_Chudnovsky kxr_series_pi_chudnovsky();
Series_Pi_Ramanujan kxr_series_pi_ramanujan();
// ArcCoth(x) for 2 <= x < 2^32: x^2 in 64 bits and its natural logarithm.
Series_ArcCoth kxr_series_arccoth(km_u64 x);
Series_Zeta3_AZ2 kxr_series_zeta3_az2();
Series_Zeta3_AZ1 kxr_series_zeta3_az1();
Series_Catalan_Lupas kxr_series_catalan_lupas();
Series_Catalan_Huvent kxr_series_catalan_huvent();
// The Brent-McMillan A and B series with n = 2^k.
Series_EulerGamma_BM_AB kxr_series_euler_ab(std::int32_t k);

// The two arcsine terms of a lemniscate formula:
//   0 Gauss: 8 ArcSinlemn(1/2) + 4 ArcSinlemn(7/23)
//   1 Sebah: 8 ArcSinlemn(2/3) - 4 ArcSinlemn(7/137)
// term 0 is the first (8 x), term 1 the second (4 x).
Series_ArcSinlemn kxr_series_lemniscate(std::int32_t algorithm, int term);
// True when the second term is subtracted (Sebah).
inline bool kxr_lemniscate_subtracts(std::int32_t algorithm) {
    return algorithm == 1;
}
