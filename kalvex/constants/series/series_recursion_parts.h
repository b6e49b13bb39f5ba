// Helpers the RAM recursions of every series family share: views into the
// callers' buffers, the products with shared transforms, the fork and join of
// a parallel split. Internal to the series_recursion_*.cpp files.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/bignum/products.h"
#include "kalvex/constants/series/fold_products.h"
#include "kalvex/constants/series/series_recursion.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/threads.h"

namespace kx_BSR_parts {

using Transform = kob_cdi_EFPh::Transform;
using km_MULv3::abstract_btp;
using km_MULv3::ParameterHolder;
using km_MULv3::TwiddleTables;

[[noreturn]] inline void invalid_parameters() { kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"", L""); }

inline void require(bool condition) {
    if (!condition) invalid_parameters();
}

// Offsets into buffers stay even, so every number keeps the 16-byte alignment
// of its buffer that the product kernels rely on.
inline km_u64 even_up(km_u64 n) { return (n + 1) & ~km_u64{1}; }

inline km_u64* byte_offset(void* base, km_u64 bytes) { return reinterpret_cast<km_u64*>(static_cast<unsigned char*>(base) + bytes); }

// ---- Views -------------------------------------------------------------------

inline km_u64 used_words(const kob_cdi_EFPh& x) { return static_cast<km_u64>(x.T - x.B) + x.L; }
inline km_u64 used_words(const kob_cdi_GFP& x) { return static_cast<km_u64>(x.T - x.B) + x.L; }

// A view of the buffer's words [offset, offset + length).
inline kob_cdi_EFPh efp_view(km_u64* buffer, km_u64 offset, km_u64 length) { return kob_cdi_EFPh(buffer + offset, length); }
inline kob_cdi_GFP gfp_view(km_u64* buffer, km_u64 offset, km_u64 length) { return kob_cdi_GFP(buffer + offset, length); }

// The rest of x's buffer behind its significant words: where a serial
// recursion puts the right half's number.
inline kob_cdi_EFPh efp_after(const kob_cdi_EFPh& x) {
    const km_u64 offset = even_up(used_words(x));
    require(offset <= x.AL);
    return efp_view(x.B, offset, x.AL - offset);
}
inline kob_cdi_GFP gfp_after(const kob_cdi_GFP& x) {
    const km_u64 offset = even_up(used_words(x));
    require(offset <= x.AL);
    return gfp_view(x.B, offset, x.AL - offset);
}

// The leaf integers as exact numbers with exponent 0, keeping the leaf's hash.
inline void take_int(kob_cdi_EFPh& x, const kob_cdi_Int& i) {
    x.T = i.T;
    x.exp = 0;
    x.L = i.L;
    x.stored_hash = i.hash;
}
inline void take_int(kob_cdi_GFP& x, const kob_cdi_Int& i) {
    x.T = i.T;
    x.exp = 0;
    x.L = i.L;
    x.sign = 1;
    x.stored_hash = i.hash;
}

// Split point of a serial recursion: by size for long ranges, else the middle.
inline km_u64 serial_split(const kx_BSS& series, km_u64 a, km_u64 b) {
    return b - a > kx_BSR_size_split_threshold ? series.find_split(a, b) : (a + b) >> 1;
}

inline bool sign_rule(const kx_BSS& series, km_u64 a, km_u64 m) { return series.alternating != 0 && ((m - a) & 1) != 0; }

inline void after_merge(km_u64 a, km_u64 b, kob_cdi_EFPh* n0, kob_cdi_EFPh* n1, kob_cdi_EFPh* n2, kob_cdi_EFPh* n3) {
    if (kx_BSR_after_merge != nullptr) kx_BSR_after_merge(a, b, n0, n1, n2, n3);
}

// ---- Products with shared transforms -------------------------------------------

// The memory of one transform product: two transform areas, then the scratch.
struct Layout {
    const abstract_btp* params;
    void* D1;
    void* D2;
    void* S;
};

inline Layout lay_out(const ParameterHolder& holder, void* memory) {
    const abstract_btp& params = *holder.params;
    return {&params, memory, byte_offset(memory, params.transform_bytes),
            byte_offset(memory, 2 * params.transform_bytes)};
}

inline Layout exact_layout(ParameterHolder& holder, const TwiddleTables* tables, void* scratch, km_u64 bytes, km_u64 length,
                           km_u64 threads) {
    km_MULv3::make_tp_c64(holder, length, threads, tables);
    require(bytes >= km_MULv3::plan_bytes(*holder.params));
    return lay_out(holder, scratch);
}

inline Transform forward(const kob_cdi_EFPh& x, const Layout& layout, void* D) {
    layout.params->forward_c64(D, x.T, x.L, layout.S);
    return {D, layout.params, x.exp, x.L, x.stored_hash};
}

// Raised by the block of a merge that reads T_R, once T_R is transformed; the
// block whose first product writes T over T_R's words waits for it first, so
// the two blocks may run side by side. It is raised also when the reading
// block stops early, so the writer never waits for a block that has ended.
class ReadSignal {
public:
    void raise() {
        raised.store(true, std::memory_order_release);
        raised.notify_all();
    }
    void wait() const {
        while (!raised.load(std::memory_order_acquire)) raised.wait(false, std::memory_order_acquire);
    }

private:
    std::atomic<bool> raised{false};
};

