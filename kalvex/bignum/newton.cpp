#include "kalvex/bignum/newton.h"

#include <algorithm>
#include <cmath>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/bignum/carry.h"
#include "kalvex/bignum/products.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/number_format.h"
#include "kalvex/runtime/base/shared_parts.h"
#include "kalvex/runtime/base/status_line.h"

namespace {

// Precisions below this many words run at the E level.
constexpr km_pL big_level_precision = 10;
constexpr km_u64 all_ones = ~km_u64{0};
constexpr int label_mode = kmb_StatusLine::draw_throttled;

constexpr int code_success = 0;
constexpr int code_convergence_failure = 2;

// Product lengths (in words of the precision p) of the one parameter object
// that serves all transforms of a B-level step.
constexpr km_pL invsqrt_product_extra = 6;
constexpr km_pL rcp_product_extra = 8;
constexpr km_pL div_product_extra = 9;

// The texts of one iteration.
struct Texts {
    const char* space_al;
    const char* space_pl;
    const char* over;
    const char* under;
    const char* failure;
};

constexpr Texts invsqrt_e_texts{
    "kxm_invsqrt_udw_E(): Insufficient Allocated Space - AL",
    "kxm_invsqrt_udw_E(): Insufficient Allocated Space - PL",
    "kxm_invsqrt_udw_E(): Over-Estimate -> Convergence Failure\n",
    "kxm_invsqrt_udw_E(): Under-Estimate -> Convergence Failure\n",
    "kxm_invsqrt_udw_E(): Convergence Failure\n",
};
constexpr Texts rcp_e_texts{
    "kxm_rcp_E(): Insufficient Allocated Space - AL",
    "kxm_rcp_E(): Insufficient Allocated Space - PL",
    "kxm_rcp_E(): Over-Estimate -> Convergence Failure\n",
    "kxm_rcp_E(): Under-Estimate -> Convergence Failure\n",
    "kxm_rcp_E(): Convergence Failure\n",
};
constexpr Texts invsqrt_b_texts{
    "kxm_invsqrt_udw_B(): Insufficient Allocated Space - AL",
    "kxm_invsqrt_udw_B(): Insufficient Allocated Space - PL",
    "kxm_invsqrt_udw_B(): Over-Estimate -> Convergence Failure\n",
    "kxm_invsqrt_udw_B(): Under-Estimate -> Convergence Failure\n",
    "kxm_invsqrt_udw_B(): Convergence Failure\n",
};
constexpr Texts rcp_b_texts{
    "kxm_rcp_B(): Insufficient Allocated Space - AL",
    "kxm_rcp_B(): Insufficient Allocated Space - PL",
    "kxm_rcp_B(): Over-Estimate -> Convergence Failure\n",
    "kxm_rcp_B(): Under-Estimate -> Convergence Failure\n",
    "kxm_rcp_B(): Convergence Failure\n",
};

// At the E level p = 1 recurses straight to the double-precision start.
km_pL half_precision_e(km_pL p) {
    return p == 1 ? 0 : (p + 1) / 2;
}

km_pL half_precision(km_pL p) {
    return (p + 1) / 2;
}

// The result and the temporaries X1 (h + 3 words) and X2 (h + 2 words).
km_pL temporaries_words(km_pL h) {
    return 2 * h + 5;
}

void check_space(const kob_cdi_GFP& y, km_pL p, km_pL PL, km_pL needed, const Texts& texts) {
    if (y.AL < p + 3) {
        kmb_CON_print_u64(y.AL);
        kmb_CON_print("  ");
        kmb_CON_print_u64(p + 2);
        kmb_ERR_fatal(texts.space_al);
    }
    if (PL < needed) {
        kmb_CON_print_u64(PL);
        kmb_CON_print("  ");
        kmb_CON_print_u64(needed);
        kmb_ERR_fatal(texts.space_pl);
    }
}

km_u64 digit_count(std::int64_t words) {
    return static_cast<km_u64>(static_cast<double>(words) * kmb_digits_per_word + 1);
}

int report_top(const char* text, km_u64 top) {
    kmb_CON_warning(text);
    kmb_CON_print("top = ");
    kmb_CON_print_u64(top);
    kmb_CON_print("\n\n");
    return code_convergence_failure;
}

// What is left of an error term must lie below position 2 - h, or the step
// would not have doubled the precision.
bool size_check(const kob_cdi_GFP& d, km_pL h, const char* text) {
    if (d.L == 0) {
        return true;
    }
    const std::int64_t limit = 2 - static_cast<std::int64_t>(h);
    if (d.mag() <= limit) {
        return true;
    }
    kmb_CON_red(true);
    kmb_CON_print_s64(d.mag());
    kmb_CON_print("  ");
    kmb_CON_print_s64(-static_cast<std::int64_t>(h));
    kmb_CON_warning(text);
    return false;
}

// Every word of x[0, n) complemented, in pieces side by side from 2^17 words
// on, as the passes of big_float share theirs. With the halving that follows
// it, the last step of Pi's inverse square root at 2^23 digits spent 0.49 ms
// on one core while the others waited, 0.13 ms on 8 threads.
void complement(km_u64* x, km_pL n, km_u64 threads) {
    constexpr km_pL piece_words = km_pL{1} << 13;
    constexpr km_pL shared_words = km_pL{1} << 17;
    if (threads < 2 || n < shared_words) {
        kmi_ADD_c64_not(x, x, n);
        return;
    }
    kmb_THR_share((n + piece_words - 1) / piece_words, static_cast<unsigned>(threads),
                  [&](unsigned, km_u64 first, km_u64 end) {
                      const km_pL start = first * piece_words;
                      kmi_ADD_c64_not(x + start, x + start, std::min(n, end * piece_words) - start);
                  });
}

// Adds 1 to the lowest word, the carry rippling through 32-bit words. Should
// it leave the top (every word all ones), the number is one unit above its
// top: one word, exactly, with nothing of the old words left.
void add_one_to_lowest(kob_cdi_GFP& y) {
    if (kmi_ADD_c32_add_word_n(reinterpret_cast<km_u32*>(y.T), 2 * y.L, 1) != 0) {
        y.exp = y.mag();
        y.T[0] = 1;
        y.L = 1;
    }
}

// An error term e = 0.FFF... (an under-estimate) becomes d = 1 - e: the all-ones
// words are stripped from the top (one word stays), the size check runs on what
// is left, then it is complemented and 1 added.
bool under_estimate_difference(kob_cdi_GFP& e, km_pL h, const char* text, km_u64 threads = 1) {
    while (e.L > 1 && e.T[e.L - 1] == all_ones) {
        --e.L;
    }
    if (!size_check(e, h, text)) {
        return false;
    }
    complement(e.T, e.L, threads);
    add_one_to_lowest(e);
    e.sign = 1;
    e.normalize();
    return true;
}

// The corrected result keeps a bias of one unit in its lowest word when it
// has more than p words, so that the next step meets a known side.
void add_bias(kob_cdi_GFP& y, km_pL p) {
    if (y.L > p) {
        add_one_to_lowest(y);
    }
}

}  // namespace

