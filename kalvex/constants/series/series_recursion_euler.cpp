#include "kalvex/constants/series/series_recursion.h"

#include "kalvex/constants/series/series_recursion_parts.h"

using namespace kx_BSR_parts;

// ==== Four-number family (Brent-McMillan A and B) ================================

namespace {

// Splits fall on even indices; a split that would leave a half empty moves
// inside the range.
km_u64 even_split(km_u64 m, km_u64 a, km_u64 b) {
    m &= ~km_u64{1};
    if (m <= a || m >= b) m = a + 1 + ((b - a - 1) >> 1);
    return m;
}

// Words a product of x and y takes.
km_u64 product_words(const kob_cdi_EFPh& x, const kob_cdi_EFPh& y) { return x.L + y.L; }

}  // namespace

int Series_EulerGamma_BM_AB::BSR(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& D,
                                 kob_cdi_EFPh& Q, kob_cdi_EFPh& B, kob_cdi_EFPh& A, kob_cdi_EFPh& temp1,
                                 kob_cdi_EFPh& temp2, kob_cdi_EFPh& temp3, km_u64 a, km_u64 b, km_u64 capacity,
                                 km_u64 tasks, km_u64 threads) const {
    if (!forks(a, b, tasks)) {
        return BSR_serial(tables, scratch, scratch_bytes, D, Q, B, A, temp1, temp2, temp3, a, b);
    }
    const km_u64 m = even_split(find_split(a, b), a, b);
    // D and Q buffers hold half the capacity of the others.
    const km_u64 part = (capacity / 4) & ~km_u64{1};
    const km_u64 half = 2 * (capacity / 4);
    const km_u64 sh = half_bytes(scratch_bytes);
    // A merge needs its temporaries twice the size of its node's B (a
    // product of B's half by Q's half squared, next to one of three halves),
    // so each half gets half of the temporaries it has, not a share sized
    // from the node's capacity.
    const km_u64 t_half = std::min({temp1.AL, temp2.AL, temp3.AL}) / 2 & ~km_u64{1};
    require(D.AL >= 2 * part && Q.AL >= 2 * part && B.AL >= 2 * half && A.AL >= 2 * half && t_half >= half);
    // D and Q cross over in the right half, as in the serial layout.
    kob_cdi_EFPh D_L = efp_view(D.B, 0, part), Q_L = efp_view(Q.B, 0, part);
    kob_cdi_EFPh D_R = efp_view(Q.B, part, part), Q_R = efp_view(D.B, part, part);
    kob_cdi_EFPh B_L = efp_view(B.B, 0, half), B_R = efp_view(B.B, half, half);
    kob_cdi_EFPh A_L = efp_view(A.B, 0, half), A_R = efp_view(A.B, half, half);
    kob_cdi_EFPh t1_L = efp_view(temp1.B, 0, t_half), t1_R = efp_view(temp1.B, t_half, t_half);
    kob_cdi_EFPh t2_L = efp_view(temp2.B, 0, t_half), t2_R = efp_view(temp2.B, t_half, t_half);
    kob_cdi_EFPh t3_L = efp_view(temp3.B, 0, t_half), t3_R = efp_view(temp3.B, t_half, t_half);

    return fork_merge(
        BSR_task,
        [&] {
            return BSR(tables, scratch, sh, D_L, Q_L, B_L, A_L, t1_L, t2_L, t3_L, a, m, half, tasks - tasks / 2,
                       threads);
        },
        [&] {
            return BSR(tables, byte_offset(scratch, sh), sh, D_R, Q_R, B_R, A_R, t1_R, t2_R, t3_R, m, b, half,
                       tasks / 2, threads);
        },
        [&] {
            const int merged = BSR_merge(tables, scratch, scratch_bytes, D, Q, B, A, temp1, temp2, temp3, D_L, Q_L,
                                         B_L, A_L, D_R, Q_R, B_R, A_R, std::min(threads, tasks));
            after_merge(a, b, &D, &Q, &B, &A);
            return merged;
        });
}

void Series_EulerGamma_BM_AB::BSR_task(kmb_Thread& thread) { run_forked_half(thread); }

