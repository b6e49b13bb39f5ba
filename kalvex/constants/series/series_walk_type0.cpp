// The chunk walk and recursion tops of the three-number family, exact and
// truncated.
#include "kalvex/constants/series/series_chunk_walk.h"

#include "kalvex/constants/series/fold_products.h"
#include "kalvex/constants/series/modular_checks.h"

using namespace kx_BSW_parts;

namespace {

constexpr const wchar_t* three_number_walk = L"kx_BSS_P2B3_Type0::B_PSR";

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
    constexpr const wchar_t* where = three_number_walk;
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

// The rows of a three-number walk. An ASR row is summed truncated at the
// precision its first term still needs, an exact row is checked modulo
// 2^61 - 1 before it is used.
struct ThreeNumberStep : WalkContext {
    const kx_BSS_P2B3_Type0& series;
    km_u64 reference;
    kob_cdi_GFP& T_acc;
    kob_cdi_GFP& Q_acc;
    kob_cdi_GFP& chunk1;
    kob_cdi_GFP& chunk2;
    // The row the last compute left in the chunk buffers.
    kob_cdi_GFP T_c{static_cast<km_u64*>(nullptr), km_pL{0}};
    kob_cdi_GFP Q_c{static_cast<km_u64*>(nullptr), km_pL{0}};
    kob_cdi_GFP P_c{static_cast<km_u64*>(nullptr), km_pL{0}};

    km_u64 words(const kx_BSS_Chunk& row, km_u64 levels) const { return row_words(series, row.size, levels, threads); }

    // The row's T, Q and P into the K-word slots at t, q and p, the slot at s
    // the recursion's scratch number; an exact row's P is checked only when
    // check_P (the last row's P is never read again).
    int sum_row(const kx_BSS_Chunk& row, km_u64 levels, km_u64 K, km_u64* t, km_u64* q, km_u64* p, km_u64* s,
                bool check_P, kob_cdi_GFP& T_out, kob_cdi_GFP& Q_out, kob_cdi_GFP& P_out) const {
        if (row.ASR != 0) {
            kob_cdi_GFP T = gfp_slot(t, 0, K), Q = gfp_slot(q, 0, K), P = gfp_slot(p, 0, K), S = gfp_slot(s, 0, K);
            const int code = series.B_BSR_ASR(tables, scratch, scratch_bytes, T, Q, P, S, row.first, row.end, K,
                                              std::min(series.PrecisionAtIndex(row.first, reference), precision_cap),
                                              reference, levels, threads, status);
            if (code != 0) return code;
            T_out = T;
            Q_out = Q;
            P_out = P;
            return 0;
        }
        kob_cdi_EFPh T = efp_slot(t, 0, K), Q = efp_slot(q, 0, K), P = efp_slot(p, 0, K), S = efp_slot(s, 0, K);
        const int code =
            series.B_BSR(tables, scratch, scratch_bytes, T, Q, P, S, row.first, row.end, K, levels, threads, status);
        if (code != 0) return code;
        if (check_P) {
            kx_BSR_check3(log, row.first, row.end, T, Q, P, threads);
        } else {
            kx_BSR_check2(log, row.first, row.end, T, Q, threads);
        }
        T_out = as_gfp(T);
        Q_out = as_gfp(Q);
        P_out = as_gfp(P);
        return 0;
    }

    int last(const kx_BSS_Chunk& row, km_u64 levels, km_u64 K) {
        require(T_acc.AL >= K && Q_acc.AL >= K && chunk1.AL >= K && chunk2.AL >= K, three_number_walk);
        kob_cdi_GFP T(static_cast<km_u64*>(nullptr), km_pL{0}), Q = T, P = T;
        const int code = sum_row(row, levels, K, T_acc.B, Q_acc.B, chunk1.B, chunk2.B, false, T, Q, P);
        if (code != 0) return code;
        take_over(T_acc, T);
        take_over(Q_acc, Q);
        return 0;
    }

    int compute(const kx_BSS_Chunk& row, km_u64 levels, km_u64 K) {
        const km_u64 d = row.precision;
        require(chunk1.AL >= 2 * K && chunk2.AL >= 2 * K, three_number_walk);
        require(chunk1.AL >= d + fold_extra_words && chunk2.AL >= d + fold_extra_words, three_number_walk);
        return sum_row(row, levels, K, chunk1.B, chunk1.B + K, chunk2.B, chunk2.B + K, true, T_c, Q_c, P_c);
    }

    km_u64 shown_words() const { return T_acc.L; }

    int fold(const kx_BSS_Chunk& row) {
        fold_three(tables, scratch, scratch_bytes, T_c, Q_c, P_c, T_acc, Q_acc, chunk1, chunk2,
                   series.alternating != 0 && odd_count(row.first, row.end), row.precision, threads);
        return 0;
    }
};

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
    ThreeNumberStep step{{log, tables, scratch, scratch_bytes, threads, status},
                         *this,
                         table.rows[0].precision,
                         T_acc,
                         Q_acc,
                         chunk1,
                         chunk2};
    return walk_rows(step, table, first_row, "Series: ", three_number_walk);
}
