// The tail-first swap-mode sum that every series family shares: the trailing
// rows of the table at once in RAM, every earlier row by a checkpointed range
// recursion, each merged into the running tail. The families differ only in
// how many numbers a range has, how a range is summed in RAM and which merges
// fold the halves and the tail; a family type supplies those:
//
//   using Series;                         the series class summed
//   numbers                               results of a range (P, Q[, R[, T]])
//   running                               numbers of the running tail
//   range_frame, tail_frame               the frames' names in the checkpoint
//   running_names                         the tail's saved names, in order
//   start_names, start_too_small          the tail's first files; the stop
//                                         when not even the last row fits
//   walk(series, computation, scratch, scratch_bytes, table, row, tail,
//        chunks) -> the RAM chunk walk from row on into tail (0: done)
//   end(series, computation, range, a, b) -> false when [a, b) must be split
//   merge_exact(series, context, range, left, right, subtract)
//   merge_tail(series, context, tail, block, running, subtract, precision)
//
// The order of every step's saved entries is part of the checkpoint format.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kalvex/bignum/swap_float.h"
#include "kalvex/checkpoint/checkpoint.h"
#include "kalvex/constants/computation.h"
#include "kalvex/constants/runs/swap_stages.h"
#include "kalvex/constants/series/series_engine.h"
#include "kalvex/constants/series/series_row_labels.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/heap.h"

// Names of the left (0) and right (1) halves of a range, in saving order.
inline constexpr const wchar_t* kxr_range_names[2][4] = {{L"P0", L"Q0", L"R0", L"T0"},
                                                          {L"P1", L"Q1", L"R1", L"T1"}};

// What the families whose tail is the pair P, Q share: the RAM walk of both
// takes the same accumulators and chunk numbers.
template <class SeriesClass>
struct kxr_PairTailFamily {
    using Series = SeriesClass;
    static constexpr int running = 2;
    static constexpr const wchar_t* running_names[running] = {L"P1", L"Q1"};
    static constexpr const wchar_t* start_names[running] = {L"kxf_Pstart.sf", L"kxf_Qstart.sf"};

    static int walk(const Series& series, kxr_Computation& computation, void* scratch, km_u64 scratch_bytes,
                    const kx_BSS_Table& table, km_u64 row, std::vector<kob_cdi_GFP>& tail,
                    std::vector<kob_cdi_GFP>& chunks) {
        const kxr_SwapContext& context = computation.swap;
        return series.B_PSR(&computation.event_log, context.tables, scratch, scratch_bytes, table, row, tail[0],
                            tail[1], chunks[0], chunks[1], context.threads, context.status);
    }
};

template <class Family>
using kxr_RangeNumbers = std::array<kof_cdi_GFP, Family::numbers>;
template <class Family>
using kxr_TailNumbers = std::array<kof_cdi_GFP, Family::running>;

// The trailing rows from c on, summed in RAM into the tail: c is the lowest
// row, not below stop, from which every later row fits the buffer.
template <class Family>
km_u64 kxr_tail_start_S(const typename Family::Series& series, kxr_Computation& computation,
                        const kx_BSS_Table& table, km_u64 stop, kxr_TailNumbers<Family>& tail) {
    constexpr km_u64 word_bytes = 8;
    const kxr_SwapContext& context = computation.swap;
    // The walk's scratch, its accumulators and chunk numbers of twice the
    // chunk bound, one of each per tail number.
    auto need = [&](km_u64 row) {
        const kx_BSS_Memory m = series.get_memory(table, row, context.threads);
        return m.scratch_bytes + Family::running * word_bytes * (m.accumulator_words + 2 * m.chunk_words);
    };
    const km_u64 rows = table.rows.size();
    km_u64 c = rows;
    while (c > 0) {
        const km_u64 l = c - 1;
        if (need(l) > context.bytes) break;
        c = l;
        if (l <= stop) break;
    }
    if (c == rows) kmb_ERR_fatal(Family::start_too_small);
    const kx_BSS_Memory m = series.get_memory(table, c, context.threads);
    auto* at = reinterpret_cast<unsigned char*>(context.buffer);
    void* scratch = at;
    at += kmb_round16(m.scratch_bytes);
    auto take = [&at](km_u64 words) {
        auto* w = reinterpret_cast<km_u64*>(at);
        at += word_bytes * words;
        return w;
    };
    std::vector<kob_cdi_GFP> accumulators;
    std::vector<kob_cdi_GFP> chunks;
    for (int i = 0; i < Family::running; i++) accumulators.emplace_back(take(m.accumulator_words), m.accumulator_words);
    for (int i = 0; i < Family::running; i++) chunks.emplace_back(take(2 * m.chunk_words), 2 * m.chunk_words);
    if (Family::walk(series, computation, scratch, m.scratch_bytes, table, c, accumulators, chunks) != 0) {
        kmb_ERR_fatal("Computation Failed");
    }
    for (int i = 0; i < Family::running; i++) {
        tail[i] = kof_cdi_GFP::make_from_ram(*context.files, Family::start_names[i], accumulators[i]);
    }
    return c;
}

