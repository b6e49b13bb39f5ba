/*
 * Sums a three-number series in RAM and turns its T and Q into one number. A table of the terms
 * sets the buffer sizes, the chunk walk fills the two accumulators, small multipliers are worked
 * in, and a division gives the quotient. The Machin-like terms wrap that path and add each
 * quotient to a running sum, while the Brent-McMillan correction does its own walk and products at
 * a shorter precision. Buffers are raw blocks of the computation's working heap, freed by hand,
 * and the work blocks go back before each division starts.
 */
#include "kalvex/constants/runs/series_summation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/constants/computation.h"
#include "kalvex/constants/runs/division_run.h"
#include "kalvex/constants/series/series_classes.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/number_format.h"
#include "kalvex/runtime/base/status_line.h"

namespace {

constexpr km_u64 alignment = 16;
constexpr int quiet = kmb_StatusLine::draw_never;

// Settings of the ArcCoth series of a Machin-like term.
constexpr km_u64 arccoth_memory_overhead = 9;
constexpr km_u64 arccoth_end_threshold = 16;
// Settings of series C of the refined Brent-McMillan formula.
constexpr km_u64 series_c_memory_overhead = 15;
constexpr km_u64 series_c_end_threshold = 8;
// The ArcCoth series keeps x^2 in one word.
constexpr km_u64 arccoth_largest_x = 4294967295;

// A block of the working heap, or the all-ones address for an empty size.
km_u64* take_words(kxr_Computation& computation, km_u64 words) {
    if (words == 0) return static_cast<km_u64*>(kmb_ALC_empty);
    return static_cast<km_u64*>(kmb_ALC_alloc(computation.heap, words * sizeof(km_u64), alignment));
}
void* take_bytes(kxr_Computation& computation, km_u64 bytes) {
    if (bytes == 0) return kmb_ALC_empty;
    return kmb_ALC_alloc(computation.heap, bytes, alignment);
}

void print_terms(km_u64 terms) {
    kmb_CON_print(kmb_STR_commas_u64(terms).c_str());
    kmb_CON_print(" terms\n");
}

// The memory of one summation: two chunk numbers (each twice the chunk bound,
// the merge temporaries of the fold), the two accumulators and the product
// scratch, allocated in this order.
struct SummationMemory {
    km_u64* chunk1_buffer;
    km_u64* T_buffer;
    km_u64* Q_buffer;
    km_u64* chunk2_buffer;
    void* scratch;
    kx_BSS_Memory sizes;

    SummationMemory(kxr_Computation& computation, const kx_BSS_Memory& m) : sizes(m) {
        chunk1_buffer = take_words(computation, 2 * m.chunk_words);
        T_buffer = take_words(computation, m.accumulator_words);
        Q_buffer = take_words(computation, m.accumulator_words);
        chunk2_buffer = take_words(computation, 2 * m.chunk_words);
        scratch = take_bytes(computation, m.scratch_bytes);
    }
    // Each call makes a new number over the same buffer and owns nothing. Once the walk is done,
    // the chunk buffers can so serve again as temporaries, provided the earlier number in them is
    // no longer read.
    kob_cdi_GFP chunk1() const { return kob_cdi_GFP(chunk1_buffer, 2 * sizes.chunk_words); }
    kob_cdi_GFP chunk2() const { return kob_cdi_GFP(chunk2_buffer, 2 * sizes.chunk_words); }
    kob_cdi_GFP T_acc() const { return kob_cdi_GFP(T_buffer, sizes.accumulator_words); }
    kob_cdi_GFP Q_acc() const { return kob_cdi_GFP(Q_buffer, sizes.accumulator_words); }
    // Split from the accumulators because T and Q may have to outlive the scratch and the chunks:
    // kxf_Series_B still divides them after this call. There is no destructor, so a block not
    // freed by hand stays taken.
    void free_work() {
        kmb_ALC_free_if(scratch);
        kmb_ALC_free_if(chunk1_buffer);
        kmb_ALC_free_if(chunk2_buffer);
    }
    void free_accumulators() {
        kmb_ALC_free_if(Q_buffer);
        kmb_ALC_free_if(T_buffer);
    }
};

// The walk of one summation; a failed product ends the program.
void walk(const kx_BSS_P2B3_Type0& series, kxr_Computation& computation, const kx_BSS_Table& table,
          SummationMemory& memory, kob_cdi_GFP& T_acc, kob_cdi_GFP& Q_acc, kob_cdi_GFP& chunk1, kob_cdi_GFP& chunk2,
          kmb_StatusLine* status) {
    const int code = series.B_PSR(&computation.event_log, computation.tables, memory.scratch,
                                  memory.sizes.scratch_bytes, table, 0, T_acc, Q_acc, chunk1, chunk2,
                                  computation.threads, status);
    if (code != 0) kmb_ERR_fatal("Computation Failed");
}

void free_number(const kob_cdi_GFP& x) { kmb_ALC_free_if(x.B); }

}  // namespace

