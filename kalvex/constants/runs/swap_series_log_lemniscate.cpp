// Log(n) and the lemniscate constant in swap mode: sums of a few evaluated
// three-number series, added one term at a time with a checkpoint after each
// term, so a resumed run redoes at most the term it was summing.
#include <cinttypes>
#include <cstdio>
#include <memory>

#include "kalvex/checkpoint/checkpoint.h"
#include "kalvex/constants/computation.h"
#include "kalvex/constants/constant.h"
#include "kalvex/constants/runs/swap_stages.h"
#include "kalvex/constants/series/constant_series.h"
#include "kalvex/constants/series/series_recursion.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/stopwatch.h"

namespace {

// "18 ArcCoth( 26 )": logged, and printed with ":" and a newline.
void announce_term(kxr_Computation& computation, km_u64 argument, std::int64_t coefficient) {
    char text[96];
    // The longest text is 52 characters, two numbers of up to 20 each and 12 fixed ones, so 96
    // leaves ample room for the terminating null.
    std::snprintf(text, sizeof text, "%" PRId64 " ArcCoth( %" PRIu64 " )", coefficient, argument);
    kxr_EventLog::log(&computation.event_log, text);
    kmb_CON_print(text);
    kmb_CON_print(":\n");
}

// Stage 1 evaluates pair 0, then stage 2 adds the later pairs one at a time through
// kxf_ArcCoth_term_S. An empty formula stops at once, before pair 0 is read. Each pair holds the
// argument as key and the signed coefficient as value.
void kxf_Log_Machin_S(kxr_Computation& computation, const kxr_LogTermList& formula) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    if (formula.count == 0) kmb_ERR_fatal("Computation Failed");
    kxr_DriverFrame frame(*computation.saved, L"kxf_Log_Machin_S()");
    kof_cdi_GFP sum;
    std::int64_t i = 1;
    if (frame.runs(1)) {
        const km_u64 x0 = formula.pairs[0].key;
        const std::int64_t c0 = formula.pairs[0].value;
        announce_term(computation, x0, c0);
        // With add 1 and multiplier x0 the evaluation gives c0 (P + Q) / (x0 Q), so "18 ArcCoth(
        // 26 )" starts from 18 / 26 and P supplies the later terms of the series.
        sum = kxr_P2B3_evaluate_S(kxr_series_arccoth(x0), computation, 1, x0, c0);
    }
    if (frame.runs(2)) {
        // The first pass is entered whatever i is, because on a resumed run the true i is still in
        // the checkpoint. Later passes depend on i alone.
        for (bool resumed = true; i < formula.count || resumed; resumed = false) {
            frame->set_step(1);
            const kof_cdi_GFP* saved = nullptr;
            if (resumed && frame.replays(1)) {
                // The index is loaded before the number, the order in which the other branch saves
                // them. The bounds keep i a valid index into formula.pairs.
                i = frame->load_int_in(1, formula.count - 1);
                saved = frame->process_GFP_loading(*computation.swap.files);
            } else {
                // Needed for the forced first pass: a formula of one pair arrives with i = 1 and
                // count = 1, and leaves here with sum still holding the result.
                if (i >= formula.count) break;
                frame->save_int(L"Term:", i);
                saved = frame->process_GFP_adopt(L"T", 0, sum);
            }
            // The committed pair is the index i and the total of all terms before i. Committing
            // before the evaluation is what lets a restart repeat term i without adding it twice.
            computation.commit_step(*frame.frame);
            // The accumulator is read through saved, not from sum, which is empty when this pass
            // was resumed from the checkpoint.
            sum = kxf_ArcCoth_term_S(computation, *saved, formula.pairs[i].key, formula.pairs[i].value);
            i++;
        }
        kmb_TIM_print_lap("Log", start);
        kmb_CON_print("\n");
    }
    kxr_finish_swap_run(computation, frame, 2, L"Log", sum);
}

