// The Vector Transform algorithm objects: version 1 (also in the
// forward-transform tables) and version 2 (the last row of the multiplication
// tables).
#pragma once

#include <new>
#include <type_traits>

#include "kalvex/mul/kernel_products.h"
#include "kalvex/mul/vst/v1/parameters.h"
#include "kalvex/mul/vst/v1/swap_transform.h"
#include "kalvex/mul/vst/v1/table.h"
#include "kalvex/mul/vst/v2/multiplication.h"
#include "kalvex/mul/vst/v2/parameters.h"
#include "kalvex/mul/vst/v2/table.h"

namespace km_MULv3 {

// A Vector Transform table serves both word sizes: the 64-bit object plans
// and builds it whole (its size does not depend on the length), the 32-bit
// object's products read the same table from the set.
template <typename T, typename Plan>
km_u64 owned_table_bytes(km_u64 max_bits) {
    if (!std::is_same_v<T, unsigned long>) return 0;
    Plan plan;
    plan.plan(max_bits);
    return plan.table_bytes;
}

template <typename T, typename Plan>
void* build_owned_table(void*& slot, km_u64 max_bits, void* memory) {
    if (!std::is_same_v<T, unsigned long>) return memory;
    Plan plan;
    plan.plan(max_bits);
    // No memory: only the plan.
    if (memory == nullptr) return nullptr;
    slot = memory;
    return plan.build(memory);
}

}  // namespace km_MULv3

namespace km_VST {

// Products in memory through the version-1 parameter objects, and in swap
// mode through its forward-transform object over the swap files. A product
// whose set holds no table stops with "Invalid Function Parameters:   ".
template <typename T>
class algorithm final : public km_MULv3::kernel_products_f<T> {
public:
    using km_MULv3::kernel_products_f<T>::kernel_products_f;

    km_u64 get_table_size(km_u64 max_bits) const override {
        return km_MULv3::owned_table_bytes<T, table_d>(max_bits);
    }

    void* build_table(km_MULv3::TwiddleTables* tables, km_u64 max_bits, void* memory) const override {
        return km_MULv3::build_owned_table<T, table_d>(tables->vst_table, max_bits, memory);
    }

    km_u64 get_memory(km_pL L, km_u64 threads) const override {
        return km_VST::get_memory(L * km_MULv3::word_bits<T>, threads);
    }

    km_MULv3::abstract_btp* make_parameters(const km_MULv3::TwiddleTables* tables, void* storage, km_pL L,
                                            km_u64 threads) const override {
        if (storage == nullptr) return nullptr;
        return new (storage) mtp_t(tables, L * km_MULv3::word_bits<T>, threads);
    }

    void get_memory_f(km_u64& disk_bytes, km_u64& ram_bytes, km_pL L, km_u64 io_bytes,
                      km_u64 threads) const override {
        km_VST::get_memory_f(disk_bytes, ram_bytes, L * km_MULv3::word_bits<T>, io_bytes, threads);
    }

    km_MULv3::abstract_ftp* make_ftp(const km_MULv3::TwiddleTables* tables, void* storage, km_pL L, km_u64 ram_limit,
                                     km_u64 io_bytes, km_u64 threads) const override {
        if (storage == nullptr) return nullptr;
        return new (storage) ftp_t(tables, L * km_MULv3::word_bits<T>, ram_limit, io_bytes, threads);
    }

    // The composites of the interface itself, through make_parameters.
    void sqr(const km_MULv3::TwiddleTables* tables, T* C, const T* A, km_pL AL, void* work,
             km_u64 threads) const override {
        km_MULv3::algorithm_p<T>::sqr(tables, C, A, AL, work, threads);
    }
    void mul(const km_MULv3::TwiddleTables* tables, T* C, const T* A, km_pL AL, const T* B, km_pL BL, void* work,
             km_u64 threads) const override {
        km_MULv3::algorithm_p<T>::mul(tables, C, A, AL, B, BL, work, threads);
    }
    void sqr_range(const km_MULv3::TwiddleTables* tables, T* C, km_pL start, km_pL end, const T* A, km_pL AL,
                   void* work, km_u64 threads) const override {
        km_MULv3::algorithm_p<T>::sqr_range(tables, C, start, end, A, AL, work, threads);
    }
    void mul_range(const km_MULv3::TwiddleTables* tables, T* C, km_pL start, km_pL end, const T* A, km_pL AL,
                   const T* B, km_pL BL, void* work, km_u64 threads) const override {
        km_MULv3::algorithm_p<T>::mul_range(tables, C, start, end, A, AL, B, BL, work, threads);
    }
};

}  // namespace km_VST

namespace km_VSTv2 {

// Products in memory through the VSTv2 parameter objects.
template <typename T>
class algorithm final : public km_MULv3::algorithm_p<T> {
public:
    using km_MULv3::algorithm_p<T>::algorithm_p;

    km_u64 get_table_size(km_u64 max_bits) const override {
        return km_MULv3::owned_table_bytes<T, table_d>(max_bits);
    }

    void* build_table(km_MULv3::TwiddleTables* tables, km_u64 max_bits, void* memory) const override {
        return km_MULv3::build_owned_table<T, table_d>(tables->vstv2_table, max_bits, memory);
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