int kxm_invsqrt_udw_E(const km_MULv3::TwiddleTables* tables, void* W, kob_cdi_GFP& y, km_u64 x, km_pL p,
                      km_u64* scratch, km_pL PL) {
    if (p == 0) {
        const double root = std::sqrt(static_cast<double>(x));
        const double inverse = 1.0 / root;
        if (inverse == 0.0) {
            y.set_zero();
        } else {
            y.set_double(0, inverse);
        }
        return code_success;
    }
    const km_pL h = half_precision_e(p);
    check_space(y, p, PL, temporaries_words(h), invsqrt_e_texts);
    if (kxm_invsqrt_udw_E(tables, W, y, x, h, scratch, PL) != code_success) {
        return code_convergence_failure;
    }

    kob_cdi_GFP X1(scratch, h + 3);
    X1.set_truncated(y, h);
    y.set_sqr(tables, W, X1, p, 1);
    y.mul_word(x);

    // e = x X1^2 is 1.000... or 0.FFF...: its word at position 0 tells which.
    const km_u64 unit = y.word_at(0);
    const bool over = unit == 1;
    if (!over && unit != 0) {
        return report_top(invsqrt_e_texts.failure, unit);
    }
    if (over) {
        --y.L;
        y.normalize();
        if (!size_check(y, h, invsqrt_e_texts.over)) {
            return code_convergence_failure;
        }
    } else if (!under_estimate_difference(y, h, invsqrt_e_texts.under)) {
        return code_convergence_failure;
    }
    y.mul_pow2_nonzero(-1);

    kob_cdi_GFP X2(scratch + h + 3, h + 2);
    X2.set_mul(tables, W, y, X1, h, 1);
    if (over) {
        y.set_sub(X1, X2, p);
    } else {
        y.set_add(X1, X2, p);
    }
    add_bias(y, p);
    return code_success;
}

