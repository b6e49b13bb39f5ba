#include "kalvex/bignum/big_float.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kalvex/bignum/carry.h"
#include "kalvex/bignum/series_numbers.h"
#include "kalvex/bignum/word_multiply.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/hash.h"
#include "kalvex/runtime/base/shared_parts.h"

namespace {

// The capacity stop: optionally the allocated and the needed length, then the
// assertion stop.
[[noreturn]] void capacity_failure() { kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"", L""); }

[[noreturn]] void capacity_failure(km_u64 allocated, km_u64 needed) {
    kmb_CON_print_u64(allocated);
    kmb_CON_print("  ");
    kmb_CON_print_u64(needed);
    capacity_failure();
}

km_u32* as_c32(km_u64* words) { return reinterpret_cast<km_u32*>(words); }

// Floor division and its non-negative remainder for a word count of bits.
std::int64_t floor_div_64(std::int64_t bits) { return bits >= 0 ? bits / 64 : -((-bits + 63) / 64); }

constexpr int double_exponent_bias_and_fraction = 1075;  // 1023 + 52
constexpr int double_smallest_subnormal_exponent = -1074;

// Passes over fewer words stay on one thread. At Pi's 2^23 digits a
// difference, or a copy and a product by a word, over the 435,000 words of a
// Newton step took 0.7 and 0.8 ms on one core while the others waited, and
// 0.28 and 0.34 ms on 8 threads (memory bound); at 67,000 words the threads
// gained nothing, at 135,000 a little. Pieces of 8,192 words (64 KiB) give
// each of 8 threads several takes.
constexpr km_pL shared_pass_words = km_pL{1} << 17;
constexpr km_pL shared_piece_words = km_pL{1} << 13;

bool shares_pass(km_u64 threads, km_pL length) { return threads > 1 && length >= shared_pass_words; }

km_u64 piece_count(km_pL length) { return (length + shared_piece_words - 1) / shared_piece_words; }

km_pL piece_length(km_pL length, km_u64 piece) {
    return std::min(shared_piece_words, length - piece * shared_piece_words);
}

// Whether the stored words of x lie anywhere in [first, first + count): a
// pass that writes there in pieces side by side could overwrite words that
// another piece has still to read.
bool words_meet(const kob_cdi_GFP& x, const km_u64* first, km_pL count) {
    const auto begin = reinterpret_cast<std::uintptr_t>(x.T);
    const auto end = reinterpret_cast<std::uintptr_t>(x.T + x.L);
    return x.L != 0 && begin < reinterpret_cast<std::uintptr_t>(first + count) &&
           reinterpret_cast<std::uintptr_t>(first) < end;
}

// x[0, n) += c for a whole word c, the carry kept inside; returns it (0 or 1).
km_u64 add_word_inside(km_u64* x, km_pL n, km_u64 c) {
    for (km_pL i = 0; i < n && c != 0; ++i) {
        x[i] += c;
        c = x[i] < c ? 1 : 0;
    }
    return c;
}

// out[0, n) = x[0, n) * w, returning the carry word, in pieces side by side
// when the pass is long: each piece's carry word then rises into the pieces
// above, which gives the words of one pass. out may be x itself, but must
// not overlap it otherwise.
km_u64 mul_word_pass(km_u64* out, const km_u64* x, km_pL n, km_u64 w, km_u64 threads) {
    if (!shares_pass(threads, n)) {
        return kmi_MUL_c64_set_mul_word_add(out, x, n, w, 0);
    }
    const km_u64 pieces = piece_count(n);
    std::vector<km_u64> carries(pieces);
    kmb_THR_share(pieces, static_cast<unsigned>(threads), [&](unsigned, km_u64 first, km_u64 end) {
        for (km_u64 k = first; k < end; ++k) {
            carries[k] = kmi_MUL_c64_set_mul_word_add(out + k * shared_piece_words, x + k * shared_piece_words,
                                                      piece_length(n, k), w, 0);
        }
    });
    // A piece's carry word is below w, so the one coming up from below
    // raises it by at most one without overflow.
    km_u64 carry = carries[0];
    for (km_u64 k = 1; k < pieces; ++k) {
        carry = carries[k] + add_word_inside(out + k * shared_piece_words, piece_length(n, k), carry);
    }
    return carry;
}

}  // namespace

