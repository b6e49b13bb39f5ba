// The hybrid NTT algorithm object of the multiplication and forward-transform
// tables.
#pragma once

#include "kalvex/mul/kernel_products.h"

namespace km_HNT {

template <typename T>
class algorithm final : public km_MULv3::kernel_products_f<T> {
public:
    using km_MULv3::kernel_products_f<T>::kernel_products_f;
};

}  // namespace km_HNT
