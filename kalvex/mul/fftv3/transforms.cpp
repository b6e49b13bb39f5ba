// The sub-transforms between the boundary passes. Every lane of a vector point
// belongs to its own sub-transform of f * 2^level points; all lanes take the
// same twiddles, so each twiddle is one broadcast.
//
// Forward: the radix-f step (f = 3, 5) by decimation in frequency, then
// radix-2 decimation in frequency on each power-of-two part, two stages per
// sweep over memory; the points come
// out in bit-reversed order within each part. Inverse: the exact mirror by
// decimation in time (conjugate twiddles), reading that order, so no
// reordering pass is needed and the pointwise square or product, which does
// not care about order, runs on each small block just before its butterflies.
#include "kalvex/mul/fftv3/fftv3.h"
#include "kalvex/mul/fftv3/vector.h"

namespace km_FFTv3 {

namespace {

using vec::vd;

constexpr km_u64 point_doubles = 2 * lanes;
// Blocks of up to 2^10 vector points (64 KB at four lanes) run their stages
// breadth-first; larger ones recurse, so the data of a block stays in cache
// (the pointwise square or product runs on such a block just before its
// stages).
constexpr int32_t breadth_first_level = 10;

enum class mode { plain, square, multiply };

struct cvec {
    vd re;
    vd im;
};

cvec load_point(const double* p) { return {vec::load(p), vec::load(p + lanes)}; }
void store_point(double* p, cvec x) {
    vec::store(p, x.re);
    vec::store(p + lanes, x.im);
}
cvec add(cvec a, cvec b) { return {vec::add(a.re, b.re), vec::add(a.im, b.im)}; }
cvec sub(cvec a, cvec b) { return {vec::sub(a.re, b.re), vec::sub(a.im, b.im)}; }
// a * (wr + i wi) and a * (wr - i wi), one fused multiply-add per part.
cvec mul(cvec a, vd wr, vd wi) {
    return {vec::fmsub(a.re, wr, vec::mul(a.im, wi)), vec::fmadd(a.re, wi, vec::mul(a.im, wr))};
}
cvec mul_conj(cvec a, vd wr, vd wi) {
    return {vec::fmadd(a.re, wr, vec::mul(a.im, wi)), vec::fmsub(a.im, wr, vec::mul(a.re, wi))};
}

// Twiddle j of the 2^level-th roots of unity from the shared root table.
struct pow2_twiddles {
    const double* roots;
    km_u64 stride;
    vd re(km_u64 j) const { return vec::set1(roots[2 * j * stride]); }
    vd im(km_u64 j) const { return vec::set1(roots[2 * j * stride + 1]); }
};

pow2_twiddles twiddles_of(const table_t& table, int32_t level) {
    return {table.pow2_roots, km_u64{1} << (table.pow2_level - level)};
}

// One radix-2 stage on a block of 2^level vector points (decimation in
// frequency), as the last stage of a pair when only one is left.
void forward_stage(const table_t& table, double* x, int32_t level) {
    const km_u64 half = km_u64{1} << (level - 1);
    const pow2_twiddles w = twiddles_of(table, level);
    double* hi = x + half * point_doubles;
    for (km_u64 p = 0; p < half; ++p) {
        const cvec a = load_point(x + p * point_doubles);
        const cvec b = load_point(hi + p * point_doubles);
        store_point(x + p * point_doubles, add(a, b));
        store_point(hi + p * point_doubles, mul(sub(a, b), w.re(p), w.im(p)));
    }
}

// Radix-2 stages level and level - 1 in one sweep over a block of 2^level
// vector points: the same operations as the two stages one after the other,
// with half the passes over memory.
void forward_stage_pair(const table_t& table, double* x, int32_t level) {
    const km_u64 q = km_u64{1} << (level - 2);
    const pow2_twiddles w = twiddles_of(table, level);
    const pow2_twiddles w2 = twiddles_of(table, level - 1);
    double* x1 = x + q * point_doubles;
    double* x2 = x1 + q * point_doubles;
    double* x3 = x2 + q * point_doubles;
    for (km_u64 p = 0; p < q; ++p) {
        const km_u64 o = p * point_doubles;
        const cvec a0 = load_point(x + o);
        const cvec a1 = load_point(x1 + o);
        const cvec a2 = load_point(x2 + o);
        const cvec a3 = load_point(x3 + o);
        const cvec b0 = add(a0, a2);
        const cvec b2 = mul(sub(a0, a2), w.re(p), w.im(p));
        const cvec b1 = add(a1, a3);
        const cvec b3 = mul(sub(a1, a3), w.re(p + q), w.im(p + q));
        const vd vr = w2.re(p);
        const vd vi = w2.im(p);
        store_point(x + o, add(b0, b1));
        store_point(x1 + o, mul(sub(b0, b1), vr, vi));
        store_point(x2 + o, add(b2, b3));
        store_point(x3 + o, mul(sub(b2, b3), vr, vi));
    }
}

void inverse_stage(const table_t& table, double* x, int32_t level) {
    const km_u64 half = km_u64{1} << (level - 1);
    const pow2_twiddles w = twiddles_of(table, level);
    double* hi = x + half * point_doubles;
    for (km_u64 p = 0; p < half; ++p) {
        const cvec a = load_point(x + p * point_doubles);
        const cvec b = mul_conj(load_point(hi + p * point_doubles), w.re(p), w.im(p));
        store_point(x + p * point_doubles, add(a, b));
        store_point(hi + p * point_doubles, sub(a, b));
    }
}

// Inverse stages level - 1 (on both halves) and level in one sweep.
void inverse_stage_pair(const table_t& table, double* x, int32_t level) {
    const km_u64 q = km_u64{1} << (level - 2);
    const pow2_twiddles w = twiddles_of(table, level);
    const pow2_twiddles w2 = twiddles_of(table, level - 1);
    double* x1 = x + q * point_doubles;
    double* x2 = x1 + q * point_doubles;
    double* x3 = x2 + q * point_doubles;
    for (km_u64 p = 0; p < q; ++p) {
        const km_u64 o = p * point_doubles;
        const vd vr = w2.re(p);
        const vd vi = w2.im(p);
        const cvec c0 = load_point(x + o);
        const cvec c1 = mul_conj(load_point(x1 + o), vr, vi);
        const cvec c2 = load_point(x2 + o);
        const cvec c3 = mul_conj(load_point(x3 + o), vr, vi);
        const cvec b0 = add(c0, c1);
        const cvec b1 = sub(c0, c1);
        const cvec b2 = mul_conj(add(c2, c3), w.re(p), w.im(p));
        const cvec b3 = mul_conj(sub(c2, c3), w.re(p + q), w.im(p + q));
        store_point(x + o, add(b0, b2));
        store_point(x2 + o, sub(b0, b2));
        store_point(x1 + o, add(b1, b3));
        store_point(x3 + o, sub(b1, b3));
    }
}

void forward_pow2(const table_t& table, double* x, int32_t level) {
    if (level <= breadth_first_level) {
        const km_u64 end = (km_u64{1} << level) * point_doubles;
        int32_t l = level;
        for (; l >= 2; l -= 2) {
            const km_u64 block = (km_u64{1} << l) * point_doubles;
            for (km_u64 b = 0; b < end; b += block) forward_stage_pair(table, x + b, l);
        }
        if (l == 1) {
            for (km_u64 b = 0; b < end; b += 2 * point_doubles) forward_stage(table, x + b, 1);
        }
        return;
    }
    forward_stage_pair(table, x, level);
    const km_u64 quarter = (km_u64{1} << (level - 2)) * point_doubles;
    for (km_u64 j = 0; j < 4; ++j) forward_pow2(table, x + j * quarter, level - 2);
}

void pointwise(double* x, const double* y, km_u64 count, mode how) {
    for (km_u64 p = 0; p < count; ++p) {
        const cvec a = load_point(x + p * point_doubles);
        if (how == mode::square) {
            // (re^2 - im^2) + i (2 re im); doubling is exact.
            store_point(x + p * point_doubles,
                        {vec::fmsub(a.re, a.re, vec::mul(a.im, a.im)), vec::mul(vec::add(a.re, a.re), a.im)});
        } else {
            const cvec b = load_point(y + p * point_doubles);
            store_point(x + p * point_doubles, mul(a, b.re, b.im));
        }
    }
}

void inverse_pow2(const table_t& table, double* x, const double* y, int32_t level, mode how) {
    if (level <= breadth_first_level) {
        const km_u64 end = (km_u64{1} << level) * point_doubles;
        // The block is in cache: the pointwise step is one more sweep over it.
        if (how != mode::plain) pointwise(x, y, km_u64{1} << level, how);
        int32_t l = 1;
        if (level % 2 == 1) {
            for (km_u64 b = 0; b < end; b += 2 * point_doubles) inverse_stage(table, x + b, 1);
            l = 2;
        }
        for (; l < level; l += 2) {
            const km_u64 block = (km_u64{1} << (l + 1)) * point_doubles;
            for (km_u64 b = 0; b < end; b += block) inverse_stage_pair(table, x + b, l + 1);
        }
        return;
    }
    const km_u64 quarter = (km_u64{1} << (level - 2)) * point_doubles;
    for (km_u64 j = 0; j < 4; ++j) {
        inverse_pow2(table, x + j * quarter, y == nullptr ? nullptr : y + j * quarter, level - 2, how);
    }
    inverse_stage_pair(table, x, level);
}

// cos and sin of 2 pi t / f for t < f, in the constants of the radix steps.
struct odd_roots_of_unity {
    double re[5];
    double im[5];
};
constexpr odd_roots_of_unity radix3 = {{1.0, -0.5, -0.5, 0, 0}, {0.0, 0.8660254037844386, -0.8660254037844386, 0, 0}};
constexpr odd_roots_of_unity radix5 = {
    {1.0, 0.30901699437494745, -0.8090169943749475, -0.8090169943749475, 0.30901699437494745},
    {0.0, 0.9510565162951535, 0.5877852522924731, -0.5877852522924731, -0.9510565162951535}};

// Sum_j a_j omega^(+-j m) for all m < f.
template <int f>
void small_dft(const cvec* a, cvec* out, const odd_roots_of_unity& roots, bool conjugate) {
    for (int m = 0; m < f; ++m) {
        cvec sum = a[0];
        for (int j = 1; j < f; ++j) {
            const int t = (j * m) % f;
            const vd wr = vec::set1(roots.re[t]);
            const vd wi = vec::set1(conjugate ? -roots.im[t] : roots.im[t]);
            sum = add(sum, mul(a[j], wr, wi));
        }
        out[m] = sum;
    }
}

template <int f>
void forward_odd(const table_t& table, double* x, int32_t level, const odd_roots_of_unity& roots) {
    const km_u64 part = km_u64{1} << level;
    const double* w = table.odd_roots[f];
    const km_u64 stride = km_u64{1} << (table.odd_level[f] - level);
    for (km_u64 p = 0; p < part; ++p) {
        cvec a[f];
        cvec y[f];
        for (int j = 0; j < f; ++j) a[j] = load_point(x + (j * part + p) * point_doubles);
        small_dft<f>(a, y, roots, false);
        store_point(x + p * point_doubles, y[0]);
        for (int m = 1; m < f; ++m) {
            const km_u64 index = p * static_cast<km_u64>(m) * stride;
            store_point(x + (m * part + p) * point_doubles,
                        mul(y[m], vec::set1(w[2 * index]), vec::set1(w[2 * index + 1])));
        }
    }
    for (int m = 0; m < f; ++m) forward_pow2(table, x + m * part * point_doubles, level);
}

template <int f>
void inverse_odd(const table_t& table, double* x, const double* y, int32_t level, mode how,
                 const odd_roots_of_unity& roots) {
    const km_u64 part = km_u64{1} << level;
    for (int m = 0; m < f; ++m) {
        const km_u64 offset = m * part * point_doubles;
        inverse_pow2(table, x + offset, y == nullptr ? nullptr : y + offset, level, how);
    }
    const double* w = table.odd_roots[f];
    const km_u64 stride = km_u64{1} << (table.odd_level[f] - level);
    for (km_u64 p = 0; p < part; ++p) {
        cvec b[f];
        cvec a[f];
        b[0] = load_point(x + p * point_doubles);
        for (int m = 1; m < f; ++m) {
            const km_u64 index = p * static_cast<km_u64>(m) * stride;
            b[m] = mul_conj(load_point(x + (m * part + p) * point_doubles), vec::set1(w[2 * index]),
                            vec::set1(w[2 * index + 1]));
        }
        small_dft<f>(b, a, roots, true);
        for (int j = 0; j < f; ++j) store_point(x + (j * part + p) * point_doubles, a[j]);
    }
}

void inverse(const table_t& table, int32_t family, double* T, const double* U, int32_t level, mode how) {
    switch (family) {
        case 1: inverse_pow2(table, T, U, level, how); break;
        case 3: inverse_odd<3>(table, T, U, level, how, radix3); break;
        case 5: inverse_odd<5>(table, T, U, level, how, radix5); break;
        default: break;  // no complete transform for other families
    }
}

}  // namespace

void forward_transform(const table_t& table, int32_t family, double* T, int32_t level) {
    switch (family) {
        case 1: forward_pow2(table, T, level); break;
        case 3: forward_odd<3>(table, T, level, radix3); break;
        case 5: forward_odd<5>(table, T, level, radix5); break;
        default: break;
    }
}

void inverse_transform(const table_t& table, int32_t family, double* T, int32_t level) {
    inverse(table, family, T, nullptr, level, mode::plain);
}

void inverse_sqr_transform(const table_t& table, int32_t family, double* T, int32_t level) {
    inverse(table, family, T, nullptr, level, mode::square);
}

void inverse_mul_transform(const table_t& table, int32_t family, double* T, const double* U, int32_t level) {
    inverse(table, family, T, U, level, mode::multiply);
}

}  // namespace km_FFTv3
