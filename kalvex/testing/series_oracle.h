// Test oracle for the series: big numbers of the series forms as GMP and MPFR
// values, residues modulo 2^61 - 1 computed by GMP from those values, and the
// numbers of a term range summed from the term formula.
#pragma once

#include <gmp.h>
#include <mpfr.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "kalvex/bignum/big_float.h"
#include "kalvex/bignum/series_numbers.h"

namespace series_oracle {

struct Z {
    Z() { mpz_init(v); }
    explicit Z(unsigned long x) { mpz_init_set_ui(v, x); }
    Z(const Z& o) { mpz_init_set(v, o.v); }
    Z& operator=(const Z& o) {
        mpz_set(v, o.v);
        return *this;
    }
    ~Z() { mpz_clear(v); }
    mpz_t v;
};

struct Q {
    Q() { mpq_init(v); }
    Q(const Q& o) {
        mpq_init(v);
        mpq_set(v, o.v);
    }
    Q& operator=(const Q& o) {
        mpq_set(v, o.v);
        return *this;
    }
    ~Q() { mpq_clear(v); }
    mpq_t v;
};

struct F {
    explicit F(mpfr_prec_t bits) { mpfr_init2(v, bits); }
    F(const F&) = delete;
    F& operator=(const F&) = delete;
    ~F() { mpfr_clear(v); }
    mpfr_t v;
};

inline void set_words(mpz_t out, const std::uint64_t* words, std::uint64_t length) {
    mpz_set_ui(out, 0);
    if (length > 0) mpz_import(out, length, -1, sizeof(std::uint64_t), 0, 0, words);
}

// words * 2^(64 exp), negated when asked.
inline void set_value(mpq_t out, const std::uint64_t* words, std::uint64_t length, std::int64_t exp,
                      bool negative = false) {
    Z z;
    set_words(z.v, words, length);
    mpq_set_z(out, z.v);
    if (exp >= 0) {
        mpq_mul_2exp(out, out, static_cast<mp_bitcnt_t>(64 * exp));
    } else {
        mpq_div_2exp(out, out, static_cast<mp_bitcnt_t>(-64 * exp));
    }
    if (negative) mpq_neg(out, out);
}

inline void set_value(mpq_t out, const kob_cdi_Int& x) { set_value(out, x.T, x.L, 0); }
inline void set_value(mpq_t out, const kob_cdi_EFPh& x) { set_value(out, x.T, x.L, x.exp); }

// A big float exactly, into an MPFR number with enough bits.
inline void set_value(mpfr_t out, const kob_cdi_GFP& x) {
    Z z;
    set_words(z.v, x.T, x.L);
    mpfr_set_z_2exp(out, z.v, static_cast<mpfr_exp_t>(64 * x.exp), MPFR_RNDN);
    if (x.sign == 0) mpfr_neg(out, out, MPFR_RNDN);
}

// The residue of a rational modulo M = 2^61 - 1 (its denominator must be
// prime to M: a power of two here).
inline std::uint64_t residue(const mpq_t x) {
    Z m(1);
    mpz_mul_2exp(m.v, m.v, 61);
    mpz_sub_ui(m.v, m.v, 1);
    Z num, den;
    mpz_mod(num.v, mpq_numref(x), m.v);
    mpz_mod(den.v, mpq_denref(x), m.v);
    mpz_invert(den.v, den.v, m.v);
    mpz_mul(num.v, num.v, den.v);
    mpz_mod(num.v, num.v, m.v);
    return mpz_get_ui(num.v);
}

// Equality of two rationals, shown as text when they differ.
inline std::string text(const mpq_t x) {
    char* s = mpq_get_str(nullptr, 16, x);
    std::string out(s);
    void (*release)(void*, size_t);
    mp_get_memory_functions(nullptr, nullptr, &release);
    release(s, out.size() + 1);
    return out.size() > 200 ? out.substr(0, 100) + "..." + out.substr(out.size() - 100) : out;
}

// Word buffers aligned to 16 bytes, as the working heap gives them.
struct Words {
    explicit Words(std::uint64_t words) : storage(words + 2, 0x5A5A5A5A5A5A5A5Aull), length(words) {
        const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
        data = storage.data() + ((address & 15) != 0 ? 1 : 0);
    }
    kob_cdi_Int integer() { return kob_cdi_Int(data, length); }
    kob_cdi_EFPh exact() { return kob_cdi_EFPh(data, length); }
    std::vector<std::uint64_t> storage;
    std::uint64_t* data;
    std::uint64_t length;
};

// ---- Term ranges from their formulas -------------------------------------------

// p(k), q(k) and a(k) of one term as exact rationals.
using TermFormula = std::function<void(mpq_t p, mpq_t q, mpq_t a, unsigned long k)>;

inline void set_si(mpq_t x, long v) { mpq_set_si(x, v, 1); }
inline void set_z(mpq_t x, const Z& z) { mpq_set_z(x, z.v); }

// (f k + g)^e as an integer.
inline Z linear_power(unsigned long f, unsigned long k, unsigned long g, unsigned long e) {
    Z z(f);
    mpz_mul_ui(z.v, z.v, k);
    mpz_add_ui(z.v, z.v, g);
    mpz_pow_ui(z.v, z.v, e);
    return z;
}

inline Z polynomial(const std::vector<long>& coefficients, unsigned long k) {
    Z z;
    for (long c : coefficients) {
        mpz_mul_ui(z.v, z.v, k);
        if (c >= 0) {
            mpz_add_ui(z.v, z.v, static_cast<unsigned long>(c));
        } else {
            mpz_sub_ui(z.v, z.v, static_cast<unsigned long>(-c));
        }
    }
    return z;
}

inline Z product(std::initializer_list<Z> factors) {
    Z z(1);
    for (const Z& f : factors) mpz_mul(z.v, z.v, f.v);
    return z;
}

// P, Q and T of the range [a, b): T/Q = sum over k = a+1..b of
// s_k a(k) prod(j = a+1..k) p(j)/q(j), s_k alternating from +1 when asked.
struct RangeNumbers {
    Q P, Qn, T;
};

inline RangeNumbers expected_range(const TermFormula& formula, bool alternating, unsigned long a, unsigned long b) {
    RangeNumbers r;
    mpq_set_ui(r.P.v, 1, 1);
    mpq_set_ui(r.Qn.v, 1, 1);
    Q sum, ratio, p, q, c, term;
    mpq_set_ui(ratio.v, 1, 1);
    for (unsigned long k = a + 1; k <= b; ++k) {
        formula(p.v, q.v, c.v, k);
        mpq_mul(r.P.v, r.P.v, p.v);
        mpq_mul(r.Qn.v, r.Qn.v, q.v);
        mpq_mul(ratio.v, ratio.v, p.v);
        mpq_div(ratio.v, ratio.v, q.v);
        mpq_mul(term.v, ratio.v, c.v);
        if (alternating && ((k - a - 1) & 1) != 0) {
            mpq_sub(sum.v, sum.v, term.v);
        } else {
            mpq_add(sum.v, sum.v, term.v);
        }
    }
    mpq_mul(r.T.v, sum.v, r.Qn.v);
    return r;
}

inline void expect_int(const kob_cdi_Int& x, const mpq_t expected, const std::string& what) {
    ASSERT_EQ(mpz_cmp_ui(mpq_denref(expected), 1), 0) << what << " is not an integer";
    Q got;
    set_value(got.v, x);
    EXPECT_TRUE(mpq_equal(got.v, expected)) << what << ": " << text(got.v) << " != " << text(expected);
    EXPECT_EQ(x.hash, residue(expected)) << what << ": carried residue";
}

// Word buffers for the five numbers of a leaf; large enough for every case.
struct LeafBuffers {
    static constexpr std::uint64_t words = 512;
    Words t{words}, q{words}, p{words}, w1{words}, w2{words};
    kob_cdi_Int T = t.integer(), Qv = q.integer(), P = p.integer(), temp1 = w1.integer(), temp2 = w2.integer();
};

inline void expect_range(const RangeNumbers& want, const kob_cdi_Int& T, const kob_cdi_Int& Qv, const kob_cdi_Int& P,
                  const std::string& what) {
    expect_int(P, want.P.v, what + " P");
    expect_int(Qv, want.Qn.v, what + " Q");
    expect_int(T, want.T.v, what + " T");
}

inline void expect_exact(const kob_cdi_EFPh& x, const mpq_t expected, const std::string& what) {
    Q got;
    set_value(got.v, x);
    EXPECT_TRUE(mpq_equal(got.v, expected)) << what << ": " << text(got.v) << " != " << text(expected);
    EXPECT_EQ(x.stored_hash, residue(expected)) << what << ": carried residue";
}

}  // namespace series_oracle
