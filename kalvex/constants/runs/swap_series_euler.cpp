// The Euler-Mascheroni constant in swap mode by Brent-McMillan with n = 2^shift:
// gamma = A/B - log n (plain), or A/B - C/B^2 - log n (refined), where the
// series A and B are summed together over swap files into Q, R, T with
// A/B = T / (Q (R + Q^2)), and log n = shift log 2 is added as three ArcCoth
// terms of 18 ArcCoth(26) - 2 ArcCoth(4801) + 8 ArcCoth(8749).
//
// The refined driver's series C needs S = Q^2 and R + S, made while the sums
// are finished but first saved with A/B: they are also saved with the sums
// before the division, or a run resumed during the division would have lost
// them.
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "kalvex/bignum/series_numbers.h"
#include "kalvex/bignum/swap_merge.h"
#include "kalvex/checkpoint/checkpoint.h"
#include "kalvex/constants/computation.h"
#include "kalvex/constants/constant.h"
#include "kalvex/constants/runs/swap_series_walk.h"
#include "kalvex/constants/runs/swap_stages.h"
#include "kalvex/constants/series/constant_series.h"
#include "kalvex/constants/series/modular_checks.h"
#include "kalvex/constants/series/series_classes.h"
#include "kalvex/constants/series/series_recursion.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/stopwatch.h"

namespace {

// The four-number family of the series A and B: ranges P (the harmonic
// numerator D), Q, R (B), T (A); the tail Q, R, T.
struct EulerABFamily {
    using Series = Series_EulerGamma_BM_AB;
    static constexpr int numbers = 4;
    static constexpr int running = 3;
    static constexpr const wchar_t* range_frame = L"Series_EulerGamma_BM_AB::S_BSR()";
    static constexpr const wchar_t* tail_frame = L"Series_EulerGamma_BM_AB::S_PSR()";
    static constexpr const wchar_t* running_names[running] = {L"Q1", L"R1", L"T1"};
    static constexpr const wchar_t* start_names[running] = {L"kxf_Qstart.sf", L"kxf_Rstart.sf", L"kxf_Tstart.sf"};
    static constexpr const char* start_too_small =
        "Series_EulerGamma_BM_AB::S_PSR_Start(): Working memory is too small.";

    static int walk(const Series& series, kxr_Computation& computation, void* scratch, km_u64 scratch_bytes,
                    const kx_BSS_Table& table, km_u64 row, std::vector<kob_cdi_GFP>& tail,
                    std::vector<kob_cdi_GFP>& chunks) {
        const kxr_SwapContext& context = computation.swap;
        return series.B_PSR(&computation.event_log, context.tables, scratch, scratch_bytes, table, row, tail[0],
                            tail[1], tail[2], chunks[0], chunks[1], chunks[2], context.threads, context.status);
    }

    // Six numbers of K words: D and Q share the first (each takes half), then
    // B, A and the three work numbers.
    static bool end(const Series& series, kxr_Computation& computation, std::array<kof_cdi_GFP, numbers>& range,
                    km_u64 a, km_u64 b) {
        const kxr_SwapContext& context = computation.swap;
        const kxr_RamBlock block(context, series, a, b, 6,
                                 "Series_EulerGamma_BM_AB::S_BSR_End(): Insufficient Allocated Spac",
                                 &Series_EulerGamma_BM_AB::node_words);
        if (!block.fits) return false;
        // The recursion splits its buffers in quarters of even length.
        const km_u64 K = block.words & ~km_u64{1};
        const km_u64 half = (K / 2) & ~km_u64{1};
        kob_cdi_EFPh D(block.number(0), half);
        kob_cdi_EFPh Q(block.number(0) + half, half);
        kob_cdi_EFPh B(block.number(1), K);
        kob_cdi_EFPh A(block.number(2), K);
        kob_cdi_EFPh w1(block.number(3), K);
        kob_cdi_EFPh w2(block.number(4), K);
        kob_cdi_EFPh w3(block.number(5), K);
        kxr_sum_block(
            computation,
            [&] {
                return series.B_BSR(context.tables, block.base, block.scratch_bytes, D, Q, B, A, w1, w2, w3, a, b, K,
                                    1, context.threads, context.status);
            },
            [&] { kx_BSR_check4(&computation.event_log, a, b, D, Q, B, A); });
        range[0] = kof_cdi_GFP::make_from_efph(*context.files, nullptr, D);
        range[1] = kof_cdi_GFP::make_from_efph(*context.files, nullptr, Q);
        range[2] = kof_cdi_GFP::make_from_efph(*context.files, nullptr, B);
        range[3] = kof_cdi_GFP::make_from_efph(*context.files, nullptr, A);
        return true;
    }