// For 18 ArcCoth(26) the call has add 1, q_multiplier 26 and result_multiplier 18, which gives 18
// * (T + Q) / (26 * Q).
kob_cdi_GFP& kxf_Series_B(kob_cdi_GFP& result, const kx_BSS_P2B3_Type0& series, kxr_Computation& computation,
                          km_u64 add, km_u64 q_multiplier, std::int64_t result_multiplier, kmb_StatusLine* status) {
    const km_u64 p = computation.p;
    kob_cdi_GFP T_acc(static_cast<km_u64*>(nullptr), km_pL{0});
    kob_cdi_GFP Q_acc(static_cast<km_u64*>(nullptr), km_pL{0});
    {
        kmb_CON_print("Summing Series...  ");
        kmb_StatusLine::restart(status);
        StatusLabels labels(status);
        labels.push("Summing: ", 'W', quiet);

        kx_BSS_Table table;
        table.build(series, p, 1.0);
        print_terms(table.terms);

        SummationMemory blocks(computation, series.get_memory(table, 0, computation.threads));
        T_acc = blocks.T_acc();
        Q_acc = blocks.Q_acc();
        kob_cdi_GFP chunk1 = blocks.chunk1();
        kob_cdi_GFP chunk2 = blocks.chunk2();
        walk(series, computation, table, blocks, T_acc, Q_acc, chunk1, chunk2, status);

        // The walk counts term 1 positive; the formulas of the alternating
        // series subtract their sum from term 0.
        if (series.alternating != 0) T_acc.negate();
        // The chunk buffers are free after the walk and hold the multiple of Q and the sum. The
        // sum is then cut back into T's own buffer, because the chunk buffers are released before
        // the division. An add of 1 saves the word product.
        if (add != 0) {
            kob_cdi_GFP sum = blocks.chunk2();
            if (add == 1) {
                sum.set_add(T_acc, Q_acc, p);
            } else {
                kob_cdi_GFP addend = blocks.chunk1();
                addend.set_mul_word(Q_acc, add);
                sum.set_add(T_acc, addend, p);
            }
            T_acc.set_truncated(sum, p);
        }
        // Has to follow the addition, which needs Q without this factor; otherwise the added part
        // would be multiplied too.
        if (q_multiplier != 1) Q_acc.mul_word(q_multiplier);

        blocks.free_work();
        kmb_StatusLine::print_time(status, 'T');
    }

    kxm_division_run(result, computation, T_acc, Q_acc, p, status);
    free_number(Q_acc);
    free_number(T_acc);

    // The sign is taken off in unsigned arithmetic: -3 becomes 2^64 - 3, and 0 minus that is 3.
    // This also holds for the most negative value, whose magnitude 2^63 has no signed form.
    km_u64 magnitude = static_cast<km_u64>(result_multiplier);
    if (result_multiplier < 0) {
        result.negate();
        magnitude = 0 - magnitude;
    }
    if (magnitude != 1) result.mul_word(magnitude);
    return result;
}

// The accumulator must already hold a number in a buffer of its own, since the new sum is written
// back into it.
void kxf_ArcCoth_B(kxr_Computation& computation, kob_cdi_GFP& accumulator, km_u64 x, std::int64_t coefficient,
                   kmb_StatusLine* status) {
    // x^2 must fit the series' one-word field; Machin-like formulas and the
    // ArcCoth constant stay below 2^32.
    if (x < 2 || x > arccoth_largest_x) {
        kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"kxf_ArcCoth_B", L"");
    }
    const km_u64 p = computation.p;
    kmb_CON_print("\n");
    char text[80];
    std::snprintf(text, sizeof text, "%ld ArcCoth( %lu )", static_cast<long>(coefficient),
                  static_cast<unsigned long>(x));
    kxr_EventLog::log(&computation.event_log, text);
    kmb_CON_print(text);
    kmb_CON_print(":\n");

    // Cannot overflow after the range test: 4294967295 squared is 18446744065119617025, just below
    // 2^64.
    const km_u64 x_squared = x * x;
    const Series_ArcCoth series(false, arccoth_memory_overhead, arccoth_end_threshold, x_squared,
                                std::log(static_cast<double>(x_squared)));
    // (1 + T/Q) / x times the coefficient: the added Q is the first term.
    kob_cdi_GFP term(static_cast<km_u64*>(nullptr), km_pL{0});
    kxf_Series_B(term, series, computation, 1, x, coefficient, status);

    const km_u64 sum_words = p + kob_cdi_GFP::extra_precision;
    kob_cdi_GFP sum(take_words(computation, sum_words), sum_words);
    sum.set_add(accumulator, term, p);
    accumulator.set_truncated(sum, p);
    free_number(term);
    free_number(sum);
}

