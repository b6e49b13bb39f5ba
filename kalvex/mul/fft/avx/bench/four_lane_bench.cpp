// Products of n x n 64-bit words through the four-lane FFT set (the AVX
// build's), through the two-lane set (the SSE3 and SSE4.1 builds', linked
// here under another namespace) and by GMP's mpn_mul, side by side. Both FFT
// sets run the same steps around their entry points: words to points, two
// forward transforms, the pointwise product with the inverse, points to
// words, each with its own size table. The first table of
// kalvex_vector_bench (vector_bench.cpp).
//
// One row per length: words, the size codes, microseconds per product of
// each, and the ratios.
#include <gmp.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "kalvex/mul/fft/avx/bench/vector_bench.h"
#include "kalvex/mul/fft/avx/tests/two_lane_renamed.h"
#include "kalvex/mul/fft/drivers.h"
#include "kalvex/mul/fft/fft_parameters.h"
#include "kalvex/mul/fft/point_conversion.h"
#include "kalvex/mul/fft/twiddle_table.h"

namespace {

// Up to 1,000,000 words, far beyond the lengths the program multiplies by
// FFT, where the two sets' tables and buffers take about 1.5 GiB: the size
// table's top (2^34 product bits) would need tens of GiB.
constexpr long bench_lengths[] = {100,   200,   500,    1000,   2000,   5000,   10000,
                                  20000, 50000, 100000, 200000, 500000, 1000000};
constexpr long bench_longest = 1000000;

void* bench_alloc(std::size_t bytes) {
    void* p = std::aligned_alloc(32, (bytes + 31) / 32 * 32);
    std::memset(p, 0, (bytes + 31) / 32 * 32);
    return p;
}

// One table memory per set, deep enough for every length of the run.
struct BenchTables {
    BenchTables() {
        plan.plan(2 * 64 * static_cast<km_u64>(bench_longest));
        for (long n : bench_lengths) {
            const int row = km_FFTv2_two_lane::size_row_for(2 * 64 * static_cast<km_u64>(n));
            plan.plan_code(static_cast<int>(km_FFTv2_two_lane::size_table[static_cast<std::size_t>(row)].code));
        }
        four_lane = bench_alloc(plan.table_bytes);
        plan.build(four_lane);
        two_lane = bench_alloc(plan.table_bytes);
        km_FFTv2_two_lane::build_two_lane_table(two_lane, plan);
    }
    km_FFTv2::table_d plan;
    void* four_lane = nullptr;
    void* two_lane = nullptr;
};

using ForwardFn = void (*)(const std::int32_t*, double*, int, const void*);
using MultiplyFn = void (*)(std::int32_t*, double*, const double*, int, int, const void*);

// The buffers of one product: points and two spectra, 32-byte aligned.
struct ProductBuffers {
    explicit ProductBuffers(km_u64 N)
        : points(static_cast<std::int32_t*>(bench_alloc(4 * N))),
          A(static_cast<double*>(bench_alloc(8 * N))),
          B(static_cast<double*>(bench_alloc(8 * N))) {}
    ~ProductBuffers() {
        std::free(points);
        std::free(A);
        std::free(B);
    }
    ProductBuffers(const ProductBuffers&) = delete;
    ProductBuffers& operator=(const ProductBuffers&) = delete;
    std::int32_t* points;
    double* A;
    double* B;
};

// One FFT product of two n-word operands into 2n words.
void fft_product(const km_u64* x, const km_u64* y, km_u64* out, long n, int code, int b, const void* table,
                 ForwardFn forward, MultiplyFn multiply, const ProductBuffers& buffers) {
    const km_u64 N = km_FFTv2::code_length(code);
    const auto words = 2 * static_cast<km_u64>(n);
    km_FFTv2::words_to_points(buffers.points, N, reinterpret_cast<const km_u32*>(x), words, b);
    forward(buffers.points, buffers.A, code, table);
    km_FFTv2::words_to_points(buffers.points, N, reinterpret_cast<const km_u32*>(y), words, b);
    forward(buffers.points, buffers.B, code, table);
    multiply(buffers.points, buffers.A, buffers.B, code, b, table);
    km_FFTv2::points_to_words(buffers.points, N, reinterpret_cast<km_u32*>(out), 2 * words, b);
}

// Seconds per call of f, repeated for at least the given time.
template <typename F>
double seconds_per_call(F f, double budget) {
    using clock = std::chrono::steady_clock;
    f();  // warm the caches and the allocator
    long calls = 0;
    const auto start = clock::now();
    double elapsed = 0;
    do {
        f();
        ++calls;
        elapsed = std::chrono::duration<double>(clock::now() - start).count();
    } while (elapsed < budget);
    return elapsed / static_cast<double>(calls);
}

}  // namespace

void vector_bench_product_table(double budget) {
    const BenchTables tables;
    std::printf("%8s  %6s  %6s  %14s  %14s  %14s  %10s  %10s\n", "words", "code4", "code2", "four-lane (us)",
                "two-lane (us)", "mpn_mul (us)", "4-lane/2", "4-lane/GMP");
    for (long n : bench_lengths) {
        std::mt19937_64 random(static_cast<unsigned long>(n));
        std::vector<km_u64> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
        for (auto& w : x) w = random();
        for (auto& w : y) w = random();
        std::vector<km_u64> four(2 * static_cast<std::size_t>(n)), two(four.size()), gmp(four.size());
        const km_u64 bits = 2 * 64 * static_cast<km_u64>(n);
        const auto& row4 = km_FFTv2::size_table[static_cast<std::size_t>(km_FFTv2::size_row_for(bits))];
        const auto& row2 =
            km_FFTv2_two_lane::size_table[static_cast<std::size_t>(km_FFTv2_two_lane::size_row_for(bits))];
        const ProductBuffers buffers4(km_FFTv2::code_length(static_cast<int>(row4.code)));
        const ProductBuffers buffers2(km_FFTv2::code_length(static_cast<int>(row2.code)));
        const double t4 = seconds_per_call(
            [&] {
                fft_product(x.data(), y.data(), four.data(), n, static_cast<int>(row4.code),
                            static_cast<int>(row4.point_bits), tables.four_lane, km_FFTv2::forward,
                            km_FFTv2::multiply_inverse, buffers4);
            },
            budget);
        const double t2 = seconds_per_call(
            [&] {
                fft_product(x.data(), y.data(), two.data(), n, static_cast<int>(row2.code),
                            static_cast<int>(row2.point_bits), tables.two_lane, km_FFTv2_two_lane::forward,
                            km_FFTv2_two_lane::multiply_inverse, buffers2);
            },
            budget);
        const double tg = seconds_per_call(
            [&] {
                mpn_mul(reinterpret_cast<mp_limb_t*>(gmp.data()), reinterpret_cast<const mp_limb_t*>(x.data()), n,
                        reinterpret_cast<const mp_limb_t*>(y.data()), n);
            },
            budget);
        const bool agree = four == gmp && two == gmp;
        std::printf("%8ld  %6lld  %6lld  %14.2f  %14.2f  %14.2f  %10.2f  %10.2f%s\n", n,
                    static_cast<long long>(row4.code), static_cast<long long>(row2.code), t4 * 1e6, t2 * 1e6,
                    tg * 1e6, t4 / t2, t4 / tg, agree ? "" : "  PRODUCTS DIFFER");
        std::fflush(stdout);
    }
}
