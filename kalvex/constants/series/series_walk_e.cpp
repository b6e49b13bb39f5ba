// The recursion top of e: its RAM run sums every term through this one top,
// with no chunk walk.
#include "kalvex/constants/series/series_chunk_walk.h"

using namespace kx_BSW_parts;

// The left half goes straight into the first halves of T's and Q's buffers
// with the scratch number as its work space; the right half's T goes into the
// scratch number, its Q into the second half of Q's buffer, with the second
// half of T's buffer as its work space.
int Series_E_Taylor::B_BSR(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
                           kob_cdi_EFPh& Q, kob_cdi_EFPh& temp, km_u64 a, km_u64 b, km_u64 capacity,
                           km_u64 serial_levels, km_u64 threads, kmb_StatusLine* status) const {
    StatusLabels labels(status);
    if (b - a > serial_split_above_terms && serial_levels > 0) {
        const km_u64 m = find_split(a, b);
        const km_u64 h = even_down(capacity / 2);
        kob_cdi_EFPh T_L = efp_slot(T.B, 0, h), Q_L = efp_slot(Q.B, 0, h);
        kob_cdi_EFPh work_L = efp_slot(temp.B, 0, h);
        kob_cdi_EFPh T_R = efp_slot(temp.B, 0, h), Q_R = efp_slot(Q.B, h, h);
        kob_cdi_EFPh work_R = efp_slot(T.B, h, h);
        const int halves = run_halves(
            status,
            [&] {
                return B_BSR(tables, scratch, scratch_bytes, T_L, Q_L, work_L, a, m, h, serial_levels - 1, threads,
                             status);
            },
            [&] {
                return B_BSR(tables, scratch, scratch_bytes, T_R, Q_R, work_R, m, b, h, serial_levels - 1, threads,
                             status);
            });
        if (halves != 0) return halves;
        label_merge(labels, T_L.L);
        kob_cdi_EFPh T_full = efp_slot(T.B, 0, T.AL), Q_full = efp_slot(Q.B, 0, Q.AL);
        const int code = BSR_merge(tables, scratch, scratch_bytes, T_full, Q_full, T_L, Q_L, T_R, Q_R,
                                   alternating != 0 && odd_count(a, m), threads);
        T = T_full;
        Q = Q_full;
        return code;
    }
    label_leaf(labels, digits_between(a, b));
    return BSR(tables, scratch, scratch_bytes, T, Q, temp, a, b, capacity, kx_BSR_initial_tasks(threads), threads);
}
