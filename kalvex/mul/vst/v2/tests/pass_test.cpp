// Pass records against 128-bit integer arithmetic: roots of every level,
// scale powers, the small-radix constants and the row tables of a twiddle
// area; the root-order checks of the record builder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "kalvex/mul/vst/v2/tests/test_numbers.h"
#include "kalvex/mul/vst/v2/pass.h"
#include "kalvex/mul/vst/v2/prime_sets.h"
#include "kalvex/runtime/base/exceptions.h"

namespace v2_pass_test {

namespace {

using km_VSTv2::Pass;
using km_VSTv2::PrimeSet;
using vstv2_test::integer_of;
using vstv2_test::mul_mod;
using vstv2_test::pow_mod;
using vstv2_test::residue_of;

// Recomputes the constants of a Pass from its prime and root with exact modular arithmetic and
// compares them with the stored doubles. Stored residues carry the factor residue_one, and
// residue_of turns them back into integers modulo p before the comparison. init_pass must run
// first, because it sets the modulus, roots and small-radix constants from which
// build_pass_twiddles then fills a caller-owned area with row tables. Inverse values are checked
// by multiplying them with the forward value and expecting 1. Each test keeps its passes on the
// heap through PassBox.
struct PassBox {
    std::unique_ptr<Pass> pass = std::make_unique<Pass>();
};

TEST(Vstv2Pass, ConstantsRootsAndScalesOfEveryPrime) {
    const PrimeSet* sets = km_VSTv2::prime_sets();
    for (int t = 0; t < km_VSTv2::prime_set_count; ++t) {
        const PrimeSet& set = sets[t];
        for (int i = 0; i < set.N; ++i) {
            PassBox box;
            Pass& pass = *box.pass;
            km_VSTv2::init_pass(pass, set, i);
            const auto p = static_cast<std::uint64_t>(set.primes[i]);
            const std::uint64_t len = static_cast<std::uint64_t>(set.odd);
            EXPECT_EQ(pass.modulus[0], static_cast<double>(p) * km_VSTv2::residue_one);
            // Since p - 1 is a multiple of 2^25, this high part loses nothing: p = modulus_hi *
            // 2^25 + 1.
            EXPECT_EQ(pass.modulus_hi[1], static_cast<double>((p - 1) >> 25));
            EXPECT_EQ(pass.max_length, static_cast<std::int64_t>(len << set.shift));
            // The root may be stored as a negative number, so it is reduced to its integer modulo
            // p before any power is taken.
            const std::uint64_t omega = residue_of(set.roots[i] * km_VSTv2::residue_one, p);
            for (int k = 0; k <= set.shift; ++k) {
                // omega has order len 2^shift, so this power has order len 2^k: level 0 is a root
                // of order len and level shift is omega itself.
                const std::uint64_t root = pow_mod(omega, std::uint64_t{1} << (set.shift - k), p);
                ASSERT_EQ(residue_of(pass.roots[k], p), root) << t << " " << i << " level " << k;
                ASSERT_EQ(mul_mod(residue_of(pass.inverse_roots[k], p), root, p), 1u) << t << " " << i << " " << k;
                // scale[k] (len 2^k) = 1
                ASSERT_EQ(mul_mod(residue_of(pass.scale[k], p), (len << k) % p, p), 1u) << t << " " << i << " " << k;
                const std::uint64_t w = root;
                for (int n = 1; n < 8; ++n) {
                    ASSERT_EQ(residue_of(pass.radix8_forward[k][n], p), pow_mod(w, static_cast<std::uint64_t>(n), p));
                }
                // Entry 0 holds the eighth power and not w^0 = 1, so the row cannot be read as
                // plain powers from index 0.
                ASSERT_EQ(residue_of(pass.radix8_forward[k][0], p), pow_mod(w, 8, p));
                ASSERT_EQ(mul_mod(residue_of(pass.radix8_inverse[k][1], p), w, p), 1u);
            }
            // j = root[2]^len is a fourth root of unity: j^2 = -1.
            const std::uint64_t j = residue_of(pass.radix4_constants[0][1], p);
            EXPECT_EQ(mul_mod(j, j, p), p - 1);
            EXPECT_EQ(mul_mod(j, residue_of(pass.radix4_constants[1][1], p), p), 1u);
            EXPECT_EQ(pass.radix4_constants[0][0], km_VSTv2::residue_one);
            // Odd-stage constants: g^e and (1, v^e), v^2 = g.
            const std::uint64_t g = residue_of(pass.roots[0], p);
            const std::uint64_t v = residue_of(pass.roots[1], p);
            EXPECT_EQ(mul_mod(v, v, p), g);
            // For length 1 the bound is raised to 2, so e = 1 still runs and the pair twiddles are
            // checked although there are no odd-stage powers to compare.
            for (std::uint64_t e = 1; e < std::max<std::uint64_t>(len, 2); ++e) {
                if (len > 1) {
                    EXPECT_EQ(residue_of(pass.root_powers[e - 1][0], p), pow_mod(g, e, p));
                }
                EXPECT_EQ(residue_of(pass.forward_pair_twiddles[e - 1][1], p), pow_mod(v, e, p));
                EXPECT_EQ(mul_mod(residue_of(pass.inverse_pair_twiddles[e - 1][1], p), pow_mod(v, e, p), p), 1u);
            }
            if (len == 1) {
                // g = 1, v = root[1] = -1.
                EXPECT_EQ(pass.root_powers[0][0], km_VSTv2::residue_one);
                // Compared as doubles and not modulo p: -1 has to be stored as the small negative
                // value, not as p - 1.
                EXPECT_EQ(pass.forward_pair_twiddles[0][1], -km_VSTv2::residue_one);
                EXPECT_EQ(pass.inverse_pair_twiddles[0][1], -km_VSTv2::residue_one);
            }
        }
    }
}

TEST(Vstv2Pass, TwiddleAreaRows) {
    const PrimeSet* sets = km_VSTv2::prime_sets();
    struct Case {
        int set;
        std::int32_t level;
        std::int32_t count;
    };
    // Small levels keep the areas small; count 1 builds no pair tables.
    const Case cases[] = {{0, 6, 11}, {1, 5, 9}, {2, 4, 8}, {3, 3, 7}, {23, 2, 6}, {0, 0, 1}};
    // Prime 1 of each set is used throughout, both for the pass and for the expected values.
    for (const Case& c : cases) {
        const PrimeSet& set = sets[c.set];
        PassBox box;
        Pass& pass = *box.pass;
        km_VSTv2::init_pass(pass, set, 1);
        const std::uint64_t bytes = km_VSTv2::pass_twiddle_bytes_for_count(set.odd, c.level, c.count);
        // Two extra doubles follow the computed size; the first of them must still hold the marker
        // after the build.
        std::vector<double> area(bytes / 8 + 2, 7.0);  // 7.0 marks bytes not written
        km_VSTv2::build_pass_twiddles(pass, area.data(), c.count, c.level);
        EXPECT_EQ(area[bytes / 8], 7.0) << "written past the area";
        EXPECT_EQ(pass.row_count, c.count);
        EXPECT_EQ(pass.level, c.level);
        const auto p = static_cast<std::uint64_t>(set.primes[1]);
        const std::uint64_t len = static_cast<std::uint64_t>(set.odd);
        for (int r = 1; r <= c.level; ++r) {
            // x has order 2^r, and row r holds its first 2^(r - 1) powers, half the circle: row 3
            // has 1, x, x^2, x^3 with x^4 = -1.
            const std::uint64_t x = pow_mod(residue_of(pass.roots[r], p), len, p);
            for (std::uint64_t k = 0; k < (std::uint64_t{1} << (r - 1)); ++k) {
                ASSERT_EQ(residue_of(pass.forward_level_rows[r][k], p), pow_mod(x, k, p)) << r << " " << k;
                ASSERT_EQ(mul_mod(residue_of(pass.inverse_level_rows[r][k], p), pow_mod(x, k, p), p), 1u);
            }
        }
        EXPECT_EQ(pass.forward_level_rows[0][0], km_VSTv2::residue_one);
        // Column rows start at 2. Row R holds len 2^(R - 1) powers of a root of order len 2^R, so
        // length 3 and R = 4 give 24 entries of a root of order 48.
        for (int R = 2; R <= c.count; ++R) {
            const std::uint64_t rho = residue_of(pass.roots[R], p);
            for (std::uint64_t n = 0; n < (len << (R - 1)); ++n) {
                ASSERT_EQ(residue_of(pass.forward_column_rows[R][n], p), pow_mod(rho, n, p)) << R << " " << n;
                ASSERT_EQ(mul_mod(residue_of(pass.inverse_column_rows[R][n], p), pow_mod(rho, n, p), p), 1u);
            }
            EXPECT_EQ(pass.forward_column_rows[R][0], km_VSTv2::residue_one);
        }
        if (c.count < 2) {
            // With a count of 1 the loop above does not run, and the pointer of the first column
            // row has to stay null.
            EXPECT_EQ(pass.forward_column_rows[2], nullptr);
        }
    }
}

TEST(Vstv2Pass, RootOfTheWrongOrderIsRefused) {
    // A copy, so the replaced roots below do not reach the shared table.
    PrimeSet set = km_VSTv2::prime_sets()[0];
    PassBox box;
    const auto p = static_cast<std::uint64_t>(set.primes[0]);
    // mul_mod works on unsigned values, so a negative root is first moved into [0, p).
    const auto w = static_cast<std::uint64_t>(set.roots[0] < 0 ? set.roots[0] + set.primes[0] : set.roots[0]);
    struct Case {
        double root;
        const char* message;
    };
    // The square of the root still gives 1 at the full order, but already at half of it, so a test
    // of the full order alone would accept it. The two replacements must be told apart by their
    // messages.
    const Case cases[] = {
        {static_cast<double>(mul_mod(w, w, p)), "VST Algorithm : Error 2"},
        {3.0, "VST Algorithm : Error 1"},
    };
    for (const Case& c : cases) {
        set.roots[0] = c.root;
        try {
            km_VSTv2::init_pass(*box.pass, set, 0);
            // Reached only if init_pass accepted the bad root.
            ADD_FAILURE() << c.message;
        } catch (const km_exception& e) {
            EXPECT_EQ(e.code, 1);
            EXPECT_STREQ(e.message, c.message);
        }
    }
}

TEST(Vstv2Pass, SizesAndPairs) {
    EXPECT_EQ(km_VSTv2::base_log(1), 5);
    for (const int len : {3, 5, 7}) EXPECT_EQ(km_VSTv2::base_log(len), 4);
    // Zero marks a length that has no transform, which covers even lengths and 9.
    for (const int len : {0, 2, 4, 6, 8, 9}) EXPECT_EQ(km_VSTv2::base_log(len), 0);
    // One level entry forward and one inverse, 8 bytes each; a count of 1 adds no column rows.
    EXPECT_EQ(km_VSTv2::pass_twiddle_bytes_for_count(1, 0, 1), 16u);
    // The level part is 16 * 2^11, both directions together. The column part is 32 len 2^(count -
    // 1) with count = level + base_log, here 11 + 5 = 16.
    EXPECT_EQ(km_VSTv2::pass_twiddle_bytes(1, 11), (16u << 11) + (32u << 15));
    EXPECT_EQ(km_VSTv2::pass_twiddle_bytes(5, 10), (16u << 10) + (32u * 5 << 13));

    const PrimeSet& set = km_VSTv2::prime_sets()[km_VSTv2::prime_set_index(5, 3)];
    PassBox a, b;
    km_VSTv2::init_pass(*a.pass, set, 0);
    km_VSTv2::init_pass(*b.pass, set, 4);
    km_VSTv2::PassPair pair{};
    // The first pass fills lane 0 and the second fills lane 1 of each constant.
    km_VSTv2::build_pass_pair(pair, *a.pass, b.pass.get());
    EXPECT_EQ(pair.modulus[0], a.pass->modulus[0]);
    EXPECT_EQ(pair.modulus[1], b.pass->modulus[0]);
    EXPECT_EQ(pair.roots[7][1], b.pass->roots[7]);
    // Without a second pass the first one is copied into lane 1. The pair still holds the other
    // prime from the call above, so stale values would show.
    km_VSTv2::build_pass_pair(pair, *a.pass, nullptr);
    EXPECT_EQ(pair.inverse_roots[3][1], a.pass->inverse_roots[3]);
}

}  // namespace

}  // namespace v2_pass_test