int kxm_rcp_E(const km_MULv3::TwiddleTables* tables, void* W, kob_cdi_GFP& y, const kob_cdi_GFP& x, km_pL p,
              km_u64* scratch, km_pL PL) {
    if (p == 0) {
        std::int64_t m = 0;
        const double d = x.to_double(m);
        const double inverse = 1.0 / d;
        if (inverse == 0.0) {
            y.set_zero();
        } else {
            y.set_double(-m, inverse);
        }
        return code_success;
    }
    const km_pL h = half_precision_e(p);
    check_space(y, p, PL, temporaries_words(h), rcp_e_texts);
    if (kxm_rcp_E(tables, W, y, x, h, scratch, PL) != code_success) {
        return code_convergence_failure;
    }

    kob_cdi_GFP X1(scratch, h + 3);
    X1.set_truncated(y, h);
    y.set_mul(tables, W, X1, x, p, 1);

    const km_u64 unit = y.word_at(0);
    const bool over = unit == 1;
    if (!over && unit != 0) {
        return report_top(rcp_e_texts.failure, unit);
    }
    if (over) {
        --y.L;
        y.normalize();
        if (y.L == 0) {
            // x X1 = 1 exactly: X1 is the reciprocal.
            y.set_truncated(X1, p);
            return code_success;
        }
        if (!size_check(y, h, rcp_e_texts.over)) {
            return code_convergence_failure;
        }
    } else if (!under_estimate_difference(y, h, rcp_e_texts.under)) {
        return code_convergence_failure;
    }

    kob_cdi_GFP X2(scratch + h + 3, h + 2);
    X2.set_mul(tables, W, y, X1, h, 1);
    if (over) {
        y.set_sub(X1, X2, p);
    } else {
        y.set_add(X1, X2, p);
    }
    add_bias(y, p);
    return code_success;
}

