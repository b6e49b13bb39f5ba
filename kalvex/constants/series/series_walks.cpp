// The chunk walks over the rows of a parameter table (B_PSR) and the recursion
// tops through which each row enters the recursions (B_BSR), for the three
// series families summed in RAM.
//
// A walk computes the last row straight into the accumulators, then every
// earlier row into the chunk buffers, checks the residues of its exact
// numbers and folds it, at the precision that row still needs, into the
// accumulators, which then hold the numbers of [row first, N).
//
// Chunk buffers of a row (K words per number):
//   three-number  chunk 1 = [T | Q],              chunk 2 = [P | scratch number]
//   two-number    chunk 1 = [T | scratch number], chunk 2 = [Q]
// The fold writes its two products over whole chunk buffers once their
// operands are transformed, so each buffer must also hold precision + 3 words.
// The four-number layout is given with its walk.
#include <algorithm>
#include <cstring>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/bignum/products.h"
#include "kalvex/constants/series/fold_products.h"
#include "kalvex/constants/series/modular_checks.h"
#include "kalvex/constants/series/series_recursion.h"
#include "kalvex/constants/series/series_summation.h"
#include "kalvex/runtime/base/event_log.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/status_line.h"

namespace {

using km_MULv3::ParameterHolder;
using km_MULv3::TwiddleTables;

// Ranges longer than this get the top's serial split.
constexpr km_u64 serial_split_above_terms = 999;
// Products of truncated numbers are planned for their operands plus this.
constexpr km_u64 fold_plan_margin = 6;
// Words a number folded at precision d may take: d + 2 kept and a carry.
constexpr km_u64 fold_extra_words = 3;
// Highest precision handed to a merge.
constexpr km_u64 precision_cap = km_u64{1} << 63;

constexpr char green = 'G';
constexpr char blue = 'B';
constexpr char purple = 'P';
constexpr char yellow = 'Y';
constexpr int quiet = kmb_StatusLine::draw_never;
constexpr int throttled = kmb_StatusLine::draw_throttled;

[[noreturn]] void invalid_parameters(const wchar_t* where) {
    kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, where, L"");
}

void require(bool condition, const wchar_t* where) {
    if (!condition) invalid_parameters(where);
}

km_u64 even_down(km_u64 n) { return n & ~km_u64{1}; }
km_u64 even_up(km_u64 n) { return (n + 1) & ~km_u64{1}; }

// The decimal digits of a number of `words` words, for the status line.
km_u64 digits_of_words(km_u64 words) {
    return static_cast<km_u64>(kx_digits_per_word * static_cast<double>(words)) + 1;
}

// The two halves of a recursion top, one after the other, each under its own
// label while it runs ("0" the left, "1" the right); the right one starts only
// once the left returned 0. The first non-zero status, else 0.
template <class Left, class Right>
int run_halves(kmb_StatusLine* status, Left&& left, Right&& right) {
    {
        StatusLabels half(status);
        half.push("0", green, throttled);
        const int code = left();
        if (code != 0) return code;
    }
    StatusLabels half(status);
    half.push("1", green, throttled);
    return right();
}

// The top's label while it merges its halves: the left half's size in digits.
void label_merge(StatusLabels& labels, km_u64 left_words) {
    labels.push("-  ", green, quiet);
    labels.push_count(digits_of_words(left_words), yellow, throttled);
}

// The top's label while a range too short for its own split recurses.
void label_leaf(StatusLabels& labels, km_u64 digits) {
    labels.push(" -> ", blue, quiet);
    labels.push_count(digits, yellow, throttled);
}

// Words of an operand that a product to precision p reads.
km_u64 kept(const kob_cdi_GFP& x, km_u64 p) { return std::min(x.L, p + kob_cdi_GFP::extra_precision); }

bool odd_count(km_u64 a, km_u64 b) { return ((b - a) & 1) != 0; }

// The exact numbers of a row taken over as big floats: same buffer, words,
// exponent and length, positive; the view keeps its capacity.
kob_cdi_GFP as_gfp(const kob_cdi_EFPh& x) { return kob_cdi_GFP(x); }

