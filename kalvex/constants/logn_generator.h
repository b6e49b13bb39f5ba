// The Log(n) formula generator: Machin-like formulas
//     Log(n) = sum of c_j ArcCoth(x_j),   2 <= x_j < 2^32,
// found by a branch-and-bound search that rewrites Log(n) through ArcCoth
// identities down to the logarithms of small primes, which fixed base formulas
// then express. A cost model in the working precision picks the cheapest
// formula; every formula is verified by exact factorisation before use.
//
// Two formulas are made for each Log(n): the primary one, and a secondary one
// that avoids the primary's terms where it can, so that the two results check
// each other.
#pragma once

#include <cstdint>
#include <string>

struct kxr_LogTerm {
    std::uint64_t key;
    std::int64_t value;
};

// Up to 32 pairs kept sorted by key (ascending, unsigned), each key once.
// A formula: key = ArcCoth argument, value = coefficient. A prime queue:
// key = prime p, value h standing for (h / 2) Log(p). A factor balance of the
// verification: key = factor, value = exponent weight.
struct kxr_LogTermList {
    static constexpr std::int64_t capacity = 32;

    std::int64_t count = 0;
    kxr_LogTerm pairs[capacity] = {};

    // Adds value to the key's value (which may become 0 and stays until
    // compact), or inserts the key in order; fails when a new key would take
    // the list beyond limit entries.
    static bool add(kxr_LogTermList& list, kxr_LogTerm term, std::int64_t limit);
    // Removes the pairs whose value is 0, keeping the order.
    void compact();
    // Position of the key, or -1.
    std::int64_t find(std::uint64_t key) const;
};

// Any cost at or above 2^100 means "no formula".
inline constexpr double kxr_Log_no_formula = 1.2676506002282294e30;
// Terms a formula or a prime queue may hold during the search.
inline constexpr std::int64_t kxr_Log_search_limit = 16;
// 64 ln 2: the nats of one 64-bit word.
inline constexpr double kxr_Log_nats_per_word = 44.3614195558365;
// ln 10: the nats of one decimal digit.
inline constexpr double kxr_Log_nats_per_digit = 2.302585092994046;
// Largest n whose logarithm the program computes (2^31 - 1).
inline constexpr std::uint64_t kxr_Log_max_n = 2147483647;

// Makes and verifies the primary, then the secondary formula of Log(n) for a
// precision of P nats, printing the time each took. Returns an error text, or
// null on success.
const char* kxr_Log_generate_formulas(kxr_LogTermList formulas[2], std::uint64_t n, double P);

// One formula; other is null for the primary and the primary for the
// secondary. Returns its cost (kxr_Log_no_formula when none was found).
double kxr_Log_generate_formula(kxr_LogTermList& formula, std::uint64_t n, const kxr_LogTermList* other, double P);

// True when prod ((x + 1) / (x - 1))^c over the formula's pairs equals n^2.
bool kxr_Log_verify(const kxr_LogTermList& formula, std::uint64_t n);

// Cost of summing one ArcCoth(x) to P nats, and of a whole formula (the sum
// over its pairs with a non-zero coefficient).
double kxr_Log_term_cost(std::uint64_t x, double P);
double kxr_Log_formula_cost(const kxr_LogTermList& formula, double P);

// "Log[n] = " and one line per term, then the cost at words 64-bit words.
std::string kxr_Log_format_formula(std::uint64_t n, const kxr_LogTermList& formula, std::uint64_t words);

// The interactive "Log(n) Formula Generator" screen of the Advanced Options.
void kxr_Log_formula_generator_tool();
