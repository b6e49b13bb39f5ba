#include "kalvex/constants/ram_drivers.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/bignum/big_float.h"
#include "kalvex/bignum/newton.h"
#include "kalvex/bignum/products.h"
#include "kalvex/constants/computation.h"
#include "kalvex/constants/constant.h"
#include "kalvex/constants/constant_series.h"
#include "kalvex/constants/division_run.h"
#include "kalvex/constants/modular_checks.h"
#include "kalvex/constants/series_summation.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/number_format.h"
#include "kalvex/runtime/base/status_line.h"
#include "kalvex/runtime/base/stopwatch.h"

namespace {

constexpr km_u64 alignment = 16;
// Phases push their labels without drawing; the status line draws them on
// its own schedule.
constexpr int label_mode = kmb_StatusLine::draw_never;
// The inverse square root's largest product and its temporaries, beyond p.
constexpr km_pL invsqrt_product_extra = 8;
constexpr km_pL invsqrt_temporary_extra = 6;
// Words a transform product is planned beyond its operands.
constexpr km_pL product_plan_extra = 6;

// ---------------------------------------------------------------------------
// Working-heap blocks; a zero size takes nothing.

km_u64* take_words(kxr_Computation& computation, km_u64 words) {
    if (words == 0) {
        return static_cast<km_u64*>(kmb_ALC_empty);
    }
    return static_cast<km_u64*>(kmb_ALC_alloc(computation.heap, 8 * words, alignment));
}

void* take_bytes(kxr_Computation& computation, km_u64 bytes) {
    return bytes == 0 ? kmb_ALC_empty : kmb_ALC_alloc(computation.heap, (bytes + 7) & ~km_u64{7}, alignment);
}

void release(void* block) {
    kmb_ALC_free_if(block);
}

void check(int code) {
    if (code != 0) {
        kmb_ERR_fatal("Computation Failed");
    }
}

// The start of a phase: its console line, the status clock and its label.
void begin_phase(kxr_Computation& computation, StatusLabels& labels, const char* text, const char* label) {
    kmb_CON_print(text);
    kmb_StatusLine::restart(computation.status);
    labels.push(label, 'W', label_mode);
}

void end_phase(kxr_Computation& computation) {
    kmb_StatusLine::print_time(computation.status, 'T');
}

void print_terms(km_u64 terms) {
    kmb_CON_print_u64_commas(terms, 0);
    kmb_CON_print(" terms\n");
}

// Moves a number into a new buffer of its capacity, which first fit places in
// the lowest hole that holds it; when that hole lies above the number, the
// number stays. Callers use it where they know a hole below holds it, so the
// new buffer never raises the heap's high-water mark.
void move_down(kxr_Computation& computation, kob_cdi_GFP& x) {
    auto* lower = take_words(computation, x.AL);
    if (lower > x.B) {
        release(lower);
        return;
    }
    const std::ptrdiff_t offset = x.T - x.B;
    std::copy(x.T, x.T + x.L, lower + offset);
    release(x.B);
    x.B = lower;
    x.T = lower + offset;
}

// The end of every run: the stopwatch stops before the output, which times
// its conversion on its own; the result's buffer goes last.
void finish_run(kxr_Computation& computation, const char* label, kmb_TIM_Stamp start, kob_cdi_GFP& result) {
    computation.stopwatch.stop();
    kmb_TIM_print_lap(label, start);
    kmb_CON_print("\n");
    computation.output_hex_B(result);
    computation.output_decimal_B(result);
    release(result.B);
}

// 1/sqrt(c) to the computation's precision, in a new number.
kob_cdi_GFP invsqrt_step(kxr_Computation& computation, km_u64 c) {
    const km_pL w = computation.p;
    StatusLabels labels(computation.status);
    begin_phase(computation, labels, "InvSqrt...\n", "Iterating: ");
    kxr_EventLog::log(&computation.event_log, "InvSqrt");
    kob_cdi_GFP r(take_words(computation, w + 3), w + 3);
    void* W = take_bytes(computation, km_MULv3::memory_c64(w + invsqrt_product_extra, computation.threads));
    km_u64* temporary = take_words(computation, w + invsqrt_temporary_extra);
    check(kxm_invsqrt_udw_B(computation.tables, W, r, c, w, temporary, w + invsqrt_temporary_extra,
                            computation.threads, computation.status));
    release(temporary);
    release(W);
    end_phase(computation);
    return r;
}

// A transform product's memory: the two operand transforms side by side, the
// inverse's scratch behind them.
struct ProductPlan {
    km_MULv3::ParameterHolder holder;
    void* first;
    void* second;
    void* scratch;