kob_cdi_GFP::kob_cdi_GFP(km_u64* buffer, km_pL length) : B(buffer), T(buffer), AL(length) {}

kob_cdi_GFP::kob_cdi_GFP(km_u64* first, km_u64* end) : B(first), T(first), AL(static_cast<km_u64>(end - first)) {}

kob_cdi_GFP::kob_cdi_GFP(const kob_cdi_Int& x) : B(x.T), T(x.T), exp(0), L(x.L), AL(x.AL), sign(1) {}

kob_cdi_GFP::kob_cdi_GFP(const kob_cdi_EFPh& x) : B(x.B), T(x.T), exp(x.exp), L(x.L), AL(x.AL), sign(1) {}

void kob_cdi_GFP::set_zero() {
    L = 0;
    exp = 0;
    sign = 1;
}

void kob_cdi_GFP::set_word(km_u64 w) {
    if (w == 0) {
        set_zero();
        return;
    }
    T = B;
    exp = 0;
    sign = 1;
    L = 1;
    T[0] = w;
}

void kob_cdi_GFP::set_double(std::int64_t k, double d) {
    if (d == 0) {
        set_zero();
        return;
    }
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof(bits));
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const int biased_exponent = static_cast<int>((bits >> 52) & 0x7FF);
    sign = (bits >> 63) == 0 ? 1 : 0;
    T = B;
    exp = k;
    L = 1;
    if (biased_exponent != 0) {
        T[0] = fraction | (std::uint64_t{1} << 52);
        if (biased_exponent != double_exponent_bias_and_fraction) {
            mul_pow2(biased_exponent - double_exponent_bias_and_fraction);
        }
    } else {
        T[0] = fraction;
        mul_pow2(double_smallest_subnormal_exponent);
    }
    // A scaling that carries into a second word exactly (1.0 is 2^52 times
    // 2^12 at exponent -1) leaves a zero low word: the value is one word.
    if (L == 2 && T[0] == 0) {
        T[0] = T[1];
        L = 1;
        ++exp;
    }
}

void kob_cdi_GFP::set_truncated(const kob_cdi_GFP& x, km_pL p, km_u64 threads) {
    if (x.L == 0) {
        set_zero();
        return;
    }
    const km_u64 kept = std::min<km_u64>(x.L, p + extra_precision);
    if (kept > AL) capacity_failure();
    const km_u64 dropped = x.L - kept;
    const std::int64_t new_exp = x.exp + static_cast<std::int64_t>(dropped);
    const std::int32_t new_sign = x.sign;
    const km_u64* source = x.T + dropped;
    if (!shares_pass(threads, kept) || words_meet(x, B, kept)) {
        std::memmove(B, source, kept * sizeof(km_u64));
    } else {
        kmb_THR_copy(B, source, kept * sizeof(km_u64), static_cast<unsigned>(threads));
    }
    T = B;
    exp = new_exp;
    L = kept;
    sign = new_sign;
}

void kob_cdi_GFP::truncate(km_pL p) {
    if (L <= p + extra_precision) return;
    const km_u64 dropped = L - (p + extra_precision);
    T += dropped;
    exp += static_cast<std::int64_t>(dropped);
    L -= dropped;
}

void kob_cdi_GFP::truncate_above(std::int64_t q) {
    if (exp >= q) {
        set_zero();
        return;
    }
    if (mag() <= q) return;
    L = static_cast<km_u64>(q - exp);
    normalize();
}

void kob_cdi_GFP::negate() {
    if (L != 0) sign = 1 - sign;
}

void kob_cdi_GFP::normalize() {
    while (L > 0 && T[L - 1] == 0) --L;
    if (L == 0) set_zero();
}

