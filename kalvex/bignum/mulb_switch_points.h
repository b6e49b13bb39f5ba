#pragma once

#include "kalvex/bignum/words.h"

// Karatsuba switch points of the basecase kernels, in words of each kernel's own
// width: a length below the switch point is multiplied by the schoolbook kernel,
// a length at or above it by the Karatsuba recursion.
//
// The c32 values are tuned per instruction-set level; the c64 values are the same
// in every build. The kernels are compiled once for all builds, so the row in
// force is the one of the executable's own build (kxr_build_level), looked up on
// first use and fixed from then on. The table itself is a constant that the
// per-build tables and the screens can read directly.
struct kmi_MULB_SwitchPoints {
    km_pL c32_sqr;
    km_pL c32_mul;
    km_pL c64_sqr;
    km_pL c64_mul;
};

// Row index of each build in kmi_MULB_switch_point_table.
enum class kmi_MULB_Build : unsigned {
    sse3,   // "x64 SSE3 ~ Pelrix"
    sse41,  // "x64 SSE4.1 ~ Brenk"
    avx,    // "x64 AVX ~ Dals"
    avx2,   // "x64 AVX2 ~ Quon"
    xop,    // "x64 XOP ~ Fesk"
};

inline constexpr kmi_MULB_SwitchPoints kmi_MULB_switch_point_table[] = {
    {15, 14, 13, 10},  // sse3
    {14, 16, 13, 10},  // sse41
    {22, 12, 13, 10},  // avx
    {22, 14, 13, 10},  // avx2
    {16, 18, 13, 10},  // xop
};

constexpr const kmi_MULB_SwitchPoints& kmi_MULB_switch_points_of(kmi_MULB_Build build) {
    return kmi_MULB_switch_point_table[static_cast<unsigned>(build)];
}

// The build whose executable file name this is; the SSE3 baseline for a name
// that is none of the five.
kmi_MULB_Build kmi_MULB_build_of(const char* executable_name);

// The switch points in force: the row of this executable's build.
const kmi_MULB_SwitchPoints& kmi_MULB_switch_points();

// Replaces the switch points in force, for tests that drive the recursion at
// small lengths. Nothing in the program calls it; it must not run while a
// product does. Every switch point must be at least 2, or the recursion would
// split a one-word operand.
void kmi_MULB_select_switch_points(const kmi_MULB_SwitchPoints& points);
