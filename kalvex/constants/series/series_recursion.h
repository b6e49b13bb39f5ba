// The arithmetic of binary splitting in RAM: the exact integers of a term range
// computed by recursive halving, forked over threads where the range is long,
// merged with transform multiplications; and the chunk merges that fold a
// row's numbers into the accumulators of a chunk walk.
//
// Five families, one per number layout:
//   exact three-number    kx_BSS_P2B3_Type0::BSR      T, Q, P   kob_cdi_EFPh
//   truncated three-number kx_BSS_P2B3_Type0::ASR     T, Q, P   kob_cdi_GFP
//   two-number            kx_BSS_P2B2_BBP::BSR        T, Q      kob_cdi_EFPh
//   two-number, P = 1     Series_E_Taylor::BSR        T, Q      kob_cdi_EFPh
//   four-number           Series_EulerGamma_BM_AB::BSR D, Q, B, A kob_cdi_EFPh
//
// Buffer discipline: every number is a view {T, L, AL, B} on a buffer of the
// caller. A recursion writes its results into the views it is given; the right
// half's results go into the same buffers behind the left half's words (an even
// number of words in, so every number keeps its 16-byte alignment), with what
// remains as capacity. A merge writes its products over the buffers that hold
// its operands: both operands of a product are forward-transformed into the
// scratch before the inverse writes the result. The scratch (pointer and bytes)
// holds the transforms and the products' working memory.
//
// Threads: a parallel split is governed by a task budget and a thread count.
// Ranges of 1000 terms or more with at least 2 tasks split by size, start the
// left half on a new thread with tasks - tasks/2 and run the right half on the
// calling thread with tasks/2; each merge multiplies with min(threads, tasks)
// threads (1 in the serial recursions). The halves write disjoint halves of
// every buffer and of the scratch, so nothing is locked.
//
// Status: every recursion and merge returns 0 on success; a non-zero status of
// a half is returned without merging (the left half's wins). Products raise
// km_exception for their own failures; an exception in a forked half is carried
// to the forking thread and rethrown there after the join.
//
// Exact numbers carry their residue modulo 2^61 - 1 through every operation;
// the chunk walks compare it with a fresh one after each row (modular_checks.h).
#pragma once

#include <cstdint>

#include "kalvex/bignum/big_float.h"
#include "kalvex/bignum/mul_interface.h"
#include "kalvex/bignum/series_numbers.h"
#include "kalvex/constants/series/series_engine.h"

class kmb_StatusLine;
class kxr_EventLog;
struct kmb_Thread;

// Ranges shorter than this never fork.
inline constexpr km_u64 kx_BSR_parallel_threshold = 1000;
// Ranges longer than this split by size; shorter ones at the middle index.
inline constexpr km_u64 kx_BSR_size_split_threshold = 100;
// Ranges of at most this many terms are leaves of the P = 1 family.
inline constexpr km_u64 kx_BSR_exp_leaf_terms = 15;

// The task budget a recursion top starts with: twice the thread count (the
// thread count itself below 2 threads).
km_u64 kx_BSR_initial_tasks(km_u64 threads);

// Test seam: when set, called after every exact merge of a recursion with the
// merged range and its numbers (T, Q, P; or D, Q, B, A; unused ones null), so a
// test can damage a word and see the modular check catch it. Never set by the
// program.
using kx_BSR_merge_hook = void (*)(km_u64 a, km_u64 b, kob_cdi_EFPh* n0, kob_cdi_EFPh* n1, kob_cdi_EFPh* n2,
                                   kob_cdi_EFPh* n3);
extern kx_BSR_merge_hook kx_BSR_after_merge;

// Test seam: when set, called on the thread that runs it as each block of
// products of a three-number merge on two threads or more starts, with the
// block (0: P_L T_R and P_L P_R; 1: T_L Q_R and Q_L Q_R) and the threads it
// has: fewer than the merge's when the blocks run side by side. Never set by
// the program.
using kx_BSR_block_hook = void (*)(int block, km_u64 threads);
extern kx_BSR_block_hook kx_BSR_block_start;