// An accumulator takes over a row's result in place: its buffer stays the
// accumulator's own, with the capacity it was given.
void take_over(kob_cdi_GFP& accumulator, const kob_cdi_GFP& x) {
    require(x.B == accumulator.B, L"take_over");
    accumulator.T = x.T;
    accumulator.exp = x.exp;
    accumulator.L = x.L;
    accumulator.sign = x.sign;
}
void take_over(kob_cdi_GFP& accumulator, const kob_cdi_EFPh& x) { take_over(accumulator, as_gfp(x)); }

// A view of words [offset, offset + length) of a buffer.
kob_cdi_EFPh efp_slot(km_u64* buffer, km_u64 offset, km_u64 length) { return kob_cdi_EFPh(buffer + offset, length); }
kob_cdi_GFP gfp_slot(km_u64* buffer, km_u64 offset, km_u64 length) { return kob_cdi_GFP(buffer + offset, length); }

// The product scratch of one plan: two transform areas, then its work area.
struct FoldPlan {
    ParameterHolder holder;
    void* D1;
    void* D2;
    void* S;
};

void plan_fold(FoldPlan& plan, const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, km_u64 length,
               km_u64 threads, const wchar_t* where) {
    km_MULv3::make_tp_c64(plan.holder, length + fold_plan_margin, threads, tables);
    const km_MULv3::abstract_btp& params = *plan.holder.params;
    require(km_MULv3::plan_bytes(params) <= scratch_bytes, where);
    auto* base = static_cast<unsigned char*>(scratch);
    plan.D1 = base;
    plan.D2 = base + params.transform_bytes;
    plan.S = base + 2 * params.transform_bytes;
}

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

// The fold of a two-number row (T_c, Q_c) at precision d, each operand
// transformed once:
//   chunk 2 = T_acc Q_c; Q_acc = Q_acc Q_c; chunk 1 = T_c Q_acc(old);
//   T_acc = chunk 1 -/+ chunk 2.
// T_c lies in chunk 1 and Q_c in chunk 2; each is transformed before the
// product written over it.
void fold_two(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, const kob_cdi_GFP& T_c,
              const kob_cdi_GFP& Q_c, kob_cdi_GFP& T_acc, kob_cdi_GFP& Q_acc, kob_cdi_GFP& chunk1,
              kob_cdi_GFP& chunk2, bool subtract, km_u64 d, km_u64 threads) {
    constexpr const wchar_t* where = L"kx_BSS_P2B2_BBP::B_PSR";
    const km_u64 qa = kept(Q_acc, d);
    const km_u64 qc = kept(Q_c, d);
    const km_u64 length = std::max({qa + qc, qa + kept(T_c, d), qc + kept(T_acc, d)});
    FoldPlan plan;
    plan_fold(plan, tables, scratch, scratch_bytes, length, threads, where);
    const km_MULv3::abstract_btp& params = *plan.holder.params;
    kob_cdi_GFP c1(chunk1.B, chunk1.AL);
    kob_cdi_GFP c2(chunk2.B, chunk2.AL);
    kob_Transform first;
    kob_Transform second;
    kob_cdi_GFP::make_transform(second, Q_c, plan.S, params, plan.D2, d);
    kob_cdi_GFP::make_transform(first, T_acc, plan.S, params, plan.D1, d);
    c2.set_inverse_fmul_p(plan.S, first, second, d);
    // Q_c's transform goes first now (it is not needed again), so the old
    // Q_acc's survives for the last product.
    kob_cdi_GFP::make_transform(first, Q_acc, plan.S, params, plan.D1, d);
    Q_acc.set_inverse_fmul_p(plan.S, second, first, d);
    kob_cdi_GFP::make_transform(second, T_c, plan.S, params, plan.D2, d);
    c1.set_inverse_fmul_p(plan.S, second, first, d);
    if (subtract) {
        T_acc.set_sub(c1, c2, d, threads);
    } else {
        T_acc.set_add(c1, c2, d, threads);
    }
}

// Serial levels of a row: one when the row is at least half as large as the
// walk's first row, so its halves run one after the other with all threads.
km_u64 serial_levels(const kx_BSS_Chunk& first, const kx_BSS_Chunk& row) {
    return first.size <= 2 * row.size ? 1 : 0;
}

void log_row(kxr_EventLog* log, const char* label, km_u64 row, km_u64 done, km_u64 terms) {
    if (log != nullptr) log->log_progress(label, row, done, terms);
}

