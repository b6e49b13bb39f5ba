// The RAM recursions of every family against the exact integers of their term
// ranges computed from the definitions with GMP, serially, forked over several
// threads, and with thread creation refused; the truncated recursion and the
// chunk merges against exact rationals.
#include "kalvex/constants/series/series_recursion.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/constants/series/series_classes.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/threads.h"
#include "kalvex/testing/computation_tables.h"

namespace series_recursion_test {

namespace {

// ---- GMP helpers -----------------------------------------------------------------

struct Z {
    Z() { mpz_init(v); }
    explicit Z(unsigned long x) { mpz_init_set_ui(v, x); }
    ~Z() { mpz_clear(v); }
    Z(const Z& o) { mpz_init_set(v, o.v); }
    Z& operator=(const Z& o) {
        mpz_set(v, o.v);
        return *this;
    }
    mpz_t v;
};

struct Qn {
    Qn() { mpq_init(v); }
    ~Qn() { mpq_clear(v); }
    Qn(const Qn&) = delete;
    Qn& operator=(const Qn&) = delete;
    mpq_t v;
};

// The value words * 2^(64 exp) of an exact or truncated number, as a rational.
void rational_of(mpq_t out, const km_u64* words, km_u64 length, std::int64_t exp, bool negative = false) {
    Z z;
    if (length > 0) mpz_import(z.v, length, -1, sizeof(km_u64), 0, 0, words);
    mpq_set_z(out, z.v);
    if (exp >= 0) {
        mpq_mul_2exp(out, out, static_cast<mp_bitcnt_t>(64 * exp));
    } else {
        mpq_div_2exp(out, out, static_cast<mp_bitcnt_t>(-64 * exp));
    }
    if (negative) mpq_neg(out, out);
}

// A short fingerprint of a rational for failure messages: its size in bits
// and its residue modulo a large prime. Equal values give equal texts.
std::string text_of(const mpq_t x) {
    Z modulus(1);
    mpz_mul_2exp(modulus.v, modulus.v, 127);
    mpz_sub_ui(modulus.v, modulus.v, 1);
    Z num, den;
    mpz_mod(num.v, mpq_numref(x), modulus.v);
    mpz_mod(den.v, mpq_denref(x), modulus.v);
    char* a = mpz_get_str(nullptr, 16, num.v);
    char* b = mpz_get_str(nullptr, 16, den.v);
    std::string out = std::to_string(mpz_sizeinbase(mpq_numref(x), 2)) + " bits, " + a + " / " + b;
    void (*release)(void*, size_t);
    mp_get_memory_functions(nullptr, nullptr, &release);
    release(a, std::strlen(a) + 1);
    release(b, std::strlen(b) + 1);
    return out;
}

// An exact number equals an integer: compared as hexadecimal texts, so a
// failure shows both values.
void expect_equal(const kob_cdi_EFPh& x, const mpz_t expected, const char* name) {
    Qn got, want;
    rational_of(got.v, x.T, x.L, x.exp);
    mpq_set_z(want.v, expected);
    EXPECT_EQ(text_of(got.v), text_of(want.v)) << name;
    EXPECT_EQ(x.check_hash(), 0u) << name << ": carried residue differs from the words";
}

void expect_equal_q(const kob_cdi_EFPh& x, const mpq_t expected, const char* name) {
    Qn got;
    rational_of(got.v, x.T, x.L, x.exp);
    EXPECT_EQ(text_of(got.v), text_of(expected)) << name;
    EXPECT_EQ(x.check_hash(), 0u) << name << ": carried residue differs from the words";
}

// |got - want| <= |want| * 2^-bits.
void expect_close(const mpq_t got, const mpq_t want, long bits, const char* name) {
    Qn diff, bound;
    mpq_sub(diff.v, got, want);
    mpq_abs(diff.v, diff.v);
    mpq_abs(bound.v, want);
    mpq_div_2exp(bound.v, bound.v, static_cast<mp_bitcnt_t>(bits));
    EXPECT_LE(mpq_cmp(diff.v, bound.v), 0) << name << " differs beyond 2^-" << bits;
}

// ---- Buffers ------------------------------------------------------------------------

// Word buffers aligned to 16 bytes, as the working heap gives them.
struct Buffer {
    explicit Buffer(km_u64 words) : storage(words + 2, 0xDEADBEEFDEADBEEFull), length(words) {
        auto address = reinterpret_cast<std::uintptr_t>(storage.data());
        data = storage.data() + ((address & 15) ? 1 : 0);
    }
    kob_cdi_EFPh efp() { return kob_cdi_EFPh(data, length); }
    kob_cdi_GFP gfp() { return kob_cdi_GFP(data, length); }
    std::vector<km_u64> storage;
    km_u64* data;
    km_u64 length;
};

struct Scratch {
    explicit Scratch(km_u64 bytes) : storage(bytes / 8 + 2), bytes(bytes & ~km_u64{15}) {
        auto address = reinterpret_cast<std::uintptr_t>(storage.data());
        data = storage.data() + ((address & 15) ? 1 : 0);
    }
    std::vector<km_u64> storage;
    km_u64* data;
    km_u64 bytes;
};

const km_MULv3::TwiddleTables no_tables{};

// Counts merges through the seam; resets it when the test ends.
std::atomic<int> merges{0};
struct MergeCounter {
    MergeCounter() {
        merges = 0;
        kx_BSR_after_merge = [](km_u64, km_u64, kob_cdi_EFPh*, kob_cdi_EFPh*, kob_cdi_EFPh*, kob_cdi_EFPh*) {
            ++merges;
        };
    }
    ~MergeCounter() { kx_BSR_after_merge = nullptr; }
};

// Thread creation refused: every fork runs inline.
struct NoThreads {
    NoThreads() {
        kmb_THR_create_thread = [](pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return 11; };
    }
    ~NoThreads() { kmb_THR_create_thread = pthread_create; }
};

// ---- A three-number test series ----------------------------------------------------
//
// p(k) = 2k - 1, q(k) = scale (6k + 5), a(k) = 3k + 2: simple enough to
// compute from the definition, with terms that shrink by at least 3 per step.
// The leaf is a running loop over single-word terms, written here from the
// definition (no code of the recursion's).
class TestSeries final : public kx_BSS_P2B3_Type0 {
public:
    TestSeries(bool alternating, km_u64 end_threshold, km_u64 scale, km_u64 precision_drop = 0)
        : kx_BSS_P2B3_Type0(alternating, 8, end_threshold), scale(scale), precision_drop(precision_drop) {}

