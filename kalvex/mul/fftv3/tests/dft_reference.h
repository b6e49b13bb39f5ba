// A slow reference for the transforms: point buffers read and written lane by
// lane as long-double complex numbers, roots of unity in long double, and a
// small table built for the tests (every row up to 655,424 bits, about 2 MB).
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

#include "kalvex/mul/fftv3/fftv3.h"

namespace fftv3_test {

using cld = std::complex<long double>;

inline constexpr long double two_pi = 6.283185307179586476925286766559005768L;

inline cld unit_root(long double fraction_of_circle) {
    return std::polar(1.0L, two_pi * fraction_of_circle);
}

// The bits of u from the lowest up as a binary fraction: rev(1) = 1/2,
// rev(2) = 1/4, rev(3) = 3/4.
inline long double reversed_fraction(std::uint64_t u) {
    long double fraction = 0;
    long double weight = 0.5L;
    for (; u != 0; u >>= 1, weight /= 2) {
        if ((u & 1) != 0) fraction += weight;
    }
    return fraction;
}

// The `bits` low bits of q reversed.
inline std::uint64_t reverse_bits(std::uint64_t q, unsigned bits) {
    std::uint64_t r = 0;
    for (unsigned i = 0; i < bits; ++i) r |= ((q >> i) & 1) << (bits - 1 - i);
    return r;
}

// A run of vector points.
class point_buffer {
public:
    explicit point_buffer(std::size_t points) : doubles_(points * 2 * km_FFTv3::lanes), points_(points) {}

    std::size_t points() const { return points_; }
    double* data() { return doubles_.data(); }
    const double* data() const { return doubles_.data(); }

    cld get(std::size_t p, int lane) const {
        const std::size_t base = p * 2 * km_FFTv3::lanes + static_cast<std::size_t>(lane);
        return {doubles_[base], doubles_[base + km_FFTv3::lanes]};
    }
    void set(std::size_t p, int lane, cld value) {
        const std::size_t base = p * 2 * km_FFTv3::lanes + static_cast<std::size_t>(lane);
        doubles_[base] = static_cast<double>(value.real());
        doubles_[base + km_FFTv3::lanes] = static_cast<double>(value.imag());
    }
    // Every lane different, values in [-1, 1).
    void randomise(std::mt19937_64& random) {
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        for (double& x : doubles_) x = value(random);
    }

private:
    std::vector<double> doubles_;
    std::size_t points_;
};

// Largest |got - expected| over every point and lane.
template <typename Expected>
long double max_error(const point_buffer& got, Expected expected) {
    long double worst = 0;
    for (std::size_t p = 0; p < got.points(); ++p) {
        for (int lane = 0; lane < km_FFTv3::lanes; ++lane) worst = std::max(worst, std::abs(got.get(p, lane) - expected(p, lane)));
    }
    return worst;
}

// A table for every general row up to 655,424 bits: root table depth 11,
// power-of-two rows to 12, radix-3 rows to 11, radix-5 rows to 10.
inline const km_FFTv3::table_t& small_table() {
    static const km_FFTv3::table_d plan(655'424);
    static std::vector<double> memory(static_cast<std::size_t>(plan.table_bytes) / sizeof(double) + 4);
    static const km_FFTv3::table_t* table = [] {
        auto address = reinterpret_cast<std::uintptr_t>(memory.data());
        void* start = reinterpret_cast<void*>((address + 31) & ~std::uintptr_t{31});
        km_FFTv3::table_d copy = plan;
        copy.build(start);
        return static_cast<const km_FFTv3::table_t*>(start);
    }();
    return *table;
}

}  // namespace fftv3_test
