// Products of ring elements modulo 2^N + 1 against GMP: the reduction of a
// double-length product, the -1 cases, and both block modes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kalvex/mul/hnt/block_product.h"
#include "kalvex/mul/hnt/tests/ring_oracle.h"
#include "kalvex/mul/hnt/tests/test_memory.h"

namespace {

using hnt_test::Kind;
using hnt_test::Mpz;
using hnt_test::Ring;
using Element = std::vector<km_u32>;

// With N = 32n, 2^N is -1 in the ring, so a 2n-word product reduces to its low n words minus its
// high n words, plus the modulus when that borrows. GMP reduces the same 16 random words as the
// reference.
TEST(HntBlockProduct, ReduceProduct) {
    const km_u64 n = 8;
    const Ring ring(n);
    std::mt19937_64 rng(29);
    std::vector<km_u32> p(2 * n);
    for (km_u32& w : p) w = static_cast<km_u32>(rng());
    Element d(n + 1);
    km_HNT::reduce_product(d.data(), p.data(), n);
    EXPECT_EQ(d, ring.element(ring.reduce(hnt_test::from_words(p.data(), 2 * n))));
    // A high half one above the low half is -1.
    std::vector<km_u32> q(2 * n, 0);
    q[0] = 5;
    q[n] = 6;
    km_HNT::reduce_product(d.data(), q.data(), n);
    // 5 + 6 * 2^N becomes 5 - 6 = -1, which is stored as 2^N: word n is 1 and the n words below it
    // are zero. This is the one residue that needs word n.
    Element minus_one(n + 1, 0);
    minus_one[n] = 1;
    EXPECT_EQ(d, minus_one);
}

// The bound is in bytes: 4 * (2 * 16 + 16) = 192. A larger answer also passes.
TEST(HntBlockProduct, KaratsubaScratchOfTheFirstRow) {
    // 4 (2n + S) with S = 16 for n = 16 by the halving rule of either switch point.
    EXPECT_GE(km_HNT::karatsuba_block_scratch(16), 192u);
}

// n counts 32-bit words, and fft picks the function that sets up the product, so the mode never
// depends on the size. n = 64 runs in both modes.
struct ModeCase {
    const char* name;
    km_u64 n;
    bool fft;
};

constexpr ModeCase mode_cases[] = {
    {"karatsuba n16", 16, false}, {"karatsuba n64", 64, false}, {"fft n32", 32, true},
    {"fft n64", 64, true},        {"fft n120", 120, true},      {"fft n1152", 1152, true},
};

TEST(HntBlockProduct, BlockProductsInBothModes) {
    const hnt_test::OwnTables own(1 << 20);
    std::mt19937_64 rng(31);
    for (const ModeCase& c : mode_cases) {
        const Ring ring(c.n);
        km_HNT::BlockProduct product;
        if (c.fft) {
            ASSERT_EQ(km_HNT::make_inner_fft(product, c.n, &own.tables), 0);
            // Without this check a product set up in another mode could still give right answers,
            // and the FFT path would go untested.
            ASSERT_EQ(product.mode, km_HNT::block_mode_fft) << c.name;
        } else {
            km_HNT::make_karatsuba_product(product, c.n);
        }
        // The larger of the two bounds lets one buffer serve whichever mode the case uses.
        hnt_test::Aligned scratch(std::max(km_HNT::block_product_scratch(c.n), km_HNT::karatsuba_block_scratch(c.n)));
        // Kind::minus_one is left out because the single-block calls do not take an element with
        // word n set; MinusOneCases covers it through the plural calls.
        for (const Kind a : {Kind::random, Kind::all_ones, Kind::zero, Kind::one, Kind::high_bit}) {
            for (const Kind b : {Kind::random, Kind::all_ones, Kind::high_bit}) {
                const std::string label = std::string(c.name) + " " + std::to_string(int(a)) + "," +
                                          std::to_string(int(b));
                const Element x = hnt_test::make_element(c.n, a, rng);
                const Element y = hnt_test::make_element(c.n, b, rng);
                // Both calls overwrite their first operand, so each works on a copy and x stays
                // intact for the expected values.
                Element s = x;
                km_HNT::square_block(s.data(), product, scratch.get());
                EXPECT_EQ(s, ring.element(ring.mul(ring.value(x.data()), ring.value(x.data())))) << "square " << label;
                Element m = x;
                km_HNT::multiply_block(m.data(), y.data(), product, scratch.get());
                EXPECT_EQ(m, ring.element(ring.mul(ring.value(x.data()), ring.value(y.data())))) << label;
            }
        }
    }
}

// -1 never reaches the block product: -1 squared is 1, -1 times -1 is 1,
// -1 times 0 is 0, -1 times 1 is -1.
TEST(HntBlockProduct, MinusOneCases) {
    const km_u64 n = 16;
    const Ring ring(n);
    km_HNT::BlockProduct product;
    km_HNT::make_karatsuba_product(product, n);
    hnt_test::Aligned scratch(km_HNT::karatsuba_block_scratch(n));
    std::mt19937_64 rng(37);
    const Element minus_one = hnt_test::make_element(n, Kind::minus_one, rng);
    const Element zero = hnt_test::make_element(n, Kind::zero, rng);
    const Element one = hnt_test::make_element(n, Kind::one, rng);
    const Element r = hnt_test::make_element(n, Kind::random, rng);

    Element s = minus_one;
    km_HNT::square_blocks(s.data(), n, n + 1, 1, scratch.get(), product, 0);
    EXPECT_EQ(s, one);
    struct Case {
        const char* name;
        Element x, y, want;
    };
    // Mpz() is zero, so ring.sub gives -r, that is 2^N + 1 - r for nonzero r. Both operand orders
    // appear because -1 has to be caught on either side.
    const Case cases[] = {
        {"-1 * -1", minus_one, minus_one, one},
        {"-1 * 0", minus_one, zero, zero},
        {"-1 * 1", minus_one, one, minus_one},
        {"1 * -1", one, minus_one, minus_one},
        {"-1 * r", minus_one, r, ring.element(ring.sub(Mpz(), ring.value(r.data())))},
        {"r * -1", r, minus_one, ring.element(ring.sub(Mpz(), ring.value(r.data())))},
    };
    for (const Case& c : cases) {
        // The cases are const and the product replaces its first operand, hence the copy.
        Element x = c.x;
        km_HNT::multiply_blocks(x.data(), c.y.data(), n, n + 1, 1, scratch.get(), product, 0);
        EXPECT_EQ(x, c.want) << c.name;
    }
}

}  // namespace
