/*
 * Carries out Newton's method for reciprocals, inverse square roots and quotients on numbers kept
 * in files, and drops to the in-memory routines once a precision fits the context's buffer. Above
 * that size a function multiplies its half-precision estimate back, reads from the product how far
 * the estimate misses, and applies the miss as a correction. Division borrows the reciprocal's
 * recursion for its estimate and then corrects the quotient once. All levels work in the one
 * context buffer, so nothing in it survives a recursive call. Temporary files have fixed names, so
 * an object must be gone before a later step reuses its name.
 */
#include "kalvex/bignum/swap_newton.h"

#include <algorithm>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/bignum/big_float.h"
#include "kalvex/bignum/newton.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/number_format.h"
#include "kalvex/runtime/base/status_line.h"

namespace {

// Below this precision the correction steps have no room: the RAM level
// must take it.
constexpr km_pL smallest_swap_precision = 10;
// Product scratch is sized for this many words beyond the precision.
constexpr km_pL product_margin = 50;
constexpr int convergence_failure = 2;
// What the top word of a window holds when a product lies just below 1: written in words, 1 - e
// starts with a run of all-ones words. A zero in the same place means that the product lies just
// above 1.
constexpr km_u64 all_ones = ~km_u64{0};

// Rounds up, so twice the half covers a: 10 gives 5 and 11 gives 6. The swap paths reach this only
// with a of at least 10, so their len is at least 5.
km_pL half_precision(km_pL a) { return a == 1 ? 0 : (a + 1) / 2; }

// The RAM level's buffer: product scratch, the numbers, the Newton scratch.
struct RamLayout {
    // The areas follow each other in this order without gaps. areas() works out its pointers from
    // these sizes, so a change of order has to be made there too.
    km_u64 product;
    km_u64 number;  // bytes of each number
    km_u64 numbers;
    km_u64 scratch;