// ---- Three-number series (T, Q, P) -------------------------------------------

class kx_BSS_P2B3_Type0 : public kx_BSS {
public:
    using kx_BSS::kx_BSS;

    // Slot 5: the exact integers of the short range [a, b) with their hashes,
    // into T, Q and P; temp1 and temp2 are work space. Each concrete series
    // supplies it.
    virtual void bsr_leaf(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, kob_cdi_Int& temp1, kob_cdi_Int& temp2,
                          km_u64 a, km_u64 b) const = 0;

    // Exact recursion. T, Q, P and temp are views on buffers of at least
    // capacity words each.
    int BSR(const km_MULv3::TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
            kob_cdi_EFPh& Q, kob_cdi_EFPh& P, kob_cdi_EFPh& temp, km_u64 a, km_u64 b, km_u64 capacity, km_u64 tasks,
            km_u64 threads) const;
    int BSR_serial(const km_MULv3::TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
                   kob_cdi_EFPh& Q, kob_cdi_EFPh& P, kob_cdi_EFPh& temp, km_u64 a, km_u64 b) const;
    int BSR_parallel(const km_MULv3::TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
                     kob_cdi_EFPh& Q, kob_cdi_EFPh& P, kob_cdi_EFPh& temp, km_u64 a, km_u64 b, km_u64 capacity,
                     km_u64 tasks, km_u64 threads) const;
    static void BSR_task(kmb_Thread& thread);
    // Serial merge: T, Q, P hold L's numbers on entry and the merged ones on
    // exit; one thread.
    int BSR_merge(const km_MULv3::TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
                  kob_cdi_EFPh& Q, kob_cdi_EFPh& P, kob_cdi_EFPh& temp, const kob_cdi_EFPh& T_R,
                  const kob_cdi_EFPh& Q_R, const kob_cdi_EFPh& P_R, bool subtract) const;
    // Parallel merge: reads the halves, writes the full views T, Q, P (temp is
    // work space): T = T_L Q_R +/- P_L T_R, Q = Q_L Q_R, P = P_L P_R.
    int BSR_merge_parallel(const km_MULv3::TwiddleTables* tables, void* scratch, km_u64 scratch_bytes,
                           kob_cdi_EFPh& T, kob_cdi_EFPh& Q, kob_cdi_EFPh& P, kob_cdi_EFPh& temp,
                           const kob_cdi_EFPh& T_L, const kob_cdi_EFPh& Q_L, const kob_cdi_EFPh& P_L,
                           const kob_cdi_EFPh& T_R, const kob_cdi_EFPh& Q_R, const kob_cdi_EFPh& P_R,
                           bool subtract, km_u64 threads) const;

