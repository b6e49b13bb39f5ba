/*
 * Builds each series object by value from its settings, so equal arguments give equal objects. No
 * state is kept between calls. The arccoth and lemniscate builders also supply powers and
 * logarithms of their argument, which must agree with each other.
 */
#include "kalvex/constants/series/constant_series.h"

#include <cmath>

Series_E_Taylor kxr_series_e(bool exp_minus_one) {
    return Series_E_Taylor(exp_minus_one, 4, 16);
}

Series_Pi_Chudnovsky kxr_series_pi_chudnovsky() {
    return Series_Pi_Chudnovsky(true, 17, 8);
}

Series_Pi_Ramanujan kxr_series_pi_ramanujan() {
    return Series_Pi_Ramanujan(false, 17, 12);
}

Series_ArcCoth kxr_series_arccoth(km_u64 x) {
    // The square must fit 64 bits: x = 2^32 - 1 gives 2^64 - 2^33 + 1, but x = 2^32 would wrap to
    // 0 and make the logarithm minus infinity.
    const km_u64 x_squared = x * x;
    return Series_ArcCoth(false, 9, 16, x_squared, std::log(static_cast<double>(x_squared)));
}

Series_Zeta3_AZ2 kxr_series_zeta3_az2() {
    return Series_Zeta3_AZ2(true, 35, 6);
}

Series_Zeta3_AZ1 kxr_series_zeta3_az1() {
    return Series_Zeta3_AZ1(true, 22, 12);
}

Series_Catalan_Lupas kxr_series_catalan_lupas() {
    return Series_Catalan_Lupas(true, 19, 10);
}

Series_Catalan_Huvent kxr_series_catalan_huvent() {
    return Series_Catalan_Huvent(true, 58, 2);
}

Series_EulerGamma_BM_AB kxr_series_euler_ab(std::int32_t k) {
    return Series_EulerGamma_BM_AB(false, 16, 1, k);
}

Series_ArcSinlemn kxr_series_lemniscate(std::int32_t algorithm, int term) {
    // {p, q, p^4, q^4, ln p^4, ln q^4, ln(q^4 / p^4)} of each argument p/q.
    struct Argument {
        km_u64 p, q, p4, q4;
        double log_p4, log_q4, log_ratio;
    };
    // Nothing recomputes the derived fields, so a changed p or q needs all five redone.
    static constexpr Argument arguments[2][2] = {
        {{1, 2, 1, 16, 0, 2.772588722239781, 2.772588722239781},
         {7, 23, 2401, 279841, 7.783640596221253, 12.541976863716599, 4.758336267495346}},
        {{2, 3, 16, 81, 2.772588722239781, 4.394449154672439, 1.621860432432658},
         {7, 137, 2401, 352275361, 7.783640596221253, 19.6799237033125, 11.896283107091246}},
    };
    // A value other than 1 selects index 0, so the lookup cannot leave the table.
    const Argument& a = arguments[algorithm == 1 ? 1 : 0][term == 1 ? 1 : 0];
    return Series_ArcSinlemn(false, 13, 8, a.p, a.q, a.p4, a.q4, a.log_p4, a.log_q4, a.log_ratio);
}