    ProductPlan(kxr_Computation& computation, km_pL length, void* memory) {
        km_MULv3::make_tp_c64(holder, length, computation.threads, computation.tables);
        const km_u64 transform = holder.params->transform_bytes;
        first = memory;
        second = static_cast<unsigned char*>(memory) + transform;
        scratch = static_cast<unsigned char*>(memory) + 2 * transform;
    }
    const km_MULv3::abstract_btp& params() const { return *holder.params; }
    km_u64 bytes() const { return 2 * holder.params->transform_bytes + holder.params->scratch_bytes; }
};

// The numbers of a chunk walk over a three- or two-number series, in the
// order the summation allocates them.
struct WalkNumbers {
    kob_cdi_GFP chunk1;
    kob_cdi_GFP T;
    kob_cdi_GFP Q;
    kob_cdi_GFP chunk2;
    void* scratch;
    km_u64 scratch_bytes;

    WalkNumbers(kxr_Computation& computation, const kx_BSS_Memory& m)
        : chunk1(take_words(computation, 2 * m.chunk_words), 2 * m.chunk_words),
          T(take_words(computation, m.accumulator_words), m.accumulator_words),
          Q(take_words(computation, m.accumulator_words), m.accumulator_words),
          chunk2(take_words(computation, 2 * m.chunk_words), 2 * m.chunk_words),
          scratch(take_bytes(computation, m.scratch_bytes)),
          scratch_bytes(m.scratch_bytes) {}

