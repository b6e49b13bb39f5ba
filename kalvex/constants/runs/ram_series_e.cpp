// e in RAM: the series of 1/k! summed by binary splitting, then one division.
#include "kalvex/constants/runs/ram_drivers.h"

#include "kalvex/constants/runs/ram_stages.h"

using namespace kxr_ram_stages;

void kxf_E_Taylor_B(kxr_Computation& computation, bool exp_minus_one) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    const km_pL w = computation.p;
    const Series_E_Taylor series = kxr_series_e(exp_minus_one);
    kob_cdi_EFPh T(nullptr, km_pL{0});
    kob_cdi_EFPh Q(nullptr, km_pL{0});
    {
        StatusLabels labels(computation.status);
        begin_phase(computation, labels, "Summing Series...  ", "Summing: ");
        kxr_EventLog::log(&computation.event_log, "Summing Series");
        const km_u64 N = series.get_terms(w);
        print_terms(N);
        const kx_BSS_RecursionMemory m = series.recursion_memory(w, 1, computation.threads);
        T = kob_cdi_EFPh(take_words(computation, m.words), m.words);
        Q = kob_cdi_EFPh(take_words(computation, m.words), m.words);
        kob_cdi_EFPh third(take_words(computation, m.words), m.words);
        void* scratch = take_bytes(computation, m.scratch_bytes);
        // Terms 2 to N; the driver's 1 + 1 (or 1 - 1) stands for terms 0 and 1.
        check(series.B_BSR(computation.tables, scratch, m.scratch_bytes, T, Q, third, 1, N, m.words, 1,
                           computation.threads, computation.status));
        kx_BSR_check2(&computation.event_log, 1, N, T, Q, computation.threads);
        release(scratch);
        release(third.B);
        end_phase(computation);
    }
    kob_cdi_GFP result(nullptr, km_pL{0});
    if (exp_minus_one) {
        kxm_division_run(result, computation, kob_cdi_GFP(Q), kob_cdi_GFP(T), w, computation.status);
    } else {
        kxm_division_run(result, computation, kob_cdi_GFP(T), kob_cdi_GFP(Q), w, computation.status);
        // T/Q = e - 2 lies in (1/2, 1): its top word is the first below the
        // point, and the integer word 2 goes right above it.
        result.T[result.L] = 2;
        ++result.L;
    }
    release(T.B);
    release(Q.B);
    // First fit put the quotient above T and Q, where the summation's third
    // number had been. The output's radix conversion takes one block nearly
    // the size of the working memory, which the estimate counts right beside
    // the result: with the quotient left there, the block would not fit in
    // the holes of T and Q below it and would overrun the reservation by
    // their size. Their holes (m.words > w + 3 words each) take it instead.
    move_down(computation, result);
    finish_run(computation, "e", start, result);
}

void kxr_Constant_E::run_B(std::int32_t algorithm, kxr_Computation& computation) {
    if (!offers(algorithm)) {
        unknown_algorithm();
    }
    kxf_E_Taylor_B(computation, algorithm == 1);
}
