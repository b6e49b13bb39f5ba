// Pi in swap mode: the series summed tail first over swap files (the trailing
// blocks in RAM at once, every earlier block by a checkpointed range
// recursion and merged into the running tail), then a division, an inverse
// square root and a final product checked modulo 2^61 - 1.
#include <string>

#include "kalvex/bignum/series_numbers.h"
#include "kalvex/bignum/swap_kernels.h"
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
#include "kalvex/runtime/base/hash.h"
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
    // The search walks down from the last row and ends at the first one that does not fit, so the
    // rows summed here are always one unbroken run up to the end of the table. That matters
    // because the caller merges the remaining rows in front of this tail one at a time.
    const kxr_SwapContext& context = computation.swap;
    // Bytes the RAM sum needs when it starts at this row. The two chunk buffers hold 2 *
    // chunk_words words each and the two accumulators accumulator_words each, at 8 bytes a word.
    // With 1000 chunk words and 500 accumulator words that is 32000 + 8000 bytes on top of the
    // scratch. A change to the buffers carved out below has to be mirrored here.
    auto need = [&](km_u64 row) {
        const kx_BSS_Memory m = series.get_memory(table, row, context.threads);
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
    // c still equals rows when not even the last row fits, and also when the table has no rows;
    // neither leaves a tail to start from.
    if (c == rows) kmb_ERR_fatal("kx_BSS_P2B3_Type0::S_PSR_Start(): Working memory is too small.");
    const kx_BSS_Memory m = series.get_memory(table, c, context.threads);
    auto* at = reinterpret_cast<unsigned char*>(context.buffer);
    void* scratch = at;
    at += kxr_round16(m.scratch_bytes);
    // Hands out consecutive pieces of the buffer after the scratch area. It does not check the end
    // of the buffer: the sizes rest on what need() accepted for row c.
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
    // T and q lie inside the shared buffer, so the sums are copied to swap files before the
    // function returns and the buffer is put to other use.
    P = kof_cdi_GFP::make_from_ram(*context.files, L"kxf_Pstart.sf", T);
    Q = kof_cdi_GFP::make_from_ram(*context.files, L"kxf_Qstart.sf", q);
    return c;
}

// The range [a, b) in RAM when it fits: false when it may still be split.
bool range_end(const kx_BSS_P2B3_Type0& series, kxr_Computation& computation, kof_cdi_GFP& P, kof_cdi_GFP& Q,
               kof_cdi_GFP& R, km_u64 a, km_u64 b) {
    const kxr_SwapContext& context = computation.swap;
    const kxr_RamBlock block(context, series, a, b, 4, "kx_BSS_P2B3_Type0::S_BSR_End(): Insufficient Allocated Spac");
    // P, Q and R are still untouched here, so the caller can go on to split the same range.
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
    P = kof_cdi_GFP::make_from_efph(*context.files, nullptr, T);
    Q = kof_cdi_GFP::make_from_efph(*context.files, nullptr, q);
    R = kof_cdi_GFP::make_from_efph(*context.files, nullptr, p);
    return true;
}

// Sums [a, b) into P, Q and R by halving until range_end can take a piece in RAM. The left half is
// parked in the frame as step 1 before the right half is summed, and step 2 holds both halves
// before the merge. A piece that fits in RAM returns before a frame is opened, so it has no
// checkpoint of its own.
void range_S(const kx_BSS_P2B3_Type0& series, kxr_Computation& computation, kof_cdi_GFP& P, kof_cdi_GFP& Q,
             kof_cdi_GFP& R, std::int32_t depth, km_u64 a, km_u64 b) {
    if (range_end(series, computation, P, Q, R, a, b)) return;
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
        // The left results must pass to the frame before the second recursive call, because that
        // call writes its own results into the same P, Q and R.
        left[0] = kxr_keep_number(computation, frame, 1, L"P0", level, P);
        left[1] = kxr_keep_number(computation, frame, 1, L"Q0", level, Q);
        left[2] = kxr_keep_number(computation, frame, 1, L"R0", level, R);
        computation.commit_step(*frame.frame);
        StatusLabels labels(computation.status);
        labels.push("1", 'G', kxr_stage_label_mode);
        range_S(series, computation, P, Q, R, level, m, b);
    }
    frame->set_step(2);
    // When step 2 is replayed the left half was not summed in this process and the pointers are
    // null, so the numbers come from the checkpoint. Otherwise the ones already kept for step 1
    // are carried over. Left comes before right in both cases, which keeps the order of the saved
    // numbers fixed.
    for (kof_cdi_GFP*& number : left) {
        number = frame.replays(2) ? frame->process_GFP_loading(*computation.swap.files)
                                  : frame->process_GFP_running(number);
    }
    kof_cdi_GFP* P1 = kxr_keep_number(computation, frame, 2, L"P1", level, P);
    kof_cdi_GFP* Q1 = kxr_keep_number(computation, frame, 2, L"Q1", level, Q);
    kof_cdi_GFP* R1 = kxr_keep_number(computation, frame, 2, L"R1", level, R);
    computation.commit_step(*frame.frame);
    // In an alternating series a half is summed as if its first term were positive. The right half
    // therefore enters with a minus sign when the left half has an odd number of terms: a = 8 and
    // m = 13 give 5 terms, so it is subtracted, while m = 12 gives 4 and it is added.
    const bool subtract = series.alternating != 0 && (m - a) % 2 == 1;
    kxm_series_merge_S_a(&series, computation.swap, P, Q, R, *left[0], *left[1], *left[2], *P1, *Q1, *R1,
                         subtract);
}

