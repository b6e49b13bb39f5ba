// The inverse transform: a decimation in time with negative exponents, depth
// first. Its twiddles depend only on the position inside a sub-transform, so
// one recursion serves every level; it reads the forward transform's
// bit-reversed order and leaves natural order. The pointwise square or
// product runs in the leaves, on points already in registers, so that it
// costs no pass over the buffer of its own.
#include "kalvex/mul/fftv3/complex_vector.h"
#include "kalvex/mul/fftv3/radix_primitives.h"

namespace km_FFTv3 {

using namespace vec;

namespace {

enum class mode { plain, square, multiply };

constexpr double sqrt_half = 0.7071067811865476;
constexpr double cos_pi_8 = 0.9238795325112867;
constexpr double sin_pi_8 = 0.3826834323650898;

template <int Count, mode How>
void load_leaf(cvec* x, const double* T, const double* T2) {
    for (int i = 0; i < Count; ++i) {
        const cvec p = load_point(T + i * point_doubles);
        if constexpr (How == mode::plain) {
            x[i] = p;
        } else if constexpr (How == mode::square) {
            x[i] = square(p);
        } else {
            x[i] = mul(p, load_point(T2 + i * point_doubles));
        }
    }
}

template <int Count>
void store_leaf(double* T, const cvec* x) {
    for (int i = 0; i < Count; ++i) store_point(T + i * point_doubles, x[i]);
}

// 8 points: the 4-point inverse of each half, then the halves combined with
// e^{-2 pi i k / 8}, k = 0 to 3.
template <mode How>
void leaf8(double* T, const double* T2) {
    cvec x[8];
    load_leaf<8, How>(x, T, T2);
    inverse4(x[0], x[1], x[2], x[3]);
    inverse4(x[4], x[5], x[6], x[7]);
    const vd h = set1(sqrt_half);
    const cvec factor[4] = {{set1(1.0), set1(0.0)}, {h, negate(h)}, {set1(0.0), set1(-1.0)}, {negate(h), negate(h)}};
    // Factors 1 and -i are exact: sums and rotations.
    const cvec t0 = x[4];
    x[4] = sub(x[0], t0);
    x[0] = add(x[0], t0);
    const cvec t2 = times_minus_i(x[6]);
    x[6] = sub(x[2], t2);
    x[2] = add(x[2], t2);
    for (int k = 1; k < 4; k += 2) {
        const cvec sum = add_mul(x[k], factor[k], x[k + 4]);
        x[k + 4] = twice_minus(x[k], sum);
        x[k] = sum;
    }
    store_leaf<8>(T, x);
}

// 16 points: the 4-point inverse of each group of four, then one radix-4
// combining step across the groups with e^{-2 pi i j q / 16}.
template <mode How>
void leaf16(double* T, const double* T2) {
    cvec x[16];
    load_leaf<16, How>(x, T, T2);
    for (int g = 0; g < 16; g += 4) inverse4(x[g], x[g + 1], x[g + 2], x[g + 3]);
    const vd one = set1(1.0);
    const vd zero = set1(0.0);
    const vd h = set1(sqrt_half);
    const vd c = set1(cos_pi_8);
    const vd s = set1(sin_pi_8);
    // u_k = e^{-2 pi i k / 8}, v_k = e^{-2 pi i k / 16}.
    const cvec u[4] = {{one, zero}, {h, negate(h)}, {zero, negate(one)}, {negate(h), negate(h)}};
    const cvec v[4] = {{one, zero}, {c, negate(s)}, {h, negate(h)}, {s, negate(c)}};
    for (int k = 0; k < 4; ++k) {
        inverse_butterfly(x[k], x[k + 4], x[k + 8], x[k + 12], u[k], v[k], times_minus_i(v[k]));
    }
    store_leaf<16>(T, x);
}

template <mode How>
void inverse_pow2(const double* tw, double* T, const double* T2, uint32_t d) {
    if (d == 3) return leaf8<How>(T, T2);
    if (d == 4) return leaf16<How>(T, T2);
    const km_u64 quarter = (km_u64{1} << (d - 2)) * point_doubles;
    for (km_u64 j = 0; j < 4; ++j) {
        inverse_pow2<How>(tw, T + j * quarter, How == mode::multiply ? T2 + j * quarter : nullptr, d - 2);
    }
    radix4_inverse_pass(tw, T, d);
}

template <mode How>
void inverse_parts(const double* tw, double* T, const double* T2, km_u64 parts, uint32_t a) {
    const km_u64 part = (km_u64{1} << a) * point_doubles;
    for (km_u64 t = 0; t < parts; ++t) {
        inverse_pow2<How>(tw, T + t * part, How == mode::multiply ? T2 + t * part : nullptr, a);
    }
}

}  // namespace

void inverse_cyclic_leaf8(double* T) { leaf8<mode::plain>(T, nullptr); }
void inverse_cyclic_sqr_leaf8(double* T) { leaf8<mode::square>(T, nullptr); }
void inverse_cyclic_mul_leaf8(double* T, const double* T2) { leaf8<mode::multiply>(T, T2); }
void inverse_cyclic_leaf16(double* T) { leaf16<mode::plain>(T, nullptr); }
void inverse_cyclic_sqr_leaf16(double* T) { leaf16<mode::square>(T, nullptr); }
void inverse_cyclic_mul_leaf16(double* T, const double* T2) { leaf16<mode::multiply>(T, T2); }

void inverse_cyclic(const double* tw, double* T, uint32_t d) { inverse_pow2<mode::plain>(tw, T, nullptr, d); }
void inverse_cyclic_sqr(const double* tw, double* T, uint32_t d) { inverse_pow2<mode::square>(tw, T, nullptr, d); }
void inverse_cyclic_mul(const double* tw, double* T, const double* T2, uint32_t d) {
    inverse_pow2<mode::multiply>(tw, T, T2, d);
}

void inverse_radix3(const double* tw, const double* t3, double* T, uint32_t a) {
    inverse_parts<mode::plain>(tw, T, nullptr, 3, a);
    radix3_inverse_pass(t3, T, a);
}
void inverse_radix3_sqr(const double* tw, const double* t3, double* T, uint32_t a) {
    inverse_parts<mode::square>(tw, T, nullptr, 3, a);
    radix3_inverse_pass(t3, T, a);
}
void inverse_radix3_mul(const double* tw, const double* t3, double* T, const double* T2, uint32_t a) {
    inverse_parts<mode::multiply>(tw, T, T2, 3, a);
    radix3_inverse_pass(t3, T, a);
}

void inverse_radix5(const double* tw, const double* t5, double* T, uint32_t a) {
    inverse_parts<mode::plain>(tw, T, nullptr, 5, a);
    radix5_inverse_pass(t5, T, a);
}
void inverse_radix5_sqr(const double* tw, const double* t5, double* T, uint32_t a) {
    inverse_parts<mode::square>(tw, T, nullptr, 5, a);
    radix5_inverse_pass(t5, T, a);
}
void inverse_radix5_mul(const double* tw, const double* t5, double* T, const double* T2, uint32_t a) {
    inverse_parts<mode::multiply>(tw, T, T2, 5, a);
    radix5_inverse_pass(t5, T, a);
}

namespace {

template <mode How>
void inverse_of_family(const table_t& table, int32_t family, double* T, const double* U, int32_t level) {
    const auto a = static_cast<uint32_t>(level);
    switch (family) {
        case 1: inverse_pow2<How>(table.pow2, T, U, a); break;
        case 3:
            inverse_parts<How>(table.pow2, T, U, 3, a);
            radix3_inverse_pass(table.radix3, T, a);
            break;
        case 5:
            inverse_parts<How>(table.pow2, T, U, 5, a);
            radix5_inverse_pass(table.radix5, T, a);
            break;
        default: break;  // no complete transform for other families
    }
}

}  // namespace

void inverse_transform(const table_t& table, int32_t family, double* T, int32_t level) {
    inverse_of_family<mode::plain>(table, family, T, nullptr, level);
}

void inverse_sqr_transform(const table_t& table, int32_t family, double* T, int32_t level) {
    inverse_of_family<mode::square>(table, family, T, nullptr, level);
}

void inverse_mul_transform(const table_t& table, int32_t family, double* T, const double* U, int32_t level) {
    inverse_of_family<mode::multiply>(table, family, T, U, level);
}

}  // namespace km_FFTv3
