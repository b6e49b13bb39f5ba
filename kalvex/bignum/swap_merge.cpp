/*
 * Combines the big-number results of two parts of a series, suffixed 0 and 1, into one result,
 * with a separate merge for each form of the recurrence. Where a factor occurs in several
 * products, its forward transform is made once and reused if the parameters allow. Products run
 * one labelled step at a time, and the finished ones are then added or subtracted. A precision of
 * 0 keeps whole numbers, while a nonzero p limits the work to leading words. Some outputs are
 * assigned while inputs are still to be read, so an output must not be the same object as an input
 * used later.
 */
#include "kalvex/bignum/swap_merge.h"

#include <algorithm>
#include <initializer_list>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/runtime/base/number_format.h"
#include "kalvex/runtime/base/status_line.h"

namespace {

using Transform = kof_cdi_GFP::Transform;
using Params = kof_cdi_GFP::Transform::Params;


// Words of x a product uses at precision p (0: all).
km_pL kept(const kof_cdi_GFP& x, km_pL p) { return p == 0 ? x.L : std::min(x.L, p + 2); }

// The longest product of the pairs given, at precision p.
km_pL longest(std::initializer_list<std::pair<const kof_cdi_GFP*, const kof_cdi_GFP*>> pairs, km_pL p) {
    // The pairs hold pointers, so no number is copied. Lengths (100, 60) and (100, 80) give 180 at
    // p = 0; at p = 10 they give 24, since kept() caps each factor at 12 words.
    km_pL n = 0;
    for (const auto& [x, y] : pairs) {
        n = std::max(n, kept(*x, p) + kept(*y, p));
    }
    return n;
}

Transform transform(const kof_cdi_GFP& x, const Params& params, const wchar_t* name, km_pL p) {
    return Transform::make(x, params, name, p);
}

// t1 t2, whole or its top p + 2 words; t1's file is consumed.
kof_cdi_GFP product(Transform& t1, Transform& t2, const wchar_t* name, km_pL p) {
    // The argument order matters: a transform that is needed again must go second. Both have to
    // come from the same parameter object.
    return p == 0 ? kof_cdi_GFP::inverse_fmul_full(t1, t2, name) : kof_cdi_GFP::inverse_fmul_p(t1, t2, name, p);
}

kof_cdi_GFP sum(const kof_cdi_GFP& x, const kxr_SwapContext& context, const kof_cdi_GFP& y, bool subtract,
                km_pL p) {
    // Subtracting gives x - y, so the callers pass the P0 Q1 term first.
    return subtract ? kof_cdi_GFP::sub(x, context, nullptr, y, p) : kof_cdi_GFP::add(x, context, nullptr, y, p);
}

// The label of a step ("4A - ") or of a sub-step of a product ("MA-", "MB-",
// "MI-") for the scope of its holder.
class Step {
public:
    Step(const kxr_SwapContext& context, const char* text) : labels(context.status) {
        labels.push(text, 'T', kmb_StatusLine::draw_throttled);
    }

private:
    StatusLabels labels;
};

// A forward transform under its sub-step label.
Transform transform_step(const kxr_SwapContext& context, const char* label, const kof_cdi_GFP& x,
                         const Params& params, const wchar_t* name, km_pL p) {
    const Step step(context, label);
    return transform(x, params, name, p);
}

// The digit count of one input's length, shown under every step.
void push_digits(StatusLabels& labels, const kof_cdi_GFP& x) {
    // Adding 1 before truncation counts a partial digit as a whole one.
    labels.push_count(static_cast<std::uint64_t>(static_cast<double>(x.L) * kmb_digits_per_word + 1), 'Y',
                      kmb_StatusLine::draw_throttled);
}

// File names for one shared_pair call. The three transform names matter only when the transform is
// shared; second_product is used on both routes, and the first product is given no name.
struct PairNames {
    const wchar_t* shared;
    const wchar_t* first;
    const wchar_t* second;
    const wchar_t* second_product;
    bool plain_second_first;  // the order of the plain products' steps
};

// first s and second s. When one parameter object serves both lengths, the
// transform of s is made once and kept for both products; otherwise both
// are plain products.
void shared_pair(const kxr_SwapContext& context, const kof_cdi_GFP& s, const kof_cdi_GFP& first,
                 const kof_cdi_GFP& second, const PairNames& names, km_pL p, kof_cdi_GFP& first_product,
                 kof_cdi_GFP& second_product, const char* first_step, const char* second_step) {
    // Parameters are worked out for both product lengths to see whether they lead to the same
    // transform.
    Params a;
    Params b;
    const km_pL na = kept(s, p) + kept(first, p);
    const km_pL nb = kept(s, p) + kept(second, p);
    a.setup(context, na);
    b.setup(context, nb);
    // With different settings, one transform of s cannot serve both products at their own sizes,
    // so each is multiplied separately.
    if (!km_MULv3::ftp_equal(a.ftp(), b.ftp())) {
        auto plain_first = [&](const char* label) {
            const Step step(context, label);
            first_product = kof_cdi_GFP::set_mul(s, first, context, nullptr, p);
        };
        auto plain_second = [&](const char* label) {
            const Step step(context, label);
            second_product = kof_cdi_GFP::set_mul(s, second, context, names.second_product, p);
        };
        // The labels follow the order of execution, not the product: with plain_second_first set,
        // the second product runs under first_step. The shared route below makes the first product
        // first in either case.
        if (names.plain_second_first) {
            plain_second(first_step);
            plain_first(second_step);
        } else {
            plain_first(first_step);
            plain_second(second_step);
        }
        return;
    }
    // The parameters of the longer product cover both: at p = 0, s of 100 words with partners of
    // 60 and 80 gives na = 160 and nb = 180, so b is used.
    const Params& params = na >= nb ? a : b;
    // Declared outside the block so that it outlives the first product.
    Transform shared;
    {
        Step step(context, first_step);
        shared = transform_step(context, "MA-", s, params, names.shared, p);
        Transform other = transform_step(context, "MB-", first, params, names.first, p);
        const Step label(context, "MI-");
        // shared goes second because product() uses up its first argument and the second product
        // still needs s.
        first_product = product(other, shared, nullptr, p);
    }
    Step step(context, second_step);
    Transform other = transform_step(context, "MA-", second, params, names.second, p);
    const Step label(context, "MI-");
    second_product = product(other, shared, names.second_product, p);
}

// The common sequence of c and d: T(Q0) serves Q0 P1 and Q0 Q1, T(Q1) serves
// Q0 Q1 and P0 Q1.
void merge_cd(const kxr_SwapContext& context, kof_cdi_GFP& P, kof_cdi_GFP& Q, const kof_cdi_GFP& P0,
              const kof_cdi_GFP& Q0, const kof_cdi_GFP& P1, const kof_cdi_GFP& Q1, bool subtract, km_pL p,
              const kof_cdi_GFP& counted) {
    StatusLabels digits(context.status);
    push_digits(digits, counted);
    Params params;
    // One parameter object, sized for the longest of the three products, because TQ0 and TQ1 each
    // enter two of them. This takes four forward transforms where separate products would take
    // six.
    params.setup(context, longest({{&Q1, &P0}, {&Q1, &Q0}, {&Q0, &P1}}, p));
    Transform TQ0;
    kof_cdi_GFP Q0P1;
    {
        Step step(context, "0M - ");
        TQ0 = transform_step(context, "MA-", Q0, params, L"kxr_TQ0.sf", p);
        Transform TP1 = transform_step(context, "MB-", P1, params, L"kxr_TP1.sf", p);
        const Step label(context, "MI-");
        // TP1 is the one used up; TQ0 survives for the next step.
        Q0P1 = product(TP1, TQ0, nullptr, p);
    }
    Transform TQ1;
    {
        Step step(context, "1M - ");
        TQ1 = transform_step(context, "MA-", Q1, params, L"kxr_TQ1.sf", p);
        const Step label(context, "MI-");
        // This is the last use of TQ0, so it goes first. P0 is still to be read after Q is
        // assigned, so the two must be different objects.
        Q = product(TQ0, TQ1, nullptr, p);
    }
    kof_cdi_GFP P0Q1;
    {
        Step step(context, "2M - ");
        Transform TP0 = transform_step(context, "MA-", P0, params, L"kxr_TP0.sf", p);
        const Step label(context, "MI-");
        P0Q1 = product(TP0, TQ1, nullptr, p);
        // As the second argument TQ1 was not consumed, so it is released by hand before the final
        // sum.
        TQ1.discard();
    }
    Step step(context, "3A - ");
    // For P0 = 1, Q0 = 2, P1 = 5 and Q1 = 6, Q is 12 and P is 6 + 10 = 16, or 6 - 10 = -4 when
    // subtracting.
    P = sum(P0Q1, context, Q0P1, subtract, p);
}

}  // namespace

