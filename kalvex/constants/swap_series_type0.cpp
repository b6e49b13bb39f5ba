// The three-number series in swap mode: the tail-first sum over the blocks of
// the series' table (the trailing blocks in RAM at once, every earlier block
// by a checkpointed range recursion, merged into the running tail), and the
// evaluation of ((P + a Q) / (b Q)) c that Zeta(3), Catalan's constant and
// ArcCoth(n) are made of.
#include <string>

#include "kalvex/bignum/series_numbers.h"
#include "kalvex/bignum/swap_merge.h"
#include "kalvex/bignum/swap_newton.h"
#include "kalvex/checkpoint/checkpoint.h"
#include "kalvex/constants/computation.h"
#include "kalvex/constants/constant.h"
#include "kalvex/constants/constant_series.h"
#include "kalvex/constants/modular_checks.h"
#include "kalvex/constants/series_recursion.h"
#include "kalvex/constants/swap_stages.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/number_format.h"
#include "kalvex/runtime/base/stopwatch.h"

namespace {

constexpr km_u64 word_bytes = 8;
constexpr const wchar_t* range_frame = L"kx_BSS_P2B3_Type0::S_BSR()";
constexpr const wchar_t* tail_frame = L"kx_BSS_P2B3_Type0::S_PSR()";

// The trailing rows from c on, summed in RAM into the tail (P, Q): c is the
// lowest row, not below stop, from which every later row fits the buffer.
km_u64 tail_start(const kx_BSS_P2B3_Type0& series, kxr_Computation& computation, const kx_BSS_Table& table,
                  km_u64 stop, kof_cdi_GFP& P, kof_cdi_GFP& Q) {
    const kxr_SwapContext& context = computation.swap;
    auto need = [&](km_u64 row) {
        const kx_BSS_Memory m = series.get_memory(table, row, context.threads);
        // Bytes for what is carved from the buffer below: the two chunks hold 2 * chunk_words
        // words each, so 32 bytes per chunk word, and the two accumulators together take 16 bytes
        // per accumulator word. Change this sum along with the take() calls.
        return m.scratch_bytes + 32 * m.chunk_words + 16 * m.accumulator_words;
    };
    const km_u64 rows = table.rows.size();
    km_u64 c = rows;
    while (c > 0) {
        const km_u64 l = c - 1;
        if (need(l) > context.bytes) break;
        c = l;
        if (l <= stop) break;
    }
    // c has not moved: either the last row alone is too big for the buffer or the table has no
    // rows.
    if (c == rows) kmb_ERR_fatal("kx_BSS_P2B3_Type0::S_PSR_Start(): Working memory is too small.");
    const kx_BSS_Memory m = series.get_memory(table, c, context.threads);
    auto* at = reinterpret_cast<unsigned char*>(context.buffer);
    void* scratch = at;
    at += kxr_round16(m.scratch_bytes);
    auto take = [&at](km_u64 words) {
        auto* w = reinterpret_cast<km_u64*>(at);
        at += word_bytes * words;
        return w;
    };
    kob_cdi_GFP chunk1(take(2 * m.chunk_words), 2 * m.chunk_words);
    kob_cdi_GFP T(take(m.accumulator_words), m.accumulator_words);
    kob_cdi_GFP q(take(m.accumulator_words), m.accumulator_words);
    kob_cdi_GFP chunk2(take(2 * m.chunk_words), 2 * m.chunk_words);
    if (series.B_PSR(&computation.event_log, context.tables, scratch, m.scratch_bytes, table, c, T, q, chunk1,
                     chunk2, context.threads, context.status) != 0) {
        kmb_ERR_fatal("Computation Failed");
    }
    P = kof_cdi_GFP::make_from_ram(*context.files, L"kxf_Pstart.sf", T);
    Q = kof_cdi_GFP::make_from_ram(*context.files, L"kxf_Qstart.sf", q);
    return c;
}

// The range [a, b) in RAM when it fits: false when it may still be split.
bool range_end(const kx_BSS_P2B3_Type0& series, kxr_Computation& computation, kof_cdi_GFP& P, kof_cdi_GFP& Q,
               kof_cdi_GFP& R, km_u64 a, km_u64 b) {
    const kxr_SwapContext& context = computation.swap;
    const kxr_RamBlock block(context, series, a, b, 4, "kx_BSS_P2B3_Type0::S_BSR_End(): Insufficient Allocated Spac");
    if (!block.fits) return false;
    kob_cdi_EFPh T(block.number(0), block.words);
    kob_cdi_EFPh q(block.number(1), block.words);
    kob_cdi_EFPh p(block.number(2), block.words);
    kob_cdi_EFPh work(block.number(3), block.words);
    kxr_sum_block(
        computation,
        [&] {
            return series.B_BSR(context.tables, block.base, block.scratch_bytes, T, q, p, work, a, b, block.words, 1,
                                context.threads, context.status);
        },
        [&] { kx_BSR_check3(&computation.event_log, a, b, T, q, p); });
    // The letters change on the way out: T becomes P, q becomes Q and p becomes R, the order in
    // which range_S and both merges take them.
    P = kof_cdi_GFP::make_from_efph(*context.files, nullptr, T);
    Q = kof_cdi_GFP::make_from_efph(*context.files, nullptr, q);
    R = kof_cdi_GFP::make_from_efph(*context.files, nullptr, p);
    return true;
}

// Sums [a, b) into (P, Q, R) in three moves: left half, right half, merge. Step 1 of the frame
// keeps the finished left half and step 2 keeps both; runs(1) and runs(2) guard the work that
// leads up to each commit, so a resumed run goes on after the last committed step. P, Q and R
// receive each half in turn and then the merged range.
void range_S(const kx_BSS_P2B3_Type0& series, kxr_Computation& computation, kof_cdi_GFP& P, kof_cdi_GFP& Q,
             kof_cdi_GFP& R, std::int32_t depth, km_u64 a, km_u64 b) {
    // A range that fits in RAM is summed before a frame is opened, so the leaves of the recursion
    // have no step of their own here.
    if (range_end(series, computation, P, Q, R, a, b)) return;
    // The split is not saved with the frame. A resumed run works it out again, and it has to come
    // out the same, since the stored left half covers exactly [a, m).
    const km_u64 m = series.find_split(a, b);
    const std::int32_t level = depth + 1;
    kxr_DriverFrame frame(*computation.saved, range_frame);
    kof_cdi_GFP* left[3] = {};
    if (frame.runs(1)) {
        StatusLabels labels(computation.status);
        labels.push("0", 'G', kxr_stage_label_mode);
        range_S(series, computation, P, Q, R, level, a, m);
    }
    if (frame.runs(2)) {
        frame->set_step(1);
        // The right half is summed into the same P, Q and R, so the left results must be handed to
        // the frame first.
        left[0] = kxr_keep_number(computation, frame, 1, L"P0", level, P);
        left[1] = kxr_keep_number(computation, frame, 1, L"Q0", level, Q);
        left[2] = kxr_keep_number(computation, frame, 1, L"R0", level, R);
        computation.commit_step(*frame.frame);
        StatusLabels labels(computation.status);
        labels.push("1", 'G', kxr_stage_label_mode);
        range_S(series, computation, P, Q, R, level, m, b);
    }
    frame->set_step(2);
    // The merge needs all six numbers, so step 2 registers the left three again ahead of the right
    // three. process_GFP_loading is given no name, so the order of the loads has to be the order
    // of the saves.
    for (kof_cdi_GFP*& number : left) {
        number = frame.replays(2) ? frame->process_GFP_loading(*computation.swap.files)
                                  : frame->process_GFP_running(number);
    }
    kof_cdi_GFP* P1 = kxr_keep_number(computation, frame, 2, L"P1", level, P);
    kof_cdi_GFP* Q1 = kxr_keep_number(computation, frame, 2, L"Q1", level, Q);
    kof_cdi_GFP* R1 = kxr_keep_number(computation, frame, 2, L"R1", level, R);
    computation.commit_step(*frame.frame);
    // Each range counts its own first term as positive. In an alternating series the right half
    // must therefore change sign when the left half has an odd number of terms: a = 3 and m = 6
    // make 3 terms and it is subtracted, m = 7 makes 4 and it is added.
    const bool subtract = series.alternating != 0 && (m - a) % 2 == 1;
    kxm_series_merge_S_a(&series, computation.swap, P, Q, R, *left[0], *left[1], *left[2], *P1, *Q1, *R1,
                         subtract);
}

// The whole series into the tail (P, Q), tail first.
}  // namespace

