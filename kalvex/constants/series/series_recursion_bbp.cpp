/*
 * Sums a range [a, b) of a series by binary splitting with two numbers per range, T and Q. A range
 * is halved, each half yields its own pair, and a merge forms T = T_L·Q_R ± Q_L·T_R and Q =
 * Q_L·Q_R. The serial path packs both halves into the same buffers one after the other, while the
 * parallel path gives each half its own part of the buffers.
 */
#include "kalvex/constants/series/series_recursion.h"

#include "kalvex/constants/series/series_recursion_parts.h"

using namespace kx_BSR_parts;

// ==== Two-number family ==========================================================

int kx_BSS_P2B2_BBP::BSR(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
                         kob_cdi_EFPh& Q, kob_cdi_EFPh& temp, km_u64 a, km_u64 b, km_u64 capacity, km_u64 tasks,
                         km_u64 threads) const {
    return forks(a, b, tasks) ? BSR_parallel(tables, scratch, scratch_bytes, T, Q, temp, a, b, capacity, tasks, threads)
                              : BSR_serial(tables, scratch, scratch_bytes, T, Q, temp, a, b);
}

int kx_BSS_P2B2_BBP::BSR_serial(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
                                kob_cdi_EFPh& Q, kob_cdi_EFPh& temp, km_u64 a, km_u64 b) const {
    // The second test keeps a one-term range from being split even when end_threshold is 0 or 1:
    // for [7, 8) the size 1 is not below 1, but it is below 2.
    if (b - a < end_threshold || b - a < 2) {
        T.T = T.B;
        Q.T = Q.B;
        bsr_leaf(T, Q, temp, a, b);
        return 0;
    }
    const km_u64 m = serial_split(*this, a, b);
    int status = BSR_serial(tables, scratch, scratch_bytes, T, Q, temp, a, m);
    if (status != 0) return status;
    // The right half goes behind the left results in the same buffers, so these views can only be
    // made once the left half is finished. Both halves use temp in turn.
    kob_cdi_EFPh T_R = efp_after(T);
    kob_cdi_EFPh Q_R = efp_after(Q);
    status = BSR_serial(tables, scratch, scratch_bytes, T_R, Q_R, temp, m, b);
    if (status != 0) return status;
    // T and Q are both the outputs and the left operands here; the sign depends on the left range
    // [a, m).
    status = BSR_merge(tables, scratch, scratch_bytes, T, Q, temp, T, Q, T_R, Q_R, sign_rule(*this, a, m), 1);
    after_merge(a, b, &T, &Q, nullptr, nullptr);
    return status;
}

void kx_BSS_P2B2_BBP::BSR_task(kmb_Thread& thread) { run_forked_half(thread); }

int kx_BSS_P2B2_BBP::BSR_parallel(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes,
                                  kob_cdi_EFPh& T, kob_cdi_EFPh& Q, kob_cdi_EFPh& temp, km_u64 a, km_u64 b,
                                  km_u64 capacity, km_u64 tasks, km_u64 threads) const {
    return two_number_parallel(
        *this, tables, scratch, scratch_bytes, T, Q, temp, a, b, capacity, tasks, threads,
        [&](km_u64 h) {
            // With h = 1000 the left half owns words 0 to 999 of each buffer and the right half
            // words 1000 to 1999, so neither writes into the other's.
            const TwoNumberViews left{efp_view(T.B, 0, h), efp_view(Q.B, 0, h), efp_view(temp.B, 0, h)};
            const TwoNumberViews right{efp_view(T.B, h, h), efp_view(Q.B, h, h), efp_view(temp.B, h, h)};
            return std::array<TwoNumberViews, 2>{left, right};
        },
        [&](const TwoNumberViews& left, const TwoNumberViews& right, bool subtract, km_u64 merge_threads) {
            // The merge writes over the whole of temp, including both halves' temporaries, so both
            // must have finished.
            return BSR_merge(tables, scratch, scratch_bytes, T, Q, temp, left.T, left.Q, right.T, right.Q, subtract,
                             merge_threads);
        });
}

int kx_BSS_P2B2_BBP::BSR_merge(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
                               kob_cdi_EFPh& Q, kob_cdi_EFPh& temp, const kob_cdi_EFPh& T_L,
                               const kob_cdi_EFPh& Q_L, const kob_cdi_EFPh& T_R, const kob_cdi_EFPh& Q_R,
                               bool subtract, km_u64 threads) {
    // Copied because T_L and Q_L may be the same objects as T and Q, whose fields change as the
    // products are written.
    const kob_cdi_EFPh tl = T_L, ql = Q_L, tr = T_R, qr = Q_R;
    // One transform length serves all three products, so it must hold the longest: lengths tl 42,
    // ql 40, tr 51, qr 50 give sums 90, 92 and 91, hence 92.
    const km_u64 length = std::max({qr.L + ql.L, qr.L + tl.L, ql.L + tr.L});
    ParameterHolder holder;
    const Layout layout = exact_layout(holder, tables, scratch, scratch_bytes, length, threads);
    // Each operand is transformed once. Q_L waits in D2 for its second
    // product, then Q_R in D1 for its.
    const Transform t_ql = forward(ql, layout, layout.D2);
    temp.set_inverse_fmul(layout.S, forward(tr, layout, layout.D1), t_ql);
    const Transform t_qr = forward(qr, layout, layout.D1);
    // Q may overwrite ql and qr in its own buffer, since both are already held as transforms. T
    // comes last because its buffer may hold tl until that is transformed.
    Q.set_inverse_fmul(layout.S, t_ql, t_qr);
    // Zero words below T when its exponent is above the temp's, so the temp's
    // words lie inside T.
    T.set_inverse_fmul_ext(layout.S, forward(tl, layout, layout.D2), t_qr, temp.exp);
    add_or_subtract(T, temp, subtract, scratch, scratch_bytes);
    return 0;
}
