// The digits of every constant of the catalogue by MPFR, as the digit files
// must hold them: the integer part, a point, then the first digits of the
// fraction, truncated (not rounded), lower-case in hexadecimal.
#pragma once

#include <gmp.h>
#include <mpfr.h>

#include <cstdint>
#include <string>

namespace kalvex_test {

enum class Oracle { sqrt, golden_ratio, e, pi, arccoth, log, zeta3, lemniscate, catalan, euler };

// value of the constant with parameter n at precision bits.
inline void oracle_value(mpfr_t x, Oracle which, std::uint64_t n) {
    mpfr_t t;
    mpfr_init2(t, mpfr_get_prec(x));
    switch (which) {
        case Oracle::sqrt: mpfr_sqrt_ui(x, n, MPFR_RNDN); break;
        case Oracle::golden_ratio:
            mpfr_sqrt_ui(x, 5, MPFR_RNDN);
            mpfr_add_ui(x, x, 1, MPFR_RNDN);
            mpfr_div_2ui(x, x, 1, MPFR_RNDN);
            break;
        case Oracle::e:
            mpfr_set_ui(x, 1, MPFR_RNDN);
            mpfr_exp(x, x, MPFR_RNDN);
            break;
        case Oracle::pi: mpfr_const_pi(x, MPFR_RNDN); break;
        case Oracle::arccoth:
            mpfr_set_ui(x, 1, MPFR_RNDN);
            mpfr_div_ui(x, x, n, MPFR_RNDN);
            mpfr_atanh(x, x, MPFR_RNDN);
            break;
        case Oracle::log: mpfr_log_ui(x, n, MPFR_RNDN); break;
        case Oracle::zeta3: mpfr_zeta_ui(x, 3, MPFR_RNDN); break;
        case Oracle::lemniscate:
            // 2 pi / agm(1, sqrt 2): twice the lemniscate constant, by Gauss's
            // relation (independent of both series the program offers).
            mpfr_sqrt_ui(t, 2, MPFR_RNDN);
            mpfr_set_ui(x, 1, MPFR_RNDN);
            mpfr_agm(t, x, t, MPFR_RNDN);
            mpfr_const_pi(x, MPFR_RNDN);
            mpfr_mul_2ui(x, x, 1, MPFR_RNDN);
            mpfr_div(x, x, t, MPFR_RNDN);
            break;
        case Oracle::catalan: mpfr_const_catalan(x, MPFR_RNDN); break;
        case Oracle::euler: mpfr_const_euler(x, MPFR_RNDN); break;
    }
    mpfr_clear(t);
}

// "I.FFFF..." with digits fraction digits in base 10 or 16.
inline std::string oracle_digits(Oracle which, std::uint64_t n, int base, std::uint64_t digits) {
    const double bits_per_digit = base == 16 ? 4.0 : 3.3219280948873623;
    // Guard bits well beyond the digits: the last digit is truncated exactly
    // unless the value lies within 2^-256 of a digit boundary.
    const auto precision = static_cast<mpfr_prec_t>(static_cast<double>(digits) * bits_per_digit) + 320;
    mpfr_t x;
    mpfr_init2(x, precision);
    oracle_value(x, which, n);
    mpz_t integer, scaled, power;
    mpz_inits(integer, scaled, power, nullptr);
    mpfr_get_z(integer, x, MPFR_RNDZ);
    mpz_ui_pow_ui(power, static_cast<unsigned long>(base), digits);
    mpfr_mul_z(x, x, power, MPFR_RNDN);
    mpfr_get_z(scaled, x, MPFR_RNDZ);
    mpz_submul(scaled, integer, power);
    std::string text(mpz_sizeinbase(integer, base) + 2, '\0');
    mpz_get_str(text.data(), base, integer);
    text.resize(std::char_traits<char>::length(text.c_str()));
    std::string fraction(mpz_sizeinbase(scaled, base) + 2, '\0');
    mpz_get_str(fraction.data(), base, scaled);
    fraction.resize(std::char_traits<char>::length(fraction.c_str()));
    text += '.';
    text += std::string(digits - fraction.size(), '0') + fraction;
    mpz_clears(integer, scaled, power, nullptr);
    mpfr_clear(x);
    return text;
}

}  // namespace kalvex_test