// The walk's rows as a range, checked.
void check_rows(const kx_BSS_Table& table, km_u64 first_row, const wchar_t* where) {
    require(!table.rows.empty() && first_row < table.rows.size(), where);
}

}  // namespace

void kx_push_row_labels(StatusLabels& labels, km_u64 row, km_u64 done, km_u64 terms, int draw_mode) {
    labels.push_percent(static_cast<std::int64_t>(done), static_cast<std::int64_t>(terms), green, quiet);
    labels.push("  ", purple, quiet);
    labels.push_count(row, purple, quiet);
    labels.push(" ", purple, draw_mode);
}

// ==== Recursion tops ============================================================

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

int kx_BSS_P2B2_BBP::B_BSR(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
                           kob_cdi_EFPh& Q, kob_cdi_EFPh& temp, km_u64 a, km_u64 b, km_u64 capacity,
                           km_u64 serial_levels, km_u64 threads, kmb_StatusLine* status) const {
    StatusLabels labels(status);
    if (b - a > serial_split_above_terms && serial_levels > 0) {
        const km_u64 m = find_split(a, b);
        const km_u64 h = even_down(capacity / 2);
        kob_cdi_EFPh T_L = efp_slot(T.B, 0, h), Q_L = efp_slot(Q.B, 0, h);
        kob_cdi_EFPh T_R = efp_slot(T.B, h, h), Q_R = efp_slot(Q.B, h, h);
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
        if (halves != 0) return halves;
        label_merge(labels, T_L.L);
        kob_cdi_EFPh T_full = efp_slot(T.B, 0, T.AL), Q_full = efp_slot(Q.B, 0, Q.AL);
        kob_cdi_EFPh work_full = efp_slot(temp.B, 0, temp.AL);
        const int code = BSR_merge(tables, scratch, scratch_bytes, T_full, Q_full, work_full, T_L, Q_L, T_R, Q_R,
                                   alternating != 0 && odd_count(a, m), threads);
        T = T_full;
        Q = Q_full;
        return code;
    }
    label_leaf(labels, digits_between(a, b));
    return BSR(tables, scratch, scratch_bytes, T, Q, temp, a, b, capacity, kx_BSR_initial_tasks(threads), threads);
}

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

// Split at an even index. D's and Q's buffers hold half the capacity: each half
// gets a quarter, the right half's D and Q crossed (D in Q's buffer, Q in D's),
// as the merge expects; B and A are halved; the work numbers serve both
// halves in turn.
int Series_EulerGamma_BM_AB::B_BSR(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes,
                                   kob_cdi_EFPh& D, kob_cdi_EFPh& Q, kob_cdi_EFPh& B, kob_cdi_EFPh& A,
                                   kob_cdi_EFPh& work1, kob_cdi_EFPh& work2, kob_cdi_EFPh& work3, km_u64 a, km_u64 b,
                                   km_u64 capacity, km_u64 serial_levels, km_u64 threads,
                                   kmb_StatusLine* status) const {
    StatusLabels labels(status);
    if (b - a > serial_split_above_terms && serial_levels > 0) {
        km_u64 m = even_down(find_split(a, b));
        if (m <= a || m >= b) m = even_down(a + (b - a) / 2);
        const km_u64 h = even_down(capacity / 2);
        const km_u64 quarter = even_down(capacity / 4);
        kob_cdi_EFPh D_L = efp_slot(D.B, 0, quarter), Q_L = efp_slot(Q.B, 0, quarter);
        kob_cdi_EFPh D_R = efp_slot(Q.B, quarter, quarter), Q_R = efp_slot(D.B, quarter, quarter);
        kob_cdi_EFPh B_L = efp_slot(B.B, 0, h), A_L = efp_slot(A.B, 0, h);
        kob_cdi_EFPh B_R = efp_slot(B.B, h, h), A_R = efp_slot(A.B, h, h);
        kob_cdi_EFPh w1 = efp_slot(work1.B, 0, work1.AL), w2 = efp_slot(work2.B, 0, work2.AL),
                     w3 = efp_slot(work3.B, 0, work3.AL);
        const int halves = run_halves(
            status,
            [&] {
                return B_BSR(tables, scratch, scratch_bytes, D_L, Q_L, B_L, A_L, w1, w2, w3, a, m, h, serial_levels - 1,
                             threads, status);
            },
            [&] {
                return B_BSR(tables, scratch, scratch_bytes, D_R, Q_R, B_R, A_R, w1, w2, w3, m, b, h, serial_levels - 1,
                             threads, status);
            });
        if (halves != 0) return halves;
        label_merge(labels, B_L.L);
        kob_cdi_EFPh D_full = efp_slot(D.B, 0, D.AL), Q_full = efp_slot(Q.B, 0, Q.AL);
        kob_cdi_EFPh B_full = efp_slot(B.B, 0, B.AL), A_full = efp_slot(A.B, 0, A.AL);
        const int code = BSR_merge(tables, scratch, scratch_bytes, D_full, Q_full, B_full, A_full, w1, w2, w3, D_L,
                                   Q_L, B_L, A_L, D_R, Q_R, B_R, A_R, threads);
        D = D_full;
        Q = Q_full;
        B = B_full;
        A = A_full;
        return code;
    }
    label_leaf(labels, digits_between(a, b));
    return BSR(tables, scratch, scratch_bytes, D, Q, B, A, work1, work2, work3, a, b, capacity,
               kx_BSR_initial_tasks(threads), threads);
}