    template <class Left, class Right>
    static void merge_exact(const Series& series, const kxr_SwapContext& context,
                            std::array<kof_cdi_GFP, numbers>& range, const Left& left, const Right& right, bool) {
        kxm_series_merge_S_f(&series, context, range[0], range[1], range[2], range[3], *left[0], *left[1], *left[2],
                             *left[3], *right[0], *right[1], *right[2], *right[3]);
    }

    template <class Block, class Running>
    static void merge_tail(const Series& series, const kxr_SwapContext& context,
                           std::array<kof_cdi_GFP, running>& tail, const Block& block, const Running& running, bool,
                           km_pL p) {
        kxm_series_merge_S_g(&series, context, tail[0], tail[1], tail[2], *block[0], *block[1], *block[2],
                             *block[3], *running[0], *running[1], *running[2], p);
    }
};

// Sizing constants of the series C.
constexpr km_u64 series_c_memory_overhead = 15;
constexpr km_u64 series_c_end_threshold = 8;

// What step 0 of both drivers leaves: T and V = Q (R + S) for A/B = T / V;
// S = Q^2 and R + S for the refined driver's series C.
struct SeriesAB {
    kof_cdi_GFP T;
    kof_cdi_GFP V;
    kof_cdi_GFP S;
    kof_cdi_GFP RpS;
};

SeriesAB sum_series_ab(kxr_Computation& computation, std::int32_t shift) {
    const kxr_SwapContext& context = computation.swap;
    const auto p = static_cast<km_pL>(computation.p);
    kxr_TailNumbers<EulerABFamily> sums;
    kxr_sum_series_S<EulerABFamily>(kxr_series_euler_ab(shift), computation, computation.p,
                                    "Summing Series A and B...  ", "Summing Series A and B", sums);
    SeriesAB ab;
    kof_cdi_GFP& Q = sums[0];
    ab.T = std::move(sums[2]);
    using Transform = kof_cdi_GFP::Transform;
    Transform::Params params;
    params.setup(context, 2 * p);
    StatusLabels labels(computation.status);
    labels.push("Finalizing: Q^2: ", 'W', kxr_stage_label_mode);
    // One transform of Q serves the square and the product.
    Transform TQ = Transform::make(Q, params, L"kxr_TQ.sf", p);
    ab.S = kof_cdi_GFP::inverse_fsqr_p(TQ, L"kxr_S.sf", true, p);
    kxr_swap_step_label(labels, "Finalizing: R + S: ");
    ab.RpS = kof_cdi_GFP::add(sums[1], context, L"kxr_RpS.sf", ab.S, p);
    sums[1].clear();
    kxr_swap_step_label(labels, "Finalizing: Q * (R + S): ");
    Transform TRpS = Transform::make(ab.RpS, params, L"kxr_TRpS.sf", p);
    ab.V = kof_cdi_GFP::inverse_fmul_p(TRpS, TQ, L"kxr_Q.sf", p);
    TQ.discard();
    labels.release();
    kmb_StatusLine::print_time(computation.status, 'T');
    return ab;
}

// Words of the series C: the correction lies about o = 4 n / (64 ln 2) words
// below the point and needs no more than o words, nor any beyond the working
// precision; 0 when it lies below the working precision altogether.
km_u64 series_c_words(std::int32_t shift, km_u64 p) {
    const double o = 4 * std::ldexp(1.0, shift) * kx_words_per_nat;
    const double reach = std::min(o, static_cast<double>(p) - o);
    return reach < 0 ? 0 : kx_double_to_u64(reach) + 1;
}

// A/B - C/B^2 from the saved S and R (R + S here): C/B^2 = (P + Q) S^2 /
// (Q R^2 2^(shift + 2)) with P, Q the sums of the series C.
kof_cdi_GFP series_c_S(kxr_Computation& computation, std::int32_t shift, const kof_cdi_GFP& AB,
                       const kof_cdi_GFP& S, const kof_cdi_GFP& R, km_u64 c) {
    const kxr_SwapContext& context = computation.swap;
    const auto pc = static_cast<km_pL>(c);
    kxr_DriverFrame frame(*computation.saved, L"kxf_EulerGamma_BMR_series_C()");
    kof_cdi_GFP P;
    kof_cdi_GFP Q;
    if (frame.runs(1)) {
        kmb_CON_print("\nSumming Series C...  ");
        kmb_StatusLine::restart(computation.status);
        const Series_EulerGamma_BM_C series(false, series_c_memory_overhead, series_c_end_threshold, shift);
        StatusLabels labels(computation.status);
        kx_BSS_Table table;
        table.build(series, c, 1.0);
        kxr_begin_summing(labels, table.terms);
        kxr_P2B3_tail_S(series, computation, table, P, Q);
        // Only the top c + 2 words of S and R reach the squares kept.
        kof_cdi_GFP S_top = S.share();
        S_top.truncate(pc);
        kof_cdi_GFP R_top = R.share();
        R_top.truncate(pc);
        kxr_swap_step_label(labels, "Finalizing: S^2: ");
        kof_cdi_GFP S2 = kof_cdi_GFP::set_sqr(S_top, context, nullptr, pc);
        kxr_swap_step_label(labels, "Finalizing: R^2: ");
        kof_cdi_GFP R2 = kof_cdi_GFP::set_sqr(R_top, context, nullptr, pc);
        kxr_swap_step_label(labels, "Finalizing: P + Q: ");
        P = kof_cdi_GFP::add(P, context, nullptr, Q, pc);
        kxr_swap_step_label(labels, "Finalizing: P * S: ");
        P = kof_cdi_GFP::set_mul(P, S2, context, nullptr, pc);
        S2.clear();
        kxr_swap_step_label(labels, "Finalizing: Q * R: ");
        Q = kof_cdi_GFP::set_mul(Q, R2, context, nullptr, pc);
        R2.clear();
        kxr_swap_step_label(labels, "Shifting: Q * S: ");
        if (!Q.is_zero() && shift + 2 != 0) Q.mul_pow2(context, shift + 2);
        labels.release();
        kmb_StatusLine::print_time(computation.status, 'T');
    }
    StatusLabels labels(computation.status);
    const kof_cdi_GFP D = kxr_divide_series_S(computation, frame, labels, L"SeriesP", P, L"SeriesQ", Q,
                                              kxr_SeriesQuotient::first_over_second, L"kxr_SeriesAB.sf", pc);
    kmb_StatusLine::print_time(computation.status, 'T');
    kxr_swap_step_label(labels, "Subtracting: ");
    kof_cdi_GFP result = kof_cdi_GFP::sub(AB, context, nullptr, D, static_cast<km_pL>(computation.p));
    labels.release();
    kmb_StatusLine::clear(computation.status);
    return result;
}

// Steps first to first + 2 add the three ArcCoth terms of -shift log 2, each
// saving the running sum before it under its name; the stopwatch stops after
// the last.
void subtract_log_n(kxr_Computation& computation, kxr_DriverFrame& frame, std::int64_t first,
                    const std::array<const wchar_t*, 3>& names, std::int32_t shift, kof_cdi_GFP& sum,
                    kmb_TIM_Stamp start) {
    struct Term {
        km_u64 argument;
        std::int64_t coefficient;
    };
    constexpr Term log2_terms[3] = {{26, -18}, {4801, 2}, {8749, -8}};
    for (std::int64_t i = 0; i < 3; i++) {
        const std::int64_t step = first + i;
        if (!frame.runs(step + 1)) continue;
        frame->set_step(step);
        const kof_cdi_GFP* saved = kxr_keep_number(computation, frame, step, names[i], 0, sum);
        computation.commit_step(*frame.frame);
        sum = kxf_ArcCoth_term_S(computation, *saved, log2_terms[i].argument, log2_terms[i].coefficient * shift);
    }
    if (frame.runs(first + 3)) {
        computation.stopwatch.stop();
        kmb_TIM_print_lap(computation.name_short.c_str(), start);
        kmb_CON_print("\n");
    }
}

// Step 1 of both drivers: the sums saved (S and R + S too when the series C
// will need them), then A/B.
kof_cdi_GFP divide_ab(kxr_Computation& computation, kxr_DriverFrame& frame, SeriesAB& ab, bool keep_c_inputs,
                      kof_cdi_GFP*& S, kof_cdi_GFP*& RpS) {
    StatusLabels labels(computation.status);
    kof_cdi_GFP quotient = kxr_divide_series_S(
        computation, frame, labels, L"SeriesT", ab.T, L"SeriesQ", ab.V, kxr_SeriesQuotient::first_over_second,
        L"kxr_SeriesAB.sf", static_cast<km_pL>(computation.p), [&] {
            if (keep_c_inputs) {
                S = kxr_keep_number(computation, frame, 1, L"S", 0, ab.S);
                RpS = kxr_keep_number(computation, frame, 1, L"R", 0, ab.RpS);
            } else {
                ab.S.clear();
                ab.RpS.clear();
            }
        });
    kmb_StatusLine::print_time(computation.status, 'T');
    return quotient;
}

void kxf_EulerGamma_BM_S(kxr_Computation& computation, std::int32_t shift) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    kxr_DriverFrame frame(*computation.saved, L"kxf_EulerGamma_BM_S()");
    SeriesAB ab;
    if (frame.runs(1)) ab = sum_series_ab(computation, shift);
    kof_cdi_GFP sum;
    if (frame.runs(2)) {
        kof_cdi_GFP* unused_S = nullptr;
        kof_cdi_GFP* unused_R = nullptr;
        sum = divide_ab(computation, frame, ab, false, unused_S, unused_R);
    }
    subtract_log_n(computation, frame, 2, {L"T0", L"T1", L"T2"}, shift, sum, start);
    kxr_finish_swap_run(computation, frame, 5, L"EulerGamma", sum);
}