// Builds the correction as one fraction, (T + Q) x^2 over 2^(k+2) Q y^2, so that a single division
// is enough, and subtracts it from value.
void kxf_EulerGamma_BMR_series_C_B(kxr_Computation& computation, std::int32_t k, kob_cdi_GFP& result,
                                   kob_cdi_GFP& value, kob_cdi_GFP& y, kob_cdi_GFP& x_source,
                                   kob_cdi_GFP& y_source, kmb_StatusLine* status) {
    const km_u64 p = computation.p;
    const km_u64 threads = computation.threads;
    // The series-C term is of size e^(-4n) (n = 2^k): e words below the
    // point. It needs at most e words of its own, and none beyond the target
    // precision p.
    const double e = 4 * std::ldexp(1.0, k) * kx_words_per_nat;
    // With p = 1000, e = 300 gives a reach of 300 and g = 301; e = 700 also gives 300, as only 300
    // words are left above the target's end. At e = 1100 the reach is negative and g is 0.
    const double reach = std::min(e, static_cast<double>(p) - e);
    const km_u64 g = reach < 0 ? 0 : kx_double_to_u64(reach) + 1;

    kmb_CON_print("\nSumming Series C...  ");
    kmb_StatusLine::restart(status);
    StatusLabels labels(status);
    labels.push("Summing: ", 'W', quiet);

    // The correction lies wholly below the target precision, so value is the answer. This exit
    // must free the same four numbers as the full path, and value only after the result has been
    // taken from it.
    if (g == 0) {
        kmb_CON_print("skipped\n");
        free_number(x_source);
        free_number(y_source);
        result.set_truncated(value, p);
        free_number(value);
        free_number(y);
        return;
    }

    // x is another name for result, whose buffer serves as a work number until the final
    // subtraction overwrites it.
    kob_cdi_GFP& x = result;
    x.set_truncated(x_source, g);
    y.set_truncated(y_source, g);
    free_number(x_source);
    free_number(y_source);

    const Series_EulerGamma_BM_C series(false, series_c_memory_overhead, series_c_end_threshold, k);
    kx_BSS_Table table;
    table.build_ASR(series, g, 0, threads, 1.0);
    print_terms(table.terms);

    kx_BSS_Memory sizes = series.get_memory(table, 0, threads);
    // One scratch block serves both the walk and the products of g-word numbers below, so it takes
    // the larger of the two needs.
    sizes.scratch_bytes = std::max(sizes.scratch_bytes, km_MULv3::memory_c64(2 * g + 4, threads));
    SummationMemory blocks(computation, sizes);
    kob_cdi_GFP T_acc = blocks.T_acc();
    kob_cdi_GFP Q_acc = blocks.Q_acc();
    kob_cdi_GFP chunk1 = blocks.chunk1();
    kob_cdi_GFP chunk2 = blocks.chunk2();
    walk(series, computation, table, blocks, T_acc, Q_acc, chunk1, chunk2, status);

    const km_MULv3::TwiddleTables* tables = computation.tables;
    kob_cdi_GFP u = blocks.chunk1();
    kob_cdi_GFP v = blocks.chunk2();
    // Both squares must be taken first: the next two steps overwrite y with T + Q and x with the
    // numerator. y is then free again to receive the denominator.
    u.set_sqr(tables, blocks.scratch, x, g, threads);
    v.set_sqr(tables, blocks.scratch, y, g, threads);
    y.set_add(T_acc, Q_acc, g);
    x.set_mul(tables, blocks.scratch, y, u, g, threads);
    if (Q_acc.L != 0 && k + 2 != 0) Q_acc.mul_pow2(k + 2);
    y.set_mul(tables, blocks.scratch, Q_acc, v, g, threads);
    blocks.free_work();
    blocks.free_accumulators();
    kmb_StatusLine::print_time(status, 'T');
    labels.release();

    kob_cdi_GFP correction(static_cast<km_u64*>(nullptr), km_pL{0});
    kxm_division_run(correction, computation, x, y, g, status);
    // The numerator in result has been used up by the division, so its buffer can take the final
    // value at the full precision p.
    result.set_sub(value, correction, p);
    free_number(correction);
    free_number(value);
    free_number(y);
}
