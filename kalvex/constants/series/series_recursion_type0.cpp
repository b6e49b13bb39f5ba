/*
 * Sums a stretch of series terms by binary splitting: each range [a, b) becomes three numbers, and
 * two neighbours merge as T = T_L Q_R plus or minus P_L T_R, Q = Q_L Q_R, P = P_L P_R. The BSR
 * methods do this exactly, the ASR methods with products cut to a precision. Each entry point
 * picks a serial recursion, which packs the right half behind the left in the same buffers, or a
 * parallel one, which halves buffers, scratch and task budget; both end in one shared merge.
 * PSR_merge instead folds a finished range into a running T and Q.
 */
#include "kalvex/constants/series/series_recursion.h"

#include "kalvex/constants/series/series_recursion_parts.h"

using namespace kx_BSR_parts;

// ==== Exact three-number family ================================================

namespace {

// A leaf of either three-number recursion: the range's exact integers built
// in the numbers' own buffers. The second work integer is the scratch, as long
// as the temp's capacity but never beyond the scratch itself.
template <class Number>
int three_number_leaf(const kx_BSS_P2B3_Type0& series, void* scratch, km_u64 scratch_bytes, Number& T, Number& Q,
                      Number& P, Number& temp, km_u64 a, km_u64 b) {
    // These integers lie directly over the numbers' words, so the leaf's results are already in
    // place and take_int has only to carry over position, length and hash.
    kob_cdi_Int iT(T.B, T.AL);
    kob_cdi_Int iQ(Q.B, Q.AL);
    kob_cdi_Int iP(P.B, P.AL);
    kob_cdi_Int i1(temp.B, temp.AL);
    // The smaller limit wins: a temp of 1000 words with 4000 bytes of scratch gives i2 500 words.
    kob_cdi_Int i2(static_cast<km_u64*>(scratch), std::min<km_u64>(temp.AL, scratch_bytes / sizeof(km_u64)));
    series.bsr_leaf(iT, iQ, iP, i1, i2, a, b);
    take_int(T, iT);
    take_int(Q, iQ);
    take_int(P, iP);
    return 0;
}

}  // namespace

// The serial path ignores capacity, the word count a parallel split divides between its halves.
// tasks bounds the forking, while threads goes down unchanged and takes effect in the parallel
// merges.
int kx_BSS_P2B3_Type0::BSR(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
                           kob_cdi_EFPh& Q, kob_cdi_EFPh& P, kob_cdi_EFPh& temp, km_u64 a, km_u64 b,
                           km_u64 capacity, km_u64 tasks, km_u64 threads) const {
    return forks(a, b, tasks)
               ? BSR_parallel(tables, scratch, scratch_bytes, T, Q, P, temp, a, b, capacity, tasks, threads)
               : BSR_serial(tables, scratch, scratch_bytes, T, Q, P, temp, a, b);
}

// The left half is finished before the right one starts, so both use the whole temp and scratch;
// nothing in those two has to survive from one half to the next.
int kx_BSS_P2B3_Type0::BSR_serial(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes,
                                  kob_cdi_EFPh& T, kob_cdi_EFPh& Q, kob_cdi_EFPh& P, kob_cdi_EFPh& temp, km_u64 a,
                                  km_u64 b) const {
    // A one-term range has no split point inside it, whatever the threshold.
    if (b - a < end_threshold || b - a < 2) {
        return three_number_leaf(*this, scratch, scratch_bytes, T, Q, P, temp, a, b);
    }
    const km_u64 m = serial_split(*this, a, b);
    int status = BSR_serial(tables, scratch, scratch_bytes, T, Q, P, temp, a, m);
    if (status != 0) return status;
    // These views can be placed only now, because their start depends on the left half's final
    // size. If T begins 2 words into its buffer and has 7 words, 9 are in use and T_R starts at
    // word 10, which is 80 bytes and so still 16-byte aligned.
    kob_cdi_EFPh T_R = efp_after(T);
    kob_cdi_EFPh Q_R = efp_after(Q);
    kob_cdi_EFPh P_R = efp_after(P);
    status = BSR_serial(tables, scratch, scratch_bytes, T_R, Q_R, P_R, temp, m, b);
    if (status != 0) return status;
    // T, Q and P enter as the left operands and leave as the merged result. The right half was
    // summed as if its first term were positive, so in an alternating series an odd left length,
    // say m - a = 3, makes the merge subtract.
    status = BSR_merge(tables, scratch, scratch_bytes, T, Q, P, temp, T_R, Q_R, P_R, sign_rule(*this, a, m));
    after_merge(a, b, &T, &Q, &P, nullptr);
    return status;
}

