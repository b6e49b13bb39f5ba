// Kernel data and kernel contexts built by the tests from the primes alone,
// with exact integer arithmetic: the transform is checked against an
// independent construction of its roots and rows, not the framework's.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "kalvex/mul/vst/v1/transform.h"

namespace vst_v1_test {

using km_VST::f64x2;
using u64 = std::uint64_t;
using i64 = std::int64_t;

// The product is formed in 128 bits, since two residues of these nearly 48-bit primes overflow 64
// bits.
inline u64 mul_mod(u64 a, u64 b, u64 p) { return static_cast<u64>(static_cast<unsigned __int128>(a) * b % p); }
// Binary powering: b runs through the repeated squares and r collects those whose bit is set in e.
// An exponent of 0 gives 1.
inline u64 pow_mod(u64 b, u64 e, u64 p) {
    u64 r = 1;
    for (; e; e >>= 1, b = mul_mod(b, b, p))
        if (e & 1) r = mul_mod(r, b, p);
    return r;
}
// Fermat's little theorem, so p must be prime and a must not be a multiple of it.
inline u64 inverse_mod(u64 a, u64 p) { return pow_mod(a, p - 2, p); }
// Maps 0 .. p-1 to the representative nearest zero. For p = 17, 8 stays 8 and 9 becomes -8.
inline i64 balanced(u64 r, u64 p) { return r > p / 2 ? static_cast<i64>(r) - static_cast<i64>(p) : static_cast<i64>(r); }
// The remainder takes the sign of r in C++, so a negative one is lifted by p: with p = 17, -8
// becomes 9.
inline u64 residue(i64 r, u64 p) {
    const i64 m = r % static_cast<i64>(p);
    return static_cast<u64>(m < 0 ? m + static_cast<i64>(p) : m);
}
// Exact for residues below 2^53 in magnitude, because scaling by a power of two changes only the
// exponent.
inline double point(i64 r) { return std::ldexp(static_cast<double>(r), -25); }
// The integer residue a point holds (points are exact multiples of 2^-25).
inline i64 point_residue(double x) { return static_cast<i64>(std::ldexp(x, 25)); }
inline double lane(f64x2 v, int l) { return v[l]; }

// A smallest generator of the multiplicative group of p = c 2^m + 1.
inline u64 generator(u64 p) {
    // The factor 2 is entered at once because p - 1 is even; the loop below strips it so that
    // trial division sees only the small odd part.
    std::vector<u64> factors{2};
    u64 odd = p - 1;
    while (odd % 2 == 0) odd /= 2;
    for (u64 f = 3; f * f <= odd; f += 2)
        if (odd % f == 0) {
            factors.push_back(f);
            while (odd % f == 0) odd /= f;
        }
    // What remains above 1 has no divisor up to its square root and is itself prime.
    if (odd > 1) factors.push_back(odd);
    for (u64 h = 2;; ++h) {
        bool ok = true;
        // h generates the group exactly when no power (p-1)/f is 1. For p = 17 the only f is 2:
        // 2^8 = 1 rejects 2, and 3^8 = 16 accepts 3.
        for (u64 f : factors) ok = ok && pow_mod(h, (p - 1) / f, p) != 1;
        if (ok) return h;
    }
}

// One vector in a container (vectors of __m128d lose its attributes).
struct Cell {
    f64x2 x;
};

// The kernel data of one slot (two primes), rows 0 .. highest_row.
struct Slot {
    km_VST::KernelData data{};
    // Backs the row pointers in data, so it must not be resized once they are set.
    std::vector<Cell> table;
    u64 primes[2];
    u64 roots[2][64];  // roots[l][k] of order n 2^k, as residues
};

inline f64x2 pair(i64 a, i64 b) { return f64x2{point(a), point(b)}; }

// Requires n 2^g to divide p - 1 for both primes, g below 64 and highest_row no greater than g,
// since roots are computed only up to order n 2^g.
inline std::unique_ptr<Slot> make_slot(u64 p0, u64 p1, int n, int g, int highest_row) {
    auto slot = std::make_unique<Slot>();
    slot->primes[0] = p0;
    slot->primes[1] = p1;
    km_VST::KernelData& d = slot->data;
    d.odd_factor = n;
    d.max_depth = g;
    d.max_length = static_cast<i64>(n) << g;
    d.modulus = f64x2{std::ldexp(static_cast<double>(p0), -25), std::ldexp(static_cast<double>(p1), -25)};
    d.modulus_high = f64x2{std::ldexp(static_cast<double>(p0 - 1), -25), std::ldexp(static_cast<double>(p1 - 1), -25)};
    // The scales cancel: a point r 2^-25 times this value is about -r/p, the negated quotient
    // needed for a reduction. Unlike the modulus, it is rounded.
    d.neg_recip = f64x2{std::ldexp(-1.0 / static_cast<double>(p0), 25), std::ldexp(-1.0 / static_cast<double>(p1), 25)};
    u64 inv_roots[2][64];
    for (int l = 0; l < 2; ++l) {
        const u64 p = slot->primes[l];
        // Raising a generator to (p-1)/(n 2^g) leaves an element of order exactly n 2^g.
        slot->roots[l][g] = pow_mod(generator(p), (p - 1) / (static_cast<u64>(n) << g), p);
        // Each squaring halves the order, so one chain yields all smaller roots and keeps them
        // consistent: roots[k+1] squared is roots[k], down to order n at k = 0.
        for (int k = g - 1; k >= 0; --k) slot->roots[l][k] = mul_mod(slot->roots[l][k + 1], slot->roots[l][k + 1], p);
        for (int k = 0; k <= g; ++k) inv_roots[l][k] = inverse_mod(slot->roots[l][k], p);
    }
    // Calls f once per lane and packs the two residues as balanced points, lane 0 under p0 and
    // lane 1 under p1.
    auto vec = [&](auto f) {
        return f64x2{point(balanced(f(0), p0)), point(balanced(f(1), p1))};
    };
    for (int k = 0; k <= g; ++k) {
        d.roots[k] = vec([&](int l) { return slot->roots[l][k]; });
        d.inverse_roots[k] = vec([&](int l) { return inv_roots[l][k]; });
        for (int j = 0; j < 4; ++j) {
            d.root_powers[k][j] = vec([&](int l) { return pow_mod(slot->roots[l][k], j, slot->primes[l]); });
            d.inverse_root_powers[k][j] = vec([&](int l) { return pow_mod(inv_roots[l][k], j, slot->primes[l]); });
        }
    }
    auto root_power = [&](int k, u64 e, bool inverse) {
        return vec([&](int l) { return pow_mod(inverse ? inv_roots[l][k] : slot->roots[l][k], e, slot->primes[l]); });
    };
    // roots[2] has order 4n, so its n-th power has order 4. The exponents j * n therefore give 1
    // and a fourth root of unity.
    for (int j = 0; j < 2; ++j) {
        d.root4_powers[j] = root_power(2, j * n, false);
        d.root4_inv_powers[j] = root_power(2, j * n, true);
    }
    // Likewise from order 8n: for n = 3, roots[3] has order 24 and its cube has order 8.
    for (int j = 0; j < 4; ++j) {
        d.root8_powers[j] = root_power(3, j * n, false);
        d.root8_inv_powers[j] = root_power(3, j * n, true);
    }
    d.highest_row = highest_row;
    // Row 0 has n entries and row j has n 2^(j-1), which add up to n 2^highest_row. For n = 3 and
    // highest row 2 that is 3 + 3 + 6 = 12. The table holds this twice, forward then inverse.
    const u64 table_entries = static_cast<u64>(n) << highest_row;
    slot->table.resize(2 * table_entries, Cell{f64x2{0.0, 0.0}});
    for (int inverse = 0; inverse < 2; ++inverse) {
        f64x2* base = &slot->table[0].x + inverse * table_entries;
        for (int j = 0; j <= highest_row; ++j) {
            // The rows before row j together hold as many entries as row j itself, so start and
            // count agree for j > 0.
            const u64 start = j == 0 ? 0 : static_cast<u64>(n) << (j - 1);
            const u64 count = j == 0 ? static_cast<u64>(n) : static_cast<u64>(n) << (j - 1);
            u64 power[2] = {1, 1};
            for (u64 m = 0; m < count; ++m) {
                // Entry m is the m-th power of the root of order n 2^j. From row 1 on, half the
                // order suffices, because the other half are the negatives of these.
                base[start + m] = vec([&](int l) { return power[l]; });
                for (int l = 0; l < 2; ++l)
                    power[l] = mul_mod(power[l], inverse ? inv_roots[l][j] : slot->roots[l][j], slot->primes[l]);
            }
            (inverse ? d.inverse_rows : d.forward_rows)[j] = base + start;
        }
    }
    return slot;
}

// The four prime sets of four primes (two slots): odd factor 1, 3, 5, 7.
struct PrimeSet {
    int odd_factor;
    int max_depth;
    u64 primes[4];
};
// In each set, n 2^max_depth divides p - 1 for all four primes, and max_depth is the smallest
// power of two among them. Primes 0 and 1 go to slot 0, primes 2 and 3 to slot 1.
inline const PrimeSet prime_sets[4] = {
    {1, 43, {15ull * (1ull << 44) + 1, 29ull * (1ull << 43) + 1, 11ull * (1ull << 43) + 1, 9ull * (1ull << 43) + 1}},
    {3, 41, {15ull * (1ull << 44) + 1, 99ull * (1ull << 41) + 1, 39ull * (1ull << 42) + 1, 9ull * (1ull << 43) + 1}},
    {5, 39, {495ull * (1ull << 39) + 1, 15ull * (1ull << 44) + 1, 205ull * (1ull << 40) + 1, 375ull * (1ull << 39) + 1}},
    {7, 39, {49ull * (1ull << 42) + 1, 371ull * (1ull << 39) + 1, 189ull * (1ull << 39) + 1, 21ull * (1ull << 41) + 1}},
};

struct KernelSet {
    km_VST::KernelOne forward;
    km_VST::KernelOne square;
    km_VST::KernelThree multiply;
};

// The choice must match installed_kernel_depth: n 2^depth is 64, 96, 80 and 112 for n = 1, 3, 5
// and 7. Other odd factors fall into the last case.
inline KernelSet installed_set(int odd_factor) {
    switch (odd_factor) {
        case 1: return {km_VST::Kernel64::forward, km_VST::Kernel64::square_inverse, km_VST::Kernel64::multiply_inverse};
        case 3: return {km_VST::Kernel96::forward, km_VST::Kernel96::square_inverse, km_VST::Kernel96::multiply_inverse};
        case 5: return {km_VST::Kernel80::forward, km_VST::Kernel80::square_inverse, km_VST::Kernel80::multiply_inverse};
        default:
            return {km_VST::Kernel112::forward, km_VST::Kernel112::square_inverse, km_VST::Kernel112::multiply_inverse};
    }
}

inline int installed_kernel_depth(int odd_factor) { return odd_factor == 1 ? 6 : odd_factor == 3 ? 5 : 4; }

// A two-slot context of one prime set, its depth limit chosen by the test
// (highest row = kernel depth + depth limit).
struct TestContext {
    // Holds raw pointers into the slots below, so this object must outlive every use of the
    // context.
    km_VST::Context context{};
    std::unique_ptr<Slot> slots[2];

