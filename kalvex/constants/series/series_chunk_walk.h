// The chunk walks over the rows of a parameter table (B_PSR) and the recursion
// tops through which each row enters the recursions (B_BSR), for the three
// series families summed in RAM. Each family's walk and top sit in
// series_walk_<family>.cpp beside its recursion, as a step object of the one
// walk over the rows (walk_rows); this header holds the walk and what the
// families share (views into the callers' buffers, the status labels, the
// fold's product plan) and is internal to those files.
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
#pragma once

#include <algorithm>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/bignum/products.h"
#include "kalvex/constants/series/series_recursion.h"
#include "kalvex/constants/series/series_row_labels.h"
#include "kalvex/runtime/base/event_log.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/number_format.h"
#include "kalvex/runtime/base/status_line.h"

namespace kx_BSW_parts {

using km_MULv3::ParameterHolder;
using km_MULv3::TwiddleTables;

// Ranges longer than this get the top's serial split.
inline constexpr km_u64 serial_split_above_terms = 999;
// Products of truncated numbers are planned for their operands plus this.
inline constexpr km_u64 fold_plan_margin = 6;
// Words a number folded at precision d may take: d + 2 kept and a carry.
inline constexpr km_u64 fold_extra_words = 3;
// Highest precision handed to a merge.
inline constexpr km_u64 precision_cap = km_u64{1} << 63;

inline constexpr char green = 'G';
inline constexpr char blue = 'B';
inline constexpr char purple = 'P';
inline constexpr char yellow = 'Y';
inline constexpr int quiet = kmb_StatusLine::draw_never;
inline constexpr int throttled = kmb_StatusLine::draw_throttled;

[[noreturn]] inline void invalid_parameters(const wchar_t* where) {
    kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, where, L"");
}

inline void require(bool condition, const wchar_t* where) {
    if (!condition) invalid_parameters(where);
}

inline km_u64 even_down(km_u64 n) { return n & ~km_u64{1}; }
inline km_u64 even_up(km_u64 n) { return (n + 1) & ~km_u64{1}; }

