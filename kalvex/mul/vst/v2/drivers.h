// The VSTv2 transform drivers of one product: the recursion over groups of
// columns of a transformed operand (four-step levels down to the column
// passes) and its threaded forms, and the outermost level fused with the
// operand converters.
//
// A transformed operand is 2^depth columns (packed rows), each the packed
// blocks of all N primes of one block of c0 points. Every single-thread part
// of a driver uses one slice of each scratch region; a part with t threads
// uses t consecutive slices, the first part of a fork the first ones.
#pragma once

#include <cstdint>

#include "kalvex/mul/vst/v2/passes/converters.h"
#include "kalvex/mul/vst/v2/passes/transform.h"

namespace km_VSTv2 {

// The scratch regions of a driver call, each at the call's first slice.
struct DriverRegions {
    double* points;         // working blocks, work_vectors per slice
    TwiddleSlot* rows;      // twiddle rows, N 2^level per slice
    unsigned char* staging; // converter staging, scratch_bytes per slice
};

// Slices per thread, in bytes: point scratch, rows, staging.
std::uint64_t point_slice_bytes(const Transform& transform);
std::uint64_t row_slice_bytes(const Transform& transform);
std::uint64_t staging_slice_bytes(const Transform& transform);

// One group of 2^a columns at p (and q): serial; threaded with t threads;
// count consecutive groups over t threads.
void forward_tree(const Transform& t, int a, double* p, const DriverRegions& r);
void square_inverse_tree(const Transform& t, int a, double* p, const DriverRegions& r);
void multiply_inverse_tree(const Transform& t, int a, double* p, const double* q, const DriverRegions& r);
void forward_groups(const Transform& t, int a, double* p, const DriverRegions& r, std::uint64_t threads,
                    std::uint64_t count);
void square_inverse_groups(const Transform& t, int a, double* p, const DriverRegions& r, std::uint64_t threads,
                           std::uint64_t count);
void multiply_inverse_groups(const Transform& t, int a, double* p, const double* q, const DriverRegions& r,
                             std::uint64_t threads, std::uint64_t count);

// The whole forward transform of the converter's operand into T (depth a,
// outermost level of depth b, 2 <= b <= a - 4), and the whole inverse of a
// square or product through the output converter; the output forms return
// the OR of the converter's check values.
void forward_input(const Transform& t, const roi_t& converter, int a, int b, double* T, const DriverRegions& r,
                   std::uint64_t threads);
std::uint64_t square_output(const Transform& t, roo_t& converter, int a, int b, double* T, const DriverRegions& r,
                            std::uint64_t threads);
std::uint64_t multiply_output(const Transform& t, roo_t& converter, int a, int b, double* T1, const double* T2,
                              const DriverRegions& r, std::uint64_t threads);

// The negacyclic family (products modulo 2^L + 1): the same with the
// weighted kernels and the negacyclic rows at the outermost level.
void forward_input_neg(const Transform& t, const roi_t& converter, int a, int b, double* T, const DriverRegions& r,
                       std::uint64_t threads);
std::uint64_t square_output_neg(const Transform& t, roo_t& converter, int a, int b, double* T, const DriverRegions& r,
                                std::uint64_t threads);
std::uint64_t multiply_output_neg(const Transform& t, roo_t& converter, int a, int b, double* T1, const double* T2,
                                  const DriverRegions& r, std::uint64_t threads);

}  // namespace km_VSTv2