void kob_cdi_GFP::strip_low_zeros() {
    km_u64 zeros = 0;
    while (zeros < L && T[zeros] == 0) ++zeros;
    if (zeros == L) return;  // zero, or not normalised: left as it is
    const km_u64 dropped = zeros - zeros % 2;
    T += dropped;
    exp += static_cast<std::int64_t>(dropped);
    L -= dropped;
}

void kob_cdi_GFP::mul_word(km_u64 w, km_u64 threads) {
    if (L == 0) return;
    if (w == 0) {
        set_zero();
        return;
    }
    if (L >= AL) capacity_failure(AL, L);
    // The carry needs a free word above the top; make room only when there is none.
    if (T + L >= B + AL) {
        std::memmove(B, T, L * sizeof(km_u64));
        T = B;
    }
    const km_u64 carry = mul_word_pass(T, T, L, w, threads);
    T[L] = carry;
    if (carry != 0) ++L;
}

void kob_cdi_GFP::mul_pow2(std::int64_t bits, km_u64 threads) {
    // Zero keeps its canonical exponent of 0.
    if (L == 0) return;
    exp += floor_div_64(bits);
    const std::int64_t remainder = bits - 64 * floor_div_64(bits);
    if (remainder != 0) mul_word(std::uint64_t{1} << remainder, threads);
}

void kob_cdi_GFP::mul_pow2_nonzero(std::int64_t bits, km_u64 threads) {
    if (L != 0 && bits != 0) mul_pow2(bits, threads);
}

void kob_cdi_GFP::set_mul_word(const kob_cdi_GFP& x, km_u64 w, km_u64 threads) {
    if (x.L == 0 || w == 0) {
        set_zero();
        return;
    }
    if (x.L >= AL) capacity_failure();
    const km_u64* source = x.T;
    const km_u64 length = x.L;
    // Writing from the bottom up never overtakes the reads when this buffer
    // starts at or below x's words (x may be this number); pieces side by
    // side could, unless the words are x's own or lie apart from them.
    const bool apart = B == source || !words_meet(x, B, length);
    exp = x.exp;
    sign = x.sign;
    T = B;
    L = length;
    const km_u64 carry = mul_word_pass(T, source, length, w, apart ? threads : 1);
    T[L] = carry;
    if (carry != 0) ++L;
}

std::int64_t kob_cdi_GFP::combine_window(const kob_cdi_GFP& x, const kob_cdi_GFP& y, std::int64_t e, km_pL length,
                                         bool subtract, km_u64 threads) {
    if (!shares_pass(threads, length) || words_meet(x, T, length) || words_meet(y, T, length)) {
        return combine_range(x, y, e, 0, length, subtract, 0);
    }
    const km_u64 pieces = piece_count(length);
    std::vector<std::int64_t> carries(pieces);
    kmb_THR_share(pieces, static_cast<unsigned>(threads), [&](unsigned, km_u64 first, km_u64 end) {
        for (km_u64 k = first; k < end; ++k) {
            carries[k] = combine_range(x, y, e, k * shared_piece_words, piece_length(length, k), subtract, 0);
        }
    });
    // The carry (or borrow) out of the pieces below enters each piece at its
    // lowest word. What leaves a piece then is 0 or 1 (0 or -1) in all: a
    // piece that has carried out cannot be all ones, nor one that has
    // borrowed all zeros.
    std::int64_t carry = carries[0];
    for (km_u64 k = 1; k < pieces; ++k) {
        if (carry != 0) {
            carry = carries[k] + kmi_ADD_c32_add_sword_n(as_c32(T + k * shared_piece_words),
                                                          2 * piece_length(length, k), static_cast<std::int32_t>(carry));
        } else {
            carry = carries[k];
        }
    }
    return carry;
}

