// Lengths of three times a power of two: one radix-3 split into thirds, each
// third then a plain power-of-two transform. Only a quarter circle of each
// factor-3 level is stored; angles beyond it are turned by i or negated.
#include "kalvex/mul/fft/sse3/complex_pairs.h"
#include "kalvex/mul/fft/sse3/transforms.h"

namespace km_FFTv2 {
namespace {

using namespace kernel;

// The 48-point kernels split into thirds of 16 points.
constexpr std::int32_t leaf_log = 4;
constexpr std::size_t leaf_third_pairs = 8;

struct radix3_constants {
    __m128d half;        // 1/2, both lanes
    __m128d sqrt3_half;  // sqrt(3)/2, both lanes
};
radix3_constants constants_of(const twiddle_set* set3) {
    return {constant(set3->base + 2), constant(set3->base + 4)};
}

// Visits every pair block b of a third (k = 2b, 2b+1 < M) with
// w_k = e^{+2 pi i k / (3M)}: level n of factor 3 holds 3M/4 of them, past
// those i times the first M/4. One loop per range, no test of the position.
template <typename Body>
void over_plain_twiddles(const twiddle_set* set3, std::int32_t n, Body body) {
    const std::size_t stored_pairs = (std::size_t{3} << n) / 8;
    const std::size_t third_pairs = std::size_t{1} << (n - 1);
    const double* row = set3->rows[n];
    for (std::size_t b = 0; b < stored_pairs; ++b) {
        body(b, twiddle(row, b));
    }
    for (std::size_t b = stored_pairs; b < third_pairs; ++b) {
        body(b, times_i(twiddle(row, b - stored_pairs)));
    }
}

// Visits every pair block with z^k = e^{+2 pi i k / (6M)} (level n + 1) and
// g_k = z^{4k} from level n - 1, which holds 3M/8 of them: g_k is the entry,
// then i times it, then minus it, over three ranges of 3M/8, 3M/8 and M/4.
template <typename Body>
void over_twisted_twiddles(const twiddle_set* set3, std::int32_t n, Body body) {
    const std::size_t stored_pairs = (std::size_t{3} << n) / 16;
    const std::size_t third_pairs = std::size_t{1} << (n - 1);
    const double* quarter = set3->rows[n - 1];
    const double* row = set3->rows[n + 1];
    for (std::size_t b = 0; b < stored_pairs; ++b) {
        body(b, twiddle(row, b), twiddle(quarter, b));
    }
    for (std::size_t b = stored_pairs; b < 2 * stored_pairs; ++b) {
        body(b, twiddle(row, b), times_i(twiddle(quarter, b - stored_pairs)));
    }
    for (std::size_t b = 2 * stored_pairs; b < third_pairs; ++b) {
        body(b, twiddle(row, b), -twiddle(quarter, b - 2 * stored_pairs));
    }
}

// Plain step over thirds of M = 2^n points (n = 4 for the 48-point kernels).
void plain_step(pair_t* p, std::int32_t n, const twiddle_set* set3) {
    const std::size_t tp = std::size_t{1} << (n - 1);
    const radix3_constants k = constants_of(set3);
    over_plain_twiddles(set3, n, [&](std::size_t b, cpair w) {
        const cpair x0 = load(p + b), x1 = load(p + tp + b), x2 = load(p + 2 * tp + b);
        const cpair s = x1 + x2, d = x1 - x2;
        const cpair centre = x0 - k.half * s;
        const cpair spin = k.sqrt3_half * d;
        store(p + b, x0 + s);
        store(p + tp + b, mul(add_i(centre, spin), w));
        store(p + 2 * tp + b, mul_conj(sub_i(centre, spin), w));
    });
}

void inverse_plain_step(pair_t* p, std::int32_t n, const twiddle_set* set3) {
    const std::size_t tp = std::size_t{1} << (n - 1);
    const radix3_constants k = constants_of(set3);
    over_plain_twiddles(set3, n, [&](std::size_t b, cpair w) {
        const cpair x0 = load(p + b), x1 = load(p + tp + b), x2 = load(p + 2 * tp + b);
        const cpair u = mul_conj(x1, w), r = mul(x2, w);
        const cpair s = u + r;
        const cpair centre = x0 - k.half * s;
        const cpair spin = k.sqrt3_half * (u - r);
        store(p + b, x0 + s);
        store(p + tp + b, sub_i(centre, spin));
        store(p + 2 * tp + b, add_i(centre, spin));
    });
}

// Twisted step: the odd classes 1, 3, -1 modulo 6 of a transform of twice
// the length, so that every third afterwards is a plain transform.
void twisted_step(pair_t* p, std::int32_t n, const twiddle_set* set3) {
    const std::size_t tp = std::size_t{1} << (n - 1);
    const radix3_constants k = constants_of(set3);
    over_twisted_twiddles(set3, n, [&](std::size_t b, cpair z, cpair g) {
        const cpair x0 = load(p + b), x1 = load(p + tp + b), x2 = load(p + 2 * tp + b);
        const cpair s = x1 + x2, d = x1 - x2;
        const cpair centre = x0 + k.half * d;
        const cpair spin = k.sqrt3_half * s;
        const cpair z3 = mul_conj(g, z);
        store(p + b, mul(add_i(centre, spin), z));
        store(p + tp + b, mul((x0 - x1) + x2, z3));
        store(p + 2 * tp + b, mul_conj(sub_i(centre, spin), z));
    });
}

void inverse_twisted_step(pair_t* p, std::int32_t n, const twiddle_set* set3) {
    const std::size_t tp = std::size_t{1} << (n - 1);
    const radix3_constants k = constants_of(set3);
    over_twisted_twiddles(set3, n, [&](std::size_t b, cpair z, cpair g) {
        const cpair x0 = load(p + b), x1 = load(p + tp + b), x2 = load(p + 2 * tp + b);
        const cpair z3 = mul_conj(g, z);
        const cpair s = mul_conj(x0, z), u = mul_conj(x1, z3), r = mul(x2, z);
        const cpair centre = k.half * (r + s);
        const cpair spin = k.sqrt3_half * (s - r);
        store(p + b, (s + u) + r);
        store(p + tp + b, sub_i(centre - u, spin));
        store(p + 2 * tp + b, sub_i(u - centre, spin));
    });
}

void thirds_forward(pair_t* p, const twiddle_set* table) {
    for (std::size_t t = 0; t < 3; ++t) {
        forward_plain16(p + t * leaf_third_pairs, table);
    }
}

}  // namespace

void forward_plain48(pair_t* points, const twiddle_set* table, const twiddle_set* set3) {
    plain_step(points, leaf_log, set3);
    thirds_forward(points, table);
}

void forward_twisted48(pair_t* points, const twiddle_set* table, const twiddle_set* set3) {
    twisted_step(points, leaf_log, set3);
    thirds_forward(points, table);
}

void forward_twisted_radix3(pair_t* points, std::int32_t n, const twiddle_set* table, const twiddle_set* set3) {
    if (n == leaf_log) {
        forward_twisted48(points, table, set3);
        return;
    }
    twisted_step(points, n, set3);
    const std::size_t tp = std::size_t{1} << (n - 1);
    for (std::size_t t = 0; t < 3; ++t) {
        forward_plain(points + t * tp, n, table);
    }
}

void inverse_plain48(pair_t* points, const twiddle_set* table, const twiddle_set* set3) {
    for (std::size_t t = 0; t < 3; ++t) {
        inverse_plain16(points + t * leaf_third_pairs, table);
    }
    inverse_plain_step(points, leaf_log, set3);
}

void inverse_twisted48(pair_t* points, const twiddle_set* table, const twiddle_set* set3) {
    for (std::size_t t = 0; t < 3; ++t) {
        inverse_plain16(points + t * leaf_third_pairs, table);
    }
    inverse_twisted_step(points, leaf_log, set3);
}

void square_inverse_plain48(pair_t* points, const twiddle_set* table, const twiddle_set* set3) {
    for (std::size_t t = 0; t < 3; ++t) {
        square_inverse_plain16(points + t * leaf_third_pairs, table);
    }
    inverse_plain_step(points, leaf_log, set3);
}

void square_inverse_twisted48(pair_t* points, const twiddle_set* table, const twiddle_set* set3) {
    for (std::size_t t = 0; t < 3; ++t) {
        square_inverse_plain16(points + t * leaf_third_pairs, table);
    }
    inverse_twisted_step(points, leaf_log, set3);
}

void multiply_inverse_plain48(pair_t* points, const pair_t* other, const twiddle_set* table,
                              const twiddle_set* set3) {
    for (std::size_t t = 0; t < 3; ++t) {
        multiply_inverse_plain16(points + t * leaf_third_pairs, other + t * leaf_third_pairs, table);
    }
    inverse_plain_step(points, leaf_log, set3);
}

void multiply_inverse_twisted48(pair_t* points, const pair_t* other, const twiddle_set* table,
                                const twiddle_set* set3) {
    for (std::size_t t = 0; t < 3; ++t) {
        multiply_inverse_plain16(points + t * leaf_third_pairs, other + t * leaf_third_pairs, table);
    }
    inverse_twisted_step(points, leaf_log, set3);
}

}  // namespace km_FFTv2
