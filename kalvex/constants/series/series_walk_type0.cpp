// The chunk walk and recursion tops of the three-number family, exact and
// truncated.
#include "kalvex/constants/series/series_walk_parts.h"

#include "kalvex/constants/series/fold_products.h"
#include "kalvex/constants/series/modular_checks.h"

using namespace kx_BSW_parts;

namespace {

// The fold of a three-number row (T_c, Q_c, P_c) standing left of the
// accumulators, at precision d:
//   T_acc = Q_acc T_c -/+ T_acc P_c,  Q_acc = Q_acc Q_c.
// Both products of Q_acc share its transform; each product's operands are
// transformed before its inverse writes, so the products go over the chunk
// buffers that held their operands: T_acc P_c over chunk 2 (P_c and the
// scratch number), Q_acc T_c over chunk 1 (T_c and Q_c, Q_acc Q_c being formed
// first). Chunk buffers of the walk hold at least d + 3 words.
//
// T_acc P_c reads and writes nothing the products of Q_acc do: the two run
// side by side when the scratch allows.
void fold_three(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, const kob_cdi_GFP& T_c,
                const kob_cdi_GFP& Q_c, const kob_cdi_GFP& P_c, kob_cdi_GFP& T_acc, kob_cdi_GFP& Q_acc,
                kob_cdi_GFP& chunk1, kob_cdi_GFP& chunk2, bool subtract, km_u64 d, km_u64 threads) {
    constexpr const wchar_t* where = L"kx_BSS_P2B3_Type0::B_PSR";
    kob_cdi_GFP t1(chunk2.B, chunk2.AL);
    kob_cdi_GFP t2(chunk1.B, chunk1.AL);
    const km_u64 length1 = kept(T_acc, d) + kept(P_c, d);
    const km_u64 q = kept(Q_acc, d);
    const km_u64 length2 = q + std::max(kept(Q_c, d), kept(T_c, d));
    auto accumulator_product = [&](void* memory, km_u64 bytes, km_u64 product_threads) {
        FoldPlan plan;
        plan_fold(plan, tables, memory, bytes, length1, product_threads, where);
        const km_MULv3::abstract_btp& params = *plan.holder.params;
        kob_Transform tp;
        kob_Transform ta;
        kob_cdi_GFP::make_transform(tp, P_c, plan.S, params, plan.D2, d);
        kob_cdi_GFP::make_transform(ta, T_acc, plan.S, params, plan.D1, d);
        t1.set_inverse_fmul_p(plan.S, ta, tp, d);
    };
    auto denominator_products = [&](void* memory, km_u64 bytes, km_u64 product_threads) {
        FoldPlan plan;
        plan_fold(plan, tables, memory, bytes, length2, product_threads, where);
        const km_MULv3::abstract_btp& params = *plan.holder.params;
        kob_Transform tq;
        kob_Transform tc;
        kob_cdi_GFP::make_transform(tq, Q_acc, plan.S, params, plan.D2, d);
        kob_cdi_GFP::make_transform(tc, Q_c, plan.S, params, plan.D1, d);
        // The inverse may overwrite its first transform only: Q_acc's stays.
        Q_acc.set_inverse_fmul_p(plan.S, tc, tq, d);
        kob_cdi_GFP::make_transform(tc, T_c, plan.S, params, plan.D1, d);
        t2.set_inverse_fmul_p(plan.S, tc, tq, d);
    };
    // The products of Q_acc are two of the three: they take the larger share.
    auto need = [tables](km_u64 length) {
        return [tables, length](km_u64 product_threads) {
            return km_MULv3::plan_bytes_c64(length + fold_plan_margin, product_threads, tables);
        };
    };
    kx_fold_products(scratch, scratch_bytes, threads,
                     {{need(length2), denominator_products}, {need(length1), accumulator_product}});
    if (subtract) {
        T_acc.set_sub(t2, t1, d, threads);
    } else {
        T_acc.set_add(t2, t1, d, threads);
    }
}

}  // namespace

