/*
 * Computes butterfly passes of the FFT in place on arrays of points, each point_doubles doubles
 * long. The radix-3 and radix-5 forward passes combine points at equal offsets in equal parts and
 * then apply twiddle factors; their inverses cancel the twiddles first and then run the conjugate
 * butterfly. These passes do not divide, so a forward and inverse pair scales the data by the
 * radix. Roots come from table rows that cover a quarter circle, and positions beyond it are
 * reached with a factor of i. The four-point functions work on short blocks, some joining the
 * pointwise product to the inverse.
 */
#include "kalvex/mul/fftv3/radix_primitives.h"

#include "kalvex/mul/fftv3/complex_vector.h"

namespace km_FFTv3 {

using namespace vec;

namespace {

// Real and imaginary parts of e^{2 pi i / 3}, e^{2 pi i / 5} and e^{4 pi i / 5}. The remaining
// cube and fifth roots other than 1 are their conjugates, so the passes compute one output of each
// conjugate pair and derive the other from it.
constexpr double minus_half = -0.5;
constexpr double sqrt3_half = 0.8660254037844386;
constexpr double cos_2pi_5 = 0.30901699437494745;
constexpr double sin_2pi_5 = 0.9510565162951535;
constexpr double cos_4pi_5 = -0.8090169943749475;
constexpr double sin_4pi_5 = 0.5877852522924731;

// Row r of a family table of family f starts at entry f 2^(r-2).
const double* family_row(const double* table, km_u64 family, uint32_t row) {
    // An entry is a complex number, hence the factor 2. Rows lie back to back: in family 3, row 4
    // holds entries 12 to 23 and starts at double 24. row must be at least 2, or the shift count
    // would wrap.
    return table + 2 * (family << (row - 2));
}

// A row covers a quarter circle: entry b, or i times entry b - quarter for
// the last quarter of the positions. The caller splits its loop at `quarter`
// so that neither half tests the index.
template <typename Body>
void over_quarter_circle(km_u64 count, km_u64 quarter, const double* row, Body body) {
    // In the radix-3 passes with count 16 the quarter is 12: positions 0 to 11 read their own
    // entry, and 12 to 15 read entries 0 to 3 times i.
    for (km_u64 b = 0; b < quarter; ++b) body(b, broadcast(row + 2 * b));
    for (km_u64 b = quarter; b < count; ++b) body(b, times_i(broadcast(row + 2 * (b - quarter))));
}

void load4(const double* x, cvec& a, cvec& b, cvec& c, cvec& d) {
    a = load_point(x);
    b = load_point(x + point_doubles);
    c = load_point(x + 2 * point_doubles);
    d = load_point(x + 3 * point_doubles);
}

void store4(double* x, cvec a, cvec b, cvec c, cvec d) {
    store_point(x, a);
    store_point(x + point_doubles, b);
    store_point(x + 2 * point_doubles, c);
    store_point(x + 3 * point_doubles, d);
}

}  // namespace

// The whole block of 2^level points shares one pair of twiddles, so they are broadcast once,
// together with i times the second. level must be at least 2; at level 5 a butterfly takes points
// 8 apart, such as 0, 8, 16 and 24.
void radix4_twisted_pass(double* data, uint32_t level, twiddle w1, twiddle w2) {
    const km_u64 quarter = km_u64{1} << (level - 2);
    const cvec first = broadcast(w1);
    const cvec second = broadcast(w2);
    const cvec second_i = times_i(second);
    double* x0 = data;
    double* x1 = x0 + quarter * point_doubles;
    double* x2 = x1 + quarter * point_doubles;
    double* x3 = x2 + quarter * point_doubles;
    // o counts doubles, not points, so one offset serves all four legs.
    for (km_u64 o = 0; o < quarter * point_doubles; o += point_doubles) {
        cvec a = load_point(x0 + o);
        cvec b = load_point(x1 + o);
        cvec c = load_point(x2 + o);
        cvec d = load_point(x3 + o);
        twisted_butterfly(a, b, c, d, first, second, second_i);
        store_point(x0 + o, a);
        store_point(x1 + o, b);
        store_point(x2 + o, c);
        store_point(x3 + o, d);
    }
}

// The quarters come as separate pointers and need not be adjacent; each holds 2^(level-2) points.
// level must be at least 3, so that the row number level - 1 is valid and half is not zero, which
// would send k = 0 down the wrong branch.
void radix4_inverse_pass_split(const double* tw, double* q0, double* q1, double* q2, double* q3, uint32_t level) {
    const km_u64 quarter = km_u64{1} << (level - 2);
    const double* first_row = family_row(tw, 1, level - 1);
    const double* second_row = family_row(tw, 1, level);
    auto body = [&](km_u64 k, cvec u) {
        // The row for level has an entry for every k below quarter, so v = e^{-2 pi i k / 2^level}
        // needs no wrap. Its square u comes from a row half as long and does.
        const cvec v = conj(broadcast(second_row + 2 * k));
        const km_u64 o = k * point_doubles;
        cvec a = load_point(q0 + o);
        cvec b = load_point(q1 + o);
        cvec c = load_point(q2 + o);
        cvec d = load_point(q3 + o);
        inverse_butterfly(a, b, c, d, u, v, times_minus_i(v));
        store_point(q0 + o, a);
        store_point(q1 + o, b);
        store_point(q2 + o, c);
        store_point(q3 + o, d);
    };
    // e^{-2 pi i k / 2^(level-1)}: the conjugate of the row's entry k, and past
    // the quarter circle -i times the conjugate of entry k - quarter / 2.
    const km_u64 half = quarter / 2;
    // At level 5 quarter is 8 and half is 4, so k = 6 takes -i times the conjugate of entry 2,
    // which equals e^{-2 pi i 6 / 16}.
    for (km_u64 k = 0; k < half; ++k) body(k, conj(broadcast(first_row + 2 * k)));
    for (km_u64 k = half; k < quarter; ++k) body(k, times_minus_i(conj(broadcast(first_row + 2 * (k - half)))));
}

void radix4_inverse_pass(const double* tw, double* data, uint32_t level) {
    // quarter is measured in doubles here, while the split version counts points.
    const km_u64 quarter = (km_u64{1} << (level - 2)) * point_doubles;
    radix4_inverse_pass_split(tw, data, data + quarter, data + 2 * quarter, data + 3 * quarter, level);
}

// Each triple a, p, q gives the sum a + p + q and the outputs r + i (sqrt(3)/2) (p - q) and r - i
// (sqrt(3)/2) (p - q), with r = a - (p + q) / 2. At offset 0 the inputs 1, 2, 3 give 6, -1.5 -
// 0.866i and -1.5 + 0.866i. M must be at least 2, so that 3 * 2^M / 4 is whole.
void radix3_forward_pass(const double* radix3_table, double* data, uint32_t M) {
    const km_u64 part = km_u64{1} << M;
    double* x0 = data;
    double* x1 = x0 + part * point_doubles;
    double* x2 = x1 + part * point_doubles;
    const vd half = set1(minus_half);
    const vd s3 = set1(sqrt3_half);
    over_quarter_circle(part, 3 * part / 4, family_row(radix3_table, 3, M), [&](km_u64 b, cvec w) {
        const km_u64 o = b * point_doubles;
        const cvec a = load_point(x0 + o);
        const cvec p = load_point(x1 + o);
        const cvec q = load_point(x2 + o);
        const cvec s = add(p, q);
        store_point(x0 + o, add(a, s));
        const cvec r = {fmadd(half, s.re, a.re), fmadd(half, s.im, a.im)};
        // r + i (sqrt(3)/2) (p - q), the product taken from p and q apart.
        const cvec y1 = {fmadd(s3, q.im, fnmadd(s3, p.im, r.re)), fnmadd(s3, q.re, fmadd(s3, p.re, r.im))};
        // y1 and y2 lie at equal distances on either side of r, so 2r - y1 gives y2 without
        // forming the sqrt(3)/2 products again.
        const cvec y2 = twice_minus(r, y1);
        store_point(x1 + o, mul(y1, w));
        // The third part takes the conjugate of w rather than its square, so one table entry
        // serves both outputs. The inverse pass relies on this pairing.
        store_point(x2 + o, mul(y2, conj(w)));
    });
}

// conj(w) cancels the forward twiddle of the second part and w that of the third; the butterfly
// then runs with the sign of i reversed. The values 6, -1.5 - 0.866i and -1.5 + 0.866i at offset 0
// come back as 3, 6 and 9, three times the inputs 1, 2 and 3.
void radix3_inverse_pass(const double* radix3_table, double* data, uint32_t M) {
    const km_u64 part = km_u64{1} << M;
    double* x0 = data;
    double* x1 = x0 + part * point_doubles;
    double* x2 = x1 + part * point_doubles;
    const vd half = set1(minus_half);
    const vd s3 = set1(sqrt3_half);
    over_quarter_circle(part, 3 * part / 4, family_row(radix3_table, 3, M), [&](km_u64 b, cvec w) {
        const km_u64 o = b * point_doubles;
        const cvec a = load_point(x0 + o);
        const cvec z1 = mul(load_point(x1 + o), conj(w));
        const cvec z2 = mul(load_point(x2 + o), w);
        const cvec s = add(z1, z2);
        const cvec d = sub(z1, z2);
        store_point(x0 + o, add(a, s));
        const cvec r = {fmadd(half, s.re, a.re), fmadd(half, s.im, a.im)};
        // r - i (sqrt(3)/2) d
        const cvec y1 = {fmadd(s3, d.im, r.re), fnmadd(s3, d.re, r.im)};
        store_point(x1 + o, y1);
        store_point(x2 + o, twice_minus(r, y1));
    });
}

namespace {

struct five_parts {
    double* x[5];
};

five_parts parts_of(double* data, km_u64 part) {
    five_parts p{};
    for (km_u64 t = 0; t < 5; ++t) p.x[t] = data + t * part * point_doubles;
    return p;
}

// w = e^{2 pi i b / (5P)} comes from row M (5P/4 entries, all read directly);
// w^2 from row M - 1, whose quarter circle ends at 5P/8.
template <typename Body>
void over_radix5_twiddles(const double* radix5_table, uint32_t M, Body body) {
    const km_u64 part = km_u64{1} << M;
    const double* w_row = family_row(radix5_table, 5, M);
    const double* v_row = family_row(radix5_table, 5, M - 1);
    // M must be at least 3, for row M - 1 to be valid and 5P/8 to be whole. With M = 3 there are 8
    // positions and the split is at 5, so b = 7 reads entry 2 of the second row and multiplies it
    // by i.
    const km_u64 split = 5 * part / 8;
    for (km_u64 b = 0; b < split; ++b) body(b, broadcast(w_row + 2 * b), broadcast(v_row + 2 * b));
    for (km_u64 b = split; b < part; ++b) {
        body(b, broadcast(w_row + 2 * b), times_i(broadcast(v_row + 2 * (b - split))));
    }
}

}  // namespace

// The inputs are folded into sums t1, t2 and differences d1, d2 of the pairs (1, 4) and (2, 3).
// The sums give ra and rb, which both outputs of a conjugate pair share; the differences give ia
// and ib, which enter the two outputs with opposite signs.
void radix5_forward_pass(const double* radix5_table, double* data, uint32_t M) {
    const five_parts p = parts_of(data, km_u64{1} << M);
    const vd c1 = set1(cos_2pi_5);
    const vd s1 = set1(sin_2pi_5);
    const vd c2 = set1(cos_4pi_5);
    const vd s2 = set1(sin_4pi_5);
    over_radix5_twiddles(radix5_table, M, [&](km_u64 b, cvec w, cvec v) {
        const km_u64 o = b * point_doubles;
        const cvec x0 = load_point(p.x[0] + o);
        const cvec x1 = load_point(p.x[1] + o);
        const cvec x2 = load_point(p.x[2] + o);
        const cvec x3 = load_point(p.x[3] + o);
        const cvec x4 = load_point(p.x[4] + o);
        const cvec t1 = add(x1, x4);
        const cvec t2 = add(x2, x3);
        const cvec d1 = sub(x1, x4);
        const cvec d2 = sub(x2, x3);
        store_point(p.x[0] + o, add(add(x0, t1), t2));
        const cvec ra = {fmadd(c2, t2.re, fmadd(c1, t1.re, x0.re)), fmadd(c2, t2.im, fmadd(c1, t1.im, x0.im))};
        // Doubling the angle 4 pi / 5 gives 8 pi / 5, whose cosine equals that of 2 pi / 5 and
        // whose sine is its negative. That is why rb swaps c1 and c2, and why ib subtracts its s1
        // term.
        const cvec rb = {fmadd(c1, t2.re, fmadd(c2, t1.re, x0.re)), fmadd(c1, t2.im, fmadd(c2, t1.im, x0.im))};
        const cvec ia = {fmadd(s2, d2.re, vec::mul(s1, d1.re)), fmadd(s2, d2.im, vec::mul(s1, d1.im))};
        const cvec ib = {fnmadd(s1, d2.re, vec::mul(s2, d1.re)), fnmadd(s1, d2.im, vec::mul(s2, d1.im))};
        const cvec y1 = add(ra, times_i(ia));
        const cvec y2 = add(rb, times_i(ib));
        store_point(p.x[1] + o, mul(y1, w));
        store_point(p.x[2] + o, mul(y2, v));
        // Outputs 3 and 4 mirror 2 and 1, so their twiddles are the conjugates of v and w, and no
        // table row for the third or fourth power is needed.
        store_point(p.x[3] + o, mul(twice_minus(rb, y2), conj(v)));
        store_point(p.x[4] + o, mul(twice_minus(ra, y1), conj(w)));
    });
}

// The factors conj(w), conj(v), v, w cancel the forward twiddles of parts 1 to 4 in that order, so
// a change in either pass must be matched in the other. After that j1 and j2 enter with -i, and
// the outputs are formed as the mirror pairs 1, 4 and 2, 3. All five points of an offset are
// loaded before the first store, which makes working in place possible.
void radix5_inverse_pass(const double* radix5_table, double* data, uint32_t M) {
    const five_parts p = parts_of(data, km_u64{1} << M);
    const vd c1 = set1(cos_2pi_5);
    const vd s1 = set1(sin_2pi_5);
    const vd c2 = set1(cos_4pi_5);
    const vd s2 = set1(sin_4pi_5);
    over_radix5_twiddles(radix5_table, M, [&](km_u64 b, cvec w, cvec v) {
        const km_u64 o = b * point_doubles;
        const cvec x0 = load_point(p.x[0] + o);
        const cvec z1 = mul(load_point(p.x[1] + o), conj(w));
        const cvec z2 = mul(load_point(p.x[2] + o), conj(v));
        const cvec z3 = mul(load_point(p.x[3] + o), v);
        const cvec z4 = mul(load_point(p.x[4] + o), w);
        const cvec a1 = add(z1, z4);
        const cvec b1 = sub(z1, z4);
        const cvec a2 = add(z2, z3);
        const cvec b2 = sub(z2, z3);
        store_point(p.x[0] + o, add(add(x0, a1), a2));
        const cvec r1 = {fmadd(c2, a2.re, fmadd(c1, a1.re, x0.re)), fmadd(c2, a2.im, fmadd(c1, a1.im, x0.im))};
        const cvec r2 = {fmadd(c1, a2.re, fmadd(c2, a1.re, x0.re)), fmadd(c1, a2.im, fmadd(c2, a1.im, x0.im))};
        const cvec j1 = {fmadd(s2, b2.re, vec::mul(s1, b1.re)), fmadd(s2, b2.im, vec::mul(s1, b1.im))};
        const cvec j2 = {fnmadd(s1, b2.re, vec::mul(s2, b1.re)), fnmadd(s1, b2.im, vec::mul(s2, b1.im))};
        const cvec y1 = add(r1, times_minus_i(j1));
        const cvec y2 = add(r2, times_minus_i(j2));
        store_point(p.x[1] + o, y1);
        store_point(p.x[4] + o, twice_minus(r1, y1));
        store_point(p.x[2] + o, y2);
        store_point(p.x[3] + o, twice_minus(r2, y2));
    });
}

void cyclic4(double* x) {
    cvec a, b, c, d;
    load4(x, a, b, c, d);
    cyclic_butterfly(a, b, c, d);
    store4(x, a, b, c, d);
}

void negacyclic4(double* x) {
    cvec a, b, c, d;
    load4(x, a, b, c, d);
    negacyclic_butterfly(a, b, c, d);
    store4(x, a, b, c, d);
}

// The parity of j is not tested here but left to twisted4, so twisted4_odd can forward to this
// function unchanged.
void twisted4_even(const double* root, double* x, km_u64 j) {
    cvec a, b, c, d;
    load4(x, a, b, c, d);
    twisted4(root, a, b, c, d, j);
    store4(x, a, b, c, d);
}

// The parity of j picks the splitting root (i T[j/2] when odd) in twisted4.
void twisted4_odd(const double* root, double* x, km_u64 j) { twisted4_even(root, x, j); }

void inverse_cyclic4(double* x) {
    cvec a, b, c, d;
    load4(x, a, b, c, d);
    inverse4(a, b, c, d);
    store4(x, a, b, c, d);
}

// The four transform values are squared while still in registers and go straight into the inverse,
// which saves a separate squaring pass with its own loads and stores.
void inverse_cyclic4_sqr(double* x) {
    cvec a, b, c, d;
    load4(x, a, b, c, d);
    a = square(a);
    b = square(b);
    c = square(c);
    d = square(d);
    inverse4(a, b, c, d);
    store4(x, a, b, c, d);
}

// The product replaces x, while y is only read. All eight points are loaded before the first
// store, so y may point to the same four points as x.
void inverse_cyclic4_mul(double* x, const double* y) {
    cvec a, b, c, d;
    cvec e, f, g, h;
    load4(x, a, b, c, d);
    load4(y, e, f, g, h);
    a = mul(a, e);
    b = mul(b, f);
    c = mul(c, g);
    d = mul(d, h);
    inverse4(a, b, c, d);
    store4(x, a, b, c, d);
}

}  // namespace km_FFTv3