int Series_EulerGamma_BM_AB::BSR_serial(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes,
                                        kob_cdi_EFPh& D, kob_cdi_EFPh& Q, kob_cdi_EFPh& B, kob_cdi_EFPh& A,
                                        kob_cdi_EFPh& temp1, kob_cdi_EFPh& temp2, kob_cdi_EFPh& temp3, km_u64 a,
                                        km_u64 b) const {
    if (b - a <= 2) {
        D.T = D.B;
        Q.T = Q.B;
        B.T = B.B;
        A.T = A.B;
        require(b - a >= 1);
        if (b - a == 1) {
            term1(log2_n, D, Q, B, A, b);
        } else {
            term2(log2_n, D, Q, B, A, b);
        }
        return 0;
    }
    const km_u64 m = even_split(b - a > kx_BSR_size_split_threshold ? find_split(a, b) : (a + b + 1) >> 1, a, b);
    int status = BSR_serial(tables, scratch, scratch_bytes, D, Q, B, A, temp1, temp2, temp3, a, m);
    if (status != 0) return status;
    // The right D behind the left Q and the right Q behind the left D.
    kob_cdi_EFPh D_R = efp_after(Q);
    kob_cdi_EFPh Q_R = efp_after(D);
    kob_cdi_EFPh B_R = efp_after(B);
    kob_cdi_EFPh A_R = efp_after(A);
    status = BSR_serial(tables, scratch, scratch_bytes, D_R, Q_R, B_R, A_R, temp1, temp2, temp3, m, b);
    if (status != 0) return status;
    status = BSR_merge(tables, scratch, scratch_bytes, D, Q, B, A, temp1, temp2, temp3, D, Q, B, A, D_R, Q_R, B_R,
                       A_R, 1);
    after_merge(a, b, &D, &Q, &B, &A);
    return status;
}

int Series_EulerGamma_BM_AB::BSR_merge(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes,
                                       kob_cdi_EFPh& D, kob_cdi_EFPh& Q, kob_cdi_EFPh& B, kob_cdi_EFPh& A,
                                       kob_cdi_EFPh& temp1, kob_cdi_EFPh& temp2, kob_cdi_EFPh& temp3,
                                       const kob_cdi_EFPh& D_L, const kob_cdi_EFPh& Q_L, const kob_cdi_EFPh& B_L,
                                       const kob_cdi_EFPh& A_L, const kob_cdi_EFPh& D_R, const kob_cdi_EFPh& Q_R,
                                       const kob_cdi_EFPh& B_R, kob_cdi_EFPh& A_R, km_u64 threads) {
    const kob_cdi_EFPh x0 = D_L, x1 = Q_L, x2 = B_L, x3 = A_L, y0 = D_R, y1 = Q_R, y2 = B_R;
    kob_cdi_EFPh y3 = A_R;
    // Where the intermediates live: two per temporary buffer, each region
    // sized from its operands (D's and Q's buffers hold the inputs x0, y1 and
    // x1, y0; B's x2, y2; A's x3, y3).
    //   temp1: t1 = y3 x1, t2 = x1 y0; later t6 = x3 y1^3 over the whole buffer
    //   temp2: t3 = x0 y1, s = y1^2
    //   temp3: t4 = y2 t3 (later y1 s), t5 = x2 s (later t4 + t1)
    // Every region is checked against its buffer before anything is written:
    // a region that does not fit is a fatal stop, never an overrun.
    const km_u64 n1 = even_up(product_words(y3, x1));
    const km_u64 n3 = even_up(product_words(x0, y1));
    const km_u64 n4 = even_up(std::max(y2.L + x0.L + y1.L, 3 * y1.L));
    require(n1 <= temp1.AL && n3 <= temp2.AL && n4 <= temp3.AL);
    require(x1.L + y0.L <= temp1.AL - n1 && 2 * y1.L <= temp2.AL - n3);
    require(std::max({x2.L + 2 * y1.L, n4 + 1, n1 + 1}) <= temp3.AL - n4);
    require(x3.L + 3 * y1.L <= temp1.AL);
    kob_cdi_EFPh t1 = efp_view(temp1.B, 0, n1), t2 = efp_view(temp1.B, n1, temp1.AL - n1);
    kob_cdi_EFPh t3 = efp_view(temp2.B, 0, n3), s = efp_view(temp2.B, n3, temp2.AL - n3);
    kob_cdi_EFPh t4 = efp_view(temp3.B, 0, n4), t5 = efp_view(temp3.B, n4, temp3.AL - n4);

    t1.set_mul(tables, scratch, y3, x1, threads);

    const km_u64 length = std::max({y1.L + x1.L, y1.L + x0.L, x1.L + y0.L, 2 * y1.L});
    ParameterHolder holder;
    const Layout layout = exact_layout(holder, tables, scratch, scratch_bytes, length, threads);
    // x1, y0, y1 and x0 are each transformed once; an operand needed again
    // stays the second transform of the inverse, which leaves it intact.
    const Transform t_x1 = forward(x1, layout, layout.D2);
    t2.set_inverse_fmul(layout.S, forward(y0, layout, layout.D1), t_x1);
    const Transform t_y1 = forward(y1, layout, layout.D1);
    Q.set_inverse_fmul(layout.S, t_x1, t_y1);  // Q's buffer held x1 and y0, both read
    Q.strip_low_zeros();
    t3.set_inverse_fmul(layout.S, forward(x0, layout, layout.D2), t_y1);
    s.set_inverse_fsqr(layout.S, t_y1);

    t4.set_mul(tables, scratch, y2, t3, threads);
    t5.set_mul(tables, scratch, x2, s, threads);
    // B's buffer holds x2 and y2: y2 moves into y3's storage so the sum can
    // be written there.
    y3 = efp_view(y3.B, 0, y3.AL);
    y3.set(y2);
    B.set_add(t5, y3);
    B.strip_low_zeros();
    t5.set_add(t4, t1);
    t4.set_mul(tables, scratch, y1, s, threads);
    // y1 (in D's buffer behind x0) is read for the last time above; t3 and t2
    // are summed into D, which frees temp1 for t6.
    D.set_add(t3, t2);
    kob_cdi_EFPh t6 = efp_view(temp1.B, 0, temp1.AL);
    t6.set_mul(tables, scratch, x3, t4, threads);
    A.set_add(t6, t5);
    A.strip_low_zeros();
    return 0;
}