// The thread's data is the ForkedHalf on fork_merge's stack, which stays alive because fork_merge
// joins the thread before it returns or throws.
void kx_BSS_P2B3_Type0::BSR_task(kmb_Thread& thread) { run_forked_half(thread); }

int kx_BSS_P2B3_Type0::BSR_parallel(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes,
                                    kob_cdi_EFPh& T, kob_cdi_EFPh& Q, kob_cdi_EFPh& P, kob_cdi_EFPh& temp, km_u64 a,
                                    km_u64 b, km_u64 capacity, km_u64 tasks, km_u64 threads) const {
    // Unlike the serial recursion, a parallel split takes find_split at every size, since uneven
    // halves would leave one thread waiting for the other.
    const km_u64 m = find_split(a, b);
    // Both halves get an even number of words and a scratch size that is a multiple of 16 bytes,
    // so the right half's parts keep the alignment. A capacity of 1003 words gives h = 500, and
    // 1000 bytes of scratch give sh = 496.
    const km_u64 h = half_words(capacity);
    const km_u64 sh = half_bytes(scratch_bytes);
    require(T.AL >= 2 * h && Q.AL >= 2 * h && P.AL >= 2 * h && temp.AL >= 2 * h);
    // The halves write to disjoint views of the same buffers, left in words [0, h) and right in
    // [h, 2h), so they can run at once without locking.
    kob_cdi_EFPh T_L = efp_view(T.B, 0, h), Q_L = efp_view(Q.B, 0, h), P_L = efp_view(P.B, 0, h);
    kob_cdi_EFPh temp_L = efp_view(temp.B, 0, h);
    kob_cdi_EFPh T_R = efp_view(T.B, h, h), Q_R = efp_view(Q.B, h, h), P_R = efp_view(P.B, h, h);
    kob_cdi_EFPh temp_R = efp_view(temp.B, h, h);

    // An odd task budget favours the left half: 5 tasks become 3 and 2, then the 3 become 2 and 1,
    // and a half with one task runs serially.
    return fork_merge(
        BSR_task,
        [&] { return BSR(tables, scratch, sh, T_L, Q_L, P_L, temp_L, a, m, h, tasks - tasks / 2, threads); },
        [&] { return BSR(tables, byte_offset(scratch, sh), sh, T_R, Q_R, P_R, temp_R, m, b, h, tasks / 2, threads); },
        [&] {
            // Both halves are joined by now, so the merge may use the whole scratch again,
            // including the part the right half worked in.
            const int merged = BSR_merge_parallel(tables, scratch, scratch_bytes, T, Q, P, temp, T_L, Q_L, P_L, T_R,
                                                  Q_R, P_R, sign_rule(*this, a, m), std::min(threads, tasks));
            after_merge(a, b, &T, &Q, &P, nullptr);
            return merged;
        });
}

// Serial form of the merge: the outputs double as the left inputs, and one thread makes
// merge_blocks run its two blocks in order.
int kx_BSS_P2B3_Type0::BSR_merge(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
                                 kob_cdi_EFPh& Q, kob_cdi_EFPh& P, kob_cdi_EFPh& temp, const kob_cdi_EFPh& T_R,
                                 const kob_cdi_EFPh& Q_R, const kob_cdi_EFPh& P_R, bool subtract) const {
    return BSR_merge_parallel(tables, scratch, scratch_bytes, T, Q, P, temp, T, Q, P, T_R, Q_R, P_R, subtract, 1);
}

