/*
 * Defines the mask table that the two- and eight-group kernels load, while the one-group kernels
 * take their masks from packing<B>.
 */
#include "kalvex/mul/fftv3/kernels/kernels.h"

namespace km_FFTv3 {

#define KM_FFTV3_MASK(B)                                                                     \
    field_mask_pair{{(1ull << B) - 1, (1ull << B) - 1, (1ull << B) - 1, (1ull << B) - 1},     \
                    {((1ull << B) - 1) << 32, ((1ull << B) - 1) << 32, ((1ull << B) - 1) << 32, \
                     ((1ull << B) - 1) << 32}},
// Entry order must agree with kernel_packing_index.
const field_mask_pair field_masks[12] = {KM_FFTV3_FOR_EACH_KERNEL_PACKING(KM_FFTV3_MASK)};
#undef KM_FFTV3_MASK

}  // namespace km_FFTv3
