#include "kalvex/bignum/karatsuba.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "kalvex/bignum/basecase.h"
#include "kalvex/bignum/carry.h"
#include "kalvex/bignum/mulb_switch_points.h"

namespace {

// A word of either width is handled as 1 or 2 pieces of 32 bits, so that every
// carry stays inside 64-bit arithmetic.
template <class W>
constexpr km_pL pieces = sizeof(W) / sizeof(km_u32);

constexpr std::uint64_t piece_mask = 0xFFFFFFFFu;

template <class W>
km_u32* as_c32(W* words) {
    return reinterpret_cast<km_u32*>(words);
}
template <class W>
const km_u32* as_c32(const W* words) {
    return reinterpret_cast<const km_u32*>(words);
}

template <class W>
constexpr bool is_c64 = std::is_same_v<W, km_u64>;

template <class W>
km_pL square_switch_point() {
    return is_c64<W> ? kmi_MULB_switch_points().c64_sqr : kmi_MULB_switch_points().c32_sqr;
}
template <class W>
km_pL multiply_switch_point() {
    return is_c64<W> ? kmi_MULB_switch_points().c64_mul : kmi_MULB_switch_points().c32_mul;
}

void basecase_sqr(km_u32* out, const km_u32* x, km_pL n) { kmi_MULB_c32_sqr_basecase(out, x, n); }
void basecase_sqr(km_u64* out, const km_u64* x, km_pL n) { kmb_MULB_c64i_sqrB(out, x, n); }
void basecase_elm(km_u32* out, const km_u32* x, const km_u32* y, km_pL n) { kmi_MULB_c32_elm_basecase(out, x, y, n); }
void basecase_elm(km_u64* out, const km_u64* x, const km_u64* y, km_pL n) { kmb_MULB_c64i_elmB(out, x, y, n); }
void basecase_mul(km_u32* out, const km_u32* x, km_pL xn, const km_u32* y, km_pL yn) {
    kmi_MULB_c32_mul_basecase(out, x, xn, y, yn);
}
void basecase_mul(km_u64* out, const km_u64* x, km_pL xn, const km_u64* y, km_pL yn) {
    kmb_MULB_c64i_mulB(out, x, xn, y, yn);
}

template <class W>
int compare_halves(const W* low, km_pL ln, const W* high, km_pL hn) {
    if (hn < ln && low[ln - 1] != 0) {
        return 1;
    }
    for (km_pL i = hn; i-- > 0;) {
        if (low[i] != high[i]) {
            return low[i] > high[i] ? 1 : 0;
        }
    }
    return 1;
}

// |low - high| into ln words. When high > low on an odd split, low's extra top
// word is 0 (else low would be larger), so the difference has a top word of 0.
template <class W>
void abs_diff(const W* x, int low_ge_high, km_pL ln, km_pL hn, W* out) {
    const W* low = x;
    const W* high = x + ln;
    if (low_ge_high != 0) {
        const std::int32_t borrow = kmi_ADD_c32_sub3_ci(as_c32(out), as_c32(low), as_c32(high), hn * pieces<W>, 0);
        if (hn < ln) {
            out[ln - 1] = low[ln - 1] - (borrow != 0 ? 1 : 0);
        }
    } else {
        kmi_ADD_c32_sub3_ci(as_c32(out), as_c32(high), as_c32(low), hn * pieces<W>, 0);
        if (hn < ln) {
            out[ln - 1] = 0;
        }
    }
}

// word += carry for a signed carry in [-1, 3]; returns the carry out (-1, 0 or 1).
template <class W>
std::int64_t absorb(W& word, std::int64_t carry) {
    W result = 0;
    for (km_pL piece = 0; piece < pieces<W>; ++piece) {
        const unsigned shift = static_cast<unsigned>(32 * piece);
        const std::int64_t sum = static_cast<std::int64_t>((word >> shift) & piece_mask) + carry;
        result |= static_cast<W>(static_cast<km_u32>(sum)) << shift;
        carry = sum >> 32;
    }
    word = result;
    return carry;
}

// Adds low^2 + high^2 -/+ d^2 into out at word ln in one pass. With the quarters
// L0, L1 (low^2), H0, H1 (high^2) and D0, D1 (d^2), word ln + i becomes
// L1 + H0 + L0 -/+ D0 and word 2ln + i becomes L1 + H0 + H1 -/+ D1, sharing the
// sum L1 + H0; two signed running carries (each in [-1, 3]) travel beside them.
// H1 has 2n - 3ln words, fewer than ln on an odd split.
template <bool add_d, class W>
void karatsuba_merge(W* out, const W* d2, km_pL ln, km_pL n) {
    W* const middle_low = out + ln;
    W* const middle_high = out + 2 * ln;
    const W* const top = out + 3 * ln;
    const km_pL top_length = 2 * n - 3 * ln;
    std::int64_t carry_low = 0;
    std::int64_t carry_high = 0;
    for (km_pL i = 0; i < ln; ++i) {
        const W l0 = out[i];
        const W l1 = middle_low[i];
        const W h0 = middle_high[i];
        const W h1 = i < top_length ? top[i] : 0;
        const W d0 = d2[i];
        const W d1 = d2[ln + i];
        W word_low = 0;
        W word_high = 0;
        for (km_pL piece = 0; piece < pieces<W>; ++piece) {
            const unsigned shift = static_cast<unsigned>(32 * piece);
            const auto part = [shift](W w) { return static_cast<std::int64_t>((w >> shift) & piece_mask); };
            const std::int64_t shared = part(l1) + part(h0);
            const std::int64_t sum_low = shared + part(l0) + (add_d ? part(d0) : -part(d0)) + carry_low;
            const std::int64_t sum_high = shared + part(h1) + (add_d ? part(d1) : -part(d1)) + carry_high;
            word_low |= static_cast<W>(static_cast<km_u32>(sum_low)) << shift;
            word_high |= static_cast<W>(static_cast<km_u32>(sum_high)) << shift;
            carry_low = sum_low >> 32;
            carry_high = sum_high >> 32;
        }
        middle_low[i] = word_low;
        middle_high[i] = word_high;
    }
    km_pL k = 2 * ln;
    for (; carry_low != 0 && k < 3 * ln; ++k) {
        carry_low = absorb(out[k], carry_low);
    }
    // The product fits in 2n words, so the last carry stops inside them; the bound
    // only keeps a broken caller from writing past the output.
    carry_high += carry_low;
    for (k = 3 * ln; carry_high != 0 && k < 2 * n; ++k) {
        carry_high = absorb(out[k], carry_high);
    }
}

template <class W>
void karatsuba_sqr(W* out, const W* x, km_pL n, W* scr) {
    if (n < square_switch_point<W>()) {
        basecase_sqr(out, x, n);
        return;
    }
    const km_pL ln = (n + 1) / 2;
    const km_pL hn = n - ln;
    const int low_ge_high = compare_halves(x, ln, x + ln, hn);
    // The output holds d = |low - high| until low^2 overwrites it.
    abs_diff(x, low_ge_high, ln, hn, out);
    W* const deeper = scr + 2 * ln;
    // c64 decides the three sub-squares together by the shorter half against the
    // multiply switch point; c32 lets each sub-square test its own length.
    if (is_c64<W> && hn < multiply_switch_point<W>()) {
        basecase_sqr(scr, out, ln);
        basecase_sqr(out, x, ln);
        basecase_sqr(out + 2 * ln, x + ln, hn);
    } else {
        karatsuba_sqr(scr, out, ln, deeper);
        karatsuba_sqr(out, x, ln, deeper);
        karatsuba_sqr(out + 2 * ln, x + ln, hn, deeper);
    }
    karatsuba_merge<false>(out, scr, ln, n);
}

template <class W>
void karatsuba_elm(W* out, const W* x, const W* y, km_pL n, W* scr) {
    if (n < multiply_switch_point<W>()) {
        basecase_elm(out, x, y, n);
        return;
    }
    const km_pL ln = (n + 1) / 2;
    const km_pL hn = n - ln;
    const int x_ge = compare_halves(x, ln, x + ln, hn);
    const int y_ge = compare_halves(y, ln, y + ln, hn);
    abs_diff(x, x_ge, ln, hn, out);
    abs_diff(y, y_ge, ln, hn, out + ln);
    W* const deeper = scr + 2 * ln;
    if (is_c64<W> && hn < multiply_switch_point<W>()) {
        basecase_elm(scr, out, out + ln, ln);
        basecase_elm(out, x, y, ln);
        basecase_elm(out + 2 * ln, x + ln, y + ln, hn);
    } else {
        karatsuba_elm(scr, out, out + ln, ln, deeper);
        karatsuba_elm(out, x, y, ln, deeper);
        karatsuba_elm(out + 2 * ln, x + ln, y + ln, hn, deeper);
    }
    // (xl - xh)(yl - yh) has the sign of agreement; a tie counts as low >= high.
    if (x_ge == y_ge) {
        karatsuba_merge<false>(out, scr, ln, n);
    } else {
        karatsuba_merge<true>(out, scr, ln, n);
    }
}

// out[0..count) += add[0..count) and the carry runs on upward.
template <class W>
void add_and_ripple(W* out, const W* add, km_pL count) {
    kmi_ADD_c32_add_ripple(as_c32(out), as_c32(add), count * pieces<W>);
}

// One chunk's product sits in chunk[0..2a): its low half is added into a[0..a)
// of out (already written), its high half copied to out[a..2a) (fresh), and the
// carry of the low half runs into the copied words.
template <class W>
void place_chunk_over_fresh(W* out, const W* chunk, km_pL a) {
    const km_u32 carry = kmi_ADD_c32_add_ci(as_c32(out), as_c32(chunk), a * pieces<W>, 0);
    std::copy(chunk + a, chunk + 2 * a, out + a);
    if (carry != 0) {
        kmi_ADD_c32_add_word(as_c32(out + a), carry);
    }
}

template <class W>
void karatsuba_mul(W* out, const W* x, km_pL xn, const W* y, km_pL yn, W* scr) {
    if (xn == yn) {
        karatsuba_elm(out, x, y, xn, scr);
        return;
    }
    const W* shorter = x;
    const W* longer = y;
    km_pL a = xn;
    km_pL b = yn;
    if (a > b) {
        std::swap(shorter, longer);
        std::swap(a, b);
    }
    if (a < multiply_switch_point<W>()) {
        basecase_mul(out, longer, b, shorter, a);
        return;
    }
    // The longer operand is cut into chunks of a words; each chunk times the
    // shorter one is an equal-length product, placed at a multiple of a.
    W* const chunk = scr;
    W* const deeper = scr + 2 * a;
    if (b <= 2 * a) {
        karatsuba_mul(out + a, longer + a, b - a, shorter, a, scr);
        karatsuba_elm(chunk, longer, shorter, a, deeper);
        std::copy(chunk, chunk + a, out);
        add_and_ripple(out + a, chunk + a, a);
        return;
    }
    karatsuba_elm(out, longer, shorter, a, scr);
    km_pL done = a;
    // Two chunks a step: the even one straight into its fresh words, then the odd
    // one through the scratch, added over both neighbours.
    while (b - done >= 3 * a) {
        karatsuba_elm(out + done + a, longer + done + a, shorter, a, scr);
        karatsuba_elm(chunk, longer + done, shorter, a, deeper);
        add_and_ripple(out + done, chunk, 2 * a);
        done += 2 * a;
    }
    if (b - done > 2 * a) {
        karatsuba_elm(chunk, longer + done, shorter, a, deeper);
        place_chunk_over_fresh(out + done, chunk, a);
        done += a;
    }
    if (b - done == a) {
        karatsuba_elm(chunk, longer + done, shorter, a, deeper);
        place_chunk_over_fresh(out + done, chunk, a);
        return;
    }
    // Between a + 1 and 2a words remain: the tail beyond the next full chunk goes
    // straight to its fresh words, then that chunk is added over it.
    const km_pL tail = b - done - a;
    karatsuba_mul(out + done + a, longer + done + a, tail, shorter, a, scr);
    karatsuba_elm(chunk, longer + done, shorter, a, deeper);
    add_and_ripple(out + done, chunk, 2 * a);
}

km_pL level_scratch(km_pL n, km_pL switch_point) {
    km_pL words = 0;
    while (n >= switch_point) {
        n = (n + 1) / 2;
        words += 2 * n;
    }
    return words;
}

km_pL general_scratch(km_pL xn, km_pL yn, km_pL switch_point) {
    const km_pL a = std::min(xn, yn);
    if (xn == yn) {
        return level_scratch(a, switch_point);
    }
    return a < switch_point ? 0 : 2 * a + level_scratch(a, switch_point);
}

}  // namespace

