// Power-of-two transforms of any length: one radix-4 butterfly step over the
// whole buffer, then the four quarters depth first, down to the leaves.
// Forward steps come before the quarters (decimation in frequency), inverse
// steps after them (decimation in time), so a square or product only ever
// happens inside a leaf, and every quarter is finished while it is small.
#include "kalvex/mul/fft/sse3/complex_pairs.h"
#include "kalvex/mul/fft/sse3/transforms.h"

namespace km_FFTv2 {
namespace {

using namespace kernel;

// The leaves end the recursion at 16, 32 or 64 points; above that a step
// divides by four, so odd n end in 32-point leaves, even n in 64-point ones.
constexpr std::int32_t largest_leaf = 6;

// A buffer of 2^n points is 2^(n-1) pairs, so a quarter is 2^(n-3) of them: n = 8 gives 256
// points, 128 pairs and quarters of 32 pairs.
std::size_t quarter_pairs(std::int32_t n) {
    return std::size_t{1} << (n - 3);
}

// Twiddles w_k = e^{+2 pi i k / N} of level n.
void plain_butterfly(pair_t* p, std::int32_t n, const twiddle_set* table) {
    const std::size_t qp = quarter_pairs(n);
    const double* row = table->rows[n];
    for (std::size_t b = 0; b < qp; ++b) {
        const cpair x0 = load(p + b), x1 = load(p + qp + b), x2 = load(p + 2 * qp + b), x3 = load(p + 3 * qp + b);
        const cpair t0 = x0 + x2, t1 = x1 + x3, t2 = x0 - x2, t3 = x1 - x3;
        const cpair w = twiddle(row, b);
        // The quarters receive the outputs k = 4j, 4j + 2, 4j + 1 and 4j - 1, in that order. The
        // second needs no twiddle here: the factor e^{2 pi i m (4j + 2) / N} left on its point m
        // is already the kernel of a twisted transform of N/4 points, which is why forward_plain
        // hands that quarter to forward_twisted.
        store(p + b, t0 + t1);
        store(p + qp + b, t0 - t1);
        store(p + 2 * qp + b, mul(add_i(t2, t3), w));
        // Outputs 4j - 1 cover the residue 3 mod 4, so the factor is w^-1 instead of w^3 and the
        // conjugate of the loaded twiddle is enough.
        store(p + 3 * qp + b, mul_conj(sub_i(t2, t3), w));
    }
}

void inverse_plain_butterfly(pair_t* p, std::int32_t n, const twiddle_set* table) {
    const std::size_t qp = quarter_pairs(n);
    const double* row = table->rows[n];
    for (std::size_t b = 0; b < qp; ++b) {
        const cpair x0 = load(p + b), x1 = load(p + qp + b), x2 = load(p + 2 * qp + b), x3 = load(p + 3 * qp + b);
        const cpair w = twiddle(row, b);
        const cpair a = mul_conj(x2, w), c = mul(x3, w);
        const cpair s = x0 + x1, d = x0 - x1, sum = a + c, diff = a - c;
        // In exact arithmetic each store is four times the forward step's input: in terms of those
        // inputs s = 2(x0 + x2) and sum = 2(x0 - x2), so s + sum = 4 x0. This is one step's share
        // of the unscaled factor N.
        store(p + b, s + sum);
        store(p + 2 * qp + b, s - sum);
        store(p + qp + b, sub_i(d, diff));
        store(p + 3 * qp + b, add_i(d, diff));
    }
}

// w = e^{+i pi k / M} and w' = w e^{+i pi / 4}: entries k and k + M/4 of
// level n + 1, both inside its quarter circle.
void twisted_butterfly(pair_t* p, std::int32_t n, const twiddle_set* table) {
    const std::size_t qp = quarter_pairs(n);
    // The row one level up has N/2 twiddles, or 2 qp pairs, so b + qp stays inside it: n = 7 has
    // qp = 16 and a row of 32 pairs.
    const double* row = table->rows[n + 1];
    for (std::size_t b = 0; b < qp; ++b) {
        const cpair x0 = load(p + b), x1 = load(p + qp + b), x2 = load(p + 2 * qp + b), x3 = load(p + 3 * qp + b);
        const cpair w = twiddle(row, b), w2 = twiddle(row, b + qp);
        const cpair a = mul(add_i(x0, x2), w), c = mul(add_i(x1, x3), w2);
        const cpair d = mul_conj(sub_i(x0, x2), w), e = mul_conj(sub_i(x1, x3), w2);
        // The quarters receive k = 4j, 4j + 2, 4j - 1 and 4j + 1. Once the twiddles are applied,
        // the first and third are left as plain transforms and the second and fourth as twisted
        // ones, the order in which forward_twisted recurses.
        store(p + b, a + c);
        store(p + qp + b, a - c);
        store(p + 2 * qp + b, d + e);
        store(p + 3 * qp + b, d - e);
    }
}

void inverse_twisted_butterfly(pair_t* p, std::int32_t n, const twiddle_set* table) {
    const std::size_t qp = quarter_pairs(n);
    const double* row = table->rows[n + 1];
    for (std::size_t b = 0; b < qp; ++b) {
        const cpair x0 = load(p + b), x1 = load(p + qp + b), x2 = load(p + 2 * qp + b), x3 = load(p + 3 * qp + b);
        const cpair w = twiddle(row, b), w2 = twiddle(row, b + qp);
        const cpair u = mul_conj(x0 + x1, w), r = mul(x2 + x3, w);
        const cpair u2 = mul_conj(x0 - x1, w2), r2 = mul(x2 - x3, w2);
        store(p + b, u + r);
        // In the forward step's inputs u = 2(x0 + i x2) and r = 2(x0 - i x2), so the difference is
        // 4i x2 and the factor -i leaves 4 x2.
        store(p + 2 * qp + b, times_minus_i(u - r));
        store(p + qp + b, u2 + r2);
        store(p + 3 * qp + b, times_minus_i(u2 - r2));
    }
}

// The pointwise operation of an inverse-side traversal, applied in its leaves.
enum class pointwise { none, square, multiply };

// Declared ahead because the two templates call each other.
template <pointwise op>
void inverse_plain_any(pair_t* p, const pair_t* other, std::int32_t n, const twiddle_set* table);

template <pointwise op>
void inverse_twisted_any(pair_t* p, const pair_t* other, std::int32_t n, const twiddle_set* table) {
    // Any n other than 4 and 5 takes the 64-point leaf, so n must be at least 4. The recursion
    // takes 2 off an n of 7 or more and therefore stops at 5 or 6; the 16-point leaf runs only
    // when the caller itself passes n = 4.
    if (n <= largest_leaf) {
        if constexpr (op == pointwise::none) {
            (n == 4 ? inverse_twisted16 : n == 5 ? inverse_twisted32 : inverse_twisted64)(p, table);
        } else if constexpr (op == pointwise::square) {
            (n == 4 ? square_inverse_twisted16 : n == 5 ? square_inverse_twisted32 : square_inverse_twisted64)(p, table);
        } else {
            (n == 4 ? multiply_inverse_twisted16 : n == 5 ? multiply_inverse_twisted32 : multiply_inverse_twisted64)(
                p, other, table);
        }
        return;
    }
    const std::size_t qp = quarter_pairs(n);
    // Without a multiply, other is null and is passed on as it is, since offsetting a null pointer
    // is undefined behaviour.
    const auto at = [&](std::size_t q) { return op == pointwise::multiply ? other + q * qp : other; };
    inverse_plain_any<op>(p, at(0), n - 2, table);
    inverse_twisted_any<op>(p + qp, at(1), n - 2, table);
    inverse_plain_any<op>(p + 2 * qp, at(2), n - 2, table);
    inverse_twisted_any<op>(p + 3 * qp, at(3), n - 2, table);
    // Has to wait for all four quarters, because each b combines one pair from each of them.
    inverse_twisted_butterfly(p, n, table);
}

template <pointwise op>
void inverse_plain_any(pair_t* p, const pair_t* other, std::int32_t n, const twiddle_set* table) {
    if (n <= largest_leaf) {
        if constexpr (op == pointwise::none) {
            (n == 4 ? inverse_plain16 : n == 5 ? inverse_plain32 : inverse_plain64)(p, table);
        } else if constexpr (op == pointwise::square) {
            (n == 4 ? square_inverse_plain16 : n == 5 ? square_inverse_plain32 : square_inverse_plain64)(p, table);
        } else {
            (n == 4 ? multiply_inverse_plain16 : n == 5 ? multiply_inverse_plain32 : multiply_inverse_plain64)(
                p, other, table);
        }
        return;
    }
    const std::size_t qp = quarter_pairs(n);
    const auto at = [&](std::size_t q) { return op == pointwise::multiply ? other + q * qp : other; };
    // Only the second quarter is twisted, mirroring the kinds forward_plain gave the quarters.
    inverse_plain_any<op>(p, at(0), n - 2, table);
    inverse_twisted_any<op>(p + qp, at(1), n - 2, table);
    inverse_plain_any<op>(p + 2 * qp, at(2), n - 2, table);
    inverse_plain_any<op>(p + 3 * qp, at(3), n - 2, table);
    inverse_plain_butterfly(p, n, table);
}

}  // namespace

void forward_plain(pair_t* points, std::int32_t n, const twiddle_set* table) {
    if (n <= largest_leaf) {
        (n == 4 ? forward_plain16 : n == 5 ? forward_plain32 : forward_plain64)(points, table);
        return;
    }
    const std::size_t qp = quarter_pairs(n);
    // For n = 9 this step covers 512 points; the quarters have n = 7, are stepped once more and
    // end in sixteen 32-point leaves.
    plain_butterfly(points, n, table);
    forward_plain(points, n - 2, table);
    forward_twisted(points + qp, n - 2, table);
    forward_plain(points + 2 * qp, n - 2, table);
    forward_plain(points + 3 * qp, n - 2, table);
}

void forward_twisted(pair_t* points, std::int32_t n, const twiddle_set* table) {
    if (n <= largest_leaf) {
        (n == 4 ? forward_twisted16 : n == 5 ? forward_twisted32 : forward_twisted64)(points, table);
        return;
    }
    const std::size_t qp = quarter_pairs(n);
    twisted_butterfly(points, n, table);
    forward_plain(points, n - 2, table);
    forward_twisted(points + qp, n - 2, table);
    forward_plain(points + 2 * qp, n - 2, table);
    forward_twisted(points + 3 * qp, n - 2, table);
}

void inverse_plain(pair_t* points, std::int32_t n, const twiddle_set* table) {
    inverse_plain_any<pointwise::none>(points, nullptr, n, table);
}
void inverse_twisted(pair_t* points, std::int32_t n, const twiddle_set* table) {
    inverse_twisted_any<pointwise::none>(points, nullptr, n, table);
}
void square_inverse_plain(pair_t* points, std::int32_t n, const twiddle_set* table) {
    inverse_plain_any<pointwise::square>(points, nullptr, n, table);
}
void square_inverse_twisted(pair_t* points, std::int32_t n, const twiddle_set* table) {
    inverse_twisted_any<pointwise::square>(points, nullptr, n, table);
}
// other must be in the scrambled order that forward_plain leaves for the same n, because the
// leaves match points by position and both pointers advance by the same quarters.
void multiply_inverse_plain(pair_t* points, const pair_t* other, std::int32_t n, const twiddle_set* table) {
    inverse_plain_any<pointwise::multiply>(points, other, n, table);
}
void multiply_inverse_twisted(pair_t* points, const pair_t* other, std::int32_t n, const twiddle_set* table) {
    inverse_twisted_any<pointwise::multiply>(points, other, n, table);
}

}  // namespace km_FFTv2