// The range [a, b) into range: in RAM when it fits, else split in two halves,
// each half's numbers saved once complete.
template <class Family>
void kxr_range_S(const typename Family::Series& series, kxr_Computation& computation,
                 kxr_RangeNumbers<Family>& range, std::int32_t depth, km_u64 a, km_u64 b) {
    if (Family::end(series, computation, range, a, b)) return;
    const km_u64 m = series.find_split(a, b);
    const std::int32_t level = depth + 1;
    km_SFP_sfd& files = *computation.swap.files;
    kxr_DriverFrame frame(*computation.saved, Family::range_frame);
    std::array<kof_cdi_GFP*, Family::numbers> left{};
    if (frame.runs(1)) {
        StatusLabels labels(computation.status);
        labels.push("0", 'G', kxr_stage_label_mode);
        kxr_range_S<Family>(series, computation, range, level, a, m);
    }
    if (frame.runs(2)) {
        frame->set_step(1);
        for (int i = 0; i < Family::numbers; i++) {
            left[i] = kxr_keep_number(computation, frame, 1, kxr_range_names[0][i], level, range[i]);
        }
        computation.commit_step(*frame.frame);
        StatusLabels labels(computation.status);
        labels.push("1", 'G', kxr_stage_label_mode);
        kxr_range_S<Family>(series, computation, range, level, m, b);
    }
    frame->set_step(2);
    for (kof_cdi_GFP*& number : left) {
        number = frame.replays(2) ? frame->process_GFP_loading(files) : frame->process_GFP_running(number);
    }
    std::array<kof_cdi_GFP*, Family::numbers> right{};
    for (int i = 0; i < Family::numbers; i++) {
        right[i] = kxr_keep_number(computation, frame, 2, kxr_range_names[1][i], level, range[i]);
    }
    computation.commit_step(*frame.frame);
    const bool subtract = series.alternating != 0 && (m - a) % 2 == 1;
    Family::merge_exact(series, computation.swap, range, left, right, subtract);
}

// A block of the tail as the RAM walk shows its rows: the share of the terms
// summed before it, then its number. A block takes long, so it is shown at
// once.
inline void kxr_push_block_labels(StatusLabels& labels, const kx_BSS_Table& table, km_u64 c) {
    kx_push_row_labels(labels, c, table.terms - table.rows[c].end, table.terms, kxr_stage_label_mode);
}

// The whole table into the running tail, tail first, down to row stop.
template <class Family>
void kxr_tail_S(const typename Family::Series& series, kxr_Computation& computation, const kx_BSS_Table& table,
                kxr_TailNumbers<Family>& tail) {
    constexpr km_u64 stop = 0;
    km_SFP_sfd& files = *computation.swap.files;
    const auto last_row = static_cast<std::int64_t>(table.rows.size()) - 1;
    kxr_DriverFrame frame(*computation.saved, Family::tail_frame);
    km_u64 c = 0;
    if (frame.runs(1)) {
        c = kxr_tail_start_S<Family>(series, computation, table, stop, tail);
        if (c <= stop) return;
        c--;
    }
    for (bool resumed = true;; resumed = false) {
        std::array<kof_cdi_GFP*, Family::running> running{};
        kxr_RangeNumbers<Family> range;
        if (!(resumed && frame.replays(2))) {
            frame->set_step(1);
            if (resumed && frame.replays(1)) {
                c = static_cast<km_u64>(frame->load_int_in(0, last_row));
                for (kof_cdi_GFP*& number : running) number = frame->process_GFP_loading(files);
            } else {
                frame->save_int(L"PSR:", static_cast<std::int64_t>(c));
                for (int i = 0; i < Family::running; i++) {
                    running[i] =
                        frame->process_GFP_adopt(Family::running_names[i], static_cast<std::int64_t>(c), tail[i]);
                }
            }
            computation.commit_step(*frame.frame);
            const kx_BSS_Chunk& row = table.rows[c];
            computation.event_log.log_progress("Series: ", c, table.terms - row.end, table.terms);
            StatusLabels labels(computation.status);
            kxr_push_block_labels(labels, table, c);
            kxr_range_S<Family>(series, computation, range, 0, row.first, row.end);
        }
        frame->set_step(2);
        std::array<kof_cdi_GFP*, Family::numbers> block{};
        if (resumed && frame.replays(2)) {
            c = static_cast<km_u64>(frame->load_int_in(0, last_row));
            for (kof_cdi_GFP*& number : block) number = frame->process_GFP_loading(files);
            for (kof_cdi_GFP*& number : running) number = frame->process_GFP_loading(files);
        } else {
            frame->save_int(L"PSR:", static_cast<std::int64_t>(c));
            for (int i = 0; i < Family::numbers; i++) {
                block[i] = frame->process_GFP_adopt(kxr_range_names[0][i], static_cast<std::int64_t>(c), range[i]);
            }
            for (kof_cdi_GFP*& number : running) number = frame->process_GFP_running(number);
        }
        computation.commit_step(*frame.frame);
        const kx_BSS_Chunk& row = table.rows[c];
        const bool subtract = series.alternating != 0 && ((row.first ^ row.end) & 1) != 0;
        StatusLabels labels(computation.status);
        kxr_push_block_labels(labels, table, c);
        Family::merge_tail(series, computation.swap, tail, block, running, subtract,
                           static_cast<km_pL>(row.precision));
        if (c <= stop) return;
        c--;
    }
}

// The stage "Summing Series...": the table for the precision, its term
// count, then the tail-first sum.
template <class Family>
void kxr_sum_series_S(const typename Family::Series& series, kxr_Computation& computation, km_u64 precision,
                      const char* line, const char* log, kxr_TailNumbers<Family>& tail) {
    StatusLabels labels(computation.status);
    kxr_begin_swap_stage(computation, line, log);
    kx_BSS_Table table;
    table.build(series, precision, 1.0);
    kxr_begin_summing(labels, table.terms);
    kxr_tail_S<Family>(series, computation, table, tail);
    kxr_EventLog::log(&computation.event_log, "Finishing Series");
}
