#include "kalvex/constants/series_recursion.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/bignum/products.h"
#include "kalvex/constants/fold_products.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/threads.h"

kx_BSR_merge_hook kx_BSR_after_merge = nullptr;
kx_BSR_block_hook kx_BSR_block_start = nullptr;

namespace {

using Transform = kob_cdi_EFPh::Transform;
using km_MULv3::abstract_btp;
using km_MULv3::ParameterHolder;
using km_MULv3::TwiddleTables;

[[noreturn]] void invalid_parameters() { kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"", L""); }

void require(bool condition) {
    if (!condition) invalid_parameters();
}

// Offsets into buffers stay even, so every number keeps the 16-byte alignment
// of its buffer that the product kernels rely on.
km_u64 even_up(km_u64 n) { return (n + 1) & ~km_u64{1}; }

km_u64* byte_offset(void* base, km_u64 bytes) { return reinterpret_cast<km_u64*>(static_cast<unsigned char*>(base) + bytes); }

// ---- Views -------------------------------------------------------------------

km_u64 used_words(const kob_cdi_EFPh& x) { return static_cast<km_u64>(x.T - x.B) + x.L; }
km_u64 used_words(const kob_cdi_GFP& x) { return static_cast<km_u64>(x.T - x.B) + x.L; }

// A view of the buffer's words [offset, offset + length).
kob_cdi_EFPh efp_view(km_u64* buffer, km_u64 offset, km_u64 length) { return kob_cdi_EFPh(buffer + offset, length); }
kob_cdi_GFP gfp_view(km_u64* buffer, km_u64 offset, km_u64 length) { return kob_cdi_GFP(buffer + offset, length); }

// The rest of x's buffer behind its significant words: where a serial
// recursion puts the right half's number.
kob_cdi_EFPh efp_after(const kob_cdi_EFPh& x) {
    const km_u64 offset = even_up(used_words(x));
    require(offset <= x.AL);
    return efp_view(x.B, offset, x.AL - offset);
}
kob_cdi_GFP gfp_after(const kob_cdi_GFP& x) {
    const km_u64 offset = even_up(used_words(x));
    require(offset <= x.AL);
    return gfp_view(x.B, offset, x.AL - offset);
}

// The leaf integers as exact numbers with exponent 0, keeping the leaf's hash.
void take_int(kob_cdi_EFPh& x, const kob_cdi_Int& i) {
    x.T = i.T;
    x.exp = 0;
    x.L = i.L;
    x.stored_hash = i.hash;
}
void take_int(kob_cdi_GFP& x, const kob_cdi_Int& i) {
    x.T = i.T;
    x.exp = 0;
    x.L = i.L;
    x.sign = 1;
    x.stored_hash = i.hash;
}

// Split point of a serial recursion: by size for long ranges, else the middle.
km_u64 serial_split(const kx_BSS& series, km_u64 a, km_u64 b) {
    return b - a > kx_BSR_size_split_threshold ? series.find_split(a, b) : (a + b) >> 1;
}

bool sign_rule(const kx_BSS& series, km_u64 a, km_u64 m) { return series.alternating != 0 && ((m - a) & 1) != 0; }