    u64 prime(u64 s, int l) const { return slots[s]->primes[l]; }
};

// kernel_depth + depth_limit becomes the highest table row and must not exceed the set's
// max_depth. The tables double with each further level, so tests should keep the limit small.
inline std::unique_ptr<TestContext> make_context(const PrimeSet& set, int depth_limit, int kernel_depth,
                                                 const KernelSet& kernels) {
    auto t = std::make_unique<TestContext>();
    for (int s = 0; s < 2; ++s)
        t->slots[s] = make_slot(set.primes[2 * s], set.primes[2 * s + 1], set.odd_factor, set.max_depth,
                                kernel_depth + depth_limit);
    km_VST::Context& c = t->context;
    c.slot_count = 2;
    // Counted in vectors per slot: for n = 3 and kernel depth 5 it is 96, giving an element of 192
    // vectors or 3072 bytes over both slots.
    c.block_stride = static_cast<u64>(set.odd_factor) << kernel_depth;
    c.element_size = c.slot_count * c.block_stride;
    c.element_bytes = 16 * c.element_size;
    c.depth_limit = depth_limit;
    c.kernel_depth = kernel_depth;
    c.odd_factor = set.odd_factor;
    c.element_stride = c.element_size;
    c.gap_shift = 2;
    c.gap = 1;
    for (int s = 0; s < 2; ++s) c.kernel_data[s] = &t->slots[s]->data;
    c.kernel1 = kernels.forward;
    c.kernel2 = kernels.square;
    c.kernel3 = kernels.multiply;
    return t;
}

inline std::unique_ptr<TestContext> make_installed_context(const PrimeSet& set, int depth_limit) {
    return make_context(set, depth_limit, installed_kernel_depth(set.odd_factor), installed_set(set.odd_factor));
}

// 16-byte aligned vectors.
struct AlignedVectors {
    std::vector<Cell> cells;
    explicit AlignedVectors(u64 n) : cells(n, Cell{f64x2{0.0, 0.0}}) {}
    f64x2& operator[](u64 k) { return cells[k].x; }
    // Needs at least one vector, since it takes the address of the first cell.
    f64x2* data() { return &cells[0].x; }
    u64 size() const { return cells.size(); }
};

// Cyclic convolution of two integer sequences (exact in 64 bits for the
// magnitudes the tests use).
inline std::vector<i64> cyclic_convolution(const std::vector<i64>& a, const std::vector<i64>& b) {
    // b must be at least as long as a; only its first n entries are read.
    const u64 n = a.size();
    std::vector<i64> c(n, 0);
    for (u64 i = 0; i < n; ++i) {
        if (a[i] == 0) continue;
        for (u64 j = 0; j < n; ++j) {
            u64 k = i + j;
            // i + j is at most 2n - 2, so a single subtraction wraps it.
            if (k >= n) k -= n;
            c[k] += a[i] * b[j];
        }
    }
    return c;
}

// The same modulo p, for full-size residues.
inline std::vector<u64> cyclic_convolution_mod(const std::vector<u64>& a, const std::vector<u64>& b, u64 p) {
    const u64 n = a.size();
    // Each product is reduced below p before it is added, so the 128-bit sums cannot overflow at
    // any practical length and need only one final reduction.
    std::vector<unsigned __int128> acc(n, 0);
    for (u64 i = 0; i < n; ++i)
        for (u64 j = 0; j < n; ++j) acc[(i + j) % n] += static_cast<unsigned __int128>(a[i]) * b[j] % p;
    std::vector<u64> c(n);
    for (u64 k = 0; k < n; ++k) c[k] = static_cast<u64>(acc[k] % p);
    return c;
}

}  // namespace vst_v1_test