namespace {

// The memory of a B-level step's transforms: two transform areas, then the
// products' scratch.
struct StepAreas {
    unsigned char* D1;
    unsigned char* D2;
    unsigned char* S;
};

// One B-level Newton step of the inverse square root or of the reciprocal.
// The skeleton is theirs alike: X1 to half the precision by the recursion,
// the first product kept below a window te, the error term read at te and
// checked, the correction X2 = error X1 added or subtracted at precision p.
// Step gives what differs: the recursion, te, the first product (which
// leaves X1's transform in x1_transform for the correction), the error
// term's preparation and the area its transform goes to.
template <class Step>
int newton_step_B(const Step& step, const Texts& texts, km_pL product_extra, const km_MULv3::TwiddleTables* tables,
                  void* W, kob_cdi_GFP& y, km_pL p, km_u64* scratch, km_pL PL, km_u64 threads,
                  kmb_StatusLine* status) {
    const km_pL h = half_precision(p);
    check_space(y, p, PL, temporaries_words(h), texts);

    // The half-precision result goes to X1; the recursion's own scratch is
    // this result's buffer, free until the end of this step.
    kob_cdi_GFP X1(scratch, h + 3);
    {
        StatusLabels depth(status);
        depth.push("0", 'G', label_mode);
        if (step.recurse(X1, h, y.B, y.AL) != code_success) {
            return code_convergence_failure;
        }
    }
    X1.truncate(h);

    const std::int64_t te = step.window(X1, h);
    km_MULv3::ParameterHolder P;
    km_MULv3::make_tp_c64(P, p + product_extra, threads, tables);
    auto* D1 = static_cast<unsigned char*>(W);
    const StepAreas areas{D1, D1 + P.params->transform_bytes, D1 + 2 * P.params->transform_bytes};

    kob_Transform x1_transform;
    {
        StatusLabels labels(status);
        labels.push(Step::first_label, 'T', label_mode);
        labels.push_count(digit_count(step.first_words(X1, h)), 'Y', label_mode);
        step.first_product(y, X1, x1_transform, te, p, h, *P.params, areas);
    }
    if (y.L == 0) {
        y.set_truncated(X1, p);
        return code_success;
    }

    step.error_term(y, te);
    const km_u64 top = y.word_at(te - 1);
    const bool over = top == 0;
    if (!over && top != all_ones) {
        return report_top(texts.failure, top);
    }
    if (over) {
        step.over_estimate(y);
        if (!size_check(y, h, texts.over)) {
            return code_convergence_failure;
        }
    } else if (!under_estimate_difference(y, h, texts.under, threads)) {
        return code_convergence_failure;
    }
    step.scale_error(y);

    kob_cdi_GFP X2(scratch + h + 3, h + 2);
    {
        StatusLabels labels(status);
        labels.push(over ? " - O1M - " : " - U1M - ", 'T', label_mode);
        labels.push_count(digit_count(static_cast<std::int64_t>(h)), 'Y', label_mode);
        kob_Transform d_transform;
        kob_cdi_GFP::make_transform(d_transform, y, areas.S, *P.params, Step::error_area(areas), h);
        X2.set_inverse_fmul_p(areas.S, d_transform, x1_transform, h);
    }
    if (over) {
        y.set_sub(X1, X2, p, threads);
    } else {
        y.set_add(X1, X2, p, threads);
    }
    add_bias(y, p);
    return code_success;
}

// 1/sqrt(x) of a word x: the first product is x X1^2, made as X1's square
// and then multiplied by the word.
struct InvSqrtStep {
    static constexpr const char* first_label = " - 0S - ";

    const km_MULv3::TwiddleTables* tables;
    void* W;
    km_u64 x;
    km_u64 threads;
    kmb_StatusLine* status;

    int recurse(kob_cdi_GFP& X1, km_pL h, km_u64* scratch, km_pL PL) const {
        return kxm_invsqrt_udw_B(tables, W, X1, x, h, scratch, PL, threads, status);
    }
    // x X1^2 is 1.000... or 0.FFF... at te and above, so the square is only
    // needed below te.
    static std::int64_t window(const kob_cdi_GFP& X1, km_pL) { return std::min<std::int64_t>(0, X1.exp + 2); }
    static std::int64_t first_words(const kob_cdi_GFP& X1, km_pL) { return -X1.exp; }
    void first_product(kob_cdi_GFP& y, const kob_cdi_GFP& X1, kob_Transform& x1_transform, std::int64_t te, km_pL p,
                       km_pL h, const km_MULv3::abstract_btp& params, const StepAreas& areas) const {
        kob_cdi_GFP::make_transform(x1_transform, X1, areas.S, params, areas.D1, h);
        // The square consumes its transform; X1's stays in D1 for the
        // correction.
        const kob_Transform copy = x1_transform.copy_to(areas.D2, threads);
        y.set_inverse_fsqr(areas.S, copy, te, p);
    }
    // The window below te of x (X1^2 mod 2^(64 te)) is the low part of e
    // exactly; the word x carries above te is dropped.
    void error_term(kob_cdi_GFP& y, std::int64_t te) const {
        y.mul_word(x, threads);
        if (y.mag() > te) {
            --y.L;
        }
    }
    static void over_estimate(kob_cdi_GFP& y) { y.normalize(); }
    void scale_error(kob_cdi_GFP& y) const { y.mul_pow2_nonzero(-1, threads); }
    static unsigned char* error_area(const StepAreas& areas) { return areas.D2; }
};

// 1/x: the first product is x X1, x's transform made beside X1's.
struct RcpStep {
    static constexpr const char* first_label = " - 0M - ";