// Worked example: T_L, Q_L, P_L = 3, 2, 1 and T_R, Q_R = 5, 7 give T = 3*7 + 1*5 = 26 and Q = 14,
// which is 3/2 + (1/2)(5/7). With subtract, T = 21 - 5 = 16.
int kx_BSS_P2B3_Type0::BSR_merge_parallel(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes,
                                          kob_cdi_EFPh& T, kob_cdi_EFPh& Q, kob_cdi_EFPh& P, kob_cdi_EFPh& temp,
                                          const kob_cdi_EFPh& T_L, const kob_cdi_EFPh& Q_L,
                                          const kob_cdi_EFPh& P_L, const kob_cdi_EFPh& T_R,
                                          const kob_cdi_EFPh& Q_R, const kob_cdi_EFPh& P_R, bool subtract,
                                          km_u64 threads) const {
    // The outputs may be the left inputs themselves: keep the inputs' records.
    const kob_cdi_EFPh tl = T_L, ql = Q_L, pl = P_L, tr = T_R, qr = Q_R, pr = P_R;
    // Each product pair is grouped around the operand it shares, P_L in one block and Q_R in the
    // other. The first function of each pair tells how many bytes its block needs on t threads.
    merge_blocks(
        scratch, scratch_bytes, threads,
        [&](km_u64 t) { return shared_bytes(tables, pl, tr, pr, t); },
        // temp = P_L T_R, then P = P_L P_R (P_L transformed once).
        [&](void* memory, km_u64 bytes, km_u64 t, ReadSignal& t_r_read) {
            // P must come second: it is written over the words of P_L, which both products read.
            // The signal is raised once T_R is transformed, which frees its words for the other
            // block.
            shared_products(tables, memory, bytes, pl, {&temp, &tr, false, 0}, {&P, &pr, false, 0}, t,
                            {&t_r_read, nullptr});
        },
        [&](km_u64 t) { return shared_bytes(tables, qr, tl, ql, t); },
        // T = T_L Q_R kept at exponent 0, so the temp's words lie inside it;
        // then Q = Q_L Q_R (Q_R transformed once).
        [&](void* memory, km_u64 bytes, km_u64 t, const ReadSignal& t_r_read) {
            // T comes first because the wait stands before the first output, and T is the output
            // that covers T_R. Q comes second because it may overwrite Q_L and Q_R, which must
            // last until their final transform.
            shared_products(tables, memory, bytes, qr, {&T, &tl, true, 0}, {&Q, &ql, false, 0}, t,
                            {nullptr, &t_r_read});
        });
    // Both blocks have ended here, so P and Q are complete. T is left unstripped, since the
    // addition below relies on its exponent being 0, no higher than the temp's.
    P.strip_low_zeros();
    Q.strip_low_zeros();
    add_or_subtract(T, temp, subtract, scratch, scratch_bytes);
    return 0;
}

// ==== Truncated three-number family (ASR rows) ===================================

