// The twiddle sets of the FFTv2 table memory.
#include <cmath>
#include <cstring>

#include "kalvex/mul/fft/sse3/transforms.h"

namespace km_FFTv2 {
namespace {

// 2 pi rounded to double; the angle step of a row is this divided by its
// length, so every twiddle is (double)t * step, the same in every build.
constexpr double two_pi = 6.283185307179586;

}  // namespace

void twiddle_set::build(twiddle_set* set, double* memory, std::int32_t factor, std::int32_t depth) {
    const std::int32_t top = depth < 3 ? 3 : depth;
    set->base = memory;
    for (double*& row : set->rows) {
        row = nullptr;
    }
    set->reserved = 0;
    set->depth = top;

    const std::size_t f = static_cast<std::size_t>(factor);
    const std::size_t length = f << top;  // top-level length N = f 2^K
    std::memset(memory, 0, 4 * f * sizeof(double));

    // The top row is the only one computed; its N/4 twiddles start at double
    // N/2, so the row ends exactly at the end of the set's memory.
    const double step = two_pi / static_cast<double>(length);
    double* row = memory + length / 2;
    set->rows[top] = row;
    for (std::size_t t = 0; t < length / 4; t += 2) {
        double s0 = 0, c0 = 0, s1 = 0, c1 = 0;
        sincos(static_cast<double>(t) * step, &s0, &c0);
        sincos(static_cast<double>(t + 1) * step, &s1, &c1);
        double* pair = row + 2 * t;
        pair[0] = c0;
        pair[1] = c1;
        pair[2] = s0;
        pair[3] = s1;
    }

    // Each lower row keeps every other twiddle of the row above, so a given
    // angle has the same bits at every level.
    for (std::int32_t level = top - 1; level >= 3; --level) {
        double* upper = set->rows[level + 1];
        const std::size_t upper_twiddles = (f << (level + 1)) / 4;
        double* lower = upper - upper_twiddles;  // level j is as many doubles long as level j+1 has twiddles
        set->rows[level] = lower;
        for (std::size_t b = 0; b < upper_twiddles / 4; ++b) {
            const double* a = upper + 8 * b;  // twiddles 4b, 4b+1
            const double* c = a + 4;          // twiddles 4b+2, 4b+3
            double* out = lower + 4 * b;
            out[0] = a[0];
            out[1] = c[0];
            out[2] = a[2];
            out[3] = c[2];
        }
    }
}

void twiddle_set::build_radix3(twiddle_set* set, double* memory, std::int32_t depth) {
    build(set, memory, 3, depth);
    // Twiddle 2 of level 3 is 30 degrees: its sine is 1/2 and its cosine
    // sqrt(3)/2, taken from the table so they match the rows bit for bit.
    const double* level3 = set->rows[3];
    const double cos30 = level3[4];
    const double sin30 = level3[6];
    memory[2] = memory[3] = sin30;
    memory[4] = memory[5] = cos30;
}

void twiddle_set::build_radix5(twiddle_set* set, double* memory, std::int32_t depth) {
    build(set, memory, 5, depth);
    // Twiddles 2 and 4 of level 3 are 18 and 36 degrees:
    // cos 72 = sin 18, sin 72 = cos 18, cos 144 = -cos 36, sin 144 = sin 36.
    const double* level3 = set->rows[3];
    const double cos18 = level3[4];
    const double sin18 = level3[6];
    const double cos36 = level3[8];
    const double sin36 = level3[10];
    memory[2] = memory[3] = sin18;
    memory[4] = memory[5] = cos18;
    memory[6] = memory[7] = -cos36;
    memory[8] = memory[9] = sin36;
}

}  // namespace km_FFTv2
