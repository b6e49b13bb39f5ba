// Shared pieces of the transform's passes: the padded element layout, the
// parameter guard and the sources and sinks that the generic drivers read
// elements from and write them to.
#pragma once

#include <cstdint>

#include "kalvex/mul/vst/v1/transform.h"

namespace km_VST {

// The fatal "Invalid Function Parameters:   " report of every guard.
[[noreturn]] void parameter_guard_fail();

// Element i of a work area in the padded layout.
inline f64x2* work_element(const Context& context, f64x2* W, std::uint64_t i) {
    return W + i * context.element_stride + context.gap * (i >> context.gap_shift);
}

}  // namespace km_VST