    // Truncated recursion (ASR rows): numbers kept to precision words; the right
    // half of every split gets PrecisionAtIndex(split, reference) words.
    int ASR(const km_MULv3::TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_GFP& T,
            kob_cdi_GFP& Q, kob_cdi_GFP& P, kob_cdi_GFP& temp, km_u64 a, km_u64 b, km_u64 capacity,
            km_u64 precision, km_u64 reference, km_u64 tasks, km_u64 threads) const;
    int ASR_serial(const km_MULv3::TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_GFP& T,
                   kob_cdi_GFP& Q, kob_cdi_GFP& P, kob_cdi_GFP& temp, km_u64 a, km_u64 b, km_u64 precision,
                   km_u64 reference) const;
    int ASR_parallel(const km_MULv3::TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_GFP& T,
                     kob_cdi_GFP& Q, kob_cdi_GFP& P, kob_cdi_GFP& temp, km_u64 a, km_u64 b, km_u64 capacity,
                     km_u64 precision, km_u64 reference, km_u64 tasks, km_u64 threads) const;
    static void ASR_task(kmb_Thread& thread);
    // Serial merge at left precision c and right precision p (the temp product
    // P_L T_R is kept to p words, the rest to c); T, Q, P hold L on entry.
    int ASR_merge(const km_MULv3::TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_GFP& T,
                  kob_cdi_GFP& Q, kob_cdi_GFP& P, kob_cdi_GFP& temp, const kob_cdi_GFP& T_R, const kob_cdi_GFP& Q_R,
                  const kob_cdi_GFP& P_R, bool subtract, km_u64 c, km_u64 p) const;
    int ASR_merge_parallel(const km_MULv3::TwiddleTables* tables, void* scratch, km_u64 scratch_bytes,
                           kob_cdi_GFP& T, kob_cdi_GFP& Q, kob_cdi_GFP& P, kob_cdi_GFP& temp,
                           const kob_cdi_GFP& T_L, const kob_cdi_GFP& Q_L, const kob_cdi_GFP& P_L,
                           const kob_cdi_GFP& T_R, const kob_cdi_GFP& Q_R, const kob_cdi_GFP& P_R, bool subtract,
                           km_u64 c, km_u64 p, km_u64 threads) const;

    // Folds an exact chunk standing left of the accumulator into it, at
    // precision words: T_acc = Q_acc T_c -/+ T_acc P_c, Q_acc = Q_acc Q_c. The
    // chunk numbers are the row's exact results re-labelled as kob_cdi_GFP;
    // temp1 and temp2 are work numbers of at least precision + 3 words.
    static int PSR_merge(const km_MULv3::TwiddleTables* tables, void* scratch, const kob_cdi_GFP& T_c,
                         const kob_cdi_GFP& Q_c, const kob_cdi_GFP& P_c, kob_cdi_GFP& T_acc, kob_cdi_GFP& Q_acc,
                         kob_cdi_GFP& temp1, kob_cdi_GFP& temp2, bool subtract, km_u64 precision, km_u64 threads);

    // The chunk walk over rows first_row to the last, and the recursion tops
    // through which every row enters the recursions above. Defined with the
    // series summation in RAM.
    int B_PSR(kxr_EventLog* log, const km_MULv3::TwiddleTables* tables, void* scratch, km_u64 scratch_bytes,
              const kx_BSS_Table& table, km_u64 first_row, kob_cdi_GFP& T_acc, kob_cdi_GFP& Q_acc,
              kob_cdi_GFP& chunk1, kob_cdi_GFP& chunk2, km_u64 threads, kmb_StatusLine* status) const;
    int B_BSR_ASR(const km_MULv3::TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_GFP& T,
                  kob_cdi_GFP& Q, kob_cdi_GFP& P, kob_cdi_GFP& temp, km_u64 a, km_u64 b, km_u64 capacity,
                  km_u64 precision, km_u64 reference, km_u64 serial_levels, km_u64 threads,
                  kmb_StatusLine* status) const;
    int B_BSR(const km_MULv3::TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
              kob_cdi_EFPh& Q, kob_cdi_EFPh& P, kob_cdi_EFPh& temp, km_u64 a, km_u64 b, km_u64 capacity,
              km_u64 serial_levels, km_u64 threads, kmb_StatusLine* status) const;

protected:
    ~kx_BSS_P2B3_Type0() = default;
    kx_BSS_P2B3_Type0(const kx_BSS_P2B3_Type0&) = default;
    kx_BSS_P2B3_Type0& operator=(const kx_BSS_P2B3_Type0&) = default;
};

// ---- Two-number series (T, Q; P = 1, powers of two in the exponents) --------

class kx_BSS_P2B2_BBP : public kx_BSS {
public:
    using kx_BSS::kx_BSS;

    // Slot 5: the exact numbers of the short range [a, b) with their hashes;
    // temp is work space.
    virtual void bsr_leaf(kob_cdi_EFPh& T, kob_cdi_EFPh& Q, kob_cdi_EFPh& temp, km_u64 a, km_u64 b) const = 0;

