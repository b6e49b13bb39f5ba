// Lane-wise complex arithmetic on vector points, and the butterflies that the
// radix primitives, the drivers and the leaves share. Every butterfly is
// written with explicit fused multiply-adds and takes the second output of a
// sum/difference pair as 2 * (common term) - (first output), so both builds
// round every lane alike and the leaves give the values the step loops give.
#pragma once

#include "kalvex/mul/fftv3/fftv3.h"
#include "kalvex/mul/fftv3/vector.h"

namespace km_FFTv3::vec {

// Doubles of one vector point: `lanes` real parts, then `lanes` imaginary parts.
inline constexpr km_u64 point_doubles = 2 * lanes;

struct cvec {
    vd re;
    vd im;
};

inline cvec load_point(const double* p) { return {load(p), load(p + lanes)}; }
inline void store_point(double* p, cvec x) {
    store(p, x.re);
    store(p + lanes, x.im);
}
// A table entry (cosine, sine) in every lane.
inline cvec broadcast(const double* entry) { return {set1(entry[0]), set1(entry[1])}; }
inline cvec broadcast(twiddle w) { return {set1(w.re), set1(w.im)}; }

inline cvec add(cvec a, cvec b) { return {vec::add(a.re, b.re), vec::add(a.im, b.im)}; }
inline cvec sub(cvec a, cvec b) { return {vec::sub(a.re, b.re), vec::sub(a.im, b.im)}; }
// Rotations by +-i and conjugation move and negate parts; they never round.
inline cvec times_i(cvec a) { return {negate(a.im), a.re}; }
inline cvec times_minus_i(cvec a) { return {a.im, negate(a.re)}; }
inline cvec conj(cvec a) { return {a.re, negate(a.im)}; }

// a + w * b, two fused multiply-adds per part.
inline cvec add_mul(cvec a, cvec w, cvec b) {
    return {fmadd(b.re, w.re, fnmadd(b.im, w.im, a.re)), fmadd(b.re, w.im, fmadd(b.im, w.re, a.im))};
}
// 2 * a - s: the difference partner of the sum s = a + t, one rounding.
inline cvec twice_minus(cvec a, cvec s) {
    const vd two = set1(2.0);
    return {fmsub(two, a.re, s.re), fmsub(two, a.im, s.im)};
}
// a * w, one fused multiply-add per part.
inline cvec mul(cvec a, cvec w) {
    return {fmsub(a.re, w.re, vec::mul(a.im, w.im)), fmadd(a.re, w.im, vec::mul(a.im, w.re))};
}
// (re^2 - im^2) + i (2 re im); doubling is exact.
inline cvec square(cvec a) { return {fmsub(a.re, a.re, vec::mul(a.im, a.im)), vec::mul(vec::add(a.re, a.re), a.im)}; }

// Forward radix-2 step of the splitting rule: (a + s b, a - s b).
inline void split2(cvec& a, cvec& b, cvec s) {
    const cvec sum = add_mul(a, s, b);
    b = twice_minus(a, sum);
    a = sum;
}

// The twisted radix-4 step: first stage (distance 2) by w1, second stage by
// w2 and, on the second half, i * w2 (iw2 passed in, so that a loop forms it
// once).
inline void twisted_butterfly(cvec& a, cvec& b, cvec& c, cvec& d, cvec w1, cvec w2, cvec iw2) {
    const cvec e = add_mul(a, w1, c);
    const cvec f = twice_minus(a, e);
    const cvec g = add_mul(b, w1, d);
    const cvec h = twice_minus(b, g);
    a = add_mul(e, w2, g);
    b = twice_minus(e, a);
    c = add_mul(f, iw2, h);
    d = twice_minus(f, c);
}

// Splitting roots 1, 1 and i: sums and differences only.
inline void cyclic_butterfly(cvec& a, cvec& b, cvec& c, cvec& d) {
    const cvec s = add(a, c);
    const cvec u = sub(a, c);
    const cvec p = add(b, d);
    const cvec v = sub(b, d);
    a = add(s, p);
    b = sub(s, p);
    c = add(u, times_i(v));
    d = sub(u, times_i(v));
}

// Splitting roots i, e^{i pi/4} and e^{3i pi/4}; the products need sqrt(1/2) alone.
inline void negacyclic_butterfly(cvec& a, cvec& b, cvec& c, cvec& d) {
    const vd half_root = set1(0.7071067811865476);
    const cvec p = add(a, times_i(c));
    const cvec q = sub(a, times_i(c));
    const cvec r = add(b, times_i(d));
    const cvec w = sub(b, times_i(d));
    const cvec e1r = {vec::mul(half_root, vec::sub(r.re, r.im)), vec::mul(half_root, vec::add(r.re, r.im))};
    const cvec e3w = {vec::mul(half_root, negate(vec::add(w.re, w.im))), vec::mul(half_root, vec::sub(w.re, w.im))};
    a = add(p, e1r);
    b = sub(p, e1r);
    c = add(q, e3w);
    d = sub(q, e3w);
}

// Splitting root of the sub-transform with twist index v, z(2v): T[v/2], or
// i T[(v-1)/2] for odd v.
inline cvec splitting_root(const double* root, km_u64 v) {
    const cvec t = broadcast(root + 2 * (v >> 1));
    return (v & 1) != 0 ? times_i(t) : t;
}

// The 4-point sub-transform of twist index v: values at the roots of
// X^4 - z(v), in bit-reversed order.
inline void twisted4(const double* root, cvec& x0, cvec& x1, cvec& x2, cvec& x3, km_u64 v) {
    const cvec w2 = broadcast(root + 2 * v);
    twisted_butterfly(x0, x1, x2, x3, splitting_root(root, v), w2, times_i(w2));
}

// The inverse 4-point transform of a bit-reversed block: four times the
// inverse of the cyclic 4-point step.
inline void inverse4(cvec& x0, cvec& x1, cvec& x2, cvec& x3) {
    const cvec e = add(x0, x1);
    const cvec f = sub(x0, x1);
    const cvec g = add(x2, x3);
    const cvec h = sub(x2, x3);
    x0 = add(e, g);
    x2 = sub(e, g);
    x1 = add(f, times_minus_i(h));
    x3 = sub(f, times_minus_i(h));
}

// The inverse radix-4 combining step: u, v the twiddles of the two stages,
// miv = -i v.
inline void inverse_butterfly(cvec& a, cvec& b, cvec& c, cvec& d, cvec u, cvec v, cvec miv) {
    const cvec e = add_mul(a, u, b);
    const cvec f = twice_minus(a, e);
    const cvec g = add_mul(c, u, d);
    const cvec h = twice_minus(c, g);
    a = add_mul(e, v, g);
    c = twice_minus(e, a);
    b = add_mul(f, miv, h);
    d = twice_minus(f, b);
}

}  // namespace km_FFTv3::vec