// ==== Chunk walks ===============================================================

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

int kx_BSS_P2B2_BBP::B_PSR(kxr_EventLog* log, const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes,
                           const kx_BSS_Table& table, km_u64 first_row, kob_cdi_GFP& T_acc, kob_cdi_GFP& Q_acc,
                           kob_cdi_GFP& chunk1, kob_cdi_GFP& chunk2, km_u64 threads, kmb_StatusLine* status) const {
    constexpr const wchar_t* where = L"kx_BSS_P2B2_BBP::B_PSR";
    check_rows(table, first_row, where);
    const km_u64 N = table.terms;
    const km_u64 R = table.rows.size();
    const kx_BSS_Chunk& head = table.rows[first_row];

    {
        const kx_BSS_Chunk& row = table.rows[R - 1];
        const km_u64 levels = serial_levels(head, row);
        const km_u64 K = even_down(recursion_memory(row.size, levels, threads).words);
        log_row(log, "Series: ", R - 1, 0, N);
        StatusLabels labels(status);
        kx_push_row_labels(labels, R - 1, 0, N, throttled);
        require(T_acc.AL >= K && Q_acc.AL >= K && chunk1.AL >= K, where);
        kob_cdi_EFPh T = efp_slot(T_acc.B, 0, K), Q = efp_slot(Q_acc.B, 0, K), S = efp_slot(chunk1.B, 0, K);
        const int code =
            B_BSR(tables, scratch, scratch_bytes, T, Q, S, row.first, row.end, K, levels, threads, status);
        if (code != 0) return code;
        kx_BSR_check2(log, row.first, row.end, T, Q, threads);
        take_over(T_acc, T);
        take_over(Q_acc, Q);
    }

    for (km_u64 i = R - 1; i-- > first_row;) {
        const kx_BSS_Chunk& row = table.rows[i];
        const km_u64 levels = serial_levels(head, row);
        const km_u64 K = even_down(recursion_memory(row.size, levels, threads).words);
        const km_u64 d = row.precision;
        log_row(log, "Series: ", i, N - row.end, N);
        StatusLabels labels(status);
        kx_push_row_labels(labels, i, N - row.end, N, throttled);
        require(chunk1.AL >= 2 * K && chunk2.AL >= K, where);
        require(chunk1.AL >= d + fold_extra_words && chunk2.AL >= d + fold_extra_words, where);
        // T and the scratch number in chunk 1, Q alone in chunk 2: the fold
        // writes chunk 2 first, over Q once it is transformed.
        kob_cdi_EFPh T = efp_slot(chunk1.B, 0, K), S = efp_slot(chunk1.B, K, K), Q = efp_slot(chunk2.B, 0, K);
        const int code =
            B_BSR(tables, scratch, scratch_bytes, T, Q, S, row.first, row.end, K, levels, threads, status);
        if (code != 0) return code;
        kx_BSR_check2(log, row.first, row.end, T, Q, threads);
        labels.push("  ", yellow, quiet);
        labels.push_count(digits_of_words(T_acc.L), yellow, throttled);
        fold_two(tables, scratch, scratch_bytes, as_gfp(T), as_gfp(Q), T_acc, Q_acc, chunk1, chunk2,
                 alternating != 0 && odd_count(row.first, row.end), d, threads);
    }
    return 0;
}

