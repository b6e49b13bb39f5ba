// The Vector Transform multiplication the I/O analysis times beside its swap
// I/O: the forward transforms of two operands' blocks and their pointwise
// product with its inverse levels, split over threads, as the swap-mode
// pointwise step runs them on the chunk it holds.
#pragma once

#include <cstdint>

#include "kalvex/mul/vst/v1/transform.h"
#include "kalvex/mul/vst/v1/swap_transform.h"

namespace km_VST {

// The record of timed_multiply_task (the kmb_Thread's data).
struct TimedMultiplyTask {
    // The parameters give the sub-transforms' depth (their memory levels k),
    // the packed block, the work depth and the sizes of the two areas.
    const ftp_t* parameters;
    const Context* context;
    packed128* first;   // blocks packed blocks of each operand
    packed128* second;
    // The parameters' work area, followed by their inner area (point buffers,
    // then column buffers).
    f64x2* areas;
    // Whole sub-transforms: a multiple of 2^k.
    std::uint64_t blocks;
    std::uint64_t threads;
    double seconds;  // written by the task
};

// Thread body: transforms both operands' blocks, multiplies them pointwise,
// and stores its own duration in the record. The areas hold the thread slots
// of the parameters' thread count, so no more threads than that work.
void timed_multiply_task(kmb_Thread& thread);

}  // namespace km_VST
