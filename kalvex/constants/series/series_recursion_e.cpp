#include "kalvex/constants/series/series_recursion.h"

#include "kalvex/constants/series/series_recursion_parts.h"

using namespace kx_BSR_parts;

// ==== P = 1 family (e) ===========================================================

int Series_E_Taylor::BSR(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
                         kob_cdi_EFPh& Q, kob_cdi_EFPh& temp, km_u64 a, km_u64 b, km_u64 capacity, km_u64 tasks,
                         km_u64 threads) const {
    return forks(a, b, tasks) ? BSR_parallel(tables, scratch, scratch_bytes, T, Q, temp, a, b, capacity, tasks, threads)
                              : BSR_serial(tables, scratch, scratch_bytes, T, Q, temp, a, b);
}

int Series_E_Taylor::BSR_serial(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
                                kob_cdi_EFPh& Q, kob_cdi_EFPh& temp, km_u64 a, km_u64 b) const {
    if (b - a <= kx_BSR_exp_leaf_terms) {
        kob_cdi_Int iT(T.B, T.AL);
        kob_cdi_Int iQ(Q.B, Q.AL);
        if (alternating) {
            int_split_expm1(iT, iQ, a, b);
        } else {
            int_split_exp1(iT, iQ, a, b);
        }
        take_int(T, iT);
        take_int(Q, iQ);
        return 0;
    }
    const km_u64 m = serial_split(*this, a, b);
    int status = BSR_serial(tables, scratch, scratch_bytes, T, Q, temp, a, m);
    if (status != 0) return status;
    // The right half's T goes to the temp; its Q, and its own temp in T's
    // buffer, behind the longer of the left's numbers.
    const km_u64 w = even_up(std::max(used_words(T), used_words(Q)));
    require(w <= T.AL && w <= Q.AL);
    kob_cdi_EFPh T_R = efp_view(temp.B, 0, temp.AL);
    kob_cdi_EFPh Q_R = efp_view(Q.B, w, Q.AL - w);
    kob_cdi_EFPh temp_R = efp_view(T.B, w, T.AL - w);
    status = BSR_serial(tables, scratch, scratch_bytes, T_R, Q_R, temp_R, m, b);
    if (status != 0) return status;
    status = BSR_merge(tables, scratch, scratch_bytes, T, Q, T, Q, T_R, Q_R, sign_rule(*this, a, m), 1);
    after_merge(a, b, &T, &Q, nullptr, nullptr);
    return status;
}

void Series_E_Taylor::BSR_task(kmb_Thread& thread) { run_forked_half(thread); }

int Series_E_Taylor::BSR_parallel(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes,
                                  kob_cdi_EFPh& T, kob_cdi_EFPh& Q, kob_cdi_EFPh& temp, km_u64 a, km_u64 b,
                                  km_u64 capacity, km_u64 tasks, km_u64 threads) const {
    return two_number_parallel(
        *this, tables, scratch, scratch_bytes, T, Q, temp, a, b, capacity, tasks, threads,
        [&](km_u64 h) {
            // Placed so the merge can write Q over the children's temporaries
            // and T over the left's numbers: left T and Q in T's buffer, right
            // T and Q in the temp's, the two temps in Q's.
            const TwoNumberViews left{efp_view(T.B, 0, h), efp_view(T.B, h, h), efp_view(Q.B, 0, h)};
            const TwoNumberViews right{efp_view(temp.B, 0, h), efp_view(temp.B, h, h), efp_view(Q.B, h, h)};
            return std::array<TwoNumberViews, 2>{left, right};
        },
        [&](const TwoNumberViews& left, const TwoNumberViews& right, bool subtract, km_u64 merge_threads) {
            return BSR_merge(tables, scratch, scratch_bytes, T, Q, left.T, left.Q, right.T, right.Q, subtract,
                             merge_threads);
        });
}

int Series_E_Taylor::BSR_merge(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
                               kob_cdi_EFPh& Q, const kob_cdi_EFPh& T_L, const kob_cdi_EFPh& Q_L,
                               const kob_cdi_EFPh& T_R, const kob_cdi_EFPh& Q_R, bool subtract, km_u64 threads) {
    const kob_cdi_EFPh tl = T_L, ql = Q_L, tr = T_R, qr = Q_R;
    // Q first: in the parallel layout Q_L lies in T's buffer, which T's
    // product then overwrites.
    one_plan_products(tables, scratch, scratch_bytes, qr, {&Q, &ql, false, 0}, {&T, &tl, true, 0}, threads);
    Q.strip_low_zeros();
    add_or_subtract(T, tr, subtract, scratch, scratch_bytes);
    return 0;
}
