// The layout of the FFTv2 twiddle table's headers, which the portable table
// plan (twiddle_table.cpp) and every build's kernel set share. The builders
// are the kernel set's own: each build's set fills the rows in its point
// layout (the two-lane set of sse3/, the four-lane set of avx/).
#pragma once

#include <cstddef>
#include <cstdint>

namespace km_FFTv2 {

// One family's twiddle header: 528 bytes, four of them (factors 1, 3, 5, 7)
// begin the table memory. rows[j] is the quarter-circle row of level j (the
// twiddles e^{+2 pi i t / (f 2^j)}, t < f 2^(j-2), in the point layout of the
// build's kernel set); rows 0..2 are null, rows above `depth` are not set. The
// depth sits at byte 524 (the upper half of the last word), where the table
// plan reads it.
struct twiddle_set {
    double* base;           // constants area (4f doubles), then rows 3..depth
    double* rows[64];
    std::int32_t reserved;  // keeps `depth` at byte 524 of the 528-byte header
    std::int32_t depth;

    // Fills the header and the 8 f 2^max(d,3) bytes of 16-byte aligned memory
    // for factor f (1, 3 or 5) and depth d; the top row by sincos, every lower
    // row by keeping every other twiddle, constants area zero.
    static void build(twiddle_set* set, double* memory, std::int32_t factor, std::int32_t depth);
    // build with factor 3, then the radix-3 constants 1/2 (doubles 2, 3) and
    // sqrt(3)/2 (doubles 4, 5), copied from the level-3 row.
    static void build_radix3(twiddle_set* set, double* memory, std::int32_t depth);
    // build with factor 5, then cos 72, sin 72, cos 144, sin 144 degrees as
    // two-lane pairs (doubles 2..9), copied from the level-3 row.
    static void build_radix5(twiddle_set* set, double* memory, std::int32_t depth);
};
static_assert(sizeof(twiddle_set) == 528);

// Bytes of the twiddle memory of a set of factor f and depth d.
constexpr std::size_t twiddle_set_bytes(std::int32_t factor, std::int32_t depth) {
    return std::size_t{8} * static_cast<std::size_t>(factor) * (std::size_t{1} << (depth < 3 ? 3 : depth));
}

}  // namespace km_FFTv2
