// The chunk walk and recursion top of the two-number family.
#include "kalvex/constants/series/series_chunk_walk.h"

#include "kalvex/constants/series/modular_checks.h"

using namespace kx_BSW_parts;

namespace {

constexpr const wchar_t* two_number_walk = L"kx_BSS_P2B2_BBP::B_PSR";

// The fold of a two-number row (T_c, Q_c) at precision d, each operand
// transformed once:
//   chunk 2 = T_acc Q_c; Q_acc = Q_acc Q_c; chunk 1 = T_c Q_acc(old);
//   T_acc = chunk 1 -/+ chunk 2.
// T_c lies in chunk 1 and Q_c in chunk 2; each is transformed before the
// product written over it.
void fold_two(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, const kob_cdi_GFP& T_c,
              const kob_cdi_GFP& Q_c, kob_cdi_GFP& T_acc, kob_cdi_GFP& Q_acc, kob_cdi_GFP& chunk1,
              kob_cdi_GFP& chunk2, bool subtract, km_u64 d, km_u64 threads) {
    constexpr const wchar_t* where = two_number_walk;
    const km_u64 qa = kept(Q_acc, d);
    const km_u64 qc = kept(Q_c, d);
    // One plan serves all three products, so it takes the longest. With 100 and 40 words kept of
    // Q_acc and Q_c, and 41 and 101 of T_c and T_acc, the sums are 140, 141 and 141, so length is
    // 141.
    const km_u64 length = std::max({qa + qc, qa + kept(T_c, d), qc + kept(T_acc, d)});
    FoldPlan plan;
    plan_fold(plan, tables, scratch, scratch_bytes, length, threads, where);
    const km_MULv3::abstract_btp& params = *plan.holder.params;
    // These views cover the same buffers as T_c and Q_c, so writing c1 destroys T_c and writing c2
    // destroys Q_c.
    kob_cdi_GFP c1(chunk1.B, chunk1.AL);
    kob_cdi_GFP c2(chunk2.B, chunk2.AL);
    kob_Transform first;
    kob_Transform second;
    kob_cdi_GFP::make_transform(second, Q_c, plan.S, params, plan.D2, d);
    kob_cdi_GFP::make_transform(first, T_acc, plan.S, params, plan.D1, d);
    // Q_c's words are lost here, but its transform stays in second for the product with Q_acc.
    c2.set_inverse_fmul_p(plan.S, first, second, d);
    // Q_c's transform goes first now (it is not needed again), so the old
    // Q_acc's survives for the last product.
    kob_cdi_GFP::make_transform(first, Q_acc, plan.S, params, plan.D1, d);
    Q_acc.set_inverse_fmul_p(plan.S, second, first, d);
    // Chunk 1 has not been written yet, so T_c is still whole; its transform replaces Q_c's, which
    // is spent.
    kob_cdi_GFP::make_transform(second, T_c, plan.S, params, plan.D2, d);
    c1.set_inverse_fmul_p(plan.S, second, first, d);
    // Over the common denominator Q_acc Q_c this gives T_c / Q_c -/+ T_acc / Q_acc, so the sign
    // falls on the part summed earlier.
    if (subtract) {
        T_acc.set_sub(c1, c2, d, threads);
    } else {
        T_acc.set_add(c1, c2, d, threads);
    }
}


// The rows of a two-number walk, each checked modulo 2^61 - 1 before its fold.
struct TwoNumberStep : WalkContext {
    const kx_BSS_P2B2_BBP& series;
    kob_cdi_GFP& T_acc;
    kob_cdi_GFP& Q_acc;
    kob_cdi_GFP& chunk1;
    kob_cdi_GFP& chunk2;
    // The row the last compute left in the chunk buffers.
    kob_cdi_EFPh T{static_cast<km_u64*>(nullptr), km_pL{0}};
    kob_cdi_EFPh Q{static_cast<km_u64*>(nullptr), km_pL{0}};

    km_u64 words(const kx_BSS_Chunk& row, km_u64 levels) const { return row_words(series, row.size, levels, threads); }

    // Computes a row straight into the accumulators, with chunk 1 as work space, so this row needs
    // no fold. On a nonzero code the accumulators' views are not taken over, though their buffers
    // may already be written.
    int last(const kx_BSS_Chunk& row, km_u64 levels, km_u64 K) {
        require(T_acc.AL >= K && Q_acc.AL >= K && chunk1.AL >= K, two_number_walk);
        kob_cdi_EFPh T_last = efp_slot(T_acc.B, 0, K), Q_last = efp_slot(Q_acc.B, 0, K);
        kob_cdi_EFPh S = efp_slot(chunk1.B, 0, K);
        const int code = series.B_BSR(tables, scratch, scratch_bytes, T_last, Q_last, S, row.first, row.end, K,
                                      levels, threads, status);
        if (code != 0) return code;
        // The check comes before the views are handed over, while T_last and Q_last still describe
        // the row as computed.
        kx_BSR_check2(log, row.first, row.end, T_last, Q_last, threads);
        take_over(T_acc, T_last);
        take_over(Q_acc, Q_last);
        return 0;
    }

