// The transform driver of a table level: the out-of-cache stage against the
// direct transform with running twiddles, the in-cache stage against direct
// cyclic convolutions, the depth checks, the buffer sizes and the work split.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kalvex/mul/vst/v2/passes/tests/test_level.h"
#include "kalvex/runtime/base/exceptions.h"

namespace {

using namespace vstv2_test;

// Packed rows of a level: row k at k * packed_pitch vectors.
struct Packed {
    // Held by reference, so the level must outlive the rows built on it.
    const TestLevel& t;
    std::vector<double> storage;
    Packed(const TestLevel& level, u64 rows) : t(level), storage(rows * level.packed_row_doubles(), 0.0) {}
    double* row(u64 k) { return storage.data() + k * t.packed_row_doubles(); }
    // Prime i's packed block of row k, unpacked to residues.
    std::vector<i64> residues(u64 k, int i) {
        const km_VSTv2::Pass& pass = t.passes[i]->pass;
        std::vector<double> block(2 * t.level.point_pitch);
        // packed_block counts vectors of two doubles, hence the factor 2: prime i's block starts 2
        // * i * packed_block doubles into the row.
        pass.load_words48(block.data(), row(k) + 2 * static_cast<u64>(i) * t.level.packed_block);
        std::vector<i64> out(t.b());
        const i64 p = t.passes[i]->p;
        for (u64 x = 0; x < t.b(); ++x) {
            out[x] = residue_of(block[x], p);
            // Fully reduced: the packed form is the same in every build.
            EXPECT_LE(std::llabs(integer_of(block[x])), (p + 1) / 2);
        }
        return out;
    }
};

// Fills every prime's block of rows [0, rows) with random residues; returns
// them by row, prime and point.
// With `extreme`, every point is (p - 1)/2: the largest sums the passes meet.
std::vector<std::vector<std::vector<i64>>> fill_rows(const TestLevel& t, Packed& packed, u64 rows, unsigned seed,
                                                     bool extreme = false) {
    std::mt19937_64 random(seed);
    std::vector<std::vector<std::vector<i64>>> values(rows, std::vector<std::vector<i64>>(t.level.count));
    std::vector<double> block(2 * t.level.point_pitch);
    for (u64 k = 0; k < rows; ++k)
        for (int i = 0; i < t.level.count; ++i) {
            const i64 p = t.passes[i]->p;
            fill_random(block.data(), t.b(), p, random);
            // Overwrites the random points before they are packed. The expected values below come
            // from the same block, so what is packed and what is expected agree in both modes.
            if (extreme)
                for (u64 x = 0; x < t.b(); ++x) block[x] = to_point((p - 1) / 2);
            t.passes[i]->pass.round_to_words48(block.data(), packed.row(k) + 2 * static_cast<u64>(i) * t.level.packed_block);
            for (u64 x = 0; x < t.b(); ++x) values[k][i].push_back(residue_of(block[x], p));
        }
    return values;
}

// Slots of one stage: slot g of prime i runs through tau^x, tau = taus[i][g].
struct Slots {
    std::vector<km_VSTv2::TwiddleSlot> slots;
    km_VSTv2::TwiddleState state{};
    // One slot for each pair of prime and packed position, with prime i's slots together from i <<
    // log2 on. With log2 = 4, slot 3 of prime 1 is entry 16 + 3 = 19.
    Slots(const TestLevel& t, int log2, const std::vector<std::vector<i64>>& taus) : slots(taus.size() << log2) {
        for (u64 i = 0; i < taus.size(); ++i) {
            const i64 p = t.passes[i]->p;
            const double factor = t.passes[i]->pass.quotient_factor[0];
            for (u64 g = 0; g < (u64{1} << log2); ++g) {
                km_VSTv2::TwiddleSlot& slot = slots[(i << log2) + g];
                const i64 tau = taus[i][g];
                // Eight consecutive powers fill four vectors of two lanes: tau^5 goes to
                // twiddles[2][1]. The step from one group of eight points to the next is therefore
                // tau^8, prepared below.
                for (int x = 0; x < 8; ++x) slot.twiddles[x / 2][x % 2] = to_point(balanced(powmod(tau, x, p), p));
                const double step = to_point(balanced(powmod(tau, 8, p), p));
                // Adding and subtracting 1.5 * 2^52 rounds the step to an integer. That is the
                // high part; the remainder goes to step_lo, so the two parts add up to the step
                // again.
                const double hi = (step + 6755399441055744.0) - 6755399441055744.0;
                for (int lane = 0; lane < 2; ++lane) {
                    slot.step_q[lane] = step * factor;
                    slot.step_hi[lane] = hi;
                    slot.step_lo[lane] = step - hi;
                }
            }
        }
        // The state points into this object's vector and the transforms advance the slots through
        // it. The object must stay alive during the calls, serves one run over the sets, and a
        // copy would still point at the first object's storage.
        state = {slots.data(), log2, static_cast<int32_t>(taus.size())};
    }
};

struct OuterCase {
    int D;
    // Number of interleaved sets: with c sets, set s owns rows s, s + c, s + 2c and so on.
    u64 subsequences;
    int len;
};

class Vstv2OutOfCache : public ::testing::TestWithParam<OuterCase> {};

TEST_P(Vstv2OutOfCache, ForwardGivesTwiddledTransformAndInverseUndoesIt) {
    const auto [D, c, len] = GetParam();
    // The last argument is the deepest level whose root the test asks for, here level_root(D) for
    // the direct transform.
    TestLevel t(2, len, D, 0, D);
    const u64 n = u64{1} << D, b = t.b(), rows = n * c;
    Packed packed(t, rows);
    const auto values = fill_rows(t, packed, rows, 100 + D);
    std::vector<double> work((n + 1) * t.block_doubles());
    std::mt19937_64 random(7);
    std::vector<std::vector<i64>> taus(2, std::vector<i64>(n)), inverse_taus = taus;
    for (int i = 0; i < 2; ++i)
        for (u64 g = 0; g < n; ++g) {
            // Drawn from [1, p - 1]: zero has no inverse, and the inverse slots below need one for
            // each factor.
            taus[i][g] = 1 + random() % (t.passes[i]->p - 1);
            inverse_taus[i][g] = t.passes[i]->inverse(taus[i][g]);
        }
    Slots forward_slots(t, D, taus), inverse_slots(t, D, inverse_taus);
    // No set number is passed: the slots carry the position. Set s starts at tau^(s * b), where
    // the set before it stopped, so the sets have to run in increasing order on one Slots object.
    for (u64 s = 0; s < c; ++s) t.level.forward(D, work.data(), packed.row(s), c, forward_slots.state);
    for (int i = 0; i < 2; ++i) {
        const i64 p = t.passes[i]->p, w = t.passes[i]->level_root(D);
        std::vector<i64> power(n);
        power[0] = 1;
        for (u64 e = 1; e < n; ++e) power[e] = mulmod(power[e - 1], w, p);
        for (u64 s = 0; s < c; ++s)
            for (u64 g = 0; g < n; ++g) {
                const std::vector<i64> got = packed.residues(s + g * c, i);
                // The transform leaves its frequencies in bit-reversed order. With D = 4, block 1
                // holds frequency 8 and block 3 holds frequency 12.
                const u64 k = bitrev(g, D);
                for (u64 x = 0; x < b; ++x) {
                    i64 sum = 0;
                    // The product is formed in 128 bits because two residues multiplied may not
                    // fit in 64. The exponent is taken mod n since w has order n.
                    for (u64 m = 0; m < n; ++m) sum = mod(sum + static_cast<i128>(values[s + m * c][i][x]) * power[m * k % n], p);
                    // The factor belongs to the packed position g, not to the frequency k, and its
                    // exponent runs on across the sets.
                    const i64 twiddle = powmod(taus[i][g], s * b + x, p);
                    ASSERT_EQ(got[x], mulmod(sum, twiddle, p)) << "prime " << i << " set " << s << " block " << g << " x " << x;
                }
            }
    }
    // The inverse has slots of its own, starting again at power zero with the inverse factors. It
    // must visit the sets in the same order as the forward transform to cancel each twiddle.
    for (u64 s = 0; s < c; ++s) t.level.inverse(D, work.data(), packed.row(s), c, inverse_slots.state);
    for (u64 k = 0; k < rows; ++k)
        for (int i = 0; i < 2; ++i) {
            const std::vector<i64> got = packed.residues(k, i);
            // Neither direction divides by the length, so the round trip returns n times the
            // input: 16 times at D = 4.
            for (u64 x = 0; x < b; ++x)
                ASSERT_EQ(got[x], mulmod(values[k][i][x], static_cast<i64>(n), t.passes[i]->p)) << k << " " << x;
        }
}

INSTANTIATE_TEST_SUITE_P(Depths, Vstv2OutOfCache,
                         ::testing::Values(OuterCase{4, 1, 1}, OuterCase{4, 2, 3}, OuterCase{5, 2, 1},
                                           OuterCase{6, 1, 7}, OuterCase{9, 1, 1}),
                         [](const auto& info) {
                             return test_name("D%dsets%dlen%d", info.param.D, static_cast<int>(info.param.subsequences),
                                              info.param.len);
                         });

struct ColumnCase {
    int D;
    int len;
    bool multiply;
    bool extreme = false;
};

class Vstv2InCache : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(Vstv2InCache, SquareAndMultiplyGiveTheCyclicConvolution) {
    const auto [D, len, multiply, extreme] = GetParam();
    // The fourth argument is the power of two in the whole length n * b. A block has 32 points at
    // length factor 1 and 16 * len at the others, which gives D + 5 or D + 4.
    TestLevel t(2, len, D, D + (len == 1 ? 5 : 4), 0);
    const u64 n = u64{1} << D, b = t.b(), total = n * b;
    Packed P(t, n), Q(t, n);
    const auto x = fill_rows(t, P, n, 200 + D, extreme);
    const auto y = fill_rows(t, Q, n, 300 + D, extreme);
    // The spare block after the last block serves the multiply leaves.
    std::vector<double> work((n + 1) * t.block_doubles());
    // Both operands pass through the same working buffer, so the first transform has to lie
    // complete in its packed rows before the second call overwrites that buffer.
    t.level.forward_columns(D, work.data(), P.row(0));
    if (multiply) {
        t.level.forward_columns(D, work.data(), Q.row(0));
        const std::vector<double> q_before = Q.storage;
        t.level.multiply_columns(D, work.data(), P.row(0), Q.row(0));
        // Packed bytes seen as doubles may be NaNs: compare the bytes.
        EXPECT_EQ(std::memcmp(Q.storage.data(), q_before.data(), 8 * q_before.size()), 0)
            << "the second operand is only read";
    } else {
        t.level.square_columns(D, work.data(), P.row(0));
    }
    // The stage leaves its result in the working buffer and packed rows.
    for (int i = 0; i < 2; ++i) {
        const i64 p = t.passes[i]->p;
        std::vector<i64> xs(total), ys(total);
        // Lays the blocks end to end as one sequence of n * b points. For a square the second
        // factor is the first operand again, and Q's values are left out.
        for (u64 m = 0; m < n; ++m)
            for (u64 k = 0; k < b; ++k) xs[m * b + k] = x[m][i][k], ys[m * b + k] = (multiply ? y : x)[m][i][k];
        // Every point of the smaller groups; above 4,096 points a spread
        // sample (the direct convolution costs n operations a point).
        const u64 spacing = total > 4096 ? 29 : 1;
        for (u64 m = 0; m < n; ++m) {
            const std::vector<i64> got = P.residues(m, i);
            // Starts at the first multiple of the spacing inside this block. With b = 32, block 1
            // begins at point 32 and 32 % 29 = 3, so k starts at 26, which is point 58 = 2 * 29.
            for (u64 k = (m * b) % spacing == 0 ? 0 : spacing - (m * b) % spacing; k < b; k += spacing) {
                i64 expected = 0;
                // Adding total before subtracting e keeps the unsigned index from wrapping below
                // zero: for point 2 and e = 5 it selects point total - 3.
                for (u64 e = 0; e < total; ++e)
                    expected = mod(expected + static_cast<i128>(xs[e]) * ys[(m * b + k + total - e) % total], p);
                // The result is not normalised: it carries the full length n * b, from the n
                // blocks as well as the b points inside each.
                ASSERT_EQ(got[k], mulmod(expected, static_cast<i64>(total), p)) << "prime " << i << " point " << m * b + k;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, Vstv2InCache,
                         ::testing::Values(ColumnCase{4, 1, false}, ColumnCase{4, 7, true}, ColumnCase{5, 3, false},
                                           ColumnCase{5, 5, true}, ColumnCase{6, 1, true},
                                           ColumnCase{5, 7, true, true}, ColumnCase{4, 1, false, true},
                                           ColumnCase{8, 1, true}, ColumnCase{9, 3, false}),
                         [](const auto& info) {
                             // The suffix is needed because test names must differ within a suite:
                             // two cases square at D = 4 and len = 1, one of them with extreme
                             // points.
                             return test_name("D%dlen%d%s%s", info.param.D, info.param.len,
                                              info.param.multiply ? "multiply" : "square",
                                              info.param.extreme ? "Extreme" : "");
                         });

// Depths outside [4, max_depth] stop the program before anything is
// transformed (status 1; standard input empty, so the pause ends). The
// column entries check the upper bound too: a deeper group would run through
// the next thread's working buffer.
TEST(Vstv2DriverDeathTest, DepthOutOfRangeStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TestLevel t(1, 1, 5, 0, 0);
    std::vector<double> work(128 * t.block_doubles()), packed(128 * t.packed_row_doubles());
    // There are no slots behind this state, so the depth check has to come before the first
    // twiddle is read.
    km_VSTv2::TwiddleState state{};
    // The level allows depths 4 and 5, so 3 and 6 are the nearest values outside on either side.
    const struct {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"forward 3", [&] { t.level.forward(3, work.data(), packed.data(), 1, state); }},
        {"forward 6", [&] { t.level.forward(6, work.data(), packed.data(), 1, state); }},
        {"inverse 3", [&] { t.level.inverse(3, work.data(), packed.data(), 1, state); }},
        {"inverse 6", [&] { t.level.inverse(6, work.data(), packed.data(), 1, state); }},
        {"forward columns 3", [&] { t.level.forward_columns(3, work.data(), packed.data()); }},
        {"forward columns 6", [&] { t.level.forward_columns(6, work.data(), packed.data()); }},
        {"square columns 6", [&] { t.level.square_columns(6, work.data(), packed.data()); }},
        {"multiply columns 6", [&] { t.level.multiply_columns(6, work.data(), packed.data(), packed.data()); }},
    };
    for (const auto& c : cases) {
        // The statement runs in a child process, so redirecting the standard streams there leaves
        // the test program's own streams alone. The empty pattern accepts whatever is written to
        // the error stream.
        EXPECT_EXIT(
            {
                std::freopen("/dev/null", "r", stdin);
                std::freopen("/dev/null", "w", stdout);
                c.call();
            },
            ::testing::ExitedWithCode(1), "")
            << c.name;
    }
}

TEST(Vstv2Driver, SizeBuffers) {
    // Each row can be worked out by hand. With 5 primes, len 3 and max_depth 10, a block takes 25
    // vectors; the buffer holds 2^10 + 1 blocks, the slots are 5 * 2^10, and the scratch is 2 * (5
    // + 1) = 12 blocks. The depth left is 10 less 3, the base-2 logarithm of 5 rounded up.
    const struct {
        int count, len, max_depth;
        int log2_len, depth_left;
        int64_t work_vectors, slot_count, scratch_vectors;
    } cases[] = {
        {4, 1, 11, 0, 9, 17 * 2049, 4 << 11, 10 * 17},
        {5, 3, 10, 2, 7, 25 * 1025, 5 << 10, 12 * 25},
        {8, 5, 10, 3, 7, 41 * 1025, 8 << 10, 18 * 41},
        {9, 7, 9, 3, 5, 57 * 513, 9 << 9, 20 * 57},
        {9, 1, 6, 0, 2, 17 * 65, 9 << 6, 20 * 17},
    };
    for (const auto& c : cases) {
        TestLevel t(0, c.len, c.max_depth, 0, 0);
        // The level is built without primes and only its count is set, since the sizes follow from
        // the numbers alone.
        t.level.count = c.count;
        EXPECT_EQ(t.level.size_buffers(), 16 * c.scratch_vectors) << c.count << " " << c.len;
        EXPECT_EQ(t.level.log2_len, c.log2_len);
        EXPECT_EQ(t.level.depth_left, c.depth_left);
        EXPECT_EQ(t.level.work_vectors, c.work_vectors);
        EXPECT_EQ(t.level.slot_count, c.slot_count);
        EXPECT_EQ(t.level.scratch_vectors, c.scratch_vectors);
        EXPECT_EQ(t.level.scratch_bytes, 16 * c.scratch_vectors);
    }
    // Nine primes leave one level of depth 5: too small.
    TestLevel t(0, 1, 5, 0, 0);
    t.level.count = 9;
    // Caught by hand so that the exception's fields and the state of the level after the throw can
    // both be checked.
    try {
        t.level.size_buffers();
        ADD_FAILURE() << "no exception";
    } catch (const km_exception& e) {
        EXPECT_EQ(e.code, 1);
        EXPECT_STREQ(e.message, "VST Algorithm : Buffer is too small.");
        EXPECT_STREQ(e.name, "Generic Exception");
        // The depth left is stored before the check that throws: 5 less 4 for nine primes. The
        // table's last row shows that a depth left of 2 is still accepted.
        EXPECT_EQ(t.level.depth_left, 1);
        EXPECT_EQ(t.level.work_vectors, 0) << "the sizes keep what they held";
    }
}

TEST(Vstv2SplitWork, Examples) {
    // The rows fit one rule: cap the threads at the items, give the first half the larger half of
    // the threads, and give it that many shares of ceil(items / threads). For 4 items and 3
    // threads: 2 threads, shares of 2, so 4 items go first and none are left.
    const struct {
        uint64_t items, threads, items1, threads1, items2, threads2;
    } cases[] = {
        {7, 2, 4, 1, 3, 1}, {7, 3, 6, 2, 1, 1}, {4, 3, 4, 2, 0, 1}, {8, 4, 4, 2, 4, 2},
        // More threads than items: capped at the item count.
        {3, 5, 2, 2, 1, 1}, {1, 3, 1, 1, 0, 0}, {2, 16, 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        uint64_t items1, threads1, items2, threads2;
        km_VSTv2::split_work(c.items, c.threads, items1, threads1, items2, threads2);
        EXPECT_EQ(items1, c.items1) << c.items << "," << c.threads;
        EXPECT_EQ(threads1, c.threads1) << c.items << "," << c.threads;
        EXPECT_EQ(items2, c.items2) << c.items << "," << c.threads;
        EXPECT_EQ(threads2, c.threads2) << c.items << "," << c.threads;
    }
}

// A driver forks while a half has at least two threads and two items; every
// such recursion ends, keeps every item and uses no more threads than given.
uint64_t fork_tree(uint64_t items, uint64_t threads, int depth) {
    if (threads < 2 || items < 2) return 1;
    EXPECT_LT(depth, 64) << items << "," << threads;
    // The expectation above records a failure but does not stop, so this return is what bounds the
    // recursion.
    if (depth >= 64) return 1;
    uint64_t items1, threads1, items2, threads2;
    km_VSTv2::split_work(items, threads, items1, threads1, items2, threads2);
    EXPECT_EQ(items1 + items2, items);
    EXPECT_LE(threads1 + threads2, threads);
    // One half may keep all the items as long as it has fewer threads, as with 4 items on 3
    // threads. Keeping both numbers would recurse without end.
    EXPECT_FALSE(items1 == items && threads1 == threads) << items << "," << threads;
    uint64_t leaves = fork_tree(items1, threads1, depth + 1);
    // An empty second half is not forked, although it may have been given a thread.
    if (items2 != 0) leaves += fork_tree(items2, threads2, depth + 1);
    return leaves;
}

TEST(Vstv2SplitWork, TerminatesForEveryCount) {
    for (uint64_t items = 1; items <= 1024; ++items)
        for (uint64_t threads = 2; threads <= 256; ++threads) {
            ASSERT_LE(fork_tree(items, threads, 0), threads) << items << "," << threads;
            // Failed expectations inside fork_tree do not end this test by themselves; stopping
            // here keeps one bad split from being reported for up to 261,120 pairs.
            if (HasFailure()) return;
        }
}

}  // namespace