// The whole series into the tail (P, Q), tail first.
void tail_S(const kx_BSS_P2B3_Type0& series, kxr_Computation& computation, const kx_BSS_Table& table,
            kof_cdi_GFP& P, kof_cdi_GFP& Q) {
    // Lowest row index to be summed. Both exits compare c with it before decrementing, since c is
    // unsigned and would wrap below zero.
    constexpr km_u64 stop = 0;
    kxr_DriverFrame frame(*computation.saved, tail_frame);
    km_u64 c = 0;
    if (frame.runs(1)) {
        c = tail_start(series, computation, table, stop, P, Q);
        if (c <= stop) return;
        c--;
    }
    // At the top of each pass, rows above c are already in the tail and row c is next. Only the
    // first pass may pick up a checkpoint, so resumed is cleared afterwards; on a fresh run it is
    // true as well, but then the replays() tests fail.
    for (bool resumed = true;; resumed = false) {
        kof_cdi_GFP* P1 = nullptr;
        kof_cdi_GFP* Q1 = nullptr;
        kof_cdi_GFP R;
        if (!(resumed && frame.replays(2))) {
            frame->set_step(1);
            if (resumed && frame.replays(1)) {
                // Values are read back in the order they were saved: first the row, then the
                // tail's P and Q. The row is confined to valid indices because it goes straight
                // into table.rows.
                c = static_cast<km_u64>(frame->load_int_in(0, static_cast<std::int64_t>(table.rows.size()) - 1));
                P1 = frame->process_GFP_loading(*computation.swap.files);
                Q1 = frame->process_GFP_loading(*computation.swap.files);
            } else {
                frame->save_int(L"PSR:", static_cast<std::int64_t>(c));
                // The frame takes over the tail here, which frees P and Q to receive the sum of
                // row c from range_S.
                P1 = frame->process_GFP_adopt(L"P1", static_cast<std::int64_t>(c), P);
                Q1 = frame->process_GFP_adopt(L"Q1", static_cast<std::int64_t>(c), Q);
            }
            computation.commit_step(*frame.frame);
            const kx_BSS_Chunk& row = table.rows[c];
            // Terms from row.end upwards are already in the tail, so they count as done: with 1000
            // terms and row.end at 400, progress starts at 600.
            computation.event_log.log_progress("Series: ", c, table.terms - row.end, table.terms);
            range_S(series, computation, P, Q, R, 0, row.first, row.end);
        }
        // Step 2 holds the finished row together with the old tail, so a restart from here repeats
        // only the merge and not the long summation of the row.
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
        // The lowest bit of first ^ end is the parity of the row's length. For first = 5 and end =
        // 8 the xor is 13, which is odd, matching the 3 terms, so the tail is subtracted.
        const bool subtract = series.alternating != 0 && ((row.first ^ row.end) & 1) != 0;
        kxm_series_merge_S_b(&series, computation.swap, P, Q, *block[0], *block[1], *block[2], *P1, *Q1, subtract,
                             static_cast<km_pL>(row.precision));
        if (c <= stop) return;
        c--;
    }
}

// Residue of the whole number: the hash of its words, scaled by its exponent. Modulo 2^61 - 1 a
// shift by one 64-bit word is a factor of 8. Without this scaling, the residues of two factors
// would not multiply to that of their product when exponents differ.
km_u64 hash_of(const kof_cdi_GFP& x, const kxr_SwapContext& context) {
    const km_u64 words = kof_hash_c64(x.reader, x.T, x.L, 0, context.buffer, context.bytes / word_bytes,
                                      context.status);
    return kmb_HSH_mulmod(words, kmb_HSH_pow2_64(x.exp));
}