// Gives R = R0 R1, Q = Q0 Q1 and P = P0 Q1 + R0 P1, or minus when subtract is set. For P0, Q0, R0
// = 1, 2, 3 and P1, Q1, R1 = 5, 6, 7, R is 21, Q is 12 and P is 6 + 15 = 21 or 6 - 15 = -9. R0 and
// Q1 each occur in two products, hence the two shared pairs.
void kxm_series_merge_S_a(const kx_BSS*, const kxr_SwapContext& context, kof_cdi_GFP& P, kof_cdi_GFP& Q,
                          kof_cdi_GFP& R, const kof_cdi_GFP& P0, const kof_cdi_GFP& Q0, const kof_cdi_GFP& R0,
                          const kof_cdi_GFP& P1, const kof_cdi_GFP& Q1, const kof_cdi_GFP& R1, bool subtract) {
    StatusLabels digits(context.status);
    push_digits(digits, P0);
    kof_cdi_GFP R0P1;
    shared_pair(context, R0, P1, R1, {L"kxr_TR0.sf", L"kxr_TP1.sf", L"kxr_TP0.sf", nullptr, false}, 0, R0P1, R, "0M - ",
                "1M - ");
    kof_cdi_GFP P0Q1;
    // As plain products these run in reverse, P0 Q1 under 2M and Q under 3M. Both calls use the
    // name kxr_TP0.sf; the first call's transforms have gone out of scope by the time it returns.
    shared_pair(context, Q1, Q0, P0, {L"kxr_TQ1.sf", L"kxr_TQ0.sf", L"kxr_TP0.sf", L"kxr_P0Q1.sf", true}, 0, Q, P0Q1,
                "2M - ", "3M - ");
    Step step(context, "4A - ");
    P = sum(P0Q1, context, R0P1, subtract, 0);
}