// The decimal digits of a number of `words` words, for the status line.
inline km_u64 digits_of_words(km_u64 words) {
    return static_cast<km_u64>(kmb_digits_per_word * static_cast<double>(words)) + 1;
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
inline void label_merge(StatusLabels& labels, km_u64 left_words) {
    labels.push("-  ", green, quiet);
    labels.push_count(digits_of_words(left_words), yellow, throttled);
}

// The top's label while a range too short for its own split recurses.
inline void label_leaf(StatusLabels& labels, km_u64 digits) {
    labels.push(" -> ", blue, quiet);
    labels.push_count(digits, yellow, throttled);
}

// Words of an operand that a product to precision p reads.
inline km_u64 kept(const kob_cdi_GFP& x, km_u64 p) { return std::min(x.L, p + kob_cdi_GFP::extra_precision); }

inline bool odd_count(km_u64 a, km_u64 b) { return ((b - a) & 1) != 0; }

// The exact numbers of a row taken over as big floats: same buffer, words,
// exponent and length, positive; the view keeps its capacity.
inline kob_cdi_GFP as_gfp(const kob_cdi_EFPh& x) { return kob_cdi_GFP(x); }

// An accumulator takes over a row's result in place: its buffer stays the
// accumulator's own, with the capacity it was given.
inline void take_over(kob_cdi_GFP& accumulator, const kob_cdi_GFP& x) {
    require(x.B == accumulator.B, L"take_over");
    accumulator.T = x.T;
    accumulator.exp = x.exp;
    accumulator.L = x.L;
    accumulator.sign = x.sign;
}
inline void take_over(kob_cdi_GFP& accumulator, const kob_cdi_EFPh& x) { take_over(accumulator, as_gfp(x)); }

// A view of words [offset, offset + length) of a buffer.
inline kob_cdi_EFPh efp_slot(km_u64* buffer, km_u64 offset, km_u64 length) {
    return kob_cdi_EFPh(buffer + offset, length);
}
inline kob_cdi_GFP gfp_slot(km_u64* buffer, km_u64 offset, km_u64 length) {
    return kob_cdi_GFP(buffer + offset, length);
}

// The product scratch of one plan: two transform areas, then its work area.
struct FoldPlan {
    ParameterHolder holder;
    void* D1;
    void* D2;
    void* S;
};

inline void plan_fold(FoldPlan& plan, const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, km_u64 length,
                      km_u64 threads, const wchar_t* where) {
    km_MULv3::make_tp_c64(plan.holder, length + fold_plan_margin, threads, tables);
    const km_MULv3::abstract_btp& params = *plan.holder.params;
    require(km_MULv3::plan_bytes(params) <= scratch_bytes, where);
    auto* base = static_cast<unsigned char*>(scratch);
    plan.D1 = base;
    plan.D2 = base + params.transform_bytes;
    plan.S = base + 2 * params.transform_bytes;
}

// Serial levels of a row: one when the row is at least half as large as the
// walk's first row, so its halves run one after the other with all threads.
inline km_u64 serial_levels(const kx_BSS_Chunk& first, const kx_BSS_Chunk& row) {
    return first.size <= 2 * row.size ? 1 : 0;
}

inline void log_row(kxr_EventLog* log, const char* label, km_u64 row, km_u64 done, km_u64 terms) {
    if (log != nullptr) log->log_progress(label, row, done, terms);
}

// The walk's rows as a range, checked.
inline void check_rows(const kx_BSS_Table& table, km_u64 first_row, const wchar_t* where) {
    require(!table.rows.empty() && first_row < table.rows.size(), where);
}

// What the step of every family reads beside its series and buffers: the
// event log, the products' tables and scratch, the threads, the status line.
struct WalkContext {
    kxr_EventLog* log;
    const TwiddleTables* tables;
    void* scratch;
    km_u64 scratch_bytes;
    km_u64 threads;
    kmb_StatusLine* status;
};

// K of a row: the words of each number of the series' recursion over numbers
// estimated at `words` words.
inline km_u64 row_words(const kx_BSS& series, km_u64 words, km_u64 levels, km_u64 threads) {
    return even_down(series.recursion_memory(words, levels, threads).words);
}

// The chunk walk of every family over the rows of a table, the last row
// first, each row under its progress labels and logged under `label`. Step
// gives what differs between the families:
//   words(row, levels)       K, the words of each number of the row's recursion;
//   last(row, levels, K)     the last row straight into the accumulators, checked;
//   compute(row, levels, K)  an earlier row into the chunk buffers, checked;
//   shown_words()            the words of the accumulator the fold's label shows;
//   fold(row)                that row folded into the accumulators at its precision.
// The first non-zero status of a step, else 0.
template <class Step>
int walk_rows(Step& step, const kx_BSS_Table& table, km_u64 first_row, const char* label, const wchar_t* where) {
    kxr_EventLog* log = step.log;
    kmb_StatusLine* status = step.status;
    check_rows(table, first_row, where);
    const km_u64 N = table.terms;
    const km_u64 R = table.rows.size();
    const kx_BSS_Chunk& head = table.rows[first_row];

    {
        const kx_BSS_Chunk& row = table.rows[R - 1];
        const km_u64 levels = serial_levels(head, row);
        const km_u64 K = step.words(row, levels);
        log_row(log, label, R - 1, 0, N);
        StatusLabels labels(status);
        kx_push_row_labels(labels, R - 1, 0, N, throttled);
        const int code = step.last(row, levels, K);
        if (code != 0) return code;
    }

    for (km_u64 i = R - 1; i-- > first_row;) {
        const kx_BSS_Chunk& row = table.rows[i];
        const km_u64 levels = serial_levels(head, row);
        const km_u64 K = step.words(row, levels);
        log_row(log, label, i, N - row.end, N);
        StatusLabels labels(status);
        kx_push_row_labels(labels, i, N - row.end, N, throttled);
        const int code = step.compute(row, levels, K);
        if (code != 0) return code;
        labels.push("  ", yellow, quiet);
        labels.push_count(digits_of_words(step.shown_words()), yellow, throttled);
        const int folded = step.fold(row);
        if (folded != 0) return folded;
    }
    return 0;
}

}  // namespace kx_BSW_parts
