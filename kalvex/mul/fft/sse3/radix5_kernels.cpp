// Lengths of five times a power of two: one radix-5 level at the top, then
// five plain power-of-two transforms of M = 2^n points. The five frequency
// classes are taken as the signed classes 0, 1, 2, -2, -1 (twisted: the odd
// classes 1, 3, 5, -3, -1), so every twiddle is a quarter-circle entry of
// the factor-5 set, its conjugate, i times it, or a product of two entries.
#include "kalvex/mul/fft/sse3/complex_pairs.h"
#include "kalvex/mul/fft/sse3/transforms.h"

namespace km_FFTv2 {
namespace {

using namespace kernel;

constexpr std::int32_t pass_log = 4;  // the 80-point passes: fifths of 16 points

struct radix5_constants {
    __m128d a;  // cos(2 pi/5)
    __m128d b;  // sin(2 pi/5)
    __m128d c;  // cos(4 pi/5)
    __m128d d;  // sin(4 pi/5)
};
radix5_constants constants_of(const twiddle_set* set5) {
    const double* area = set5->base;
    return {constant(area + 2), constant(area + 4), constant(area + 6), constant(area + 8)};
}

std::size_t fifth_pairs(std::int32_t n) {
    return std::size_t{1} << (n - 1);
}

// Visits every pair block b of a fifth with t2 = e^{+2 pi i 2j / N}: level
// n - 1 holds 5M/8 of them, past those the start of the level turned by i.
// Two loops, so that neither tests the position; they meet on a pair
// boundary (5M/8 is even for M >= 16).
template <typename Body>
void over_positions(const twiddle_set* set5, std::int32_t n, Body body) {
    const std::size_t stored_pairs = (std::size_t{5} << n) / 16;
    const double* row = set5->rows[n - 1];
    for (std::size_t b = 0; b < stored_pairs; ++b) {
        body(b, twiddle(row, b));
    }
    for (std::size_t b = stored_pairs; b < fifth_pairs(n); ++b) {
        body(b, times_i(twiddle(row, b - stored_pairs)));
    }
}

struct five {
    cpair x[5];
};
five read5(const pair_t* p, std::size_t fp, std::size_t b) {
    return {{load(p + b), load(p + fp + b), load(p + 2 * fp + b), load(p + 3 * fp + b), load(p + 4 * fp + b)}};
}

void plain_step(pair_t* p, std::int32_t n, const twiddle_set* set5) {
    const std::size_t fp = fifth_pairs(n);
    const radix5_constants k = constants_of(set5);
    const double* row = set5->rows[n];
    over_positions(set5, n, [&](std::size_t b, cpair t2) {
        const five v = read5(p, fp, b);
        const cpair t1 = twiddle(row, b);
        const cpair s1 = v.x[1] + v.x[4], d1 = v.x[1] - v.x[4], s2 = v.x[2] + v.x[3], d2 = v.x[2] - v.x[3];
        const cpair e1 = (v.x[0] + k.a * s1) + k.c * s2, f1 = k.b * d1 + k.d * d2;
        const cpair e2 = (v.x[0] + k.c * s1) + k.a * s2, f2 = k.d * d1 - k.b * d2;
        store(p + b, (v.x[0] + s1) + s2);
        store(p + fp + b, mul(add_i(e1, f1), t1));
        store(p + 4 * fp + b, mul_conj(sub_i(e1, f1), t1));
        store(p + 2 * fp + b, mul(add_i(e2, f2), t2));
        store(p + 3 * fp + b, mul_conj(sub_i(e2, f2), t2));
    });
}

void inverse_plain_step(pair_t* p, std::int32_t n, const twiddle_set* set5) {
    const std::size_t fp = fifth_pairs(n);
    const radix5_constants k = constants_of(set5);
    const double* row = set5->rows[n];
    over_positions(set5, n, [&](std::size_t b, cpair t2) {
        const five v = read5(p, fp, b);
        const cpair t1 = twiddle(row, b);
        const cpair y1 = mul_conj(v.x[1], t1), y4 = mul(v.x[4], t1);
        const cpair y2 = mul_conj(v.x[2], t2), y3 = mul(v.x[3], t2);
        const cpair s1 = y1 + y4, d1 = y1 - y4, s2 = y2 + y3, d2 = y2 - y3;
        const cpair e1 = (v.x[0] + k.a * s1) + k.c * s2, f1 = k.b * d1 + k.d * d2;
        const cpair e2 = (v.x[0] + k.c * s1) + k.a * s2, f2 = k.d * d1 - k.b * d2;
        store(p + b, (v.x[0] + s1) + s2);
        store(p + fp + b, sub_i(e1, f1));
        store(p + 4 * fp + b, add_i(e1, f1));
        store(p + 2 * fp + b, sub_i(e2, f2));
        store(p + 3 * fp + b, add_i(e2, f2));
    });
}

// u1 = e^{+2 pi i j / (2N)} from level n + 1; u4 = u1^4 is the double angle
// of the plain step; u3 and u5 are formed from the two by one product each.
void twisted_step(pair_t* p, std::int32_t n, const twiddle_set* set5) {
    const std::size_t fp = fifth_pairs(n);
    const radix5_constants k = constants_of(set5);
    const double* row = set5->rows[n + 1];
    over_positions(set5, n, [&](std::size_t b, cpair u4) {
        const five v = read5(p, fp, b);
        const cpair u1 = twiddle(row, b);
        const cpair u3 = mul_conj(u4, u1), u5 = mul(u4, u1);
        const cpair p1 = v.x[1] + v.x[4], q1 = v.x[4] - v.x[1], p2 = v.x[2] + v.x[3], q2 = v.x[2] - v.x[3];
        const cpair g1 = (v.x[0] + k.c * q1) + k.a * q2, h1 = k.d * p1 + k.b * p2;
        const cpair g3 = (v.x[0] + k.a * q1) + k.c * q2, h3 = k.b * p1 - k.d * p2;
        const cpair alternating = (((v.x[0] - v.x[1]) + v.x[2]) - v.x[3]) + v.x[4];
        store(p + b, mul(add_i(g1, h1), u1));
        store(p + 4 * fp + b, mul_conj(sub_i(g1, h1), u1));
        store(p + fp + b, mul(add_i(g3, h3), u3));
        store(p + 3 * fp + b, mul_conj(sub_i(g3, h3), u3));
        store(p + 2 * fp + b, mul(alternating, u5));
    });
}

void inverse_twisted_step(pair_t* p, std::int32_t n, const twiddle_set* set5) {
    const std::size_t fp = fifth_pairs(n);
    const radix5_constants k = constants_of(set5);
    const double* row = set5->rows[n + 1];
    over_positions(set5, n, [&](std::size_t b, cpair u4) {
        const five v = read5(p, fp, b);
        const cpair u1 = twiddle(row, b);
        const cpair u3 = mul_conj(u4, u1), u5 = mul(u4, u1);
        const cpair y0 = mul_conj(v.x[0], u1), y1 = mul_conj(v.x[1], u3), y2 = mul_conj(v.x[2], u5);
        const cpair y3 = mul(v.x[3], u3), y4 = mul(v.x[4], u1);
        const cpair sum_p = y0 + y4, dif_q = y4 - y0, sum_r = y1 + y3, dif_s = y3 - y1;
        // fifth s: (-1)^s y2 + C1 P + i S1 Q + C3 R + i S3 S, with
        // (C1, S1, C3, S3) = (1,0,1,0), (-c,d,-a,b), (a,b,c,-d), (-a,b,-c,-d), (c,d,a,b).
        store(p + b, (y2 + sum_p) + sum_r);
        store(p + fp + b, add_i((-(k.c * sum_p) - k.a * sum_r) - y2, k.d * dif_q + k.b * dif_s));
        store(p + 2 * fp + b, add_i((k.a * sum_p + k.c * sum_r) + y2, k.b * dif_q - k.d * dif_s));
        store(p + 3 * fp + b, add_i((-(k.a * sum_p) - k.c * sum_r) - y2, k.b * dif_q - k.d * dif_s));
        store(p + 4 * fp + b, add_i((k.c * sum_p + k.a * sum_r) + y2, k.d * dif_q + k.b * dif_s));
    });
}

// Fifths are handled in address order, each finished before the next.
template <typename Each>
void each_fifth(pair_t* points, const pair_t* other, std::int32_t n, Each each) {
    const std::size_t fp = fifth_pairs(n);
    for (std::size_t s = 0; s < 5; ++s) {
        each(points + s * fp, other == nullptr ? nullptr : other + s * fp);
    }
}

}  // namespace

void forward_plain_radix5(pair_t* points, std::int32_t n, const twiddle_set* table, const twiddle_set* set5) {
    plain_step(points, n, set5);
    each_fifth(points, nullptr, n, [&](pair_t* f, const pair_t*) { forward_plain(f, n, table); });
}

void forward_twisted_radix5(pair_t* points, std::int32_t n, const twiddle_set* table, const twiddle_set* set5) {
    twisted_step(points, n, set5);
    each_fifth(points, nullptr, n, [&](pair_t* f, const pair_t*) { forward_plain(f, n, table); });
}

void inverse_plain_radix5(pair_t* points, std::int32_t n, const twiddle_set* table, const twiddle_set* set5) {
    each_fifth(points, nullptr, n, [&](pair_t* f, const pair_t*) { inverse_plain(f, n, table); });
    inverse_plain_step(points, n, set5);
}

void inverse_twisted_radix5(pair_t* points, std::int32_t n, const twiddle_set* table, const twiddle_set* set5) {
    each_fifth(points, nullptr, n, [&](pair_t* f, const pair_t*) { inverse_plain(f, n, table); });
    inverse_twisted_step(points, n, set5);
}

void square_inverse_plain_radix5(pair_t* points, std::int32_t n, const twiddle_set* table,
                                 const twiddle_set* set5) {
    each_fifth(points, nullptr, n, [&](pair_t* f, const pair_t*) { square_inverse_plain(f, n, table); });
    inverse_plain_step(points, n, set5);
}

void square_inverse_twisted_radix5(pair_t* points, std::int32_t n, const twiddle_set* table,
                                   const twiddle_set* set5) {
    each_fifth(points, nullptr, n, [&](pair_t* f, const pair_t*) { square_inverse_plain(f, n, table); });
    inverse_twisted_step(points, n, set5);
}

void multiply_inverse_plain_radix5(pair_t* points, const pair_t* other, std::int32_t n, const twiddle_set* table,
                                   const twiddle_set* set5) {
    each_fifth(points, other, n, [&](pair_t* f, const pair_t* g) { multiply_inverse_plain(f, g, n, table); });
    inverse_plain_step(points, n, set5);
}

void multiply_inverse_twisted_radix5(pair_t* points, const pair_t* other, std::int32_t n,
                                     const twiddle_set* table, const twiddle_set* set5) {
    each_fifth(points, other, n, [&](pair_t* f, const pair_t* g) { multiply_inverse_plain(f, g, n, table); });
    inverse_twisted_step(points, n, set5);
}

// The 80-point passes: the same step over sixteen positions (ten direct,
// six turned by i) around five 16-point leaves.
void forward_plain80(pair_t* points, const twiddle_set* table, const twiddle_set* set5) {
    forward_plain_radix5(points, pass_log, table, set5);
}
void forward_twisted80(pair_t* points, const twiddle_set* table, const twiddle_set* set5) {
    forward_twisted_radix5(points, pass_log, table, set5);
}
void inverse_plain80(pair_t* points, const twiddle_set* table, const twiddle_set* set5) {
    inverse_plain_radix5(points, pass_log, table, set5);
}
void inverse_twisted80(pair_t* points, const twiddle_set* table, const twiddle_set* set5) {
    inverse_twisted_radix5(points, pass_log, table, set5);
}
void square_inverse_plain80(pair_t* points, const twiddle_set* table, const twiddle_set* set5) {
    square_inverse_plain_radix5(points, pass_log, table, set5);
}
void square_inverse_twisted80(pair_t* points, const twiddle_set* table, const twiddle_set* set5) {
    square_inverse_twisted_radix5(points, pass_log, table, set5);
}
void multiply_inverse_plain80(pair_t* points, const pair_t* other, const twiddle_set* table,
                              const twiddle_set* set5) {
    multiply_inverse_plain_radix5(points, other, pass_log, table, set5);
}
void multiply_inverse_twisted80(pair_t* points, const pair_t* other, const twiddle_set* table,
                                const twiddle_set* set5) {
    multiply_inverse_twisted_radix5(points, other, pass_log, table, set5);
}

}  // namespace km_FFTv2
