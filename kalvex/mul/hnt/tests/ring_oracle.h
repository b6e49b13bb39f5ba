// Test-only arithmetic modulo 2^N + 1 through GMP, the oracle of the HNT
// tests, and random ring elements.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <random>
#include <vector>

#include "kalvex/bignum/words.h"

namespace hnt_test {

class Mpz {
public:
    Mpz() { mpz_init(value); }
    Mpz(const Mpz& other) {
        mpz_init(value);
        mpz_set(value, other.value);
    }
    Mpz& operator=(const Mpz& other) {
        mpz_set(value, other.value);
        return *this;
    }
    ~Mpz() { mpz_clear(value); }
    mpz_t value;
};

// The value of count little-endian words.
inline Mpz from_words(const km_u32* words, km_u64 count) {
    Mpz result;
    mpz_import(result.value, count, -1, sizeof(km_u32), 0, 0, words);
    return result;
}

// count words of a non-negative value below 2^(32 count).
inline std::vector<km_u32> to_words(const Mpz& x, km_u64 count) {
    std::vector<km_u32> words(count + 1, 0);
    size_t written = 0;
    mpz_export(words.data(), &written, -1, sizeof(km_u32), 0, 0, x.value);
    words.resize(count);
    return words;
}

// The ring 2^N + 1, N = 32 n.
class Ring {
public:
    explicit Ring(km_u64 n) : n(n) {
        mpz_ui_pow_ui(modulus.value, 2, 32 * n);
        mpz_add_ui(modulus.value, modulus.value, 1);
    }

    Mpz reduce(const Mpz& x) const {
        Mpz r;
        mpz_mod(r.value, x.value, modulus.value);
        return r;
    }
    Mpz value(const km_u32* element) const { return reduce(from_words(element, n + 1)); }
    // x 2^s for any s >= 0 (negative powers as 2^(2N k - s)).
    Mpz shifted(const Mpz& x, km_u64 s) const {
        Mpz r;
        mpz_mul_2exp(r.value, x.value, s % (64 * n));
        return reduce(r);
    }
    // x sqrt2^e, sqrt2 = 2^(3N/4) - 2^(N/4).
    Mpz times_sqrt2_power(const Mpz& x, km_u64 e) const {
        Mpz root;
        Mpz low;
        mpz_ui_pow_ui(root.value, 2, 24 * n);
        mpz_ui_pow_ui(low.value, 2, 8 * n);
        mpz_sub(root.value, root.value, low.value);
        Mpz power;
        mpz_powm_ui(power.value, root.value, e, modulus.value);
        Mpz r;
        mpz_mul(r.value, x.value, power.value);
        return reduce(r);
    }
    Mpz add(const Mpz& a, const Mpz& b) const {
        Mpz r;
        mpz_add(r.value, a.value, b.value);
        return reduce(r);
    }
    Mpz sub(const Mpz& a, const Mpz& b) const {
        Mpz r;
        mpz_sub(r.value, a.value, b.value);
        return reduce(r);
    }
    Mpz mul(const Mpz& a, const Mpz& b) const {
        Mpz r;
        mpz_mul(r.value, a.value, b.value);
        return reduce(r);
    }

    // The canonical element of a reduced value: 2^N is top word 1, low zero.
    std::vector<km_u32> element(const Mpz& x) const {
        std::vector<km_u32> words(n + 1, 0);
        if (mpz_sizeinbase(x.value, 2) > 32 * n) {
            words[n] = 1;
            return words;
        }
        const std::vector<km_u32> low = to_words(x, n);
        std::copy(low.begin(), low.end(), words.begin());
        return words;
    }

    km_u64 n;
    Mpz modulus;
};

// Canonical elements of n + 1 words: random, and the ones built to break
// carries (-1, 0, 1, all ones, 2^N - 1 is all ones too).
enum class Kind { random, minus_one, zero, one, all_ones, high_bit };

inline std::vector<km_u32> make_element(km_u64 n, Kind kind, std::mt19937_64& rng) {
    std::vector<km_u32> e(n + 1, 0);
    switch (kind) {
        case Kind::random:
            for (km_u64 i = 0; i < n; ++i) e[i] = static_cast<km_u32>(rng());
            break;
        case Kind::minus_one: e[n] = 1; break;
        case Kind::zero: break;
        case Kind::one: e[0] = 1; break;
        case Kind::all_ones:
            for (km_u64 i = 0; i < n; ++i) e[i] = 0xFFFFFFFFu;
            break;
        case Kind::high_bit: e[n - 1] = 0x80000000u; break;
    }
    return e;
}

inline bool canonical(const std::vector<km_u32>& e, km_u64 n) {
    if (e[n] == 0) return true;
    if (e[n] != 1) return false;
    for (km_u64 i = 0; i < n; ++i) {
        if (e[i] != 0) return false;
    }
    return true;
}

}  // namespace hnt_test