    void release_work() {
        release(scratch);
        release(chunk1.B);
        release(chunk2.B);
    }
};

// The precision the Euler-Mascheroni runs merge at: Q^2 and Q (B + Q^2) are
// products of up to 2w + 4 words.
km_pL euler_product_length(km_pL w) {
    return 2 * w + product_plan_extra;
}

// The Brent-McMillan sums A, B and Q of the first series; the scratch is at
// least what the products of the finishing step need.
struct EulerSums {
    kob_cdi_GFP Q;
    kob_cdi_GFP B;
    kob_cdi_GFP A;
    kob_cdi_GFP chunks[3];
    void* scratch;
    km_u64 scratch_bytes;
};

EulerSums sum_series_ab(kxr_Computation& computation, std::int32_t k) {
    const km_pL w = computation.p;
    StatusLabels labels(computation.status);
    begin_phase(computation, labels, "Summing Series A and B...  ", "Summing: ");
    const Series_EulerGamma_BM_AB series = kxr_series_euler_ab(k);
    kx_BSS_Table table;
    table.build(series, w, 1.0);
    print_terms(table.terms);
    const kx_BSS_Memory m = series.get_memory(table, 0, computation.threads);
    const km_u64 a = m.accumulator_words;
    const km_u64 c2 = 2 * m.chunk_words;
    // The finishing products reuse the walk's scratch; it must hold them.
    const km_u64 scratch_bytes =
        std::max(m.scratch_bytes, km_MULv3::memory_c64(euler_product_length(w), computation.threads));
    EulerSums sums{kob_cdi_GFP(take_words(computation, a), a),
                   kob_cdi_GFP(take_words(computation, a), a),
                   kob_cdi_GFP(take_words(computation, a), a),
                   {kob_cdi_GFP(take_words(computation, c2), c2), kob_cdi_GFP(take_words(computation, c2), c2),
                    kob_cdi_GFP(take_words(computation, c2), c2)},
                   take_bytes(computation, scratch_bytes),
                   scratch_bytes};
    check(series.B_PSR(&computation.event_log, computation.tables, sums.scratch, sums.scratch_bytes, table, 0, sums.Q,
                       sums.B, sums.A, sums.chunks[0], sums.chunks[1], sums.chunks[2], computation.threads,
                       computation.status));
    return sums;
}

// square = Q^2 and product = Q (B + Q^2), both at w words, with sum holding
// B + Q^2 on the way; product may be Q itself.
void finish_series_ab(kxr_Computation& computation, EulerSums& sums, kob_cdi_GFP& square, kob_cdi_GFP& sum,
                      kob_cdi_GFP& product) {
    const km_pL w = computation.p;
    const ProductPlan plan(computation, euler_product_length(w), sums.scratch);
    kob_Transform tq{};
    kob_cdi_GFP::make_transform(tq, sums.Q, plan.scratch, plan.params(), plan.first, w);
    square.set_inverse_fsqr_p(plan.scratch, tq, w);
    sum.set_add(sums.B, square, w);
    // The square consumed Q's transform: make it again.
    kob_cdi_GFP::make_transform(tq, sums.Q, plan.scratch, plan.params(), plan.first, w);
    kob_Transform ts{};
    kob_cdi_GFP::make_transform(ts, sum, plan.scratch, plan.params(), plan.second, w);
    product.set_inverse_fmul_p(plan.scratch, tq, ts, w);
}

// result -= k ln 2 with the primary formula of Log(2),
// ln 2 = 18 ArcCoth(26) - 2 ArcCoth(4801) + 8 ArcCoth(8749).
void subtract_log_n(kxr_Computation& computation, kob_cdi_GFP& result, std::int32_t k) {
    const std::int64_t k64 = k;
    kxf_ArcCoth_B(computation, result, 26, -18 * k64, computation.status);
    kxf_ArcCoth_B(computation, result, 4801, 2 * k64, computation.status);
    kxf_ArcCoth_B(computation, result, 8749, -8 * k64, computation.status);
}

// An index a class does not offer must not end in a "finished" computation
// without a result.
[[noreturn]] void unknown_algorithm() {
    kmb_ERR_fatal("Unknown Algorithm");
}

}  // namespace

// ---------------------------------------------------------------------------
// Drivers

void kxf_Sqrt_B(kxr_Computation& computation) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    kob_cdi_GFP result = invsqrt_step(computation, computation.param);
    result.mul_word(computation.param);
    finish_run(computation, "Square Root", start, result);
}

void kxf_GoldenRatio_B(kxr_Computation& computation) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    constexpr km_u64 five = 5;
    constexpr km_u64 one_half = km_u64{1} << 63;
    kob_cdi_GFP result = invsqrt_step(computation, five);
    result.mul_word(five);
    kxr_EventLog::log(&computation.event_log, "Shifting");
    if (result.L != 0) {
        result.mul_pow2(-1);
    }
    // sqrt(5)/2 = 1.118... has its first fractional word below 2^63, so the
    // half goes in without a carry.
    result.T[result.L - 2] += one_half;
    finish_run(computation, "Golden Ratio", start, result);
}