// Starts from the trailing rows that tail_start sums in RAM and walks down row by row: range_S
// sums a row, and the merge puts it in front of the running tail. Each row has two commits, step 1
// with the tail alone and step 2 with the row's sum and the tail, and a resumed run enters the
// loop at whichever was reached.
void kxr_P2B3_tail_S(const kx_BSS_P2B3_Type0& series, kxr_Computation& computation, const kx_BSS_Table& table,
            kof_cdi_GFP& P, kof_cdi_GFP& Q) {
    constexpr km_u64 stop = 0;
    kxr_DriverFrame frame(*computation.saved, tail_frame);
    km_u64 c = 0;
    if (frame.runs(1)) {
        c = tail_start(series, computation, table, stop, P, Q);
        // The rows taken in RAM already reach down to row 0, so (P, Q) is the whole sum. Otherwise
        // c moves to the row just below the tail.
        if (c <= stop) return;
        c--;
    }
    for (bool resumed = true;; resumed = false) {
        kof_cdi_GFP* P1 = nullptr;
        kof_cdi_GFP* Q1 = nullptr;
        kof_cdi_GFP R;
        if (!(resumed && frame.replays(2))) {
            frame->set_step(1);
            if (resumed && frame.replays(1)) {
                // The saved row number indexes table.rows further down, hence the bounds 0 and
                // rows - 1. The loads follow the order of the saves in the other branch.
                c = static_cast<km_u64>(frame->load_int_in(0, static_cast<std::int64_t>(table.rows.size()) - 1));
                P1 = frame->process_GFP_loading(*computation.swap.files);
                Q1 = frame->process_GFP_loading(*computation.swap.files);
            } else {
                frame->save_int(L"PSR:", static_cast<std::int64_t>(c));
                P1 = frame->process_GFP_adopt(L"P1", static_cast<std::int64_t>(c), P);
                Q1 = frame->process_GFP_adopt(L"Q1", static_cast<std::int64_t>(c), Q);
            }
            computation.commit_step(*frame.frame);
            const kx_BSS_Chunk& row = table.rows[c];
            computation.event_log.log_progress("Series: ", c, table.terms - row.end, table.terms);
            range_S(series, computation, P, Q, R, 0, row.first, row.end);
        }
        frame->set_step(2);
        kof_cdi_GFP* block[3] = {};
        if (resumed && frame.replays(2)) {
            c = static_cast<km_u64>(frame->load_int_in(0, static_cast<std::int64_t>(table.rows.size()) - 1));
            for (kof_cdi_GFP*& number : block) number = frame->process_GFP_loading(*computation.swap.files);
            P1 = frame->process_GFP_loading(*computation.swap.files);
            Q1 = frame->process_GFP_loading(*computation.swap.files);
        } else {
            frame->save_int(L"PSR:", static_cast<std::int64_t>(c));
            block[0] = frame->process_GFP_adopt(L"P0", static_cast<std::int64_t>(c), P);
            block[1] = frame->process_GFP_adopt(L"Q0", static_cast<std::int64_t>(c), Q);
            block[2] = frame->process_GFP_adopt(L"R0", static_cast<std::int64_t>(c), R);
            P1 = frame->process_GFP_running(P1);
            Q1 = frame->process_GFP_running(Q1);
        }
        computation.commit_step(*frame.frame);
        const kx_BSS_Chunk& row = table.rows[c];
        // The same parity rule as in range_S, read from the lowest bits: for a row of [600, 801),
        // 600 ^ 801 is odd, the row has 201 terms and the tail is subtracted.
        const bool subtract = series.alternating != 0 && ((row.first ^ row.end) & 1) != 0;
        // No R comes out of this merge. The third number of a range is needed only to join
        // something that follows it, and nothing follows the tail.
        kxm_series_merge_S_b(&series, computation.swap, P, Q, *block[0], *block[1], *block[2], *P1, *Q1, subtract,
                             static_cast<km_pL>(row.precision));
        // The test has to come before the decrement: c is unsigned, and going below 0 would wrap
        // to a huge row number.
        if (c <= stop) return;
        c--;
    }
}


