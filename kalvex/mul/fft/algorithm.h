// The floating-point FFT algorithm object of the multiplication tables.
#pragma once

#include "kalvex/mul/kernel_products.h"

namespace km_FFTv2 {

template <typename T>
class algorithm final : public km_MULv3::kernel_products<T, km_MULv3::algorithm_p<T>> {
public:
    using km_MULv3::kernel_products<T, km_MULv3::algorithm_p<T>>::kernel_products;
};

}  // namespace km_FFTv2