struct RaiseOnExit {
    ReadSignal& signal;
    ~RaiseOnExit() { signal.raise(); }
};

// What a block of products signals: after reading the first product's
// operands, and before writing its first output.
struct BlockSignals {
    ReadSignal* raise_after_reads = nullptr;
    const ReadSignal* wait_before_writes = nullptr;
};

inline void between_reads_and_writes(const BlockSignals& signals) {
    if (signals.raise_after_reads != nullptr) signals.raise_after_reads->raise();
    if (signals.wait_before_writes != nullptr) signals.wait_before_writes->wait();
}

inline void block_starts(int block, km_u64 threads) {
    if (kx_BSR_block_start != nullptr) kx_BSR_block_start(block, threads);
}

// One exact product of the pair below: out = other * shared, the result
// exponent lowered to e when ext is set.
struct ExactProduct {
    kob_cdi_EFPh* out;
    const kob_cdi_EFPh* other;
    bool ext;
    std::int64_t e;
};

inline void inverse_into(const ExactProduct& p, void* S, const Transform& other, const Transform& shared) {
    // An inverse may overwrite its first transform only: the shared one stays
    // second so it survives for the next product.
    if (p.ext) {
        p.out->set_inverse_fmul_ext(S, other, shared, p.e);
    } else {
        p.out->set_inverse_fmul(S, other, shared);
    }
}

// first.out = first.other * shared, then second.out = second.other * shared,
// transforming shared once when both lengths get equal parameters. Outputs may
// lie over any operand: each product's operands are transformed before its
// inverse writes, and the first product's output must not hold the second
// product's operands.
inline void shared_products(const TwiddleTables* tables, void* scratch, km_u64 bytes, const kob_cdi_EFPh& shared,
                            const ExactProduct& first, const ExactProduct& second, km_u64 threads,
                            const BlockSignals& signals = {}) {
    const km_u64 length1 = shared.L + first.other->L;
    const km_u64 length2 = shared.L + second.other->L;
    ParameterHolder holder1;
    ParameterHolder holder2;
    const Layout layout1 = exact_layout(holder1, tables, scratch, bytes, length1, threads);
    const Layout layout2 = exact_layout(holder2, tables, scratch, bytes, length2, threads);
    if (km_MULv3::ftp_equal(*layout1.params, *layout2.params)) {
        const Layout& layout = length1 >= length2 ? layout1 : layout2;
        const Transform ts = forward(shared, layout, layout.D2);
        const Transform t1 = forward(*first.other, layout, layout.D1);
        between_reads_and_writes(signals);
        inverse_into(first, layout.S, t1, ts);
        inverse_into(second, layout.S, forward(*second.other, layout, layout.D1), ts);
        return;
    }
    const Transform ts1 = forward(shared, layout1, layout1.D2);
    const Transform t1 = forward(*first.other, layout1, layout1.D1);
    between_reads_and_writes(signals);
    inverse_into(first, layout1.S, t1, ts1);
    const Transform ts2 = forward(shared, layout2, layout2.D2);
    inverse_into(second, layout2.S, forward(*second.other, layout2, layout2.D1), ts2);
}

// Bytes shared_products takes with these operands on that many threads: one
// plan's or the other's, never both at once.
inline km_u64 shared_bytes(const TwiddleTables* tables, const kob_cdi_EFPh& shared, const kob_cdi_EFPh& first,
                           const kob_cdi_EFPh& second, km_u64 threads) {
    return std::max(km_MULv3::plan_bytes_c64(shared.L + first.L, threads, tables),
                    km_MULv3::plan_bytes_c64(shared.L + second.L, threads, tables));
}

// The two blocks of products of a three-number merge: block 0 reads T_R and
// writes neither T nor anything block 1 reads; block 1 writes T over T_R's
// words, and waits for block 0 to have read them when the two run side by
// side. Below two threads they run one after another without the frame.
template <class Need0, class Run0, class Need1, class Run1>
void merge_blocks(void* scratch, km_u64 bytes, km_u64 threads, Need0&& need0, Run0&& run0, Need1&& need1,
                  Run1&& run1) {
    ReadSignal t_r_read;
    if (threads < 2) {
        run0(scratch, bytes, threads, t_r_read);
        t_r_read.raise();
        run1(scratch, bytes, threads, t_r_read);
        return;
    }
    kx_fold_products(scratch, bytes, threads,
                     {{need0,
                       [&](void* memory, km_u64 part_bytes, km_u64 part_threads) {
                           const RaiseOnExit raise{t_r_read};
                           block_starts(0, part_threads);
                           run0(memory, part_bytes, part_threads, t_r_read);
                       }},
                      {need1, [&](void* memory, km_u64 part_bytes, km_u64 part_threads) {
                           block_starts(1, part_threads);
                           run1(memory, part_bytes, part_threads, t_r_read);
                       }}});
}