int Series_EulerGamma_BM_AB::PSR_merge(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes,
                                       kob_cdi_GFP& D_c, const kob_cdi_GFP& Q_c, const kob_cdi_GFP& B_c,
                                       kob_cdi_GFP& A_c, kob_cdi_GFP& Q_acc, kob_cdi_GFP& B_acc, kob_cdi_GFP& A_acc,
                                       kob_cdi_GFP& temp1, kob_cdi_GFP& temp2, kob_cdi_GFP& temp3, km_u64 precision,
                                       km_u64 threads) {
    const km_u64 d = precision;
    // (x0, x1, x2, x3) = (D_c, Q_c, B_c, A_c), (y1, y2, y3) = (Q_acc, B_acc, A_acc).
    // The products come in rounds whose members read and write nothing of
    // each other's, each round run side by side when the scratch allows; D_c
    // (x0 once read) holds a product of precision d like the temporaries.
    auto need = [](km_u64 length) {
        return [length](km_u64 product_threads) { return km_MULv3::memory_c64(length, product_threads); };
    };
    auto product = [&](kob_cdi_GFP& out, const kob_cdi_GFP& x, const kob_cdi_GFP& y) {
        return kx_FoldProduct{need(x.L + y.L), [&out, &x, &y, tables, d](void* memory, km_u64, km_u64 product_threads) {
                                  out.set_mul(tables, memory, x, y, d, product_threads);
                              }};
    };
    auto square = [&](kob_cdi_GFP& out, const kob_cdi_GFP& x) {
        return kx_FoldProduct{need(2 * x.L), [&out, &x, tables, d](void* memory, km_u64, km_u64 product_threads) {
                                  out.set_sqr(tables, memory, x, d, product_threads);
                              }};
    };
    // temp1 = y2 x0, temp2 = s = y1^2.
    kx_fold_products(scratch, scratch_bytes, threads, {product(temp1, B_acc, D_c), square(temp2, Q_acc)});
    // temp3 = t = y1 y2 x0, D_c = u = y1^3.
    kx_fold_products(scratch, scratch_bytes, threads, {product(temp3, Q_acc, temp1), product(D_c, Q_acc, temp2)});
    temp1.set_mul(tables, scratch, A_c, D_c, d, threads);  // x3 y1^3
    A_c.set_add(temp1, temp3, d);                          // x3 y1^3 + x0 y1 y2 (x3 is used up)
    // temp3 = x2 y1^2, temp1 = y3 x1, D_c = y1 x1.
    kx_fold_products(scratch, scratch_bytes, threads,
                     {product(temp3, B_c, temp2), product(temp1, A_acc, Q_c), product(D_c, Q_acc, Q_c)});
    temp2.set_add(temp3, B_acc, d);  // s is used up
    B_acc.set_truncated(temp2, d);   // y2 = x2 y1^2 + y2
    Q_acc.set_truncated(D_c, d);     // y1 = y1 x1
    A_acc.set_add(temp1, A_c, d);    // y3 = x3 y1^3 + x0 y1 y2 + x1 y3
    return 0;
}

// ==== Memory bound of the A and B series =========================================

kx_BSS_Memory Series_EulerGamma_BM_AB::get_memory(const kx_BSS_Table& table, km_u64 first_row,
                                                  km_u64 threads) const {
    const kx_BSS_Chunk& first = table.rows.at(first_row);
    const km_u64 fold = km_MULv3::memory_c64(2 * (memory_overhead + first.precision), threads);
    kx_BSS_Table nodes = table;
    for (kx_BSS_Chunk& row : nodes.rows) row.size = node_words(row.size);
    kx_BSS_Memory memory = get_memory_from(nodes, first_row, threads, fold);
    memory.chunk_words = std::max(memory.chunk_words, memory.accumulator_words);
    return memory;
}
