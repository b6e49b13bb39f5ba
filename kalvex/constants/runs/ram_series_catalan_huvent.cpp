// Catalan's constant by Huvent's series in RAM: the two-number series summed
// by a chunk walk, then (469137217 Q + 1334025 T) / (512265600 Q).
#include "kalvex/constants/runs/ram_drivers.h"

#include "kalvex/constants/runs/ram_stages.h"

using namespace kxr_ram_stages;

// Folds the series' closing formula into one division: numerator and denominator are both built
// from the sums T and Q, with the walk's chunk numbers as workspace, and then divided at w words.
// Both sums outlive the walk's block and are released by hand once the quotient exists.
void kxf_Catalan_Huvent_B(kxr_Computation& computation) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    const km_pL w = computation.p;
    // (469137217 Q + 1334025 T) / (512265600 Q).
    constexpr km_u64 t_multiplier = 1334025;
    // 469137217 / 512265600 is about 0.91581, so the series supplies only the last 0.00016 of
    // 0.91597.
    constexpr km_u64 q_addend = 469137217;
    constexpr km_u64 q_multiplier = 512265600;
    const Series_Catalan_Huvent series = kxr_series_catalan_huvent();
    kob_cdi_GFP T(nullptr, km_pL{0});
    kob_cdi_GFP Q(nullptr, km_pL{0});
    {
        StatusLabels labels(computation.status);
        begin_phase(computation, labels, "Summing Series...  ", "Summing: ");
        kx_BSS_Table table;
        table.build(series, w, 1.0);
        print_terms(table.terms);
        WalkNumbers walk(computation, series.get_memory(table, 0, computation.threads));
        check(series.B_PSR(&computation.event_log, computation.tables, walk.scratch, walk.scratch_bytes, table, 0,
                           walk.T, walk.Q, walk.chunk1, walk.chunk2, computation.threads, computation.status));
        walk.chunk2.set_mul_word(walk.T, t_multiplier);
        // Must come before Q is scaled in place: the numerator needs the unscaled sum.
        walk.chunk1.set_mul_word(walk.Q, q_addend);
        walk.Q.mul_word(q_multiplier);
        // T's old value already sits scaled in chunk2, so its number can take the numerator.
        walk.T.set_add(walk.chunk1, walk.chunk2, w);
        walk.release_work();
        end_phase(computation);
        T = walk.T;
        Q = walk.Q;
    }
    kob_cdi_GFP result(nullptr, km_pL{0});
    kxm_division_run(result, computation, T, Q, w, computation.status);
    release(Q.B);
    release(T.B);
    finish_run(computation, "Catalan", start, result);
}
