// The basecase and Karatsuba algorithm behind the km_MULv3 interface: the
// first row of both multiplication tables. Its "transform" is a plain copy of
// the operand (one length word, then the words), so callers that work through
// the forward and inverse slots can use it like any other algorithm.
#pragma once

#include <cstddef>

#include "kalvex/bignum/mul_interface.h"

namespace km_MULB {

// Bytes of one copied operand of up to n 64-bit words: a length word and the
// words, rounded up to 16 bytes.
km_u64 transform_bytes(km_pL n);
// Bytes of scratch that the deepest Karatsuba recursion of a product of n
// 64-bit words needs, square or multiply, windows included.
km_u64 scratch_bytes(km_pL n);
// scratch_bytes(n) + 2 * transform_bytes(n): one region serves every product
// up to n words.
km_u64 memory_bytes(km_pL n);

// Product words (64-bit) of a product of L words of T.
template <typename T>
constexpr km_pL product_words(km_pL L) {
    return (L * km_MULv3::word_bits<T> + 63) / 64;
}

// Parameters of products of up to n 64-bit words (n = ceil(bits / 64)).
class btp_t final : public km_MULv3::abstract_btp {
public:
    explicit btp_t(km_u64 bits);

    // The basecase has no 32-bit transform in this 64-bit program: the three
    // c32 transform slots (and so slots 1, 2, 5 and 6) are a fatal stop.
    void forward_c32(void* T, const km_u32* A, km_pL AL, void* S) const override;
    void inverse_sqr_c32(void* T, km_u32* C, km_pL start, km_pL end, void* S) const override;
    void inverse_mul_c32(void* T1, void* T2, km_u32* C, km_pL start, km_pL end, void* S) const override;

    // T word 0 = AL, then the AL words of A.
    void forward_c64(void* T, const km_u64* A, km_pL AL, void* S) const override;
    void inverse_sqr_c64(void* T, km_u64* C, km_pL start, km_pL end, void* S) const override;
    void inverse_mul_c64(void* T1, void* T2, km_u64* C, km_pL start, km_pL end, void* S) const override;

    // Same product words n.
    bool same_parameters(const km_MULv3::abstract_btp& other) const override;

    km_u64 n;  // product words (64-bit)
};

static_assert(sizeof(btp_t) <= km_MULv3::btp_storage_bytes);

// Whole products and windows through the kernels, for either word size. work
// is the kernels' scratch, at least memory_bytes of the product's 64-bit words.
void kernel_sqr(km_u32* C, const km_u32* A, km_pL AL, void* work);
void kernel_sqr(km_u64* C, const km_u64* A, km_pL AL, void* work);
void kernel_mul(km_u32* C, const km_u32* A, km_pL AL, const km_u32* B, km_pL BL, void* work);
void kernel_mul(km_u64* C, const km_u64* A, km_pL AL, const km_u64* B, km_pL BL, void* work);
void kernel_sqr_range(km_u32* C, km_pL start, km_pL end, const km_u32* A, km_pL AL, void* work);
void kernel_sqr_range(km_u64* C, km_pL start, km_pL end, const km_u64* A, km_pL AL, void* work);
void kernel_mul_range(km_u32* C, km_pL start, km_pL end, const km_u32* A, km_pL AL, const km_u32* B, km_pL BL,
                      void* work);
void kernel_mul_range(km_u64* C, km_pL start, km_pL end, const km_u64* A, km_pL AL, const km_u64* B, km_pL BL,
                      void* work);

// The basecase algorithm for words of type T. Slots 4 to 7 go to the kernels
// directly: no parameter object, tables and thread count ignored.
template <typename T>
class algorithm : public km_MULv3::algorithm_p<T> {
public:
    using km_MULv3::algorithm_p<T>::algorithm_p;

    km_u64 get_table_size(km_u64 max_bits) const override;
    void* build_table(km_MULv3::TwiddleTables* tables, km_u64 max_bits, void* memory) const override;
    km_u64 get_memory(km_pL L, km_u64 threads) const override;
    km_MULv3::abstract_btp* make_parameters(const km_MULv3::TwiddleTables* tables, void* storage, km_pL L,
                                            km_u64 threads) const override;

    void sqr(const km_MULv3::TwiddleTables* tables, T* C, const T* A, km_pL AL, void* work,
             km_u64 threads) const override;
    void mul(const km_MULv3::TwiddleTables* tables, T* C, const T* A, km_pL AL, const T* B, km_pL BL, void* work,
             km_u64 threads) const override;
    void sqr_range(const km_MULv3::TwiddleTables* tables, T* C, km_pL start, km_pL end, const T* A, km_pL AL,
                   void* work, km_u64 threads) const override;
    void mul_range(const km_MULv3::TwiddleTables* tables, T* C, km_pL start, km_pL end, const T* A, km_pL AL,
                   const T* B, km_pL BL, void* work, km_u64 threads) const override;
};

extern template class algorithm<unsigned int>;
extern template class algorithm<unsigned long>;

class algorithm_c32_p final : public algorithm<unsigned int> {
public:
    using algorithm<unsigned int>::algorithm;
};

class algorithm_c64_p final : public algorithm<unsigned long> {
public:
    using algorithm<unsigned long>::algorithm;
};

}  // namespace km_MULB