void kxr_P2B3_sum_S(const kx_BSS_P2B3_Type0& series, kxr_Computation& computation, kof_cdi_GFP& P,
                    kof_cdi_GFP& Q) {
    StatusLabels labels(computation.status);
    kxr_swap_stage(computation, labels, "Summing Series...  ", "Summing Series", "Summing: ");
    kx_BSS_Table table;
    // The table is not saved. A resumed sum builds it again, and a saved row number means the same
    // row only if the table comes out equal.
    table.build(series, static_cast<km_pL>(computation.p), 1.0);
    kmb_CON_print_u64_commas(table.terms, 0);
    kmb_CON_print(" terms\n");
    kxr_P2B3_tail_S(series, computation, table, P, Q);
    kxr_EventLog::log(&computation.event_log, "Finishing Series");
}

// The one step of this frame lies between the sum and the division. The finished numerator and
// denominator are committed there, so a run interrupted while dividing need not sum the series
// again. For an alternating series P has changed sign before the addition, which is how an
// addition yields 12463 Q - T.
kof_cdi_GFP kxr_P2B3_evaluate_S(const kx_BSS_P2B3_Type0& series, kxr_Computation& computation, km_u64 add,
                                km_u64 q_multiplier, std::int64_t result_multiplier) {
    const kxr_SwapContext& context = computation.swap;
    const auto p = static_cast<km_pL>(computation.p);
    kxr_DriverFrame frame(*computation.saved, L"kx_BSS_P2B3_Type0::S_Evaluate()");
    kof_cdi_GFP P;
    kof_cdi_GFP Q;
    if (frame.runs(1)) {
        kxr_P2B3_sum_S(series, computation, P, Q);
        // The sum counts term 1 positive; the formulas of the alternating
        // series subtract it from term 0.
        if (series.alternating != 0 && !P.is_zero()) P.negate();
        if (add == 1) {
            P = kof_cdi_GFP::add(P, context, L"kxr_QP.sf", Q, p);
        } else if (add != 0) {
            const kof_cdi_GFP Qn = kof_cdi_GFP::set_mul_word(Q, context, L"kxr_Qn.sf", add);
            P = kof_cdi_GFP::add(Qn, context, L"kxr_QP.sf", P, p);
        }
        // Q may be scaled only after the addition, which needs it plain: scaling first would turn
        // (19 Q - T) / (18 Q) into (342 Q - T) / (18 Q).
        if (q_multiplier != 1) Q = kof_cdi_GFP::set_mul_word(Q, context, L"kxr_Qd.sf", q_multiplier);
        kmb_StatusLine::print_time(computation.status, 'T');
    }
    frame->set_step(1);
    const kof_cdi_GFP* saved_P = kxr_keep_number(computation, frame, 1, L"SeriesP", 0, P);
    const kof_cdi_GFP* saved_Q = kxr_keep_number(computation, frame, 1, L"SeriesQ", 0, Q);
    computation.commit_step(*frame.frame);
    StatusLabels labels(computation.status);
    kxr_swap_stage(computation, labels, "Division...\n", "Division", "Iterating: ");
    kof_cdi_GFP result = kxm_div_t9_S(context, L"kxr_Series.sf", *saved_P, *saved_Q, p);
    kmb_StatusLine::print_time(computation.status, 'T');
    if (result_multiplier != 1) result.mul_sword(result_multiplier, context);
    return result;
}