    km_u64 total() const { return product + numbers * number + scratch; }
};

// Before rounding, the result gets a + 3 words and the Newton scratch a + 6. The operand is a
// single word passed by value, so it needs no number area.
RamLayout invsqrt_layout(km_pL a, km_u64 threads) {
    return {kmb_round16(km_MULv3::memory_c64(a + product_margin, threads)), kmb_round16(8 * a + 24), 1, kmb_round16(8 * a + 48)};
}
RamLayout rcp_layout(km_pL a, km_u64 threads) {
    return {kmb_round16(km_MULv3::memory_c64(a + product_margin, threads)), kmb_round16(8 * a + 24), 2, kmb_round16(8 * a + 48)};
}
RamLayout div_layout(km_pL a, km_u64 threads) {
    // The scratch bound in words, which changes form at 10: a = 9 gives 2 * 9 + 9 = 27, a = 10
    // gives 10 + 2 * 5 + 10 = 30 and a = 11 gives 11 + 2 * 6 + 10 = 33.
    const km_u64 c = a < smallest_swap_precision ? 2 * a + 9 : a + 2 * ((a + 1) / 2) + 10;
    return {kmb_round16(km_MULv3::memory_c64(a + product_margin, threads)), kmb_round16(8 * a + 16), 3, kmb_round16(8 * c)};
}

// The areas of a RAM layout inside the context's buffer.
struct RamAreas {
    void* W;
    km_u64* numbers[3];
    km_u64* scratch;
    km_pL scratch_words;
    km_pL number_words;
};

RamAreas areas(const kxr_SwapContext& context, const RamLayout& layout) {
    auto* base = reinterpret_cast<unsigned char*>(context.buffer);
    // The word counts are taken from the rounded sizes, so they follow the layout and not a.
    // Number pointers past layout.numbers stay null.
    RamAreas r{base, {}, nullptr, layout.scratch / 8, layout.number / 8};
    for (km_u64 i = 0; i < layout.numbers; ++i) {
        r.numbers[i] = reinterpret_cast<km_u64*>(base + layout.product + i * layout.number);
    }
    r.scratch = reinterpret_cast<km_u64*>(base + layout.product + layout.numbers * layout.number);
    return r;
}

// The RAM level's result stored under the caller's name.
kof_cdi_GFP store(const kxr_SwapContext& context, const wchar_t* name, const kob_cdi_GFP& y) {
    StatusLabels label(context.status);
    label.push(" Storing...", 'Y', kmb_StatusLine::draw_now);
    return kof_cdi_GFP::make_from_ram(*context.files, name, y);
}

void check_code(int code, const char* text) {
    if (code != 0) {
        throw km_exception(code, text);
    }
}

void insufficient(const char* text) { kmb_ERR_fatal(text); }

// The RAM level: run fills the result (the first number area) from RAM
// copies it makes in the other areas; a nonzero code is thrown with failed.
template <typename Run>
kof_cdi_GFP ram_level(const kxr_SwapContext& context, const wchar_t* name, const RamLayout& layout,
                      const char* failed, Run run) {
    const RamAreas ram = areas(context, layout);
    // y works directly in the context's buffer, so its words must reach a file through store()
    // before anything else uses that buffer.
    kob_cdi_GFP y(ram.numbers[0], ram.number_words);
    {
        StatusLabels label(context.status);
        label.push(":", 'G', kmb_StatusLine::draw_throttled);
        check_code(run(ram, y), failed);
    }
    return store(context, name, y);
}

// The estimate at half precision under the label "0", cut to its top
// len + 2 words.
template <typename Recurse>
kof_cdi_GFP half_estimate(const kxr_SwapContext& context, km_pL len, Recurse recurse) {
    kof_cdi_GFP r;
    {
        StatusLabels label(context.status);
        label.push("0", 'G', kmb_StatusLine::draw_never);
        r = recurse(len);
    }
    r.truncate(len);
    return r;
}

// The label of a step that makes transforms: the step, the digit count of
// its precision and a spacer that redraws the line.
void push_step(StatusLabels& labels, const char* step, double digits) {
    labels.push(step, 'T', kmb_StatusLine::draw_never);
    labels.push_count(static_cast<std::uint64_t>(digits), 'Y', kmb_StatusLine::draw_never);
    labels.push("  ", 'T', kmb_StatusLine::draw_throttled);
}

// A deficit or excess whose top lies above 2 - len is too large for one
// correction step.
void check_size(const kof_cdi_GFP& m, km_pL len, const char* printed, const char* thrown) {
    // mag() is one past the place of the top word, counted in words from the point. With len = 5
    // the limit is -3, so the highest word may sit at place -4 or lower. Anything higher means
    // that the estimate has fewer correct words than the correction relies on.
    const auto limit = 2 - static_cast<std::int64_t>(len);
    if (!m.is_zero() && m.mag() > limit) {
        kmb_CON_red();
        kmb_CON_print_s64(m.mag());
        kmb_CON_print("  ");
        kmb_CON_print_s64(-static_cast<std::int64_t>(len));
        kmb_CON_print("\n");
        kmb_CON_white();
        kmb_CON_warning(printed);
        throw km_exception(convergence_failure, thrown);
    }
}

// For a window whose top word is neither 0 nor all ones, which leaves open on which side of 1 the
// product lies. The word is printed first because the exception carries only the text.
[[noreturn]] void convergence(const char* text, km_u64 top) {
    kmb_CON_print(text);
    kmb_CON_print("\n\ntop = ");
    kmb_CON_print_u64(top);
    kmb_CON_print("\n\n");
    throw km_exception(convergence_failure, text);
}

// Adds 2 at the lowest word (1 with a carry-in of 1) and ripples the carry up
// through the file, in chunks of the buffer.
void final_adjustment(kof_cdi_GFP& r, const kxr_SwapContext& context, km_pL a, const char* impossible) {
    // A result of at most a words has none beyond the precision, and the 2 would land on a word
    // the caller asked for, so it stays as it is.
    if (r.L <= a) {
        return;
    }
    const km_u64 cap = std::max<km_u64>(context.bytes / 8, 1);
    km_u64 carry = 2;
    for (km_u64 first = 0; carry != 0 && first < r.L; first += cap) {
        const km_u64 m = std::min(cap, r.L - first);
        // read_words takes a place counted from the point, hence r.exp + first, while write_words
        // below takes an index from the file's lowest word. Both must name the same chunk.
        r.read_words(context.buffer, r.exp + static_cast<std::int64_t>(first), m);
        for (km_u64 i = 0; carry != 0 && i < m; ++i) {
            const km_u64 sum = context.buffer[i] + carry;
            // The sum wrapped if it is smaller than what was added: 2^64 - 1 plus 2 leaves 1,
            // which is below 2, so 1 is carried on. After the first word the carry can only be 0
            // or 1.
            carry = sum < carry ? 1 : 0;
            context.buffer[i] = sum;
        }
        r.write_words(context.buffer, first, m);
    }
    // Reached with a carry only if the lowest word was at least 2^64 - 2 and every word above it
    // was all ones.
    if (carry != 0) {
        kmb_ERR_fatal(impossible);
    }
}

}  // namespace