    int BSR(const km_MULv3::TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
            kob_cdi_EFPh& Q, kob_cdi_EFPh& temp, km_u64 a, km_u64 b, km_u64 capacity, km_u64 tasks,
            km_u64 threads) const;
    int BSR_serial(const km_MULv3::TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
                   kob_cdi_EFPh& Q, kob_cdi_EFPh& temp, km_u64 a, km_u64 b) const;
    int BSR_parallel(const km_MULv3::TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
                     kob_cdi_EFPh& Q, kob_cdi_EFPh& temp, km_u64 a, km_u64 b, km_u64 capacity, km_u64 tasks,
                     km_u64 threads) const;
    static void BSR_task(kmb_Thread& thread);
    // T = T_L Q_R +/- Q_L T_R, Q = Q_L Q_R into the full views T and Q (which
    // may hold L's numbers); temp is work space.
    static int BSR_merge(const km_MULv3::TwiddleTables* tables, void* scratch, km_u64 scratch_bytes,
                         kob_cdi_EFPh& T, kob_cdi_EFPh& Q, kob_cdi_EFPh& temp, const kob_cdi_EFPh& T_L,
                         const kob_cdi_EFPh& Q_L, const kob_cdi_EFPh& T_R, const kob_cdi_EFPh& Q_R, bool subtract,
                         km_u64 threads);

    // Defined with the series summation in RAM.
    int B_PSR(kxr_EventLog* log, const km_MULv3::TwiddleTables* tables, void* scratch, km_u64 scratch_bytes,
              const kx_BSS_Table& table, km_u64 first_row, kob_cdi_GFP& T_acc, kob_cdi_GFP& Q_acc,
              kob_cdi_GFP& chunk1, kob_cdi_GFP& chunk2, km_u64 threads, kmb_StatusLine* status) const;
    int B_BSR(const km_MULv3::TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
              kob_cdi_EFPh& Q, kob_cdi_EFPh& temp, km_u64 a, km_u64 b, km_u64 capacity, km_u64 serial_levels,
              km_u64 threads, kmb_StatusLine* status) const;

protected:
    ~kx_BSS_P2B2_BBP() = default;
    kx_BSS_P2B2_BBP(const kx_BSS_P2B2_BBP&) = default;
    kx_BSS_P2B2_BBP& operator=(const kx_BSS_P2B2_BBP&) = default;
};

// ---- e: T/Q = sum of 1/((a+1)...(k)) over the range (P = 1) ------------------

class Series_E_Taylor final : public kx_BSS {
public:
    using kx_BSS::kx_BSS;

    // Size functions and term count, in series_estimates.cpp.
    km_u64 get_terms(km_u64 words) const override;
    double log_size(double n) const override;
    double log_precision(km_u64 a, km_u64 b) const override;

    // Integer leaves of the recursion, with the series classes: the running
    // loops (at least two terms) and the integer halving for ranges of at most
    // kx_BSR_exp_leaf_terms terms; alternating signs for exp(-1).
    static void leaf_exp1(kob_cdi_Int& T, kob_cdi_Int& Q, km_u64 a, km_u64 b);
    static void leaf_expm1(kob_cdi_Int& T, kob_cdi_Int& Q, km_u64 a, km_u64 b);
    static void int_split_exp1(kob_cdi_Int& T, kob_cdi_Int& Q, km_u64 a, km_u64 b);
    static void int_split_expm1(kob_cdi_Int& T, kob_cdi_Int& Q, km_u64 a, km_u64 b);

