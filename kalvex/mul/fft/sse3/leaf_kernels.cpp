// The 16-, 32- and 64-point leaves of every FFTv2 transform. Each length is
// a composition of the same few steps; the templates below are expanded per
// length so that the compiler sees fixed trip counts and unrolls them.
#include "kalvex/mul/fft/sse3/complex_pairs.h"
#include "kalvex/mul/fft/sse3/transforms.h"

namespace km_FFTv2 {
namespace {

using namespace kernel;

// cos(pi/4) as the table holds it (double 5 of the factor-1 set): the only
// numeric constant of the leaves besides the twiddle rows.
double sqrt_half(const twiddle_set* table) {
    return table->base[5];
}

// Rounds up, so the result is exact for powers of two only. It picks the table row: length 16
// gives 4, so split<16> reads rows[4] and twist<16>, one level finer, reads rows[5].
constexpr int log2_of(int length) {
    int bits = 0;
    while ((1 << bits) < length) {
        ++bits;
    }
    return bits;
}

// Scalar complex value, for the 4-point blocks whose butterflies run across
// the two lanes of a pair.
struct point {
    double re;
    double im;
};
point operator+(point a, point b) {
    return {a.re + b.re, a.im + b.im};
}
point operator-(point a, point b) {
    return {a.re - b.re, a.im - b.im};
}
point add_i(point u, point v) {  // u + i v
    return {u.re - v.im, u.im + v.re};
}
point sub_i(point u, point v) {  // u - i v
    return {u.re + v.im, u.im - v.re};
}
point minus_i(point z) {  // -i z
    return {z.im, -z.re};
}
point rotate_plus_eighth(point z, double r) {  // z e^{+i pi/4}
    return {z.re * r - z.im * r, z.im * r + z.re * r};
}
point rotate_minus_eighth(point z, double r) {  // z e^{-i pi/4}
    return {z.re * r + z.im * r, z.im * r - z.re * r};
}

// Four consecutive points unpacked from two pairs: z[0] and z[1] are the lanes of p[0], z[2] and
// z[3] those of p[1].
struct four {
    point z[4];
};
// Copies all four points out before anything is written, which is what lets the 4-point kernels
// work in place.
four read4(const pair_t* p) {
    return {{{p[0].real[0], p[0].imag[0]},
             {p[0].real[1], p[0].imag[1]},
             {p[1].real[0], p[1].imag[0]},
             {p[1].real[1], p[1].imag[1]}}};
}
void write4(pair_t* p, const four& v) {
    p[0].real[0] = v.z[0].re;
    p[0].imag[0] = v.z[0].im;
    p[0].real[1] = v.z[1].re;
    p[0].imag[1] = v.z[1].im;
    p[1].real[0] = v.z[2].re;
    p[1].imag[0] = v.z[2].im;
    p[1].real[1] = v.z[3].re;
    p[1].imag[1] = v.z[3].im;
}

// Bins 0, 1, 2, 3, in that order, of the sum of z_j i^(jk), so the exponent sign is positive.
// Input (0, 1, 0, 0) gives (1, i, -1, -i).
void plain4(pair_t* p) {
    const four x = read4(p);
    const point s0 = x.z[0] + x.z[2], s1 = x.z[1] + x.z[3];
    const point d0 = x.z[0] - x.z[2], d1 = x.z[1] - x.z[3];
    write4(p, {{s0 + s1, add_i(d0, d1), s0 - s1, sub_i(d0, d1)}});
}

// The same butterfly with i replaced by -i, taking bins in the order plain4 leaves them. It does
// not divide, so the result is 4 times the input of plain4: (1, i, -1, -i) comes back as (0, 4, 0,
// 0).
void inverse_plain4(pair_t* p) {
    const four x = read4(p);
    const point s0 = x.z[0] + x.z[2], s1 = x.z[1] + x.z[3];
    const point d0 = x.z[0] - x.z[2], d1 = x.z[1] - x.z[3];
    write4(p, {{s0 + s1, sub_i(d0, d1), s0 - s1, add_i(d0, d1)}});
}

// Bins 1, 7, 5, 3 of the plain transform of length 8 of (z0, z1, z2, z3, 0...).
void twisted4(pair_t* p, double r) {
    const four x = read4(p);
    const point g0 = add_i(x.z[0], x.z[2]), h0 = sub_i(x.z[0], x.z[2]);
    const point g1 = rotate_plus_eighth(add_i(x.z[1], x.z[3]), r);
    const point h1 = rotate_minus_eighth(sub_i(x.z[1], x.z[3]), r);
    write4(p, {{g0 + g1, h0 + h1, g0 - g1, h0 - h1}});
}

// Undoes twisted4 up to a factor of 4 and depends on its bin order 1, 7, 5, 3. Sums and
// differences of entries 0, 2 and 1, 3 give back twice g0, h0 and g1, h1; the opposite rotations
// then free g1 and h1 of their eighth turn. Here a + b is 4 z0, and a - b is 4i z2, hence the
// final turn by -i.
void inverse_twisted4(pair_t* p, double r) {
    const four x = read4(p);
    const point a = x.z[0] + x.z[2], b = x.z[1] + x.z[3];
    const point g = rotate_minus_eighth(x.z[0] - x.z[2], r);
    const point h = rotate_plus_eighth(x.z[1] - x.z[3], r);
    write4(p, {{b + a, h + g, minus_i(a - b), minus_i(g - h)}});
}

// x_j, x_{j+4} <- x_j + x_{j+4}, x_j - x_{j+4}; its own inverse up to 2.
void radix2_8(pair_t* p) {
    for (int b = 0; b < 2; ++b) {
        const cpair x = load(p + b), y = load(p + 2 + b);
        store(p + b, x + y);
        store(p + 2 + b, x - y);
    }
}

// Split step of length L: four quarters, twiddles w_L^j of level log2 L.
template <int L>
void split(pair_t* p, const twiddle_set* table) {
    // A pair holds two points, so L = 16 has quarters of 4 points in 2 pairs.
    constexpr int qp = L / 8;  // pairs per quarter
    const double* row = table->rows[log2_of(L)];
    for (int b = 0; b < qp; ++b) {
        const cpair x0 = load(p + b), x1 = load(p + qp + b), x2 = load(p + 2 * qp + b), x3 = load(p + 3 * qp + b);
        const cpair a = x0 + x2, s = x1 + x3, c = x0 - x2, d = x1 - x3;
        const cpair w = twiddle(row, static_cast<std::size_t>(b));
        // The first two quarters get no twiddle. a + s feeds the bins that are 0 modulo 4. a - s
        // feeds those that are 2 modulo 4, and the angle it still lacks is supplied by the twisted
        // transform that must follow on this quarter.
        store(p + b, a + s);
        store(p + qp + b, a - s);
        // Bins 1 modulo 4 take w and bins -1 modulo 4 take its conjugate, so one table entry
        // serves both quarters and each then needs a plain transform only.
        store(p + 2 * qp + b, mul(add_i(c, d), w));
        store(p + 3 * qp + b, mul_conj(sub_i(c, d), w));
    }
}

// Undoes split up to a factor of 4, once all four quarters have been inverted.
template <int L>
void inverse_split(pair_t* p, const twiddle_set* table) {
    constexpr int qp = L / 8;
    const double* row = table->rows[log2_of(L)];
    for (int b = 0; b < qp; ++b) {
        const cpair x0 = load(p + b), x1 = load(p + qp + b), x2 = load(p + 2 * qp + b), x3 = load(p + 3 * qp + b);
        const cpair w = twiddle(row, static_cast<std::size_t>(b));
        // Removing the twiddles first gives back c + i d and c - i d. Their sum is 2c and their
        // difference 2i d, which is why the second and fourth quarters below combine t with diff
        // through i.
        const cpair u = mul_conj(x2, w), v = mul(x3, w);
        const cpair s = x0 + x1, t = x0 - x1, sum = u + v, diff = u - v;
        store(p + b, s + sum);
        store(p + 2 * qp + b, s - sum);
        store(p + qp + b, sub_i(t, diff));
        store(p + 3 * qp + b, add_i(t, diff));
    }
}

// Twist step of length L: two halves, twiddles w_{2L}^j of level log2 L + 1.
template <int L>
void twist(pair_t* p, const twiddle_set* table) {
    constexpr int hp = L / 4;  // pairs per half
    const double* row = table->rows[log2_of(L) + 1];
    for (int b = 0; b < hp; ++b) {
        const cpair x = load(p + b), y = load(p + hp + b);
        const cpair w = twiddle(row, static_cast<std::size_t>(b));
        // A twisted transform takes the odd powers of w_{2L}. The upper half is L/2 points further
        // on, which turns it by i for powers 1 modulo 4 and by -i for powers -1 modulo 4. With w
        // or its conjugate applied, each half is left as a plain transform of length L/2.
        store(p + b, mul(add_i(x, y), w));
        store(p + hp + b, mul_conj(sub_i(x, y), w));
    }
}

// Undoes twist up to a factor of 2. With the twiddles removed, u + v is 2x and u - v is 2i y, so
// the second half needs the turn by -i.
template <int L>
void inverse_twist(pair_t* p, const twiddle_set* table) {
    constexpr int hp = L / 4;
    const double* row = table->rows[log2_of(L) + 1];
    for (int b = 0; b < hp; ++b) {
        const cpair w = twiddle(row, static_cast<std::size_t>(b));
        const cpair u = mul_conj(load(p + b), w), v = mul(load(p + hp + b), w);
        store(p + b, u + v);
        store(p + hp + b, times_minus_i(u - v));
    }
}

// Declared ahead because plain and twisted call each other at smaller lengths.
template <int L>
void twisted(pair_t* p, const twiddle_set* table);

template <int L>
void plain(pair_t* p, const twiddle_set* table) {
    if constexpr (L == 4) {
        plain4(p);
    } else if constexpr (L == 8) {
        // The sums carry the even bins and the differences the odd ones, so positions 0 to 7 end
        // up holding bins 0, 2, 4, 6, 1, 7, 5, 3.
        radix2_8(p);
        plain4(p);
        twisted4(p + 2, sqrt_half(table));
    } else {
        // The split must run before the quarters, and its second quarter must go to twisted. Bins
        // stay in the order the recursion leaves them: for L = 16 they are 0, 4, 8, 12, then 2,
        // 14, 10, 6, then 1, 5, 9, 13, then 15, 3, 7, 11.
        constexpr int qp = L / 8;
        split<L>(p, table);
        plain<L / 4>(p, table);
        twisted<L / 4>(p + qp, table);
        plain<L / 4>(p + 2 * qp, table);
        plain<L / 4>(p + 3 * qp, table);
    }
}

template <int L>
void twisted(pair_t* p, const twiddle_set* table) {
    if constexpr (L == 4) {
        twisted4(p, sqrt_half(table));
    } else {
        twist<L>(p, table);
        plain<L / 2>(p, table);
        plain<L / 2>(p + L / 4, table);
    }
}

template <int L>
void inverse_twisted_block(pair_t* p, const twiddle_set* table);

// Runs the steps of plain backwards, smallest blocks first, and expects the bin order plain
// produces. Factors multiply up to L: for L = 16 the quarters give 4 and the split another 4.
template <int L>
void inverse_plain_block(pair_t* p, const twiddle_set* table) {
    if constexpr (L == 4) {
        inverse_plain4(p);
    } else if constexpr (L == 8) {
        inverse_plain4(p);
        inverse_twisted4(p + 2, sqrt_half(table));
        radix2_8(p);
    } else {
        constexpr int qp = L / 8;
        inverse_plain_block<L / 4>(p, table);
        inverse_twisted_block<L / 4>(p + qp, table);
        inverse_plain_block<L / 4>(p + 2 * qp, table);
        inverse_plain_block<L / 4>(p + 3 * qp, table);
        inverse_split<L>(p, table);
    }
}

// Mirror of twisted: both halves are inverted before the twist is undone. The total factor is
// again L, from L/2 in the halves and 2 in the twist.
template <int L>
void inverse_twisted_block(pair_t* p, const twiddle_set* table) {
    if constexpr (L == 4) {
        inverse_twisted4(p, sqrt_half(table));
    } else {
        inverse_plain_block<L / 2>(p, table);
        inverse_plain_block<L / 2>(p + L / 4, table);
        inverse_twist<L>(p, table);
    }
}

}  // namespace

// The forward entry points work in place on length / 2 pairs and leave the bins in permuted order,
// so their output suits a matching inverse or a pointwise product, not code that expects bin k at
// position k.
void forward_plain16(pair_t* points, const twiddle_set* table) {
    plain<16>(points, table);
}
void forward_plain32(pair_t* points, const twiddle_set* table) {
    plain<32>(points, table);
}
void forward_plain64(pair_t* points, const twiddle_set* table) {
    plain<64>(points, table);
}
// The inverse entry points apply no scaling: after the forward transform of the same kind, this
// one returns 16 times the original points.
void inverse_plain16(pair_t* points, const twiddle_set* table) {
    inverse_plain_block<16>(points, table);
}
void inverse_plain32(pair_t* points, const twiddle_set* table) {
    inverse_plain_block<32>(points, table);
}
void inverse_plain64(pair_t* points, const twiddle_set* table) {
    inverse_plain_block<64>(points, table);
}
// Evaluates at the odd powers of w_32, whose 16th power is -1, so products formed on these bins
// wrap around with a sign change. Plain and twisted outputs must not be mixed.
void forward_twisted16(pair_t* points, const twiddle_set* table) {
    twisted<16>(points, table);
}
void forward_twisted32(pair_t* points, const twiddle_set* table) {
    twisted<32>(points, table);
}
void forward_twisted64(pair_t* points, const twiddle_set* table) {
    twisted<64>(points, table);
}
void inverse_twisted16(pair_t* points, const twiddle_set* table) {
    inverse_twisted_block<16>(points, table);
}
void inverse_twisted32(pair_t* points, const twiddle_set* table) {
    inverse_twisted_block<32>(points, table);
}
void inverse_twisted64(pair_t* points, const twiddle_set* table) {
    inverse_twisted_block<64>(points, table);
}

// Squaring comes first, while the points are still bins; as it acts bin by bin, the permuted order
// does not matter. The count is in pairs: 8 for 16 points.
void square_inverse_plain16(pair_t* points, const twiddle_set* table) {
    square_block(points, 8);
    inverse_plain_block<16>(points, table);
}
void square_inverse_plain32(pair_t* points, const twiddle_set* table) {
    square_block(points, 16);
    inverse_plain_block<32>(points, table);
}
void square_inverse_plain64(pair_t* points, const twiddle_set* table) {
    square_block(points, 32);
    inverse_plain_block<64>(points, table);
}
void square_inverse_twisted16(pair_t* points, const twiddle_set* table) {
    square_block(points, 8);
    inverse_twisted_block<16>(points, table);
}
void square_inverse_twisted32(pair_t* points, const twiddle_set* table) {
    square_block(points, 16);
    inverse_twisted_block<32>(points, table);
}
void square_inverse_twisted64(pair_t* points, const twiddle_set* table) {
    square_block(points, 32);
    inverse_twisted_block<64>(points, table);
}

// Both operands must come from the same kind of forward transform and length, so that equal
// positions hold equal bins. The result replaces points, while other is only read.
void multiply_inverse_plain16(pair_t* points, const pair_t* other, const twiddle_set* table) {
    multiply_block(points, other, 8);
    inverse_plain_block<16>(points, table);
}
void multiply_inverse_plain32(pair_t* points, const pair_t* other, const twiddle_set* table) {
    multiply_block(points, other, 16);
    inverse_plain_block<32>(points, table);
}
void multiply_inverse_plain64(pair_t* points, const pair_t* other, const twiddle_set* table) {
    multiply_block(points, other, 32);
    inverse_plain_block<64>(points, table);
}
// As in the plain case, but other must hold twisted bins too.
void multiply_inverse_twisted16(pair_t* points, const pair_t* other, const twiddle_set* table) {
    multiply_block(points, other, 8);
    inverse_twisted_block<16>(points, table);
}
void multiply_inverse_twisted32(pair_t* points, const pair_t* other, const twiddle_set* table) {
    multiply_block(points, other, 16);
    inverse_twisted_block<32>(points, table);
}
void multiply_inverse_twisted64(pair_t* points, const pair_t* other, const twiddle_set* table) {
    multiply_block(points, other, 32);
    inverse_twisted_block<64>(points, table);
}

}  // namespace km_FFTv2