// These sizes come from the same layout functions that the calls below test against the buffer, so
// a caller's sizing and the choice of level cannot drift apart.
km_u64 kxm_invsqrt_udw_S_ram_bytes(km_pL a, km_u64 threads) { return invsqrt_layout(a, threads).total(); }
km_u64 kxm_rcp_S_ram_bytes(km_pL a, km_u64 threads) { return rcp_layout(a, threads).total(); }
km_u64 kxm_div_t9_S_ram_bytes(km_pL a, km_u64 threads) { return div_layout(a, threads).total(); }

// With x * r = 1 - e for the estimate r, the result is r + r * e. Multiplied by x this gives 1 -
// e^2, so a step about doubles the number of correct words.
kof_cdi_GFP kxm_rcp_S(const kxr_SwapContext& context, const wchar_t* name, const kof_cdi_GFP& x, km_pL a) {
    const RamLayout layout = rcp_layout(a, context.threads);
    if (layout.total() <= context.bytes) {
        return ram_level(context, name, layout, "kxf_rcp_S(): Computation Failed",
                         [&](const RamAreas& ram, kob_cdi_GFP& y) {
                             kob_cdi_GFP xr(ram.numbers[1], ram.number_words);
                             kob_set_from_file(xr, x, a);
                             return kxm_rcp_B(context.tables, ram.W, y, xr, a, ram.scratch, ram.scratch_words,
                                              context.threads, context.status);
                         });
    }
    if (a < smallest_swap_precision) {
        insufficient("kxm_rcp_S(): Insufficient Allocated Space");
    }
    const km_pL len = half_precision(a);
    kof_cdi_GFP r = half_estimate(context, len, [&](km_pL half) { return kxm_rcp_S(context, name, x, half); });
    // x * r is so close to 1 that the words from l upwards are known beforehand and are left out.
    // For a = 10, len is 5 and l is -3, so the word at place -4 is the highest one kept.
    const std::int64_t l = std::min<std::int64_t>(2 - static_cast<std::int64_t>(len), 0);
    // One set of parameters for all three transforms, so that Tt can be combined with x's
    // transform now and with the correction's later.
    kof_cdi_GFP::Transform::Params params;
    params.setup(context, a + 2);

    kof_cdi_GFP::Transform Tt;
    kof_cdi_GFP M;
    {
        StatusLabels labels(context.status);
        push_step(labels, " - 0M - ", static_cast<double>(len) * kmb_digits_per_word + 1);
        Tt = kof_cdi_GFP::Transform::make(r, params, L"kxr_Tt.sf", len);
        // Ta ends with this block, before the correction's transform takes the same file name. Tt
        // is declared outside because the second product needs it again.
        kof_cdi_GFP::Transform Ta = kof_cdi_GFP::Transform::make(x, params, L"kxr_Ta.sf", a);
        M = kof_cdi_GFP::inverse_fmul(Ta, Tt, L"kxr_rcp_M.sf", l, a);
    }
    // The window shows no miss, so there is nothing to correct. The recursion was given the
    // caller's name, so r can be returned without renaming.
    if (M.is_zero()) {
        return r;
    }
    const km_u64 top = M.word_at(l - 1);
    const bool under = top == all_ones;
    if (!under && top != 0) {
        convergence("kxm_rcp_S(): Convergence Failure", top);
    }
    if (under) {
        // Below 1 the window holds the complement of the deficit. In four decimal digits, 1 -
        // 0.0003 shows as 9997: dropping the leading nines and negating the rest gives back the 3.
        M.strip_top_ones(context.buffer, context.bytes);
        check_size(M, len, "kxm_rcp_S(): Under-Estimate -> Convergence Failure\n",
                   "kxm_rcp_S(): Under-Estimate -> Convergence Failure");
        StatusLabels step(context.status);
        step.push(" - U1N - ", 'T', kmb_StatusLine::draw_throttled);
        M.negate_words(context.buffer, context.bytes, context.status);
    } else {
        check_size(M, len, "kxm_rcp_S(): Over-Estimate -> Convergence Failure\n",
                   "kxm_rcp_S(): Over-Estimate -> Convergence Failure");
    }
    kof_cdi_GFP W;
    {
        StatusLabels labels(context.status);
        push_step(labels, under ? " - U2M - " : " - O1M - ", static_cast<double>(len) * kmb_digits_per_word + 1);
        kof_cdi_GFP::Transform Tb = kof_cdi_GFP::Transform::make(M, params, L"kxr_Ta.sf", len);
        // M now lives on in Tb, so its file can go before the product is written. The top of that
        // product, Tb.mag + Tt.mag, is the highest place it can reach, so nothing is cut off
        // above.
        M.clear();
        W = kof_cdi_GFP::inverse_fmul(Tb, Tt, L"kxr_rcp_W.sf", Tb.mag + Tt.mag, len);
        Tt.discard();
    }
    {
        StatusLabels step(context.status);
        step.push(under ? " - U3A - " : " - O2A - ", 'T', kmb_StatusLine::draw_throttled);
        // The sum is built apart from r, which is still being read. Only after the assignment has
        // replaced r does the result take the caller's name.
        r = under ? kof_cdi_GFP::add(r, context, nullptr, W, a) : kof_cdi_GFP::sub(r, context, nullptr, W, a);
        W.clear();
        r.rename(name, false);
    }
    final_adjustment(r, context, a, "kxm_rcp_S(): Impossible Carry-out");
    return r;
}

