// The kernel choice lives apart from the record builders: it is the one
// place that links the framework to a build's kernel folder.
#include "kalvex/mul/vst/v2/pass.h"
#include "kalvex/mul/vst/v2/passes/kernel.h"

namespace km_VSTv2 {

void select_vstv2_kernels(Pass& pass, const PrimeSet& set, int prime) {
    init_pass(pass, set, prime);
    KernelTriple triple{};
    if (kernel_triple(pass.len, triple)) {
        pass.block_shift = base_log(pass.len);
        pass.forward_kernel = triple.forward;
        pass.square_kernel = triple.square;
        pass.multiply_kernel = triple.multiply;
    }
    pass.b = static_cast<std::int64_t>(pass.len) << pass.block_shift;
    pass.half_block = static_cast<std::uint64_t>(pass.b) / 2;
    pass.point_pitch = pass.half_block + 1;
}

}  // namespace km_VSTv2
