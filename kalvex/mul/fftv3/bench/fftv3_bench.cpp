// Product times of the FFTv3 module beside GMP's mpn_mul across the FFT rows
// (AVX2 build). Prints one line per sampled row: words per operand, our time,
// GMP's time and their ratio. Built with the tests, never run by them.
#include <gmp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "kalvex/mul/fftv3/fftv3.h"

namespace {

struct aligned_buffer {
    explicit aligned_buffer(std::size_t bytes)
        : data(std::aligned_alloc(64, (std::max<std::size_t>(bytes, 64) + 63) / 64 * 64)) {}
    ~aligned_buffer() { std::free(data); }
    aligned_buffer(const aligned_buffer&) = delete;
    aligned_buffer& operator=(const aligned_buffer&) = delete;
    void* data;
};

template <typename F>
double seconds_per_call(F&& call) {
    using clock = std::chrono::steady_clock;
    call();  // first touch of the buffers and tables stays out of the figure
    int reps = 1;
    for (;;) {
        const auto start = clock::now();
        for (int i = 0; i < reps; ++i) call();
        const double elapsed = std::chrono::duration<double>(clock::now() - start).count();
        if (elapsed > 0.2 || reps >= (1 << 20)) return elapsed / reps;
        reps *= 4;
    }
}

}  // namespace

// Optional arguments: first row, last row, step (default: every fourth row).
int main(int argc, char** argv) {
    const int first = argc > 1 ? std::atoi(argv[1]) : 0;
    const int last = argc > 2 ? std::atoi(argv[2]) : km_FFTv3::general_rows - 1;
    const int step = argc > 3 ? std::max(1, std::atoi(argv[3])) : 4;
    const km_FFTv3::algorithm<unsigned int> fft(km_u64{3} << 25, "FFT");
    const km_u64 max_bits = km_FFTv3::general_table[km_FFTv3::general_rows - 1].length;
    km_MULv3::TwiddleTables tables{};
    aligned_buffer table_memory(fft.get_table_size(max_bits));
    fft.build_table(&tables, max_bits, table_memory.data);

    std::printf("twiddle table for %llu bits: %llu bytes\n", static_cast<unsigned long long>(max_bits),
                static_cast<unsigned long long>(fft.get_table_size(max_bits)));
    std::mt19937_64 random(12345);
    std::printf("%12s %14s %14s %8s\n", "words", "FFTv3 s", "GMP mpn_mul s", "ratio");
    for (int row = first; row <= last && row < km_FFTv3::general_rows; row += step) {
        const km_u64 product_words = km_FFTv3::general_table[row].length / 32;
        const km_u64 n = product_words / 2;
        std::vector<km_u32> a(n), b(n), c(2 * n);
        for (km_u64 i = 0; i < n; ++i) {
            a[i] = static_cast<km_u32>(random());
            b[i] = static_cast<km_u32>(random());
        }
        aligned_buffer work(fft.get_memory(2 * n, 1));
        const double ours =
            seconds_per_call([&] { fft.mul(&tables, c.data(), a.data(), n, b.data(), n, work.data, 1); });

        std::vector<mp_limb_t> ga(n / 2 + 1), gb(n / 2 + 1), gc(n + 2);
        std::copy_n(reinterpret_cast<const mp_limb_t*>(a.data()), n / 2, ga.data());
        std::copy_n(reinterpret_cast<const mp_limb_t*>(b.data()), n / 2, gb.data());
        const auto limbs = static_cast<mp_size_t>(n / 2);
        const double gmp = seconds_per_call([&] { mpn_mul(gc.data(), ga.data(), limbs, gb.data(), limbs); });
        std::printf("%12llu %14.6f %14.6f %8.2f\n", static_cast<unsigned long long>(n), ours, gmp, ours / gmp);
    }
    return 0;
}