void kmi_MULB_c32_sqr_karatsuba(km_u32* out, const km_u32* x, km_pL n, km_u32* scr) { karatsuba_sqr(out, x, n, scr); }
void kmi_MULB_c32_mul_karatsuba(km_u32* out, const km_u32* x, const km_u32* y, km_pL n, km_u32* scr) {
    karatsuba_elm(out, x, y, n, scr);
}
void kmi_MULB_c32_mul_general(km_u32* out, const km_u32* x, km_pL xn, const km_u32* y, km_pL yn, km_u32* scr) {
    karatsuba_mul(out, x, xn, y, yn, scr);
}

void kmb_MULB_c64i_sqr(km_u64* out, const km_u64* x, km_pL n, km_u64* scr) { karatsuba_sqr(out, x, n, scr); }
void kmb_MULB_c64i_elm(km_u64* out, const km_u64* x, const km_u64* y, km_pL n, km_u64* scr) {
    karatsuba_elm(out, x, y, n, scr);
}
void kmb_MULB_c64i_mul(km_u64* out, const km_u64* x, km_pL xn, const km_u64* y, km_pL yn, km_u64* scr) {
    karatsuba_mul(out, x, xn, y, yn, scr);
}

int kmi_MULB_c32_compare_halves(const km_u32* low, km_pL ln, const km_u32* high, km_pL hn) {
    return compare_halves(low, ln, high, hn);
}