int kx_BSS_P2B3_Type0::B_BSR(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
                             kob_cdi_EFPh& Q, kob_cdi_EFPh& P, kob_cdi_EFPh& temp, km_u64 a, km_u64 b,
                             km_u64 capacity, km_u64 serial_levels, km_u64 threads, kmb_StatusLine* status) const {
    StatusLabels labels(status);
    if (b - a > serial_split_above_terms && serial_levels > 0) {
        const km_u64 m = find_split(a, b);
        const km_u64 h = even_down(capacity / 2);
        kob_cdi_EFPh T_L = efp_slot(T.B, 0, h), Q_L = efp_slot(Q.B, 0, h), P_L = efp_slot(P.B, 0, h);
        kob_cdi_EFPh T_R = efp_slot(T.B, h, h), Q_R = efp_slot(Q.B, h, h), P_R = efp_slot(P.B, h, h);
        kob_cdi_EFPh work = efp_slot(temp.B, 0, temp.AL);
        const int halves = run_halves(
            status,
            [&] {
                return B_BSR(tables, scratch, scratch_bytes, T_L, Q_L, P_L, work, a, m, h, serial_levels - 1, threads,
                             status);
            },
            [&] {
                return B_BSR(tables, scratch, scratch_bytes, T_R, Q_R, P_R, work, m, b, h, serial_levels - 1, threads,
                             status);
            });
        if (halves != 0) return halves;
        label_merge(labels, T_L.L);
        kob_cdi_EFPh T_full = efp_slot(T.B, 0, T.AL), Q_full = efp_slot(Q.B, 0, Q.AL), P_full = efp_slot(P.B, 0, P.AL);
        const int code = BSR_merge_parallel(tables, scratch, scratch_bytes, T_full, Q_full, P_full, temp, T_L, Q_L,
                                            P_L, T_R, Q_R, P_R, alternating != 0 && odd_count(a, m), threads);
        T = T_full;
        Q = Q_full;
        P = P_full;
        return code;
    }
    label_leaf(labels, digits_between(a, b));
    return BSR(tables, scratch, scratch_bytes, T, Q, P, temp, a, b, capacity, kx_BSR_initial_tasks(threads), threads);
}

int kx_BSS_P2B3_Type0::B_BSR_ASR(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_GFP& T,
                                 kob_cdi_GFP& Q, kob_cdi_GFP& P, kob_cdi_GFP& temp, km_u64 a, km_u64 b,
                                 km_u64 capacity, km_u64 precision, km_u64 reference, km_u64 serial_levels,
                                 km_u64 threads, kmb_StatusLine* status) const {
    StatusLabels labels(status);
    if (b - a > serial_split_above_terms && serial_levels > 0) {
        const km_u64 m = find_split(a, b);
        const km_u64 h = even_down(capacity / 2);
        const km_u64 right = std::min(PrecisionAtIndex(m, reference), precision_cap);
        kob_cdi_GFP T_L = gfp_slot(T.B, 0, h), Q_L = gfp_slot(Q.B, 0, h), P_L = gfp_slot(P.B, 0, h);
        kob_cdi_GFP T_R = gfp_slot(T.B, h, h), Q_R = gfp_slot(Q.B, h, h), P_R = gfp_slot(P.B, h, h);
        kob_cdi_GFP work = gfp_slot(temp.B, 0, temp.AL);
        const int halves = run_halves(
            status,
            [&] {
                return B_BSR_ASR(tables, scratch, scratch_bytes, T_L, Q_L, P_L, work, a, m, h, precision, reference,
                                 serial_levels - 1, threads, status);
            },
            [&] {
                return B_BSR_ASR(tables, scratch, scratch_bytes, T_R, Q_R, P_R, work, m, b, h, right, reference,
                                 serial_levels - 1, threads, status);
            });
        if (halves != 0) return halves;
        label_merge(labels, T_L.L);
        kob_cdi_GFP T_full = gfp_slot(T.B, 0, T.AL), Q_full = gfp_slot(Q.B, 0, Q.AL), P_full = gfp_slot(P.B, 0, P.AL);
        const int code = ASR_merge_parallel(tables, scratch, scratch_bytes, T_full, Q_full, P_full, temp, T_L, Q_L,
                                            P_L, T_R, Q_R, P_R, alternating != 0 && odd_count(a, m),
                                            std::min(precision, precision_cap), right, threads);
        T = T_full;
        Q = Q_full;
        P = P_full;
        return code;
    }
    label_leaf(labels, digits_between(a, b));
    return ASR(tables, scratch, scratch_bytes, T, Q, P, temp, a, b, capacity, precision, reference,
               kx_BSR_initial_tasks(threads), threads);
}