std::int64_t kob_cdi_GFP::combine_range(const kob_cdi_GFP& x, const kob_cdi_GFP& y, std::int64_t e, km_pL first,
                                        km_pL words, bool subtract, std::int64_t carry) {
    km_u64 x_chunk[addition_buffer_words];
    km_u64 y_chunk[addition_buffer_words];
    const km_pL length = first + words;
    for (km_pL done = first; done < length; done += addition_buffer_words) {
        const km_pL count = std::min<km_pL>(addition_buffer_words, length - done);
        const std::int64_t position = e + static_cast<std::int64_t>(done);
        x.read_words(x_chunk, position, count);
        y.read_words(y_chunk, position, count);
        km_u32* out = as_c32(T + done);
        if (subtract) {
            carry =
                kmi_ADD_c32_sub3_ci(out, as_c32(x_chunk), as_c32(y_chunk), 2 * count, static_cast<std::int32_t>(carry));
        } else {
            carry = kmi_ADD_c32_add3_ci(out, as_c32(x_chunk), as_c32(y_chunk), 2 * count, static_cast<km_u32>(carry));
        }
    }
    return carry;
}

void kob_cdi_GFP::uadd(const kob_cdi_GFP& x, const kob_cdi_GFP& y, km_pL p, km_u64 threads) {
    if (y.L == 0) {
        set_truncated(x, p);
        return;
    }
    if (x.L == 0) {
        set_truncated(y, p);
        return;
    }
    const std::int64_t top = std::max(x.mag(), y.mag());
    const std::int64_t low = std::min(x.exp, y.exp);
    const std::int64_t e = std::max(top - static_cast<std::int64_t>(p + 1), low);
    const km_u64 length = static_cast<km_u64>(top - e);
    if (length >= AL) capacity_failure(AL, p + 1);
    T = B;
    const std::int64_t carry = combine_window(x, y, e, length, false, threads);
    exp = e;
    L = length;
    sign = 1;
    T[L] = static_cast<km_u64>(carry);
    if (carry != 0) ++L;
}

void kob_cdi_GFP::usub(const kob_cdi_GFP& x, const kob_cdi_GFP& y, km_pL p, km_u64 threads) {
    if (y.L == 0) {
        set_truncated(x, p);
        return;
    }
    if (x.L == 0) capacity_failure();
    const std::int64_t top = std::max(x.mag(), y.mag());
    const std::int64_t low = std::min(x.exp, y.exp);
    const std::int64_t e = std::max(top - static_cast<std::int64_t>(p + 1), low);
    const km_u64 length = static_cast<km_u64>(top - e);
    if (length > AL) capacity_failure(AL, p + 1);
    T = B;
    combine_window(x, y, e, length, true, threads);  // |x| >= |y|: the borrow out is dropped
    exp = e;
    L = length;
    sign = 1;
    normalize();
}

void kob_cdi_GFP::set_add(const kob_cdi_GFP& x, const kob_cdi_GFP& y, km_pL p, km_u64 threads) {
    const std::int32_t x_sign = x.sign;
    if (x.sign == y.sign) {
        uadd(x, y, p, threads);
        if (L != 0) sign = x_sign;
        return;
    }
    const int c = x.compare_magnitude(y);
    if (c > 0) {
        usub(x, y, p, threads);
        if (L != 0) sign = x_sign;
    } else if (c < 0) {
        usub(y, x, p, threads);
        if (L != 0) sign = 1 - x_sign;
    } else {
        set_zero();
    }
}

void kob_cdi_GFP::set_sub(const kob_cdi_GFP& x, const kob_cdi_GFP& y, km_pL p, km_u64 threads) {
    const std::int32_t x_sign = x.sign;
    if (x.sign != y.sign) {
        uadd(x, y, p, threads);
        if (L != 0) sign = x_sign;
        return;
    }
    const int c = x.compare_magnitude(y);
    if (c > 0) {
        usub(x, y, p, threads);
        if (L != 0) sign = x_sign;
    } else if (c < 0) {
        usub(y, x, p, threads);
        if (L != 0) sign = 1 - x_sign;
    } else {
        set_zero();
    }
}

