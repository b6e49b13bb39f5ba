// Passes built on their own, the diagnostics on their blocks, the level
// twiddle rows in blocks of their own and a transform with its own data,
// against 128-bit integer arithmetic: a stand-alone pass's kernels square
// a block cyclically, the scale undoes odd 2^k, and every row power is the
// power of its root.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kalvex/mul/vst/v2/tests/test_numbers.h"
#include "kalvex/mul/vst/v2/tests/test_transforms.h"
#include "kalvex/mul/vst/v2/level_rows.h"
#include "kalvex/mul/vst/v2/pass.h"
#include "kalvex/mul/vst/v2/prime_sets.h"
#include "kalvex/mul/vst/v2/residue.h"
#include "kalvex/mul/vst/v2/standalone.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/testing/child_process.h"

namespace v2_standalone_test {

namespace {

using km_VSTv2::Pass;
using km_VSTv2::PrimeSet;
using vstv2_test::integer_of;
using vstv2_test::mul_mod;
using vstv2_test::pow_mod;
using vstv2_test::residue_of;

// Takes r in [0, p) to its balanced representative and scales it. With p = 7, 3 stays 3 and 4
// becomes -3: the unsigned r - p wraps, and the cast to a signed type turns it back into the
// negative number.
double scaled(std::uint64_t r, std::uint64_t p) {
    const auto balanced = static_cast<std::int64_t>(r > p / 2 ? r - p : r);
    return static_cast<double>(balanced) * km_VSTv2::residue_one;
}

// Returns a reference into the shared table, so a test that wants to alter a set must copy it
// first.
const PrimeSet& set_of(int N, int odd) { return km_VSTv2::prime_sets()[km_VSTv2::prime_set_index(N, odd)]; }

// Releases the record's block at the end of a test.
struct OwnedBlock {
    kmb_TableBlock record{};
    // Runs also when a failed ASSERT leaves the test early.
    ~OwnedBlock() { kmb_TableBlock::release(record); }
};

// Block of a pass: c0 points and the spare vector, 16-byte aligned.
struct PointBlock {
    // Four extra doubles cover both needs: rounding up to 16 bytes skips at most one, and the
    // spare vector after the points takes two.
    explicit PointBlock(std::int64_t c0) : storage(static_cast<std::size_t>(c0) + 4, 0.0) {}
    // The address is worked out anew on each call and stays the same as long as storage is not
    // resized or copied.
    double* get() { return reinterpret_cast<double*>((reinterpret_cast<std::uintptr_t>(storage.data()) + 15) & ~std::uintptr_t{15}); }
    std::vector<double> storage;
};

// Runs the forward and square kernels on random residues and compares with a cyclic convolution
// computed term by term. Nothing is scaled in between, so the expected values carry an extra
// factor c0: a block of 48 holding a single 1 at index 0 would end with 48 there.
TEST(Vstv2StandalonePass, KernelsOfAStandAlonePassSquareCyclically) {
    struct Case {
        const char* name;
        int N, odd, prime;
        std::int32_t level;
        // Expected geometry: half is c0 / 2 and pitch is one more than half, such as 48, 24 and 25
        // for odd 3.
        std::int64_t c0, half, pitch;
    };
    const Case cases[] = {
        {"odd1", 4, 1, 0, 3, 32, 16, 17},
        {"odd3", 7, 3, 6, 2, 48, 24, 25},
        {"odd5", 6, 5, 2, 4, 80, 40, 41},
        {"odd7", 9, 7, 8, 0, 112, 56, 57},
    };
    std::mt19937_64 random(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PrimeSet& set = set_of(c.N, c.odd);
        OwnedBlock owned;
        Pass* pass = km_VSTv2::create_pass_with_kernels(owned.record, set, c.prime, c.level);
        // The pass sits at the very start of the record's block, so releasing the record ends the
        // pass too and the pointer is never freed by itself.
        ASSERT_EQ(static_cast<void*>(pass), owned.record.data);
        EXPECT_EQ(pass->block_shift, km_VSTv2::base_log(c.odd));
        EXPECT_EQ(pass->b, c.c0);
        EXPECT_EQ(pass->half_block, static_cast<std::uint64_t>(c.half));
        EXPECT_EQ(pass->point_pitch, static_cast<std::uint64_t>(c.pitch));
        EXPECT_EQ(pass->level, c.level);
        EXPECT_EQ(pass->row_count, c.level + pass->block_shift);
        // An ASSERT, because the kernel is called through this pointer below.
        ASSERT_NE(pass->square_kernel, nullptr);

        const auto p = static_cast<std::uint64_t>(set.primes[c.prime]);
        std::vector<std::uint64_t> x(static_cast<std::size_t>(c.c0));
        for (std::uint64_t& v : x) v = random() % p;
        PointBlock block(c.c0);
        for (std::int64_t k = 0; k < c.c0; ++k) block.get()[k] = scaled(x[k], p);
        pass->forward_kernel(*pass, block.get());
        pass->square_kernel(*pass, block.get());
        for (std::int64_t n = 0; n < c.c0; ++n) {
            std::uint64_t sum = 0;
            // Adding c0 before the remainder keeps the index from going negative: n = 0, k = 1 and
            // c0 = 32 give 31.
            for (std::int64_t k = 0; k < c.c0; ++k) sum = (sum + mul_mod(x[k], x[(n - k + c.c0) % c.c0], p)) % p;
            ASSERT_EQ(residue_of(block.get()[n], p), mul_mod(sum, static_cast<std::uint64_t>(c.c0), p)) << n;
        }
    }
}

// Builds a pass for prime 1 with a chosen row count of 7 and level 3. Unlike the version with
// kernels, this leaves square_kernel null, so such a pass serves for its tables only.
TEST(Vstv2StandalonePass, PassWithoutKernelsHasItsRowsInItsBlock) {
    const PrimeSet& set = set_of(5, 3);
    OwnedBlock owned;
    Pass* pass = km_VSTv2::create_pass(owned.record, set, 1, 7, 3);
    EXPECT_EQ(pass->square_kernel, nullptr);
    EXPECT_EQ(pass->row_count, 7);
    EXPECT_EQ(pass->level, 3);
    // The twiddle rows follow the pass structure in the same block, from pass_bytes on.
    const auto* first = static_cast<const unsigned char*>(owned.record.data) + km_VSTv2::pass_bytes;
    const auto* row = reinterpret_cast<const unsigned char*>(pass->forward_column_rows[7]);
    EXPECT_GE(row, first);
    EXPECT_LT(row, first + km_VSTv2::pass_twiddle_bytes_for_count(set.odd, 3, 7));
    // The largest column row holds the powers of the level-7 root.
    const auto p = static_cast<std::uint64_t>(set.primes[1]);
    const std::uint64_t rho = residue_of(pass->roots[7], p);
    // Row 7 has 3 * 2^6 = 192 entries, entry n being rho^n. The root is read from the pass itself,
    // so this ties the row to the stored root and does not test the order of that root.
    for (std::uint64_t n = 0; n < (std::uint64_t{3} << 6); ++n) {
        ASSERT_EQ(residue_of(pass->forward_column_rows[7][n], p), pow_mod(rho, n, p)) << n;
    }
}

// Both ways of creating a pass must throw on a wrong root and leave the record empty. The set is a
// copy, so the shared table keeps its good root, and the spoiled entry 2 is the prime that both
// calls ask for.
TEST(Vstv2StandalonePass, BadRootReleasesTheBlock) {
    PrimeSet set = set_of(4, 1);
    set.roots[2] = 3.0;
    for (const bool kernels : {false, true}) {
        // A bare record in place of OwnedBlock, as the creating function has to do the release
        // itself before the exception gets out.
        kmb_TableBlock record{};
        try {
            if (kernels) {
                km_VSTv2::create_pass_with_kernels(record, set, 2, 2);
            } else {
                km_VSTv2::create_pass(record, set, 2, 7, 2);
            }
            ADD_FAILURE() << "accepted a root of the wrong order";
        } catch (const km_exception& e) {
            EXPECT_EQ(e.code, 1);
            EXPECT_STREQ(e.message, "VST Algorithm : Error 1");
        }
        EXPECT_EQ(record.data, nullptr);
    }
}

// Scaling multiplies by the inverse of odd * 2^k, so multiplying the result by that length must
// bring back the input; for odd = 5 and k = 1 the length is 10. The exponent k is independent of
// the block's own size and is tried from 0 up to the set's shift.
TEST(Vstv2StandalonePass, ScaleBlockUndoesTheLength) {
    const PrimeSet& set = set_of(8, 5);
    OwnedBlock owned;
    const Pass* pass = km_VSTv2::create_pass_with_kernels(owned.record, set, 3, 2);
    const auto p = static_cast<std::uint64_t>(set.primes[3]);
    std::mt19937_64 random(11);
    for (const int k : {0, 1, 17, static_cast<int>(set.shift)}) {
        SCOPED_TRACE(k);
        // A fresh block for each k, because scale_block works in place.
        PointBlock block(pass->b);
        std::vector<std::uint64_t> x(static_cast<std::size_t>(pass->b));
        for (std::size_t i = 0; i < x.size(); ++i) {
            x[i] = random() % p;
            block.get()[i] = scaled(x[i], p);
        }
        km_VSTv2::scale_block(*pass, block.get(), k);
        const std::uint64_t length = pow_mod(2, static_cast<std::uint64_t>(k), p) * static_cast<std::uint64_t>(set.odd) % p;
        for (std::size_t i = 0; i < x.size(); ++i) {
            ASSERT_EQ(mul_mod(residue_of(block.get()[i], p), length, p), x[i]) << i;
        }
    }
}

// Checks the two magnitude functions and the printed text on one block whose few nonzero entries
// are set by hand; the entries left alone are zero from PointBlock.
TEST(Vstv2StandalonePass, MagnitudesAndPrints) {
    const PrimeSet& set = set_of(4, 1);
    OwnedBlock owned;
    const Pass* pass = km_VSTv2::create_pass_with_kernels(owned.record, set, 0, 2);
    const auto p = static_cast<std::int64_t>(set.primes[0]);
    PointBlock block(pass->b);
    double* x = block.get();
    // A balanced residue far beyond 32 bits, and an unreduced 3p + 5.
    x[0] = static_cast<double>(-(p - 1) / 2) * km_VSTv2::residue_one;
    x[1] = 1 * km_VSTv2::residue_one;
    x[2] = -1 * km_VSTv2::residue_one;
    // Has to come before x[5] is set, since 3p + 5 would then be the largest magnitude. The
    // largest entry is negative, so this also shows that the absolute value is taken.
    EXPECT_EQ(km_VSTv2::block_magnitude(*pass, x), (p - 1) / 2);
    x[5] = static_cast<double>(3 * p + 5) * km_VSTv2::residue_one;
    // The quotient is counted in units of p: (3p + 5) / p gives 3, while the balanced entries stay
    // below one half.
    EXPECT_EQ(km_VSTv2::block_quotient_magnitude(*pass, x), 3);

    // Replaces both large entries so that the expected text can be written out by hand.
    x[0] = 7 * km_VSTv2::residue_one;
    x[5] = 0.0;
    testing::internal::CaptureStdout();
    km_VSTv2::print_block(*pass, x);
    km_VSTv2::print_pass_pairs(-4, x, 2);
    const std::string printed = kalvex_test::strip_colours(testing::internal::GetCapturedStdout());
    std::string block_text = "{7,1,-1";
    // Odd 1 has a block of 32 points, so 29 zeros follow the first three entries; the spare vector
    // is not printed.
    for (int k = 3; k < 32; ++k) block_text += ",0";
    // The second call prints its first argument, a tab and then two pairs of consecutive entries
    // from x.
    EXPECT_EQ(printed, block_text + "}\n-4\t{7,1}{-1,0}\n");
}

// The expected values agree with a / 2 rounded down, min(b, a / 2) and min(b, a - 4). For a = 10
// and b = 8 these are 5, 5 and 6, the one row where the two limits give different results.
TEST(Vstv2StandalonePass, SplitHelpers) {
    struct Case {
        const char* name;
        std::int64_t a, b;
        km_VSTv2::SplitHelpers expected;
    };
    const Case cases[] = {
        {"b_small", 10, 3, {5, 3, 3}},
        {"b_above_half", 10, 8, {5, 5, 6}},
        {"b_at_limit", 7, 4, {3, 3, 3}},
        {"odd_a", 9, 2, {4, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const km_VSTv2::SplitHelpers h = km_VSTv2::split_helpers(c.a, c.b);
        EXPECT_EQ(h.half, c.expected.half);
        EXPECT_EQ(h.at_most_half, c.expected.at_most_half);
        EXPECT_EQ(h.below_four_less, c.expected.below_four_less);
    }
}

// Rows in blocks of their own: the descriptor, and for every prime and row
// i (at position bitrev_b(i)) the powers rho_i^x times rho_i^(e c0) and the
// step rho_i^8, rho_i = omega^i (cyclic) or psi^(2i + 1) (negacyclic).
TEST(Vstv2LevelRowBlocks, EveryFormAgainstItsRoots) {
    using Form = kmb_TableBlock& (*)(kmb_TableBlock&, const km_VSTv2::Transform&, int, int, std::uint64_t);
    struct Case {
        const char* name;
        Form form;
        bool inverse, negacyclic;
        // The e of the comment above: the powers start at rho^(first * t.b) instead of 1.
        std::uint64_t first;
    };
    const Case cases[] = {
        {"forward", [](kmb_TableBlock& r, const km_VSTv2::Transform& t, int a, int b, std::uint64_t) -> kmb_TableBlock& {
             return km_VSTv2::rows_block_forward(r, t, a, b);
         }, false, false, 0},
        {"inverse", [](kmb_TableBlock& r, const km_VSTv2::Transform& t, int a, int b, std::uint64_t) -> kmb_TableBlock& {
             return km_VSTv2::rows_block_inverse(r, t, a, b);
         }, true, false, 0},
        {"forward_at", km_VSTv2::rows_block_forward_at, false, false, 5},
        {"inverse_at", km_VSTv2::rows_block_inverse_at, true, false, 3},
        {"forward_at_0", km_VSTv2::rows_block_forward_at, false, false, 0},
        {"forward_neg", [](kmb_TableBlock& r, const km_VSTv2::Transform& t, int a, int b, std::uint64_t) -> kmb_TableBlock& {
             return km_VSTv2::rows_block_forward_neg(r, t, a, b);
         }, false, true, 0},
        {"inverse_neg", [](kmb_TableBlock& r, const km_VSTv2::Transform& t, int a, int b, std::uint64_t) -> kmb_TableBlock& {
             return km_VSTv2::rows_block_inverse_neg(r, t, a, b);
         }, true, true, 0},
        {"forward_neg_at", km_VSTv2::rows_block_forward_neg_at, false, true, 7},
        {"inverse_neg_at", km_VSTv2::rows_block_inverse_neg_at, true, true, 2},
    };
    const vstv2_test::BuiltTransform built(5, 3);
    const km_VSTv2::Transform& t = built.transform();
    const int a = 6;
    for (const int b : {2, 3}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " b=" + std::to_string(b));
            OwnedBlock owned;
            ASSERT_EQ(&c.form(owned.record, t, a, b, c.first), &owned.record);
            const auto* descriptor = static_cast<const km_VSTv2::LevelRows*>(owned.record.data);
            // The slots begin 16 bytes into the block, after the descriptor; the next check ties
            // the descriptor's own pointer to that place.
            const auto* rows = reinterpret_cast<const km_VSTv2::TwiddleSlot*>(static_cast<const unsigned char*>(owned.record.data) + 16);
            EXPECT_EQ(descriptor->slots, rows);
            EXPECT_EQ(descriptor->log2_slots, b);
            EXPECT_EQ(descriptor->pass_count, t.count);
            // The negacyclic rows take odd powers of a root one level higher, whose order is twice
            // as large.
            const int level = a + t.block_shift + (c.negacyclic ? 1 : 0);
            for (int s = 0; s < t.count; ++s) {
                const Pass& pass = *t.passes[s];
                // The modulus is stored scaled like a residue, so fraction_scale brings back the
                // integer p.
                const auto p = static_cast<std::uint64_t>(pass.modulus[0] * km_VSTv2::fraction_scale);
                const std::uint64_t root = residue_of(c.inverse ? pass.inverse_roots[level] : pass.roots[level], p);
                for (std::uint64_t i = 0; i < (std::uint64_t{1} << b); ++i) {
                    std::uint64_t position = 0;
                    // Reverses the b bits of i: for b = 3, row 1 is found at position 4 and row 6
                    // (110) at position 3 (011).
                    for (int k = 0; k < b; ++k) position |= ((i >> k) & 1) << (b - 1 - k);
                    // Rows are grouped by prime, 2^b slots for each, so prime s starts at s * 2^b.
                    const km_VSTv2::TwiddleSlot& row = rows[(static_cast<std::uint64_t>(s) << b) + position];
                    const std::uint64_t rho = pow_mod(root, c.negacyclic ? 2 * i + 1 : i, p);
                    const std::uint64_t factor = pow_mod(rho, c.first * static_cast<std::uint64_t>(t.b), p);
                    for (int x = 0; x < 8; ++x) {
                        // The eight powers lie in pairs: x = 5 is twiddles[2][1].
                        ASSERT_EQ(residue_of(row.twiddles[x / 2][x % 2], p), mul_mod(pow_mod(rho, x, p), factor, p))
                            << "prime " << s << " row " << i << " power " << x;
                    }
                    // The step is kept as a high and a low part whose sum is the residue. It
                    // carries no starting factor, because moving on by eight points multiplies by
                    // rho^8 wherever the row begins.
                    const double step = row.step_hi[0] + row.step_lo[0];
                    ASSERT_EQ(residue_of(step, p), pow_mod(rho, 8, p)) << "prime " << s << " row " << i;
                    // Compared as doubles without tolerance, so the stored value must equal this
                    // one rounded product exactly.
                    ASSERT_EQ(row.step_q[1], step * pass.quotient_factor[0]);
                }
            }
        }
    }
}

// Builds the data of a transform twice, compares it with a separately built one, releases it, and
// then tries a set with a bad root. The header must be built first, as it supplies the prime set
// and max_depth that the data is sized by.
TEST(Vstv2OwnData, TransformBuildsItsOwnData) {
    const PrimeSet& set = set_of(4, 7);
    km_VSTv2::Transform transform{};
    km_VSTv2::build_transform_header(transform, set, km_VSTv2::choose_level(set));
    const vstv2_test::BuiltTransform reference(4, 7);
    for (int round = 0; round < 2; ++round) {  // the second replaces the first block
        km_VSTv2::build_own_data(transform);
        ASSERT_NE(transform.own_data, nullptr);
        EXPECT_EQ(transform.own_data_bytes, km_VSTv2::transform_data_bytes(set, transform.max_depth));
        const auto* begin = static_cast<const unsigned char*>(transform.own_data);
        for (int i = 0; i < set.N; ++i) {
            const Pass& pass = *transform.passes[i];
            const Pass& expected = *reference.transform().passes[i];
            // The passes must lie inside the transform's own block; sharing them with the
            // reference transform would pass the value checks below but fail here.
            EXPECT_GE(reinterpret_cast<const unsigned char*>(&pass), begin);
            EXPECT_LT(reinterpret_cast<const unsigned char*>(&pass), begin + transform.own_data_bytes);
            // Entries past the set's shift are never written.
            const std::size_t levels = static_cast<std::size_t>(set.shift) + 1;
            EXPECT_EQ(std::memcmp(pass.roots, expected.roots, 8 * levels), 0);
            EXPECT_EQ(std::memcmp(pass.scale, expected.scale, 8 * levels), 0);
            EXPECT_EQ(pass.square_kernel, expected.square_kernel);
            // The largest column row has odd * 2^(row_count - 1) entries, and only this row is
            // compared.
            const std::uint64_t row_points = static_cast<std::uint64_t>(set.odd) << (pass.row_count - 1);
            EXPECT_EQ(std::memcmp(pass.forward_column_rows[pass.row_count], expected.forward_column_rows[pass.row_count],
                                  8 * row_points),
                      0);
        }
        EXPECT_NE(transform.pass_pairs[1], nullptr);
    }
    km_VSTv2::release_own_data(transform);
    EXPECT_EQ(transform.own_data, nullptr);
    // Release must clear the pass pointers too, as they point into the block that is gone.
    EXPECT_EQ(transform.passes[0], nullptr);

    // A set whose root has the wrong order: nothing is kept.
    PrimeSet bad = set;
    bad.roots[3] = 3.0;
    transform.prime_set = &bad;
    // The previous block was released above, so the null pointers checked next show that the
    // failed build left nothing behind.
    EXPECT_THROW(km_VSTv2::build_own_data(transform), km_exception);
    EXPECT_EQ(transform.own_data, nullptr);
    EXPECT_EQ(transform.passes[0], nullptr);
}

}  // namespace

}  // namespace v2_standalone_test