    static km_u64 p(km_u64 k) { return 2 * k - 1; }
    km_u64 q(km_u64 k) const { return scale * (6 * k + 5); }
    static km_u64 a(km_u64 k) { return 3 * k + 2; }

    km_u64 get_terms(km_u64 words) const override { return words; }
    // ln of the product of q(k) for k <= n, rounded up: n ln(6 scale) + ln((n+1)!) + n.
    double log_size(double n) const override {
        return n * std::log(6.0 * static_cast<double>(scale)) + kx_log_factorial(n + 1) + n;
    }
    double log_precision(km_u64 from, km_u64 to) const override {
        return static_cast<double>(to - from) * std::log(3.0);
    }
    // Precision falls by precision_drop words every 100 terms, never below 3.
    km_u64 PrecisionAtIndex(km_u64 index, km_u64 reference) const override {
        const km_u64 drop = precision_drop * (index / 100);
        return reference > drop + 3 ? reference - drop : 3;
    }

    void bsr_leaf(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, kob_cdi_Int& temp1, kob_cdi_Int& temp2, km_u64 first,
                  km_u64 end) const override {
        ++leaves;
        km_u64 word_p = 0, word_q = 0, word_pa = 0;
        kob_cdi_Int ip(&word_p, 1), iq(&word_q, 1), ipa(&word_pa, 1);
        const km_u64 k0 = first + 1;
        P.set_word(p(k0));
        Q.set_word(q(k0));
        T.set_word(p(k0) * a(k0));
        for (km_u64 k = k0 + 1; k <= end; ++k) {
            ip.set_word(p(k));
            iq.set_word(q(k));
            ipa.set_word(p(k) * a(k));
            temp1.set_mul(T, iq);  // T q(k)
            temp2.set_mul(P, ipa);   // P p(k) a(k)
            const bool odd_left = alternating && ((k - 1 - first) & 1);
            if (odd_left) {
                temp1.sub(temp2);
            } else {
                temp1.add(temp2);
            }
            copy(T, temp1);
            temp1.set_mul(Q, iq);
            copy(Q, temp1);
            temp1.set_mul(P, ip);
            copy(P, temp1);
        }
    }

    // T, Q and P of [first, end) from the definition
    //   T = sum of s_k a(k) (p(first+1)...p(k)) (q(k+1)...q(end)),
    // evaluated by Horner's rule from the last term back:
    //   V_k = p(k) (a(k) q(k+1)...q(end) + sigma V_(k+1)), T = V_(first+1),
    // sigma = -1 when the series alternates.
    void exact(km_u64 first, km_u64 end, Z& T, Z& Q, Z& P) const {
        mpz_set_ui(T.v, 0);
        mpz_set_ui(Q.v, 1);
        mpz_set_ui(P.v, 1);
        for (km_u64 k = end; k > first; --k) {
            Z inner;
            mpz_mul_ui(inner.v, Q.v, a(k));
            if (alternating) {
                mpz_sub(inner.v, inner.v, T.v);
            } else {
                mpz_add(inner.v, inner.v, T.v);
            }
            mpz_mul_ui(T.v, inner.v, p(k));
            mpz_mul_ui(Q.v, Q.v, q(k));
            mpz_mul_ui(P.v, P.v, p(k));
        }
    }