// The same P and Q as in the S_a merge, but at precision p and without R. As R0 R1 is not made, R0
// has a single product and nothing to share, while Q1 still serves two.
void kxm_series_merge_S_b(const kx_BSS*, const kxr_SwapContext& context, kof_cdi_GFP& P, kof_cdi_GFP& Q,
                          const kof_cdi_GFP& P0, const kof_cdi_GFP& Q0, const kof_cdi_GFP& R0, const kof_cdi_GFP& P1,
                          const kof_cdi_GFP& Q1, bool subtract, km_pL p) {
    StatusLabels digits(context.status);
    push_digits(digits, P1);
    kof_cdi_GFP PR;
    {
        Step step(context, "0M - ");
        PR = kof_cdi_GFP::set_mul(P1, R0, context, L"kxr_PR.sf", p);
    }
    kof_cdi_GFP P0Q1;
    shared_pair(context, Q1, Q0, P0, {L"kxr_TQ1.sf", L"kxr_TQ0.sf", L"kxr_TP0.sf", L"kxr_P0Q1.sf", false}, p, Q, P0Q1,
                "1M - ", "2M - ");
    Step step(context, "3A - ");
    P = sum(P0Q1, context, PR, subtract, p);
}

// Q0 takes the place that R0 has in the S_a merge: P = P0 Q1 plus or minus Q0 P1. Precision 0
// keeps every word.
void kxm_series_merge_S_c(const kx_BSS*, const kxr_SwapContext& context, kof_cdi_GFP& P, kof_cdi_GFP& Q,
                          const kof_cdi_GFP& P0, const kof_cdi_GFP& Q0, const kof_cdi_GFP& P1, const kof_cdi_GFP& Q1,
                          bool subtract) {
    merge_cd(context, P, Q, P0, Q0, P1, Q1, subtract, 0, P0);
}