namespace {

// Words kept of an operand of a product to precision p.
km_u64 kept(const kob_cdi_GFP& x, km_u64 p) { return std::min(x.L, p + kob_cdi_GFP::extra_precision); }

// Products of truncated numbers are sized for their operands plus this margin.
constexpr km_u64 truncated_plan_margin = 6;

// No scratch size is passed in, so the caller must supply enough for this length plus the margin;
// truncated_bytes computes that figure.
Layout truncated_layout(ParameterHolder& holder, const TwiddleTables* tables, void* scratch, km_u64 length,
                        km_u64 threads) {
    km_MULv3::make_tp_c64(holder, length + truncated_plan_margin, threads, tables);
    return lay_out(holder, scratch);
}

// Each product has its own precision because the two in a pair can differ: in a merge, the temp is
// formed to the right half's precision and P to the whole range's.
struct TruncatedProduct {
    kob_cdi_GFP* out;
    const kob_cdi_GFP* other;
    km_u64 precision;
};

// first.out = first.other * shared and second.out = second.other * shared,
// each to its own precision, shared transformed once when the plans agree.
// The first product's output must not hold the shared operand or the second
// product's operand.
// The plan lengths of the two products of shared_truncated.
struct TruncatedLengths {
    // Both lengths are in words and exclude truncated_plan_margin, which is added where a plan is
    // made or measured.
    km_u64 first;
    km_u64 second;
    km_u64 shared_precision;
};

TruncatedLengths truncated_lengths(const kob_cdi_GFP& shared, const TruncatedProduct& first,
                                   const TruncatedProduct& second) {
    // The shared operand keeps the words the more precise product needs.
    const km_u64 p_shared = std::max(first.precision, second.precision);
    // Both lengths count the shared operand at the higher precision, so one transform of it can
    // serve both products. With precisions 400 and 600 it keeps up to 600 words plus the extra
    // ones, even for the first product.
    const km_u64 shared_words = kept(shared, p_shared);
    return {shared_words + kept(*first.other, first.precision), shared_words + kept(*second.other, second.precision),
            p_shared};
}

// Bytes shared_truncated takes on that many threads.
km_u64 truncated_bytes(const TwiddleTables* tables, const TruncatedLengths& lengths, km_u64 threads) {
    // The two plans lie over the same scratch one after the other, so the larger size is enough
    // and not the sum.
    return std::max(km_MULv3::plan_bytes_c64(lengths.first + truncated_plan_margin, threads, tables),
                    km_MULv3::plan_bytes_c64(lengths.second + truncated_plan_margin, threads, tables));
}

// first.out = first.other * shared and second.out = second.other * shared,
// each to its own precision, shared transformed once when the plans agree.
// The first product's output must not hold the shared operand or the second
// product's operand.
void shared_truncated(const TwiddleTables* tables, void* scratch, const kob_cdi_GFP& shared,
                      const TruncatedProduct& first, const TruncatedProduct& second, km_u64 threads,
                      const BlockSignals& signals = {}) {
    // Transforms the other operand into D1, signals or waits, then writes the output. Reading ends
    // before writing begins, so an output may lie over its own operand, and the shared transform
    // in D2 stays available for the next product.
    auto product = [](const TruncatedProduct& p, const Layout& layout, const kob_Transform& ts,
                      const BlockSignals& product_signals) {
        kob_Transform to;
        kob_cdi_GFP::make_transform(to, *p.other, layout.S, *layout.params, layout.D1, p.precision);
        between_reads_and_writes(product_signals);
        p.out->set_inverse_fmul_p(layout.S, to, ts, p.precision);
    };
    const TruncatedLengths lengths = truncated_lengths(shared, first, second);
    ParameterHolder holder1;
    ParameterHolder holder2;
    const Layout layout1 = truncated_layout(holder1, tables, scratch, lengths.first, threads);
    const Layout layout2 = truncated_layout(holder2, tables, scratch, lengths.second, threads);
    if (km_MULv3::ftp_equal(*layout1.params, *layout2.params)) {
        // With equal plans the shared operand is transformed once, at the higher precision, and ts
        // serves both products.
        const Layout& layout = lengths.first >= lengths.second ? layout1 : layout2;
        kob_Transform ts;
        kob_cdi_GFP::make_transform(ts, shared, layout.S, *layout.params, layout.D2, lengths.shared_precision);
        product(first, layout, ts, signals);
        // The signals belong to the first product alone: by now T_R has been read, or the wait for
        // it is over, so the second gets none.
        product(second, layout, ts, {});
        return;
    }
    // With different plans the two layouts overlap in the scratch, so the shared operand is
    // transformed again after the first product is finished. This is why the first output must not
    // cover it.
    kob_Transform ts1;
    kob_cdi_GFP::make_transform(ts1, shared, layout1.S, *layout1.params, layout1.D2, first.precision);
    product(first, layout1, ts1, signals);
    kob_Transform ts2;
    kob_cdi_GFP::make_transform(ts2, shared, layout2.S, *layout2.params, layout2.D2, second.precision);
    product(second, layout2, ts2, {});
}

}  // namespace

// Here precision is what the result of [a, b) is kept to, while reference goes down unchanged so
// that every split can work out its right half's precision from it.
int kx_BSS_P2B3_Type0::ASR(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_GFP& T,
                           kob_cdi_GFP& Q, kob_cdi_GFP& P, kob_cdi_GFP& temp, km_u64 a, km_u64 b, km_u64 capacity,
                           km_u64 precision, km_u64 reference, km_u64 tasks, km_u64 threads) const {
    if (!forks(a, b, tasks)) {
        return ASR_serial(tables, scratch, scratch_bytes, T, Q, P, temp, a, b, precision, reference);
    }
    return ASR_parallel(tables, scratch, scratch_bytes, T, Q, P, temp, a, b, capacity, precision, reference, tasks,
                        threads);
}

namespace {

// The right half's precision: what the series needs at the split, at most 2^63.
km_u64 right_precision(const kx_BSS& series, km_u64 m, km_u64 reference) {
    // The cap leaves room for the extra words that kept adds: a precision near 2^64 would wrap
    // round to a tiny word count there.
    return std::min(series.PrecisionAtIndex(m, reference), km_u64{1} << 63);
}

}  // namespace