// With x * r^2 = 1 - e for the estimate r, the result is r + r * e / 2, the start of the series
// for r / sqrt(1 - e). For e = 0.02 the factor is 1.01, against an exact 1.01015.
kof_cdi_GFP kxm_invsqrt_udw_S(const kxr_SwapContext& context, const wchar_t* name, km_u64 x, km_pL a) {
    const RamLayout layout = invsqrt_layout(a, context.threads);
    if (layout.total() <= context.bytes) {
        return ram_level(context, name, layout, "kxf_invsqrt_udw_S(): Operation Failed",
                         [&](const RamAreas& ram, kob_cdi_GFP& y) {
                             return kxm_invsqrt_udw_B(context.tables, ram.W, y, x, a, ram.scratch, ram.scratch_words,
                                                      context.threads, context.status);
                         });
    }
    if (a < smallest_swap_precision) {
        insufficient("kxm_invsqrt_udw_S(): Insufficient Allocated Space");
    }
    const km_pL len = half_precision(a);
    kof_cdi_GFP r =
        half_estimate(context, len, [&](km_pL half) { return kxm_invsqrt_udw_S(context, name, x, half); });
    // An r of 7 words directly below the point has exp = -7 and gives l = -5. The minimum keeps
    // the window from rising above the point when r is short: exp = 0 would otherwise give 2.
    const std::int64_t l = std::min<std::int64_t>(r.exp + 2, 0);
    kof_cdi_GFP::Transform::Params params;
    params.setup(context, a);

    kof_cdi_GFP::Transform Ta;
    kof_cdi_GFP S;
    {
        StatusLabels labels(context.status);
        push_step(labels, " - 0S - ", static_cast<double>(-r.exp) * kmb_digits_per_word + 1);
        Ta = kof_cdi_GFP::Transform::make(r, params, L"kxr_Ta.sf", len);
        S = kof_cdi_GFP::inverse_fsqr(Ta, L"kxr_invsqrt_S.sf", true, l, a);
    }
    if (S.is_zero()) {
        return r;
    }
    km_u64 top = 0;
    {
        StatusLabels step(context.status);
        step.push(" - 1M - ", 'T', kmb_StatusLine::draw_throttled);
        // S holds r^2 only below l, yet the window of x * r^2 comes out right: the words left out
        // would add only whole multiples of place l, which cannot change anything beneath it.
        S.mul_word(context, x);
        top = S.word_at(l - 1);
        if (l < S.mag()) {
            // The carry word above the window goes.
            S.L -= static_cast<km_u64>(S.mag() - l);
            S.normalize(context.buffer, context.bytes);
        }
    }
    const bool under = top == all_ones;
    if (!under && top != 0) {
        convergence("kxm_invsqrt_udw_S(): Convergence Failure", top);
    }
    if (under) {
        S.strip_top_ones(context.buffer, context.bytes);
        check_size(S, len, "kxm_invsqrt_udw_S(): Under-Estimate -> Convergence Failure\n",
                   "kxm_invsqrt_udw_S(): Under-Estimate -> Convergence Failure");
        StatusLabels step(context.status);
        step.push(" - U2N - ", 'T', kmb_StatusLine::draw_throttled);
        S.negate_words(context.buffer, context.bytes, context.status);
    } else {
        check_size(S, len, "kxm_invsqrt_udw_S(): Over-Estimate -> Convergence Failure\n",
                   "kxm_invsqrt_udw_S(): Over-Estimate -> Convergence Failure");
    }
    {
        StatusLabels step(context.status);
        step.push(under ? " - U3S - " : " - O2S - ", 'T', kmb_StatusLine::draw_throttled);
        // This is the half in e / 2. Taking it before the transform is made means that the product
        // W needs no scaling.
        S.mul_pow2_nonzero(context, -1);
    }
    kof_cdi_GFP W;
    {
        StatusLabels labels(context.status);
        push_step(labels, under ? " - U4M - " : " - O3M - ", static_cast<double>(len) * kmb_digits_per_word + 1);
        // Ta is still needed for the product, so this transform has a file name of its own, unlike
        // its counterpart in the reciprocal.
        kof_cdi_GFP::Transform Tb = kof_cdi_GFP::Transform::make(S, params, L"kxr_Tb.sf", len);
        S.clear();
        W = kof_cdi_GFP::inverse_fmul(Tb, Ta, L"kxr_invsqrt_W.sf", Tb.mag + Ta.mag, len);
        Ta.discard();
    }
    {
        StatusLabels step(context.status);
        step.push(under ? " - U5A - " : " - O4A - ", 'T', kmb_StatusLine::draw_throttled);
        r = under ? kof_cdi_GFP::add(r, context, L"kxr_invsqrt_T.sf", W, a)
                  : kof_cdi_GFP::sub(r, context, L"kxr_invsqrt_T.sf", W, a);
        W.clear();
        r.rename(name, false);
    }
    final_adjustment(r, context, a, "kxm_invsqrt_udw_S(): Impossible Carry-out");
    return r;
}

