// The fixed radix-4, 8 and 16 passes, the written-out passes whose inner
// roots are bit shifts (radix 16 on rings of 4 n words, n odd) and the pass
// that loads its elements on demand, against the direct transform computed
// by GMP; each inverse gives back 2^k x.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kalvex/mul/hnt/leaf.h"
#include "kalvex/mul/hnt/tests/ring_oracle.h"

namespace radix_pass_test {

namespace {

using hnt_test::Mpz;
using hnt_test::Ring;

// Bit i of q moves to bit k - 1 - i: with k = 3, q = 3 (011) gives 6 (110).
unsigned reverse_bits(km_u64 q, unsigned k) {
    unsigned r = 0;
    for (unsigned i = 0; i < k; ++i) r |= static_cast<unsigned>((q >> i) & 1) << (k - 1 - i);
    return r;
}

// Position q of the forward result: X[r] sqrt2^(b r), r = rev_k(q).
Mpz direct_output(const Ring& ring, const std::vector<Mpz>& x, unsigned k, km_u64 b, km_u64 q) {
    // In the ring modulo 2^N + 1 with N = 32 n, 2^N is -1, so sqrt2 has order 4N = 128 n and every
    // exponent may be reduced modulo it.
    const km_u64 four_n = 128 * ring.n;
    // sqrt2^root is a root of unity of order 2^k. For n = 4 and k = 2 the exponent is 512 / 4 =
    // 128, which is 2^64, and its fourth power 2^256 is 1 modulo 2^128 + 1.
    const km_u64 root = four_n >> k;
    const unsigned r = reverse_bits(q, k);
    Mpz want;
    for (km_u64 i = 0; i < x.size(); ++i) {
        want = ring.add(want, ring.times_sqrt2_power(x[i], (root * i * r) % four_n));
    }
    return ring.times_sqrt2_power(want, (b * r) % four_n);
}

using Forward = void (*)(km_u32*, km_u64, km_u64, km_u64, km_u32*);

// All passes share one signature so that a single loop can drive them. The inverse must take the
// forward's bit-reversed output with the same b.
struct PassCase {
    const char* name;
    unsigned levels;
    Forward forward;
    Forward inverse;
    // False for passes that ignore b; the test then runs them with b = 0 alone, since the expected
    // values would depend on any other b.
    bool offset;
};

// The passes without offset as offset forms that ignore it.
void forward8_plain(km_u32* v, km_u64 n, km_u64 s, km_u64, km_u32* t) { km_HNT::forward8(v, n, s, t); }
void inverse8_plain(km_u32* v, km_u64 n, km_u64 s, km_u64, km_u32* t) { km_HNT::inverse8(v, n, s, t); }
void forward16_plain(km_u32* v, km_u64 n, km_u64 s, km_u64, km_u32* t) { km_HNT::forward16(v, n, s, t); }
void inverse16_plain(km_u32* v, km_u64 n, km_u64 s, km_u64, km_u32* t) { km_HNT::inverse16(v, n, s, t); }
// The general pass called with 4 levels, which brings the radix-16 step to ring sizes such as n =
// 4 and 12 that the fixed radix-16 passes are not run on.
void forward16_written(km_u32* v, km_u64 n, km_u64 s, km_u64 b, km_u32* t) {
    km_HNT::forward_radix_pass(v, n, s, 4, b, t);
}
void inverse16_written(km_u32* v, km_u64 n, km_u64 s, km_u64 b, km_u32* t) {
    km_HNT::inverse_radix_pass(v, n, s, 4, b, t);
}

const PassCase passes[] = {
    {"radix 4 with offset", 2, km_HNT::forward4_twiddle, km_HNT::inverse4_twiddle, true},
    {"radix 8", 3, forward8_plain, inverse8_plain, false},
    {"radix 8 with offset", 3, km_HNT::forward8_twiddle, km_HNT::inverse8_twiddle, true},
    {"radix 16", 4, forward16_plain, inverse16_plain, false},
    {"radix 16 with offset", 4, km_HNT::forward16_twiddle, km_HNT::inverse16_twiddle, true},
    {"radix 16 written out", 4, forward16_written, inverse16_written, true},
};

TEST(HntRadixPass, EachPassAgainstTheDirectTransform) {
    std::mt19937_64 rng(41);
    for (const PassCase& pass : passes) {
        for (const km_u64 n : {km_u64{4}, km_u64{8}, km_u64{12}, km_u64{16}, km_u64{40}}) {
            // The word-root radix-16 passes need n a multiple of 8.
            const bool written = pass.forward == forward16_written;
            // The 16th root is sqrt2^(8n) = 2^(4n), a shift by n / 8 words. At n = 16 that is two
            // whole words, at n = 12 one and a half.
            if (pass.levels == 4 && !written && n % 8 != 0) continue;
            const Ring ring(n);
            // Offsets stay below 4N / 2^levels. For n = 4 and radix 16 that is 512 / 16 = 32, so
            // the largest is 31 and the fixed offsets 64 and 66 are skipped below.
            const km_u64 largest = pass.offset ? ((128 * n) >> pass.levels) - 1 : 0;
            // Odd b gives odd powers of sqrt2, which are not plain bit shifts. At r = 1, b = 64 is
            // a shift by exactly one word and b = 66 by one word and one bit.
            for (const km_u64 b : {km_u64{0}, km_u64{1}, km_u64{64}, km_u64{66}, largest}) {
                if (b > largest) continue;
                const std::string label = std::string(pass.name) + " n=" + std::to_string(n) + " b=" +
                                          std::to_string(b);
                // Elements take n + 1 words, so this stride leaves one filler word after each; a
                // pass that writes past an element changes the filler checked below.
                const km_u64 stride = n + 2;
                const km_u64 count = km_u64{1} << pass.levels;
                std::vector<km_u32> v(stride * count, 0x5A5A5A5Au);
                std::vector<Mpz> x;
                for (km_u64 i = 0; i < count; ++i) {
                    // Every third element is -1, that is 2^N, the one residue that needs the top
                    // word n.
                    const auto kind = i % 3 == 2 ? hnt_test::Kind::minus_one : hnt_test::Kind::random;
                    const std::vector<km_u32> e = hnt_test::make_element(n, kind, rng);
                    std::copy(e.begin(), e.end(), v.begin() + i * stride);
                    x.push_back(ring.value(e.data()));
                }
                std::vector<km_u32> scratch(2 * n + 2);
                pass.forward(v.data(), n, stride, b, scratch.data());
                for (km_u64 q = 0; q < count; ++q) {
                    const std::vector<km_u32> got(v.begin() + q * stride, v.begin() + q * stride + n + 1);
                    // The words are compared, not the residues, so a pass must leave its output in
                    // the same reduced form that the oracle writes.
                    EXPECT_EQ(got, ring.element(direct_output(ring, x, pass.levels, b, q))) << label << " q=" << q;
                    EXPECT_EQ(v[q * stride + n + 1], 0x5A5A5A5Au) << label << " gap after " << q;
                }
                // Runs in place on the forward output. The inverse does not divide by the
                // transform length, so the inputs come back multiplied by 2^levels.
                pass.inverse(v.data(), n, stride, b, scratch.data());
                for (km_u64 i = 0; i < count; ++i) {
                    const std::vector<km_u32> got(v.begin() + i * stride, v.begin() + i * stride + n + 1);
                    EXPECT_EQ(got, ring.element(ring.shifted(x[i], pass.levels))) << label << " inverse " << i;
                }
            }
        }
    }
}

// Elements loaded on demand give what the pass gives on loaded elements.
struct Source {
    // Borrowed from the test, which keeps the elements alive during the pass.
    const std::vector<std::vector<km_u32>>* elements;
    int loads;
};

// The callback receives a const context but has to count its calls. Casting the const away is
// allowed because the test's Source object is itself not const.
void load_element(const void* context, km_u64 i, km_u32* element) {
    auto& source = *const_cast<Source*>(static_cast<const Source*>(context));
    const auto& e = (*source.elements)[i];
    std::copy(e.begin(), e.end(), element);
    ++source.loads;
}

TEST(HntRadixPass, LoadedPassMatchesTheDirectTransform) {
    std::mt19937_64 rng(43);
    for (const km_u64 n : {km_u64{4}, km_u64{8}, km_u64{12}}) {
        const Ring ring(n);
        for (unsigned levels = 1; levels <= 4; ++levels) {
            const km_u64 count = km_u64{1} << levels;
            // Both offsets are odd and below the limit 128 n / 2^levels, whose smallest value here
            // is 512 / 16 = 32.
            const km_u64 b = levels == 1 ? 5 : 3;
            std::vector<std::vector<km_u32>> elements;
            std::vector<Mpz> x;
            for (km_u64 i = 0; i < count; ++i) {
                elements.push_back(hnt_test::make_element(n, hnt_test::Kind::random, rng));
                x.push_back(ring.value(elements.back().data()));
            }
            // The vector starts as garbage: every element must be loaded.
            std::vector<km_u32> v((n + 1) * count, 0xDEADBEEFu), scratch(2 * n + 2);
            Source source{&elements, 0};
            km_HNT::forward_pass_loaded(v.data(), n, n + 1, levels, b, scratch.data(), &source, load_element);
            // One load per element: with the garbage start above, a correct result and this count
            // together rule out both skipped and repeated loads.
            EXPECT_EQ(source.loads, static_cast<int>(count));
            for (km_u64 q = 0; q < count; ++q) {
                const std::vector<km_u32> got(v.begin() + q * (n + 1), v.begin() + (q + 1) * (n + 1));
                EXPECT_EQ(got, ring.element(direct_output(ring, x, levels, b, q)))
                    << "n=" << n << " levels=" << levels << " q=" << q;
            }
        }
    }
}

}  // namespace

}  // namespace radix_pass_test