    // T, Q and temp are views on buffers of at least capacity words each.
    int BSR(const km_MULv3::TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
            kob_cdi_EFPh& Q, kob_cdi_EFPh& temp, km_u64 a, km_u64 b, km_u64 capacity, km_u64 tasks,
            km_u64 threads) const;
    int BSR_serial(const km_MULv3::TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
                   kob_cdi_EFPh& Q, kob_cdi_EFPh& temp, km_u64 a, km_u64 b) const;
    int BSR_parallel(const km_MULv3::TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
                     kob_cdi_EFPh& Q, kob_cdi_EFPh& temp, km_u64 a, km_u64 b, km_u64 capacity, km_u64 tasks,
                     km_u64 threads) const;
    static void BSR_task(kmb_Thread& thread);
    // Q = Q_L Q_R, then T = T_L Q_R +/- T_R, into the full views T and Q.
    static int BSR_merge(const km_MULv3::TwiddleTables* tables, void* scratch, km_u64 scratch_bytes,
                         kob_cdi_EFPh& T, kob_cdi_EFPh& Q, const kob_cdi_EFPh& T_L, const kob_cdi_EFPh& Q_L,
                         const kob_cdi_EFPh& T_R, const kob_cdi_EFPh& Q_R, bool subtract, km_u64 threads);

    // Defined with the series summation in RAM.
    int B_BSR(const km_MULv3::TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& T,
              kob_cdi_EFPh& Q, kob_cdi_EFPh& temp, km_u64 a, km_u64 b, km_u64 capacity, km_u64 serial_levels,
              km_u64 threads, kmb_StatusLine* status) const;
};

// ---- Brent-McMillan A and B series (D, Q, B, A; n = 2^log2_n) ----------------
//
// Q = product of k, D = Q * (sum of 1/k), B/Q^2 = sum of n^(2k)/(product of j
// from a+1 to k)^2, A/Q^3 = the same sum weighted by the partial harmonic sums.
// Buffers: B, A and the three work numbers hold capacity words each; D and Q
// hold capacity / 2 (the parallel split gives each of their parts
// (capacity / 4) & ~1 words and each half of the others 2 (capacity / 4)).

class Series_EulerGamma_BM_AB final : public kx_BSS {
public:
    Series_EulerGamma_BM_AB(bool alternating, km_u64 memory_overhead, km_u64 end_threshold, std::int32_t log2_n)
        : kx_BSS(alternating, memory_overhead, end_threshold), log2_n(log2_n) {}

    // Slot 0: the base rule with the accumulator product as first scratch and
    // the chunk bound at least the accumulator bound.
    kx_BSS_Memory get_memory(const kx_BSS_Table& table, km_u64 first_row, km_u64 threads) const override;
    // Term count and sizes, in series_estimates.cpp.
    km_u64 get_terms(km_u64 words) const override;
    double log_size(double n) const override;
    double log_precision(km_u64 a, km_u64 b) const override;

    // (ln of the largest Q, ln(64 ln 2), ln of the largest B term) up to n, in
    // series_estimates.cpp; log_size is 3 (lq + lc) + lt.
    struct LogSizes {
        double lq;
        double lc;
        double lt;
    };
    LogSizes log_sizes(double n) const;
    // The one-term leaf of term k and the two-term leaf of terms k-1 and k;
    // with the series classes.
    static void term1(std::int32_t k0, kob_cdi_EFPh& D, kob_cdi_EFPh& Q, kob_cdi_EFPh& B, kob_cdi_EFPh& A, km_u64 k);
    static void term2(std::int32_t k0, kob_cdi_EFPh& D, kob_cdi_EFPh& Q, kob_cdi_EFPh& B, kob_cdi_EFPh& A, km_u64 k);