    km_u64 scale;
    km_u64 precision_drop;
    mutable std::atomic<int> leaves{0};

private:
    static void copy(kob_cdi_Int& to, const kob_cdi_Int& from) {
        to.check_length(from.L + 1, "test leaf");
        for (km_u64 i = 0; i < from.L; ++i) to.T[i] = from.T[i];
        to.L = from.L;
        to.hash = from.hash;
    }
};

// Numbers, capacities and scratch of one exact P2B3 run, sized by the
// engine's own bound (so the bound is exercised too).
struct P2B3Run {
    P2B3Run(const kx_BSS& series, km_u64 first, km_u64 end, km_u64 threads)
        : memory(series.recursion_memory(series.words_between(first, end), 0, threads)),
          T(memory.words), Q(memory.words), P(memory.words), temp(memory.words), scratch(memory.scratch_bytes) {}
    kx_BSS_RecursionMemory memory;
    Buffer T, Q, P, temp;
    Scratch scratch;
};

struct RangeCase {
    const char* name;
    bool alternating;
    km_u64 threshold;
    km_u64 scale;
    km_u64 first;
    km_u64 end;
    km_u64 threads;
};

class ExactThreeNumber : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ExactThreeNumber, EqualsTheDefinition) {
    const RangeCase& c = GetParam();
    TestSeries series(c.alternating, c.threshold, c.scale);
    P2B3Run run(series, c.first, c.end, c.threads);
    kob_cdi_EFPh T = run.T.efp(), Q = run.Q.efp(), P = run.P.efp(), temp = run.temp.efp();
    ASSERT_EQ(series.BSR(&no_tables, run.scratch.data, run.scratch.bytes, T, Q, P, temp, c.first, c.end,
                         run.memory.words, kx_BSR_initial_tasks(c.threads), c.threads),
              0);
    Z eT, eQ, eP;
    series.exact(c.first, c.end, eT, eQ, eP);
    expect_equal(T, eT.v, "T");
    expect_equal(Q, eQ.v, "Q");
    expect_equal(P, eP.v, "P");
}

// Scales of 2^40 make Q words with low zero words to strip, and long numbers
// whose products leave the schoolbook kernel.
constexpr km_u64 big_scale = km_u64{1} << 40;

INSTANTIATE_TEST_SUITE_P(
    Ranges, ExactThreeNumber,
    ::testing::Values(RangeCase{"single_term", false, 8, 1, 5, 6, 1}, RangeCase{"leaf_below_threshold", true, 8, 1, 0, 7, 1},
                      RangeCase{"threshold_splits_once", true, 8, 1, 0, 8, 1},
                      RangeCase{"middle_split", true, 8, 1, 3, 100, 1},
                      RangeCase{"size_split", false, 8, 3, 10, 400, 1},
                      RangeCase{"alternating_serial_long", true, 6, big_scale, 0, 1500, 1},
                      RangeCase{"two_threads", true, 8, big_scale, 0, 3000, 2},
                      RangeCase{"three_threads_uneven_budget", true, 12, 7, 100, 4100, 3},
                      RangeCase{"four_threads", false, 8, big_scale, 0, 5000, 4},
                      RangeCase{"999_terms_stay_serial", true, 8, 1, 0, 999, 4}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

TEST(ExactThreeNumberSplits, ThresholdRangeSplitsOnceAndOneLessIsALeaf) {
    TestSeries series(true, 8, 1);
    MergeCounter counter;
    for (const km_u64 length : {km_u64{7}, km_u64{8}}) {
        merges = 0;
        series.leaves = 0;
        P2B3Run run(series, 20, 20 + length, 1);
        kob_cdi_EFPh T = run.T.efp(), Q = run.Q.efp(), P = run.P.efp(), temp = run.temp.efp();
        series.BSR(&no_tables, run.scratch.data, run.scratch.bytes, T, Q, P, temp, 20, 20 + length,
                   run.memory.words, 1, 1);
        EXPECT_EQ(merges.load(), length == 8 ? 1 : 0) << length << " terms";
        EXPECT_EQ(series.leaves.load(), length == 8 ? 2 : 1) << length << " terms";
    }
}

TEST(ExactThreeNumberSplits, RefusedThreadsGiveTheSerialResult) {
    TestSeries series(true, 8, big_scale);
    P2B3Run forked(series, 0, 4000, 4);
    P2B3Run inline_run(series, 0, 4000, 4);
    kob_cdi_EFPh T = forked.T.efp(), Q = forked.Q.efp(), P = forked.P.efp(), temp = forked.temp.efp();
    ASSERT_EQ(series.BSR(&no_tables, forked.scratch.data, forked.scratch.bytes, T, Q, P, temp, 0, 4000,
                         forked.memory.words, 8, 4),
              0);
    kob_cdi_EFPh T2 = inline_run.T.efp(), Q2 = inline_run.Q.efp(), P2 = inline_run.P.efp(),
                 temp2 = inline_run.temp.efp();
    {
        NoThreads refuse;
        testing::internal::CaptureStdout();
        ASSERT_EQ(series.BSR(&no_tables, inline_run.scratch.data, inline_run.scratch.bytes, T2, Q2, P2, temp2, 0,
                             4000, inline_run.memory.words, 8, 4),
                  0);
        EXPECT_NE(testing::internal::GetCapturedStdout().find("Unable to create thread."), std::string::npos);
    }
    Z eT, eQ, eP;
    series.exact(0, 4000, eT, eQ, eP);
    expect_equal(T2, eT.v, "T");
    expect_equal(Q2, eQ.v, "Q");
    expect_equal(P2, eP.v, "P");
    expect_equal(T, eT.v, "T forked");
}

TEST(ExactThreeNumberSplits, ExceptionInAForkedHalfReachesTheCaller) {
    // A leaf that throws: the exception crosses the join instead of ending
    // the process from the thread.
    class Throwing final : public kx_BSS_P2B3_Type0 {
    public:
        Throwing() : kx_BSS_P2B3_Type0(false, 8, 8) {}
        km_u64 get_terms(km_u64 w) const override { return w; }
        double log_size(double n) const override { return n; }
        double log_precision(km_u64, km_u64) const override { return 1; }
        void bsr_leaf(kob_cdi_Int&, kob_cdi_Int&, kob_cdi_Int&, kob_cdi_Int&, kob_cdi_Int&, km_u64 a,
                      km_u64) const override {
            if (a < 100) throw km_exception(-4, "left leaf");
        }
    } series;
    Buffer T(64), Q(64), P(64), temp(64);
    Scratch scratch(1024);
    kob_cdi_EFPh t = T.efp(), q = Q.efp(), p = P.efp(), tmp = temp.efp();
    EXPECT_THROW(series.BSR(&no_tables, scratch.data, scratch.bytes, t, q, p, tmp, 0, 2000, 64, 4, 2), km_exception);
}

// ---- The two blocks of a three-number merge ------------------------------------------
//
// A parallel merge forms P_L T_R and P_L P_R in one block and T_L Q_R and
// Q_L Q_R in the other; side by side they share the scratch and the threads,
// and the second writes T over the words of T_R, which the first reads.

// Block starts seen through the seam: block, threads and thread.
struct BlockStart {
    int block;
    km_u64 threads;
    std::thread::id thread;
};

std::mutex block_lock;
std::vector<BlockStart> block_starts;
// The reading block pauses as it starts, so a block that wrote T before T_R
// was read would do it in that pause and spoil T.
std::atomic<bool> pause_reader{false};

struct BlockSeam {
    BlockSeam() {
        block_starts.clear();
        kx_BSR_block_start = [](int block, km_u64 threads) {
            {
                const std::lock_guard<std::mutex> hold(block_lock);
                block_starts.push_back({block, threads, std::this_thread::get_id()});
            }
            if (block == 0 && pause_reader) std::this_thread::sleep_for(std::chrono::milliseconds(30));
        };
    }
    ~BlockSeam() {
        kx_BSR_block_start = nullptr;
        pause_reader = false;
    }
};

// The twiddle tables a computation builds, for products up to that many words.
using Tables = kalvex_test::ComputationTables;

// The longest of the four products' plans, one after another, on that many
// threads: a scratch of exactly this holds them in turn but not side by side.
template <class Number>
km_u64 in_turn_bytes(const km_MULv3::TwiddleTables& tables, const Number& T_L, const Number& Q_L, const Number& P_L,
                     const Number& T_R, const Number& Q_R, const Number& P_R, km_u64 margin, km_u64 threads) {
    km_u64 bytes = 0;
    for (const km_u64 length : {P_L.L + T_R.L, P_L.L + P_R.L, Q_R.L + T_L.L, Q_R.L + Q_L.L}) {
        bytes = std::max(bytes, km_MULv3::plan_bytes_c64(length + margin, threads, &tables));
    }
    return bytes;
}

struct MergeBlocksCase {
    const char* name;
    km_u64 threads;
    bool room_for_both;  // the scratch holds both blocks at their shares
};

const MergeBlocksCase merge_blocks_cases[] = {
    {"one_thread", 1, true},
    {"two_threads", 2, true},
    {"three_threads", 3, true},
    {"eight_threads", 8, true},
    {"two_threads_no_room", 2, false},
    {"eight_threads_no_room", 8, false},
};

// The seam saw the blocks side by side (each on its share, on two threads)
// or one after another on the calling thread with all the threads.
void expect_blocks(const MergeBlocksCase& c) {
    const bool side_by_side = c.threads >= 2 && c.room_for_both;
    if (c.threads < 2) {
        EXPECT_TRUE(block_starts.empty());
        return;
    }
    ASSERT_EQ(block_starts.size(), 2u);
    for (const BlockStart& start : block_starts) {
        const km_u64 share = start.block == 0 ? c.threads - c.threads / 2 : c.threads / 2;
        EXPECT_EQ(start.threads, side_by_side ? share : c.threads) << "block " << start.block;
    }
    if (side_by_side) {
        EXPECT_NE(block_starts[0].thread, block_starts[1].thread);
    } else {
        EXPECT_EQ(block_starts[0].thread, std::this_thread::get_id());
        EXPECT_EQ(block_starts[1].thread, std::this_thread::get_id());
    }
}

// The halves of [a, b) laid out as a parallel split lays them out: left in
// the first h words of every buffer, right in the next h; computed by the
// serial recursion given, half(T, Q, P, work, scratch, bytes, right).
template <class Number>
struct MergeHalves {
    template <class Half>
    MergeHalves(const kx_BSS& series, km_u64 a, km_u64 b, Half&& half)
        : memory(series.recursion_memory(series.words_between(a, b), 0, 1)),
          h((memory.words / 2) & ~km_u64{1}),
          T(2 * h),
          Q(2 * h),
          P(2 * h),
          temp(2 * h),
          T_L(view(T, 0)),
          Q_L(view(Q, 0)),
          P_L(view(P, 0)),
          T_R(view(T, h)),
          Q_R(view(Q, h)),
          P_R(view(P, h)),
          merged_T(whole(T)),
          merged_Q(whole(Q)),
          merged_P(whole(P)) {
        Scratch scratch(memory.scratch_bytes);
        Number work = view(temp, 0);
        status = half(T_L, Q_L, P_L, work, scratch, false) | half(T_R, Q_R, P_R, work, scratch, true);
    }
    Number view(Buffer& buffer, km_u64 offset) { return Number(buffer.data + offset, h); }
    Number whole(Buffer& buffer) { return Number(buffer.data, 2 * h); }
    // Merges the halves into the whole buffers, merge(scratch, T, Q, P, temp),
    // in a scratch that holds the four products' plans (sized for their
    // lengths plus margin) in turn, or both blocks at their shares of the
    // threads; the reading block pauses as it starts. The seam's record is
    // checked against the case.
    template <class Merge>
    void merge(const km_MULv3::TwiddleTables& tables, km_u64 margin, const MergeBlocksCase& c, Merge&& merge_halves) {
        const km_u64 in_turn = in_turn_bytes(tables, T_L, Q_L, P_L, T_R, Q_R, P_R, margin, c.threads);
        Scratch scratch(c.room_for_both ? 2 * in_turn + 64 : in_turn);
        merged_T = whole(T);
        merged_Q = whole(Q);
        merged_P = whole(P);
        Number merged_temp = whole(temp);
        const BlockSeam seam;
        pause_reader = true;
        EXPECT_EQ(merge_halves(scratch, merged_T, merged_Q, merged_P, merged_temp), 0);
        expect_blocks(c);
    }

    kx_BSS_RecursionMemory memory;
    km_u64 h;
    Buffer T, Q, P, temp;
    Number T_L, Q_L, P_L, T_R, Q_R, P_R;
    Number merged_T, merged_Q, merged_P;
    int status = 0;
};

// The exact merge gives the integers of the whole range, GMP's, whichever
// way its blocks run.
TEST(MergeBlocks, ExactMergeEqualsTheDefinitionSideBySideOrInTurn) {
    const km_u64 a = 0, b = 9000;
    Tables tables(4 * b);
    for (const bool alternating : {false, true}) {
        TestSeries series(alternating, 8, big_scale);
        const km_u64 m = series.find_split(a, b);
        Z eT, eQ, eP;
        series.exact(a, b, eT, eQ, eP);
        for (const MergeBlocksCase& c : merge_blocks_cases) {
            SCOPED_TRACE(std::string(c.name) + (alternating ? ", alternating" : ""));
            MergeHalves<kob_cdi_EFPh> run(series, a, b,
                                          [&](kob_cdi_EFPh& T, kob_cdi_EFPh& Q, kob_cdi_EFPh& P, kob_cdi_EFPh& work,
                                              Scratch& scratch, bool right) {
                                              return series.BSR_serial(&tables.tables, scratch.data, scratch.bytes, T,
                                                                       Q, P, work, right ? m : a, right ? b : m);
                                          });
            ASSERT_EQ(run.status, 0);
            run.merge(tables.tables, 0, c,
                      [&](Scratch& scratch, kob_cdi_EFPh& T, kob_cdi_EFPh& Q, kob_cdi_EFPh& P, kob_cdi_EFPh& temp) {
                          return series.BSR_merge_parallel(&tables.tables, scratch.data, scratch.bytes, T, Q, P, temp,
                                                           run.T_L, run.Q_L, run.P_L, run.T_R, run.Q_R, run.P_R,
                                                           alternating && ((m - a) & 1), c.threads);
                      });
            const kob_cdi_EFPh &T = run.merged_T, &Q = run.merged_Q, &P = run.merged_P;
            expect_equal(T, eT.v, "T");
            expect_equal(Q, eQ.v, "Q");
            expect_equal(P, eP.v, "P");
        }
    }
}

// The truncated merge gives the same words whichever way its blocks run, and
// its ratio is the exact one to the precision.
TEST(MergeBlocks, TruncatedMergeGivesTheSameWordsSideBySideOrInTurn) {
    const km_u64 a = 0, b = 9000;
    // Beyond the words of the whole range: the merged T reaches over T_R.
    constexpr km_u64 precision = 20000;
    Tables tables(4 * b);
    TestSeries series(true, 8, big_scale, 1);
    const km_u64 m = series.find_split(a, b);
    const km_u64 p = series.PrecisionAtIndex(m, precision);
    Z eT, eQ, eP;
    series.exact(a, b, eT, eQ, eP);
    Qn want;
    mpq_set_num(want.v, eT.v);
    mpq_set_den(want.v, eQ.v);
    mpq_canonicalize(want.v);
    std::vector<km_u64> first_words;
    for (const MergeBlocksCase& c : merge_blocks_cases) {
        SCOPED_TRACE(c.name);
        MergeHalves<kob_cdi_GFP> run(series, a, b,
                                     [&](kob_cdi_GFP& T, kob_cdi_GFP& Q, kob_cdi_GFP& P, kob_cdi_GFP& work,
                                         Scratch& scratch, bool right) {
                                         return series.ASR_serial(&tables.tables, scratch.data, scratch.bytes, T, Q, P,
                                                                  work, right ? m : a, right ? b : m,
                                                                  right ? p : precision, precision);
                                     });
        ASSERT_EQ(run.status, 0);
        // Plans are sized for the kept words plus a margin of 6.
        run.merge(tables.tables, 6, c,
                  [&](Scratch& scratch, kob_cdi_GFP& T, kob_cdi_GFP& Q, kob_cdi_GFP& P, kob_cdi_GFP& temp) {
                      return series.ASR_merge_parallel(&tables.tables, scratch.data, scratch.bytes, T, Q, P, temp,
                                                       run.T_L, run.Q_L, run.P_L, run.T_R, run.Q_R, run.P_R, (m - a) & 1,
                                                       precision, p, c.threads);
                  });
        const kob_cdi_GFP &T = run.merged_T, &Q = run.merged_Q, &P = run.merged_P;
        Qn got_t, got_q, got;
        rational_of(got_t.v, T.T, T.L, T.exp, T.sign == 0);
        rational_of(got_q.v, Q.T, Q.L, Q.exp);
        mpq_div(got.v, got_t.v, got_q.v);
        expect_close(got.v, want.v, 64 * static_cast<long>(p) - 96, "T/Q");
        std::vector<km_u64> words(T.T, T.T + T.L);
        words.insert(words.end(), Q.T, Q.T + Q.L);
        words.insert(words.end(), P.T, P.T + P.L);
        words.push_back(static_cast<km_u64>(T.exp));
        words.push_back(static_cast<km_u64>(T.sign));
        if (first_words.empty()) {
            first_words = words;
        } else {
            EXPECT_TRUE(words == first_words) << "words differ from the one-thread merge's";
        }
    }
}

// ---- Truncated three-number family -------------------------------------------------

struct TruncatedCase {
    const char* name;
    km_u64 precision;
    km_u64 drop;
    km_u64 end;
    km_u64 threads;
};

class TruncatedThreeNumber : public ::testing::TestWithParam<TruncatedCase> {};

// T/Q of the truncated numbers agrees with the exact ratio to about the
// precision of the range's first half (the right halves only need their own).
TEST_P(TruncatedThreeNumber, RatioMatchesTheExactSum) {
    const TruncatedCase& c = GetParam();
    TestSeries series(true, 8, big_scale, c.drop);
    P2B3Run run(series, 0, c.end, c.threads);
    kob_cdi_GFP T = run.T.gfp(), Q = run.Q.gfp(), P = run.P.gfp(), temp = run.temp.gfp();
    ASSERT_EQ(series.ASR(&no_tables, run.scratch.data, run.scratch.bytes, T, Q, P, temp, 0, c.end, run.memory.words,
                         c.precision, c.precision, kx_BSR_initial_tasks(c.threads), c.threads),
              0);
    Z eT, eQ, eP;
    series.exact(0, c.end, eT, eQ, eP);
    Qn want, got_t, got_q, got;
    mpq_set_num(want.v, eT.v);
    mpq_set_den(want.v, eQ.v);
    mpq_canonicalize(want.v);
    rational_of(got_t.v, T.T, T.L, T.exp, T.sign == 0);
    rational_of(got_q.v, Q.T, Q.L, Q.exp);
    mpq_div(got.v, got_t.v, got_q.v);
    // A few words of the precision go to the rounding of the products below
    // the kept window and to the precision that falls along the range.
    expect_close(got.v, want.v, 64 * static_cast<long>(c.precision) - 96, "T/Q");
    // P is a product over the whole range: its accuracy is that of the least
    // precise half, the one at the end.
    const km_u64 lowest = series.PrecisionAtIndex(c.end, c.precision);
    Qn want_p, got_p;
    mpq_set_z(want_p.v, eP.v);
    rational_of(got_p.v, P.T, P.L, P.exp);
    expect_close(got_p.v, want_p.v, 64 * static_cast<long>(lowest) - 96, "P");
}

INSTANTIATE_TEST_SUITE_P(Precisions, TruncatedThreeNumber,
                         ::testing::Values(TruncatedCase{"serial_constant", 12, 0, 600, 1},
                                           TruncatedCase{"serial_falling", 40, 1, 1200, 1},
                                           TruncatedCase{"two_threads", 30, 0, 3000, 2},
                                           TruncatedCase{"three_threads_falling", 60, 1, 3500, 3}),
                         [](const ::testing::TestParamInfo<TruncatedCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- Two-number family ---------------------------------------------------------------
//
// t(k) = (k + 3) 2^(-6k), q(k) = (2k + 1)(4k + 3): T/Q = sum of s_k t(k)/(q(a+1)...q(k)).
class TestTwoNumber final : public kx_BSS_P2B2_BBP {
public:
    explicit TestTwoNumber(bool alternating) : kx_BSS_P2B2_BBP(alternating, 16, 2) {}
    static km_u64 q(km_u64 k) { return (2 * k + 1) * (4 * k + 3); }
    km_u64 get_terms(km_u64 w) const override { return w; }
    double log_size(double n) const override { return 2 * n * std::log(8.0 * n + 8) + 2 * n + 2; }
    double log_precision(km_u64 a, km_u64 b) const override { return static_cast<double>(b - a) * 6 * std::log(2.0); }
    void bsr_leaf(kob_cdi_EFPh& T, kob_cdi_EFPh& Q, kob_cdi_EFPh&, km_u64, km_u64 b) const override {
        Q.set_word(q(b));
        T.set_word(b + 3);
        T.shift_bits(-6 * static_cast<std::int64_t>(b));
        T.set_hash();
    }
    // T and Q of [first, end): Q = q(first+1)...q(end) and
    // T/Q = sum of s_k t(k) / q(k).
    void exact(km_u64 first, km_u64 end, mpq_t T, Z& Q) const {
        mpz_set_ui(Q.v, 1);
        for (km_u64 k = first + 1; k <= end; ++k) mpz_mul_ui(Q.v, Q.v, q(k));
        mpq_set_ui(T, 0, 1);
        for (km_u64 k = first + 1; k <= end; ++k) {
            Qn term;
            Z numerator;
            mpz_divexact_ui(numerator.v, Q.v, q(k));
            mpz_mul_ui(numerator.v, numerator.v, k + 3);
            mpq_set_z(term.v, numerator.v);
            mpq_div_2exp(term.v, term.v, 6 * k);
            if (alternating && ((k - first - 1) & 1)) {
                mpq_sub(T, T, term.v);
            } else {
                mpq_add(T, T, term.v);
            }
        }
    }
};

class TwoNumber : public ::testing::TestWithParam<RangeCase> {};

TEST_P(TwoNumber, EqualsTheDefinition) {
    const RangeCase& c = GetParam();
    TestTwoNumber series(c.alternating);
    const kx_BSS_RecursionMemory memory = series.recursion_memory(series.words_between(c.first, c.end), 0, c.threads);
    Buffer Tb(memory.words), Qb(memory.words), tb(memory.words);
    Scratch scratch(memory.scratch_bytes);
    kob_cdi_EFPh T = Tb.efp(), Q = Qb.efp(), temp = tb.efp();
    ASSERT_EQ(series.BSR(&no_tables, scratch.data, scratch.bytes, T, Q, temp, c.first, c.end, memory.words,
                         kx_BSR_initial_tasks(c.threads), c.threads),
              0);
    Qn eT;
    Z eQ;
    series.exact(c.first, c.end, eT.v, eQ);
    expect_equal(Q, eQ.v, "Q");
    expect_equal_q(T, eT.v, "T");
}

INSTANTIATE_TEST_SUITE_P(Ranges, TwoNumber,
                         ::testing::Values(RangeCase{"one_term", true, 2, 1, 4, 5, 1},
                                           RangeCase{"alternating", true, 2, 1, 0, 300, 1},
                                           RangeCase{"all_added", false, 2, 1, 7, 250, 1},
                                           RangeCase{"two_threads", true, 2, 1, 0, 2500, 2},
                                           RangeCase{"three_threads", false, 2, 1, 10, 2600, 3}),
                         [](const ::testing::TestParamInfo<RangeCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- P = 1 family: e --------------------------------------------------------------

class ETaylor : public ::testing::TestWithParam<RangeCase> {};

// Q = (a+1)...(b); T = sum of s_k (k+1)...(b), s_k alternating from + for exp(-1).
TEST_P(ETaylor, EqualsTheDefinition) {
    const RangeCase& c = GetParam();
    Series_E_Taylor series(c.alternating, 4, 16);
    const kx_BSS_RecursionMemory memory = series.recursion_memory(series.words_between(c.first, c.end), 0, c.threads);
    Buffer Tb(memory.words), Qb(memory.words), tb(memory.words);
    Scratch scratch(memory.scratch_bytes);
    kob_cdi_EFPh T = Tb.efp(), Q = Qb.efp(), temp = tb.efp();
    ASSERT_EQ(series.BSR(&no_tables, scratch.data, scratch.bytes, T, Q, temp, c.first, c.end, memory.words,
                         kx_BSR_initial_tasks(c.threads), c.threads),
              0);
    // From the last term back: R(k) = (k+1)...(b) grows by one factor per step.
    Z eT, eQ(1), R(1);
    for (km_u64 k = c.end; k > c.first; --k) {
        if (c.alternating && ((k - c.first - 1) & 1)) {
            mpz_sub(eT.v, eT.v, R.v);
        } else {
            mpz_add(eT.v, eT.v, R.v);
        }
        mpz_mul_ui(R.v, R.v, k);
        mpz_mul_ui(eQ.v, eQ.v, k);
    }
    expect_equal(T, eT.v, "T");
    expect_equal(Q, eQ.v, "Q");
}

INSTANTIATE_TEST_SUITE_P(Ranges, ETaylor,
                         ::testing::Values(RangeCase{"leaf_of_15", false, 0, 0, 0, 15, 1},
                                           RangeCase{"split_of_16", true, 0, 0, 0, 16, 1},
                                           RangeCase{"exp1_serial", false, 0, 0, 0, 700, 1},
                                           RangeCase{"expm1_serial", true, 0, 0, 3, 900, 1},
                                           RangeCase{"exp1_two_threads", false, 0, 0, 0, 3000, 2},
                                           RangeCase{"expm1_three_threads", true, 0, 0, 0, 4000, 3}),
                         [](const ::testing::TestParamInfo<RangeCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- Four-number family: Brent-McMillan A and B ---------------------------------------

struct BMCase {
    const char* name;
    std::int32_t k0;
    km_u64 first;
    km_u64 end;
    km_u64 threads;
};

class BrentMcMillanAB : public ::testing::TestWithParam<BMCase> {};

// With e = 2 k0 and R(k) = (k+1)...(b): Q = (a+1)...(b), D = sum of Q/k,
// B = sum of 2^(e k) R(k)^2, A = sum of 2^(e k) R(k)^2 (sum over j <= k of Q/j).
TEST_P(BrentMcMillanAB, EqualsTheDefinition) {
    const BMCase& c = GetParam();
    Series_EulerGamma_BM_AB series(false, 16, 1, c.k0);
    const kx_BSS_RecursionMemory memory = series.recursion_memory(series.words_between(c.first, c.end), 0, c.threads);
    const km_u64 cap = memory.words;
    Buffer Db(cap / 2), Qb(cap / 2), Bb(cap), Ab(cap), t1(cap), t2(cap), t3(cap);
    Scratch scratch(memory.scratch_bytes);
    kob_cdi_EFPh D = Db.efp(), Q = Qb.efp(), B = Bb.efp(), A = Ab.efp(), w1 = t1.efp(), w2 = t2.efp(), w3 = t3.efp();
    ASSERT_EQ(series.BSR(&no_tables, scratch.data, scratch.bytes, D, Q, B, A, w1, w2, w3, c.first, c.end, cap,
                         kx_BSR_initial_tasks(c.threads), c.threads),
              0);
    const unsigned long e = 2 * static_cast<unsigned long>(c.k0);
    Z eQ(1), eD, eB, eA;
    for (km_u64 k = c.first + 1; k <= c.end; ++k) mpz_mul_ui(eQ.v, eQ.v, k);
    for (km_u64 k = c.first + 1; k <= c.end; ++k) {
        Z share;
        mpz_divexact_ui(share.v, eQ.v, k);
        mpz_add(eD.v, eD.v, share.v);
    }
    // From the last term back: R(k) = (k+1)...(b), and the harmonic share
    // sum over j <= k of Q/j is D less the shares above k.
    Z harmonic = eD, r(1);
    for (km_u64 k = c.end; k > c.first; --k) {
        Z w;
        mpz_mul(w.v, r.v, r.v);
        mpz_mul_2exp(w.v, w.v, e * k);
        mpz_add(eB.v, eB.v, w.v);
        mpz_addmul(eA.v, w.v, harmonic.v);
        Z share;
        mpz_divexact_ui(share.v, eQ.v, k);
        mpz_sub(harmonic.v, harmonic.v, share.v);
        mpz_mul_ui(r.v, r.v, k);
    }
    expect_equal(Q, eQ.v, "Q");
    expect_equal(D, eD.v, "D");
    expect_equal(B, eB.v, "B");
    expect_equal(A, eA.v, "A");
}

INSTANTIATE_TEST_SUITE_P(Ranges, BrentMcMillanAB,
                         ::testing::Values(BMCase{"one_term", 3, 4, 5, 1}, BMCase{"two_terms", 3, 4, 6, 1},
                                           BMCase{"three_terms", 3, 0, 3, 1}, BMCase{"short", 5, 0, 60, 1},
                                           BMCase{"wide_exponent", 40, 10, 150, 1},
                                           BMCase{"serial_long", 7, 0, 700, 1},
                                           BMCase{"two_threads", 8, 0, 2400, 2},
                                           BMCase{"three_threads", 9, 0, 3000, 3}),
                         [](const ::testing::TestParamInfo<BMCase>& info) { return std::string(info.param.name); });

// ---- Chunk merges -----------------------------------------------------------------------

// Folding the exact numbers of [a, m) into the accumulator of [m, b) gives the
// ratio T/Q of [a, b) to the precision asked for.
TEST(ChunkMerge, ThreeNumberFoldMatchesTheWholeRange) {
    for (const bool alternating : {false, true}) {
        TestSeries series(alternating, 8, big_scale);
        const km_u64 a = 0, m = 301, b = 700;
        constexpr km_u64 precision = 20;
        P2B3Run left(series, a, m, 1);
        P2B3Run right(series, m, b, 1);
        kob_cdi_EFPh lT = left.T.efp(), lQ = left.Q.efp(), lP = left.P.efp(), ltemp = left.temp.efp();
        kob_cdi_EFPh rT = right.T.efp(), rQ = right.Q.efp(), rP = right.P.efp(), rtemp = right.temp.efp();
        series.BSR(&no_tables, left.scratch.data, left.scratch.bytes, lT, lQ, lP, ltemp, a, m, left.memory.words, 1, 1);
        series.BSR(&no_tables, right.scratch.data, right.scratch.bytes, rT, rQ, rP, rtemp, m, b, right.memory.words,
                   1, 1);
        // The accumulator holds the right range truncated to the precision.
        Buffer accT(precision + 8), accQ(precision + 8), w1(2 * precision + 8), w2(2 * precision + 8);
        kob_cdi_GFP T_acc = accT.gfp(), Q_acc = accQ.gfp(), t1 = w1.gfp(), t2 = w2.gfp();
        T_acc.set_truncated(kob_cdi_GFP(rT), precision);
        Q_acc.set_truncated(kob_cdi_GFP(rQ), precision);
        Scratch scratch(km_MULv3::memory_c64(lT.L + precision + 16, 1) + km_MULv3::memory_c64(lQ.L + precision + 16, 1));
        const bool subtract = alternating && ((m - a) & 1);
        ASSERT_EQ(kx_BSS_P2B3_Type0::PSR_merge(&no_tables, scratch.data, kob_cdi_GFP(lT), kob_cdi_GFP(lQ),
                                               kob_cdi_GFP(lP), T_acc, Q_acc, t1, t2, subtract, precision, 1),
                  0);
        Z eT, eQ, eP;
        series.exact(a, b, eT, eQ, eP);
        Qn want, got_t, got_q, got;
        mpq_set_num(want.v, eT.v);
        mpq_set_den(want.v, eQ.v);
        mpq_canonicalize(want.v);
        rational_of(got_t.v, T_acc.T, T_acc.L, T_acc.exp, T_acc.sign == 0);
        rational_of(got_q.v, Q_acc.T, Q_acc.L, Q_acc.exp);
        mpq_div(got.v, got_t.v, got_q.v);
        expect_close(got.v, want.v, 64 * static_cast<long>(precision) - 64, alternating ? "alternating" : "added");
    }
}

TEST(ChunkMerge, FourNumberFoldMatchesTheWholeRange) {
    Series_EulerGamma_BM_AB series(false, 16, 1, 6);
    const km_u64 a = 0, m = 120, b = 260;
    constexpr km_u64 precision = 24;
    auto run = [&](km_u64 first, km_u64 end, std::vector<Buffer>& buffers) {
        const kx_BSS_RecursionMemory memory = series.recursion_memory(series.words_between(first, end), 0, 1);
        for (km_u64 words : {memory.words / 2, memory.words / 2, memory.words, memory.words, memory.words,
                             memory.words, memory.words}) {
            buffers.emplace_back(words);
        }
        std::vector<kob_cdi_EFPh> numbers;
        for (Buffer& buffer : buffers) numbers.push_back(buffer.efp());
        Scratch scratch(memory.scratch_bytes);
        series.BSR(&no_tables, scratch.data, scratch.bytes, numbers[0], numbers[1], numbers[2], numbers[3],
                   numbers[4], numbers[5], numbers[6], first, end, memory.words, 1, 1);
        return numbers;
    };
    std::vector<Buffer> left_buffers, right_buffers;
    left_buffers.reserve(7);
    right_buffers.reserve(7);
    std::vector<kob_cdi_EFPh> x = run(a, m, left_buffers);
    std::vector<kob_cdi_EFPh> y = run(m, b, right_buffers);
    // Reference: the whole range exactly.
    std::vector<Buffer> whole_buffers;
    whole_buffers.reserve(7);
    std::vector<kob_cdi_EFPh> z = run(a, b, whole_buffers);

    // One thread, in turn; and two, three and eight threads with room for
    // three products side by side (each part holds a whole product at all
    // the threads), so the rounds of the fold run side by side.
    const km_u64 single = km_MULv3::memory_c64(4 * precision + 16, 1) +
                          km_MULv3::memory_c64(x[3].L + precision + 16, 1);
    const km_u64 threads_list[] = {1, 2, 3, 8};
    std::vector<std::vector<km_u64>> results;
    for (const km_u64 threads : threads_list) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        // The fold overwrites the chunk's D and A: each run folds copies.
        Buffer d_copy(x[0].L + precision + 8), a_copy(x[3].L + precision + 8);
        kob_cdi_GFP D_c = d_copy.gfp(), A_c = a_copy.gfp();
        D_c.set_truncated(kob_cdi_GFP(x[0]), x[0].L);
        A_c.set_truncated(kob_cdi_GFP(x[3]), x[3].L);
        kob_cdi_GFP Q_c(x[1]), B_c(x[2]);
        Buffer accQ(precision + 8), accB(precision + 8), accA(precision + 8);
        Buffer w1(2 * precision + 8), w2(2 * precision + 8), w3(2 * precision + 8);
        kob_cdi_GFP Q_acc = accQ.gfp(), B_acc = accB.gfp(), A_acc = accA.gfp();
        Q_acc.set_truncated(kob_cdi_GFP(y[1]), precision);
        B_acc.set_truncated(kob_cdi_GFP(y[2]), precision);
        A_acc.set_truncated(kob_cdi_GFP(y[3]), precision);
        kob_cdi_GFP t1 = w1.gfp(), t2 = w2.gfp(), t3 = w3.gfp();
        Scratch scratch(threads == 1 ? single : 3 * km_MULv3::memory_c64(4 * precision + 16, threads) + 64);
        ASSERT_EQ(Series_EulerGamma_BM_AB::PSR_merge(&no_tables, scratch.data, scratch.bytes, D_c, Q_c, B_c, A_c,
                                                     Q_acc, B_acc, A_acc, t1, t2, t3, precision, threads),
                  0);
        const char* names[3] = {"Q", "B", "A"};
        const kob_cdi_GFP* got[3] = {&Q_acc, &B_acc, &A_acc};
        std::vector<km_u64> words;
        for (int i = 0; i < 3; ++i) {
            Qn g, w;
            rational_of(g.v, got[i]->T, got[i]->L, got[i]->exp);
            rational_of(w.v, z[i + 1].T, z[i + 1].L, z[i + 1].exp);
            expect_close(g.v, w.v, 64 * static_cast<long>(precision) - 64, names[i]);
            words.push_back(static_cast<km_u64>(got[i]->exp));
            words.insert(words.end(), got[i]->T, got[i]->T + got[i]->L);
        }
        results.push_back(words);
    }
    // The same words whatever the threads.
    for (std::size_t i = 1; i < results.size(); ++i) EXPECT_EQ(results[i], results[0]) << threads_list[i];
}

}  // namespace

}  // namespace series_recursion_test
