// Log(n) and the lemniscate constant in RAM: sums of a few evaluated
// three-number series.
#include "kalvex/constants/runs/ram_drivers.h"

#include "kalvex/constants/runs/ram_stages.h"

using namespace kxr_ram_stages;

// The first term is summed straight into the result, since there is nothing yet to add it to;
// kxf_ArcCoth_B then adds the other terms one at a time. finish_run prints the number and frees
// its buffer.
void kxf_Log_Machin_B(kxr_Computation& computation, const kxr_LogTermList& formula) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    // The first pair is read without a further test, so an empty list has to end the run here.
    if (formula.count == 0) {
        kmb_ERR_fatal("Computation Failed");
    }
    const km_u64 x0 = formula.pairs[0].key;
    const std::int64_t c0 = formula.pairs[0].value;
    char text[96];
    std::snprintf(text, sizeof text, "%" PRId64 " ArcCoth( %" PRIu64 " )", c0, x0);
    kxr_EventLog::log(&computation.event_log, text);
    kmb_CON_print(text);
    kmb_CON_print(":\n");
    kob_cdi_GFP result(nullptr, km_pL{0});
    // Gives c0 * (T + Q) / (x0 * Q): the added Q is the leading 1 of the series. For 18
    // ArcCoth(26) that is 18 / 26 * (1 + T/Q).
    kxf_Series_B(result, kxr_series_arccoth(x0), computation, 1, x0, c0, computation.status);
    for (std::int64_t j = 1; j < formula.count; ++j) {
        kxf_ArcCoth_B(computation, result, formula.pairs[j].key, formula.pairs[j].value, computation.status);
    }
    finish_run(computation, "Log", start, result);
}

void kxf_Lemniscate_B(kxr_Computation& computation, const Series_ArcSinlemn& first, const Series_ArcSinlemn& second,
                      bool subtract) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    const km_pL w = computation.p;
    computation.event_log.log_term8(first.x_num, first.x_den);
    kob_cdi_GFP S1(nullptr, km_pL{0});
    // The fraction in front is split in two: the denominator multiplies Q before the division, and
    // 8 * x_num multiplies the quotient after it.
    kxf_Series_B(S1, first, computation, 1, first.x_den, static_cast<std::int64_t>(8 * first.x_num),
                 computation.status);
    kmb_CON_print("\n");
    computation.event_log.log_term4(second.x_num, second.x_den, subtract);
    kob_cdi_GFP S2(nullptr, km_pL{0});
    kxf_Series_B(S2, second, computation, 1, second.x_den, static_cast<std::int64_t>(4 * second.x_num),
                 computation.status);
    kob_cdi_GFP sum(take_words(computation, w + 2), w + 2);
    if (subtract) {
        sum.set_sub(S1, S2, w);
    } else {
        sum.set_add(S1, S2, w);
    }
    // S2 is not needed once the sum stands. S1 takes the sum back into its own buffer and is then
    // the one number left for finish_run.
    release(S2.B);
    S1.set_truncated(sum, w);
    release(sum.B);
    finish_run(computation, "Lemniscate", start, S1);
}

void kxr_Constant_Log::run_B(std::int32_t algorithm, kxr_Computation& computation) {
    if (!offers(algorithm)) {
        unknown_algorithm();
    }
    kxf_Log_Machin_B(computation, formula(algorithm));
}

void kxr_Constant_Lemniscate::run_B(std::int32_t algorithm, kxr_Computation& computation) {
    if (!offers(algorithm)) {
        unknown_algorithm();
    }
    // Made on the process heap, not the working heap.
    const auto first = std::make_unique<Series_ArcSinlemn>(kxr_series_lemniscate(algorithm, 0));
    const auto second = std::make_unique<Series_ArcSinlemn>(kxr_series_lemniscate(algorithm, 1));
    kxf_Lemniscate_B(computation, *first, *second, kxr_lemniscate_subtracts(algorithm));
}
