// Residue arithmetic of the version-1 Vector Transform on lane pairs, and the
// constants of one prime pair.
//
// The product takes the quotient q = A B / p from a floating product rounded
// to an integer, and the remainder R = A B - q p exactly modulo 2^50 from the
// low 25-bit parts only: |R| < 2^49 makes that enough, and p = Ph 2^25 + 1
// makes the low part of q p equal to q Ph 2^25 + q. Every step is one IEEE
// double operation in the order written; a fused multiply-add would change the
// roundings the masks rely on.
#include <algorithm>

#include "kalvex/mul/vst/v1/point.h"
#include "kalvex/mul/vst/v1/context.h"
#include "kalvex/runtime/base/exceptions.h"

namespace km_VST {

namespace {

// Under the default rounding mode ties go to the even integer, so 2.5 gives 2 and 3.5 gives 4.
vec2 round_pd(vec2 x) {
    return _mm_sub_pd(_mm_add_pd(x, k_round), k_round);
}

// The centred remainder of t modulo each lane's prime (scaled).
vec2 centre(const KernelData& pair, vec2 t) {
    // neg_recip carries 2^25 and t carries 2^-25, so their product is the plain -T / p, which
    // rounds to minus the quotient. For T = 3p that is -3, and adding -3 times the scaled modulus
    // leaves exactly zero; the comparisons below rely on this.
    return _mm_add_pd(t, _mm_mul_pd(round_pd(_mm_mul_pd(pair.neg_recip, t)), pair.modulus));
}

// The mask has one bit per lane. Either sign of zero counts as zero, and a NaN lane does not.
bool any_lane_zero(vec2 x) {
    return _mm_movemask_pd(_mm_cmpeq_pd(x, _mm_setzero_pd())) != 0;
}

bool all_lanes_zero(vec2 x) {
    return _mm_movemask_pd(_mm_cmpeq_pd(x, _mm_setzero_pd())) == 3;
}

[[noreturn]] void algorithm_error(const char* message) {
    throw km_exception(1, message);
}

// The product on any kernel data (the transform's own records included).
vec2 mul_mod_of(const KernelData& pair, vec2 a, vec2 b) {
    const vec2 neg_recip = pair.neg_recip;
    const vec2 modulus_high = pair.modulus_high;
    const vec2 f = _mm_add_pd(_mm_mul_pd(_mm_mul_pd(neg_recip, b), a), k_frac_bias);
    const vec2 ra = round_pd(a);
    const vec2 fa = _mm_sub_pd(a, ra);
    const vec2 rb = round_pd(b);
    const vec2 fb = _mm_sub_pd(b, rb);
    const vec2 t = _mm_sub_pd(_mm_and_pd(f, k_frac_mask), k_frac_base);
    // The cross products and t Ph are summed at weight 2^25 in residue units, and only their
    // fraction is kept. The product ra rb contributes multiples of 2^50 alone, which is why it is
    // never formed.
    vec2 s = _mm_add_pd(_mm_mul_pd(t, modulus_high),
                        _mm_add_pd(_mm_mul_pd(ra, fb), _mm_add_pd(_mm_mul_pd(rb, fa), k_frac_bias)));
    s = _mm_sub_pd(_mm_and_pd(s, k_frac_mask), k_frac_base);
    // Here f - k_frac_bias is the rounded quotient itself, already negated and scaled by 2^-25: it
    // supplies the +1 part of p = Ph 2^25 + 1.
    const vec2 v = _mm_add_pd(
        _mm_add_pd(_mm_mul_pd(_mm_add_pd(_mm_mul_pd(fa, fb), s), k_point_scale), _mm_sub_pd(f, k_frac_bias)), k_wrap_bias);
    return _mm_sub_pd(_mm_and_pd(v, k_wrap_mask), k_wrap_base);
}

// Matches mul_mod_of(pair, a, a) bit for bit with fewer multiplications, because the two cross
// products coincide. The shared one is added twice in the same association rather than doubled
// first, which keeps the roundings the same.
vec2 sqr_mod_of(const KernelData& pair, vec2 a) {
    const vec2 neg_recip = pair.neg_recip;
    const vec2 modulus_high = pair.modulus_high;
    const vec2 f = _mm_add_pd(_mm_mul_pd(_mm_mul_pd(neg_recip, a), a), k_frac_bias);
    const vec2 ra = round_pd(a);
    const vec2 fa = _mm_sub_pd(a, ra);
    const vec2 t = _mm_sub_pd(_mm_and_pd(f, k_frac_mask), k_frac_base);
    const vec2 middle = _mm_mul_pd(ra, fa);
    vec2 s = _mm_add_pd(_mm_mul_pd(t, modulus_high), _mm_add_pd(middle, _mm_add_pd(middle, k_frac_bias)));
    s = _mm_sub_pd(_mm_and_pd(s, k_frac_mask), k_frac_base);
    const vec2 v = _mm_add_pd(
        _mm_add_pd(_mm_mul_pd(_mm_add_pd(_mm_mul_pd(fa, fa), s), k_point_scale), _mm_sub_pd(f, k_frac_bias)), k_wrap_bias);
    return _mm_sub_pd(_mm_and_pd(v, k_wrap_mask), k_wrap_base);
}

}  // namespace

// Gives other sources, such as Context::scale_block, the product for a KernelData that need not be
// a PrimePair.
vec2 residue_mul(const KernelData& pair, vec2 a, vec2 b) {
    return mul_mod_of(pair, a, b);
}

vec2 PrimePair::mul_mod(vec2 a, vec2 b) const {
    return mul_mod_of(*this, a, b);
}

vec2 PrimePair::sqr_mod(vec2 a) const {
    return sqr_mod_of(*this, a);
}

// Compares residues rather than doubles, so R and R - p count as equal. This is not the negation
// of differs_in_any_lane: when one lane matches and the other does not, both return true.
bool PrimePair::equal_in_any_lane(vec2 a, vec2 b) const {
    return any_lane_zero(centre(*this, _mm_sub_pd(a, b)));
}

bool PrimePair::differs_in_any_lane(vec2 a, vec2 b) const {
    return !all_lanes_zero(centre(*this, _mm_sub_pd(a, b)));
}

// Left-to-right binary power. n must not be zero, since the leading-zero count is undefined there;
// callers substitute one themselves. For n = 13 (1101 in binary) r runs through b, b^2, b^3, b^6,
// b^12, b^13.
vec2 pow_f64x2(const KernelData& pair, std::uint64_t n, vec2 b) {
    // From the bit below the leading one down.
    int bit = 63 - __builtin_clzll(n);
    vec2 r = b;
    while (--bit >= 0) {
        r = sqr_mod_of(pair, r);
        if ((n >> bit) & 1) r = mul_mod_of(pair, r, b);
    }
    return r;
}

// The product is taken before the shift: 32 bytes are one forward and one inverse vec2, and each
// table has e 2^depth entries. For e = 3 and depth 2 that is 96 << 2 = 384 bytes. Depths below 1
// count as 1, as in build_power_tables.
std::uint64_t power_table_bytes(std::int32_t e, std::int32_t depth) {
    return static_cast<std::uint64_t>(e) * 32 << (depth < 1 ? 1 : depth);
}

// g must be at least 3, because roots[3] is read below. The modulus fields come first since every
// product after them uses modulus_high and neg_recip.
void PrimePair::init(std::int32_t e, std::int32_t g, vec2 primes, vec2 root, vec2 halving) {
    const vec2 one = k_one;
    odd_factor = e;
    max_depth = g;
    max_length = static_cast<std::int64_t>(e) << g;
    highest_row = 0;
    for (int i = 0; i < 64; ++i) {
        forward_rows[i] = nullptr;
        inverse_rows[i] = nullptr;
    }
    forward_table = nullptr;
    inverse_table = nullptr;

    modulus = _mm_mul_pd(one, primes);
    modulus_high = round_pd(modulus);
    // The division is the only rounding here; the four scaled reciprocals differ from it by exact
    // powers of two.
    const vec2 minus_inverse = _mm_div_pd(_mm_set1_pd(-1.0), primes);
    neg_recip = _mm_mul_pd(minus_inverse, k_point_scale);
    neg_recip_50 = _mm_mul_pd(neg_recip, k_point_scale);
    neg_recip_48 = _mm_mul_pd(minus_inverse, _mm_set1_pd(0x1p48));
    neg_recip_73 = _mm_mul_pd(neg_recip_48, k_point_scale);

    const std::uint64_t order = static_cast<std::uint64_t>(e) << g;
    roots[g] = _mm_mul_pd(root, one);
    // As root^order = 1, the power order - 1 is the inverse. Order 1 would ask for the power zero,
    // which pow_f64x2 cannot take.
    inverse_roots[g] = order - 1 == 0 ? one : pow_f64x2(*this, order - 1, roots[g]);
    // Each squaring halves the order, so roots[k] has order e 2^k, down to order e at k = 0.
    for (int k = g - 1; k >= 0; --k) {
        roots[k] = sqr_mod(roots[k + 1]);
        inverse_roots[k] = sqr_mod(inverse_roots[k + 1]);
    }
    for (int k = g; k >= 0; --k) {
        const vec2 w2 = mul_mod(roots[k], roots[k]);
        root_powers[k][0] = one;
        root_powers[k][1] = roots[k];
        root_powers[k][2] = w2;
        root_powers[k][3] = mul_mod(w2, roots[k]);
        const vec2 v2 = mul_mod(inverse_roots[k], inverse_roots[k]);
        inverse_root_powers[k][0] = one;
        inverse_root_powers[k][1] = inverse_roots[k];
        inverse_root_powers[k][2] = v2;
        inverse_root_powers[k][3] = mul_mod(v2, inverse_roots[k]);
    }

    const vec2 scaled_halving = _mm_mul_pd(halving, one);
    // With halving = 1/(2e) mod p, entry 0 is 1/e and half is 1/2, so entry j becomes 1/(e 2^j),
    // the inverse of a transform length.
    length_inverses[0] = mul_mod(_mm_mul_pd(_mm_set1_pd(2.0), one), scaled_halving);
    const vec2 half = mul_mod(_mm_mul_pd(_mm_set1_pd(static_cast<double>(e)), one), scaled_halving);
    for (int j = 1; j <= g; ++j) length_inverses[j] = mul_mod(length_inverses[j - 1], half);

    // roots[3] has order 8e, so its e-th power has order 8, and the square of that has order 4.
    const vec2 x = e == 0 ? one : pow_f64x2(*this, static_cast<std::uint64_t>(e), roots[3]);
    const vec2 y = e == 0 ? one : pow_f64x2(*this, static_cast<std::uint64_t>(e), inverse_roots[3]);
    const vec2 x2 = sqr_mod(x);
    const vec2 y2 = sqr_mod(y);
    root4_powers[0] = one;
    root4_powers[1] = x2;
    root4_inv_powers[0] = one;
    root4_inv_powers[1] = y2;
    root8_powers[0] = one;
    root8_powers[1] = x;
    root8_powers[2] = x2;
    root8_powers[3] = mul_mod(x, x2);
    root8_inv_powers[0] = one;
    root8_inv_powers[1] = y;
    root8_inv_powers[2] = y2;
    root8_inv_powers[3] = mul_mod(y, y2);

    self_check();
}

// Both primes must pass: the expected equalities fail if either lane differs, and the last test
// fails if either lane equals one.
void PrimePair::self_check() const {
    const vec2 one = k_one;
    const vec2 b = odd_factor == 0 ? one : pow_f64x2(*this, static_cast<std::uint64_t>(odd_factor), roots[0]);
    const vec2 c = odd_factor == 0 ? one : pow_f64x2(*this, static_cast<std::uint64_t>(odd_factor), inverse_roots[0]);
    if (differs_in_any_lane(b, one) || differs_in_any_lane(c, one)) algorithm_error("VST Algorithm : Error 1");
    if (differs_in_any_lane(mul_mod(roots[max_depth], inverse_roots[max_depth]), one))
        algorithm_error("VST Algorithm : Error 2");
    if (equal_in_any_lane(roots[1], one) || equal_in_any_lane(inverse_roots[1], one))
        algorithm_error("VST Algorithm : Error 3");
}

// Needs vec2-aligned memory of power_table_bytes size for the same depth. The rows point into it,
// so it must outlive their use. Call after init, which supplies the roots and clears the row
// pointers.
void PrimePair::build_power_tables(void* memory, std::int32_t requested_depth) {
    const std::int32_t depth = std::min(max_depth, std::max(requested_depth, 1));
    highest_row = depth;
    const std::uint64_t e = static_cast<std::uint64_t>(odd_factor);
    vec2* forward = static_cast<vec2*>(memory);
    vec2* inverse = forward + (e << depth);
    forward_table = forward;
    inverse_table = inverse;
    const auto fill = [this](vec2* row, std::uint64_t count, vec2 w) {
        row[0] = k_one;
        // With e = 1 row 0 has a single entry, and row[1] would lie outside it.
        if (count > 1) row[1] = w;
        for (std::uint64_t i = 2; i < count; ++i) row[i] = mul_mod(row[i - 1], w);
    };
    fill(forward, e, roots[0]);
    fill(inverse, e, inverse_roots[0]);
    forward_rows[0] = forward;
    inverse_rows[0] = inverse;
    // Row j starts where the rows before it end and is as long as all of them together. For e = 3
    // the rows cover entries 0-2, 3-5 and 6-11. It holds the first half of the powers of roots[j].
    for (std::int32_t j = 1; j <= depth; ++j) {
        const std::uint64_t offset = e << (j - 1);
        fill(forward + offset, offset, roots[j]);
        fill(inverse + offset, offset, inverse_roots[j]);
        forward_rows[j] = forward + offset;
        inverse_rows[j] = inverse + offset;
    }
}

}  // namespace km_VST