// The same two products through one plan for the longer: shared is
// transformed once whatever the lengths, so the first product's output may
// hold the shared operand.
inline void one_plan_products(const TwiddleTables* tables, void* scratch, km_u64 bytes, const kob_cdi_EFPh& shared,
                              const ExactProduct& first, const ExactProduct& second, km_u64 threads) {
    const km_u64 length = shared.L + std::max(first.other->L, second.other->L);
    ParameterHolder holder;
    const Layout layout = exact_layout(holder, tables, scratch, bytes, length, threads);
    const Transform ts = forward(shared, layout, layout.D2);
    inverse_into(first, layout.S, forward(*first.other, layout, layout.D1), ts);
    inverse_into(second, layout.S, forward(*second.other, layout, layout.D1), ts);
}

// x = x + y or x - y where y lies within x's positions; a sum whose addend
// reaches above x is formed in the scratch (free again once the products are
// done) and copied back.
inline void add_or_subtract(kob_cdi_EFPh& x, const kob_cdi_EFPh& y, bool subtract, void* scratch, km_u64 bytes) {
    if (subtract) {
        x.sub_int(y);
        return;
    }
    if (y.L <= x.L && y.exp >= x.exp && y.mag() <= x.mag() && x.T + x.L < x.B + x.AL) {
        x.add_int(y);
        return;
    }
    kob_cdi_EFPh sum(static_cast<km_u64*>(scratch), bytes / sizeof(km_u64));
    sum.set_add(x, y);
    x.set(sum);
}

// ---- Fork and join -------------------------------------------------------------

// The left half of a parallel split, as the forked thread sees it: the
// recursion it runs, behind a plain pointer so that every series class's task
// entry is the same, and its status and an exception it met, carried back to
// the forking thread.
struct ForkedHalf {
    int (*run)(const void* recursion);
    const void* recursion;
    int status = 0;
    std::exception_ptr failure;
};

inline void run_forked_half(kmb_Thread& thread) {
    auto& half = *static_cast<ForkedHalf*>(thread.data);
    try {
        half.status = half.run(half.recursion);
    } catch (...) {
        half.failure = std::current_exception();
    }
}

// The frame of every parallel split: left runs on a new thread (through the
// class's task entry) and right here; both are joined before anything leaves,
// also when the right half throws. A failed half's status is returned without
// merging, the left's first; else the merge's.
template <class Left, class Right, class Merge>
int fork_merge(kmb_THR_task task, const Left& left, Right&& right, Merge&& merge) {
    ForkedHalf half{[](const void* recursion) { return (*static_cast<const Left*>(recursion))(); }, &left, 0, {}};
    kmb_Thread thread;
    kmb_THR_fork(thread, task, &half);
    int right_status = 0;
    try {
        right_status = right();
    } catch (...) {
        kmb_THR_wait(thread);
        throw;
    }
    kmb_THR_wait(thread);
    if (half.failure) std::rethrow_exception(half.failure);
    if (half.status != 0) return half.status;
    if (right_status != 0) return right_status;
    return merge();
}

inline km_u64 half_words(km_u64 capacity) { return (capacity >> 1) & ~km_u64{1}; }
inline km_u64 half_bytes(km_u64 bytes) { return (bytes >> 1) & ~km_u64{15}; }

// Short ranges, and a budget of one task, never fork.
inline bool forks(km_u64 a, km_u64 b, km_u64 tasks) { return b - a >= kx_BSR_parallel_threshold && tasks >= 2; }

// One half's numbers in a two-number split.
struct TwoNumberViews {
    kob_cdi_EFPh T;
    kob_cdi_EFPh Q;
    kob_cdi_EFPh temp;
};

// The parallel split both two-number families share. Each places the halves
// in its own buffers (place(h) gives the left and the right views of h words)
// and merges them its own way; the test seam sees every merged T and Q.
template <class Series, class Place, class Merge>
int two_number_parallel(const Series& series, const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes,
                        kob_cdi_EFPh& T, kob_cdi_EFPh& Q, const kob_cdi_EFPh& temp, km_u64 a, km_u64 b,
                        km_u64 capacity, km_u64 tasks, km_u64 threads, Place&& place, Merge&& merge) {
    const km_u64 m = series.find_split(a, b);
    const km_u64 h = half_words(capacity);
    const km_u64 sh = half_bytes(scratch_bytes);
    require(T.AL >= 2 * h && Q.AL >= 2 * h && temp.AL >= 2 * h);
    std::array<TwoNumberViews, 2> halves = place(h);
    TwoNumberViews& left = halves[0];
    TwoNumberViews& right = halves[1];
    return fork_merge(
        Series::BSR_task,
        [&] {
            return series.BSR(tables, scratch, sh, left.T, left.Q, left.temp, a, m, h, tasks - tasks / 2, threads);
        },
        [&] {
            return series.BSR(tables, byte_offset(scratch, sh), sh, right.T, right.Q, right.temp, m, b, h, tasks / 2,
                              threads);
        },
        [&] {
            const int merged = merge(left, right, sign_rule(series, a, m), std::min(threads, tasks));
            after_merge(a, b, &T, &Q, nullptr, nullptr);
            return merged;
        });
}

}  // namespace kx_BSR_parts
