/*
 * Composes whole products, windows and the c64 forms from a few primitive slots: transform the
 * operands, then invert their pointwise square or product into C. The c64 transform slots double
 * every count and call the c32 ones, so the c32 transforms are the only ones a parameter class
 * must supply. The swap-file versions chain a pointwise step and an inverse in the same way. On
 * top sit the algorithm_p entry points, which build a parameter object on the stack and hand it
 * the caller's working memory.
 */
#include "kalvex/bignum/mul_interface.h"

#include <type_traits>

namespace km_MULv3 {

namespace {

// A c64 array of n words is the c32 array of 2n words over the same memory.
km_u32* as_c32(km_u64* words) { return reinterpret_cast<km_u32*>(words); }
// Word i becomes c32 words 2i (low half) and 2i + 1 (high half), which relies on little-endian
// memory as on x64.
const km_u32* as_c32(const km_u64* words) { return reinterpret_cast<const km_u32*>(words); }

}  // namespace

void abstract_btp::sqr_c32(km_u32* C, const km_u32* A, km_pL AL, void* T) const {
    void* S = scratch_after_one(T);
    forward_c32(T, A, AL, S);
    // The window from 0 to 2 * AL is the whole square, so nothing lies below it and no carry is
    // lost.
    inverse_sqr_c32(T, C, 0, 2 * AL, S);
}

void abstract_btp::mul_c32(km_u32* C, const km_u32* A, km_pL AL, const km_u32* B, km_pL BL, void* T) const {
    void* T2 = scratch_after_one(T);
    // Scratch must lie behind both transforms. With transform_bytes 4096, T2 is T + 4096 and S is
    // T + 8192; scratch_after_one would make S overlap T2.
    void* S = scratch_after_two(T);
    forward_c32(T, A, AL, S);
    // Both forwards can share S because they run one after the other, while T has to keep the
    // first transform until the inverse reads it.
    forward_c32(T2, B, BL, S);
    inverse_mul_c32(T, T2, C, 0, AL + BL, S);
}

void abstract_btp::sqr_c64(km_u64* C, const km_u64* A, km_pL AL, void* T) const {
    void* S = scratch_after_one(T);
    forward_c64(T, A, AL, S);
    inverse_sqr_c64(T, C, 0, 2 * AL, S);
}

void abstract_btp::mul_c64(km_u64* C, const km_u64* A, km_pL AL, const km_u64* B, km_pL BL, void* T) const {
    void* T2 = scratch_after_one(T);
    void* S = scratch_after_two(T);
    forward_c64(T, A, AL, S);
    forward_c64(T2, B, BL, S);
    inverse_mul_c64(T, T2, C, 0, AL + BL, S);
}

void abstract_btp::sqr_c32_range(km_u32* C, km_pL start, km_pL end, const km_u32* A, km_pL AL, void* T) const {
    void* S = scratch_after_one(T);
    forward_c32(T, A, AL, S);
    // The window limits only what the inverse writes; A is still transformed whole. With start 10
    // and end 16, C receives 6 words.
    inverse_sqr_c32(T, C, start, end, S);
}

void abstract_btp::mul_c32_range(km_u32* C, km_pL start, km_pL end, const km_u32* A, km_pL AL, const km_u32* B,
                                 km_pL BL, void* T) const {
    void* T2 = scratch_after_one(T);
    void* S = scratch_after_two(T);
    forward_c32(T, A, AL, S);
    forward_c32(T2, B, BL, S);
    inverse_mul_c32(T, T2, C, start, end, S);
}

void abstract_btp::sqr_c64_range(km_u64* C, km_pL start, km_pL end, const km_u64* A, km_pL AL, void* T) const {
    void* S = scratch_after_one(T);
    forward_c64(T, A, AL, S);
    inverse_sqr_c64(T, C, start, end, S);
}

void abstract_btp::mul_c64_range(km_u64* C, km_pL start, km_pL end, const km_u64* A, km_pL AL, const km_u64* B,
                                 km_pL BL, void* T) const {
    void* T2 = scratch_after_one(T);
    void* S = scratch_after_two(T);
    forward_c64(T, A, AL, S);
    forward_c64(T2, B, BL, S);
    inverse_mul_c64(T, T2, C, start, end, S);
}

void abstract_btp::forward_c64(void* T, const km_u64* A, km_pL AL, void* S) const {
    forward_c32(T, as_c32(A), 2 * AL, S);
}

void abstract_btp::inverse_sqr_c64(void* T, km_u64* C, km_pL start, km_pL end, void* S) const {
    // Doubling both ends keeps the window on c64 boundaries: c64 words [3, 5) become c32 words [6,
    // 10), and those 4 words fill exactly 2 words of C.
    inverse_sqr_c32(T, as_c32(C), 2 * start, 2 * end, S);
}

void abstract_btp::inverse_mul_c64(void* T1, void* T2, km_u64* C, km_pL start, km_pL end, void* S) const {
    inverse_mul_c32(T1, T2, as_c32(C), 2 * start, 2 * end, S);
}

km_u32 abstract_ntp::sqr_c64_fused(km_u64* X, km_pL N, void* T) const {
    return sqr_c32_fused(as_c32(X), 2 * N, T);
}

km_u32 abstract_ntp::mul_c64_fused(km_u64* X, const km_u64* Y, km_pL N, void* T) const {
    return mul_c32_fused(as_c32(X), as_c32(Y), 2 * N, T);
}

void abstract_ftp::sqr_inverse_c32(FileRegion T, FileRegion S, FileRegion C, km_pL start, km_pL end, void* buffer,
                                   km_u64 bytes, kmb_StatusLine* status) const {
    // The square must be complete in T before the next call, since the inverse takes its input
    // from T and never sees S.
    pointwise_sqr(T, S, buffer, bytes, status);
    inverse_c32(T, C, start, end, buffer, bytes, status);
}

void abstract_ftp::forward_c64(FileRegion T, FileRegion A, km_pL AL, void* buffer, km_u64 bytes,
                               kmb_StatusLine* status) const {
    forward_c32(T, A, 2 * AL, buffer, bytes, status);
}

void abstract_ftp::sqr_inverse_c64(FileRegion T, FileRegion S, FileRegion C, km_pL start, km_pL end, void* buffer,
                                   km_u64 bytes, kmb_StatusLine* status) const {
    pointwise_sqr(T, S, buffer, bytes, status);
    // The pointwise step has no word size; only the window counts do, so the c64 inverse is the
    // one place where they are doubled.
    inverse_c64(T, C, start, end, buffer, bytes, status);
}

void abstract_ftp::inverse_c64(FileRegion T, FileRegion C, km_pL start, km_pL end, void* buffer, km_u64 bytes,
                               kmb_StatusLine* status) const {
    inverse_c32(T, C, 2 * start, 2 * end, buffer, bytes, status);
}

template <typename T>
void algorithm_p<T>::sqr(const TwiddleTables* tables, T* C, const T* A, km_pL AL, void* work,
                         km_u64 threads) const {
    alignas(16) unsigned char storage[btp_storage_bytes];
    // The length is that of the product, not of the operand, so work must hold get_memory(2 * AL,
    // threads) bytes. The object lives in storage and needs no destruction, so it simply ends with
    // this call.
    const abstract_btp* params = make_parameters(tables, storage, 2 * AL, threads);
    // The branch has to be chosen at compile time: C and A match the pointer types of just one of
    // the two slots, and the discarded call is not instantiated.
    if constexpr (std::is_same_v<T, unsigned int>) {
        params->sqr_c32(C, A, AL, work);
    } else {
        params->sqr_c64(C, A, AL, work);
    }
}

template <typename T>
void algorithm_p<T>::mul(const TwiddleTables* tables, T* C, const T* A, km_pL AL, const T* B, km_pL BL,
                         void* work, km_u64 threads) const {
    alignas(16) unsigned char storage[btp_storage_bytes];
    const abstract_btp* params = make_parameters(tables, storage, AL + BL, threads);
    if constexpr (std::is_same_v<T, unsigned int>) {
        params->mul_c32(C, A, AL, B, BL, work);
    } else {
        params->mul_c64(C, A, AL, B, BL, work);
    }
}

template <typename T>
void algorithm_p<T>::sqr_range(const TwiddleTables* tables, T* C, km_pL start, km_pL end, const T* A, km_pL AL,
                               void* work, km_u64 threads) const {
    alignas(16) unsigned char storage[btp_storage_bytes];
    // Sized for the full square even when the window is short, so a window needs as much working
    // memory as sqr.
    const abstract_btp* params = make_parameters(tables, storage, 2 * AL, threads);
    if constexpr (std::is_same_v<T, unsigned int>) {
        params->sqr_c32_range(C, start, end, A, AL, work);
    } else {
        params->sqr_c64_range(C, start, end, A, AL, work);
    }
}

template <typename T>
void algorithm_p<T>::mul_range(const TwiddleTables* tables, T* C, km_pL start, km_pL end, const T* A, km_pL AL,
                               const T* B, km_pL BL, void* work, km_u64 threads) const {
    alignas(16) unsigned char storage[btp_storage_bytes];
    const abstract_btp* params = make_parameters(tables, storage, AL + BL, threads);
    if constexpr (std::is_same_v<T, unsigned int>) {
        params->mul_c32_range(C, start, end, A, AL, B, BL, work);
    } else {
        params->mul_c64_range(C, start, end, A, AL, B, BL, work);
    }
}

// The header declares these instantiations extern, so the member bodies above are emitted here for
// other units to link against.
template class algorithm_p<unsigned int>;
template class algorithm_p<unsigned long>;

// Equal size is not enough: were km_u64 unsigned long long, a T* of unsigned long would not
// convert to the km_u64* that the c64 slots take.
static_assert(std::is_same_v<km_u64, unsigned long>, "the c64 word is the platform's unsigned long");
static_assert(std::is_same_v<km_u32, unsigned int>, "the c32 word is the platform's unsigned int");

}  // namespace km_MULv3