    const km_MULv3::TwiddleTables* tables;
    void* W;
    const kob_cdi_GFP& x;
    km_u64 threads;
    kmb_StatusLine* status;

    int recurse(kob_cdi_GFP& X1, km_pL h, km_u64* scratch, km_pL PL) const {
        return kxm_rcp_B(tables, W, X1, x, h, scratch, PL, threads, status);
    }
    static std::int64_t window(const kob_cdi_GFP&, km_pL h) {
        return std::min<std::int64_t>(0, 2 - static_cast<std::int64_t>(h));
    }
    static std::int64_t first_words(const kob_cdi_GFP&, km_pL h) { return static_cast<std::int64_t>(h); }
    void first_product(kob_cdi_GFP& y, const kob_cdi_GFP& X1, kob_Transform& x1_transform, std::int64_t te, km_pL p,
                       km_pL h, const km_MULv3::abstract_btp& params, const StepAreas& areas) const {
        kob_Transform x_transform;
        kob_cdi_GFP::make_transforms(x1_transform, X1, areas.D2, h, x_transform, x, areas.D1, p, areas.S, params,
                                     p + rcp_product_extra, threads);
        // x X1 has p + h + 4 words, more than the transform's cyclic length:
        // its top words (1.000... or 0.FFF...) wrap onto the lowest ones, and
        // the window below te stays exact as long as the wrap does not reach
        // it. The inverse consumes x's transform, not X1's.
        y.set_inverse_fmul(areas.S, x_transform, x1_transform, te, p);
    }
    static void error_term(kob_cdi_GFP&, std::int64_t) {}
    static void over_estimate(kob_cdi_GFP&) {}
    static void scale_error(kob_cdi_GFP&) {}
    static unsigned char* error_area(const StepAreas& areas) { return areas.D1; }
};

}  // namespace

int kxm_invsqrt_udw_B(const km_MULv3::TwiddleTables* tables, void* W, kob_cdi_GFP& y, km_u64 x, km_pL p,
                      km_u64* scratch, km_pL PL, km_u64 threads, kmb_StatusLine* status) {
    if (p < big_level_precision) {
        return kxm_invsqrt_udw_E(tables, W, y, x, p, scratch, PL);
    }
    return newton_step_B(InvSqrtStep{tables, W, x, threads, status}, invsqrt_b_texts, invsqrt_product_extra, tables,
                         W, y, p, scratch, PL, threads, status);
}

int kxm_rcp_B(const km_MULv3::TwiddleTables* tables, void* W, kob_cdi_GFP& y, const kob_cdi_GFP& x, km_pL p,
              km_u64* scratch, km_pL PL, km_u64 threads, kmb_StatusLine* status) {
    if (p < big_level_precision) {
        return kxm_rcp_E(tables, W, y, x, p, scratch, PL);
    }
    return newton_step_B(RcpStep{tables, W, x, threads, status}, rcp_b_texts, rcp_product_extra, tables, W, y, p,
                         scratch, PL, threads, status);
}

