// The leaf kernels each odd factor's sets install.
#include "kalvex/mul/vst/v1_table.h"

namespace km_VST {

KernelTriple leaf_kernels(std::int32_t) {
    return {nullptr, nullptr, nullptr};
}

}  // namespace km_VST
