// The FFT rows' algorithm object of a build whose FFT kernels are not built:
// it keeps the rows' names and limits and multiplies through Karatsuba.
#pragma once

#include "kalvex/mul/kernel_products.h"

namespace km_FFTv2 {

template <typename T>
class karatsuba_fft final : public km_MULv3::kernel_products<T, km_MULv3::algorithm_p<T>> {
public:
    using km_MULv3::kernel_products<T, km_MULv3::algorithm_p<T>>::kernel_products;
};

}  // namespace km_FFTv2
