// The hybrid NTT algorithm object of the multiplication and forward-transform
// tables.
#pragma once

#include <new>

#include "kalvex/mul/hnt/block_fft.h"
#include "kalvex/mul/hnt/forward_shape.h"
#include "kalvex/mul/hnt/parameters.h"
#include "kalvex/mul/kernel_products.h"

namespace km_HNT {

// Products in memory run through the HNT parameter objects, and in swap mode
// through its forward-transform parameters over the swap files.
template <typename T>
class algorithm final : public km_MULv3::kernel_products_f<T> {
public:
    using km_MULv3::kernel_products_f<T>::kernel_products_f;

    // The FFT twiddle table of the block products (none in the builds whose
    // block products run through Karatsuba).
    km_u64 get_table_size(km_u64 max_bits) const override { return block_fft_table_bytes(max_bits); }

    void* build_table(km_MULv3::TwiddleTables* tables, km_u64 max_bits, void* memory) const override {
        return block_fft_build_table(tables, max_bits, memory);
    }

    km_u64 get_memory(km_pL L, km_u64 threads) const override {
        return km_HNT::get_memory(L * km_MULv3::word_bits<T>, threads);
    }

    km_MULv3::abstract_btp* make_parameters(const km_MULv3::TwiddleTables* tables, void* storage, km_pL L,
                                            km_u64 threads) const override {
        if (storage == nullptr) {
            return nullptr;
        }
        return new (storage) kmp_HNT_tp(tables, L * km_MULv3::word_bits<T>, threads);
    }

    void get_memory_f(km_u64& disk_bytes, km_u64& ram_bytes, km_pL L, km_u64 io_bytes,
                      km_u64 threads) const override {
        km_HNT::get_memory_f(disk_bytes, ram_bytes, L * km_MULv3::word_bits<T>, io_bytes, threads);
    }

    km_MULv3::abstract_ftp* make_ftp(const km_MULv3::TwiddleTables* tables, void* storage, km_pL L, km_u64 ram_limit,
                                     km_u64 io_bytes, km_u64 threads) const override {
        if (storage == nullptr) {
            return nullptr;
        }
        return new (storage) kmf_HNT_tp(L * km_MULv3::word_bits<T>, ram_limit, io_bytes, threads, tables);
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

}  // namespace km_HNT
