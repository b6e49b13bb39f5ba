// Test oracles of the VSTv2 tests: residues in 128-bit integer arithmetic
// and GMP integers of 32-bit word arrays.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <vector>

#include "kalvex/bignum/words.h"
#include "kalvex/mul/vst/v2/residue.h"

namespace vstv2_test {

// The integer x 2^25 of a scaled residue x.
inline std::int64_t integer_of(double x) { return static_cast<std::int64_t>(x * km_VSTv2::fraction_scale); }

// A scaled residue as 0 .. p - 1.
inline std::uint64_t residue_of(double x, std::uint64_t p) {
    const std::int64_t v = integer_of(x) % static_cast<std::int64_t>(p);
    return static_cast<std::uint64_t>(v < 0 ? v + static_cast<std::int64_t>(p) : v);
}

inline std::uint64_t mul_mod(std::uint64_t a, std::uint64_t b, std::uint64_t p) {
    return static_cast<std::uint64_t>(static_cast<unsigned __int128>(a) * b % p);
}

inline std::uint64_t pow_mod(std::uint64_t a, std::uint64_t e, std::uint64_t p) {
    std::uint64_t r = 1;
    for (; e != 0; e >>= 1, a = mul_mod(a, a, p)) {
        if (e & 1) r = mul_mod(r, a, p);
    }
    return r;
}

struct Mpz {
    mpz_t v;
    Mpz() { mpz_init(v); }
    ~Mpz() { mpz_clear(v); }
    Mpz(const Mpz&) = delete;
    Mpz& operator=(const Mpz&) = delete;
};

inline void import_words(mpz_t out, const std::vector<km_u32>& words) {
    mpz_import(out, words.size(), -1, sizeof(km_u32), 0, 0, words.data());
}

}  // namespace vstv2_test