    int BSR(const km_MULv3::TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& D,
            kob_cdi_EFPh& Q, kob_cdi_EFPh& B, kob_cdi_EFPh& A, kob_cdi_EFPh& temp1, kob_cdi_EFPh& temp2,
            kob_cdi_EFPh& temp3, km_u64 a, km_u64 b, km_u64 capacity, km_u64 tasks, km_u64 threads) const;
    int BSR_serial(const km_MULv3::TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& D,
                   kob_cdi_EFPh& Q, kob_cdi_EFPh& B, kob_cdi_EFPh& A, kob_cdi_EFPh& temp1, kob_cdi_EFPh& temp2,
                   kob_cdi_EFPh& temp3, km_u64 a, km_u64 b) const;
    static void BSR_task(kmb_Thread& thread);
    // (x0..x3) = (D_L, Q_L, B_L, A_L), (y0..y3) = (D_R, Q_R, B_R, A_R):
    // Q = x1 y1, D = x0 y1 + x1 y0, B = x2 y1^2 + y2, A = x3 y1^3 + x0 y1 y2 + x1 y3,
    // into the full views D, Q, B, A. y3's storage is overwritten.
    static int BSR_merge(const km_MULv3::TwiddleTables* tables, void* scratch, km_u64 scratch_bytes,
                         kob_cdi_EFPh& D, kob_cdi_EFPh& Q, kob_cdi_EFPh& B, kob_cdi_EFPh& A, kob_cdi_EFPh& temp1,
                         kob_cdi_EFPh& temp2, kob_cdi_EFPh& temp3, const kob_cdi_EFPh& D_L, const kob_cdi_EFPh& Q_L,
                         const kob_cdi_EFPh& B_L, const kob_cdi_EFPh& A_L, const kob_cdi_EFPh& D_R,
                         const kob_cdi_EFPh& Q_R, const kob_cdi_EFPh& B_R, kob_cdi_EFPh& A_R, km_u64 threads);

    // Folds an exact chunk (x0..x3) = (D, Q, B, A) standing left of the
    // accumulator (y1, y2, y3) = (Q, B, A) into it at precision words:
    // y1 = x1 y1, y2 = x2 y1^2 + y2, y3 = x3 y1^3 + x0 y1 y2 + x1 y3. The chunk's D
    // and A buffers are overwritten; they and the three temporaries hold at
    // least precision + 3 words each. The scratch holds scratch_bytes.
    static int PSR_merge(const km_MULv3::TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_GFP& D_c,
                         const kob_cdi_GFP& Q_c, const kob_cdi_GFP& B_c, kob_cdi_GFP& A_c, kob_cdi_GFP& Q_acc,
                         kob_cdi_GFP& B_acc, kob_cdi_GFP& A_acc, kob_cdi_GFP& temp1, kob_cdi_GFP& temp2,
                         kob_cdi_GFP& temp3, km_u64 precision, km_u64 threads);

    // Defined with the series summation in RAM.
    int B_PSR(kxr_EventLog* log, const km_MULv3::TwiddleTables* tables, void* scratch, km_u64 scratch_bytes,
              const kx_BSS_Table& table, km_u64 first_row, kob_cdi_GFP& Q_acc, kob_cdi_GFP& B_acc,
              kob_cdi_GFP& A_acc, kob_cdi_GFP& chunk1, kob_cdi_GFP& chunk2, kob_cdi_GFP& chunk3, km_u64 threads,
              kmb_StatusLine* status) const;
    int B_BSR(const km_MULv3::TwiddleTables* tables, void* scratch, km_u64 scratch_bytes, kob_cdi_EFPh& D,
              kob_cdi_EFPh& Q, kob_cdi_EFPh& B, kob_cdi_EFPh& A, kob_cdi_EFPh& work1, kob_cdi_EFPh& work2,
              kob_cdi_EFPh& work3, km_u64 a, km_u64 b, km_u64 capacity, km_u64 serial_levels, km_u64 threads,
              kmb_StatusLine* status) const;

    // The buffer bound of a node whose A is estimated at size words. A merge
    // holds y2 x0 y1 and x2 y1^2 side by side in one temporary, each about two
    // thirds of A, so every buffer is sized at four thirds of A.
    static km_u64 node_words(km_u64 size) { return size + size / 3 + 4; }

    std::int32_t log2_n;  // k0: the Brent-McMillan parameter is n = 2^k0
};
