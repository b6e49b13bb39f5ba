#include "kalvex/mul/fft/point_conversion.h"

#include <algorithm>

namespace km_FFTv2 {

// A 64-bit accumulator holds at most 31 + 32 bits between steps (b < 32), so
// one word always fits on top of what is left.

void words_to_points(std::int32_t* points, km_u64 P, const km_u32* words, km_u64 n, int b) {
    const km_u64 mask = (km_u64{1} << b) - 1;
    km_u64 accumulator = 0;
    int held = 0;
    km_u64 out = 0;
    for (km_u64 j = 0; j < n && out < P; ++j) {
        accumulator |= static_cast<km_u64>(words[j]) << held;
        held += 32;
        while (held >= b && out < P) {
            points[out++] = static_cast<std::int32_t>(accumulator & mask);
            accumulator >>= b;
            held -= b;
        }
    }
    if (accumulator != 0 && out < P) {
        points[out++] = static_cast<std::int32_t>(accumulator & mask);
    }
    std::fill(points + out, points + P, 0);
}

void points_to_words(const std::int32_t* points, km_u64 P, km_u32* words, km_u64 n, int b) {
    km_u64 accumulator = 0;
    int held = 0;
    km_u64 out = 0;
    for (km_u64 i = 0; i < P && out < n; ++i) {
        accumulator |= static_cast<km_u64>(static_cast<km_u32>(points[i])) << held;
        held += b;
        if (held >= 32) {
            words[out++] = static_cast<km_u32>(accumulator);
            accumulator >>= 32;
            held -= 32;
        }
    }
    // The points ran out first: the bits above them are zero.
    while (out < n) {
        words[out++] = static_cast<km_u32>(accumulator);
        accumulator >>= 32;
    }
}

}  // namespace km_FFTv2