// The formula of the S_c merge limited to precision p, showing the digit count of P1 in place of
// P0.
void kxm_series_merge_S_d(const kx_BSS*, const kxr_SwapContext& context, kof_cdi_GFP& P, kof_cdi_GFP& Q,
                          const kof_cdi_GFP& P0, const kof_cdi_GFP& Q0, const kof_cdi_GFP& P1, const kof_cdi_GFP& Q1,
                          bool subtract, km_pL p) {
    merge_cd(context, P, Q, P0, Q0, P1, Q1, subtract, p, P1);
}

// P1 enters without a factor, P = P0 Q1 plus or minus P1, so two products sharing the transform of
// Q1 are enough.
void kxm_series_merge_S_e(const kx_BSS*, const kxr_SwapContext& context, kof_cdi_GFP& P, kof_cdi_GFP& Q,
                          const kof_cdi_GFP& P0, const kof_cdi_GFP& Q0, const kof_cdi_GFP& P1, const kof_cdi_GFP& Q1,
                          bool subtract) {
    Params params;
    // Q1 is common to both products, so its longer partner decides: Q0 of 50, P0 of 60 and Q1 of
    // 40 words give 100.
    params.setup(context, std::max(Q0.L, P0.L) + Q1.L);
    Transform TQ1;
    {
        Step step(context, "0M - ");
        StatusLabels digits(context.status);
        push_digits(digits, P0);
        Transform TQ0 = transform_step(context, "  MA-", Q0, params, L"kxr_TQ0.sf", 0);
        TQ1 = transform_step(context, "  MB-", Q1, params, L"kxr_TQ1.sf", 0);
        const Step label(context, "  MI-");
        Q = product(TQ0, TQ1, nullptr, 0);
    }
    kof_cdi_GFP P0Q1;
    {
        Step step(context, "1M - ");
        StatusLabels digits(context.status);
        push_digits(digits, P0);
        Transform TP0 = transform_step(context, "  MA-", P0, params, L"kxr_TP0.sf", 0);
        const Step label(context, "  MI-");
        P0Q1 = product(TP0, TQ1, nullptr, 0);
        TQ1.discard();
    }
    Step step(context, "2A - ");
    StatusLabels digits(context.status);
    // The count comes from the magnitude of P0Q1, not from the length of an input. A negative
    // magnitude is raised to 0 first, because converting a negative floating-point count to
    // unsigned has no defined result.
    digits.push_count(static_cast<std::uint64_t>(static_cast<double>(std::max<std::int64_t>(P0Q1.mag(), 0)) *
                                                     kmb_digits_per_word +
                                                 1),
                      'Y', kmb_StatusLine::draw_never);
    digits.push("  ", 'T', kmb_StatusLine::draw_throttled);
    P = sum(P0Q1, context, P1, subtract, 0);
}

