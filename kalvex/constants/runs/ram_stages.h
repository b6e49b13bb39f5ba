// The stages every RAM run of a constant is made of: working-heap blocks,
// the phases' console lines and status labels, the inverse square root, the
// transform products' plan, the chunk walk's numbers and the end of the run.
// Internal to ram_drivers.cpp and the ram_series_*.cpp files.
#pragma once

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
#include "kalvex/constants/runs/division_run.h"
#include "kalvex/constants/runs/series_summation.h"
#include "kalvex/constants/series/constant_series.h"
#include "kalvex/constants/series/modular_checks.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/number_format.h"
#include "kalvex/runtime/base/status_line.h"
#include "kalvex/runtime/base/stopwatch.h"

namespace kxr_ram_stages {

inline constexpr km_u64 alignment = 16;
// Phases push their labels without drawing; the status line draws them on
// its own schedule.
inline constexpr int label_mode = kmb_StatusLine::draw_never;
// The inverse square root's largest product and its temporaries, beyond p.
inline constexpr km_pL invsqrt_product_extra = 8;
inline constexpr km_pL invsqrt_temporary_extra = 6;
// Words a transform product is planned beyond its operands.
inline constexpr km_pL product_plan_extra = 6;

// ---------------------------------------------------------------------------
// Working-heap blocks; a zero size takes nothing.

inline km_u64* take_words(kxr_Computation& computation, km_u64 words) {
    if (words == 0) {
        return static_cast<km_u64*>(kmb_ALC_empty);
    }
    return static_cast<km_u64*>(kmb_ALC_alloc(computation.heap, 8 * words, alignment));
}

inline void* take_bytes(kxr_Computation& computation, km_u64 bytes) {
    return bytes == 0 ? kmb_ALC_empty : kmb_ALC_alloc(computation.heap, (bytes + 7) & ~km_u64{7}, alignment);
}

inline void release(void* block) {
    kmb_ALC_free_if(block);
}

inline void check(int code) {
    if (code != 0) {
        kmb_ERR_fatal("Computation Failed");
    }
}

// The start of a phase: its console line, the status clock and its label.
inline void begin_phase(kxr_Computation& computation, StatusLabels& labels, const char* text, const char* label) {
    kmb_CON_print(text);
    kmb_StatusLine::restart(computation.status);
    labels.push(label, 'W', label_mode);
}

inline void end_phase(kxr_Computation& computation) {
    kmb_StatusLine::print_time(computation.status, 'T');
}

inline void print_terms(km_u64 terms) {
    kmb_CON_print_u64_commas(terms, 0);
    kmb_CON_print(" terms\n");
}

// Moves a number into a new buffer of its capacity, which first fit places in
// the lowest hole that holds it; when that hole lies above the number, the
// number stays. Callers use it where they know a hole below holds it, so the
// new buffer never raises the heap's high-water mark.
inline void move_down(kxr_Computation& computation, kob_cdi_GFP& x) {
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
inline void finish_run(kxr_Computation& computation, const char* label, kmb_TIM_Stamp start, kob_cdi_GFP& result) {
    computation.stopwatch.stop();
    kmb_TIM_print_lap(label, start);
    kmb_CON_print("\n");
    computation.output_hex_B(result);
    computation.output_decimal_B(result);
    release(result.B);
}

// 1/sqrt(c) to the computation's precision, in a new number.
inline kob_cdi_GFP invsqrt_step(kxr_Computation& computation, km_u64 c) {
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

// An index a class does not offer must not end in a "finished" computation
// without a result.
[[noreturn]] inline void unknown_algorithm() {
    kmb_ERR_fatal("Unknown Algorithm");
}

}  // namespace kxr_ram_stages
