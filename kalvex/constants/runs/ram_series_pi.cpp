// Pi in RAM: the series summed by a chunk walk, then a division, an inverse
// square root and a final product.
#include "kalvex/constants/runs/ram_drivers.h"

#include "kalvex/constants/runs/ram_stages.h"

using namespace kxr_ram_stages;

void kxf_Pi_B(kxr_Computation& computation, const kx_BSS_P2B3_Type0& series, bool subtract, km_u64 A, km_u64 B,
              km_u64 C) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    const km_pL w = computation.p;
    kob_cdi_GFP T(nullptr, km_pL{0});
    kob_cdi_GFP Q(nullptr, km_pL{0});
    {
        StatusLabels labels(computation.status);
        begin_phase(computation, labels, "Summing Series...  ", "Summing: ");
        kx_BSS_Table table;
        // The reduced-memory flag halves the first row's reach.
        table.build(series, w, computation.param != 0 ? 0.5 : 1.0);
        print_terms(table.terms);
        WalkNumbers walk(computation, series.get_memory(table, 0, computation.threads));
        check(series.B_PSR(&computation.event_log, computation.tables, walk.scratch, walk.scratch_bytes, table, 0,
                           walk.T, walk.Q, walk.chunk1, walk.chunk2, computation.threads, computation.status));
        kxr_EventLog::log(&computation.event_log, "Finishing Series");
        // Passes over the whole numbers: at 2^23 digits they took 2.6 ms on
        // one thread while the other cores waited, 0.9 ms on 8 threads.
        const km_u64 threads = computation.threads;
        walk.chunk1.set_mul_word(walk.Q, A, threads);
        walk.Q.mul_word(B, threads);
        if (subtract) {
            walk.chunk2.set_sub(walk.chunk1, walk.T, w, threads);
        } else {
            walk.chunk2.set_add(walk.chunk1, walk.T, w, threads);
        }
        walk.T.set_truncated(walk.chunk2, w, threads);
        walk.release_work();
        end_phase(computation);
        T = walk.T;
        Q = walk.Q;
    }
    kob_cdi_GFP result(nullptr, km_pL{0});
    kxm_division_run(result, computation, Q, T, w, computation.status);
    release(Q.B);
    release(T.B);

    kob_cdi_GFP r = invsqrt_step(computation, C);
    {
        StatusLabels labels(computation.status);
        begin_phase(computation, labels, "Final Multiply...\n", "Mutiplying: ");
        kxr_EventLog::log(&computation.event_log, "Final Multiply");
        // Planned for the whole product of the two operands, and the memory
        // taken for that same length.
        const km_pL length = r.L + result.L + product_plan_extra;
        void* memory = take_bytes(computation, km_MULv3::memory_c64(length, computation.threads));
        const ProductPlan plan(computation, length, memory);
        kob_Transform tr{};
        kob_Transform tq{};
        kob_cdi_GFP::make_transforms(tr, r, plan.first, w, tq, result, plan.second, w, plan.scratch, plan.params(),
                                     length, computation.threads);
        result.set_inverse_fmul_p(plan.scratch, tr, tq, w);
        release(memory);
        release(r.B);
        end_phase(computation);
    }
    finish_run(computation, "Pi", start, result);
}

void kxr_Constant_Pi::run_B(std::int32_t algorithm, kxr_Computation& computation) {
    // Chudnovsky: Pi = 4270934400 Q / ((13591409 Q - T) sqrt(10005));
    // Ramanujan:  Pi = 9801 Q / ((1103 Q + T) sqrt(8)).
    computation.param = 0;
    if (algorithm == 0) {
        kxf_Pi_B(computation, kxr_series_pi_chudnovsky(), true, 13591409, 4270934400, 10005);
    } else if (algorithm == 1) {
        kxf_Pi_B(computation, kxr_series_pi_ramanujan(), false, 1103, 9801, 8);
    } else {
        unknown_algorithm();
    }
}
