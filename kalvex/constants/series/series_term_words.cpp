/*
 * Builds small unsigned integers in place in a fixed array of 64-bit words, lowest word first, and
 * copies the finished values into the larger number views. An operation that lengthens a number
 * checks the capacity before it writes above L, so an oversized term ends in the assertion and not
 * beyond the array. Operations leave no zero word on top, which keeps zero at L = 0 and lets
 * lengths be used as size bounds. The store functions set the words and length first and the hash
 * last.
 */
#include "kalvex/constants/series/series_term_words.h"

#include <algorithm>

#include "kalvex/bignum/basecase.h"
#include "kalvex/bignum/word_multiply.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/hash.h"

namespace {

// A term number beyond the fixed array means an index far outside what any
// precision reaches; it is a defect of the caller, not a run-time condition.
void require(bool condition) {
    if (!condition) kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"kx_TermWords", L"");
}

}  // namespace

kx_TermWords kx_TermWords::product(km_u64 a, km_u64 b) {
    kx_TermWords x;
    const unsigned __int128 p = kmi_MULB_c64i_umul(a, b);
    x.w[0] = static_cast<km_u64>(p);
    x.w[1] = static_cast<km_u64>(p >> 64);
    x.L = 2;
    x.trim();
    return x;
}

void kx_TermWords::set(km_u64 value) {
    w[0] = value;
    L = value != 0 ? 1 : 0;
}

void kx_TermWords::trim() {
    while (L > 0 && w[L - 1] == 0) --L;
}

void kx_TermWords::mul(km_u64 factor) {
    const km_u64 carry = kmi_MUL_c64_mul_word_add(w, L, factor, 0);
    if (carry != 0) {
        require(L < capacity);
        w[L++] = carry;
    }
    // A factor of 0 leaves L zero words, which must go for the number to count as zero.
    trim();
}

void kx_TermWords::mul(const kx_TermWords& factor) {
    if (L == 0 || factor.L == 0) {
        L = 0;
        return;
    }
    // The sum of the lengths is an upper bound, so a product whose top word would be zero is
    // refused too. The product goes to out first because w is still being read, also as factor
    // when a number is squared.
    require(L + factor.L <= capacity);
    km_u64 out[2 * capacity];
    kmb_MULB_c64i_mulB(out, w, L, factor.w, factor.L);
    L += factor.L;
    std::copy(out, out + L, w);
    trim();
}

void kx_TermWords::add(km_u64 value) {
    km_u64 carry = value;
    for (km_u64 i = 0; carry != 0; ++i) {
        if (i == L) {
            require(L < capacity);
            w[L++] = 0;
        }
        w[i] += carry;
        // An unsigned sum below its addend has wrapped: 2^64 - 1 plus 1 gives 0, less than 1, so 1
        // carries on.
        carry = w[i] < carry ? 1 : 0;
    }
}

void kx_TermWords::add(const kx_TermWords& value) {
    const km_u64 n = std::max(L, value.L);
    require(n < capacity);
    // Words from L up are undefined and must be cleared before the loop reads them; word n is
    // reserved for the last carry.
    std::fill(w + L, w + n + 1, km_u64{0});
    km_u64 carry = 0;
    for (km_u64 i = 0; i < n; ++i) {
        const km_u64 addend = i < value.L ? value.w[i] : 0;
        const unsigned __int128 sum = static_cast<unsigned __int128>(w[i]) + addend + carry;
        w[i] = static_cast<km_u64>(sum);
        carry = static_cast<km_u64>(sum >> 64);
    }
    w[n] = carry;
    L = n + 1;
    trim();
}

void kx_TermWords::sub(km_u64 value) {
    km_u64 borrow = value;
    for (km_u64 i = 0; borrow != 0; ++i) {
        // A borrow left after the top word means that value was larger than this number.
        require(i < L);
        const km_u64 before = w[i];
        w[i] = before - borrow;
        borrow = before < borrow ? 1 : 0;
    }
    trim();
}

void kx_TermWords::add_pow2(km_u64 bit) {
    const km_u64 word = bit / 64;
    require(word < capacity);
    while (L <= word) w[L++] = 0;
    km_u64 carry = km_u64{1} << (bit % 64);
    for (km_u64 i = word; carry != 0; ++i) {
        if (i == L) {
            require(L < capacity);
            w[L++] = 0;
        }
        w[i] += carry;
        carry = w[i] < carry ? 1 : 0;
    }
}

void kx_TermWords::shift_left(km_u64 bits) {
    if (L == 0) return;
    const km_u64 words = bits / 64;
    const km_u64 rest = bits % 64;
    require(L + words + 1 <= capacity);
    w[L] = 0;
    // Going from the top down keeps each source word intact until it is read. For 1 shifted by 70,
    // words = 1 and rest = 6: w[1] becomes 64, w[0] is cleared, and the trim leaves L = 2.
    for (km_u64 i = L + 1; i-- > 0;) {
        const km_u64 high = w[i] << rest;
        // With rest = 0 the right shift would be by 64 bits, which is undefined in C++.
        const km_u64 low = (rest != 0 && i > 0) ? w[i - 1] >> (64 - rest) : 0;
        w[i + words] = high | low;
    }
    std::fill(w, w + words, km_u64{0});
    L += words + 1;
    trim();
}

void kx_TRM_store(kob_cdi_Int& out, const kx_TermWords& x, const char* text) {
    out.check_length(x.L, text);
    std::copy(x.w, x.w + x.L, out.T);
    out.L = x.L;
    out.set_hash();
}

void kx_TRM_store(kob_cdi_EFPh& out, const kx_TermWords& x, std::int64_t exp, const char* text) {
    out.check_length(x.L, text);
    out.T = out.B;
    std::copy(x.w, x.w + x.L, out.T);
    out.L = x.L;
    out.exp = exp;
    out.set_hash();
}

void kx_TRM_store_product(kob_cdi_Int& T, const kob_cdi_Int& P, const kx_TermWords& m, const char* text) {
    T.check_length(P.L + m.L, text);
    kmb_MULB_c64i_mulB(T.T, P.T, P.L, m.w, m.L);
    T.L = P.L + m.L;
    while (T.L > 0 && T.T[T.L - 1] == 0) --T.L;
    T.set_hash();
}
