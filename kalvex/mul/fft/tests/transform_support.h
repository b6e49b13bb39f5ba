// Test support for the FFTv2 transform kernels: a twiddle table built by the
// kernels' own builders (its values are checked on their own elsewhere), the
// bin order that the forward members promise, and two independent oracles:
// a direct O(N^2) transform in long double and an exact O(N^2) integer
// convolution.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <complex>
#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "kalvex/mul/fft/sse3/transforms.h"

namespace km_FFTv2::testing {

// Factor-1, factor-3 and factor-5 sets in one block, as the table lays them out.
class TwiddleTable {
public:
    TwiddleTable(std::int32_t depth1, std::int32_t depth3, std::int32_t depth5) {
        const std::size_t bytes =
            twiddle_set_bytes(1, depth1) + twiddle_set_bytes(3, depth3) + twiddle_set_bytes(5, depth5);
        memory_.resize(bytes / sizeof(pair_t) + 1);
        double* data = memory_.front().real;
        twiddle_set::build(&sets_[0], data, 1, depth1);
        data += twiddle_set_bytes(1, depth1) / sizeof(double);
        twiddle_set::build_radix3(&sets_[1], data, depth3);
        data += twiddle_set_bytes(3, depth3) / sizeof(double);
        twiddle_set::build_radix5(&sets_[2], data, depth5);
    }
    const twiddle_set* table() const { return &sets_[0]; }
    const twiddle_set* set3() const { return &sets_[1]; }
    const twiddle_set* set5() const { return &sets_[2]; }

private:
    std::vector<pair_t> memory_;
    twiddle_set sets_[4] = {};
};

using complex = std::complex<long double>;

inline complex get(const std::vector<pair_t>& buffer, std::size_t n) {
    return {buffer[n / 2].real[n % 2], buffer[n / 2].imag[n % 2]};
}
inline void put(std::vector<pair_t>& buffer, std::size_t n, double re, double im) {
    buffer[n / 2].real[n % 2] = re;
    buffer[n / 2].imag[n % 2] = im;
}

// Where a forward member leaves its bins: position q holds
// sum_p x_p e^{+2 pi i p exponent[q] / modulus}; modulus is N for the plain
// kind and 2N (odd exponents) for the twisted kind.
struct BinOrder {
    std::int64_t modulus;
    std::vector<std::int64_t> exponent;
};

// Plain order P(L) and twisted order U(L) of the power-of-two transforms:
// P(4) = 0 1 2 3, U(4) = 1 7 5 3; P(L) = 2P(L/2), U(L/2);
// U(L) = 4P(L/2) + 1, (4P(L/2) - 1) mod 2L.
inline std::vector<std::int64_t> twisted_order(std::int64_t length);

inline std::vector<std::int64_t> plain_order(std::int64_t length) {
    if (length == 4) {
        return {0, 1, 2, 3};
    }
    std::vector<std::int64_t> out;
    for (std::int64_t p : plain_order(length / 2)) {
        out.push_back(2 * p);
    }
    for (std::int64_t u : twisted_order(length / 2)) {
        out.push_back(u);
    }
    return out;
}
inline std::vector<std::int64_t> twisted_order(std::int64_t length) {
    if (length == 4) {
        return {1, 7, 5, 3};
    }
    std::vector<std::int64_t> out;
    const std::vector<std::int64_t> half = plain_order(length / 2);
    for (std::int64_t p : half) {
        out.push_back(4 * p + 1);
    }
    for (std::int64_t p : half) {
        out.push_back(((4 * p - 1) % (2 * length) + 2 * length) % (2 * length));
    }
    return out;
}

inline BinOrder pow2_order(std::int64_t length, bool twisted) {
    return twisted ? BinOrder{2 * length, twisted_order(length)} : BinOrder{length, plain_order(length)};
}

// One radix-r split (r = 3 or 5) over plain sub-transforms of M points:
// part j, position k holds exponent (r' P_M(k) + classes[j]) mod modulus,
// r' = r (plain) or 2r (twisted).
inline BinOrder split_order(std::int64_t parts, std::int64_t sub_length, bool twisted,
                            const std::vector<std::int64_t>& classes) {
    const std::int64_t length = parts * sub_length;
    const std::int64_t modulus = twisted ? 2 * length : length;
    const std::int64_t scale = twisted ? 2 * parts : parts;
    BinOrder order{modulus, {}};
    const std::vector<std::int64_t> sub = plain_order(sub_length);
    for (std::int64_t c : classes) {
        for (std::int64_t p : sub) {
            order.exponent.push_back(((scale * p + c) % modulus + modulus) % modulus);
        }
    }
    return order;
}

inline std::vector<pair_t> random_points(std::size_t count, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<pair_t> out(count / 2);
    for (std::size_t n = 0; n < count; ++n) {
        put(out, n, value(rng), value(rng));
    }
    return out;
}

// Random Gaussian integers with parts in [0, 2^bits).
inline std::vector<pair_t> random_integers(std::size_t count, int bits, std::mt19937_64& rng) {
    std::uniform_int_distribution<std::int64_t> value(0, (std::int64_t{1} << bits) - 1);
    std::vector<pair_t> out(count / 2);
    for (std::size_t n = 0; n < count; ++n) {
        put(out, n, static_cast<double>(value(rng)), static_cast<double>(value(rng)));
    }
    return out;
}

// Largest deviation of a forward member's output from the direct transform.
inline long double forward_error(const std::vector<pair_t>& input, const std::vector<pair_t>& output,
                                 const BinOrder& order) {
    const std::size_t count = input.size() * 2;
    const long double pi = 3.14159265358979323846264338327950288L;
    std::vector<complex> root(static_cast<std::size_t>(order.modulus));
    for (std::int64_t t = 0; t < order.modulus; ++t) {
        const long double angle = 2 * pi * static_cast<long double>(t) / static_cast<long double>(order.modulus);
        root[static_cast<std::size_t>(t)] = {cosl(angle), sinl(angle)};
    }
    long double worst = 0;
    for (std::size_t q = 0; q < count; ++q) {
        complex sum = 0;
        for (std::size_t p = 0; p < count; ++p) {
            const std::int64_t t = (static_cast<std::int64_t>(p) * order.exponent[q]) % order.modulus;
            sum += get(input, p) * root[static_cast<std::size_t>(t)];
        }
        worst = std::max(worst, std::abs(sum - get(output, q)));
    }
    return worst;
}

// Exact convolution of Gaussian integers; negacyclic: index N wraps to 0
// with a change of sign.
inline std::vector<std::complex<std::int64_t>> convolution(const std::vector<pair_t>& x, const std::vector<pair_t>& y,
                                                           bool negacyclic) {
    const std::size_t count = x.size() * 2;
    std::vector<std::complex<std::int64_t>> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        const complex a = get(x, i);
        const std::int64_t ar = static_cast<std::int64_t>(a.real()), ai = static_cast<std::int64_t>(a.imag());
        for (std::size_t j = 0; j < count; ++j) {
            const complex b = get(y, j);
            const std::int64_t br = static_cast<std::int64_t>(b.real()), bi = static_cast<std::int64_t>(b.imag());
            std::complex<std::int64_t> term{ar * br - ai * bi, ar * bi + ai * br};
            std::size_t k = i + j;
            if (k >= count) {
                k -= count;
                if (negacyclic) {
                    term = -term;
                }
            }
            out[k] += term;
        }
    }
    return out;
}