// Same buffer scheme as BSR_serial. Leaves are still exact; truncation starts with the products of
// the first merge above them.
int kx_BSS_P2B3_Type0::ASR_serial(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_GFP& T,
                                  kob_cdi_GFP& Q, kob_cdi_GFP& P, kob_cdi_GFP& temp, km_u64 a, km_u64 b,
                                  km_u64 precision, km_u64 reference) const {
    if (b - a < end_threshold || b - a < 2) {
        return three_number_leaf(*this, scratch, scratch_bytes, T, Q, P, temp, a, b);
    }
    const km_u64 m = serial_split(*this, a, b);
    // The left half inherits the full precision of the range, while the right half gets the one
    // derived from its first index m. The merge needs both values.
    const km_u64 p = right_precision(*this, m, reference);
    int status = ASR_serial(tables, scratch, scratch_bytes, T, Q, P, temp, a, m, precision, reference);
    if (status != 0) return status;
    kob_cdi_GFP T_R = gfp_after(T);
    kob_cdi_GFP Q_R = gfp_after(Q);
    kob_cdi_GFP P_R = gfp_after(P);
    status = ASR_serial(tables, scratch, scratch_bytes, T_R, Q_R, P_R, temp, m, b, p, reference);
    if (status != 0) return status;
    return ASR_merge(tables, scratch, scratch_bytes, T, Q, P, temp, T_R, Q_R, P_R, sign_rule(*this, a, m),
                     precision, p);
}

void kx_BSS_P2B3_Type0::ASR_task(kmb_Thread& thread) { run_forked_half(thread); }

int kx_BSS_P2B3_Type0::ASR_parallel(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes,
                                    kob_cdi_GFP& T, kob_cdi_GFP& Q, kob_cdi_GFP& P, kob_cdi_GFP& temp, km_u64 a,
                                    km_u64 b, km_u64 capacity, km_u64 precision, km_u64 reference, km_u64 tasks,
                                    km_u64 threads) const {
    const km_u64 m = find_split(a, b);
    const km_u64 p = right_precision(*this, m, reference);
    const km_u64 h = half_words(capacity);
    const km_u64 sh = half_bytes(scratch_bytes);
    // The views below cover 2h words of each buffer, so a buffer shorter than that is rejected
    // before any thread starts.
    require(T.AL >= 2 * h && Q.AL >= 2 * h && P.AL >= 2 * h && temp.AL >= 2 * h);
    kob_cdi_GFP T_L = gfp_view(T.B, 0, h), Q_L = gfp_view(Q.B, 0, h), P_L = gfp_view(P.B, 0, h);
    kob_cdi_GFP temp_L = gfp_view(temp.B, 0, h);
    kob_cdi_GFP T_R = gfp_view(T.B, h, h), Q_R = gfp_view(Q.B, h, h), P_R = gfp_view(P.B, h, h);
    kob_cdi_GFP temp_R = gfp_view(temp.B, h, h);

    return fork_merge(
        ASR_task,
        [&] {
            return ASR(tables, scratch, sh, T_L, Q_L, P_L, temp_L, a, m, h, precision, reference, tasks - tasks / 2,
                       threads);
        },
        [&] {
            return ASR(tables, byte_offset(scratch, sh), sh, T_R, Q_R, P_R, temp_R, m, b, h, p, reference,
                       tasks / 2, threads);
        },
        [&] {
            // The merge is given both precisions: c for the whole range and p for the term that
            // comes from the right half.
            return ASR_merge_parallel(tables, scratch, scratch_bytes, T, Q, P, temp, T_L, Q_L, P_L, T_R, Q_R, P_R,
                                      sign_rule(*this, a, m), precision, p, std::min(threads, tasks));
        });
}

int kx_BSS_P2B3_Type0::ASR_merge(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_GFP& T,
                                 kob_cdi_GFP& Q, kob_cdi_GFP& P, kob_cdi_GFP& temp, const kob_cdi_GFP& T_R,
                                 const kob_cdi_GFP& Q_R, const kob_cdi_GFP& P_R, bool subtract, km_u64 c,
                                 km_u64 p) const {
    return ASR_merge_parallel(tables, scratch, scratch_bytes, T, Q, P, temp, T, Q, P, T_R, Q_R, P_R, subtract, c, p,
                              1);
}

