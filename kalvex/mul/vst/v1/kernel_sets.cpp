// The kernel sets: the innermost level of a transform, one whole block per
// call. Every set works lane-wise with the slot's own primes; forward leaves
// the set's own frequency order, the inverse kernels take it and return the
// natural order, block length times the cyclic convolution (the output
// scaling removes the factor).
//
// The sets of 64 and 96 vectors view the block as 8 block rows by C columns:
// an 8-point step over every column, twiddles W^(e_r c) (e_r the three-bit
// reversal of r in -3..4, so every exponent stays small and comes from a
// forward or an inverse row), then a C-point step over every row. The sets of
// 32, 48, 80 and 112 vectors run a radix-4 step over four block rows, two
// radix-2 steps and a 4- or n-point step over runs of n (n the odd factor).
#include <cstdint>

#include "kalvex/mul/vst/v1/eight_point.h"
#include "kalvex/mul/vst/v1/point.h"
#include "kalvex/mul/vst/v1/transform.h"

namespace km_VST {

namespace {

using Arith = SlotArithmetic;

// The pointwise step of kernels 2 and 3: squares of the reduced points, or
// products by the reduced points of the second block (the multiplier), which
// is only read.
void square_points(const Arith& ar, f64x2* x, std::uint64_t count) {
    for (std::uint64_t v = 0; v < count; ++v) {
        const f64x2 s = ar.reduce(x[v]);
        x[v] = ar.mul(s, s);
    }
}

void multiply_points(const Arith& ar, f64x2* x, const f64x2* y, std::uint64_t count) {
    for (std::uint64_t v = 0; v < count; ++v) x[v] = ar.mul(x[v], ar.reduce(y[v]));
}

// ---- 8 block rows by C columns (64 and 96 vectors) -------------------------

// The twiddle of block row r, column c between the 8-point and the C-point
// steps: W^(e_r c), e = (0, 4, 2, -2, 1, -3, 3, -1), from rows top - 2, top - 1
// and top (top = kernel depth); the inverse kernels use W^(-e_r c) from the
// other table.
f64x2 row_twiddle(const f64x2* const* same, const f64x2* const* other, int top, int r, int c) {
    switch (r) {
        case 1: return same[top - 2][c];
        case 2: return same[top - 1][c];
        case 3: return other[top - 1][c];
        case 4: return same[top][c];
        case 5: return other[top][3 * c];
        case 6: return same[top][3 * c];
        default: return other[top][c];
    }
}

// The 8-point column step of kernel 1 over C columns, each value finished:
// row 0 reduced, every other row times its twiddle (column 0 too, by one).
void forward_columns(const Arith& ar, const KernelData& data, f64x2* x, int columns, const Multiplier z[4], int top) {
    for (int c = 0; c < columns; ++c) {
        f64x2 a[8];
        for (int r = 0; r < 8; ++r) a[r] = x[r * columns + c];
        forward_eight_point(ar, a, z);
        x[c] = ar.reduce(a[0]);
        for (int r = 1; r < 8; ++r)
            x[r * columns + c] = ar.mul(a[r], row_twiddle(data.forward_rows, data.inverse_rows, top, r, c));
    }
}

// The inverse column step: finish every value first (row 0 reduced, the rest
// times the inverse twiddle), then the 8-point step over the rows.
void inverse_columns(const Arith& ar, const KernelData& data, f64x2* x, int columns, const Multiplier u[4], int top) {
    for (int c = 0; c < columns; ++c) {
        f64x2 a[8];
        a[0] = ar.reduce(x[c]);
        for (int r = 1; r < 8; ++r)
            a[r] = ar.mul(x[r * columns + c], row_twiddle(data.inverse_rows, data.forward_rows, top, r, c));
        inverse_eight_point(ar, a, u);
        for (int r = 0; r < 8; ++r) x[r * columns + c] = a[r];
    }
}

// 3-point transform with the primitive cube root w (1 + w + w^2 = 0):
// u0 + w^k u1 + w^2k u2 from two products.
void three_point(const Arith& ar, f64x2* x, const Multiplier& w) {
    const f64x2 u0 = x[0], u1 = x[1], u2 = x[2];
    const f64x2 m1 = ar.mul(u1, w), m2 = ar.mul(u2, w);
    x[0] = add(add(u1, u0), u2);
    x[1] = sub(add(m1, u0), add(u2, m2));
    x[2] = sub(add(m2, u0), add(u1, m1));
}

// The 12-point row step of the 96-vector set, forward: radix 2 at distance
// 6, radix 2 at distance 3, then four 3-point transforms.
void forward_row12(const Arith& ar, const KernelData& data, f64x2* b) {
    const f64x2* const* F = data.forward_rows;
    for (int c = 0; c < 6; ++c) {
        const f64x2 s = add(b[c], b[c + 6]), d = sub(b[c], b[c + 6]);
        b[c] = ar.reduce(s);
        b[c + 6] = c == 0 ? ar.reduce(d) : ar.mul(d, F[2][c]);
    }
    for (int base = 0; base < 12; base += 6) {
        for (int c = 0; c < 3; ++c) {
            const f64x2 s = add(b[base + c], b[base + c + 3]), d = sub(b[base + c], b[base + c + 3]);
            b[base + c] = s;
            b[base + c + 3] = c == 0 ? d : ar.mul(d, F[1][c]);
        }
    }
    const Multiplier w = ar.multiplier(F[0][1]);
    for (int g = 0; g < 12; g += 3) three_point(ar, b + g, w);
}

void inverse_row12(const Arith& ar, const KernelData& data, f64x2* b) {
    const f64x2* const* I = data.inverse_rows;
    const Multiplier w = ar.multiplier(I[0][1]);
    for (int g = 0; g < 12; g += 3) three_point(ar, b + g, w);
    for (int base = 0; base < 12; base += 6) {
        for (int c = 0; c < 3; ++c) {
            const f64x2 a = b[base + c];
            const f64x2 t = c == 0 ? b[base + c + 3] : ar.mul(b[base + c + 3], I[1][c]);
            b[base + c] = add(a, t);
            b[base + c + 3] = sub(a, t);
        }
    }
    for (int c = 0; c < 6; ++c) {
        const f64x2 a = ar.reduce(b[c]);
        const f64x2 t = c == 0 ? ar.reduce(b[6]) : ar.mul(b[c + 6], I[2][c]);
        b[c] = add(a, t);
        b[c + 6] = sub(a, t);
    }
}

// ---- The 64-vector set -----------------------------------------------------

void forward64(const KernelData& data, f64x2* x) {
    const Arith ar(data);
    Multiplier z[4];
    load_multipliers(ar, z, data.forward_rows[3]);
    forward_columns(ar, data, x, 8, z, 6);
    for (int r = 0; r < 8; ++r) forward_eight_point(ar, x + 8 * r, z);
}

void inverse64(const Arith& ar, const KernelData& data, f64x2* x) {
    Multiplier u[4];
    load_multipliers(ar, u, data.inverse_rows[3]);
    for (int r = 0; r < 8; ++r) inverse_eight_point(ar, x + 8 * r, u);
    inverse_columns(ar, data, x, 8, u, 6);
}

// ---- The 96-vector set -----------------------------------------------------

void forward96(const KernelData& data, f64x2* x) {
    const Arith ar(data);
    Multiplier z[4];
    load_multipliers(ar, z, data.root8_powers);
    forward_columns(ar, data, x, 12, z, 5);
    for (int r = 0; r < 8; ++r) forward_row12(ar, data, x + 12 * r);
}

void inverse96(const Arith& ar, const KernelData& data, f64x2* x) {
    Multiplier u[4];
    load_multipliers(ar, u, data.root8_inv_powers);
    for (int r = 0; r < 8; ++r) inverse_row12(ar, data, x + 12 * r);
    inverse_columns(ar, data, x, 12, u, 5);
}

// ---- Four block rows of 4n (32, 48, 80 and 112 vectors) ---------------------

// n-point transform (n odd prime, 3, 5 or 7) with the root w = row 0 entry 1
// (powers w^1 .. w^(n-2) read): the term of exponent n - 1 is minus the sum
// of the value and its other products, since 1 + w + ... + w^(n-1) = 0.
template <int n>
void odd_point(const Arith& ar, f64x2* x, const f64x2* root_row) {
    Multiplier w[n];
    for (int e = 1; e <= n - 2; ++e) w[e] = ar.multiplier(root_row[e]);
    f64x2 product[n][n];
    f64x2 folded[n];
    for (int k = 1; k < n; ++k) {
        folded[k] = x[k];
        for (int e = 1; e <= n - 2; ++e) {
            product[k][e] = ar.mul(x[k], w[e]);
            folded[k] = add(folded[k], product[k][e]);
        }
    }
    f64x2 y[n];
    y[0] = x[0];
    for (int k = 1; k < n; ++k) y[0] = add(y[0], x[k]);
    for (int j = 1; j < n; ++j) {
        f64x2 sum = x[0];
        int missing = 0;
        for (int k = 1; k < n; ++k) {
            const int e = j * k % n;
            if (e == n - 1) missing = k;
            else sum = add(sum, product[k][e]);
        }
        y[j] = sub(sum, folded[missing]);
    }
    for (int j = 0; j < n; ++j) x[j] = y[j];
}

// The radix-4 step of conjugate-pair form over the four block rows of
// length 4n: rows 1, 2, 3 take W^(2c), W^c and W^-c (rows top - 1 and top).
void forward_radix4_rows(const Arith& ar, const KernelData& data, f64x2* x, int quarter, int top, f64x2 i) {
    const Multiplier mi = ar.multiplier(i);
    const f64x2* const* F = data.forward_rows;
    const f64x2* const* I = data.inverse_rows;
    for (int c = 0; c < quarter; ++c) {
        const f64x2 a0 = x[c], a1 = x[c + quarter], a2 = x[c + 2 * quarter], a3 = x[c + 3 * quarter];
        const f64x2 s0 = add(a0, a2), d0 = sub(a0, a2), s1 = add(a1, a3), d1 = ar.mul(sub(a1, a3), mi);
        x[c] = ar.reduce(add(s0, s1));
        x[c + quarter] = ar.mul(sub(s0, s1), F[top - 1][c]);
        x[c + 2 * quarter] = ar.mul(add(d0, d1), F[top][c]);
        x[c + 3 * quarter] = ar.mul(sub(d0, d1), I[top][c]);
    }
}

void inverse_radix4_rows(const Arith& ar, const KernelData& data, f64x2* x, int quarter, int top, f64x2 i_inverse) {
    const Multiplier mi = ar.multiplier(i_inverse);
    const f64x2* const* F = data.forward_rows;
    const f64x2* const* I = data.inverse_rows;
    for (int c = 0; c < quarter; ++c) {
        const f64x2 t0 = ar.reduce(x[c]);
        const f64x2 t1 = ar.mul(x[c + quarter], I[top - 1][c]);
        const f64x2 t2 = ar.mul(x[c + 2 * quarter], I[top][c]);
        const f64x2 t3 = ar.mul(x[c + 3 * quarter], F[top][c]);
        x[c] = add(add(t0, t1), add(t2, t3));
        x[c + 2 * quarter] = sub(add(t0, t1), add(t2, t3));
        const f64x2 v = ar.mul(sub(t2, t3), mi);
        x[c + quarter] = add(sub(t0, t1), v);
        x[c + 3 * quarter] = sub(sub(t0, t1), v);
    }
}

// Radix 2 at the given distance inside every run of twice the distance over
// the block: forward, the difference of column c >= 1 times row[c]; the
// reduced form reduces both outputs of column 0 and every sum.
void forward_radix2(const Arith& ar, f64x2* x, int length, int distance, const f64x2* row, bool reduced) {
    for (int g = 0; g < length; g += 2 * distance) {
        for (int c = 0; c < distance; ++c) {
            const f64x2 a = x[g + c], b = x[g + c + distance];
            const f64x2 s = add(a, b), d = sub(a, b);
            x[g + c] = reduced ? ar.reduce(s) : s;
            x[g + c + distance] = c == 0 ? (reduced ? ar.reduce(d) : d) : ar.mul(d, row[c]);
        }
    }
}

// Inverse radix 2: the second value of column c >= 1 times row[c] first; the
// reduced form reduces the values not multiplied.
void inverse_radix2(const Arith& ar, f64x2* x, int length, int distance, const f64x2* row, bool reduced) {
    for (int g = 0; g < length; g += 2 * distance) {
        for (int c = 0; c < distance; ++c) {
            const f64x2 a = reduced ? ar.reduce(x[g + c]) : x[g + c];
            const f64x2 b = x[g + c + distance];
            const f64x2 t = c == 0 ? (reduced ? ar.reduce(b) : b) : ar.mul(b, row[c]);
            x[g + c] = add(a, t);
            x[g + c + distance] = sub(a, t);
        }
    }
}

// The sets of odd factor n = 5, 7 (reducing at distance n) and 3 (reducing
// at distance 2n, i from row 2 entry 3); rows 0 to 4 of the tables.
template <int n>
struct OddSet {
    static constexpr int length = 16 * n;
    static constexpr bool reduce_outer = n == 3;