// Gives Q = Q0 Q1, P = P0 Q1 + P1 Q0, R = R0 Q1^2 + R1 and T = T0 Q1^3 + R1 P0 Q1 + T1 Q0. For P0,
// Q0, R0, T0 = 1, 2, 3, 4 and P1, Q1, R1, T1 = 5, 6, 7, 8, Q is 12, P is 6 + 10 = 16, R is 108 + 7
// = 115 and T is 864 + 42 + 16 = 922.
void kxm_series_merge_S_f(const kx_BSS*, const kxr_SwapContext& context, kof_cdi_GFP& P, kof_cdi_GFP& Q,
                          kof_cdi_GFP& R, kof_cdi_GFP& T, const kof_cdi_GFP& P0, const kof_cdi_GFP& Q0,
                          const kof_cdi_GFP& R0, const kof_cdi_GFP& T0, const kof_cdi_GFP& P1, const kof_cdi_GFP& Q1,
                          const kof_cdi_GFP& R1, const kof_cdi_GFP& T1) {
    StatusLabels digits(context.status);
    push_digits(digits, T1);
    Params params;
    // Covers the products built from TQ0 and TQ1, including the square of Q1; the set_mul calls
    // are not given these parameters.
    params.setup(context, longest({{&Q0, &Q1}, {&Q1, &P0}, {&Q0, &P1}, {&Q1, &Q1}}, 0));
    kof_cdi_GFP T1Q0;
    {
        Step step(context, "0M - ");
        T1Q0 = kof_cdi_GFP::set_mul(T1, Q0, context, nullptr, 0);
    }
    Transform TQ0;
    kof_cdi_GFP P1Q0;
    {
        Step step(context, "1M - ");
        TQ0 = transform_step(context, "MA-", Q0, params, nullptr, 0);
        Transform TP1 = transform_step(context, "MB-", P1, params, nullptr, 0);
        const Step label(context, "MI-");
        P1Q0 = product(TP1, TQ0, nullptr, 0);
    }
    Transform TQ1;
    {
        Step step(context, "2M - ");
        TQ1 = transform_step(context, "MA-", Q1, params, nullptr, 0);
        const Step label(context, "MI-");
        // TQ0 is finished with here and goes first. Q1 itself is read again in step 10M, so Q must
        // be a different object.
        Q = product(TQ0, TQ1, nullptr, 0);
    }
    kof_cdi_GFP P0Q1;
    {
        Step step(context, "3M - ");
        Transform TP0 = transform_step(context, "MA-", P0, params, nullptr, 0);
        const Step label(context, "MI-");
        P0Q1 = product(TP0, TQ1, nullptr, 0);
    }
    kof_cdi_GFP Q1Q1;
    {
        Step step(context, "4S - ");
        const Step label(context, "MI-");
        // Squares Q1 from the transform already at hand, which saves a forward one. TQ1 has no
        // further use in this merge.
        Q1Q1 = kof_cdi_GFP::inverse_fsqr_full(TQ1, nullptr, false);
    }
    {
        Step step(context, "5A - ");
        P = kof_cdi_GFP::add(P0Q1, context, nullptr, P1Q0, 0);
        // P0Q1 is kept, unlike P1Q0, because it is also a factor of R1 P0 Q1 in the next step.
        P1Q0.clear();
    }
    kof_cdi_GFP R1P0Q1;
    {
        Step step(context, "6M - ");
        R1P0Q1 = kof_cdi_GFP::set_mul(R1, P0Q1, context, nullptr, 0);
        P0Q1.clear();
    }
    kof_cdi_GFP R0Q1Q1;
    {
        Step step(context, "7M - ");
        R0Q1Q1 = kof_cdi_GFP::set_mul(R0, Q1Q1, context, nullptr, 0);
    }
    {
        Step step(context, "8A - ");
        R = kof_cdi_GFP::add(R0Q1Q1, context, nullptr, R1, 0);
        R0Q1Q1.clear();
    }
    kof_cdi_GFP cross;
    {
        Step step(context, "9M - ");
        // Joins two of the three terms of T early, so that both can be cleared before the cube of
        // Q1 is built.
        cross = kof_cdi_GFP::add(R1P0Q1, context, nullptr, T1Q0, 0);
        R1P0Q1.clear();
        T1Q0.clear();
    }
    kof_cdi_GFP Q1cube;
    {
        Step step(context, "10M - ");
        // The square has already served R in step 7M, so it can go once the cube exists.
        Q1cube = kof_cdi_GFP::set_mul(Q1, Q1Q1, context, nullptr, 0);
        Q1Q1.clear();
    }
    kof_cdi_GFP T0Q1cube;
    {
        Step step(context, "11M - ");
        T0Q1cube = kof_cdi_GFP::set_mul(T0, Q1cube, context, nullptr, 0);
        Q1cube.clear();
    }
    Step step(context, "12A - ");
    T = kof_cdi_GFP::add(T0Q1cube, context, nullptr, cross, 0);
}