// Computes pi as Qd_factor * Q / (Qn_factor * Q ± P) / sqrt(root), where P / Q is the series
// without its leading term. Each stage runs only if the checkpoint does not already cover it, and
// starts by saving the previous stage's results, so a restart loses at most one stage's own work
// plus whatever the nested series frames cannot recover.
void kxf_Pi_S(kxr_Computation& computation, const kx_BSS_P2B3_Type0& series, bool subtract, km_u64 Qn_factor,
              km_u64 Qd_factor, km_u64 root) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    const kxr_SwapContext& context = computation.swap;
    const auto p = static_cast<km_pL>(computation.p);
    kxr_DriverFrame frame(*computation.saved, L"kxf_Pi_S()");
    kof_cdi_GFP QP;
    kof_cdi_GFP Qd;
    if (frame.runs(1)) {
        StatusLabels labels(computation.status);
        kxr_swap_stage(computation, labels, "Summing Series...  ", "Summing Series", "Summing: ");
        kx_BSS_Table table;
        table.build(series, p, 1.0);
        kmb_CON_print_u64_commas(table.terms, 0);
        kmb_CON_print(" terms\n");
        kof_cdi_GFP P;
        kof_cdi_GFP Q;
        tail_S(series, computation, table, P, Q);
        kxr_EventLog::log(&computation.event_log, "Finishing Series");
        kof_cdi_GFP Qn = kof_cdi_GFP::set_mul_word(Q, context, L"kxr_Qn.sf", Qn_factor);
        Qd = kof_cdi_GFP::set_mul_word(Q, context, L"kxr_Qd.sf", Qd_factor);
        QP = subtract ? kof_cdi_GFP::sub(Qn, context, L"kxr_QP.sf", P, p)
                      : kof_cdi_GFP::add(Qn, context, L"kxr_QP.sf", P, p);
        kmb_StatusLine::print_time(computation.status, 'T');
    }
    kof_cdi_GFP quotient;
    kof_cdi_GFP* saved_quotient = nullptr;
    if (frame.runs(2)) {
        frame->set_step(1);
        kof_cdi_GFP* saved_P = kxr_keep_number(computation, frame, 1, L"SeriesP", 0, QP);
        kof_cdi_GFP* saved_Q = kxr_keep_number(computation, frame, 1, L"SeriesQ", 0, Qd);
        computation.commit_step(*frame.frame);
        StatusLabels labels(computation.status);
        kxr_swap_stage(computation, labels, "Division...\n", "Division", "Iterating: ");
        quotient = kxm_div_t9_S(context, L"kxr_Series.sf", *saved_Q, *saved_P, p);
        kmb_StatusLine::print_time(computation.status, 'T');
    }
    kof_cdi_GFP invsqrt;
    if (frame.runs(3)) {
        frame->set_step(2);
        saved_quotient = kxr_keep_number(computation, frame, 2, L"Series", 0, quotient);
        computation.commit_step(*frame.frame);
        StatusLabels labels(computation.status);
        kxr_swap_stage(computation, labels, "InvSqrt...\n", "InvSqrt", "Iterating: ");
        invsqrt = kxm_invsqrt_udw_S(context, L"kxr_invsqrt.sf", root, p);
        kmb_StatusLine::print_time(computation.status, 'T');
    }
    kof_cdi_GFP pi;
    if (frame.runs(4)) {
        frame->set_step(3);
        // If step 3 is replayed, the division and the inverse square root were both skipped and
        // saved_quotient is null, so it is loaded. The quotient precedes the root here in either
        // case.
        saved_quotient = frame.replays(3) ? frame->process_GFP_loading(*context.files)
                                          : frame->process_GFP_running(saved_quotient);
        kof_cdi_GFP* saved_root = kxr_keep_number(computation, frame, 3, L"InvSqrt", 0, invsqrt);
        computation.commit_step(*frame.frame);
        {
            StatusLabels labels(computation.status);
            kxr_swap_stage(computation, labels, "Final Multiply...\n", "Final Multiply", "Mutiplying: ");
            // Whole, so that its residue is the product of the operands'.
            pi = kof_cdi_GFP::set_mul(*saved_quotient, *saved_root, context, L"kxr_Pi.sf", 0);
            kmb_StatusLine::print_time(computation.status, 'T');
        }
        // The clock stops before the verification, so the check is not part of the computation
        // time.
        computation.stopwatch.stop();
        kmb_TIM_print_lap(computation.name_short.c_str(), start);
        kmb_CON_print("\nVerifying Final Multiply...\n");
        kxr_EventLog::log(&computation.event_log, "Verify Final Multiply");
        const km_u64 a = hash_of(*saved_quotient, context);
        const km_u64 b = hash_of(*saved_root, context);
        // A mismatch ends the run before pi reaches kxr_finish_swap_run.
        if (hash_of(pi, context) != kmb_HSH_mulmod(a, b)) kmb_ERR_fatal("Checksum Mismatch. Multiplication Failed.");
        kmb_CON_print("\n");
    }
    kxr_finish_swap_run(computation, frame, 4, L"Pi", pi);
}

}  // namespace

void kxr_Constant_Pi::run_S(std::int32_t algorithm, kxr_Computation& computation) {
    computation.param = 0;
    if (algorithm == 0) {
        // 4270934400 is 426880 * 10005: the extra 10005 turns the formula's sqrt(10005) into an
        // inverse square root. The leading term alone gives 4270934400 / 13591409 = 314.2378, and
        // divided by sqrt(10005) = 100.0250 that is 3.14159. The next term is negative, hence the
        // subtraction.
        kxf_Pi_S(computation, kxr_series_pi_chudnovsky(), true, 13591409, 4270934400, 10005);
    } else if (algorithm == 1) {
        // All terms are positive, so P is added. The leading term gives 9801 / 1103 = 8.88577, and
        // divided by sqrt(8) = 2.82843 that is 3.14159.
        kxf_Pi_S(computation, kxr_series_pi_ramanujan(), false, 1103, 9801, 8);
    }
}
