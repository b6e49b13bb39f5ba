// The parameter object of one in-memory hybrid-NTT product, and the working
// memory the multiplication front end reserves for it.
//
// Memory of a product (the km_MULv3 layout): one transform per operand, each
// 2^s contiguous elements of n + 1 words, then the scratch: one block-product
// workspace per thread, then two ring elements per thread for the transforms.
#pragma once

#include <cstdint>

#include "kalvex/bignum/mul_interface.h"
#include "kalvex/mul/hnt/shape.h"

class kmp_HNT_tp final : public km_MULv3::abstract_btp, public kmb_HNT_tp {
public:
    // The shape for products of up to bits, laid out for threads; km_exception
    // -4 when no row serves bits. With bits 0 nothing is chosen: the caller
    // sets shift and multiplier of a row, then expand() and layout().
    kmp_HNT_tp(const km_MULv3::TwiddleTables* tables, km_u64 bits, km_u64 threads);

    // The thread depth, the byte sizes and the two base values.
    void layout();

    void forward_c32(void* T, const km_u32* A, km_pL AL, void* S) const override;
    void inverse_sqr_c32(void* T, km_u32* C, km_pL start, km_pL end, void* S) const override;
    void inverse_mul_c32(void* T1, void* T2, km_u32* C, km_pL start, km_pL end, void* S) const override;
    // Same shift and multiplier.
    bool same_parameters(const km_MULv3::abstract_btp& other) const override;

    std::int32_t thread_depth = 0;
    km_u64 threads = 0;
    km_u64 element_bytes = 0;
    km_u64 thread_scratch_bytes = 0;   // two ring elements per thread
    km_u64 product_scratch_bytes = 0;  // one block-product workspace per thread

private:
    km_u32* transform_scratch(void* S) const;
};

static_assert(sizeof(kmp_HNT_tp) <= km_MULv3::btp_storage_bytes);

namespace km_HNT {

// 0 below 2 threads, else the smallest t >= 1 with 2^t >= threads.
std::int32_t thread_depth_for(km_u64 threads);

// Working bytes of one in-memory product of bits (the largest over the rows
// up to the one chosen, in both tables); km_exception -4 beyond both tables.
km_u64 get_memory(km_u64 bits, km_u64 threads);
km_u64 scan_memory(km_u64 bits, km_u64 threads, const TableRow* table, std::size_t rows);

}  // namespace km_HNT