// With r close to 1 / y and q0 = x * r, the result is q0 + r * (x - y * q0). For 22 / 7 with r =
// 0.14: q0 = 3.08, the remainder is 22 - 21.56 = 0.44, and 3.08 + 0.0616 = 3.1416.
kof_cdi_GFP kxm_div_t9_S(const kxr_SwapContext& context, const wchar_t* name, const kof_cdi_GFP& x,
                         const kof_cdi_GFP& y, km_pL a) {
    // Settled before y is looked at; the window below is placed by x's top word, which a zero does
    // not have.
    if (x.is_zero()) {
        return kof_cdi_GFP::make_zero(*context.files, name);
    }
    const RamLayout layout = div_layout(a, context.threads);
    if (layout.total() <= context.bytes) {
        return ram_level(context, name, layout, "kxf_div_t9_S(): Computation Failed",
                         [&](const RamAreas& ram, kob_cdi_GFP& q) {
                             kob_cdi_GFP xr(ram.numbers[1], ram.number_words);
                             kob_cdi_GFP yr(ram.numbers[2], ram.number_words);
                             kob_set_from_file(xr, x, a);
                             kob_set_from_file(yr, y, a);
                             return kxm_div_t9_B(context.tables, ram.W, q, xr, yr, a, ram.scratch,
                                                 ram.scratch_words, context.threads, context.status);
                         });
    }
    if (a < smallest_swap_precision) {
        insufficient("kxm_div_t9_S(): Insufficient Allocated Space");
    }
    const km_pL len = half_precision(a);
    kof_cdi_GFP r = half_estimate(context, len, [&](km_pL half) { return kxm_rcp_S(context, name, y, half); });
    const double digits = static_cast<double>(len) * kmb_digits_per_word + 1;
    kof_cdi_GFP q0;
    {
        StatusLabels labels(context.status);
        push_step(labels, " - 0M - ", digits);
        q0 = kof_cdi_GFP::set_mul(r, x, context, L"kxr_div_RN.sf", len);
    }
    const std::int64_t X = x.mag();
    // y * q0 agrees with x in the leading words, so only the words below te are compared. With X =
    // 4 and len = 5, te is 2 and the word at place 1 picks the case below.
    const std::int64_t te = std::min(X, X - static_cast<std::int64_t>(len) + 3);
    kof_cdi_GFP M;
    {
        StatusLabels labels(context.status);
        push_step(labels, " - 1M - ", digits);
        kof_cdi_GFP::Transform::Params params;
        params.setup(context, a + 3);
        kof_cdi_GFP::Transform Tq = kof_cdi_GFP::Transform::make(q0, params, L"kxr_Ta.sf", len);
        kof_cdi_GFP::Transform Ty = kof_cdi_GFP::Transform::make(y, params, L"kxr_Tb.sf", a);
        M = kof_cdi_GFP::inverse_fmul(Ty, Tq, L"kxr_div_M.sf", te, a);
    }
    kof_cdi_GFP Xv = x.share();
    Xv.truncate_above(te, context.buffer, context.bytes);
    const km_u64 topA = M.word_at(te - 1);
    const km_u64 topB = Xv.word_at(te - 1);
    kof_cdi_GFP D;
    // Equal top words mean that no borrow crosses te, so a plain difference will do. sub gives M -
    // Xv, and the negation turns it into the remainder x - y * q0.
    if (topA == topB) {
        D = kof_cdi_GFP::sub(M, context, L"kxr_div_S.sf", Xv, len + 3);
        D.negate();
    } else if (topB == 0 && topA == all_ones) {
        kmb_CON_print("kxf_div_t9_S(): Edge Under-Estimate\n");
        // The two values lie on either side of a window boundary. In three decimal digits, x =
        // 2003 and y * q0 = 1998 show as 003 and 998, and the remainder is 3 + 1000 - 998 = 5. It
        // has x's sign.
        D = kof_cdi_GFP::rsub(Xv, context, L"kxr_div_S.sf", M, te, len + 3);
        if (!D.is_zero()) {
            D.sign = x.sign;
        }
    } else if (topB == all_ones && topA == 0) {
        kmb_CON_print("kxf_div_t9_S(): Edge Over-Estimate\n");
        // The mirror case, with 998 for x and 003 for y * q0. The product is larger in size than
        // x, so the remainder takes the opposite sign.
        D = kof_cdi_GFP::rsub(M, context, L"kxr_div_S.sf", Xv, te, len + 3);
        if (!D.is_zero()) {
            D.sign = x.sign == 0 ? 1 : 0;
        }
    } else {
        kmb_CON_print("kxm_div_t9_S(): Convergence Failure\ntopA = ");
        kmb_CON_print_u64(topA);
        kmb_CON_print("\ntopB = ");
        kmb_CON_print_u64(topB);
        kmb_CON_print("\n\n");
        throw km_exception(convergence_failure, "kxm_div_t9_S(): Convergence Failure");
    }
    M.clear();
    kof_cdi_GFP T;
    {
        StatusLabels labels(context.status);
        push_step(labels, " - 2M - ", digits);
        T = kof_cdi_GFP::set_mul(D, r, context, L"kxr_div_T.sf", len);
        D.clear();
        // r's file has borne the caller's name since the estimate, so it must go before the sum
        // below creates the result under that name.
        r.clear();
    }
    StatusLabels step(context.status);
    step.push(" - 2A - ", 'T', kmb_StatusLine::draw_throttled);
    return kof_cdi_GFP::add(q0, context, name, T, a);
}
