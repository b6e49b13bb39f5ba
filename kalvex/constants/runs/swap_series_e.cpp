// e in swap mode: the series of 1/k! summed by binary splitting over swap
// files, one checkpoint frame per level whose range does not fit the working
// memory, then one swap-mode division.
//
// A level saves its left half's numbers once they are complete and both
// halves' once the right one is: a run killed anywhere redoes at most one
// half of one level.
#include <string>

#include "kalvex/bignum/series_numbers.h"
#include "kalvex/bignum/swap_merge.h"
#include "kalvex/checkpoint/checkpoint.h"
#include "kalvex/constants/computation.h"
#include "kalvex/constants/constant.h"
#include "kalvex/constants/runs/swap_stages.h"
#include "kalvex/constants/series/constant_series.h"
#include "kalvex/constants/series/modular_checks.h"
#include "kalvex/constants/series/series_recursion.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/number_format.h"
#include "kalvex/runtime/base/status_line.h"
#include "kalvex/runtime/base/stopwatch.h"

namespace {

constexpr auto label_mode = kxr_stage_label_mode;
constexpr const wchar_t* level_frame = L"Series_E_Taylor::S_BSR()";

// The range [a, b) in RAM when it fits the working memory: false when it
// does not and may still be split.
bool e_series_end(const Series_E_Taylor& series, kxr_Computation& computation, kof_cdi_GFP& P, kof_cdi_GFP& Q,
                  km_u64 a, km_u64 b) {
    const kxr_SwapContext& context = computation.swap;
    const kxr_RamBlock block(context, series, a, b, 3, "kxf_E_Taylor1_BSR_S(): Insufficient Allocated Space");
    if (!block.fits) return false;
    kob_cdi_EFPh work(block.number(0), block.words);
    kob_cdi_EFPh T(block.number(1), block.words);
    kob_cdi_EFPh q(block.number(2), block.words);
    kxr_sum_block(
        computation,
        [&] {
            return series.B_BSR(context.tables, block.base, block.scratch_bytes, T, q, work, a, b, block.words, 1,
                                context.threads, context.status);
        },
        [&] { kx_BSR_check2(&computation.event_log, a, b, T, q); });
    P = kof_cdi_GFP::make_from_efph(*context.files, nullptr, T);
    Q = kof_cdi_GFP::make_from_efph(*context.files, nullptr, q);
    return true;
}

void e_series_S(const Series_E_Taylor& series, kxr_Computation& computation, kof_cdi_GFP& P, kof_cdi_GFP& Q,
                std::int32_t depth, km_u64 a, km_u64 b) {
    if (e_series_end(series, computation, P, Q, a, b)) return;
    const km_u64 m = series.find_split(a, b);
    const std::int32_t level = depth + 1;
    kxr_DriverFrame frame(*computation.saved, level_frame, level);
    kof_cdi_GFP* P0 = nullptr;
    kof_cdi_GFP* Q0 = nullptr;
    if (frame.runs(1)) {
        StatusLabels labels(computation.status);
        labels.push("0", 'G', label_mode);
        e_series_S(series, computation, P, Q, level, a, m);
    }
    if (frame.runs(2)) {
        frame->set_step(1);
        if (frame.replays(1)) {
            P0 = frame->process_GFP_loading(*computation.swap.files);
            Q0 = frame->process_GFP_loading(*computation.swap.files);
        } else {
            P0 = frame->process_GFP_adopt(L"P0", level, P);
            Q0 = frame->process_GFP_adopt(L"Q0", level, Q);
        }
        computation.commit_step(*frame.frame);
        StatusLabels labels(computation.status);
        labels.push("1", 'G', label_mode);
        e_series_S(series, computation, P, Q, level, m, b);
    }
    frame->set_step(2);
    kof_cdi_GFP* P1 = nullptr;
    kof_cdi_GFP* Q1 = nullptr;
    if (frame.replays(2)) {
        P0 = frame->process_GFP_loading(*computation.swap.files);
        Q0 = frame->process_GFP_loading(*computation.swap.files);
        P1 = frame->process_GFP_loading(*computation.swap.files);
        Q1 = frame->process_GFP_loading(*computation.swap.files);
    } else {
        P0 = frame->process_GFP_running(P0);
        Q0 = frame->process_GFP_running(Q0);
        P1 = frame->process_GFP_adopt(L"P1", level, P);
        Q1 = frame->process_GFP_adopt(L"Q1", level, Q);
    }
    computation.commit_step(*frame.frame);
    const bool subtract = series.alternating != 0 && (m - a) % 2 == 1;
    kxm_series_merge_S_e(&series, computation.swap, P, Q, *P0, *Q0, *P1, *Q1, subtract);
}

void kxf_E_Taylor_S(kxr_Computation& computation, bool exp_minus_one) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    const Series_E_Taylor series = kxr_series_e(exp_minus_one);
    const auto p = static_cast<km_pL>(computation.p);
    kxr_DriverFrame frame(*computation.saved, L"kxf_E_Taylor_S()");
    kof_cdi_GFP P;
    kof_cdi_GFP Q;
    if (frame.runs(1)) {
        StatusLabels labels(computation.status);
        kxr_begin_swap_stage(computation, "Summing Series...  ", "Summing Series");
        const km_u64 terms = series.get_terms(p);
        kxr_begin_summing(labels, terms);
        // Terms 2 on; the 1 + 1 (or 1 - 1) of terms 0 and 1 is the
        // division's integer part.
        e_series_S(series, computation, P, Q, 0, 1, terms);
        kmb_StatusLine::print_time(computation.status, 'T');
    }
    kof_cdi_GFP e;
    if (frame.runs(2)) {
        StatusLabels labels(computation.status);
        e = kxr_divide_series_S(
            computation, frame, labels, L"P", P, L"Q", Q,
            exp_minus_one ? kxr_SeriesQuotient::second_over_first : kxr_SeriesQuotient::first_over_second,
            L"kxr_e.sf", p);
        if (!exp_minus_one) {
            // P/Q = e - 2 lies in (1/2, 1): its top word is the first below
            // the point, and the integer word 2 goes right above it.
            if (e.L >= e.AL) kmb_ERR_fatal("kxf_E_Taylor_S(): Insufficient Allocated Space");
            const km_u64 two = 2;
            e.write_words(&two, e.L, 1);
            ++e.L;
        }
        kmb_StatusLine::print_time(computation.status, 'T');
        computation.stopwatch.stop();
        kmb_TIM_print_lap("e", start);
        kmb_CON_print("\n");
    }
    kxr_finish_swap_run(computation, frame, 2, L"T", e);
}

}  // namespace

void kxr_Constant_E::run_S(std::int32_t algorithm, kxr_Computation& computation) {
    if (offers(algorithm)) kxf_E_Taylor_S(computation, algorithm == 1);
}