void kob_cdi_GFP::set_sub_window(const kob_cdi_GFP& x, const kob_cdi_GFP& y, std::int64_t end, km_pL n,
                                 km_u64 threads) {
    if (n + 1 > AL) capacity_failure(AL, n + 1);
    const std::int64_t e = end - static_cast<std::int64_t>(n) - 1;
    T = B;
    combine_window(x, y, e, n + 1, true, threads);  // the borrow out is the modulus, dropped
    exp = e;
    L = n + 1;
    sign = 1;
    normalize();
}

km_u64 kob_cdi_GFP::word_at(std::int64_t q) const {
    if (q < exp || q >= mag()) return 0;
    return T[q - exp];
}

void kob_cdi_GFP::read_words(km_u64* destination, std::int64_t q, km_pL c) const {
    const std::int64_t end = q + static_cast<std::int64_t>(c);
    const std::int64_t first_stored = std::clamp(exp, q, end);
    const std::int64_t end_stored = std::clamp(mag(), first_stored, end);
    std::fill(destination, destination + (first_stored - q), km_u64{0});
    std::copy(T + (first_stored - exp), T + (end_stored - exp), destination + (first_stored - q));
    std::fill(destination + (end_stored - q), destination + c, km_u64{0});
}

double kob_cdi_GFP::to_double(std::int64_t& m) const {
    m = mag();
    if (L == 0) return 0.0;
    double d = std::ldexp(static_cast<double>(T[L - 1]), -64);
    if (L > 1) d += std::ldexp(static_cast<double>(T[L - 2]), -128);
    return sign == 0 ? -d : d;
}

int kob_cdi_GFP::compare_magnitude(const kob_cdi_GFP& y) const {
    if (L == 0) return y.L == 0 ? 0 : -1;
    if (y.L == 0) return 1;
    if (mag() != y.mag()) return mag() > y.mag() ? 1 : -1;
    // Equal tops: walk down word by word at equal positions.
    const km_u64 common = std::min(L, y.L);
    for (km_u64 i = 1; i <= common; ++i) {
        const km_u64 a = T[L - i];
        const km_u64 b = y.T[y.L - i];
        if (a != b) return a > b ? 1 : -1;
    }
    // One ran out of words: the other is larger when it has a non-zero word left.
    for (km_u64 i = common + 1; i <= L; ++i) {
        if (T[L - i] != 0) return 1;
    }
    for (km_u64 i = common + 1; i <= y.L; ++i) {
        if (y.T[y.L - i] != 0) return -1;
    }
    return 0;
}

int kob_cdi_GFP::compare(const kob_cdi_GFP& y) const {
    if (L == 0 && y.L == 0) return 0;
    if (L == 0) return y.sign == 1 ? -1 : 1;
    if (y.L == 0) return sign == 1 ? 1 : -1;
    if (sign != y.sign) return sign == 1 ? 1 : -1;
    const int c = compare_magnitude(y);
    return sign == 1 ? c : -c;
}

km_u64 kob_cdi_GFP::hash() const {
    km_u64 h = kmb_HSH_hash_c64(T, L);
    if (exp != 0) h = kmb_HSH_mulmod(h, kmb_HSH_pow2_64(exp));
    return h;
}

void kob_cdi_GFP::set_hash() { stored_hash = hash(); }

km_u64 kob_cdi_GFP::check_hash() const { return stored_hash - hash(); }

void kob_cdi_GFP::print() const {
    kmb_CON_print("sign = ");
    kmb_CON_print_s64(sign);
    kmb_CON_print("\nmag =  ");
    kmb_CON_print_s64(mag());
    kmb_CON_print("\nexp =  ");
    kmb_CON_print_s64(exp);
    kmb_CON_print("\nL =    ");
    kmb_CON_print_u64(L);
    kmb_CON_print("\nAL =   ");
    kmb_CON_print_u64(AL);
    kmb_CON_print("\n");
    constexpr km_u64 words_shown = 5;
    if (L <= 4) {
        kmb_CON_print_u64_list(T, L);
    } else {
        kmb_CON_print_u64_list(T + (L - words_shown), words_shown);
    }
    kmb_CON_print("\n");
}
