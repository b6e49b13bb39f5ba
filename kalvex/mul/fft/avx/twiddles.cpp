// The twiddle families of the four-lane set, and the builders the table plan
// calls (twiddle_set::build...), which in this build lay the families out for
// these kernels.
#include <cmath>
#include <cstring>

#include "kalvex/mul/fft/avx/transforms.h"

namespace km_FFTv2 {
namespace {

// 2 pi rounded to double; every twiddle is (double)d * (this / row length),
// as in every build, so a given angle has the same bits everywhere.
constexpr double four_lane_two_pi = 6.283185307179586;
// The lowest level built: the kernels' 16-point leaves read level 4, and
// nothing reads below it.
constexpr std::int32_t lowest_built_level = 4;

}  // namespace

void kmh_FFTv2_twiddles_AVX(twiddle_set* header, double* data, std::int32_t m, std::int32_t depth) {
    const std::int32_t top = depth < lowest_built_level ? lowest_built_level : depth;
    header->base = data;
    for (double*& row : header->rows) row = nullptr;
    header->reserved = 0;
    header->depth = top;

    const std::size_t factor = static_cast<std::size_t>(m);
    // Below level 4: the head, zero except the constants of families 3 and 5.
    std::memset(data, 0, 8 * factor * sizeof(double));

    // Level j begins m 2^(j-1) doubles after base and ends where level j + 1
    // begins; the top level ends at m 2^depth doubles, the family's size.
    const std::size_t length = factor << top;
    const double step = four_lane_two_pi / static_cast<double>(length);
    double* row = data + length / 2;
    header->rows[top] = row;
    for (std::size_t d = 0; d < length / 4; d += 4) {
        double* block = row + 2 * d;
        for (std::size_t lane = 0; lane < 4; ++lane) {
            sincos(static_cast<double>(d + lane) * step, &block[4 + lane], &block[lane]);
        }
    }
    // Each lower level keeps every other entry of the level above, bit for bit.
    for (std::int32_t level = top; level > lowest_built_level; --level) {
        const double* upper = header->rows[level];
        const std::size_t upper_entries = (factor << level) / 4;
        double* lower = data + (factor << (level - 2));
        header->rows[level - 1] = lower;
        for (std::size_t b = 0; b < upper_entries / 8; ++b) {
            const double* first = upper + 16 * b;
            const double* second = first + 8;
            double* out = lower + 8 * b;
            out[0] = first[0];
            out[1] = first[2];
            out[2] = second[0];
            out[3] = second[2];
            out[4] = first[4];
            out[5] = first[6];
            out[6] = second[4];
            out[7] = second[6];
        }
    }
}

namespace {

// Entry d of level 4 of a family: its cosine and its sine.
struct level4_entry {
    double cosine;
    double sine;
};
level4_entry entry_of_level4(const twiddle_set* header, std::size_t d) {
    const double* block = header->rows[lowest_built_level] + 8 * (d / 4);
    return {block[d % 4], block[4 + d % 4]};
}

void fill_lanes(double* at, double value) {
    for (int lane = 0; lane < 4; ++lane) at[lane] = value;
}

}  // namespace

void kmh_FFTv2_twiddles3_AVX(twiddle_set* header, double* data, std::int32_t depth) {
    kmh_FFTv2_twiddles_AVX(header, data, 3, depth);
    // Entry 4 of level 4 is 30 degrees: sin = 1/2, cos = sqrt(3)/2, copied so
    // that the butterfly constants match the rows bit for bit.
    const level4_entry deg30 = entry_of_level4(header, 4);
    fill_lanes(data + 4, deg30.sine);
    fill_lanes(data + 8, deg30.cosine);
}

void kmh_FFTv2_twiddles5_AVX(twiddle_set* header, double* data, std::int32_t depth) {
    kmh_FFTv2_twiddles_AVX(header, data, 5, depth);
    // Entries 4 and 8 of level 4 are 18 and 36 degrees: e^(2 pi i/5) =
    // (sin 18, cos 18) and e^(4 pi i/5) = (-cos 36, sin 36).
    const level4_entry deg18 = entry_of_level4(header, 4);
    const level4_entry deg36 = entry_of_level4(header, 8);
    fill_lanes(data + 4, deg18.sine);
    fill_lanes(data + 8, deg18.cosine);
    fill_lanes(data + 12, -deg36.cosine);
    fill_lanes(data + 16, deg36.sine);
}

// The table plan builds families 1, 3 and 5 through these names in every build.
void twiddle_set::build(twiddle_set* set, double* memory, std::int32_t factor, std::int32_t depth) {
    kmh_FFTv2_twiddles_AVX(set, memory, factor, depth);
}
void twiddle_set::build_radix3(twiddle_set* set, double* memory, std::int32_t depth) {
    kmh_FFTv2_twiddles3_AVX(set, memory, depth);
}
void twiddle_set::build_radix5(twiddle_set* set, double* memory, std::int32_t depth) {
    kmh_FFTv2_twiddles5_AVX(set, memory, depth);
}

}  // namespace km_FFTv2
