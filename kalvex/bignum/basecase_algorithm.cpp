/*
 * Puts the schoolbook and Karatsuba kernels behind the common algorithm interface. Operands reach
 * them by two routes: the algorithm template passes them straight on, while btp_t first copies
 * each one behind a length word and multiplies the copies later. Both routes end in the kernel
 * functions, which use a whole-product routine when the window spans the full result and a range
 * routine otherwise. The caller provides all memory, sized by the byte functions.
 */
#include "kalvex/bignum/basecase_algorithm.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "kalvex/bignum/karatsuba.h"
#include "kalvex/bignum/karatsuba_range.h"
#include "kalvex/bignum/mulb_switch_points.h"
#include "kalvex/runtime/base/exceptions.h"

namespace km_MULB {

namespace {

// 8 x the sum of the terms of the chain n, ceil(n/2), ceil(n/4), ... that are
// at least the switch point, each rounded up to an even count: the scratch of
// every level of the deepest recursion.
km_u64 recursion_chain_bytes(km_pL n, km_pL switch_point) {
    km_u64 words = 0;
    // With n = 100 and a switch point of 20 the terms are 100, 50 and 25, the last rounded to 26;
    // 13 ends the loop, giving 176 words or 1408 bytes. The switch point must be at least 2, since
    // d = 1 halves to 1 again and the loop would not end.
    for (km_pL d = n; d >= switch_point; d = (d + 1) / 2) {
        words += d + (d & 1);
    }
    return 8 * words;
}

km_u64* as_words(void* memory) { return static_cast<km_u64*>(memory); }

[[noreturn]] void no_32bit_transform() {
    kmb_ERR_fatal("32-bit transform not supported in x64.");
}

}  // namespace

// The need is 8n + 8 bytes, already a multiple of 8, so adding 8 more before masking is enough to
// round up to 16. n = 3 gives 32 bytes and n = 4 gives 48.
km_u64 transform_bytes(km_pL n) {
    return (8 * n + 16) & ~km_u64{15};
}

km_u64 scratch_bytes(km_pL n) {
    const kmi_MULB_SwitchPoints& points = kmi_MULB_switch_points();
    // One call either squares or multiplies, so the larger need covers both. A multiply below its
    // switch point has no recursion to provide for; from there on it takes 2n words beside the
    // chain. With n = 100 and switch points of 30 for squares and 20 for products, that is 1200
    // against 1600 + 1408 = 3008 bytes, and 5416 with the last term.
    const km_u64 square = recursion_chain_bytes(n, points.c64_sqr);
    const km_u64 multiply = n < points.c64_mul ? 0 : 16 * n + recursion_chain_bytes(n, points.c64_mul);
    // Beside the recursion, 24n + 8 bytes hold the cut product that a window
    // kernel forms first, with room for products somewhat longer than n: a
    // Newton step combines transforms past their cyclic length.
    return std::max(square, multiply) + 24 * n + 8;
}

km_u64 memory_bytes(km_pL n) {
    return scratch_bytes(n) + 2 * transform_bytes(n);
}

// The word count is worked out anew for each base argument because the base class is initialised
// before n. The functions need their namespace here, as the inherited members of the same names
// would hide them.
btp_t::btp_t(km_u64 bits)
    : abstract_btp(nullptr, bits, km_MULB::transform_bytes((bits + 63) / 64), km_MULB::scratch_bytes((bits + 63) / 64)),
      n((bits + 63) / 64) {}

void btp_t::forward_c32(void*, const km_u32*, km_pL, void*) const {
    no_32bit_transform();
}

void btp_t::inverse_sqr_c32(void*, km_u32*, km_pL, km_pL, void*) const {
    no_32bit_transform();
}

void btp_t::inverse_mul_c32(void*, void*, km_u32*, km_pL, km_pL, void*) const {
    no_32bit_transform();
}

// T needs room for AL + 1 words, which transform_bytes grants for AL up to n. The operand {7, 9}
// becomes {2, 7, 9}, and an empty one just the word 0.
void btp_t::forward_c64(void* T, const km_u64* A, km_pL AL, void*) const {
    km_u64* transform = as_words(T);
    transform[0] = AL;
    std::copy(A, A + AL, transform + 1);
}

// The operand length comes from the copy, so the caller passes only the window. Length 0 is
// settled here because the schoolbook kernels need at least one word.
void btp_t::inverse_sqr_c64(void* T, km_u64* C, km_pL start, km_pL end, void* S) const {
    const km_u64* transform = as_words(T);
    const km_pL m = transform[0];
    const km_u64* X = transform + 1;
    if (m == 0) {
        // The window of a zero square is zero; only the window's words are the
        // caller's.
        std::fill(C, C + (end - start), km_u64{0});
        return;
    }
    kernel_sqr_range(C, start, end, X, m, S);
}

void btp_t::inverse_mul_c64(void* T1, void* T2, km_u64* C, km_pL start, km_pL end, void* S) const {
    const km_u64* first = as_words(T1);
    const km_u64* second = as_words(T2);
    const km_pL m1 = first[0];
    const km_pL m2 = second[0];
    if (m1 == 0 || m2 == 0) {
        // Only end - start words belong to the caller, whatever the operand
        // lengths: filling m1 + m2 words would run past a window's buffer.
        std::fill(C, C + (end - start), km_u64{0});
        return;
    }
    kernel_mul_range(C, start, end, first + 1, m1, second + 1, m2, S);
}

// The cast holds only when other is a btp_t, which km_MULv3::ftp_equal checks first. Comparing
// words rather than bits makes objects for 65 and 128 bits equal, both with n = 2.
bool btp_t::same_parameters(const km_MULv3::abstract_btp& other) const {
    return n == static_cast<const btp_t&>(other).n;
}

void kernel_sqr(km_u32* C, const km_u32* A, km_pL AL, void* work) {
    kmi_MULB_c32_sqr_karatsuba(C, A, AL, static_cast<km_u32*>(work));
}

void kernel_sqr(km_u64* C, const km_u64* A, km_pL AL, void* work) {
    kmb_MULB_c64i_sqr(C, A, AL, as_words(work));
}

void kernel_mul(km_u32* C, const km_u32* A, km_pL AL, const km_u32* B, km_pL BL, void* work) {
    kmi_MULB_c32_mul_general(C, A, AL, B, BL, static_cast<km_u32*>(work));
}

void kernel_mul(km_u64* C, const km_u64* A, km_pL AL, const km_u64* B, km_pL BL, void* work) {
    kmb_MULB_c64i_mul(C, A, AL, B, BL, as_words(work));
}

void kernel_sqr_range(km_u32* C, km_pL start, km_pL end, const km_u32* A, km_pL AL, void* work) {
    if (start == 0 && end == 2 * AL) {
        kernel_sqr(C, A, AL, work);
    } else {
        kmi_MULB_c32_sqr_range(C, start, end, A, AL, static_cast<km_u32*>(work));
    }
}

// The whole-product kernel writes all 2 * AL words, so it may run only when C has room for them.
// For AL = 4 that is the window 0 to 8; 0 to 7 already goes to the range kernel.
void kernel_sqr_range(km_u64* C, km_pL start, km_pL end, const km_u64* A, km_pL AL, void* work) {
    if (start == 0 && end == 2 * AL) {
        kernel_sqr(C, A, AL, work);
    } else {
        kmb_MULB_c64i_sqr_range(C, start, end, A, AL, as_words(work));
    }
}

void kernel_mul_range(km_u32* C, km_pL start, km_pL end, const km_u32* A, km_pL AL, const km_u32* B, km_pL BL,
                      void* work) {
    if (start == 0 && end == AL + BL) {
        kernel_mul(C, A, AL, B, BL, work);
    } else {
        kmi_MULB_c32_mul_range(C, start, end, A, AL, B, BL, static_cast<km_u32*>(work));
    }
}

// The full length is AL + BL here: operands of 3 and 5 words take the whole-product kernel only
// for the window 0 to 8.
void kernel_mul_range(km_u64* C, km_pL start, km_pL end, const km_u64* A, km_pL AL, const km_u64* B, km_pL BL,
                      void* work) {
    if (start == 0 && end == AL + BL) {
        kernel_mul(C, A, AL, B, BL, work);
    } else {
        kmb_MULB_c64i_mul_range(C, start, end, A, AL, B, BL, as_words(work));
    }
}

template <typename T>
km_u64 algorithm<T>::get_table_size(km_u64) const {
    return 0;
}

// Hands memory back unmoved, in keeping with a table size of 0, and leaves the tables record
// untouched.
template <typename T>
void* algorithm<T>::build_table(km_MULv3::TwiddleTables*, km_u64, void* memory) const {
    return memory;
}

// L counts words of T while the sizes count 64-bit words: 5 words of 32 bits are 160 bits and
// count as 3.
template <typename T>
km_u64 algorithm<T>::get_memory(km_pL L, km_u64) const {
    return memory_bytes(product_words<T>(L));
}

// The object is built in the caller's storage, which must be suitably aligned and hold a btp_t;
// there is no heap block to free. Null storage yields null instead of an object.
template <typename T>
km_MULv3::abstract_btp* algorithm<T>::make_parameters(const km_MULv3::TwiddleTables*, void* storage, km_pL L,
                                                      km_u64) const {
    if (storage == nullptr) {
        return nullptr;
    }
    return new (storage) btp_t(L * km_MULv3::word_bits<T>);
}

template <typename T>
void algorithm<T>::sqr(const km_MULv3::TwiddleTables*, T* C, const T* A, km_pL AL, void* work, km_u64) const {
    kernel_sqr(C, A, AL, work);
}

template <typename T>
void algorithm<T>::mul(const km_MULv3::TwiddleTables*, T* C, const T* A, km_pL AL, const T* B, km_pL BL,
                       void* work, km_u64) const {
    kernel_mul(C, A, AL, B, BL, work);
}

template <typename T>
void algorithm<T>::sqr_range(const km_MULv3::TwiddleTables*, T* C, km_pL start, km_pL end, const T* A, km_pL AL,
                             void* work, km_u64) const {
    kernel_sqr_range(C, start, end, A, AL, work);
}

template <typename T>
void algorithm<T>::mul_range(const km_MULv3::TwiddleTables*, T* C, km_pL start, km_pL end, const T* A, km_pL AL,
                             const T* B, km_pL BL, void* work, km_u64) const {
    kernel_mul_range(C, start, end, A, AL, B, BL, work);
}

// The member bodies are visible only here and the header declares both instantiations extern, so
// another word type would need its own line to link.
template class algorithm<unsigned int>;
template class algorithm<unsigned long>;

}  // namespace km_MULB
