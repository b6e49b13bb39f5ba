// The three-number series in swap mode: the tail-first sum over the blocks of
// the series' table (the trailing blocks in RAM at once, every earlier block
// by a checkpointed range recursion, merged into the running tail), and the
// evaluation of ((P + a Q) / (b Q)) c that Zeta(3), Catalan's constant and
// ArcCoth(n) are made of.
#include <string>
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
#include "kalvex/constants/series/series_recursion.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/number_format.h"
#include "kalvex/runtime/base/stopwatch.h"

namespace {

// The three-number family: ranges P, Q, R; the tail P, Q.
struct P2B3Family : kxr_PairTailFamily<kx_BSS_P2B3_Type0> {
    // A range needs R as well as P and Q because merging it with what follows uses its R. Nothing
    // follows the tail, so the tail keeps two numbers.
    static constexpr int numbers = 3;
    // The frame names are stored with the checkpoint, so a changed name no longer matches runs
    // already saved.
    static constexpr const wchar_t* range_frame = L"kx_BSS_P2B3_Type0::S_BSR()";
    static constexpr const wchar_t* tail_frame = L"kx_BSS_P2B3_Type0::S_PSR()";
    static constexpr const char* start_too_small = "kx_BSS_P2B3_Type0::S_PSR_Start(): Working memory is too small.";

    // Sums [a, b) in RAM. False means the block does not fit and range was not touched;
    // kxr_range_S then splits the range and tries each half.
    static bool end(const Series& series, kxr_Computation& computation, std::array<kof_cdi_GFP, numbers>& range,
                    km_u64 a, km_u64 b) {
        const kxr_SwapContext& context = computation.swap;
        // Four equal arrays are asked for: the three results and one work number.
        const kxr_RamBlock block(context, series, a, b, 4,
                                 "kx_BSS_P2B3_Type0::S_BSR_End(): Insufficient Allocated Spac");
        if (!block.fits) return false;
        kob_cdi_EFPh T(block.number(0), block.words);
        kob_cdi_EFPh q(block.number(1), block.words);
        kob_cdi_EFPh p(block.number(2), block.words);
        kob_cdi_EFPh work(block.number(3), block.words);
        kxr_sum_block(
            computation,
            [&] {
                return series.B_BSR(context.tables, block.base, block.scratch_bytes, T, q, p, work, a, b,
                                    block.words, 1, context.threads, context.status);
            },
            [&] { kx_BSR_check3(&computation.event_log, a, b, T, q, p); });
        // The results still lie in the RAM block, so they are written to swap files before it goes
        // out of use. The order is fixed: T, q and p become the P, Q and R that the merges and the
        // saved names expect.
        range[0] = kof_cdi_GFP::make_from_efph(*context.files, nullptr, T);
        range[1] = kof_cdi_GFP::make_from_efph(*context.files, nullptr, q);
        range[2] = kof_cdi_GFP::make_from_efph(*context.files, nullptr, p);
        return true;
    }

    // Joins two neighbouring ranges without rounding, hence no precision argument. Each half
    // counts its own first term as positive, so subtract is set for an alternating series when the
    // left half has an odd number of terms: [4, 9) split at 7 has three on the left, and term 7
    // has the opposite sign to term 4.
    template <class Left, class Right>
    static void merge_exact(const Series& series, const kxr_SwapContext& context,
                            std::array<kof_cdi_GFP, numbers>& range, const Left& left, const Right& right,
                            bool subtract) {
        kxm_series_merge_S_a(&series, context, range[0], range[1], range[2], *left[0], *left[1], *left[2],
                             *right[0], *right[1], *right[2], subtract);
    }

    // Puts a block in front of the running tail. All three numbers of the block are used but only
    // P and Q come out, held to the precision p of the block's row.
    template <class Block, class Running>
    static void merge_tail(const Series& series, const kxr_SwapContext& context, std::array<kof_cdi_GFP, running>& tail,
                           const Block& block, const Running& running, bool subtract, km_pL p) {
        kxm_series_merge_S_b(&series, context, tail[0], tail[1], *block[0], *block[1], *block[2], *running[0],
                             *running[1], subtract, p);
    }
};

}  // namespace

// For callers that have built the table themselves; kxr_P2B3_sum_S builds its own from
// computation.p. P and Q are assigned only after the whole table has been merged.
void kxr_P2B3_tail_S(const kx_BSS_P2B3_Type0& series, kxr_Computation& computation, const kx_BSS_Table& table,
                     kof_cdi_GFP& P, kof_cdi_GFP& Q) {
    kxr_TailNumbers<P2B3Family> tail;
    kxr_tail_S<P2B3Family>(series, computation, table, tail);
    P = std::move(tail[0]);
    Q = std::move(tail[1]);
}

void kxr_P2B3_sum_S(const kx_BSS_P2B3_Type0& series, kxr_Computation& computation, kof_cdi_GFP& P,
                    kof_cdi_GFP& Q) {
    kxr_TailNumbers<P2B3Family> tail;
    kxr_sum_series_S<P2B3Family>(series, computation, computation.p, "Summing Series...  ", "Summing Series", tail);
    P = std::move(tail[0]);
    Q = std::move(tail[1]);
}