int kxm_div_t9_B(const km_MULv3::TwiddleTables* tables, void* W, kob_cdi_GFP& q, const kob_cdi_GFP& a,
                 const kob_cdi_GFP& b, km_pL p, km_u64* scratch, km_pL PL, km_u64 threads, kmb_StatusLine* status) {
    if (a.L == 0) {
        q.set_zero();
        return code_success;
    }
    // The reciprocal and the quotient's temporaries are checked here: the
    // reciprocal can only check the scratch that is left behind 1/b, and
    // nothing else would notice a first quotient or a remainder running past
    // the end.
    const km_pL h = half_precision(p);
    const km_pL needed = p < big_level_precision ? p + 3 : 3 * h + 10;
    if (PL < needed) {
        kmb_CON_print_u64(PL);
        kmb_CON_print("  ");
        kmb_CON_print_u64(needed);
        kmb_ERR_fatal("kxm_div_t9_B(): Insufficient Allocated Space - PL");
    }

    if (p < big_level_precision) {
        kob_cdi_GFP Y(scratch, p + 3);
        const int code = kxm_rcp_E(tables, W, Y, b, p, scratch + p + 3, PL - (p + 3));
        if (code != code_success) {
            return code;
        }
        q.set_mul(tables, W, a, Y, p, 1);
        return code_success;
    }

    kob_cdi_GFP X1(scratch, h + 3);
    {
        StatusLabels depth(status);
        depth.push("0", 'R', label_mode);
        // Only the scratch behind X1 is the reciprocal's: telling it the whole
        // length would let its space check pass over-runs of the region.
        const int code = kxm_rcp_B(tables, W, X1, b, h, scratch + h + 3, PL - (h + 3), threads, status);
        if (code != code_success) {
            return code;
        }
    }
    X1.truncate(h);

    kob_cdi_GFP Q0(scratch + h + 3, h + 2);
    {
        StatusLabels labels(status);
        labels.push(" - 0M - ", 'T', label_mode);
        labels.push_count(digit_count(static_cast<std::int64_t>(h)), 'Y', label_mode);
        Q0.set_mul_side_by_side(tables, W, X1, a, h, threads);
    }

    // b Q0 agrees with a at te and above (both 1.000... or 0.FFF... apart by
    // less than the precision), so only its words below te are formed.
    const std::int64_t te = std::min(a.mag(), a.mag() - static_cast<std::int64_t>(h) + 3);
    {
        StatusLabels labels(status);
        labels.push(" - 1M - ", 'T', label_mode);
        labels.push_count(digit_count(static_cast<std::int64_t>(h)), 'Y', label_mode);
        km_MULv3::ParameterHolder P;
        km_MULv3::make_tp_c64(P, p + div_product_extra, threads, tables);
        auto* D1 = static_cast<unsigned char*>(W);
        unsigned char* D2 = D1 + P.params->transform_bytes;
        unsigned char* S = D1 + 2 * P.params->transform_bytes;
        kob_Transform q0_transform;
        kob_Transform b_transform;
        kob_cdi_GFP::make_transforms(q0_transform, Q0, D2, h, b_transform, b, D1, p, S, *P.params,
                                     p + div_product_extra, threads);
        q.set_inverse_fmul(S, b_transform, q0_transform, te, p);
    }
    const kob_cdi_GFP& R = q;

    kob_cdi_GFP A = a;
    A.truncate_above(te);

    const km_u64 top_r = R.word_at(te - 1);
    const km_u64 top_a = A.word_at(te - 1);
    kob_cdi_GFP RM(scratch + 2 * h + 5, h + 5);
    if (top_r == top_a) {
        RM.set_sub(A, R, h + 3, threads);
    } else if (top_a == 0 && top_r == all_ones) {
        RM.set_sub_window(A, R, te, h + 3, threads);
        if (RM.L != 0) {
            RM.sign = a.sign;
        }
    } else if (top_a == all_ones && top_r == 0) {
        RM.set_sub_window(R, A, te, h + 3, threads);
        if (RM.L != 0) {
            RM.sign = 1 - a.sign;
        }
    } else {
        kmb_CON_warning("kxm_div_t9_B(): Convergence Failure\n");
        kmb_CON_print("topA = ");
        kmb_CON_print_u64(top_r);
        kmb_CON_print("\ntopB = ");
        kmb_CON_print_u64(top_a);
        kmb_CON_print("\n\n");
        return code_convergence_failure;
    }

    {
        StatusLabels labels(status);
        labels.push(" - 2M - ", 'T', label_mode);
        labels.push_count(digit_count(static_cast<std::int64_t>(h)), 'Y', label_mode);
        q.set_mul_side_by_side(tables, W, RM, X1, h, threads);
    }
    // The correction RM / b leaves q's buffer before the sum is written there.
    X1.set_truncated(q, p, threads);
    q.set_add(Q0, X1, p, threads);
    return code_success;
}