    static f64x2 root_i(const KernelData& data) { return n == 3 ? data.forward_rows[2][3] : data.root4_powers[1]; }
    static f64x2 root_i_inverse(const KernelData& data) {
        return n == 3 ? data.inverse_rows[2][3] : data.root4_inv_powers[1];
    }

    static void forward(const KernelData& data, f64x2* x) {
        const Arith ar(data);
        forward_radix4_rows(ar, data, x, 4 * n, 4, root_i(data));
        forward_radix2(ar, x, length, 2 * n, data.forward_rows[2], reduce_outer);
        forward_radix2(ar, x, length, n, data.forward_rows[1], !reduce_outer);
        for (int g = 0; g < length; g += n) odd_point<n>(ar, x + g, data.forward_rows[0]);
    }

    static void inverse(const Arith& ar, const KernelData& data, f64x2* x) {
        for (int g = 0; g < length; g += n) odd_point<n>(ar, x + g, data.inverse_rows[0]);
        inverse_radix2(ar, x, length, n, data.inverse_rows[1], !reduce_outer);
        inverse_radix2(ar, x, length, 2 * n, data.inverse_rows[2], reduce_outer);
        inverse_radix4_rows(ar, data, x, 4 * n, 4, root_i_inverse(data));
    }
};

// ---- The 32-vector set: four block rows of 8, rows 2 to 5 ------------------

void four_point_forward(const Arith& ar, f64x2* x, const Multiplier& i) {
    const f64x2 a0 = x[0], a1 = x[1], a2 = x[2], a3 = x[3];
    const f64x2 m = ar.mul(sub(a1, a3), i);
    x[0] = add(add(a1, a3), add(a0, a2));
    x[1] = sub(add(a0, a2), add(a1, a3));
    x[2] = add(sub(a0, a2), m);
    x[3] = sub(sub(a0, a2), m);
}

void four_point_inverse(const Arith& ar, f64x2* x, const Multiplier& i_inverse) {
    const f64x2 a0 = x[0], a1 = x[1], a2 = x[2], a3 = x[3];
    const f64x2 m = ar.mul(sub(a2, a3), i_inverse);
    x[0] = add(add(a2, a3), add(a0, a1));
    x[2] = sub(add(a0, a1), add(a2, a3));
    x[1] = add(sub(a0, a1), m);
    x[3] = sub(sub(a0, a1), m);
}

void forward32(const KernelData& data, f64x2* x) {
    const Arith ar(data);
    forward_radix4_rows(ar, data, x, 8, 5, data.forward_rows[2][1]);
    forward_radix2(ar, x, 32, 4, data.forward_rows[3], false);
    const Multiplier i = ar.multiplier(data.forward_rows[3][2]);
    for (int g = 0; g < 32; g += 4) four_point_forward(ar, x + g, i);
}

void inverse32(const Arith& ar, const KernelData& data, f64x2* x) {
    const Multiplier i = ar.multiplier(data.inverse_rows[3][2]);
    for (int g = 0; g < 32; g += 4) four_point_inverse(ar, x + g, i);
    inverse_radix2(ar, x, 32, 4, data.inverse_rows[3], false);
    inverse_radix4_rows(ar, data, x, 8, 5, data.inverse_rows[2][1]);
}

}  // namespace

// Kernel 1; kernels 2 and 3: the pointwise step, then the inverse.
#define KM_VST_KERNEL_SET(name, forward_function, inverse_function, length)                \
    void name::forward(const KernelData& data, f64x2* block) { forward_function(data, block); } \
    void name::square_inverse(const KernelData& data, f64x2* block) {                          \
        const Arith ar(data);                                                                  \
        square_points(ar, block, length);                                                      \
        inverse_function(ar, data, block);                                                     \
    }                                                                                          \
    void name::multiply_inverse(const KernelData& data, f64x2* block, const f64x2* other) {    \
        const Arith ar(data);                                                                  \
        multiply_points(ar, block, other, length);                                             \
        inverse_function(ar, data, block);                                                     \
    }
KM_VST_KERNEL_SET(Kernel64, forward64, inverse64, 64)
KM_VST_KERNEL_SET(Kernel96, forward96, inverse96, 96)
KM_VST_KERNEL_SET(Kernel80, OddSet<5>::forward, OddSet<5>::inverse, 80)
KM_VST_KERNEL_SET(Kernel112, OddSet<7>::forward, OddSet<7>::inverse, 112)
KM_VST_KERNEL_SET(Kernel48, OddSet<3>::forward, OddSet<3>::inverse, 48)
KM_VST_KERNEL_SET(Kernel32, forward32, inverse32, 32)
#undef KM_VST_KERNEL_SET

}  // namespace km_VST