void kxf_E_Taylor_B(kxr_Computation& computation, bool exp_minus_one) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    const km_pL w = computation.p;
    const Series_E_Taylor series = kxr_series_e(exp_minus_one);
    kob_cdi_EFPh T(nullptr, km_pL{0});
    kob_cdi_EFPh Q(nullptr, km_pL{0});
    {
        StatusLabels labels(computation.status);
        begin_phase(computation, labels, "Summing Series...  ", "Summing: ");
        kxr_EventLog::log(&computation.event_log, "Summing Series");
        const km_u64 N = series.get_terms(w);
        print_terms(N);
        const kx_BSS_RecursionMemory m = series.recursion_memory(w, 1, computation.threads);
        T = kob_cdi_EFPh(take_words(computation, m.words), m.words);
        Q = kob_cdi_EFPh(take_words(computation, m.words), m.words);
        kob_cdi_EFPh third(take_words(computation, m.words), m.words);
        void* scratch = take_bytes(computation, m.scratch_bytes);
        // Terms 2 to N; the driver's 1 + 1 (or 1 - 1) stands for terms 0 and 1.
        check(series.B_BSR(computation.tables, scratch, m.scratch_bytes, T, Q, third, 1, N, m.words, 1,
                           computation.threads, computation.status));
        kx_BSR_check2(&computation.event_log, 1, N, T, Q, computation.threads);
        release(scratch);
        release(third.B);
        end_phase(computation);
    }
    kob_cdi_GFP result(nullptr, km_pL{0});
    if (exp_minus_one) {
        kxm_division_run(result, computation, kob_cdi_GFP(Q), kob_cdi_GFP(T), w, computation.status);
    } else {
        kxm_division_run(result, computation, kob_cdi_GFP(T), kob_cdi_GFP(Q), w, computation.status);
        // T/Q = e - 2 lies in (1/2, 1): its top word is the first below the
        // point, and the integer word 2 goes right above it.
        result.T[result.L] = 2;
        ++result.L;
    }
    release(T.B);
    release(Q.B);
    // First fit put the quotient above T and Q, where the summation's third
    // number had been. The output's radix conversion takes one block nearly
    // the size of the working memory, which the estimate counts right beside
    // the result: with the quotient left there, the block would not fit in
    // the holes of T and Q below it and would overrun the reservation by
    // their size. Their holes (m.words > w + 3 words each) take it instead.
    move_down(computation, result);
    finish_run(computation, "e", start, result);
}

void kxf_Pi_B(kxr_Computation& computation, const kx_BSS_P2B3_Type0& series, bool subtract, km_u64 A, km_u64 B,
              km_u64 C) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    const km_pL w = computation.p;
    kob_cdi_GFP T(nullptr, km_pL{0});
    kob_cdi_GFP Q(nullptr, km_pL{0});
    {
        StatusLabels labels(computation.status);
        begin_phase(computation, labels, "Summing Series...  ", "Summing: ");
        kx_BSS_Table table;
        // The reduced-memory flag halves the first row's reach.
        table.build(series, w, computation.param != 0 ? 0.5 : 1.0);
        print_terms(table.terms);
        WalkNumbers walk(computation, series.get_memory(table, 0, computation.threads));
        check(series.B_PSR(&computation.event_log, computation.tables, walk.scratch, walk.scratch_bytes, table, 0,
                           walk.T, walk.Q, walk.chunk1, walk.chunk2, computation.threads, computation.status));
        kxr_EventLog::log(&computation.event_log, "Finishing Series");
        // Passes over the whole numbers: at 2^23 digits they took 2.6 ms on
        // one thread while the other cores waited, 0.9 ms on 8 threads.
        const km_u64 threads = computation.threads;
        walk.chunk1.set_mul_word(walk.Q, A, threads);
        walk.Q.mul_word(B, threads);
        if (subtract) {
            walk.chunk2.set_sub(walk.chunk1, walk.T, w, threads);
        } else {
            walk.chunk2.set_add(walk.chunk1, walk.T, w, threads);
        }
        walk.T.set_truncated(walk.chunk2, w, threads);
        walk.release_work();
        end_phase(computation);
        T = walk.T;
        Q = walk.Q;
    }
    kob_cdi_GFP result(nullptr, km_pL{0});
    kxm_division_run(result, computation, Q, T, w, computation.status);
    release(Q.B);
    release(T.B);

    kob_cdi_GFP r = invsqrt_step(computation, C);
    {
        StatusLabels labels(computation.status);
        begin_phase(computation, labels, "Final Multiply...\n", "Mutiplying: ");
        kxr_EventLog::log(&computation.event_log, "Final Multiply");
        // Planned for the whole product of the two operands, and the memory
        // taken for that same length.
        const km_pL length = r.L + result.L + product_plan_extra;
        void* memory = take_bytes(computation, km_MULv3::memory_c64(length, computation.threads));
        const ProductPlan plan(computation, length, memory);
        kob_Transform tr{};
        kob_Transform tq{};
        kob_cdi_GFP::make_transforms(tr, r, plan.first, w, tq, result, plan.second, w, plan.scratch, plan.params(),
                                     length, computation.threads);
        result.set_inverse_fmul_p(plan.scratch, tr, tq, w);
        release(memory);
        release(r.B);
        end_phase(computation);
    }
    finish_run(computation, "Pi", start, result);
}