namespace {

// Regions of the three chunk buffers left free after an A and B row, handed
// out first fit; take answers nullptr when no single region holds the words.
class FreeRegions {
public:
    void add(km_u64* start, km_u64 words) { m_regions[m_count++] = {start, words}; }
    km_u64* take(km_u64 words) {
        for (km_u64 i = 0; i < m_count; ++i) {
            Region& r = m_regions[i];
            if (r.words >= words) {
                km_u64* start = r.start;
                r.start += words;
                r.words -= words;
                return start;
            }
        }
        return nullptr;
    }

private:
    struct Region {
        km_u64* start;
        km_u64 words;
    };
    Region m_regions[3] = {};
    km_u64 m_count = 0;
};

// Where the fold of an A and B row puts the chunk's Q and its three
// temporaries (each of `temp_words`).
struct FoldPlaces {
    km_u64* Q = nullptr;
    km_u64* temps[3] = {};
};

// The temporaries are as large as a folded number, so each buffer holds one
// or two of them and only a few words beside; Q, small, goes into whatever is
// left. Placing Q first is tried too, for when it fits only ahead of them.
bool place_fold(FreeRegions regions, km_u64 q_words, km_u64 temp_words, bool q_first, FoldPlaces& places) {
    if (q_first) places.Q = regions.take(q_words);
    for (km_u64*& t : places.temps) t = regions.take(temp_words);
    if (!q_first) places.Q = regions.take(q_words);
    return places.Q != nullptr && places.temps[0] != nullptr && places.temps[1] != nullptr &&
           places.temps[2] != nullptr;
}

}  // namespace