void after_merge(km_u64 a, km_u64 b, kob_cdi_EFPh* n0, kob_cdi_EFPh* n1, kob_cdi_EFPh* n2, kob_cdi_EFPh* n3) {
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

Layout lay_out(const ParameterHolder& holder, void* memory) {
    const abstract_btp& params = *holder.params;
    return {&params, memory, byte_offset(memory, params.transform_bytes),
            byte_offset(memory, 2 * params.transform_bytes)};
}

Layout exact_layout(ParameterHolder& holder, const TwiddleTables* tables, void* scratch, km_u64 bytes, km_u64 length,
                    km_u64 threads) {
    km_MULv3::make_tp_c64(holder, length, threads, tables);
    require(bytes >= km_MULv3::plan_bytes(*holder.params));
    return lay_out(holder, scratch);
}

Transform forward(const kob_cdi_EFPh& x, const Layout& layout, void* D) {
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

void between_reads_and_writes(const BlockSignals& signals) {
    if (signals.raise_after_reads != nullptr) signals.raise_after_reads->raise();
    if (signals.wait_before_writes != nullptr) signals.wait_before_writes->wait();
}

void block_starts(int block, km_u64 threads) {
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

void inverse_into(const ExactProduct& p, void* S, const Transform& other, const Transform& shared) {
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
void shared_products(const TwiddleTables* tables, void* scratch, km_u64 bytes, const kob_cdi_EFPh& shared,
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
km_u64 shared_bytes(const TwiddleTables* tables, const kob_cdi_EFPh& shared, const kob_cdi_EFPh& first,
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
void one_plan_products(const TwiddleTables* tables, void* scratch, km_u64 bytes, const kob_cdi_EFPh& shared,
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
void add_or_subtract(kob_cdi_EFPh& x, const kob_cdi_EFPh& y, bool subtract, void* scratch, km_u64 bytes) {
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

void run_forked_half(kmb_Thread& thread) {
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

km_u64 half_words(km_u64 capacity) { return (capacity >> 1) & ~km_u64{1}; }
km_u64 half_bytes(km_u64 bytes) { return (bytes >> 1) & ~km_u64{15}; }

// Short ranges, and a budget of one task, never fork.
bool forks(km_u64 a, km_u64 b, km_u64 tasks) { return b - a >= kx_BSR_parallel_threshold && tasks >= 2; }

}  // namespace

km_u64 kx_BSR_initial_tasks(km_u64 threads) { return threads < 2 ? threads : 2 * threads; }

// ==== Exact three-number family ================================================

namespace {

// A leaf of either three-number recursion: the range's exact integers built
// in the numbers' own buffers. The second work integer is the scratch, as long
// as the temp's capacity but never beyond the scratch itself.
template <class Number>
int three_number_leaf(const kx_BSS_P2B3_Type0& series, void* scratch, km_u64 scratch_bytes, Number& T, Number& Q,
                      Number& P, Number& temp, km_u64 a, km_u64 b) {
    kob_cdi_Int iT(T.B, T.AL);
    kob_cdi_Int iQ(Q.B, Q.AL);
    kob_cdi_Int iP(P.B, P.AL);
    kob_cdi_Int i1(temp.B, temp.AL);
    kob_cdi_Int i2(static_cast<km_u64*>(scratch), std::min<km_u64>(temp.AL, scratch_bytes / sizeof(km_u64)));
    series.bsr_leaf(iT, iQ, iP, i1, i2, a, b);
    take_int(T, iT);
    take_int(Q, iQ);
    take_int(P, iP);
    return 0;
}

}  // namespace

int kx_BSS_P2B3_Type0::BSR(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
                           kob_cdi_EFPh& Q, kob_cdi_EFPh& P, kob_cdi_EFPh& temp, km_u64 a, km_u64 b,
                           km_u64 capacity, km_u64 tasks, km_u64 threads) const {
    return forks(a, b, tasks)
               ? BSR_parallel(tables, scratch, scratch_bytes, T, Q, P, temp, a, b, capacity, tasks, threads)
               : BSR_serial(tables, scratch, scratch_bytes, T, Q, P, temp, a, b);
}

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
    kob_cdi_EFPh T_R = efp_after(T);
    kob_cdi_EFPh Q_R = efp_after(Q);
    kob_cdi_EFPh P_R = efp_after(P);
    status = BSR_serial(tables, scratch, scratch_bytes, T_R, Q_R, P_R, temp, m, b);
    if (status != 0) return status;
    status = BSR_merge(tables, scratch, scratch_bytes, T, Q, P, temp, T_R, Q_R, P_R, sign_rule(*this, a, m));
    after_merge(a, b, &T, &Q, &P, nullptr);
    return status;
}

void kx_BSS_P2B3_Type0::BSR_task(kmb_Thread& thread) { run_forked_half(thread); }

int kx_BSS_P2B3_Type0::BSR_parallel(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes,
                                    kob_cdi_EFPh& T, kob_cdi_EFPh& Q, kob_cdi_EFPh& P, kob_cdi_EFPh& temp, km_u64 a,
                                    km_u64 b, km_u64 capacity, km_u64 tasks, km_u64 threads) const {
    const km_u64 m = find_split(a, b);
    const km_u64 h = half_words(capacity);
    const km_u64 sh = half_bytes(scratch_bytes);
    require(T.AL >= 2 * h && Q.AL >= 2 * h && P.AL >= 2 * h && temp.AL >= 2 * h);
    kob_cdi_EFPh T_L = efp_view(T.B, 0, h), Q_L = efp_view(Q.B, 0, h), P_L = efp_view(P.B, 0, h);
    kob_cdi_EFPh temp_L = efp_view(temp.B, 0, h);
    kob_cdi_EFPh T_R = efp_view(T.B, h, h), Q_R = efp_view(Q.B, h, h), P_R = efp_view(P.B, h, h);
    kob_cdi_EFPh temp_R = efp_view(temp.B, h, h);

    return fork_merge(
        BSR_task,
        [&] { return BSR(tables, scratch, sh, T_L, Q_L, P_L, temp_L, a, m, h, tasks - tasks / 2, threads); },
        [&] { return BSR(tables, byte_offset(scratch, sh), sh, T_R, Q_R, P_R, temp_R, m, b, h, tasks / 2, threads); },
        [&] {
            const int merged = BSR_merge_parallel(tables, scratch, scratch_bytes, T, Q, P, temp, T_L, Q_L, P_L, T_R,
                                                  Q_R, P_R, sign_rule(*this, a, m), std::min(threads, tasks));
            after_merge(a, b, &T, &Q, &P, nullptr);
            return merged;
        });
}

int kx_BSS_P2B3_Type0::BSR_merge(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
                                 kob_cdi_EFPh& Q, kob_cdi_EFPh& P, kob_cdi_EFPh& temp, const kob_cdi_EFPh& T_R,
                                 const kob_cdi_EFPh& Q_R, const kob_cdi_EFPh& P_R, bool subtract) const {
    return BSR_merge_parallel(tables, scratch, scratch_bytes, T, Q, P, temp, T, Q, P, T_R, Q_R, P_R, subtract, 1);
}

int kx_BSS_P2B3_Type0::BSR_merge_parallel(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes,
                                          kob_cdi_EFPh& T, kob_cdi_EFPh& Q, kob_cdi_EFPh& P, kob_cdi_EFPh& temp,
                                          const kob_cdi_EFPh& T_L, const kob_cdi_EFPh& Q_L,
                                          const kob_cdi_EFPh& P_L, const kob_cdi_EFPh& T_R,
                                          const kob_cdi_EFPh& Q_R, const kob_cdi_EFPh& P_R, bool subtract,
                                          km_u64 threads) const {
    // The outputs may be the left inputs themselves: keep the inputs' records.
    const kob_cdi_EFPh tl = T_L, ql = Q_L, pl = P_L, tr = T_R, qr = Q_R, pr = P_R;
    merge_blocks(
        scratch, scratch_bytes, threads,
        [&](km_u64 t) { return shared_bytes(tables, pl, tr, pr, t); },
        // temp = P_L T_R, then P = P_L P_R (P_L transformed once).
        [&](void* memory, km_u64 bytes, km_u64 t, ReadSignal& t_r_read) {
            shared_products(tables, memory, bytes, pl, {&temp, &tr, false, 0}, {&P, &pr, false, 0}, t,
                            {&t_r_read, nullptr});
        },
        [&](km_u64 t) { return shared_bytes(tables, qr, tl, ql, t); },
        // T = T_L Q_R kept at exponent 0, so the temp's words lie inside it;
        // then Q = Q_L Q_R (Q_R transformed once).
        [&](void* memory, km_u64 bytes, km_u64 t, const ReadSignal& t_r_read) {
            shared_products(tables, memory, bytes, qr, {&T, &tl, true, 0}, {&Q, &ql, false, 0}, t,
                            {nullptr, &t_r_read});
        });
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

Layout truncated_layout(ParameterHolder& holder, const TwiddleTables* tables, void* scratch, km_u64 length,
                        km_u64 threads) {
    km_MULv3::make_tp_c64(holder, length + truncated_plan_margin, threads, tables);
    return lay_out(holder, scratch);
}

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
    km_u64 first;
    km_u64 second;
    km_u64 shared_precision;
};

TruncatedLengths truncated_lengths(const kob_cdi_GFP& shared, const TruncatedProduct& first,
                                   const TruncatedProduct& second) {
    // The shared operand keeps the words the more precise product needs.
    const km_u64 p_shared = std::max(first.precision, second.precision);
    const km_u64 shared_words = kept(shared, p_shared);
    return {shared_words + kept(*first.other, first.precision), shared_words + kept(*second.other, second.precision),
            p_shared};
}

// Bytes shared_truncated takes on that many threads.
km_u64 truncated_bytes(const TwiddleTables* tables, const TruncatedLengths& lengths, km_u64 threads) {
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
        const Layout& layout = lengths.first >= lengths.second ? layout1 : layout2;
        kob_Transform ts;
        kob_cdi_GFP::make_transform(ts, shared, layout.S, *layout.params, layout.D2, lengths.shared_precision);
        product(first, layout, ts, signals);
        product(second, layout, ts, {});
        return;
    }
    kob_Transform ts1;
    kob_cdi_GFP::make_transform(ts1, shared, layout1.S, *layout1.params, layout1.D2, first.precision);
    product(first, layout1, ts1, signals);
    kob_Transform ts2;
    kob_cdi_GFP::make_transform(ts2, shared, layout2.S, *layout2.params, layout2.D2, second.precision);
    product(second, layout2, ts2, {});
}

}  // namespace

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
    return std::min(series.PrecisionAtIndex(m, reference), km_u64{1} << 63);
}

}  // namespace

int kx_BSS_P2B3_Type0::ASR_serial(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_GFP& T,
                                  kob_cdi_GFP& Q, kob_cdi_GFP& P, kob_cdi_GFP& temp, km_u64 a, km_u64 b,
                                  km_u64 precision, km_u64 reference) const {
    if (b - a < end_threshold || b - a < 2) {
        return three_number_leaf(*this, scratch, scratch_bytes, T, Q, P, temp, a, b);
    }
    const km_u64 m = serial_split(*this, a, b);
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
    const kob_cdi_GFP tl = T_L, ql = Q_L, pl = P_L, tr = T_R, qr = Q_R, pr = P_R;
    // temp = P_L T_R to the right half's precision, P = P_L P_R to c.
    const TruncatedProduct temp_product{&temp, &tr, p}, p_product{&P, &pr, c};
    const TruncatedProduct t_product{&T, &tl, c}, q_product{&Q, &ql, c};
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
    copy.set_truncated(T, c);
    if (subtract) {
        T.set_sub(copy, temp, c);
    } else {
        T.set_add(copy, temp, c);
    }
    return 0;
}

int kx_BSS_P2B3_Type0::PSR_merge(const TwiddleTables* tables, void* scratch, const kob_cdi_GFP& T_c,
                                 const kob_cdi_GFP& Q_c, const kob_cdi_GFP& P_c, kob_cdi_GFP& T_acc,
                                 kob_cdi_GFP& Q_acc, kob_cdi_GFP& temp1, kob_cdi_GFP& temp2, bool subtract,
                                 km_u64 precision, km_u64 threads) {
    const km_u64 d = precision;
    // temp1 = Q_acc T_c and Q_acc = Q_acc Q_c, sharing Q_acc's transform; the
    // old Q_acc is read from its transform only, so the product may overwrite it.
    shared_truncated(tables, scratch, Q_acc, {&temp1, &T_c, d}, {&Q_acc, &Q_c, d}, threads);
    temp2.set_mul(tables, scratch, T_acc, P_c, d, threads);
    if (subtract) {
        T_acc.set_sub(temp1, temp2, d, threads);
    } else {
        T_acc.set_add(temp1, temp2, d, threads);
    }
    return 0;
}

// ==== Two-number family ==========================================================

namespace {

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

}  // namespace

int kx_BSS_P2B2_BBP::BSR(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
                         kob_cdi_EFPh& Q, kob_cdi_EFPh& temp, km_u64 a, km_u64 b, km_u64 capacity, km_u64 tasks,
                         km_u64 threads) const {
    return forks(a, b, tasks) ? BSR_parallel(tables, scratch, scratch_bytes, T, Q, temp, a, b, capacity, tasks, threads)
                              : BSR_serial(tables, scratch, scratch_bytes, T, Q, temp, a, b);
}

int kx_BSS_P2B2_BBP::BSR_serial(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
                                kob_cdi_EFPh& Q, kob_cdi_EFPh& temp, km_u64 a, km_u64 b) const {
    if (b - a < end_threshold || b - a < 2) {
        T.T = T.B;
        Q.T = Q.B;
        bsr_leaf(T, Q, temp, a, b);
        return 0;
    }
    const km_u64 m = serial_split(*this, a, b);
    int status = BSR_serial(tables, scratch, scratch_bytes, T, Q, temp, a, m);
    if (status != 0) return status;
    kob_cdi_EFPh T_R = efp_after(T);
    kob_cdi_EFPh Q_R = efp_after(Q);
    status = BSR_serial(tables, scratch, scratch_bytes, T_R, Q_R, temp, m, b);
    if (status != 0) return status;
    status = BSR_merge(tables, scratch, scratch_bytes, T, Q, temp, T, Q, T_R, Q_R, sign_rule(*this, a, m), 1);
    after_merge(a, b, &T, &Q, nullptr, nullptr);
    return status;
}

void kx_BSS_P2B2_BBP::BSR_task(kmb_Thread& thread) { run_forked_half(thread); }

int kx_BSS_P2B2_BBP::BSR_parallel(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes,
                                  kob_cdi_EFPh& T, kob_cdi_EFPh& Q, kob_cdi_EFPh& temp, km_u64 a, km_u64 b,
                                  km_u64 capacity, km_u64 tasks, km_u64 threads) const {
    return two_number_parallel(
        *this, tables, scratch, scratch_bytes, T, Q, temp, a, b, capacity, tasks, threads,
        [&](km_u64 h) {
            const TwoNumberViews left{efp_view(T.B, 0, h), efp_view(Q.B, 0, h), efp_view(temp.B, 0, h)};
            const TwoNumberViews right{efp_view(T.B, h, h), efp_view(Q.B, h, h), efp_view(temp.B, h, h)};
            return std::array<TwoNumberViews, 2>{left, right};
        },
        [&](const TwoNumberViews& left, const TwoNumberViews& right, bool subtract, km_u64 merge_threads) {
            return BSR_merge(tables, scratch, scratch_bytes, T, Q, temp, left.T, left.Q, right.T, right.Q, subtract,
                             merge_threads);
        });
}

int kx_BSS_P2B2_BBP::BSR_merge(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
                               kob_cdi_EFPh& Q, kob_cdi_EFPh& temp, const kob_cdi_EFPh& T_L,
                               const kob_cdi_EFPh& Q_L, const kob_cdi_EFPh& T_R, const kob_cdi_EFPh& Q_R,
                               bool subtract, km_u64 threads) {
    const kob_cdi_EFPh tl = T_L, ql = Q_L, tr = T_R, qr = Q_R;
    const km_u64 length = std::max({qr.L + ql.L, qr.L + tl.L, ql.L + tr.L});
    ParameterHolder holder;
    const Layout layout = exact_layout(holder, tables, scratch, scratch_bytes, length, threads);
    // Each operand is transformed once. Q_L waits in D2 for its second
    // product, then Q_R in D1 for its.
    const Transform t_ql = forward(ql, layout, layout.D2);
    temp.set_inverse_fmul(layout.S, forward(tr, layout, layout.D1), t_ql);
    const Transform t_qr = forward(qr, layout, layout.D1);
    Q.set_inverse_fmul(layout.S, t_ql, t_qr);
    // Zero words below T when its exponent is above the temp's, so the temp's
    // words lie inside T.
    T.set_inverse_fmul_ext(layout.S, forward(tl, layout, layout.D2), t_qr, temp.exp);
    add_or_subtract(T, temp, subtract, scratch, scratch_bytes);
    return 0;
}

// ==== P = 1 family (e) ===========================================================

int Series_E_Taylor::BSR(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
                         kob_cdi_EFPh& Q, kob_cdi_EFPh& temp, km_u64 a, km_u64 b, km_u64 capacity, km_u64 tasks,
                         km_u64 threads) const {
    return forks(a, b, tasks) ? BSR_parallel(tables, scratch, scratch_bytes, T, Q, temp, a, b, capacity, tasks, threads)
                              : BSR_serial(tables, scratch, scratch_bytes, T, Q, temp, a, b);
}

int Series_E_Taylor::BSR_serial(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
                                kob_cdi_EFPh& Q, kob_cdi_EFPh& temp, km_u64 a, km_u64 b) const {
    if (b - a <= kx_BSR_exp_leaf_terms) {
        kob_cdi_Int iT(T.B, T.AL);
        kob_cdi_Int iQ(Q.B, Q.AL);
        if (alternating) {
            int_split_expm1(iT, iQ, a, b);
        } else {
            int_split_exp1(iT, iQ, a, b);
        }
        take_int(T, iT);
        take_int(Q, iQ);
        return 0;
    }
    const km_u64 m = serial_split(*this, a, b);
    int status = BSR_serial(tables, scratch, scratch_bytes, T, Q, temp, a, m);
    if (status != 0) return status;
    // The right half's T goes to the temp; its Q, and its own temp in T's
    // buffer, behind the longer of the left's numbers.
    const km_u64 w = even_up(std::max(used_words(T), used_words(Q)));
    require(w <= T.AL && w <= Q.AL);
    kob_cdi_EFPh T_R = efp_view(temp.B, 0, temp.AL);
    kob_cdi_EFPh Q_R = efp_view(Q.B, w, Q.AL - w);
    kob_cdi_EFPh temp_R = efp_view(T.B, w, T.AL - w);
    status = BSR_serial(tables, scratch, scratch_bytes, T_R, Q_R, temp_R, m, b);
    if (status != 0) return status;
    status = BSR_merge(tables, scratch, scratch_bytes, T, Q, T, Q, T_R, Q_R, sign_rule(*this, a, m), 1);
    after_merge(a, b, &T, &Q, nullptr, nullptr);
    return status;
}

void Series_E_Taylor::BSR_task(kmb_Thread& thread) { run_forked_half(thread); }

int Series_E_Taylor::BSR_parallel(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes,
                                  kob_cdi_EFPh& T, kob_cdi_EFPh& Q, kob_cdi_EFPh& temp, km_u64 a, km_u64 b,
                                  km_u64 capacity, km_u64 tasks, km_u64 threads) const {
    return two_number_parallel(
        *this, tables, scratch, scratch_bytes, T, Q, temp, a, b, capacity, tasks, threads,
        [&](km_u64 h) {
            // Placed so the merge can write Q over the children's temporaries
            // and T over the left's numbers: left T and Q in T's buffer, right
            // T and Q in the temp's, the two temps in Q's.
            const TwoNumberViews left{efp_view(T.B, 0, h), efp_view(T.B, h, h), efp_view(Q.B, 0, h)};
            const TwoNumberViews right{efp_view(temp.B, 0, h), efp_view(temp.B, h, h), efp_view(Q.B, h, h)};
            return std::array<TwoNumberViews, 2>{left, right};
        },
        [&](const TwoNumberViews& left, const TwoNumberViews& right, bool subtract, km_u64 merge_threads) {
            return BSR_merge(tables, scratch, scratch_bytes, T, Q, left.T, left.Q, right.T, right.Q, subtract,
                             merge_threads);
        });
}

int Series_E_Taylor::BSR_merge(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
                               kob_cdi_EFPh& Q, const kob_cdi_EFPh& T_L, const kob_cdi_EFPh& Q_L,
                               const kob_cdi_EFPh& T_R, const kob_cdi_EFPh& Q_R, bool subtract, km_u64 threads) {
    const kob_cdi_EFPh tl = T_L, ql = Q_L, tr = T_R, qr = Q_R;
    // Q first: in the parallel layout Q_L lies in T's buffer, which T's
    // product then overwrites.
    one_plan_products(tables, scratch, scratch_bytes, qr, {&Q, &ql, false, 0}, {&T, &tl, true, 0}, threads);
    Q.strip_low_zeros();
    add_or_subtract(T, tr, subtract, scratch, scratch_bytes);
    return 0;
}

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