void kxf_Constant_P2B3_Type0_B(kxr_Computation& computation, const kx_BSS_P2B3_Type0& series, km_u64 A, km_u64 B,
                               const char* label) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    kob_cdi_GFP result(nullptr, km_pL{0});
    kxf_Series_B(result, series, computation, A, B, 1, computation.status);
    finish_run(computation, label, start, result);
}

void kxf_ArcCoth_constant_B(kxr_Computation& computation) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    const km_u64 x = computation.param;
    kob_cdi_GFP result(nullptr, km_pL{0});
    kxf_Series_B(result, kxr_series_arccoth(x), computation, 1, x, 1, computation.status);
    finish_run(computation, "ArcCoth", start, result);
}

void kxf_Log_Machin_B(kxr_Computation& computation, const kxr_LogTermList& formula) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    if (formula.count == 0) {
        kmb_ERR_fatal("Computation Failed");
    }
    const km_u64 x0 = formula.pairs[0].key;
    const std::int64_t c0 = formula.pairs[0].value;
    char text[96];
    std::snprintf(text, sizeof text, "%" PRId64 " ArcCoth( %" PRIu64 " )", c0, x0);
    kxr_EventLog::log(&computation.event_log, text);
    kmb_CON_print(text);
    kmb_CON_print(":\n");
    kob_cdi_GFP result(nullptr, km_pL{0});
    kxf_Series_B(result, kxr_series_arccoth(x0), computation, 1, x0, c0, computation.status);
    for (std::int64_t j = 1; j < formula.count; ++j) {
        kxf_ArcCoth_B(computation, result, formula.pairs[j].key, formula.pairs[j].value, computation.status);
    }
    finish_run(computation, "Log", start, result);
}

void kxf_Lemniscate_B(kxr_Computation& computation, const Series_ArcSinlemn& first, const Series_ArcSinlemn& second,
                      bool subtract) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    const km_pL w = computation.p;
    computation.event_log.log_term8(first.x_num, first.x_den);
    kob_cdi_GFP S1(nullptr, km_pL{0});
    kxf_Series_B(S1, first, computation, 1, first.x_den, static_cast<std::int64_t>(8 * first.x_num),
                 computation.status);
    kmb_CON_print("\n");
    computation.event_log.log_term4(second.x_num, second.x_den, subtract);
    kob_cdi_GFP S2(nullptr, km_pL{0});
    kxf_Series_B(S2, second, computation, 1, second.x_den, static_cast<std::int64_t>(4 * second.x_num),
                 computation.status);
    kob_cdi_GFP sum(take_words(computation, w + 2), w + 2);
    if (subtract) {
        sum.set_sub(S1, S2, w);
    } else {
        sum.set_add(S1, S2, w);
    }
    release(S2.B);
    S1.set_truncated(sum, w);
    release(sum.B);
    finish_run(computation, "Lemniscate", start, S1);
}

