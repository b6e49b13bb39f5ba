/*
 * Fills the per-prime record that the transform passes read. init_pass derives the modulus
 * constants, checks the root of the prime set, and builds the chain of roots from which the
 * small-radix constants and power tables follow. build_pass_twiddles then writes the longer tables
 * into memory supplied by the caller and leaves pointers to them in the record, so it must run
 * after init_pass, which clears those pointers. build_pass_pair needs only the results of
 * init_pass and interleaves two records lane by lane.
 */
#include "kalvex/mul/vst/v2/pass.h"

#include <cstring>

#include "kalvex/mul/vst/v2/prime_sets.h"
#include "kalvex/runtime/base/exceptions.h"

namespace km_VSTv2 {

// Records are spaced pass_bytes apart, so a larger Pass would overlap its neighbour.
static_assert(sizeof(Pass) <= pass_bytes);

namespace {

void set_lanes(double (&lanes)[2], double lo, double hi) {
    lanes[0] = lo;
    lanes[1] = hi;
}

void set_both(double (&lanes)[2], double x) { set_lanes(lanes, x, x); }

// Lane-wise product; out may alias an input.
void lanes_mulmod(const ModulusConstants& m, double (&out)[2], const double (&a)[2], const double (&b)[2]) {
    const double lo = mulmod(m, a[0], b[0]);
    const double hi = mulmod(m, a[1], b[1]);
    set_lanes(out, lo, hi);
}

void build_scales(Pass& pass, const ModulusConstants& m, double inverse) {
    // 2h is 1/len and len h is 1/2 modulo p (h = -(p - 1)/(2 len)), so
    // scale[k] = (len 2^k)^-1 for every length of the prime set.
    pass.scale[0] = residue_two * inverse;
    const double half = static_cast<double>(pass.len) * inverse * residue_one;
    for (int k = 1; k <= pass.shift; ++k) pass.scale[k] = mulmod(m, pass.scale[k - 1], half);
}

void build_roots(Pass& pass, const ModulusConstants& m, double omega) {
    const std::uint64_t order = static_cast<std::uint64_t>(pass.max_length);
    // Works down from the full-length root by squaring, so roots[k] is omega^(2^(shift - k)) and
    // its order halves at each step, ending at len for k = 0. The inverse is omega^(order - 1),
    // because omega^order is one.
    pass.roots[pass.shift] = omega;
    pass.inverse_roots[pass.shift] = order - 1 == 0 ? residue_one : powmod(m, order - 1, omega);
    for (int k = pass.shift - 1; k >= 0; --k) {
        pass.roots[k] = sqrmod(m, pass.roots[k + 1]);
        pass.inverse_roots[k] = sqrmod(m, pass.inverse_roots[k + 1]);
    }
}

void build_odd_constants(Pass& pass, const ModulusConstants& m) {
    // roots[0] is a len-th root of one, and root_powers[e - 1] holds its power e. This step and
    // the radix-4 one read roots[1] and roots[2], so build_roots must come first and shift must be
    // at least 2.
    const double g = pass.roots[0];
    set_both(pass.root_powers[0], g);
    for (int e = 2; e < pass.len; ++e) set_both(pass.root_powers[e - 1], mulmod(m, pass.root_powers[e - 2][0], g));
    // Multiplied by one to bring them into the balanced range.
    set_lanes(pass.forward_pair_twiddles[0], residue_one, mulmod(m, residue_one, pass.roots[1]));
    set_lanes(pass.inverse_pair_twiddles[0], residue_one, mulmod(m, residue_one, pass.inverse_roots[1]));
    for (int e = 2; e < pass.len; ++e) {
        lanes_mulmod(m, pass.forward_pair_twiddles[e - 1], pass.forward_pair_twiddles[e - 2],
                     pass.forward_pair_twiddles[0]);
        lanes_mulmod(m, pass.inverse_pair_twiddles[e - 1], pass.inverse_pair_twiddles[e - 2],
                     pass.inverse_pair_twiddles[0]);
    }
}

void build_radix4_constants(Pass& pass, const ModulusConstants& m) {
    const std::uint64_t len = static_cast<std::uint64_t>(pass.len);
    // roots[2] has order 4 len, so its power len is a primitive fourth root of one. Entry 0 serves
    // the forward direction, entry 1 the inverse.
    set_lanes(pass.radix4_constants[0], residue_one, mulmod(m, residue_one, powmod(m, len, pass.roots[2])));
    set_lanes(pass.radix4_constants[1], residue_one, mulmod(m, residue_one, powmod(m, len, pass.inverse_roots[2])));
}

// Per level the eight powers (w^8, w, w^2 .. w^7) of w = root[k]; each lower
// level is the lane-wise square of the one above.
void build_radix8_table(const Pass& pass, const ModulusConstants& m, double (&table)[48][8], const double* roots) {
    // Entry 0 stays unset and is never read. The caller picks the direction through the roots
    // argument; pass supplies only the shift.
    double power[9];
    power[1] = roots[pass.shift];
    for (int n = 2; n <= 8; ++n) power[n] = mulmod(m, power[n - 1], power[1]);
    double* top = table[pass.shift];
    top[0] = power[8];
    for (int n = 1; n < 8; ++n) top[n] = power[n];
    for (int k = pass.shift - 1; k >= 0; --k) {
        for (int n = 0; n < 8; ++n) table[k][n] = sqrmod(m, table[k + 1][n]);
    }
}

}  // namespace

// The number of column levels added to level in pass_twiddle_bytes. The blocks of len 2^result
// points are 32, 48, 80 and 112 for len 1, 3, 5 and 7.
std::int32_t base_log(std::int32_t len) {
    switch (len) {
        case 1: return 5;
        case 3:
        case 5:
        case 7: return 4;
        default: return 0;
    }
}

std::uint64_t pass_twiddle_bytes_for_count(std::int32_t len, std::int32_t level, std::int32_t count) {
    // Both terms cover a forward and an inverse table of doubles: 2^level entries each for the
    // powers, len 2^count each for the pairs. With len 3, level 2 and count 6 that is 64 + 3072 =
    // 3136 bytes. The layout in build_pass_twiddles must match.
    const std::uint64_t power_bytes = level > 0 ? std::uint64_t{16} << level : 16;
    const std::uint64_t pair_bytes =
        count >= 2 ? (std::uint64_t{32} * static_cast<std::uint64_t>(len)) << (count - 1) : 0;
    return power_bytes + pair_bytes;
}

std::uint64_t pass_twiddle_bytes(std::int32_t len, std::int32_t level) {
    return pass_twiddle_bytes_for_count(len, level, level + base_log(len));
}

void init_pass(Pass& pass, const PrimeSet& set, int prime) {
    pass.len = set.odd;
    pass.shift = set.shift;
    pass.max_length = static_cast<std::int64_t>(pass.len) << pass.shift;
    pass.row_count = 0;
    pass.level = 0;
    std::memset(pass.forward_column_rows, 0, sizeof pass.forward_column_rows);
    std::memset(pass.inverse_column_rows, 0, sizeof pass.inverse_column_rows);
    std::memset(pass.forward_level_rows, 0, sizeof pass.forward_level_rows);
    std::memset(pass.inverse_level_rows, 0, sizeof pass.inverse_level_rows);

    const double p = set.primes[prime];
    const double r = p * residue_one;
    // p = k 2^25 + 1: floor(r + 1/2) is k, exactly (p - 1) 2^-25.
    const double hi = static_cast<double>(static_cast<std::int64_t>(r + 0.5));
    // Negative, so that users add quotient times modulus instead of subtracting it, as reduce in
    // the point arithmetic does.
    const double w = (-1.0 / p) * fraction_scale;
    const double constants[7] = {r, hi, w, w, w * fraction_scale, w * 8'388'608.0 /* 2^23 */,
                                 w * 281'474'976'710'656.0 /* 2^48 */};
    double(*const vectors[7])[2] = {&pass.modulus,           &pass.modulus_hi,         &pass.quotient_factor,
                                    &pass.reduce_factor,     &pass.quotient_factor_50, &pass.quotient_factor_48,
                                    &pass.quotient_factor_73};
    // The order of constants and vectors must match, here and in build_pass_pair, which reads
    // scalar_constants by the same index. constants_of also reads that array, so no modular
    // product can come before this loop.
    for (int i = 0; i < 7; ++i) {
        set_both(*vectors[i], constants[i]);
        pass.scalar_constants[i] = constants[i];
    }

    const ModulusConstants m = constants_of(pass);
    const double omega = set.roots[prime] * residue_one;
    const std::uint64_t order = static_cast<std::uint64_t>(pass.max_length);
    // The two checks together show that omega^len has order exactly 2^shift, which the level rows
    // and the radix-4 constants rely on. They compare doubles exactly, so powmod has to return one
    // as residue_one itself.
    if (powmod(m, order, omega) != residue_one) throw km_exception(1, "VST Algorithm : Error 1");
    if (powmod(m, order / 2, omega) == residue_one) throw km_exception(1, "VST Algorithm : Error 2");

    build_scales(pass, m, set.inverses[prime]);
    build_roots(pass, m, omega);
    build_odd_constants(pass, m);
    build_radix4_constants(pass, m);
    build_radix8_table(pass, m, pass.radix8_forward, pass.roots);
    build_radix8_table(pass, m, pass.radix8_inverse, pass.inverse_roots);
}

void build_pass_twiddles(Pass& pass, void* area, std::int32_t count, std::int32_t level) {
    const ModulusConstants m = constants_of(pass);
    const std::uint64_t len = static_cast<std::uint64_t>(pass.len);
    auto* forward_powers = static_cast<double*>(area);
    // Each power table has 2^level doubles: level 0 takes index 0 and level i takes 2^(i-1) up to
    // 2^i - 1, so level 3 fills 4 to 7. The record keeps raw pointers into area, which must
    // outlive their use. Neither level nor count may exceed shift, since init_pass sets no roots
    // above it.
    double* inverse_powers = forward_powers + (std::uint64_t{1} << level);
    forward_powers[0] = residue_one;
    inverse_powers[0] = residue_one;
    pass.forward_level_rows[0] = forward_powers;
    pass.inverse_level_rows[0] = inverse_powers;
    for (int i = 1; i <= level; ++i) {
        // Level i: the 2^(i-1) first powers of a primitive 2^i-th root.
        const std::uint64_t entries = std::uint64_t{1} << (i - 1);
        const double x = powmod(m, len, pass.roots[i]);
        const double y = powmod(m, len, pass.inverse_roots[i]);
        double* f = forward_powers + entries;
        double* g = inverse_powers + entries;
        f[0] = residue_one;
        g[0] = residue_one;
        for (std::uint64_t n = 1; n < entries; ++n) {
            f[n] = mulmod(m, f[n - 1], x);
            g[n] = mulmod(m, g[n - 1], y);
        }
        pass.forward_level_rows[i] = f;
        pass.inverse_level_rows[i] = g;
    }
    // Below 2 there are no column rows, no space is reserved for them, and the column pointers
    // keep their earlier values.
    if (count >= 2) {
        // Level i of the column rows starts at point len 2^(i-1): points
        // 0 .. 2 len - 1 (levels 0 and 1) are never written.
        const std::uint64_t power_bytes = level > 0 ? std::uint64_t{16} << level : 16;
        auto* forward_pairs = reinterpret_cast<double*>(static_cast<unsigned char*>(area) + power_bytes);
        double* inverse_pairs = forward_pairs + (len << count);
        for (int i = 2; i <= count; ++i) {
            const std::uint64_t points = len << (i - 1);
            const auto build_level = [&](double* table, const double* roots) {
                // The row fills doubles points to 2 points - 1 of its table, and row[n] is
                // roots[i]^n. For len 3 and i = 2 those are doubles 6 to 11, holding powers 0 to
                // 5.
                double* row = table + points;
                row[0] = residue_one;
                row[1] = mulmod(m, residue_one, roots[i]);
                // Each next pair is the previous one times root[i - 1] = root[i]^2.
                for (std::uint64_t n = 2; n < points; ++n) row[n] = mulmod(m, row[n - 2], roots[i - 1]);
                return row;
            };
            pass.forward_column_rows[i] = build_level(forward_pairs, pass.roots);
            pass.inverse_column_rows[i] = build_level(inverse_pairs, pass.inverse_roots);
        }
    }
    pass.row_count = count;
    pass.level = level;
}

void build_pass_pair(PassPair& pair, const Pass& a, const Pass* b) {
    const Pass& second = b != nullptr ? *b : a;
    double(*const vectors[7])[2] = {&pair.modulus,           &pair.modulus_hi,         &pair.quotient_factor,
                                    &pair.reduce_factor,     &pair.quotient_factor_50, &pair.quotient_factor_48,
                                    &pair.quotient_factor_73};
    // The scalar copies are used because each holds one value per prime, while the vector fields
    // of a Pass already repeat it in both lanes.
    for (int i = 0; i < 7; ++i) set_lanes(*vectors[i], a.scalar_constants[i], second.scalar_constants[i]);
    for (int k = 0; k < 48; ++k) {
        set_lanes(pair.roots[k], a.roots[k], second.roots[k]);
        set_lanes(pair.inverse_roots[k], a.inverse_roots[k], second.inverse_roots[k]);
    }
}

}  // namespace km_VSTv2
