// The leaf kernels each odd factor's sets install: the transform's kernel
// sets of 64, 96, 80 and 112 vectors.
#include "kalvex/mul/vst/v1/table.h"

namespace km_VST {

KernelTriple leaf_kernels(std::int32_t odd_factor) {
    switch (odd_factor) {
        case 1: return {Kernel64::forward, Kernel64::square_inverse, Kernel64::multiply_inverse};
        case 3: return {Kernel96::forward, Kernel96::square_inverse, Kernel96::multiply_inverse};
        case 5: return {Kernel80::forward, Kernel80::square_inverse, Kernel80::multiply_inverse};
        case 7: return {Kernel112::forward, Kernel112::square_inverse, Kernel112::multiply_inverse};
        default: return {nullptr, nullptr, nullptr};
    }
}

}  // namespace km_VST