void kxf_Catalan_Huvent_B(kxr_Computation& computation) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    const km_pL w = computation.p;
    // (469137217 Q + 1334025 T) / (512265600 Q).
    constexpr km_u64 t_multiplier = 1334025;
    constexpr km_u64 q_addend = 469137217;
    constexpr km_u64 q_multiplier = 512265600;
    const Series_Catalan_Huvent series = kxr_series_catalan_huvent();
    kob_cdi_GFP T(nullptr, km_pL{0});
    kob_cdi_GFP Q(nullptr, km_pL{0});
    {
        StatusLabels labels(computation.status);
        begin_phase(computation, labels, "Summing Series...  ", "Summing: ");
        kx_BSS_Table table;
        table.build(series, w, 1.0);
        print_terms(table.terms);
        WalkNumbers walk(computation, series.get_memory(table, 0, computation.threads));
        check(series.B_PSR(&computation.event_log, computation.tables, walk.scratch, walk.scratch_bytes, table, 0,
                           walk.T, walk.Q, walk.chunk1, walk.chunk2, computation.threads, computation.status));
        walk.chunk2.set_mul_word(walk.T, t_multiplier);
        walk.chunk1.set_mul_word(walk.Q, q_addend);
        walk.Q.mul_word(q_multiplier);
        walk.T.set_add(walk.chunk1, walk.chunk2, w);
        walk.release_work();
        end_phase(computation);
        T = walk.T;
        Q = walk.Q;
    }
    kob_cdi_GFP result(nullptr, km_pL{0});
    kxm_division_run(result, computation, T, Q, w, computation.status);
    release(Q.B);
    release(T.B);
    finish_run(computation, "Catalan", start, result);
}

void kxf_EulerGamma_BM_B(kxr_Computation& computation, std::int32_t k) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    const km_pL w = computation.p;
    EulerSums sums = sum_series_ab(computation, k);
    {
        // X = Q (B + Q^2) into Q's number: the sum V of the formula times Q^3.
        finish_series_ab(computation, sums, sums.chunks[0], sums.chunks[1], sums.Q);
        release(sums.scratch);
        for (kob_cdi_GFP& chunk : sums.chunks) {
            release(chunk.B);
        }
        end_phase(computation);
    }
    // U/V into B's number.
    kxm_division_run_timed(computation, sums.B, sums.A, sums.Q, w, computation.status);
    release(sums.A.B);
    release(sums.Q.B);
    subtract_log_n(computation, sums.B, k);
    finish_run(computation, "Euler's Constant", start, sums.B);
}

void kxf_EulerGamma_BMR_B(kxr_Computation& computation, std::int32_t k) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    const km_pL w = computation.p;
    EulerSums sums = sum_series_ab(computation, k);
    const km_u64 a = sums.Q.AL;
    for (kob_cdi_GFP& chunk : sums.chunks) {
        release(chunk.B);
    }
    kob_cdi_GFP Y1(take_words(computation, a), a);
    kob_cdi_GFP Y2(take_words(computation, a), a);
    // Y1 = Q^2, Y2 = B + Q^2, Q = Q Y2.
    finish_series_ab(computation, sums, Y1, Y2, sums.Q);
    release(sums.scratch);
    end_phase(computation);
    kxm_division_run_timed(computation, sums.B, sums.A, sums.Q, w, computation.status);
    // Subtracts the refinement from U/V into Q's number; consumes B's, A's,
    // Y1's and Y2's buffers.
    kxf_EulerGamma_BMR_series_C_B(computation, k, sums.Q, sums.B, sums.A, Y1, Y2, computation.status);
    subtract_log_n(computation, sums.Q, k);
    finish_run(computation, "Euler's Constant", start, sums.Q);
}

// ---------------------------------------------------------------------------
// Slot 11 of each constant