    // Leaves the row in the members T and Q, which point into the chunk buffers. Its fold must run
    // before the next compute and only once, since the fold writes over both.
    int compute(const kx_BSS_Chunk& row, km_u64 levels, km_u64 K) {
        const km_u64 d = row.precision;
        require(chunk1.AL >= 2 * K && chunk2.AL >= K, two_number_walk);
        // The buffers must also hold the fold's products at precision d, which can need more room
        // than the row itself.
        require(chunk1.AL >= d + fold_extra_words && chunk2.AL >= d + fold_extra_words, two_number_walk);
        // T and the scratch number in chunk 1, Q alone in chunk 2: the fold
        // writes chunk 2 first, over Q once it is transformed.
        T = efp_slot(chunk1.B, 0, K);
        kob_cdi_EFPh S = efp_slot(chunk1.B, K, K);
        Q = efp_slot(chunk2.B, 0, K);
        const int code =
            series.B_BSR(tables, scratch, scratch_bytes, T, Q, S, row.first, row.end, K, levels, threads, status);
        if (code != 0) return code;
        kx_BSR_check2(log, row.first, row.end, T, Q, threads);
        return 0;
    }

    km_u64 shown_words() const { return T_acc.L; }

    // An alternating series subtracts when the row has an odd number of terms. After three terms
    // with signs +, -, + the next one is negative, while the accumulated part was summed as if it
    // began with a plus.
    int fold(const kx_BSS_Chunk& row) {
        fold_two(tables, scratch, scratch_bytes, as_gfp(T), as_gfp(Q), T_acc, Q_acc, chunk1, chunk2,
                 series.alternating != 0 && odd_count(row.first, row.end), row.precision, threads);
        return 0;
    }
};
}  // namespace

// Splits the range, sums the halves into the lower and upper parts of the T and Q buffers, and
// merges them there. Each level uses up one of serial_levels, so 2 levels give at most four
// leaves; a short range or a count of 0 goes to BSR directly.
int kx_BSS_P2B2_BBP::B_BSR(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
                           kob_cdi_EFPh& Q, kob_cdi_EFPh& temp, km_u64 a, km_u64 b, km_u64 capacity,
                           km_u64 serial_levels, km_u64 threads, kmb_StatusLine* status) const {
    StatusLabels labels(status);
    if (b - a > serial_split_above_terms && serial_levels > 0) {
        const km_u64 m = find_split(a, b);
        // Each half gets an even number of words: a capacity of 1002 gives 501, rounded down to
        // 500, so the right half starts at word 500.
        const km_u64 h = even_down(capacity / 2);
        kob_cdi_EFPh T_L = efp_slot(T.B, 0, h), Q_L = efp_slot(Q.B, 0, h);
        kob_cdi_EFPh T_R = efp_slot(T.B, h, h), Q_R = efp_slot(Q.B, h, h);
        // Both halves use the whole scratch number, so they must run one after the other.
        kob_cdi_EFPh work = efp_slot(temp.B, 0, temp.AL);
        const int halves = run_halves(
            status,
            [&] {
                return B_BSR(tables, scratch, scratch_bytes, T_L, Q_L, work, a, m, h, serial_levels - 1, threads,
                             status);
            },
            [&] {
                return B_BSR(tables, scratch, scratch_bytes, T_R, Q_R, work, m, b, h, serial_levels - 1, threads,
                             status);
            });
        // A nonzero code skips the merge, as one of the halves may be incomplete; the caller's T
        // and Q views then stay as they were.
        if (halves != 0) return halves;
        label_merge(labels, T_L.L);
        // The result views span both halves' words, so the half views must not be used after the
        // merge.
        kob_cdi_EFPh T_full = efp_slot(T.B, 0, T.AL), Q_full = efp_slot(Q.B, 0, Q.AL);
        kob_cdi_EFPh work_full = efp_slot(temp.B, 0, temp.AL);
        // The left half's term count decides the sign of the right half, by the same rule as in
        // the fold.
        const int code = BSR_merge(tables, scratch, scratch_bytes, T_full, Q_full, work_full, T_L, Q_L, T_R, Q_R,
                                   alternating != 0 && odd_count(a, m), threads);
        // The caller sees the result only through its own views, so they must take over the merged
        // length and position.
        T = T_full;
        Q = Q_full;
        return code;
    }
    label_leaf(labels, digits_between(a, b));
    return BSR(tables, scratch, scratch_bytes, T, Q, temp, a, b, capacity, kx_BSR_initial_tasks(threads), threads);
}

int kx_BSS_P2B2_BBP::B_PSR(kxr_EventLog* log, const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes,
                           const kx_BSS_Table& table, km_u64 first_row, kob_cdi_GFP& T_acc, kob_cdi_GFP& Q_acc,
                           kob_cdi_GFP& chunk1, kob_cdi_GFP& chunk2, km_u64 threads, kmb_StatusLine* status) const {
    // The initializers follow the order of declaration, base first; T and Q keep their null views
    // until compute sets them. The accumulators are held by reference, so the sum ends up in the
    // caller's T_acc and Q_acc.
    TwoNumberStep step{{log, tables, scratch, scratch_bytes, threads, status}, *this, T_acc, Q_acc, chunk1, chunk2};
    return walk_rows(step, table, first_row, "Series: ", two_number_walk);
}
