// Test-only: VSTv2 Pass records and table levels built from scratch with
// exact integer arithmetic (primes p = k * len * 2^25 + 1 just below 2^48,
// roots from a primitive root), and the slow references the tests compare
// the passes and kernels with.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <memory>
#include <random>
#include <vector>

#include "kalvex/mul/vst/v2/passes/kernel.h"
#include "kalvex/mul/vst/v2/passes/transform.h"

namespace vstv2_test {

using i64 = int64_t;
using u64 = uint64_t;
using i128 = __int128;

// A test name from a format (string concatenation here trips the optimiser's
// overlap warning).
inline std::string test_name(const char* format, ...) {
    // A longer name would be cut to 63 characters by vsnprintf, not overrun the buffer.
    char text[64];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

// The C++ remainder takes the sign of x, so negative results are shifted up: mod(-3, 7) is -3 + 7
// = 4. The 128-bit argument lets callers pass a whole product plus a sum.
inline i64 mod(i128 x, i64 p) {
    i64 r = static_cast<i64>(x % p);
    return r < 0 ? r + p : r;
}
inline i64 mulmod(i64 a, i64 b, i64 p) { return mod(static_cast<i128>(a) * b, p); }
// Square and multiply from the lowest exponent bit. For 3^5 mod 7 the result goes 1, 3, 3, 5 while
// x goes 3, 2, 4, 2. The exponent is unsigned, so inverses are written as a positive power.
inline i64 powmod(i64 x, u64 e, i64 p) {
    i64 result = 1 % p;
    x = mod(x, p);
    for (; e != 0; e >>= 1, x = mulmod(x, x, p))
        if (e & 1) result = mulmod(result, x, p);
    return result;
}
// The representative of least magnitude.
inline i64 balanced(i64 x, i64 p) {
    // For odd p the result lies in -(p - 1)/2 .. (p - 1)/2; with p = 7, 3 stays 3 and 4 becomes
    // -3.
    x = mod(x, p);
    return x > p / 2 ? x - p : x;
}

// Miller-Rabin with the first twelve primes as bases, which is exact for 64-bit n. The trial
// division comes first so that no base is a multiple of n.
inline bool is_prime(i64 n) {
    if (n < 2) return false;
    for (i64 q : {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37})
        if (n % q == 0) return n == q;
    i64 d = n - 1;
    int s = 0;
    while (d % 2 == 0) d /= 2, ++s;
    for (i64 a : {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37}) {
        i64 x = powmod(a, static_cast<u64>(d), n);
        if (x == 1 || x == n - 1) continue;
        bool composite = true;
        // With n - 1 = d * 2^s, a prime n must reach n - 1 within s - 1 squarings of a^d, unless
        // a^d was already 1 or n - 1.
        for (int r = 1; r < s && composite; ++r) {
            x = mulmod(x, x, n);
            if (x == n - 1) composite = false;
        }
        if (composite) return false;
    }
    return true;
}

// The `count` largest primes below 2^48 of the form k * len * 2^25 + 1.
inline std::vector<i64> primes_for(int len, int count) {
    std::vector<i64> primes;
    const i64 unit = static_cast<i64>(len) << 25;
    // The start is the largest k with k * unit + 1 < 2^48; for len 1 that is 2^23 - 1. Counting
    // down makes the first prime the largest.
    for (i64 k = ((i64{1} << 48) - 2) / unit; static_cast<int>(primes.size()) < count; --k)
        if (is_prime(k * unit + 1)) primes.push_back(k * unit + 1);
    return primes;
}

// Finds the distinct prime factors of p - 1, then the least g for which no g^((p - 1)/q) is 1. For
// p = 7, g = 2 fails as 2^3 = 1, and g = 3 passes. For primes from primes_for, trial division is
// quick: once the twos are gone, less than 2^23 is left.
inline i64 primitive_root(i64 p) {
    std::vector<i64> factors;
    i64 n = p - 1;
    for (i64 q = 2; q * q <= n; ++q)
        if (n % q == 0) {
            factors.push_back(q);
            while (n % q == 0) n /= q;
        }
    if (n > 1) factors.push_back(n);
    for (i64 g = 2;; ++g) {
        bool ok = true;
        for (i64 q : factors) ok = ok && powmod(g, static_cast<u64>((p - 1) / q), p) != 1;
        if (ok) return g;
    }
}

constexpr double point_unit = 1.0 / 33554432.0;  // 2^-25, the point "one"
// Exact for residues up to 2^53 in magnitude, because the scale is a power of two.
inline double to_point(i64 residue) { return static_cast<double>(residue) * point_unit; }
// The integer a point holds (exact: points are multiples of 2^-25 below 2^28).
inline i64 integer_of(double point) { return static_cast<i64>(point * 33554432.0); }
inline i64 residue_of(double point, i64 p) { return mod(integer_of(point), p); }

// Reverses the low `bits` bits and drops higher ones: bitrev(6, 3) turns 110 into 011, which is 3.
inline u64 bitrev(u64 x, int bits) {
    u64 r = 0;
    for (int i = 0; i < bits; ++i) r |= ((x >> i) & 1) << (bits - 1 - i);
    return r;
}

// One prime's record with column rows 1 .. max_column_row and level rows
// 1 .. max_level_row, all roots derived from one root of order len * 2^25.
struct TestPass {
    km_VSTv2::Pass pass{};
    i64 p = 0;
    i64 top_root = 0;  // order len * 2^25
    int len = 1;
    // Owns the tables that pass points into. Adding a row may move the inner vectors, but their
    // heap data stays where it is, so earlier pointers remain valid.
    std::vector<std::vector<double>> rows;

    // rho_R (order len * 2^R) and w_r (order 2^r).
    i64 column_root(int R) const { return powmod(top_root, u64{1} << (25 - R), p); }
    // Needs r in 0 .. 25. Neighbouring levels are consistent: the square of level_root(r + 1) is
    // level_root(r).
    i64 level_root(int r) const { return powmod(top_root, static_cast<u64>(len) << (25 - r), p); }

    // The prime must be 1 modulo len * 2^25, or no root of that order exists. Constants are stored
    // in both lanes of a vector.
    TestPass(i64 prime, int len_, int max_column_row, int max_level_row) : p(prime), len(len_) {
        const i64 order = static_cast<i64>(len) << 25;
        top_root = powmod(primitive_root(p), static_cast<u64>((p - 1) / order), p);
        pass.modulus[0] = pass.modulus[1] = static_cast<double>(p) * point_unit;
        // p = k * len * 2^25 + 1, so the modulus as a point is the integer k * len plus one point
        // unit; this is the integer part.
        pass.modulus_hi[0] = pass.modulus_hi[1] = static_cast<double>((p - 1) >> 25);
        // Times a point x * 2^-25 this gives about -x/p, the negated quotient.
        const double factor = (-1.0 / static_cast<double>(p)) * 33554432.0;
        pass.quotient_factor[0] = pass.quotient_factor[1] = factor;
        pass.reduce_factor[0] = pass.reduce_factor[1] = factor;
        pass.len = len;
        const i64 r = column_root(0), u = column_root(1);
        for (int e = 1; e < len; ++e) {
            pass.root_powers[e - 1][0] = pass.root_powers[e - 1][1] = to_point(balanced(powmod(r, e, p), p));
            pass.forward_pair_twiddles[e - 1][0] = pass.inverse_pair_twiddles[e - 1][0] = point_unit;
            pass.forward_pair_twiddles[e - 1][1] = to_point(balanced(powmod(u, e, p), p));
            // u has order 2 * len, which divides 2 * order, so this is u^-e written with a
            // positive exponent.
            pass.inverse_pair_twiddles[e - 1][1] = to_point(balanced(powmod(u, order * 2 - e, p), p));
        }
        // A row holds the first half of the powers of its root: len * 2^(R - 1) out of len * 2^R.
        // Inverses use x^(p - 2), by Fermat.
        for (int R = 1; R <= max_column_row; ++R) {
            const i64 root = column_root(R), inverse = powmod(root, static_cast<u64>(p - 2), p);
            pass.forward_column_rows[R] = row_of(root, static_cast<u64>(len) << (R - 1));
            pass.inverse_column_rows[R] = row_of(inverse, static_cast<u64>(len) << (R - 1));
        }
        for (int level = 1; level <= max_level_row; ++level) {
            const i64 root = level_root(level), inverse = powmod(root, static_cast<u64>(p - 2), p);
            pass.forward_level_rows[level] = row_of(root, u64{1} << (level - 1));
            pass.inverse_level_rows[level] = row_of(inverse, u64{1} << (level - 1));
        }
        km_VSTv2::KernelTriple triple{};
        km_VSTv2::kernel_triple(len, triple);
        pass.forward_kernel = triple.forward;
        pass.square_kernel = triple.square;
        pass.multiply_kernel = triple.multiply;
        pass.block_shift = len == 1 ? 5 : 4;
        pass.b = static_cast<int64_t>(len) << pass.block_shift;
        pass.half_block = static_cast<u64>(pass.b) / 2;
        pass.point_pitch = pass.half_block + 1;
    }
    // A copied pass would still point into the rows of the original.
    TestPass(const TestPass&) = delete;
    TestPass& operator=(const TestPass&) = delete;

    const double* row_of(i64 root, u64 n) {
        std::vector<double> row(n);
        i64 power = 1;
        for (u64 k = 0; k < n; ++k, power = mulmod(power, root, p)) row[k] = to_point(balanced(power, p));
        rows.push_back(std::move(row));
        return rows.back().data();
    }
    i64 inverse(i64 x) const { return powmod(x, static_cast<u64>(p - 2), p); }
};

// A table level of `count` primes.
struct TestLevel {
    km_VSTv2::Transform level{};
    // Held by pointer because TestPass cannot be copied and level.passes keeps the address of each
    // record's pass.
    std::vector<std::unique_ptr<TestPass>> passes;

    // level.passes has nine entries, so count must not exceed 9.
    TestLevel(int count, int len, int max_depth, int max_column_row, int max_level_row) {
        const std::vector<i64> primes = primes_for(len, count);
        level.count = count;
        level.pairs = (count + 1) / 2;
        level.len = len;
        level.block_shift = len == 1 ? 5 : 4;
        level.max_depth = max_depth;
        level.b = static_cast<int64_t>(len) << level.block_shift;
        level.half_block = level.b / 2;
        level.point_pitch = static_cast<u64>(level.half_block) + 1;
        level.position_pitch = static_cast<u64>(count) * level.point_pitch;
        // A packed point takes 6 bytes, so b points fill 6b/16 = 3b/8 vectors: 12 vectors, or 192
        // bytes, for b = 32.
        level.packed_block = 3 * static_cast<u64>(level.b) / 8;
        level.packed_pitch = static_cast<u64>(count) * level.packed_block;
        for (int i = 0; i < count; ++i) {
            passes.push_back(std::make_unique<TestPass>(primes[i], len, max_column_row, max_level_row));
            level.passes[i] = &passes.back()->pass;
        }
    }
    u64 b() const { return static_cast<u64>(level.b); }
    // Doubles per working block and per packed row.
    u64 block_doubles() const { return 2 * level.point_pitch; }
    u64 packed_row_doubles() const { return 2 * level.packed_pitch; }
};

// Random balanced residues modulo p (as points).
inline void fill_random(double* x, u64 n, i64 p, std::mt19937_64& random) {
    // For odd p this range contains each residue exactly once.
    std::uniform_int_distribution<i64> pick(-(p / 2), p / 2);
    for (u64 i = 0; i < n; ++i) x[i] = to_point(pick(random));
}

// Exact cyclic convolution of length n, modulo p.
inline std::vector<i64> cyclic_convolution(const std::vector<i64>& x, const std::vector<i64>& y, i64 p) {
    // Indices wrap, so with n = 4 the product x[3] * y[2] goes to z[1]. y must be at least as long
    // as x.
    const u64 n = x.size();
    std::vector<i64> z(n, 0);
    for (u64 i = 0; i < n; ++i)
        for (u64 k = 0; k < n; ++k) z[(i + k) % n] = mod(z[(i + k) % n] + static_cast<i128>(x[i]) * y[k], p);
    return z;
}

}  // namespace vstv2_test