int kx_BSS_P2B3_Type0::B_PSR(kxr_EventLog* log, const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes,
                             const kx_BSS_Table& table, km_u64 first_row, kob_cdi_GFP& T_acc, kob_cdi_GFP& Q_acc,
                             kob_cdi_GFP& chunk1, kob_cdi_GFP& chunk2, km_u64 threads,
                             kmb_StatusLine* status) const {
    constexpr const wchar_t* where = L"kx_BSS_P2B3_Type0::B_PSR";
    check_rows(table, first_row, where);
    const km_u64 N = table.terms;
    const km_u64 R = table.rows.size();
    const km_u64 reference = table.rows[0].precision;
    const kx_BSS_Chunk& head = table.rows[first_row];

    {
        const kx_BSS_Chunk& row = table.rows[R - 1];
        const km_u64 levels = serial_levels(head, row);
        const km_u64 K = even_down(recursion_memory(row.size, levels, threads).words);
        log_row(log, "Series: ", R - 1, 0, N);
        StatusLabels labels(status);
        kx_push_row_labels(labels, R - 1, 0, N, throttled);
        require(T_acc.AL >= K && Q_acc.AL >= K && chunk1.AL >= K && chunk2.AL >= K, where);
        if (row.ASR != 0) {
            kob_cdi_GFP T = gfp_slot(T_acc.B, 0, K), Q = gfp_slot(Q_acc.B, 0, K);
            kob_cdi_GFP P = gfp_slot(chunk1.B, 0, K), S = gfp_slot(chunk2.B, 0, K);
            const int code = B_BSR_ASR(tables, scratch, scratch_bytes, T, Q, P, S, row.first, row.end, K,
                                       std::min(PrecisionAtIndex(row.first, reference), precision_cap), reference,
                                       levels, threads, status);
            if (code != 0) return code;
            take_over(T_acc, T);
            take_over(Q_acc, Q);
        } else {
            kob_cdi_EFPh T = efp_slot(T_acc.B, 0, K), Q = efp_slot(Q_acc.B, 0, K);
            kob_cdi_EFPh P = efp_slot(chunk1.B, 0, K), S = efp_slot(chunk2.B, 0, K);
            const int code = B_BSR(tables, scratch, scratch_bytes, T, Q, P, S, row.first, row.end, K, levels,
                                   threads, status);
            if (code != 0) return code;
            kx_BSR_check2(log, row.first, row.end, T, Q, threads);
            take_over(T_acc, T);
            take_over(Q_acc, Q);
        }
    }

    for (km_u64 i = R - 1; i-- > first_row;) {
        const kx_BSS_Chunk& row = table.rows[i];
        const km_u64 levels = serial_levels(head, row);
        const km_u64 K = even_down(recursion_memory(row.size, levels, threads).words);
        const km_u64 d = row.precision;
        log_row(log, "Series: ", i, N - row.end, N);
        StatusLabels labels(status);
        kx_push_row_labels(labels, i, N - row.end, N, throttled);
        require(chunk1.AL >= 2 * K && chunk2.AL >= 2 * K, where);
        require(chunk1.AL >= d + fold_extra_words && chunk2.AL >= d + fold_extra_words, where);

        kob_cdi_GFP T_c = gfp_slot(chunk1.B, 0, K), Q_c = gfp_slot(chunk1.B, K, K), P_c = gfp_slot(chunk2.B, 0, K);
        if (row.ASR != 0) {
            kob_cdi_GFP T = gfp_slot(chunk1.B, 0, K), Q = gfp_slot(chunk1.B, K, K);
            kob_cdi_GFP P = gfp_slot(chunk2.B, 0, K), S = gfp_slot(chunk2.B, K, K);
            const int code = B_BSR_ASR(tables, scratch, scratch_bytes, T, Q, P, S, row.first, row.end, K,
                                       std::min(PrecisionAtIndex(row.first, reference), precision_cap), reference,
                                       levels, threads, status);
            if (code != 0) return code;
            T_c = T;
            Q_c = Q;
            P_c = P;
        } else {
            kob_cdi_EFPh T = efp_slot(chunk1.B, 0, K), Q = efp_slot(chunk1.B, K, K);
            kob_cdi_EFPh P = efp_slot(chunk2.B, 0, K), S = efp_slot(chunk2.B, K, K);
            const int code = B_BSR(tables, scratch, scratch_bytes, T, Q, P, S, row.first, row.end, K, levels,
                                   threads, status);
            if (code != 0) return code;
            kx_BSR_check3(log, row.first, row.end, T, Q, P, threads);
            T_c = as_gfp(T);
            Q_c = as_gfp(Q);
            P_c = as_gfp(P);
        }
        labels.push("  ", yellow, quiet);
        labels.push_count(digits_of_words(T_acc.L), yellow, throttled);
        fold_three(tables, scratch, scratch_bytes, T_c, Q_c, P_c, T_acc, Q_acc, chunk1, chunk2,
                   alternating != 0 && odd_count(row.first, row.end), d, threads);
    }
    return 0;
}