int kx_BSS_P2B3_Type0::ASR_merge_parallel(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes,
                                          kob_cdi_GFP& T, kob_cdi_GFP& Q, kob_cdi_GFP& P, kob_cdi_GFP& temp,
                                          const kob_cdi_GFP& T_L, const kob_cdi_GFP& Q_L, const kob_cdi_GFP& P_L,
                                          const kob_cdi_GFP& T_R, const kob_cdi_GFP& Q_R, const kob_cdi_GFP& P_R,
                                          bool subtract, km_u64 c, km_u64 p, km_u64 threads) const {
    // Copies of the operands' records are taken first, because T, Q and P may be the left inputs
    // and their lengths and exponents change once a product is written.
    const kob_cdi_GFP tl = T_L, ql = Q_L, pl = P_L, tr = T_R, qr = Q_R, pr = P_R;
    // temp = P_L T_R to the right half's precision, P = P_L P_R to c.
    const TruncatedProduct temp_product{&temp, &tr, p}, p_product{&P, &pr, c};
    // T = T_L Q_R and Q = Q_L Q_R, both to c, since they carry the left half's leading part.
    const TruncatedProduct t_product{&T, &tl, c}, q_product{&Q, &ql, c};
    // Sizes are fixed before any block runs, so the bytes asked for and the plans made later come
    // from the same operand lengths.
    const TruncatedLengths lengths0 = truncated_lengths(pl, temp_product, p_product);
    const TruncatedLengths lengths1 = truncated_lengths(qr, t_product, q_product);
    merge_blocks(
        scratch, scratch_bytes, threads, [&](km_u64 t) { return truncated_bytes(tables, lengths0, t); },
        [&](void* memory, km_u64, km_u64 t, ReadSignal& t_r_read) {
            shared_truncated(tables, memory, pl, temp_product, p_product, t, {&t_r_read, nullptr});
        },
        [&](km_u64 t) { return truncated_bytes(tables, lengths1, t); },
        [&](void* memory, km_u64, km_u64 t, const ReadSignal& t_r_read) {
            shared_truncated(tables, memory, qr, t_product, q_product, t, {nullptr, &t_r_read});
        });
    P.strip_low_zeros();
    Q.strip_low_zeros();
    // T is copied, truncated to c, into the scratch (free once the products
    // are done), and the sum written back over it.
    kob_cdi_GFP copy(static_cast<km_u64*>(scratch), scratch_bytes / sizeof(km_u64));
    // The copy lets T be the output of the sum without also being an operand of it.
    copy.set_truncated(T, c);
    if (subtract) {
        T.set_sub(copy, temp, c);
    } else {
        T.set_add(copy, temp, c);
    }
    return 0;
}

// Folds range c into an accumulator lying to its right: in the merge formula T_c, Q_c and P_c are
// the left half and T_acc, Q_acc the right. Ranges must therefore be folded from the last to the
// first. No P is accumulated, as it would matter only for terms still further right.
int kx_BSS_P2B3_Type0::PSR_merge(const TwiddleTables* tables, void* scratch, const kob_cdi_GFP& T_c,
                                 const kob_cdi_GFP& Q_c, const kob_cdi_GFP& P_c, kob_cdi_GFP& T_acc,
                                 kob_cdi_GFP& Q_acc, kob_cdi_GFP& temp1, kob_cdi_GFP& temp2, bool subtract,
                                 km_u64 precision, km_u64 threads) {
    const km_u64 d = precision;
    // temp1 = Q_acc T_c and Q_acc = Q_acc Q_c, sharing Q_acc's transform; the
    // old Q_acc is read from its transform only, so the product may overwrite it.
    shared_truncated(tables, scratch, Q_acc, {&temp1, &T_c, d}, {&Q_acc, &Q_c, d}, threads);
    // T_acc still holds its old value here and is overwritten only by the final sum, so temp1 and
    // temp2 must be separate from it and from each other. The scratch is free again after the
    // shared products.
    temp2.set_mul(tables, scratch, T_acc, P_c, d, threads);
    if (subtract) {
        T_acc.set_sub(temp1, temp2, d, threads);
    } else {
        T_acc.set_add(temp1, temp2, d, threads);
    }
    return 0;
}
