// Swap numbers on real striped files for the tests: fresh folders (disk-backed
// under the build tree, or tmpfs), a descriptor over them, the context with
// its I/O buffer, and conversions between swap numbers and GMP integers.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/bignum/big_float.h"
#include "kalvex/bignum/swap_float.h"
#include "kalvex/swap/raid_descriptor.h"
#include "kalvex/testing/swap_fixture.h"

namespace swap_test {

using kalvex_test::Medium;

// Twiddle tables for the products of up to bits, as the compute driver
// builds them: the block products of the transforms then use the FFT.
class Tables {
public:
    explicit Tables(km_u64 bits) {
        const auto& hnt = static_cast<const km_MULv3::algorithm_f<unsigned long>&>(
            *km_MULv3::convolution_tables().forward_c64.select(bits / 64).algorithm);
        memory.resize(hnt.get_table_size(bits) / 8 + 4);
        const auto address = reinterpret_cast<std::uintptr_t>(memory.data());
        hnt.build_table(&tables, bits, reinterpret_cast<void*>((address + 15) & ~std::uintptr_t{15}));
    }
    km_MULv3::TwiddleTables tables{};

private:
    std::vector<km_u64> memory;
};

// A descriptor over fresh folders and a context with a buffer of bytes.
class Swap {
public:
    Swap(const std::vector<kalvex_test::GroupShape>& shape, Medium medium, km_u64 bytes,
         const km_MULv3::TwiddleTables* tables = nullptr, km_u64 threads = 2)
        : folders(medium, kalvex_test::path_count(shape)),
          descriptor(kalvex_test::make_descriptor(shape, folders)),
          storage(bytes / 8 + 2) {
        const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
        auto* buffer = reinterpret_cast<km_u64*>((address + 15) & ~std::uintptr_t{15});
        context = {descriptor.get(), tables, buffer, bytes, threads, nullptr};
    }
    // Plain RAID 0 over one folder, for the operations whose layout does not matter.
    explicit Swap(km_u64 bytes, Medium medium = Medium::tmpfs)
        : Swap({{km_R03_raid0, 1}}, medium, bytes) {}

    kalvex_test::Folders folders;
    std::unique_ptr<km_R03_rfd> descriptor;
    std::vector<km_u64> storage;
    kxr_SwapContext context{};
};

// A swap number from little-endian words (top zero words stripped).
inline kof_cdi_GFP from_words(Swap& swap, const std::vector<km_u64>& words, std::int64_t exp, std::int32_t sign) {
    std::vector<km_u64> copy = words;
    km_u64 L = copy.size();
    while (L > 0 && copy[L - 1] == 0) --L;
    kob_cdi_GFP ram(copy.data(), copy.size() + 1);
    ram.T = ram.B;
    ram.L = L;
    ram.exp = L == 0 ? 0 : exp;
    ram.sign = L == 0 ? 1 : sign;
    return kof_cdi_GFP::make_from_ram(*swap.context.files, nullptr, ram);
}

inline std::vector<km_u64> random_words(std::mt19937_64& rng, km_u64 n) {
    std::vector<km_u64> words(n);
    for (km_u64& w : words) w = rng();
    if (n > 0 && words[n - 1] == 0) words[n - 1] = 1;
    return words;
}

inline std::vector<km_u64> stored_words(const kof_cdi_GFP& x) {
    std::vector<km_u64> words(x.L);
    if (x.L > 0) x.read_words(words.data(), x.exp, x.L);
    return words;
}

// An exact value: sign * mantissa * 2^(64 exp).
struct Exact {
    mpz_t m;
    std::int64_t exp = 0;
    Exact() { mpz_init(m); }
    ~Exact() { mpz_clear(m); }
    Exact(const Exact&) = delete;
    Exact& operator=(const Exact&) = delete;
};

inline void to_mpz(mpz_t out, const std::vector<km_u64>& words) {
    mpz_import(out, words.size(), -1, 8, 0, 0, words.data());
}

inline void from_swap(Exact& e, const kof_cdi_GFP& x) {
    to_mpz(e.m, stored_words(x));
    if (x.sign == 0) mpz_neg(e.m, e.m);
    e.exp = x.exp;
}

// value of x scaled to the word position base (base <= every exp involved).
inline void scaled(mpz_t out, const kof_cdi_GFP& x, std::int64_t base) {
    Exact e;
    from_swap(e, x);
    mpz_mul_2exp(out, e.m, static_cast<mp_bitcnt_t>(64 * (x.exp - base)));
}

// The words of an mpz magnitude.
inline std::vector<km_u64> mpz_words(const mpz_t v) {
    std::vector<km_u64> words((mpz_sizeinbase(v, 2) + 63) / 64 + 1, 0);
    size_t count = 0;
    mpz_export(words.data(), &count, -1, 8, 0, 0, v);
    words.resize(count);
    return words;
}

}  // namespace swap_test
