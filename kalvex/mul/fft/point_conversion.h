// Cutting little-endian 32-bit words into FFT points of b bits and joining
// points back into words. Only bit work: the points given back must already be
// rounded and carried into [0, 2^b).
#pragma once

#include <cstdint>

#include "kalvex/bignum/words.h"

namespace km_FFTv2 {

// Points [0, P): the b-bit fields of the n words' bit string (b < 32), zero
// beyond its end. No point at or past P is written, whatever n is.
void words_to_points(std::int32_t* points, km_u64 P, const km_u32* words, km_u64 n, int b);

// Words [0, n): bits [32j, 32j + 32) of the concatenated points, point i at
// bit i * b. Reads only the points those words need, and never past P (the
// bits beyond the last point are zero).
void points_to_words(const std::int32_t* points, km_u64 P, km_u32* words, km_u64 n, int b);

}  // namespace km_FFTv2
