// Test support for the four-lane kernels: a 32-byte aligned table built by
// the set's own builders (its values are checked against sincos on their own),
// buffers in the block layout, the output orders the kernels promise, and a
// direct transform and convolution in long double as the oracle.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "kalvex/mul/fft/avx/transforms.h"

namespace km_FFTv2::four_lane_testing {

using complex = std::complex<long double>;

// 32-byte aligned doubles.
class AlignedDoubles {
public:
    explicit AlignedDoubles(std::size_t count)
        : data_(static_cast<double*>(std::aligned_alloc(32, ((count * sizeof(double) + 31) / 32) * 32))), count_(count) {
        for (std::size_t i = 0; i < count; ++i) data_.get()[i] = 0;
    }
    double* get() const { return data_.get(); }
    std::size_t size() const { return count_; }

private:
    struct Free {
        void operator()(double* p) const { std::free(p); }
    };
    std::unique_ptr<double, Free> data_;
    std::size_t count_;
};

// Families 1, 3 and 5 of the given depths, laid out as the table plan does.
class FourLaneTable {
public:
    FourLaneTable(std::int32_t depth1, std::int32_t depth3, std::int32_t depth5)
        : memory_(family_doubles(1, depth1) + family_doubles(3, depth3) + family_doubles(5, depth5)) {
        double* data = memory_.get();
        kmh_FFTv2_twiddles_AVX(&headers_[0], data, 1, depth1);
        data += family_doubles(1, depth1);
        kmh_FFTv2_twiddles3_AVX(&headers_[1], data, depth3);
        data += family_doubles(3, depth3);
        kmh_FFTv2_twiddles5_AVX(&headers_[2], data, depth5);
    }
    static std::size_t family_doubles(std::size_t m, std::int32_t depth) {
        return m << (depth < 4 ? 4 : depth);
    }
    const twiddle_set* table() const { return &headers_[0]; }
    const twiddle_set* family3() const { return &headers_[1]; }
    const twiddle_set* family5() const { return &headers_[2]; }

private:
    AlignedDoubles memory_;
    twiddle_set headers_[4] = {};
};

// One table deep enough for every kernel the tests run.
inline const FourLaneTable& shared_four_lane_table() {
    static const FourLaneTable table(14, 12, 12);
    return table;
}

inline complex point_of(const double* buffer, std::size_t j) {
    const double* block = buffer + 8 * (j / 4);
    return {block[j % 4], block[4 + j % 4]};
}
inline void set_point(double* buffer, std::size_t j, complex z) {
    double* block = buffer + 8 * (j / 4);
    block[j % 4] = static_cast<double>(z.real());
    block[4 + j % 4] = static_cast<double>(z.imag());
}

inline void fill_random(double* buffer, std::size_t n, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (std::size_t j = 0; j < n; ++j) set_point(buffer, j, {value(random), value(random)});
}

// Largest |a_j - scale * b_j| over n points.
inline long double largest_gap(const double* a, const std::vector<complex>& b, long double scale) {
    long double gap = 0;
    for (std::size_t j = 0; j < b.size(); ++j) gap = std::max(gap, std::abs(point_of(a, j) - scale * b[j]));
    return gap;
}

// ---- Output orders ---------------------------------------------------------
// Position p of a forward cyclic transform of n points holds X_K, K = order[p].
inline std::vector<std::int64_t> negacyclic_order(std::int64_t n);

inline std::vector<std::int64_t> cyclic_order(std::int64_t n) {
    if (n == 16) return {0, 1, 2, 15, 8, 9, 10, 7, 4, 5, 6, 3, 12, 13, 14, 11};
    std::vector<std::int64_t> out;
    if (n == 32) {
        for (auto c : cyclic_order(16)) out.push_back(2 * c);
        for (auto g : negacyclic_order(16)) out.push_back(2 * g + 1);
        return out;
    }
    const std::int64_t shifts[4] = {0, 2, 1, -1};
    const bool part_negacyclic[4] = {false, true, false, false};
    for (int p = 0; p < 4; ++p) {
        for (auto k : part_negacyclic[p] ? negacyclic_order(n / 4) : cyclic_order(n / 4)) {
            out.push_back(((4 * k + shifts[p]) % n + n) % n);
        }
    }
    return out;
}

inline std::vector<std::int64_t> negacyclic_order(std::int64_t n) {
    if (n == 16) return {0, 15, 2, 1, 8, 7, 10, 9, 4, 3, 6, 5, 12, 11, 14, 13};
    std::vector<std::int64_t> out;
    if (n == 32) {
        for (auto c : cyclic_order(16)) out.push_back(2 * c);
        for (auto c : cyclic_order(16)) out.push_back((2 * c - 1 + 32) % 32);
        return out;
    }
    const std::int64_t shifts[4] = {0, 2, -1, 1};
    const bool part_negacyclic[4] = {false, true, false, true};
    for (int p = 0; p < 4; ++p) {
        for (auto k : part_negacyclic[p] ? negacyclic_order(n / 4) : cyclic_order(n / 4)) {
            out.push_back(((4 * k + shifts[p]) % n + n) % n);
        }
    }
    return out;
}

// An odd pass of R parts of m points: part p holds K = R k + s_p.
inline std::vector<std::int64_t> odd_pass_order(int R, std::int64_t m) {
    const std::int64_t shifts3[3] = {0, 1, -1};
    const std::int64_t shifts5[5] = {0, 1, 2, -2, -1};
    const std::int64_t n = R * m;
    std::vector<std::int64_t> out;
    for (int p = 0; p < R; ++p) {
        for (auto k : cyclic_order(m)) {
            const std::int64_t s = R == 3 ? shifts3[p] : shifts5[p];
            out.push_back(((R * k + s) % n + n) % n);
        }
    }
    return out;
}

// ---- Long-double oracle ----------------------------------------------------
inline long double pi_ld() { return std::acos(-1.0L); }

// X_K = sum x_j e^(2 pi i j K/n), or e^(i pi j (2K+1)/n) for negacyclic:
// every exponent is a whole multiple of 2 pi/(2n), so the 2n roots of unity
// are computed once, each from its own angle.
inline std::vector<complex> direct_transform(const double* x, std::size_t n, bool negacyclic,
                                             const std::vector<std::int64_t>& order) {
    const std::int64_t steps = 2 * static_cast<std::int64_t>(n);
    std::vector<complex> roots(static_cast<std::size_t>(steps));
    for (std::int64_t t = 0; t < steps; ++t) {
        const long double angle = pi_ld() * static_cast<long double>(t) / static_cast<long double>(n);
        roots[static_cast<std::size_t>(t)] = complex(std::cos(angle), std::sin(angle));
    }
    std::vector<complex> out(n);
    for (std::size_t p = 0; p < n; ++p) {
        const std::int64_t step = negacyclic ? 2 * order[p] + 1 : 2 * order[p];
        complex sum = 0;
        for (std::size_t j = 0; j < n; ++j) {
            sum += point_of(x, j) * roots[static_cast<std::size_t>((static_cast<std::int64_t>(j) * step) % steps)];
        }
        out[p] = sum;
    }
    return out;
}

// Cyclic or negacyclic convolution in long double.
inline std::vector<complex> direct_convolution(const double* x, const double* y, std::size_t n, bool negacyclic) {
    std::vector<complex> out(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            const complex term = point_of(x, i) * point_of(y, j);
            const std::size_t k = i + j;
            if (k < n) out[k] += term;
            else out[k - n] += negacyclic ? -term : term;
        }
    }
    return out;
}

inline std::vector<complex> points_of(const double* x, std::size_t n) {
    std::vector<complex> out(n);
    for (std::size_t j = 0; j < n; ++j) out[j] = point_of(x, j);
    return out;
}

}  // namespace km_FFTv2::four_lane_testing
