// The Vector Transform algorithm objects: version 1 (also in the
// forward-transform tables) and version 2 (the last row of the multiplication
// tables).
#pragma once

#include <new>
#include <type_traits>

#include "kalvex/mul/kernel_products.h"
#include "kalvex/mul/vst/v2_multiplication.h"
#include "kalvex/mul/vst/v2_parameters.h"
#include "kalvex/mul/vst/v2_table.h"

namespace km_VST {

template <typename T>
class algorithm final : public km_MULv3::kernel_products_f<T> {
public:
    using km_MULv3::kernel_products_f<T>::kernel_products_f;
};

}  // namespace km_VST

namespace km_VSTv2 {

// Products in memory through the VSTv2 parameter objects. One table serves
// both word sizes: the 64-bit object plans and builds it whole (whatever the
// length: its size does not depend on it), the 32-bit object's products read
// the same table from the set.
template <typename T>
class algorithm final : public km_MULv3::algorithm_p<T> {
public:
    using km_MULv3::algorithm_p<T>::algorithm_p;

    static constexpr bool owns_table = std::is_same_v<T, unsigned long>;

    km_u64 get_table_size(km_u64 max_bits) const override {
        if (!owns_table) return 0;
        table_d plan;
        plan.plan(max_bits);
        return plan.table_bytes;
    }

    void* build_table(km_MULv3::TwiddleTables* tables, km_u64 max_bits, void* memory) const override {
        if (!owns_table) return memory;
        table_d plan;
        plan.plan(max_bits);
        // No memory: only the plan.
        if (memory == nullptr) return nullptr;
        tables->vstv2_table = memory;
        return plan.build(memory);
    }

    km_u64 get_memory(km_pL L, km_u64 threads) const override {
        return km_VSTv2::get_memory(L * km_MULv3::word_bits<T>, threads);
    }

    km_MULv3::abstract_btp* make_parameters(const km_MULv3::TwiddleTables* tables, void* storage, km_pL L,
                                            km_u64 threads) const override {
        if (storage == nullptr) return nullptr;
        return new (storage) mtp_t(tables, L * km_MULv3::word_bits<T>, threads);
    }
};

}  // namespace km_VSTv2
