// The words a radix conversion must give, computed by GMP from the same
// binary fraction, and random fractions long enough for N radix words.
#pragma once

#include <gmp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kalvex/bignum/words.h"

namespace kalvex_test {

inline constexpr km_u64 decimal_radix = 10'000'000'000'000'000'000ULL;

// floor(f * R^N) written in radix R, least significant first: the exact words
// the conversion approximates, computed by GMP from the same fraction.
inline std::vector<km_u64> oracle_words(const std::vector<km_u64>& fraction, km_u64 R, km_u64 N) {
    mpz_t x, power;
    mpz_inits(x, power, nullptr);
    mpz_import(x, fraction.size(), -1, sizeof(km_u64), 0, 0, fraction.data());
    mpz_ui_pow_ui(power, R, N);
    mpz_mul(x, x, power);
    mpz_tdiv_q_2exp(x, x, 64 * fraction.size());
    std::vector<km_u64> words(N);
    if (R == decimal_radix) {
        // One string conversion instead of N long divisions.
        std::string text(mpz_sizeinbase(x, 10) + 2, '\0');
        mpz_get_str(text.data(), 10, x);
        text.resize(std::strlen(text.c_str()));
        text.insert(0, 19 * N - std::min<size_t>(text.size(), 19 * N), '0');
        for (km_u64 i = 0; i < N; i++) {
            words[N - 1 - i] = std::strtoull(text.substr(19 * i, 19).c_str(), nullptr, 10);
        }
    } else {
        for (km_u64 i = 0; i < N; i++) words[i] = mpz_tdiv_q_ui(x, x, R);
    }
    mpz_clears(x, power, nullptr);
    return words;
}

inline std::vector<km_u64> random_fraction(km_u64 R, km_u64 N, std::mt19937_64& random) {
    const double words_per_digit = std::log2(static_cast<double>(R)) / 64.0;
    std::vector<km_u64> fraction(static_cast<size_t>(std::ceil(static_cast<double>(N) * words_per_digit)) + 3);
    for (auto& w : fraction) w = random();
    return fraction;
}

}  // namespace kalvex_test
