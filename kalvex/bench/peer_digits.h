// The peers' decimal texts of a constant (MPFR's Pi, Arb's any constant), and
// where two digit texts part: shared by the benchmarks that set our digits
// beside theirs. The Arb half is there only where Arb's header is found: the
// MPFR-only benchmarks are built without Arb.
#pragma once

#include <mpfr.h>
#if __has_include(<arb.h>)
#include <arb.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

namespace km_peer_digits {

constexpr double bits_per_decimal_digit = 3.3219280948873623;

// MPFR's Pi to `digits` digits after the first ("31415…", truncated), as
// mpfr_get_str writes it, into text; returns the seconds of the value and its
// conversion (the copy into text is not timed).
inline double mpfr_pi_text(std::uint64_t digits, std::string& text) {
    const auto start = std::chrono::steady_clock::now();
    mpfr_t pi;
    mpfr_init2(pi, static_cast<mpfr_prec_t>(static_cast<double>(digits) * bits_per_decimal_digit) + 64);
    mpfr_const_pi(pi, MPFR_RNDN);
    mpfr_exp_t exponent = 0;
    char* digits_text = mpfr_get_str(nullptr, &exponent, 10, digits + 1, pi, MPFR_RNDZ);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    text = digits_text;
    mpfr_free_str(digits_text);
    mpfr_clear(pi);
    mpfr_free_cache();
    return elapsed;
}

#if __has_include(<arb.h>)
// Arb's text is rounded in its last digit, and a rounding carry runs back
// through every 9 before it (…19|8 becomes …20): it is asked for this many
// digits more than are compared, so that only a run of as many nines could
// still reach the compared ones, and then as a difference, never a false match.
constexpr std::uint64_t guard_digits = 20;

// The value to `digits` digits after the first plus the guard digits, as
// arb_get_str writes it, into text; returns the seconds of the value and its
// conversion (the copy into text is not timed).
inline double arb_text(void (*value)(arb_t x, slong precision), std::uint64_t digits, std::string& text) {
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t printed = digits + 1 + guard_digits;
    arb_t x;
    arb_init(x);
    value(x, static_cast<slong>(static_cast<double>(printed) * bits_per_decimal_digit) + 64);
    char* written = arb_get_str(x, static_cast<slong>(printed), ARB_STR_NO_RADIUS);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    text = written;
    flint_free(written);
    arb_clear(x);
    return elapsed;
}
#endif

// The first position where two texts differ (the shorter one's length when
// one is a prefix of the other).
inline std::size_t first_difference(const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t at = 0;
    while (at < common && a[at] == b[at]) at++;
    return at;
}

}  // namespace km_peer_digits
