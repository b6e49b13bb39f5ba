// The VSTv2 butterfly kernels: the block transforms of every length factor
// (the Pass's kernel entries) and the first forward and last inverse radix-4
// and radix-8 layers fused with operand input and output.
//
// Families: roi_* read operand blocks through the input converter and run
// forward layers; roo_* run inverse layers and write result blocks through
// the output converter, returning the OR of the converter's check values.
// _r4 / _r8: two or three radix-2 layers on 4 or 8 positions. _indexed: any
// position j of the sub-transform (the plain forms are position 0 and leave
// out every product by one). _weighted: the negacyclic forms, which put on
// (forward) or take off (inverse) the weights psi^n, psi of order 2N.
// _twiddle: the whole first (last) stage of a split transform, fused with
// the running-twiddle pass and the 48-bit packing.
#pragma once

#include <cstdint>

#include "kalvex/mul/vst/v2/passes/converters.h"
#include "kalvex/mul/vst/v2/passes/pass.h"
#include "kalvex/mul/vst/v2/passes/transform.h"

namespace km_VSTv2 {

// Operand-input kernel: positions k = 0 .. R-1 at base + k*s*position_pitch
// receive operand blocks first + k*step, then the first layers of a forward
// transform of depth d at position j.
using InputKernel = void (*)(const Transform& level, const roi_t& converter, uint64_t first, uint64_t step,
                             double* base, uint64_t s, int d, void* scratch);
using InputKernelIndexed = void (*)(const Transform& level, const roi_t& converter, uint64_t first, uint64_t step,
                                    double* base, uint64_t s, int d, uint64_t j, void* scratch);
using OutputKernel = uint64_t (*)(const Transform& level, roo_t& converter, uint64_t first, uint64_t step,
                                  double* base, uint64_t s, int d, void* scratch);
using OutputKernelIndexed = uint64_t (*)(const Transform& level, roo_t& converter, uint64_t first, uint64_t step,
                                         double* base, uint64_t s, int d, uint64_t j, void* scratch);
// Twiddle-fused kernels: operand blocks a + k*step, packed position k at
// packed + k*s*packed_pitch, slots of Pass i at (i << log2 R) + k.
using InputTwiddleKernel = void (*)(const Transform& level, const roi_t& converter, uint64_t a, uint64_t step,
                                    double* points, double* packed, uint64_t s, const TwiddleState& state,
                                    void* scratch);
using OutputTwiddleKernel = uint64_t (*)(const Transform& level, roo_t& converter, uint64_t a, uint64_t step,
                                         double* points, const double* packed, uint64_t s,
                                         const TwiddleState& state, void* scratch);

struct Kernel {
    // --- Kernel triples, one per length factor ---------------------------
    // forward: the length-b forward transform of one block, in kernel order.
    // square / multiply: pointwise square or product of transformed blocks,
    // then the inverse transform: b times the cyclic convolution of length b.
    static void forward_len1(const Pass& pass, double* block);
    static void square_len1(const Pass& pass, double* block);
    static void multiply_len1(const Pass& pass, double* block, const double* other);
    static void forward_len3(const Pass& pass, double* block);
    static void square_len3(const Pass& pass, double* block);
    static void multiply_len3(const Pass& pass, double* block, const double* other);
    static void forward_len5(const Pass& pass, double* block);
    static void square_len5(const Pass& pass, double* block);
    static void multiply_len5(const Pass& pass, double* block, const double* other);
    static void forward_len7(const Pass& pass, double* block);
    static void square_len7(const Pass& pass, double* block);
    static void multiply_len7(const Pass& pass, double* block, const double* other);

    // --- Operand input -------------------------------------------------
    static void roi_r4(const Transform& level, const roi_t& converter, uint64_t first, uint64_t step, double* base,
                       uint64_t s, int d, void* scratch);
    static void roi_r4_indexed(const Transform& level, const roi_t& converter, uint64_t first, uint64_t step,
                               double* base, uint64_t s, int d, uint64_t j, void* scratch);
    static void roi_r4_weighted(const Transform& level, const roi_t& converter, uint64_t first, uint64_t step,
                                double* base, uint64_t s, int d, void* scratch);
    static void roi_r4_weighted_indexed(const Transform& level, const roi_t& converter, uint64_t first,
                                        uint64_t step, double* base, uint64_t s, int d, uint64_t j, void* scratch);
    static void roi_r8(const Transform& level, const roi_t& converter, uint64_t first, uint64_t step, double* base,
                       uint64_t s, int d, void* scratch);
    static void roi_r8_indexed(const Transform& level, const roi_t& converter, uint64_t first, uint64_t step,
                               double* base, uint64_t s, int d, uint64_t j, void* scratch);
    static void roi_r8_weighted(const Transform& level, const roi_t& converter, uint64_t first, uint64_t step,
                                double* base, uint64_t s, int d, void* scratch);
    static void roi_r8_weighted_indexed(const Transform& level, const roi_t& converter, uint64_t first,
                                        uint64_t step, double* base, uint64_t s, int d, uint64_t j, void* scratch);

