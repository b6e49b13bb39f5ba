// Catalan's constant by Huvent's series in swap mode: the two-number series
// summed tail first over swap files, then
// (469137217 Q + 1334025 P) / (512265600 Q), with P as the sum leaves it.
#include <array>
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
#include "kalvex/runtime/base/stopwatch.h"

namespace {

// The two-number family: ranges and the tail are both P, Q.
struct P2B2Family : kxr_PairTailFamily<kx_BSS_P2B2_BBP> {
    // Length of the range array. Index 0 is P and index 1 is Q in end and in both merges, so the
    // order must match everywhere.
    static constexpr int numbers = 2;
    static constexpr const wchar_t* range_frame = L"kx_BSS_P2B2_BBP::S_BSR()";
    static constexpr const wchar_t* tail_frame = L"kx_BSS_P2B2_BBP::S_PSR()";
    static constexpr const char* start_too_small = "kx_BSS_P2B2_BBP::S_PSR_Start(): Working memory is too small.";

    // Sums the terms [a, b) in working memory and hands them back as swap numbers. Returns false
    // with range untouched when the block does not fit, so the range can still be split.
    static bool end(const Series& series, kxr_Computation& computation, std::array<kof_cdi_GFP, numbers>& range,
                    km_u64 a, km_u64 b) {
        const kxr_SwapContext& context = computation.swap;
        const kxr_RamBlock block(context, series, a, b, 3, "kx_BSS_P2B2_BBP::S_BSR_End(): Insufficient Allocated Spac");
        if (!block.fits) return false;
        // The block is cut into three slices of block.words words: the two results, then the
        // recursion's work number.
        kob_cdi_EFPh T(block.number(0), block.words);
        kob_cdi_EFPh q(block.number(1), block.words);
        kob_cdi_EFPh work(block.number(2), block.words);
        kxr_sum_block(
            computation,
            [&] {
                return series.B_BSR(context.tables, block.base, block.scratch_bytes, T, q, work, a, b, block.words,
                                    1, context.threads, context.status);
            },
            [&] { kx_BSR_check2(&computation.event_log, a, b, T, q); });
        // T and q are views into the working memory block, so the results go to swap files before
        // end returns.
        range[0] = kof_cdi_GFP::make_from_efph(*context.files, nullptr, T);
        range[1] = kof_cdi_GFP::make_from_efph(*context.files, nullptr, q);
        return true;
    }

    // Joins two adjacent ranges into range. No precision is passed here, unlike in merge_tail.
    template <class Left, class Right>
    static void merge_exact(const Series& series, const kxr_SwapContext& context,
                            std::array<kof_cdi_GFP, numbers>& range, const Left& left, const Right& right,
                            bool subtract) {
        kxm_series_merge_S_c(&series, context, range[0], range[1], *left[0], *left[1], *right[0], *right[1],
                             subtract);
    }

    // The block is the left operand and the running tail the right one, because the sum goes tail
    // first: each new block precedes the terms already summed. The result is held to p.
    template <class Block, class Running>
    static void merge_tail(const Series& series, const kxr_SwapContext& context,
                           std::array<kof_cdi_GFP, running>& tail, const Block& block, const Running& running,
                           bool subtract, km_pL p) {
        kxm_series_merge_S_d(&series, context, tail[0], tail[1], *block[0], *block[1], *running[0], *running[1],
                             subtract, p);
    }
};

// Huvent's formula: (q_addend Q + p_multiplier P) / (q_multiplier Q).
constexpr km_u64 p_multiplier = 1334025;
// 512265600 is 384 * 1334025, so the quotient equals 469137217 / 512265600 + P / (384 Q). The
// first part is about 0.91581 and the constant about 0.91597, which leaves P/Q near 0.060.
constexpr km_u64 q_addend = 469137217;
constexpr km_u64 q_multiplier = 512265600;

}  // namespace

void kxf_Catalan_Huvent_S(kxr_Computation& computation) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    const kxr_SwapContext& context = computation.swap;
    const auto p = static_cast<km_pL>(computation.p);
    kxr_DriverFrame frame(*computation.saved, L"kxf_Catalan_Huvent_S()");
    // Declared outside step 1 because step 2 divides them. On a run resumed past step 1 they stay
    // empty, and the division takes its operands from the frame.
    kof_cdi_GFP QP;
    kof_cdi_GFP Qd;
    if (frame.runs(1)) {
        kxr_TailNumbers<P2B2Family> sums;
        kxr_sum_series_S<P2B2Family>(kxr_series_catalan_huvent(), computation, computation.p, "Summing Series...  ",
                                     "Summing Series", sums);
        const kof_cdi_GFP& P = sums[0];
        const kof_cdi_GFP& Q = sums[1];
        StatusLabels labels(computation.status);
        labels.push("Finalizing: Q * Pn: ", 'W', kxr_stage_label_mode);
        kof_cdi_GFP Pn = kof_cdi_GFP::set_mul_word(P, context, L"kxr_Pn.sf", p_multiplier);
        labels.release();
        labels.push("Finalizing: Q * Qn: ", 'W', kxr_stage_label_mode);
        // Q enters both the numerator and the denominator, so it is multiplied into new files and
        // must stay intact until Qd is made.
        kof_cdi_GFP Qn = kof_cdi_GFP::set_mul_word(Q, context, L"kxr_Qn.sf", q_addend);
        labels.release();
        labels.push("Finalizing: Q * Qd: ", 'W', kxr_stage_label_mode);
        Qd = kof_cdi_GFP::set_mul_word(Q, context, L"kxr_Qd.sf", q_multiplier);
        labels.release();
        labels.push("Finalizing: Q + P: ", 'W', kxr_stage_label_mode);
        // Numerator of the quotient, cut to p here; the word products before it take no precision.
        QP = kof_cdi_GFP::add(Qn, context, L"kxr_QP.sf", Pn, p);
        kmb_StatusLine::print_time(computation.status, 'T');
    }
    kof_cdi_GFP result;
    if (frame.runs(2)) {
        StatusLabels labels(computation.status);
        result = kxr_divide_series_S(computation, frame, labels, L"SeriesP", QP, L"SeriesQ", Qd,
                                     kxr_SeriesQuotient::first_over_second, L"kxr_Series.sf", p);
        kmb_StatusLine::print_time(computation.status, 'T');
        // Stopped before the digits are written, so output time is not counted.
        computation.stopwatch.stop();
        kmb_TIM_print_lap("Catalan", start);
        kmb_CON_print("\n");
    }
    // Step 2 holds the finished quotient. A run resumed there skips both blocks and passes an
    // empty result, with the number coming from the frame.
    kxr_finish_swap_run(computation, frame, 2, L"Series", result);
}
