// Shared by the version-1 Vector Transform tests: GMP values, the kernel-set
// table built once per program, and residues of big integers as the
// transform holds them.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "kalvex/mul/vst/v1/table.h"

namespace v1_test {

struct Mpz {
    mpz_t v;
    Mpz() { mpz_init(v); }
    explicit Mpz(std::int64_t x) {
        mpz_init(v);
        mpz_set_si(v, x);
    }
    ~Mpz() { mpz_clear(v); }
    Mpz(const Mpz&) = delete;
    Mpz& operator=(const Mpz&) = delete;
};

inline void set_u64(mpz_t out, std::uint64_t x) {
    mpz_import(out, 1, -1, sizeof x, 0, 0, &x);
}

inline void set_i64(mpz_t out, std::int64_t x) {
    set_u64(out, static_cast<std::uint64_t>(x < 0 ? -(x + 1) : x));
    if (x < 0) {
        mpz_add_ui(out, out, 1);
        mpz_neg(out, out);
    }
}

// a b by GMP, the products' oracle.
inline std::vector<std::uint64_t> gmp_product(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
    std::vector<std::uint64_t> c(a.size() + b.size());
    mpn_mul(reinterpret_cast<mp_limb_t*>(c.data()), reinterpret_cast<const mp_limb_t*>(a.data()),
            static_cast<mp_size_t>(a.size()), reinterpret_cast<const mp_limb_t*>(b.data()),
            static_cast<mp_size_t>(b.size()));
    return c;
}

// The table, built once (54,840,736 bytes).
inline const unsigned char* table() {
    static const std::unique_ptr<unsigned char, void (*)(void*)> block = [] {
        km_VST::table_d plan;
        auto* memory = static_cast<unsigned char*>(std::aligned_alloc(64, (plan.table_bytes + 63) / 64 * 64));
        plan.build(memory);
        return std::unique_ptr<unsigned char, void (*)(void*)>(memory, std::free);
    }();
    return block.get();
}

// A table set holding only the version-1 table.
inline km_MULv3::TwiddleTables& tables() {
    static km_MULv3::TwiddleTables set = [] {
        km_MULv3::TwiddleTables t{};
        t.vst_table = const_cast<unsigned char*>(table());
        return t;
    }();
    return set;
}

inline const km_VST::Context& context_of_set(int set) {
    return *reinterpret_cast<const km_VST::Context*>(table() + set * km_VST::context_slot_bytes);
}

// The centred residue of x modulo p as the transform holds it (R 2^-25).
inline double scaled_residue(const mpz_t x, std::int64_t p) {
    Mpz prime(p), r;
    mpz_fdiv_r(r.v, x, prime.v);
    if (mpz_cmp_si(r.v, p / 2) > 0) mpz_sub(r.v, r.v, prime.v);
    return static_cast<double>(mpz_get_si(r.v)) * 0x1p-25;
}

// The integer a scaled residue stands for, reduced into [0, p).
inline std::int64_t residue_value(double scaled, std::int64_t p) {
    const auto r = static_cast<std::int64_t>(scaled * 0x1p25);
    return ((r % p) + p) % p;
}

}  // namespace v1_test