void kxf_EulerGamma_BMR_S(kxr_Computation& computation, std::int32_t shift) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    const km_u64 c = series_c_words(shift, computation.p);
    kxr_DriverFrame frame(*computation.saved, L"kxf_EulerGamma_BM_S()");
    SeriesAB ab;
    if (frame.runs(1)) ab = sum_series_ab(computation, shift);
    kof_cdi_GFP sum;
    kof_cdi_GFP* S = nullptr;
    kof_cdi_GFP* RpS = nullptr;
    if (frame.runs(2)) sum = divide_ab(computation, frame, ab, c != 0, S, RpS);
    if (c == 0) {
        if (frame.runs(2)) kmb_CON_print("\nSumming Series C...  skipped\n");
    } else if (frame.runs(3)) {
        frame->set_step(2);
        const kof_cdi_GFP* T0 = kxr_keep_number(computation, frame, 2, L"T0", 0, sum);
        if (frame.replays(2)) {
            S = frame->process_GFP_loading(*computation.swap.files);
            RpS = frame->process_GFP_loading(*computation.swap.files);
        } else {
            S = frame->process_GFP_running(S);
            RpS = frame->process_GFP_running(RpS);
        }
        computation.commit_step(*frame.frame);
        sum = series_c_S(computation, shift, *T0, *S, *RpS, c);
    }
    subtract_log_n(computation, frame, 3, {L"T1", L"T2", L"T3"}, shift, sum, start);
    kxr_finish_swap_run(computation, frame, 6, L"EulerGamma", sum);
}

}  // namespace

void kxr_Constant_BrentMcMillan::run_S(std::int32_t algorithm, kxr_Computation& computation) {
    if (!offers(algorithm)) return;
    kx_BM_warn_precision(k, computation.p);
    if (algorithm == 0) {
        kxf_EulerGamma_BMR_S(computation, k - 1);
    } else {
        kxf_EulerGamma_BM_S(computation, k);
    }
}
