// Every slot of an algorithm object filled through the Karatsuba kernels, so
// that a row built of it keeps its place, names and limits in the tables and
// still computes a product of any length (slowly above the basecase rows;
// windows as the basecase gives them). The tables' test builds another
// build's rows of it, where only the names and limits are read.
// Its parameter objects are those of the basecase: a transform is a copy of the
// operand, and no twiddle table is needed.
#pragma once

#include <cstdint>
#include <new>

#include "kalvex/bignum/basecase_algorithm.h"
#include "kalvex/runtime/base/exceptions.h"

namespace km_MULv3 {

template <typename T, typename Base>
class kernel_products : public Base {
public:
    using Base::Base;

    km_u64 get_table_size(km_u64) const override { return 0; }

    void* build_table(TwiddleTables*, km_u64, void* memory) const override { return memory; }

    km_u64 get_memory(km_pL L, km_u64) const override {
        return km_MULB::memory_bytes(km_MULB::product_words<T>(L));
    }

    abstract_btp* make_parameters(const TwiddleTables*, void* storage, km_pL L, km_u64) const override {
        if (storage == nullptr) {
            return nullptr;
        }
        return new (storage) km_MULB::btp_t(L * word_bits<T>);
    }

    void sqr(const TwiddleTables*, T* C, const T* A, km_pL AL, void* work, km_u64) const override {
        km_MULB::kernel_sqr(C, A, AL, work);
    }

    void mul(const TwiddleTables*, T* C, const T* A, km_pL AL, const T* B, km_pL BL, void* work,
             km_u64) const override {
        km_MULB::kernel_mul(C, A, AL, B, BL, work);
    }

    void sqr_range(const TwiddleTables*, T* C, km_pL start, km_pL end, const T* A, km_pL AL, void* work,
                   km_u64) const override {
        km_MULB::kernel_sqr_range(C, start, end, A, AL, work);
    }

    void mul_range(const TwiddleTables*, T* C, km_pL start, km_pL end, const T* A, km_pL AL, const T* B, km_pL BL,
                   void* work, km_u64) const override {
        km_MULB::kernel_mul_range(C, start, end, A, AL, B, BL, work);
    }
};

// The base of the algorithms with a swap mode (the hybrid NTT and version 1
// of the Vector Transform). Both override every slot, in memory and in swap
// mode; what this gives is only the answer of an object that overrode none:
// no swap-mode parameter row, which callers meet as code -4 like any length
// that no row reaches.
template <typename T>
class kernel_products_f : public kernel_products<T, algorithm_f<T>> {
public:
    using kernel_products<T, algorithm_f<T>>::kernel_products;

    void get_memory_f(km_u64& disk_bytes, km_u64& ram_bytes, km_pL, km_u64, km_u64) const override {
        disk_bytes = 0;
        ram_bytes = 0;
        throw km_exception(no_parameter_row_code, nullptr);
    }

    abstract_ftp* make_ftp(const TwiddleTables*, void* storage, km_pL, km_u64, km_u64, km_u64) const override {
        if (storage == nullptr) {
            return nullptr;
        }
        throw km_exception(no_parameter_row_code, nullptr);
    }

private:
    static constexpr int32_t no_parameter_row_code = -4;
};

}  // namespace km_MULv3
