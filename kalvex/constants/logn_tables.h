// The built-in tables of the Log(n) formula generator: the primes it works
// with, the base formulas that express the logarithms of the smallest primes,
// known direct formulas for some n, and the identities that rewrite the
// logarithm of a larger prime through one ArcCoth term and smaller primes.
//
// Every relation rests on 2 ArcCoth(x) = ln((x + 1) / (x - 1)).
#pragma once

#include <cstddef>
#include <cstdint>

// The primes 2 to 311; the generator factors over the first 54 (2 to 251).
inline constexpr std::size_t kxr_Log_prime_count = 64;
inline constexpr std::size_t kxr_Log_search_prime_count = 54;
extern const std::uint64_t kxr_Log_primes[kxr_Log_prime_count];

// Base formulas for a base size s from 4 to 8: s arguments x_i and, for each of
// the s smallest primes p (row order 2, 3, 5, ...), half-coefficients r_i with
// Log(p) = sum of 2 r_i ArcCoth(x_i).
inline constexpr std::int64_t kxr_Log_smallest_base = 4;
inline constexpr std::int64_t kxr_Log_largest_base = 8;
inline constexpr std::size_t kxr_Log_base_set_count = 5;
struct kxr_LogBaseSet {
    std::int64_t size;
    std::int64_t arguments[kxr_Log_largest_base];
    std::int64_t rows[kxr_Log_largest_base][kxr_Log_largest_base];
};
// Indexed by size - kxr_Log_smallest_base.
extern const kxr_LogBaseSet kxr_Log_base_primary[kxr_Log_base_set_count];
extern const kxr_LogBaseSet kxr_Log_base_secondary[kxr_Log_base_set_count];

// Log(key) = sum of coefficients[i] ArcCoth(arguments[i]) exactly. Sorted by
// key; the first entry (key 0, no terms) is a sentinel.
inline constexpr std::size_t kxr_Log_direct_max_terms = 10;
struct kxr_LogDirect {
    std::uint64_t key;
    std::int64_t count;
    std::uint64_t arguments[kxr_Log_direct_max_terms];
    std::int64_t coefficients[kxr_Log_direct_max_terms];
};
extern const kxr_LogDirect kxr_Log_direct_primary[];
extern const std::size_t kxr_Log_direct_primary_count;
extern const kxr_LogDirect kxr_Log_direct_secondary[];
extern const std::size_t kxr_Log_direct_secondary_count;

// 2 Log(key) = 2 c0 ArcCoth(x) + sum of coefficients[i] Log(primes[i]): the
// fraction (x + 1) / (x - 1) factors over the prime key and the count smaller
// primes, listed in ascending order. Sorted by key and, within a key, by
// growing x; the first entry (key 0) is a sentinel.
//
// Within one key the entries are the largest arguments below 2^32 for each
// bound 7, 11, 13, 17 and 19 on the smaller primes (the largest prime of the
// five base sizes), so that the largest listed prime grows with x and the last
// entry that fits a bound is the cheapest term for it. The secondary table is
// built the same way after setting aside every argument of the primary one,
// so that the two formulas of one Log(n) use different terms where they can.
inline constexpr std::size_t kxr_Log_identity_max_primes = 9;
struct kxr_LogIdentity {
    std::uint64_t key;
    std::int64_t count;
    std::uint64_t x;
    std::uint64_t primes[kxr_Log_identity_max_primes];
    std::int64_t c0;
    std::int64_t coefficients[kxr_Log_identity_max_primes];
};
extern const kxr_LogIdentity kxr_Log_identities_primary[];
extern const std::size_t kxr_Log_identities_primary_count;
extern const kxr_LogIdentity kxr_Log_identities_secondary[];
extern const std::size_t kxr_Log_identities_secondary_count;