void kmi_MULB_c32_abs_diff(const km_u32* x, int low_ge_high, km_pL ln, km_pL hn, km_u32* out) {
    abs_diff(x, low_ge_high, ln, hn, out);
}

void kmi_MULB_c32_abs_diff2(const km_u32* x, int x_low_ge_high, const km_u32* y, int y_low_ge_high, km_pL ln, km_pL hn,
                            km_u32* x_out, km_u32* y_out) {
    abs_diff(x, x_low_ge_high, ln, hn, x_out);
    abs_diff(y, y_low_ge_high, ln, hn, y_out);
}

void kmi_MULB_c32_karatsuba_merge_sub(km_u32* out, const km_u32* d2, km_pL ln, km_pL n) {
    karatsuba_merge<false>(out, d2, ln, n);
}
void kmi_MULB_c32_karatsuba_merge_add(km_u32* out, const km_u32* d2, km_pL ln, km_pL n) {
    karatsuba_merge<true>(out, d2, ln, n);
}

km_pL kmi_MULB_c32_sqr_scratch(km_pL n) { return level_scratch(n, kmi_MULB_switch_points().c32_sqr); }
km_pL kmi_MULB_c32_mul_scratch(km_pL xn, km_pL yn) { return general_scratch(xn, yn, kmi_MULB_switch_points().c32_mul); }
km_pL kmb_MULB_c64i_sqr_scratch(km_pL n) { return level_scratch(n, kmi_MULB_switch_points().c64_sqr); }
km_pL kmb_MULB_c64i_mul_scratch(km_pL xn, km_pL yn) {
    return general_scratch(xn, yn, kmi_MULB_switch_points().c64_mul);
}