// Computes 8 times the first arc value plus or minus 4 times the second. The first is kept in the
// checkpoint as T0 before the second is begun.
void kxf_Lemniscate_S(kxr_Computation& computation, const Series_ArcSinlemn& first, const Series_ArcSinlemn& second,
                      bool subtract) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    kxr_DriverFrame frame(*computation.saved, L"kxf_Lemniscate()");
    kof_cdi_GFP T0;
    if (frame.runs(1)) {
        computation.event_log.log_term8(first.x_num, first.x_den);
        // The numerator goes into the result multiplier along with the 8, and the denominator into
        // the factor of Q, giving 8 x_num (P + Q) / (x_den Q).
        T0 = kxr_P2B3_evaluate_S(first, computation, 1, first.x_den, static_cast<std::int64_t>(8 * first.x_num));
        kmb_CON_print("\n");
    }
    kof_cdi_GFP result;
    if (frame.runs(2)) {
        frame->set_step(1);
        // T0 is empty when stage 1 was skipped on a resumed run, so from here on the value is used
        // only through the returned pointer.
        const kof_cdi_GFP* saved = kxr_keep_number(computation, frame, 1, L"T0", 0, T0);
        computation.commit_step(*frame.frame);
        computation.event_log.log_term4(second.x_num, second.x_den, subtract);
        const kof_cdi_GFP U =
            kxr_P2B3_evaluate_S(second, computation, 1, second.x_den, static_cast<std::int64_t>(4 * second.x_num));
        StatusLabels labels(computation.status);
        labels.push("Adding: ", 'W', kxr_stage_label_mode);
        const auto p = static_cast<km_pL>(computation.p);
        // Order matters when subtracting: the result is T0 - U, the first series minus the second.
        result = subtract ? kof_cdi_GFP::sub(*saved, computation.swap, nullptr, U, p)
                          : kof_cdi_GFP::add(*saved, computation.swap, nullptr, U, p);
        labels.release();
        kmb_StatusLine::clear(computation.status);
        computation.stopwatch.stop();
        kmb_TIM_print_lap(computation.name_short.c_str(), start);
        kmb_CON_print("\n");
    }
    kxr_finish_swap_run(computation, frame, 2, L"Lemniscate", result);
}

}  // namespace

// Returns accumulator + coefficient * ArcCoth(argument) and leaves the accumulator as it was,
// since it is the caller's checkpointed number. A negative coefficient is applied inside the
// evaluation, so the step below is an addition for either sign.
kof_cdi_GFP kxf_ArcCoth_term_S(kxr_Computation& computation, const kof_cdi_GFP& accumulator, km_u64 argument,
                               std::int64_t coefficient) {
    kmb_CON_print("\n");
    announce_term(computation, argument, coefficient);
    const kof_cdi_GFP term = kxr_P2B3_evaluate_S(kxr_series_arccoth(argument), computation, 1, argument, coefficient);
    StatusLabels labels(computation.status);
    labels.push("Adding: ", 'W', kxr_stage_label_mode);
    kof_cdi_GFP sum = kof_cdi_GFP::add(accumulator, computation.swap, nullptr, term,
                                       static_cast<km_pL>(computation.p));
    labels.release();
    kmb_StatusLine::clear(computation.status);
    return sum;
}

void kxr_Constant_Log::run_S(std::int32_t algorithm, kxr_Computation& computation) {
    if (offers(algorithm)) kxf_Log_Machin_S(computation, formula(algorithm));
}

void kxr_Constant_Lemniscate::run_S(std::int32_t algorithm, kxr_Computation& computation) {
    // An algorithm that is not offered returns before a series is built, leaving the computation
    // untouched.
    if (!offers(algorithm)) return;
    const auto first = std::make_unique<Series_ArcSinlemn>(kxr_series_lemniscate(algorithm, 0));
    const auto second = std::make_unique<Series_ArcSinlemn>(kxr_series_lemniscate(algorithm, 1));
    kxf_Lemniscate_S(computation, *first, *second, kxr_lemniscate_subtracts(algorithm));
}
