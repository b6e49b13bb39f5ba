// Arb's decimal text of a constant, and where two digit texts part: shared by
// the benchmarks that set our digits beside Arb's.
#pragma once

#include <arb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

namespace km_arb_digits {

constexpr double bits_per_decimal_digit = 3.3219280948873623;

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

// The first position where two texts differ (the shorter one's length when
// one is a prefix of the other).
inline std::size_t first_difference(const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t at = 0;
    while (at < common && a[at] == b[at]) at++;
    return at;
}

}  // namespace km_arb_digits