// One transform length of one kind with the members that serve it.
struct Members {
    std::string name;
    std::size_t count;  // points
    bool twisted;       // negacyclic products
    BinOrder order;
    std::function<void(pair_t*)> forward;
    std::function<void(pair_t*)> inverse;
    std::function<void(pair_t*)> square_inverse;
    std::function<void(pair_t*, const pair_t*)> multiply_inverse;
};

// Failures name the member set instead of dumping its bytes.
inline void PrintTo(const Members& m, std::ostream* os) {
    *os << m.name;
}

inline std::string printable(const ::testing::TestParamInfo<Members>& info) {
    return info.param.name;
}

inline bool same_bits(const std::vector<pair_t>& a, const std::vector<pair_t>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(pair_t)) == 0;
}

// The checks every member set must pass: the forward output is the transform
// in the promised order, the inverse returns N times the input, the fused
// members equal the pointwise pass plus the inverse bit for bit, products of
// integer inputs round to the exact convolution, and zeros stay zeros.
inline void check_members(const Members& m) {
    std::mt19937_64 rng(0x6a09e667f3bcc908ULL ^ m.count);
    const long double n = static_cast<long double>(m.count);
    const long double tolerance = 1e-13L * n;

    const std::vector<pair_t> input = random_points(m.count, rng);
    std::vector<pair_t> spectrum = input;
    m.forward(spectrum.data());
    EXPECT_LT(forward_error(input, spectrum, m.order), tolerance) << "forward transform";

    std::vector<pair_t> back = spectrum;
    m.inverse(back.data());
    long double worst = 0;
    for (std::size_t p = 0; p < m.count; ++p) {
        worst = std::max(worst, std::abs(get(back, p) - n * get(input, p)));
    }
    EXPECT_LT(worst, tolerance) << "inverse of forward";

    // Fused members against the pointwise pass followed by the inverse.
    const std::vector<pair_t> other_input = random_points(m.count, rng);
    std::vector<pair_t> other = other_input;
    m.forward(other.data());
    const std::vector<pair_t> other_kept = other;
    std::vector<pair_t> squared = spectrum, squared_then = spectrum;
    std::vector<pair_t> multiplied = spectrum, multiplied_then = spectrum;
    for (std::size_t p = 0; p < m.count; ++p) {
        const double re = get(spectrum, p).real(), im = get(spectrum, p).imag();
        const double ore = get(other, p).real(), oim = get(other, p).imag();
        put(squared_then, p, re * re - im * im, re * im + im * re);
        put(multiplied_then, p, re * ore - im * oim, re * oim + im * ore);
    }
    m.square_inverse(squared.data());
    m.inverse(squared_then.data());
    EXPECT_TRUE(same_bits(squared, squared_then)) << "square then inverse";
    m.multiply_inverse(multiplied.data(), other.data());
    m.inverse(multiplied_then.data());
    EXPECT_TRUE(same_bits(multiplied, multiplied_then)) << "multiply then inverse";
    EXPECT_TRUE(same_bits(other, other_kept)) << "second operand written";

    // Exact products: parts small enough that every sum stays far below 2^52.
    const int bits = m.count <= 1024 ? 12 : 10;
    const std::vector<pair_t> x = random_integers(m.count, bits, rng), y = random_integers(m.count, bits, rng);
    std::vector<pair_t> fx = x, fy = y, fsq = x;
    m.forward(fx.data());
    m.forward(fy.data());
    m.forward(fsq.data());
    m.multiply_inverse(fx.data(), fy.data());
    m.square_inverse(fsq.data());
    const auto product = convolution(x, y, m.twisted);
    const auto square = convolution(x, x, m.twisted);
    int wrong = 0;
    for (std::size_t p = 0; p < m.count; ++p) {
        const complex v = get(fx, p) / n, s = get(fsq, p) / n;
        wrong += std::llround(static_cast<double>(v.real())) != product[p].real();
        wrong += std::llround(static_cast<double>(v.imag())) != product[p].imag();
        wrong += std::llround(static_cast<double>(s.real())) != square[p].real();
        wrong += std::llround(static_cast<double>(s.imag())) != square[p].imag();
    }
    EXPECT_EQ(wrong, 0) << "rounded products differ from the exact convolution";

    std::vector<pair_t> zeros(m.count / 2, pair_t{});
    m.forward(zeros.data());
    m.square_inverse(zeros.data());
    for (std::size_t p = 0; p < m.count; ++p) {
        EXPECT_EQ(get(zeros, p), complex(0)) << "zeros at " << p;
    }
}

}  // namespace km_FFTv2::testing
