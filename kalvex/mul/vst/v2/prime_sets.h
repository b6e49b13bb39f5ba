// The 24 prime sets of the VSTv2 transforms, one per (N, odd) with N = 4 .. 9
// primes and odd factor 1, 3, 5, 7, indexed (N - 4) 4 + (odd - 1)/2.
//
// A set's primes are the N largest primes below 2^48 of the form
// k odd 2^shift + 1, largest first; its roots are g^((p - 1)/(odd 2^shift)),
// g the least primitive root, in the balanced range. The sets are derived
// from these rules once, on first use, in exact integer arithmetic, so that
// no constant can drift from the rule it follows.
#pragma once

#include <cstdint>

namespace km_VSTv2 {

inline constexpr int prime_set_count = 24;
inline constexpr int max_primes = 9;

struct PrimeSet {
    std::int8_t N;
    std::int8_t odd;
    std::int8_t shift;  // the transform length may reach odd 2^shift
    double primes[max_primes];
    double roots[max_primes];
    // -(p - 1)/(2 odd): the inverse of 2 odd modulo p, balanced.
    double inverses[max_primes];
    // Row i: the CRT basis element E_i (1 modulo prime i, 0 modulo the
    // others, least magnitude) as N balanced base-2^48 digits, least
    // significant first.
    double crt[max_primes][max_primes];
    // The product M of the primes in base 2^48: the lower N - 1 digits
    // balanced, the top digit the rest.
    double product[max_primes];
    // -2^(48 N + 24) / M rounded to the nearest double.
    double output_constant;
};

// shift of each set, by N (rows) and odd (columns).
inline constexpr std::int8_t prime_set_shift[6][4] = {
    {43, 41, 39, 39}, {42, 39, 39, 38}, {42, 39, 39, 38}, {41, 39, 38, 38}, {40, 39, 38, 37}, {40, 39, 38, 37},
};

inline constexpr int prime_set_index(int N, int odd) { return (N - 4) * 4 + (odd - 1) / 2; }

// The 24 sets, built on first use (thread-safe) and kept to the end.
const PrimeSet* prime_sets();

}  // namespace km_VSTv2
