// The Vector Transform algorithm objects: version 1 (also in the
// forward-transform tables) and version 2 (the last row of the multiplication
// tables).
#pragma once

#include "kalvex/mul/kernel_products.h"

namespace km_VST {

template <typename T>
class algorithm final : public km_MULv3::kernel_products_f<T> {
public:
    using km_MULv3::kernel_products_f<T>::kernel_products_f;
};

}  // namespace km_VST

namespace km_VSTv2 {

template <typename T>
class algorithm final : public km_MULv3::kernel_products<T, km_MULv3::algorithm_p<T>> {
public:
    using km_MULv3::kernel_products<T, km_MULv3::algorithm_p<T>>::kernel_products;
};

}  // namespace km_VSTv2