void kxr_Constant_Sqrt::run_B(std::int32_t algorithm, kxr_Computation& computation) {
    if (algorithm != 0) {
        unknown_algorithm();
    }
    kxf_Sqrt_B(computation);
}

void kxr_Constant_GoldenRatio::run_B(std::int32_t algorithm, kxr_Computation& computation) {
    if (algorithm != 0) {
        unknown_algorithm();
    }
    kxf_GoldenRatio_B(computation);
}

void kxr_Constant_E::run_B(std::int32_t algorithm, kxr_Computation& computation) {
    if (!offers(algorithm)) {
        unknown_algorithm();
    }
    kxf_E_Taylor_B(computation, algorithm == 1);
}

void kxr_Constant_Pi::run_B(std::int32_t algorithm, kxr_Computation& computation) {
    // Chudnovsky: Pi = 4270934400 Q / ((13591409 Q - T) sqrt(10005));
    // Ramanujan:  Pi = 9801 Q / ((1103 Q + T) sqrt(8)).
    computation.param = 0;
    if (algorithm == 0) {
        kxf_Pi_B(computation, kxr_series_pi_chudnovsky(), true, 13591409, 4270934400, 10005);
    } else if (algorithm == 1) {
        kxf_Pi_B(computation, kxr_series_pi_ramanujan(), false, 1103, 9801, 8);
    } else {
        unknown_algorithm();
    }
}

void kxr_Constant_ArcCoth::run_B(std::int32_t algorithm, kxr_Computation& computation) {
    if (algorithm != 0) {
        unknown_algorithm();
    }
    kxf_ArcCoth_constant_B(computation);
}

void kxr_Constant_Log::run_B(std::int32_t algorithm, kxr_Computation& computation) {
    if (!offers(algorithm)) {
        unknown_algorithm();
    }
    kxf_Log_Machin_B(computation, formula(algorithm));
}

void kxr_Constant_Zeta3::run_B(std::int32_t algorithm, kxr_Computation& computation) {
    // AZ2: (12463 Q - T) / (10368 Q); AZ1: (77 Q - T) / (64 Q).
    if (algorithm == 0) {
        kxf_Constant_P2B3_Type0_B(computation, kxr_series_zeta3_az2(), 12463, 10368, "Zeta(3)");
    } else if (algorithm == 1) {
        kxf_Constant_P2B3_Type0_B(computation, kxr_series_zeta3_az1(), 77, 64, "Zeta(3)");
    } else {
        unknown_algorithm();
    }
}

void kxr_Constant_Lemniscate::run_B(std::int32_t algorithm, kxr_Computation& computation) {
    if (!offers(algorithm)) {
        unknown_algorithm();
    }
    // Made on the process heap, not the working heap.
    const auto first = std::make_unique<Series_ArcSinlemn>(kxr_series_lemniscate(algorithm, 0));
    const auto second = std::make_unique<Series_ArcSinlemn>(kxr_series_lemniscate(algorithm, 1));
    kxf_Lemniscate_B(computation, *first, *second, kxr_lemniscate_subtracts(algorithm));
}

void kxr_Constant_Catalan::run_B(std::int32_t algorithm, kxr_Computation& computation) {
    // Lupas: (19 Q - T) / (18 Q).
    if (algorithm == 0) {
        kxf_Constant_P2B3_Type0_B(computation, kxr_series_catalan_lupas(), 19, 18, "Catalan");
    } else if (algorithm == 1) {
        kxf_Catalan_Huvent_B(computation);
    } else {
        unknown_algorithm();
    }
}

void kxr_Constant_BrentMcMillan::run_B(std::int32_t algorithm, kxr_Computation& computation) {
    if (!offers(algorithm)) {
        unknown_algorithm();
    }
    kx_BM_warn_precision(k, computation.p);
    if (algorithm == 0) {
        kxf_EulerGamma_BMR_B(computation, k - 1);
    } else {
        kxf_EulerGamma_BM_B(computation, k);
    }
}
