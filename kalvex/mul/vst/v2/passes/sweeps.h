// The radix-2 butterflies of the VSTv2 passes, each one sweep over the b
// points of two blocks of one prime (in place). The twiddle is one point for
// the whole block (level twiddle, prepared once before the sweep) or one
// point per component (column twiddle block, prepared vector by vector);
// both give the same values. The twiddle is always the second operand of the
// product, which is not symmetric in its operands.
#pragma once

#include <cstddef>

#include "kalvex/mul/vst/v2/passes/arithmetic.h"

namespace km_VSTv2::simd {

template <class O>
struct Sweeps {
    using A = Arith<O>;
    using V = typename O::V;
    using F = typename A::Factor;

    struct Level {
        F f;
        F at(const A&, std::size_t) const { return f; }
    };
    struct Column {
        const double* row;  // the twiddle block's first point
        F at(const A& a, std::size_t i) const { return a.factor(O::load(row + i)); }
    };

    const A& a;
    std::size_t n;  // doubles per block: b

    Level level(double w) const { return {a.factor(w)}; }
    static Column column(const double* row, std::size_t block, std::size_t b) { return {row + block * b}; }

    // A + B, A - B.
    void plain(double* x, double* y) const {
        for (std::size_t i = 0; i < n; i += O::lanes) {
            const V u = O::load(x + i), v = O::load(y + i);
            O::store(x + i, O::add(u, v));
            O::store(y + i, O::sub(u, v));
        }
    }
    // A + B, mul(A - B, w).
    template <class T>
    void fmul(double* x, double* y, const T& w) const {
        for (std::size_t i = 0; i < n; i += O::lanes) {
            const V u = O::load(x + i), v = O::load(y + i);
            O::store(x + i, O::add(u, v));
            O::store(y + i, a.mul(O::sub(u, v), w.at(a, i)));
        }
    }
    // reduce(A + B), reduce(A - B).
    void fred(double* x, double* y) const {
        for (std::size_t i = 0; i < n; i += O::lanes) {
            const V u = O::load(x + i), v = O::load(y + i);
            O::store(x + i, a.reduce(O::add(u, v)));
            O::store(y + i, a.reduce(O::sub(u, v)));
        }
    }
    // reduce(A + B), mul(A - B, w).
    template <class T>
    void fredmul(double* x, double* y, const T& w) const {
        for (std::size_t i = 0; i < n; i += O::lanes) {
            const V u = O::load(x + i), v = O::load(y + i);
            O::store(x + i, a.reduce(O::add(u, v)));
            O::store(y + i, a.mul(O::sub(u, v), w.at(a, i)));
        }
    }
    // reduce(A) + reduce(B), reduce(A) - reduce(B).
    void ired(double* x, double* y) const {
        for (std::size_t i = 0; i < n; i += O::lanes) {
            const V u = a.reduce(O::load(x + i)), v = a.reduce(O::load(y + i));
            O::store(x + i, O::add(u, v));
            O::store(y + i, O::sub(u, v));
        }
    }
    // reduce(A) + mul(B, w), reduce(A) - mul(B, w).
    template <class T>
    void iredmul(double* x, double* y, const T& w) const {
        for (std::size_t i = 0; i < n; i += O::lanes) {
            const V u = a.reduce(O::load(x + i)), m = a.mul(O::load(y + i), w.at(a, i));
            O::store(x + i, O::add(u, m));
            O::store(y + i, O::sub(u, m));
        }
    }
    // A + mul(B, w), A - mul(B, w).
    template <class T>
    void imul(double* x, double* y, const T& w) const {
        for (std::size_t i = 0; i < n; i += O::lanes) {
            const V u = O::load(x + i), m = a.mul(O::load(y + i), w.at(a, i));
            O::store(x + i, O::add(u, m));
            O::store(y + i, O::sub(u, m));
        }
    }
    // x := mul(x, w): the weights of the negacyclic forms.
    void weight(double* x, const Level& w) const {
        for (std::size_t i = 0; i < n; i += O::lanes) O::store(x + i, a.mul(O::load(x + i), w.f));
    }
};

}  // namespace km_VSTv2::simd
