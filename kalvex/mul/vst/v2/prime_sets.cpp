/*
 * Derives the constant tables of the prime sets from (N, odd) and the shift table, using integer
 * arithmetic until the final conversions to double. The first call of prime_sets() runs build_set
 * for each pair: it searches downward for primes, finds a generator for each, and takes the roots
 * and inverses from it and from p - 1. The primes are then multiplied into 512-bit integers, from
 * which the CRT basis and the product are cut into base-2^48 digits. Later calls only return the
 * finished table.
 */
#include "kalvex/mul/vst/v2/prime_sets.h"

#include <array>
#include <cmath>

namespace km_VSTv2 {

namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

constexpr u64 limit_48 = u64{1} << 48;

// The product is formed in 128 bits, since two factors below 2^48 already need up to 96.
u64 mul_mod(u64 a, u64 b, u64 m) { return static_cast<u64>(static_cast<u128>(a) * b % m); }

// Binary powering from the lowest bit up. For e = 5 (binary 101) the result takes base^1, skips
// base^2 and takes base^4. Starting from 1 % m keeps the result reduced even for m = 1.
u64 pow_mod(u64 base, u64 e, u64 m) {
    u64 result = 1 % m;
    for (base %= m; e != 0; e >>= 1) {
        if (e & 1) result = mul_mod(result, base, m);
        base = mul_mod(base, base, m);
    }
    return result;
}

// Deterministic for every n below 2^64 with these bases.
bool is_prime(u64 n) {
    // Also keeps n = 1 away from the halving loop below, where d = 0 would never become odd.
    if (n < 2) return false;
    constexpr u64 bases[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
    for (const u64 b : bases) {
        // Settles small n and multiples of the bases, so that what follows sees an odd n with no
        // base divisible by it.
        if (n % b == 0) return n == b;
    }
    // Writes n - 1 as d 2^s with d odd. For n = 41 this gives d = 5, s = 3.
    u64 d = n - 1;
    int s = 0;
    while ((d & 1) == 0) {
        d >>= 1;
        ++s;
    }
    for (const u64 b : bases) {
        u64 x = pow_mod(b, d, n);
        if (x == 1 || x == n - 1) continue;
        // A prime n must show n - 1 somewhere among b^d, b^(2d), ..., b^(2^(s-1) d) unless b^d is
        // 1. One base without it proves n composite.
        bool composite = true;
        for (int r = 1; r < s && composite; ++r) {
            x = mul_mod(x, x, n);
            composite = x != n - 1;
        }
        if (composite) return false;
    }
    return true;
}

// p - 1 = k 2^shift with k small: trial division finds its odd factors.
u64 least_primitive_root(u64 p) {
    // Sixteen slots are enough: the product of the first 16 primes already exceeds 2^64.
    u64 factors[16];
    int count = 0;
    u64 rest = p - 1;
    // Dividing each factor out shrinks rest and with it the bound f * f <= rest; a rest above 1 at
    // the end is itself prime.
    for (u64 f = 2; f * f <= rest; ++f) {
        if (rest % f != 0) continue;
        factors[count++] = f;
        while (rest % f == 0) rest /= f;
    }
    if (rest > 1) factors[count++] = rest;
    for (u64 g = 2;; ++g) {
        bool primitive = true;
        // g generates the whole group exactly when g^((p-1)/q) differs from 1 for every prime q
        // dividing p - 1.
        for (int i = 0; i < count && primitive; ++i) primitive = pow_mod(g, (p - 1) / factors[i], p) != 1;
        if (primitive) return g;
    }
}

// Fermat's little theorem: p must be prime and a not a multiple of it.
u64 inverse_mod(u64 a, u64 p) { return pow_mod(a, p - 2, p); }

// Maps r in [0, p) to the representative nearest zero. For p = 7, 3 stays 3 and 4 becomes -3.
double balanced(u64 r, u64 p) { return r > p / 2 ? -static_cast<double>(p - r) : static_cast<double>(r); }

// Two's complement integers of 512 bits: the prime products reach 432.
constexpr int limbs = 8;
using Wide = std::array<u64, limbs>;

Wide wide_of(u64 x) { return Wide{x}; }

// A carry out of the top limb is dropped, so the product has to fit 512 bits.
Wide mul_small(const Wide& a, u64 m) {
    Wide r{};
    u128 carry = 0;
    for (int i = 0; i < limbs; ++i) {
        const u128 t = static_cast<u128>(a[i]) * m + carry;
        r[i] = static_cast<u64>(t);
        carry = t >> 64;
    }
    return r;
}

Wide negate(const Wide& a) {
    Wide r{};
    u64 carry = 1;
    for (int i = 0; i < limbs; ++i) {
        const u64 t = ~a[i] + carry;
        // The added one moves on only while limbs wrap to zero.
        carry = (carry != 0 && t == 0) ? 1 : 0;
        r[i] = t;
    }
    return r;
}

// a - d for a small signed d.
Wide sub_small(const Wide& a, std::int64_t d) {
    Wide r = a;
    const u64 sub = static_cast<u64>(d);
    // The upper limbs of d are its sign extension, so subtracting a negative d adds its magnitude.
    const u64 extend = d < 0 ? ~u64{0} : 0;
    u64 borrow = 0;
    for (int i = 0; i < limbs; ++i) {
        const u64 s = i == 0 ? sub : extend;
        const u128 t = static_cast<u128>(a[i]) - s - borrow;
        r[i] = static_cast<u64>(t);
        // A negative difference wraps modulo 2^128 and leaves the high half nonzero, which signals
        // the borrow.
        borrow = (t >> 64) != 0 ? 1 : 0;
    }
    return r;
}

Wide shift_right_48(const Wide& a) {
    Wide r{};
    for (int i = 0; i < limbs; ++i) {
        // Arithmetic shift: above the top limb come copies of the sign bit, so negative values
        // stay negative.
        const u64 next = i + 1 < limbs ? a[i + 1] : (static_cast<std::int64_t>(a[limbs - 1]) < 0 ? ~u64{0} : 0);
        r[i] = (a[i] >> 48) | (next << 16);
    }
    return r;
}

// N digits of base 2^48: the lower ones balanced in [-2^47, 2^47) when
// balanced_top, the last one taking what is left.
void digits_of(Wide v, int N, double* out) {
    for (int j = 0; j < N - 1; ++j) {
        const u64 low = v[0] & (limit_48 - 1);
        const std::int64_t d = low >= (u64{1} << 47) ? static_cast<std::int64_t>(low) - static_cast<std::int64_t>(limit_48)
                                                     : static_cast<std::int64_t>(low);
        out[j] = static_cast<double>(d);
        // Subtracting d clears the low 48 bits, which makes the shift an exact division. Low bits
        // of 2^48 - 1 give d = -1, and the subtraction carries one into the next digit.
        v = shift_right_48(sub_small(v, d));
    }
    // The rest fits one digit: |E| < M/2 and M < 2^(48 N).
    out[N - 1] = static_cast<double>(static_cast<std::int64_t>(v[0]));
}

// Reads the limbs as unsigned, so it suits only nonnegative values such as M.
long double long_double_of(const Wide& a) {
    long double x = 0;
    for (int i = limbs - 1; i >= 0; --i) x = x * 18446744073709551616.0L + static_cast<long double>(a[i]);
    return x;
}

PrimeSet build_set(int N, int odd) {
    PrimeSet set{};
    set.N = static_cast<std::int8_t>(N);
    set.odd = static_cast<std::int8_t>(odd);
    set.shift = prime_set_shift[N - 4][(odd - 1) / 2];
    const u64 step = static_cast<u64>(odd) << set.shift;
    u64 p[max_primes];
    int found = 0;
    // The starting k is the largest with k * step + 1 below 2^48; for odd = 1 and shift = 43 it is
    // 31. Counting down yields the primes largest first.
    for (u64 k = (limit_48 - 2) / step; k >= 1 && found < N; --k) {
        if (is_prime(k * step + 1)) p[found++] = k * step + 1;
    }
    for (int i = 0; i < N; ++i) {
        set.primes[i] = static_cast<double>(p[i]);
        const u64 g = least_primitive_root(p[i]);
        set.roots[i] = balanced(pow_mod(g, (p[i] - 1) / step, p[i]), p[i]);
        // Times 2 odd this is -(p - 1), which is 1 modulo p. The division is exact because step
        // divides p - 1.
        set.inverses[i] = -static_cast<double>((p[i] - 1) / (2 * static_cast<u64>(odd)));
    }
    Wide M = wide_of(1);
    for (int i = 0; i < N; ++i) M = mul_small(M, p[i]);
    for (int i = 0; i < N; ++i) {
        Wide Mi = wide_of(1);
        u64 Mi_mod = 1;
        for (int j = 0; j < N; ++j) {
            if (j == i) continue;
            Mi = mul_small(Mi, p[j]);
            // The residue of M_i is tracked beside the wide product, so no wide division is
            // needed.
            Mi_mod = mul_mod(Mi_mod, p[j] % p[i], p[i]);
        }
        // E_i = M_i t with t the balanced inverse of M_i modulo p_i:
        // |E_i| <= M_i (p_i - 1)/2 < M/2, the representative of least magnitude.
        const u64 t = inverse_mod(Mi_mod, p[i]);
        const Wide E = t > p[i] / 2 ? negate(mul_small(Mi, p[i] - t)) : mul_small(Mi, t);
        digits_of(E, N, set.crt[i]);
    }
    digits_of(M, N, set.product);
    // The long double carries 64 bits of M; the double rounding this leaves
    // is checked against an exact quotient in the tests.
    set.output_constant = static_cast<double>(-std::ldexp(1.0L, 48 * N + 24) / long_double_of(M));
    return set;
}

struct AllSets {
    PrimeSet sets[prime_set_count];
    AllSets() {
        for (int N = 4; N <= 9; ++N) {
            for (int odd = 1; odd <= 7; odd += 2) sets[prime_set_index(N, odd)] = build_set(N, odd);
        }
    }
};

}  // namespace

const PrimeSet* prime_sets() {
    static const AllSets all;
    return all.sets;
}

}  // namespace km_VSTv2