// Chunk buffers of an A and B row (K words per number; D and Q take K / 2):
//   chunk 1 = [D | Q | work 1], chunk 2 = [B | work 2], chunk 3 = [A | work 3].
// For the fold, D and A (written over by it) get precision + 3 words in place.
// When the precision dominates the chunk bound, each buffer's rest holds
// about one temporary and a few words, however much a row leaves in total:
// Q therefore moves out of D's way and is placed with the three fold
// temporaries, wherever each fits whole.
int Series_EulerGamma_BM_AB::B_PSR(kxr_EventLog* log, const TwiddleTables* tables, void* scratch,
                                   km_u64 scratch_bytes, const kx_BSS_Table& table, km_u64 first_row,
                                   kob_cdi_GFP& Q_acc, kob_cdi_GFP& B_acc, kob_cdi_GFP& A_acc, kob_cdi_GFP& chunk1,
                                   kob_cdi_GFP& chunk2, kob_cdi_GFP& chunk3, km_u64 threads,
                                   kmb_StatusLine* status) const {
    constexpr const wchar_t* where = L"Series_EulerGamma_BM_AB::B_PSR";
    check_rows(table, first_row, where);
    const km_u64 N = table.terms;
    const km_u64 R = table.rows.size();
    const kx_BSS_Chunk& head = table.rows[first_row];

    {
        const kx_BSS_Chunk& row = table.rows[R - 1];
        const km_u64 levels = serial_levels(head, row);
        const km_u64 K = even_down(recursion_memory(node_words(row.size), levels, threads).words);
        const km_u64 half = even_down(K / 2);
        log_row(log, "Series A and B: ", R - 1, 0, N);
        StatusLabels labels(status);
        kx_push_row_labels(labels, R - 1, 0, N, throttled);
        require(chunk1.AL >= 2 * K && chunk2.AL >= K && chunk3.AL >= K, where);
        require(Q_acc.AL >= half && B_acc.AL >= K && A_acc.AL >= K, where);
        kob_cdi_EFPh D = efp_slot(chunk1.B, 0, half), Q = efp_slot(Q_acc.B, 0, half);
        kob_cdi_EFPh B = efp_slot(B_acc.B, 0, K), A = efp_slot(A_acc.B, 0, K);
        kob_cdi_EFPh w1 = efp_slot(chunk1.B, K, K), w2 = efp_slot(chunk2.B, 0, K), w3 = efp_slot(chunk3.B, 0, K);
        const int code = B_BSR(tables, scratch, scratch_bytes, D, Q, B, A, w1, w2, w3, row.first, row.end, K,
                               levels, threads, status);
        if (code != 0) return code;
        kx_BSR_check3(log, row.first, row.end, Q, B, A, threads);
        take_over(Q_acc, Q);
        take_over(B_acc, B);
        take_over(A_acc, A);
    }

    for (km_u64 i = R - 1; i-- > first_row;) {
        const kx_BSS_Chunk& row = table.rows[i];
        const km_u64 levels = serial_levels(head, row);
        const km_u64 K = even_down(recursion_memory(node_words(row.size), levels, threads).words);
        const km_u64 half = even_down(K / 2);
        const km_u64 d = row.precision;
        const km_u64 fold_words = even_up(d + fold_extra_words);
        log_row(log, "Series A and B: ", i, N - row.end, N);
        StatusLabels labels(status);
        kx_push_row_labels(labels, i, N - row.end, N, throttled);
        require(chunk1.AL >= 2 * K && chunk1.AL >= even_down(d + fold_extra_words) + K, where);
        require(chunk2.AL >= 2 * K && chunk3.AL >= 2 * K, where);

        kob_cdi_EFPh D = efp_slot(chunk1.B, 0, half), Q = efp_slot(chunk1.B, half, half);
        kob_cdi_EFPh B = efp_slot(chunk2.B, 0, K), A = efp_slot(chunk3.B, 0, K);
        kob_cdi_EFPh w1 = efp_slot(chunk1.B, K, K), w2 = efp_slot(chunk2.B, K, K), w3 = efp_slot(chunk3.B, K, K);
        const int code = B_BSR(tables, scratch, scratch_bytes, D, Q, B, A, w1, w2, w3, row.first, row.end, K,
                               levels, threads, status);
        if (code != 0) return code;
        kx_BSR_check4(log, row.first, row.end, D, Q, B, A, threads);

        // The work numbers are free now. D and A are written over by the fold:
        // their views grow in place to hold a folded number, D over Q's words,
        // so Q is moved first.
        const km_u64 d_offset = static_cast<km_u64>(D.T - chunk1.B);
        const km_u64 d_words = std::max(even_up(d_offset + D.L), d_offset + fold_words) - d_offset;
        const km_u64 a_offset = static_cast<km_u64>(A.T - chunk3.B);
        const km_u64 a_words = std::max(even_up(a_offset + A.L), a_offset + fold_words) - a_offset;
        const km_u64 b_end = even_up(static_cast<km_u64>(B.T - chunk2.B) + B.L);
        require(d_offset + d_words <= chunk1.AL && a_offset + a_words <= chunk3.AL && b_end <= chunk2.AL, where);
        FreeRegions regions;
        regions.add(chunk1.B + d_offset + d_words, chunk1.AL - d_offset - d_words);
        regions.add(chunk2.B + b_end, chunk2.AL - b_end);
        regions.add(chunk3.B + a_offset + a_words, chunk3.AL - a_offset - a_words);
        const km_u64 q_words = even_up(Q.L);
        FoldPlaces places;
        require(place_fold(regions, q_words, fold_words, false, places) ||
                    place_fold(regions, q_words, fold_words, true, places),
                where);
        // Q's new place lies clear of D's words but may overlap its old one.
        std::memmove(places.Q, Q.T, Q.L * sizeof(km_u64));
        kob_cdi_GFP D_c = as_gfp(D), Q_c = as_gfp(Q), B_c = as_gfp(B), A_c = as_gfp(A);
        Q_c.B = places.Q;
        Q_c.T = places.Q;
        Q_c.AL = q_words;
        D_c.AL = d_words + static_cast<km_u64>(D_c.T - D_c.B);
        A_c.AL = a_words + static_cast<km_u64>(A_c.T - A_c.B);
        kob_cdi_GFP t1(places.temps[0], fold_words);
        kob_cdi_GFP t2(places.temps[1], fold_words);
        kob_cdi_GFP t3(places.temps[2], fold_words);

        labels.push("  ", yellow, quiet);
        labels.push_count(digits_of_words(A_acc.L), yellow, throttled);
        const int folded = PSR_merge(tables, scratch, scratch_bytes, D_c, Q_c, B_c, A_c, Q_acc, B_acc, A_acc, t1, t2, t3, d,
                                         threads);
        if (folded != 0) return folded;
    }
    return 0;
}