// Returns result_multiplier (P + add Q) / (q_multiplier Q), with P negated first for an
// alternating series. For Zeta(3) with 12463 and 10368 the part without P is 12463 / 10368, about
// 1.20206. The value is returned unsaved, so keeping it in the checkpoint is up to the caller.
kof_cdi_GFP kxr_P2B3_evaluate_S(const kx_BSS_P2B3_Type0& series, kxr_Computation& computation, km_u64 add,
                                km_u64 q_multiplier, std::int64_t result_multiplier) {
    const kxr_SwapContext& context = computation.swap;
    const auto p = static_cast<km_pL>(computation.p);
    kxr_DriverFrame frame(*computation.saved, L"kx_BSS_P2B3_Type0::S_Evaluate()");
    kof_cdi_GFP P;
    kof_cdi_GFP Q;
    // On a resume past this stage P and Q stay empty. The division below is given the frame as
    // well as the numbers, since their saved entries belong to it.
    if (frame.runs(1)) {
        kxr_P2B3_sum_S(series, computation, P, Q);
        // The sum counts term 1 positive; the formulas of the alternating
        // series subtract it from term 0.
        if (series.alternating != 0 && !P.is_zero()) P.negate();
        StatusLabels labels(computation.status);
        // An add of 1 needs no multiple of Q, which spares a pass over the swap files. An add of 0
        // leaves P as it is.
        if (add == 1) {
            kxr_swap_step_label(labels, "Finalizing: P + Q: ");
            P = kof_cdi_GFP::add(P, context, L"kxr_QP.sf", Q, p);
        } else if (add != 0) {
            kxr_swap_step_label(labels, "Finalizing: Q * Qn: ");
            const kof_cdi_GFP Qn = kof_cdi_GFP::set_mul_word(Q, context, L"kxr_Qn.sf", add);
            kxr_swap_step_label(labels, "Finalizing: P + Q: ");
            P = kof_cdi_GFP::add(Qn, context, L"kxr_QP.sf", P, p);
        }
        // Q may be scaled only now, because the sum above needs it unscaled. With 19 and 18,
        // scaling first would give 19 * 18 Q - P in place of 19 Q - P.
        if (q_multiplier != 1) {
            kxr_swap_step_label(labels, "Finalizing: Q * Qd: ");
            Q = kof_cdi_GFP::set_mul_word(Q, context, L"kxr_Qd.sf", q_multiplier);
        }
        labels.release();
        kmb_StatusLine::print_time(computation.status, 'T');
    }
    StatusLabels labels(computation.status);
    kof_cdi_GFP result = kxr_divide_series_S(computation, frame, labels, L"SeriesP", P, L"SeriesQ", Q,
                                             kxr_SeriesQuotient::first_over_second, L"kxr_Series.sf", p);
    kmb_StatusLine::print_time(computation.status, 'T');
    // Applied in place after the division and with its sign, which is how a negative coefficient
    // in a Log formula turns its term into a subtraction.
    if (result_multiplier != 1) result.mul_sword(result_multiplier, context);
    return result;
}

namespace {

// Shared by both Zeta(3) formulas and the Lupas series; ArcCoth passes a frame name of its own.
constexpr const wchar_t* series_driver = L"kxf_Constant_SS_P2B3_Type0()";

// A constant that is one evaluated series.
void kxf_Constant_SS_P2B3_Type0(kxr_Computation& computation, const kx_BSS_P2B3_Type0& series, km_u64 add,
                                km_u64 q_multiplier, const char* lap, const wchar_t* frame_name,
                                const wchar_t* saved_name) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    kxr_DriverFrame frame(*computation.saved, frame_name);
    kof_cdi_GFP result;
    // One stage is enough here, because the evaluation opens its own frame and checkpoints its
    // inner steps. This outer stage only marks the finished value.
    if (frame.runs(1)) {
        result = kxr_P2B3_evaluate_S(series, computation, add, q_multiplier, 1);
        computation.stopwatch.stop();
        kmb_TIM_print_lap(lap, start);
        kmb_CON_print("\n");
    }
    kxr_finish_swap_run(computation, frame, 1, saved_name, result);
}

}  // namespace

void kxr_Constant_Zeta3::run_S(std::int32_t algorithm, kxr_Computation& computation) {
    // AZ2: (12463 Q - T) / (10368 Q); AZ1: (77 Q - T) / (64 Q).
    if (algorithm == 0) {
        kxf_Constant_SS_P2B3_Type0(computation, kxr_series_zeta3_az2(), 12463, 10368, "Zeta(3)", series_driver, L"Series");
    } else if (algorithm == 1) {
        kxf_Constant_SS_P2B3_Type0(computation, kxr_series_zeta3_az1(), 77, 64, "Zeta(3)", series_driver, L"Series");
    }
}

// The argument n comes from computation.param and is used twice, to build the series and as the
// factor of Q, giving (P + Q) / (n Q). The algorithm number is ignored.
void kxr_Constant_ArcCoth::run_S(std::int32_t, kxr_Computation& computation) {
    kxf_Constant_SS_P2B3_Type0(computation, kxr_series_arccoth(computation.param), 1, computation.param, "ArcCoth",
                               L"kxf_ArcCoth_S()", L"ArcCoth");
}

void kxr_Constant_Catalan::run_S(std::int32_t algorithm, kxr_Computation& computation) {
    // Lupas: (19 Q - T) / (18 Q).
    if (algorithm == 0) {
        kxf_Constant_SS_P2B3_Type0(computation, kxr_series_catalan_lupas(), 19, 18, "Catalan", series_driver,
                                   L"Series");
    } else if (algorithm == 1) {
        // This formula has a driver of its own and does not pass through the single-series path
        // above.
        kxf_Catalan_Huvent_S(computation);
    }
}
