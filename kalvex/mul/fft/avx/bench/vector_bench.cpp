// What the vector kernels of the SSE4.1 and AVX builds gain, in one run:
// FFT products through the four-lane set beside the two-lane set and GMP,
// the vector conversion kernels and aligned packers beside the scalar ones,
// and Pi computed by the AVX executable beside the SSE3 executable. Built
// with the tests, never run as one.
//
//     kalvex_vector_bench [seconds per product length, default 0.3]
//                         [Pi digits, default 10000000] [threads, default 3]
#include <cstdio>
#include <cstdlib>

#include "kalvex/mul/fft/avx/bench/vector_bench.h"

int main(int argc, char** argv) {
    const double seconds_per_length = argc > 1 ? std::atof(argv[1]) : 0.3;
    const auto pi_digits = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 10'000'000ull;
    const int threads = argc > 3 ? std::atoi(argv[3]) : 3;

    std::printf("FFT products of n x n 64-bit words: four-lane set, two-lane set, GMP mpn_mul\n\n");
    std::fflush(stdout);
    vector_bench_product_table(seconds_per_length);
    std::printf("\nConversion kernels and 48-bit packers: vector beside scalar\n\n");
    std::fflush(stdout);
    vector_bench_conversion_table();
    std::printf("\nPi by the executables, %d threads\n\n", threads);
    std::fflush(stdout);
    vector_bench_pi_table(pi_digits, threads);
    return 0;
}