// Produces the Q, R and T of the S_f merge at precision p, but no P. P0 Q1 is then not needed by
// itself, so the middle term of T is formed as (R1 P0) Q1, which can use the transform of Q1.
void kxm_series_merge_S_g(const kx_BSS*, const kxr_SwapContext& context, kof_cdi_GFP& Q, kof_cdi_GFP& R,
                          kof_cdi_GFP& T, const kof_cdi_GFP& P0, const kof_cdi_GFP& Q0, const kof_cdi_GFP& R0,
                          const kof_cdi_GFP& T0, const kof_cdi_GFP& Q1, const kof_cdi_GFP& R1, const kof_cdi_GFP& T1,
                          km_pL p) {
    StatusLabels digits(context.status);
    push_digits(digits, T1);
    Params params;
    params.setup(context, 2 * p);
    kof_cdi_GFP R1P0;
    {
        Step step(context, "0M - ");
        R1P0 = kof_cdi_GFP::set_mul(R1, P0, context, nullptr, p);
    }
    Transform TQ1;
    kof_cdi_GFP Q1R1P0;
    {
        Step step(context, "1M - ");
        TQ1 = transform_step(context, "MA-", Q1, params, nullptr, p);
        Transform TR1P0;
        {
            // Written out in place of transform_step so that R1P0 is cleared under the same label,
            // as soon as its transform exists.
            const Step label(context, "MB-");
            TR1P0 = transform(R1P0, params, nullptr, p);
            R1P0.clear();
        }
        const Step label(context, "MI-");
        Q1R1P0 = product(TR1P0, TQ1, nullptr, p);
    }
    kof_cdi_GFP Q1Q1;
    {
        Step step(context, "2S - ");
        const Step label(context, "MI-");
        // TQ1 has to survive this squaring because step 3M multiplies by it again; the S_f merge,
        // which passes false, does not use it afterwards.
        Q1Q1 = kof_cdi_GFP::inverse_fsqr_p(TQ1, nullptr, true, p);
    }
    kof_cdi_GFP Q1cube;
    {
        Step step(context, "3M - ");
        Transform TQ1Q1 = transform_step(context, "MA-", Q1Q1, params, nullptr, p);
        const Step label(context, "MI-");
        Q1cube = product(TQ1Q1, TQ1, nullptr, p);
    }
    kof_cdi_GFP T0Q1cube;
    {
        Step step(context, "4M - ");
        T0Q1cube = kof_cdi_GFP::set_mul(T0, Q1cube, context, nullptr, p);
        Q1cube.clear();
    }
    kof_cdi_GFP partial;
    {
        Step step(context, "5A - ");
        // Two of the three terms of T are summed now and their files cleared; Q1Q1 stays, since R
        // needs it in the next step.
        partial = kof_cdi_GFP::add(T0Q1cube, context, nullptr, Q1R1P0, p);
        T0Q1cube.clear();
        Q1R1P0.clear();
    }
    kof_cdi_GFP R0Q1Q1;
    {
        Step step(context, "6M - ");
        R0Q1Q1 = kof_cdi_GFP::set_mul(R0, Q1Q1, context, nullptr, p);
        Q1Q1.clear();
    }
    {
        Step step(context, "7A - ");
        // T1, Q0 and Q1 are read after this assignment, so R must not be the same object as any of
        // them.
        R = kof_cdi_GFP::add(R0Q1Q1, context, nullptr, R1, p);
        R0Q1Q1.clear();
    }
    Transform TQ0;
    kof_cdi_GFP T1Q0;
    {
        Step step(context, "8M - ");
        {
            const Step label(context, "MA-");
            TQ0 = transform(Q0, params, nullptr, p);
            // Giving up TQ1 before T1 is transformed avoids holding a third transform beside TQ0
            // and TT1. The price is a second forward transform of Q1 in step 9M.
            TQ1.discard();
        }
        Transform TT1 = transform_step(context, "MB-", T1, params, nullptr, p);
        const Step label(context, "MI-");
        T1Q0 = product(TT1, TQ0, nullptr, p);
    }
    {
        Step step(context, "9M - ");
        TQ1 = transform_step(context, "MA-", Q1, params, nullptr, p);
        const Step label(context, "MI-");
        // TQ0, kept by step 8M, is used up here; the rebuilt TQ1 goes second and is therefore
        // discarded by hand.
        Q = product(TQ0, TQ1, nullptr, p);
        TQ1.discard();
    }
    Step step(context, "10A - ");
    // partial already holds T0 Q1^3 + R1 P0 Q1, so T1 Q0 is the last term missing.
    T = kof_cdi_GFP::add(partial, context, nullptr, T1Q0, p);
}
