#include "kalvex/constants/runs/division_run.h"

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/bignum/newton.h"
#include "kalvex/constants/computation.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/status_line.h"

namespace {

// Largest product of a division step: the quotient's correction at p + 9 words.
constexpr km_pL product_extra = 9;
// Below this precision the division runs at the small level, whose scratch is
// 2p + 9 words.
constexpr km_pL small_precision = 9;
constexpr km_u64 alignment = 16;

km_pL scratch_words(km_pL p) {
    // 1/b, the first quotient and the remainder: 3h + 10 words at the big
    // level, written as p + 2 ceil(p / 2) + 10.
    return p <= small_precision ? 2 * p + 9 : p + 2 * ((p + 1) / 2) + 10;
}

void run(kxr_Computation& computation, kob_cdi_GFP& q, const kob_cdi_GFP& a, const kob_cdi_GFP& b, km_pL p,
         kmb_StatusLine* status) {
    kmb_CON_print("Division...\n");
    kxr_EventLog::log(&computation.event_log, "Division");
    kmb_StatusLine::restart(status);
    StatusLabels labels(status);
    labels.push("Iterating: ", 'W', kmb_StatusLine::draw_throttled);

    const km_u64 W_bytes = km_MULv3::memory_c64(p + product_extra, computation.threads);
    void* W = W_bytes == 0 ? nullptr : kmb_ALC_alloc(computation.heap, W_bytes, alignment);
    const km_pL PL = scratch_words(p);
    auto* scratch = static_cast<km_u64*>(kmb_ALC_alloc(computation.heap, 8 * PL, alignment));
    const int code =
        kxm_div_t9_B(computation.tables, W, q, a, b, p, scratch, PL, computation.threads, status);
    if (code != 0) {
        kmb_ERR_fatal("Computation Failed");
    }
    kmb_ALC_free(scratch);
    kmb_ALC_free_if(W);
    kmb_StatusLine::print_time(status, 'T');
}

}  // namespace

kob_cdi_GFP& kxm_division_run(kob_cdi_GFP& q, kxr_Computation& computation, const kob_cdi_GFP& a,
                              const kob_cdi_GFP& b, km_pL p, kmb_StatusLine* status) {
    auto* buffer = static_cast<km_u64*>(kmb_ALC_alloc(computation.heap, 8 * (p + 3), alignment));
    q = kob_cdi_GFP(buffer, p + 3);
    run(computation, q, a, b, p, status);
    return q;
}

void kxm_division_run_timed(kxr_Computation& computation, kob_cdi_GFP& q, const kob_cdi_GFP& a,
                            const kob_cdi_GFP& b, km_pL p, kmb_StatusLine* status) {
    run(computation, q, a, b, p, status);
}