    // --- Operand output --------------------------------------------------
    static uint64_t roo_r4(const Transform& level, roo_t& converter, uint64_t first, uint64_t step, double* base,
                           uint64_t s, int d, void* scratch);
    static uint64_t roo_r4_indexed(const Transform& level, roo_t& converter, uint64_t first, uint64_t step,
                                   double* base, uint64_t s, int d, uint64_t j, void* scratch);
    static uint64_t roo_r4_weighted(const Transform& level, roo_t& converter, uint64_t first, uint64_t step,
                                    double* base, uint64_t s, int d, void* scratch);
    static uint64_t roo_r4_weighted_indexed(const Transform& level, roo_t& converter, uint64_t first,
                                            uint64_t step, double* base, uint64_t s, int d, uint64_t j,
                                            void* scratch);
    static uint64_t roo_r8(const Transform& level, roo_t& converter, uint64_t first, uint64_t step, double* base,
                           uint64_t s, int d, void* scratch);
    static uint64_t roo_r8_indexed(const Transform& level, roo_t& converter, uint64_t first, uint64_t step,
                                   double* base, uint64_t s, int d, uint64_t j, void* scratch);
    static uint64_t roo_r8_weighted(const Transform& level, roo_t& converter, uint64_t first, uint64_t step,
                                    double* base, uint64_t s, int d, void* scratch);
    static uint64_t roo_r8_weighted_indexed(const Transform& level, roo_t& converter, uint64_t first,
                                            uint64_t step, double* base, uint64_t s, int d, uint64_t j,
                                            void* scratch);

    // --- Twiddle-fused first and last stages --------------------------------
    static void roi_twiddle_r4(const Transform& level, const roi_t& converter, uint64_t a, uint64_t step,
                               double* points, double* packed, uint64_t s, const TwiddleState& state, void* scratch);
    static void roi_twiddle_r4_weighted(const Transform& level, const roi_t& converter, uint64_t a, uint64_t step,
                                        double* points, double* packed, uint64_t s, const TwiddleState& state,
                                        void* scratch);
    static void roi_twiddle_r8(const Transform& level, const roi_t& converter, uint64_t a, uint64_t step,
                               double* points, double* packed, uint64_t s, const TwiddleState& state, void* scratch);
    static void roi_twiddle_r8_weighted(const Transform& level, const roi_t& converter, uint64_t a, uint64_t step,
                                        double* points, double* packed, uint64_t s, const TwiddleState& state,
                                        void* scratch);
    static uint64_t roo_twiddle_r4(const Transform& level, roo_t& converter, uint64_t a, uint64_t step,
                                   double* points, const double* packed, uint64_t s, const TwiddleState& state,
                                   void* scratch);
    static uint64_t roo_twiddle_r4_weighted(const Transform& level, roo_t& converter, uint64_t a, uint64_t step,
                                            double* points, const double* packed, uint64_t s,
                                            const TwiddleState& state, void* scratch);
    static uint64_t roo_twiddle_r8(const Transform& level, roo_t& converter, uint64_t a, uint64_t step,
                                   double* points, const double* packed, uint64_t s, const TwiddleState& state,
                                   void* scratch);
    static uint64_t roo_twiddle_r8_weighted(const Transform& level, roo_t& converter, uint64_t a, uint64_t step,
                                            double* points, const double* packed, uint64_t s,
                                            const TwiddleState& state, void* scratch);
};

// The kernels wired by radix (log2 R = 2 or 3) and family, for the drivers
// that pick a leaf by layer count: [weighted][layers - 2].
inline constexpr InputKernel input_kernels[2][2] = {{Kernel::roi_r4, Kernel::roi_r8},
                                                    {Kernel::roi_r4_weighted, Kernel::roi_r8_weighted}};
inline constexpr InputKernelIndexed input_kernels_indexed[2][2] = {
    {Kernel::roi_r4_indexed, Kernel::roi_r8_indexed},
    {Kernel::roi_r4_weighted_indexed, Kernel::roi_r8_weighted_indexed}};
inline constexpr OutputKernel output_kernels[2][2] = {{Kernel::roo_r4, Kernel::roo_r8},
                                                      {Kernel::roo_r4_weighted, Kernel::roo_r8_weighted}};
inline constexpr OutputKernelIndexed output_kernels_indexed[2][2] = {
    {Kernel::roo_r4_indexed, Kernel::roo_r8_indexed},
    {Kernel::roo_r4_weighted_indexed, Kernel::roo_r8_weighted_indexed}};
inline constexpr InputTwiddleKernel input_twiddle_kernels[2][2] = {
    {Kernel::roi_twiddle_r4, Kernel::roi_twiddle_r8},
    {Kernel::roi_twiddle_r4_weighted, Kernel::roi_twiddle_r8_weighted}};
inline constexpr OutputTwiddleKernel output_twiddle_kernels[2][2] = {
    {Kernel::roo_twiddle_r4, Kernel::roo_twiddle_r8},
    {Kernel::roo_twiddle_r4_weighted, Kernel::roo_twiddle_r8_weighted}};

// The triple of a length factor (1, 3, 5 or 7), or false for any other.
struct KernelTriple {
    ForwardKernel forward;
    SquareKernel square;
    MultiplyKernel multiply;
};
bool kernel_triple(int len, KernelTriple& triple);

}  // namespace km_VSTv2
