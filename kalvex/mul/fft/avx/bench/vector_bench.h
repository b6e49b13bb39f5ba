// The tables of kalvex_vector_bench (vector_bench.cpp), each printed by the
// file that measures it.
#pragma once

#include <cstdint>

// Products through the four-lane and two-lane FFT sets beside GMP's mpn_mul,
// each length timed for at least the given seconds (four_lane_bench.cpp).
void vector_bench_product_table(double seconds_per_length);

// The vector conversion kernels and aligned 48-bit packers beside the scalar
// kernels and generic splitters (kalvex/digits/sse41/bench/conversion_bench.cpp).
void vector_bench_conversion_table();

// Pi to the given digits by the AVX executable beside the SSE3 executable,
// run through their menus with the given threads (kalvex/bench/pi_builds_bench.cpp).
void vector_bench_pi_table(std::uint64_t digits, int threads);
