// Leaf transforms against a direct transform computed by GMP, and forward
// then inverse giving back 2^k x, for n = 4, 8, 12, 16 (radix-8 and radix-16
// rings), with and without a twiddle offset, and with a stride larger than
// an element.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kalvex/mul/hnt/leaf.h"
#include "kalvex/mul/hnt/tests/ring_oracle.h"

namespace leaf_test {

namespace {

using hnt_test::Mpz;
using hnt_test::Ring;

// Output position q of a forward leaf holds the sum of index r, where r is q with its k bits
// reversed, so bit i moves to bit k - 1 - i. For k = 3, q = 1 gives r = 4 and q = 6 gives r = 3.
unsigned reverse_bits(km_u64 q, unsigned k) {
    unsigned r = 0;
    for (unsigned i = 0; i < k; ++i) r |= static_cast<unsigned>((q >> i) & 1) << (k - 1 - i);
    return r;
}

// Holds the 2^k elements of one leaf in a single buffer, element i starting at word i * stride
// with n + 1 words of its own. The stride must be at least n + 1, or neighbours overlap.
struct Vector {
    Vector(km_u64 n, unsigned k, km_u64 stride, std::mt19937_64& rng) : n(n), k(k), stride(stride) {
        // The extra word keeps one pattern word after the last element even when the stride is
        // exactly n + 1.
        words.assign((stride << k) + 1, 0xA5A5A5A5u);  // the gaps keep a pattern
        for (km_u64 i = 0; i < (km_u64{1} << k); ++i) {
            // Minus one appears at i = 3, 8, 13 and so on, so k = 1 runs on random elements alone.
            hnt_test::Kind kind = i % 5 == 3 ? hnt_test::Kind::minus_one : hnt_test::Kind::random;
            const std::vector<km_u32> e = hnt_test::make_element(n, kind, rng);
            std::copy(e.begin(), e.end(), element(i));
        }
    }
    km_u32* element(km_u64 i) { return words.data() + i * stride; }

    km_u64 n;
    unsigned k;
    km_u64 stride;
    std::vector<km_u32> words;
};

TEST(HntLeaf, ForwardMatchesTheDirectTransform) {
    std::mt19937_64 rng(17);
    for (const km_u64 n : {km_u64{4}, km_u64{8}, km_u64{12}, km_u64{16}}) {
        const Ring ring(n);
        for (unsigned k = 1; k <= 5; ++k) {
            // The step between twiddle exponents, in powers of sqrt 2, whose exponents repeat
            // after 128 n. For n = 4 and k = 5 it is 512 >> 5 = 16, so the offsets tried are 0, 1
            // and 15.
            const km_u64 root = (128 * n) >> k;
            const km_u64 largest_offset = root - 1;
            for (const km_u64 b : {km_u64{0}, km_u64{1}, largest_offset}) {
                if (k == 1 && b != 0) continue;
                const std::string label = "n=" + std::to_string(n) + " k=" + std::to_string(k) + " b=" +
                                          std::to_string(b);
                Vector v(n, k, n + 3, rng);
                const std::vector<km_u32> before = v.words;
                std::vector<Mpz> x;
                // The values are taken now because the leaf overwrites its input in place.
                for (km_u64 i = 0; i < (km_u64{1} << k); ++i) x.push_back(ring.value(v.element(i)));
                std::vector<km_u32> scratch(2 * n + 2);
                if (b == 0) {
                    km_HNT::forward_leaf(v.words.data(), n, v.stride, k, scratch.data());
                } else {
                    km_HNT::forward_leaf_offset(v.words.data(), n, v.stride, k, b, scratch.data());
                }
                for (km_u64 q = 0; q < (km_u64{1} << k); ++q) {
                    const unsigned r = reverse_bits(q, k);
                    Mpz want;
                    for (km_u64 i = 0; i < x.size(); ++i) {
                        // For n = 4, k = 3, q = 1: root = 64 and r = 4, so x[i] gets exponent 256
                        // i mod 512, which alternates the signs, since sqrt 2 to the 256 is 2^128
                        // = -1.
                        want = ring.add(want, ring.times_sqrt2_power(x[i], (root * i * r) % (128 * n)));
                    }
                    // The offset multiplies the finished sum by a power that depends on r, not on
                    // q.
                    want = ring.times_sqrt2_power(want, (b * r) % (128 * n));
                    std::vector<km_u32> got(v.element(q), v.element(q) + n + 1);
                    // The comparison is word for word, so the leaf must also leave the same
                    // representation that the oracle writes.
                    EXPECT_EQ(got, ring.element(want)) << label << " position " << q;
                }
                // Words between elements are neither read nor written.
                for (km_u64 i = 0; i < (km_u64{1} << k); ++i) {
                    EXPECT_EQ(v.element(i)[n + 1], 0xA5A5A5A5u) << label;
                }
                // The inverse takes the forward output as it lies, in bit-reversed order, and
                // needs the same b to cancel the offset.
                if (b == 0) {
                    km_HNT::inverse_leaf(v.words.data(), n, v.stride, k, scratch.data());
                } else {
                    km_HNT::inverse_leaf_offset(v.words.data(), n, v.stride, k, b, scratch.data());
                }
                for (km_u64 i = 0; i < x.size(); ++i) {
                    std::vector<km_u32> got(v.element(i), v.element(i) + n + 1);
                    // Nothing divides by the length, so each element comes back multiplied by 2^k,
                    // by 32 for k = 5.
                    EXPECT_EQ(got, ring.element(ring.shifted(x[i], k))) << label << " inverse " << i;
                }
            }
        }
    }
}

TEST(HntLeaf, ForwardThenInverseUpToDepthSeven) {
    std::mt19937_64 rng(19);
    for (const km_u64 n : {km_u64{4}, km_u64{8}, km_u64{12}, km_u64{16}}) {
        const Ring ring(n);
        for (unsigned k = 6; k <= 7; ++k) {
            Vector v(n, k, n + 1, rng);
            std::vector<Mpz> x;
            for (km_u64 i = 0; i < (km_u64{1} << k); ++i) x.push_back(ring.value(v.element(i)));
            std::vector<km_u32> scratch(2 * n + 2);
            // Offset 1 stays below the root step, which is smallest at n = 4, k = 7: 512 >> 7 = 4.
            km_HNT::forward_leaf_offset(v.words.data(), n, v.stride, k, 1, scratch.data());
            km_HNT::inverse_leaf_offset(v.words.data(), n, v.stride, k, 1, scratch.data());
            for (km_u64 i = 0; i < x.size(); ++i) {
                std::vector<km_u32> got(v.element(i), v.element(i) + n + 1);
                EXPECT_EQ(got, ring.element(ring.shifted(x[i], k))) << "n=" << n << " k=" << k << " i=" << i;
            }
        }
    }
}

}  // namespace

}  // namespace leaf_test