namespace {

constexpr const wchar_t* series_driver = L"kxf_Constant_SS_P2B3_Type0()";

// A constant that is one evaluated series.
void kxf_Constant_SS_P2B3_Type0(kxr_Computation& computation, const kx_BSS_P2B3_Type0& series, km_u64 add,
                                km_u64 q_multiplier, const char* lap, const wchar_t* frame_name,
                                const wchar_t* saved_name) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    kxr_DriverFrame frame(*computation.saved, frame_name);
    kof_cdi_GFP result;
    if (frame.runs(1)) {
        result = kxr_P2B3_evaluate_S(series, computation, add, q_multiplier, 1);
        computation.stopwatch.stop();
        kmb_TIM_print_lap(lap, start);
        kmb_CON_print("\n");
    }
    kxr_finish_swap_run(computation, frame, 1, saved_name, result);
}

}  // namespace

// The fraction alone is already close: 12463 / 10368 = 1.202064 against Zeta(3) = 1.202057, and T
// supplies the small rest. An algorithm number other than 0 and 1 returns without computing
// anything.
void kxr_Constant_Zeta3::run_S(std::int32_t algorithm, kxr_Computation& computation) {
    // AZ2: (12463 Q - T) / (10368 Q); AZ1: (77 Q - T) / (64 Q).
    if (algorithm == 0) {
        kxf_Constant_SS_P2B3_Type0(computation, kxr_series_zeta3_az2(), 12463, 10368, "Zeta(3)", series_driver, L"Series");
    } else if (algorithm == 1) {
        kxf_Constant_SS_P2B3_Type0(computation, kxr_series_zeta3_az1(), 77, 64, "Zeta(3)", series_driver, L"Series");
    }
}

// ArcCoth(n) = (1 / n) (1 + 1 / (3 n^2) + 1 / (5 n^4) + ...), so the leading 1 comes in as add and
// the 1 / n as the multiplier of Q. For n = 2, P / Q is about 0.0986 and the result 1.0986 / 2 =
// 0.5493. The algorithm number is ignored.
void kxr_Constant_ArcCoth::run_S(std::int32_t, kxr_Computation& computation) {
    kxf_Constant_SS_P2B3_Type0(computation, kxr_series_arccoth(computation.param), 1, computation.param, "ArcCoth",
                               L"kxf_ArcCoth_S()", L"ArcCoth");
}

void kxr_Constant_Catalan::run_S(std::int32_t algorithm, kxr_Computation& computation) {
    // Lupas: (19 Q - T) / (18 Q). Huvent's series has no swap-mode sum in
    // this build.
    if (algorithm == 0) {
        kxf_Constant_SS_P2B3_Type0(computation, kxr_series_catalan_lupas(), 19, 18, "Catalan", series_driver,
                                   L"Series");
    } else if (algorithm == 1) {
        kmb_ERR_fatal("Swap mode is not available in this build yet.");
    }
}
