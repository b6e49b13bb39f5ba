// The complete floating-point transforms of one size code: integer points to
// spectrum and back, with the pointwise square or product in between.
//
// The forward drivers fold the N real points into N/2 complex values
// z_m = (a_m + i a_(m+N/2)) theta^m, theta = exp(2 pi i / 2N), and transform
// them: squaring or multiplying two spectra pointwise and transforming back
// gives the negacyclic convolution of the points (modulo x^N + 1). Ordinary
// products fit in N points, so nothing wraps; products modulo 2^(N b) + 1 use
// the wrap itself. The spectrum's order is the kernels' own: every spectrum of
// one code has the same order, and only the inverse drivers read it.
//
// Point buffers hold N signed 32-bit points, spectra N doubles; both 16-byte
// aligned and never overlapping. table is the twiddle table memory, planned
// for at least the code's size (a table too shallow for the code, or a code
// below its family's first code in the kernel set's tables, is a fatal
// parameter stop: 24, 30 and 33 for the two-lane set, 24, 34 and 37 for the
// four-lane set of the AVX build, whose odd passes need one octave more).
//
// Each kernel set defines these entry points: the two-lane set in
// fft/sse3/entry_points.cpp, the four-lane set in fft/avx/entry_points.cpp.
#pragma once

#include <cstdint>

namespace km_FFTv2 {

void forward(const std::int32_t* points, double* spectrum, int code, const void* table);
// The upper N/2 points are taken as zero and not read.
void forward_half(const std::int32_t* points, double* spectrum, int code, const void* table);

// Ordinary rounding: N points of b bits, the carry out of the top dropped.
// The spectra named first are consumed; B is only read.
void square_inverse(std::int32_t* points, double* spectrum, int code, int b, const void* table);
void multiply_inverse(std::int32_t* points, double* A, const double* B, int code, int b, const void* table);
void inverse(std::int32_t* points, double* spectrum, int code, int b, const void* table);

// Modulo 2^(N b) + 1: points + bit * 2^(N b), the returned bit set only for
// the residue 2^(N b) (all points zero).
std::uint32_t square_inverse_fused(std::int32_t* points, double* spectrum, int code, int b, const void* table);
std::uint32_t multiply_inverse_fused(std::int32_t* points, double* A, const double* B, int code, int b,
                                     const void* table);
std::uint32_t inverse_fused(std::int32_t* points, double* spectrum, int code, int b, const void* table);

}  // namespace km_FFTv2
