// The ring element kernels against arithmetic modulo 2^N + 1 done by GMP, on
// random elements and on the values that break carries (-1, 0, 1, all ones,
// a lone high bit), for every exponent class each kernel takes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kalvex/mul/hnt/ring.h"
#include "kalvex/mul/hnt/tests/ring_oracle.h"

namespace {

using hnt_test::Kind;
using hnt_test::Mpz;
using hnt_test::Ring;
using Element = std::vector<km_u32>;

// Labels print a kind as its number in the enum's order, from 0 for random to 5 for high_bit. A
// kind added to the enum is tested only once it is listed here too.
constexpr Kind all_kinds[] = {Kind::random, Kind::minus_one, Kind::zero, Kind::one, Kind::all_ones, Kind::high_bit};
// Sizes in 32-bit words, so N = 128, 256, 384 and 512 bits. Each is a multiple of 4, which makes
// N/4, N/2 and 3N/4 whole numbers of words.
constexpr km_u64 ring_sizes[] = {4, 8, 12, 16};

// Shifts of each class for ring size n, in bits below 2N.
std::vector<km_u64> word_shifts(km_u64 n) { return {0, 32, 32 * (n / 2), 32 * (n - 1)}; }
// For n = 4 (N = 128) these are 1, 31, 33, 69 and 127: all below N and none a multiple of 32.
// Whole-word shifts belong in word_shifts, which feeds the word kernels.
std::vector<km_u64> bit_shifts(km_u64 n) { return {1, 31, 33, 16 * n + 5, 32 * n - 1}; }

// want must already be reduced, as the Ring methods return it, because element() looks only at its
// bit length to recognise 2^N. Words are compared, not values: top word 1 over low word 5 is 2^N +
// 5, which has the value 4 but is not canonical, and it fails both checks. The first check tells
// such a form from a canonical but wrong result. Both are EXPECTs, so the loops go on after a
// failure.
void expect_element(const Ring& ring, const Element& got, const Mpz& want, const std::string& label) {
    EXPECT_TRUE(hnt_test::canonical(got, ring.n)) << label;
    EXPECT_EQ(got, ring.element(want)) << label;
}

class RingKernels : public ::testing::Test {
protected:
    // Calls body for 4 sizes times 36 kind pairs, 144 times in all. The operands are passed as
    // const, so a body copies whatever an in-place kernel is to overwrite and still has the
    // originals for the oracle.
    template <typename Body>
    void for_each_pair(Body body) {
        std::mt19937_64 rng(7);
        for (const km_u64 n : ring_sizes) {
            const Ring ring(n);
            for (const Kind a : all_kinds) {
                for (const Kind b : all_kinds) {
                    const Element x = hnt_test::make_element(n, a, rng);
                    const Element y = hnt_test::make_element(n, b, rng);
                    body(ring, x, y, "n=" + std::to_string(n) + " kinds " + std::to_string(int(a)) + "," +
                                         std::to_string(int(b)));
                }
            }
        }
    }
};

TEST_F(RingKernels, ButterfliesWithoutTwiddle) {
    for_each_pair([](const Ring& ring, const Element& x0, const Element& y0, const std::string& label) {
        const Mpz x = ring.value(x0.data());
        const Mpz y = ring.value(y0.data());
        // add_sub works in place: the sum replaces the first operand and the difference the
        // second, so both are copied first.
        Element x1 = x0, y1 = y0;
        km_HNT::add_sub(x1.data(), y1.data(), ring.n);
        expect_element(ring, x1, ring.add(x, y), "add_sub sum " + label);
        expect_element(ring, y1, ring.sub(x, y), "add_sub difference " + label);

        Element x2 = x0, o(ring.n + 1);
        km_HNT::add_sub_out(x2.data(), y0.data(), ring.n, o.data());
        expect_element(ring, x2, ring.add(x, y), "add_sub_out sum " + label);
        expect_element(ring, o, ring.sub(x, y), "add_sub_out difference " + label);
    });
}

// A dif kernel forms x + y and (x - y) 2^s; its dit twin takes 2^s back out of the second input,
// then adds and subtracts. With x = 5, y = 3 and s = 4 the forward step gives 8 and 32, the
// inverse turns 32 back into 2, and 8 + 2 = 10 and 8 - 2 = 6 are 2x and 2y.
TEST_F(RingKernels, ForwardAndInverseFamilies) {
    for_each_pair([](const Ring& ring, const Element& x0, const Element& y0, const std::string& label) {
        const km_u64 n = ring.n;
        const km_u64 N = 32 * n;
        const Mpz x = ring.value(x0.data());
        const Mpz y = ring.value(y0.data());
        const Mpz sum = ring.add(x, y);
        const Mpz dif = ring.sub(x, y);
        for (const bool words : {true, false}) {
            // Shifts are kept in bits for the oracle and the labels. The word kernels count in
            // words and get s / 32, the bit kernels get s itself; a shift in the wrong list would
            // lose its remainder in that division.
            for (const km_u64 s : words ? word_shifts(n) : bit_shifts(n)) {
                const std::string at = label + " shift " + std::to_string(s);
                Element a = x0, o(n + 1), o1(n + 1), o2(n + 1);
                if (words) {
                    km_HNT::dif_shift_words(a.data(), y0.data(), n, s / 32, o.data());
                } else {
                    km_HNT::dif_shift_bits(a.data(), y0.data(), n, s, o.data());
                }
                expect_element(ring, a, sum, "dif_shift sum " + at);
                expect_element(ring, o, ring.shifted(dif, s), "dif_shift difference " + at);

                // The inverse twin undoes it up to a factor 2.
                Element back = a, back_o(n + 1);
                if (words) {
                    km_HNT::dit_shift_words(back.data(), o.data(), n, s / 32, back_o.data());
                } else {
                    km_HNT::dit_shift_bits(back.data(), o.data(), n, s, back_o.data());
                }
                expect_element(ring, back, ring.shifted(x, 1), "dit_shift 2x " + at);
                expect_element(ring, back_o, ring.shifted(y, 1), "dit_shift 2y " + at);

                if (words) {
                    km_HNT::dif_shift_words_out(x0.data(), y0.data(), n, s / 32, o1.data(), o2.data());
                    expect_element(ring, o1, sum, "dif_shift_words_out sum " + at);
                    expect_element(ring, o2, ring.shifted(dif, s), "dif_shift_words_out difference " + at);
                    Element b1(n + 1), b2(n + 1);
                    km_HNT::dit_shift_words_out(o1.data(), o2.data(), n, s / 32, b1.data(), b2.data());
                    expect_element(ring, b1, ring.shifted(x, 1), "dit_shift_words_out 2x " + at);
                    expect_element(ring, b2, ring.shifted(y, 1), "dit_shift_words_out 2y " + at);
                }
            }
        }
        // Pair kernels: plain (second shift below N) and wrap (N or more).
        struct Pair {
            // Both shifts are in bits, the first for the sum and the second for the difference.
            // wrap has to agree with s2 >= N, since the flag alone picks the kernel.
            km_u64 s1, s2;
            bool words, wrap;
        };
        // For n = 4 (N = 128) the word rows are 32,64 and 0,96, then 32,192 and 96,160. Since 2^N
        // = -1, a second shift of 160 is a shift by 32 with the sign changed, which falls below
        // the first shift of 96; in 32,192 the remainder 64 stays above 32.
        const Pair pairs[] = {{32, 64, true, false},        {0, 32 * (n - 1), true, false},
                              {32, N + 64, true, true},     {32 * (n - 1), N + 32, true, true},
                              {5, 77, false, false},        {3, N - 1, false, false},
                              {7, N + 9, false, true},      {N - 3, 2 * N - 1, false, true}};
        for (const Pair& p : pairs) {
            const std::string at = label + " pair " + std::to_string(p.s1) + "," + std::to_string(p.s2);
            Element o1(n + 1), o2(n + 1), b1(n + 1), b2(n + 1);
            if (p.words) {
                (p.wrap ? km_HNT::dif_pair_words_wrap : km_HNT::dif_pair_words)(x0.data(), y0.data(), n, p.s1 / 32,
                                                                                p.s2 / 32, o1.data(), o2.data());
                (p.wrap ? km_HNT::dit_pair_words_wrap : km_HNT::dit_pair_words)(o1.data(), o2.data(), n, p.s1 / 32,
                                                                                p.s2 / 32, b1.data(), b2.data());
            } else {
                (p.wrap ? km_HNT::dif_pair_bits_wrap : km_HNT::dif_pair_bits)(x0.data(), y0.data(), n, p.s1, p.s2,
                                                                              o1.data(), o2.data());
                (p.wrap ? km_HNT::dit_pair_bits_wrap : km_HNT::dit_pair_bits)(o1.data(), o2.data(), n, p.s1, p.s2,
                                                                              b1.data(), b2.data());
            }
            expect_element(ring, o1, ring.shifted(sum, p.s1), "dif_pair sum " + at);
            expect_element(ring, o2, ring.shifted(dif, p.s2), "dif_pair difference " + at);
            expect_element(ring, b1, ring.shifted(x, 1), "dit_pair 2x " + at);
            expect_element(ring, b2, ring.shifted(y, 1), "dit_pair 2y " + at);
        }
    });
}

TEST(RingShifts, SingleOperandShiftsAndRoots) {
    std::mt19937_64 rng(11);
    for (const km_u64 n : ring_sizes) {
        const Ring ring(n);
        const km_u64 N = 32 * n;
        for (const Kind kind : all_kinds) {
            const Element x0 = hnt_test::make_element(n, kind, rng);
            const Mpz x = ring.value(x0.data());
            const std::string label = "n=" + std::to_string(n) + " kind " + std::to_string(int(kind));
            // d is reused for every kernel without clearing, so a kernel that left one of the n +
            // 1 words unwritten, the top word included, could show the previous result there.
            Element d(n + 1);
            for (const km_u64 k : {km_u64{0}, km_u64{1}, n - 1}) {
                km_HNT::shift_words(x0.data(), n, k, d.data());
                expect_element(ring, d, ring.shifted(x, 32 * k), "shift_words " + label);
                // 2^N = -1, so the negated shift by k words is a shift by 32k + N bits: 160 for n
                // = 4 and k = 1. The oracle folds exponents modulo 2N, because 2^(2N) = 1.
                km_HNT::shift_words_negate(x0.data(), n, k, d.data());
                expect_element(ring, d, ring.shifted(x, 32 * k + N), "shift_words_negate " + label);
            }
            for (const km_u64 s : bit_shifts(n)) {
                km_HNT::shift_bits(x0.data(), n, s, d.data());
                expect_element(ring, d, ring.shifted(x, s), "shift_bits " + label);
                km_HNT::shift_bits_negate(x0.data(), n, s, d.data());
                expect_element(ring, d, ring.shifted(x, s + N), "shift_bits_negate " + label);
            }
            // sqrt2 quarters: src 2^E (2^(N/2) - 1).
            using Quarter = void (*)(const km_u32*, km_u64, km_u64, km_u32*);
            const Quarter word_kernels[] = {km_HNT::sqrt2_words_q0, km_HNT::sqrt2_words_q1, km_HNT::sqrt2_words_q2,
                                            km_HNT::sqrt2_words_q3};
            const Quarter bit_kernels[] = {km_HNT::sqrt2_bits_q0, km_HNT::sqrt2_bits_q1, km_HNT::sqrt2_bits_q2,
                                           km_HNT::sqrt2_bits_q3};
            for (km_u64 q = 0; q < 4; ++q) {
                // r is the offset inside the quarter, in words here and in bits in the next loop.
                // With n = 4, q = 1 and r = 1, E = 64 + 32 = 96 and the expected value is x (2^160
                // - 2^96).
                for (const km_u64 r : {km_u64{0}, n / 2 - 1}) {
                    const km_u64 E = q * N / 2 + 32 * r;
                    word_kernels[q](x0.data(), n, r, d.data());
                    expect_element(ring, d, ring.sub(ring.shifted(x, E + N / 2), ring.shifted(x, E)),
                                   "sqrt2_words q" + std::to_string(q) + " " + label);
                }
                // Offset 0 is left to the word kernels. In the last quarter E + N/2 passes 2N and
                // comes round again: n = 4, q = 3 and r = 63 give E = 255 and E + 64 = 319, which
                // the oracle takes as 63.
                for (const km_u64 r : {km_u64{1}, N / 2 - 1}) {
                    const km_u64 E = q * N / 2 + r;
                    bit_kernels[q](x0.data(), n, r, d.data());
                    expect_element(ring, d, ring.sub(ring.shifted(x, E + N / 2), ring.shifted(x, E)),
                                   "sqrt2_bits q" + std::to_string(q) + " " + label);
                }
            }
            // sqrt2 has the period 4N, as sqrt2^(2N) = 2^N = -1. Even b amount to plain shifts by
            // b / 2: 2N changes the sign, and N/2 + 64 shifts by N/4 + 32 bits, a whole number of
            // words as n is a multiple of 4. Odd b need the sqrt2 factor itself, and 4N - 1 is the
            // largest exponent in the period.
            for (const km_u64 b : {km_u64{0}, km_u64{1}, km_u64{2}, km_u64{3}, 2 * N, 2 * N + 1, N / 2 + 64,
                                   4 * N - 1}) {
                km_HNT::twiddle(x0.data(), n, b, d.data());
                expect_element(ring, d, ring.times_sqrt2_power(x, b), "twiddle " + std::to_string(b) + " " + label);
                Element back(n + 1);
                // Unlike the butterflies this round trip is exact, with no factor 2 left over, so
                // x itself is expected.
                km_HNT::untwiddle(d.data(), n, b, back.data());
                expect_element(ring, back, x, "untwiddle " + std::to_string(b) + " " + label);
            }
        }
    }
}

TEST(RingShifts, NamedEdgeCases) {
    const km_u64 n = 8;
    const Ring ring(n);
    Element minus_one(n + 1, 0);
    minus_one[n] = 1;
    // -1 + -1 = -2 = 2^N - 1 (all ones), and -1 - -1 = 0.
    Element x = minus_one, y = minus_one;
    km_HNT::add_sub(x.data(), y.data(), n);
    Element all_ones(n + 1, 0xFFFFFFFFu);
    all_ones[n] = 0;
    EXPECT_EQ(x, all_ones);
    EXPECT_EQ(y, Element(n + 1, 0));
    // A sum of exactly 2^N is -1 in canonical form, never zero.
    Element one(n + 1, 0);
    one[0] = 1;
    // Adding 1 carries through all eight low words and out into the top word. The result 2^N has
    // to stay as top word 1 over zeros, the only canonical form of -1.
    Element a = all_ones, o(n + 1);
    km_HNT::add_sub_out(a.data(), one.data(), n, o.data());
    EXPECT_EQ(a, minus_one);
    // -1 shifted by k words is -2^(32k).
    Element d(n + 1);
    km_HNT::shift_words(minus_one.data(), n, 3, d.data());
    // A default Mpz is zero, so the subtraction is 0 - 2^96, which reduces to the non-negative
    // 2^256 + 1 - 2^96. The 96 is 3 words of 32 bits.
    EXPECT_EQ(d, ring.element(ring.sub(Mpz(), ring.shifted(ring.value(one.data()), 96))));
    // sqrt2 twice is 2; sqrt2^(2N) is -1.
    std::mt19937_64 rng(3);
    const Element r = hnt_test::make_element(n, Kind::random, rng);
    Element t1(n + 1), t2(n + 1);
    km_HNT::twiddle(r.data(), n, 1, t1.data());
    km_HNT::twiddle(t1.data(), n, 1, t2.data());
    EXPECT_EQ(t2, ring.element(ring.shifted(ring.value(r.data()), 1)));
    km_HNT::twiddle(r.data(), n, 64 * n, t1.data());
    EXPECT_EQ(t1, ring.element(ring.sub(Mpz(), ring.value(r.data()))));
    // 128n - 1 = 1023 steps and one more make 4N = 1024, the whole period, so r returns word for
    // word. It was built with top word 0 and is canonical, which allows comparing it directly.
    km_HNT::twiddle(r.data(), n, 128 * n - 1, t1.data());
    km_HNT::twiddle(t1.data(), n, 1, t2.data());
    EXPECT_EQ(t2, r);
}

// x sqrt2^b from the definition sqrt2 = 2^(3N/4) - 2^(N/4) by shifts alone:
// sqrt2^b = 2^((b - 1)/2) sqrt2 for odd b (GMP's modular power is too slow
// for the largest ring).
Mpz times_sqrt2_by_shifts(const Ring& ring, const Mpz& x, km_u64 b) {
    const km_u64 N = 32 * ring.n;
    if (b % 2 == 0) {
        return ring.shifted(x, b / 2);
    }
    const Mpz x_h = ring.shifted(x, (b - 1) / 2);
    // Squaring the definition gives 2^(3N/2) - 2 times 2^N + 2^(N/2); with 2^N = -1 the outer
    // terms cancel and 2 remains. For n = 20 (N = 640) the two shifts are 480 and 160 bits.
    return ring.sub(ring.shifted(x_h, 3 * N / 4), ring.shifted(x_h, N / 4));
}

// Every kernel once more on the rings the products use beyond the small
// ones: a ring whose word count is not a multiple of 8, a middle one and the
// largest; shifts at the edges of the segments the kernels cut the words
// into (one word before a wrap, the last word, a second shift that wraps to
// below the first).
TEST(RingKernelsLargeRings, EveryKernelAgainstGmp) {
    std::mt19937_64 rng(29);
    for (const km_u64 n : {km_u64{20}, km_u64{1632}, km_u64{65536}}) {
        const Ring ring(n);
        const km_u64 N = 32 * n;
        // The largest ring on random elements only: its oracle is slow.
        const std::vector<Kind> kinds = n > 2000 ? std::vector<Kind>{Kind::random}
                                                 : std::vector<Kind>{Kind::random, Kind::minus_one, Kind::all_ones};
        for (const Kind kind : kinds) {
            const Element x0 = hnt_test::make_element(n, kind, rng);
            const Element y0 = hnt_test::make_element(n, Kind::random, rng);
            const Mpz x = ring.value(x0.data());
            const Mpz y = ring.value(y0.data());
            const Mpz sum = ring.add(x, y);
            const Mpz dif = ring.sub(x, y);
            const std::string label = "n=" + std::to_string(n) + " kind " + std::to_string(int(kind));
            struct Shift {
                const char* name;
                km_u64 s1, s2;  // bits; s1 <= s2 unless the second wraps
            };
            // For n = 20 (N = 640) the rows are 32,608; 576,672; 31,607; 575,643; 77,1235;
            // 327,359. The wrapping ones leave 32, 3 and 595 once N is taken off, so the second
            // shift lands below the first in two of them and above it in one. The last row sets
            // the shifts one word apart, just past the middle of the ring.
            const Shift shifts[] = {{"words", 32, 32 * (n - 1)},        {"words wrap", 32 * (n - 2), N + 32},
                                    {"bits", 31, N - 33},               {"bits wrap low", N - 65, N + 3},
                                    {"bits wrap high", 77, 2 * N - 45}, {"half", 16 * n + 7, 16 * n + 39}};
            for (const Shift& sh : shifts) {
                const std::string at = label + " " + sh.name;
                // The kernel is chosen from the numbers alone, by s1 for words and by s2 for the
                // wrap. A new row therefore needs both shifts to be multiples of 32 or neither:
                // with only s1 whole, the word kernels would get s2 cut down by the division.
                const bool words = sh.s1 % 32 == 0;
                const bool wrap = sh.s2 >= N;
                Element o1(n + 1), o2(n + 1), b1(n + 1), b2(n + 1);
                if (words) {
                    (wrap ? km_HNT::dif_pair_words_wrap : km_HNT::dif_pair_words)(x0.data(), y0.data(), n, sh.s1 / 32,
                                                                                  sh.s2 / 32, o1.data(), o2.data());
                    (wrap ? km_HNT::dit_pair_words_wrap : km_HNT::dit_pair_words)(o1.data(), o2.data(), n, sh.s1 / 32,
                                                                                  sh.s2 / 32, b1.data(), b2.data());
                } else {
                    (wrap ? km_HNT::dif_pair_bits_wrap : km_HNT::dif_pair_bits)(x0.data(), y0.data(), n, sh.s1, sh.s2,
                                                                                o1.data(), o2.data());
                    (wrap ? km_HNT::dit_pair_bits_wrap : km_HNT::dit_pair_bits)(o1.data(), o2.data(), n, sh.s1, sh.s2,
                                                                                b1.data(), b2.data());
                }
                expect_element(ring, o1, ring.shifted(sum, sh.s1), "dif_pair sum " + at);
                expect_element(ring, o2, ring.shifted(dif, sh.s2), "dif_pair difference " + at);
                expect_element(ring, b1, ring.shifted(x, 1), "dit_pair 2x " + at);
                expect_element(ring, b2, ring.shifted(y, 1), "dit_pair 2y " + at);
                if (wrap) {
                    continue;
                }
                // The single-shift butterflies with the second shift.
                Element a = x0, o(n + 1), back_o(n + 1);
                if (words) {
                    km_HNT::dif_shift_words(a.data(), y0.data(), n, sh.s2 / 32, o.data());
                } else {
                    km_HNT::dif_shift_bits(a.data(), y0.data(), n, sh.s2, o.data());
                }
                // These two checks must come before the inverse, which runs in place on a and
                // turns the sum into 2x.
                expect_element(ring, a, sum, "dif_shift sum " + at);
                expect_element(ring, o, ring.shifted(dif, sh.s2), "dif_shift difference " + at);
                if (words) {
                    km_HNT::dit_shift_words(a.data(), o.data(), n, sh.s2 / 32, back_o.data());
                } else {
                    km_HNT::dit_shift_bits(a.data(), o.data(), n, sh.s2, back_o.data());
                }
                expect_element(ring, a, ring.shifted(x, 1), "dit_shift 2x " + at);
                expect_element(ring, back_o, ring.shifted(y, 1), "dit_shift 2y " + at);
                Element d(n + 1);
                if (words) {
                    km_HNT::shift_words_negate(x0.data(), n, sh.s2 / 32, d.data());
                } else {
                    km_HNT::shift_bits_negate(x0.data(), n, sh.s2, d.data());
                }
                expect_element(ring, d, ring.shifted(x, sh.s2 + N), "shift negate " + at);
            }
            // Each sqrt2 quarter at both ends of its range, through twiddle.
            for (km_u64 q = 0; q < 4; ++q) {
                // The first two h are whole words and the last two are not. For n = 20 the formula
                // below is b = (2h + 2241) mod 2560: h = 0 gives b = 2241, so the power of two is
                // 2^(1120 + 160) = 2^1280 = 1, which is E = 0. Adding 4N before taking off N/2
                // keeps the unsigned value from passing below zero when h is small.
                for (const km_u64 h : {q * N / 2, q * N / 2 + 32 * (n / 2 - 1), q * N / 2 + 1,
                                       q * N / 2 + N / 2 - 1}) {
                    // b = 2h + 1 multiplies by 2^(h + N/4) (2^(N/2) - 1); h is taken
                    // so that the quarter kernel's E runs over every quarter.
                    const km_u64 b = (2 * h + 1 + 4 * N - N / 2) % (4 * N);
                    Element d(n + 1), back(n + 1);
                    km_HNT::twiddle(x0.data(), n, b, d.data());
                    expect_element(ring, d, times_sqrt2_by_shifts(ring, x, b),
                                   "twiddle " + std::to_string(b) + " " + label);
                    km_HNT::untwiddle(d.data(), n, b, back.data());
                    expect_element(ring, back, x, "untwiddle " + std::to_string(b) + " " + label);
                }
            }
            Element x1 = x0, y1 = y0, o(n + 1);
            km_HNT::add_sub(x1.data(), y1.data(), n);
            expect_element(ring, x1, sum, "add_sub sum " + label);
            expect_element(ring, y1, dif, "add_sub difference " + label);
            x1 = x0;
            km_HNT::add_sub_out(x1.data(), y0.data(), n, o.data());
            expect_element(ring, x1, sum, "add_sub_out sum " + label);
            expect_element(ring, o, dif, "add_sub_out difference " + label);
        }
    }
}

// The word-shift butterflies at every shift of rings whose runs (the words
// between a wrap and a meeting word) take every length and start at odd and
// even words, on operands made of long runs of all-ones and zero words: their
// sums and differences are runs too, so a carry that enters a run at its
// first word travels to its end and out through the wrap. Some operands are
// -1 (top word set), whose meeting words carry the most.
TEST(RingKernelsWordShifts, EveryShiftWithCarriesThroughRuns) {
    std::mt19937_64 rng(41);
    const auto runs = [&rng](km_u64 n) {
        Element e(n + 1, 0);
        // About one operand in six is -1. It returns at once with the low words zero, as top word
        // 1 over any other low part would not be canonical.
        if (rng() % 6 == 0) {
            e[n] = 1;
            return e;
        }
        km_u32 word = rng() % 2 == 0 ? 0u : 0xFFFFFFFFu;
        // The fill flips before a word with chance 1 in 8, so runs last about eight words. About
        // one word in 16 is random instead, but it leaves the fill alone, which goes on behind it.
        for (km_u64 i = 0; i < n; ++i) {
            if (rng() % 8 == 0) word = ~word;
            e[i] = rng() % 16 == 0 ? static_cast<km_u32>(rng()) : word;
        }
        return e;
    };
    struct Operands {
        const char* name;
        Element (*second)(const Element& x, const Element& other, km_u64 n);
    };
    const Operands pairs[] = {
        {"complements (sum all ones)",
         [](const Element& x, const Element&, km_u64 n) {
             // The top word stays 0, so y is canonical. If x has top word 0, x + y = 2^N - 1 and
             // no word carries; if x is -1, its low words are zero and y becomes 2^N - 1 = -2.
             Element y(n + 1, 0);
             for (km_u64 i = 0; i < n; ++i) y[i] = ~x[i];
             return y;
         }},
        {"equal (difference zero)", [](const Element& x, const Element&, km_u64) { return x; }},
        {"independent runs", [](const Element&, const Element& other, km_u64) { return other; }},
    };
    // Eight operand pairs of each kind a ring.
    constexpr int trials = 8;
    for (const km_u64 n : {km_u64{20}, km_u64{28}, km_u64{40}}) {
        const Ring ring(n);
        const km_u64 N = 32 * n;
        for (int trial = 0; trial < trials * 3; ++trial) {
            const Operands& pair = pairs[trial % 3];
            const Element x0 = runs(n);
            // runs(n) is called for every kind, even where second ignores the result, so the
            // operands of later trials do not depend on which kind came before.
            const Element y0 = pair.second(x0, runs(n), n);
            const Mpz x = ring.value(x0.data());
            const Mpz y = ring.value(y0.data());
            const Mpz sum = ring.add(x, y);
            const Mpz dif = ring.sub(x, y);
            for (const bool swapped : {false, true}) {
                // Both orders: the difference runs then borrow instead of carry.
                const Element& a0 = swapped ? y0 : x0;
                const Element& b0 = swapped ? x0 : y0;
                const Mpz& a = swapped ? y : x;
                const Mpz& b = swapped ? x : y;
                const Mpz d = swapped ? ring.sub(y, x) : dif;
                for (km_u64 k = 0; k < n; ++k) {
                    const std::string at = "n=" + std::to_string(n) + " trial " + std::to_string(trial) + " " +
                                           pair.name + (swapped ? " swapped" : "") + " k=" + std::to_string(k);
                    Element s1 = a0, o(n + 1), o1(n + 1), o2(n + 1);
                    km_HNT::dif_shift_words(s1.data(), b0.data(), n, k, o.data());
                    expect_element(ring, s1, sum, "dif_shift_words sum " + at);
                    expect_element(ring, o, ring.shifted(d, 32 * k), "dif_shift_words difference " + at);
                    // t = b 2^(-32k): a + t and a - t.
                    const Mpz t = ring.shifted(b, 64 * n - 32 * k);
                    Element s2 = a0;
                    km_HNT::dit_shift_words(s2.data(), b0.data(), n, k, o.data());
                    expect_element(ring, s2, ring.add(a, t), "dit_shift_words sum " + at);
                    expect_element(ring, o, ring.sub(a, t), "dit_shift_words difference " + at);
                    km_HNT::dit_shift_words_out(a0.data(), b0.data(), n, k, o1.data(), o2.data());
                    expect_element(ring, o1, ring.add(a, t), "dit_shift_words_out sum " + at);
                    expect_element(ring, o2, ring.sub(a, t), "dit_shift_words_out difference " + at);
                    // Pairs: a first shift below the second, and a second that wraps.
                    for (const km_u64 k1 : {km_u64{0}, km_u64{1}, k}) {
                        // For n = 20 and k = 1 the pairs run are 0,1 and 0,21 and 1,1; for k = 0
                        // only 0,0 remains. Wrapping pairs with k1 == k, whose shifts differ by
                        // exactly N, are skipped below.
                        if (k1 > k) continue;
                        for (const km_u64 k2 : {k, k + n}) {
                            const bool wrap = k2 >= n;
                            if (wrap && k1 == k) continue;
                            const std::string pair_at = at + " pair " + std::to_string(k1) + "," + std::to_string(k2);
                            (wrap ? km_HNT::dif_pair_words_wrap : km_HNT::dif_pair_words)(a0.data(), b0.data(), n, k1,
                                                                                          k2, o1.data(), o2.data());
                            expect_element(ring, o1, ring.shifted(sum, 32 * k1), "dif_pair_words sum " + pair_at);
                            expect_element(ring, o2, ring.shifted(d, 32 * k2), "dif_pair_words difference " + pair_at);
                            // Both exponents stay positive: k2 is at most 2n - 1, which still
                            // leaves 2N - 32 (2n - 1) = 32.
                            const Mpz p = ring.shifted(a, 2 * N - 32 * k1);
                            const Mpz q = ring.shifted(b, 2 * N - 32 * k2);
                            (wrap ? km_HNT::dit_pair_words_wrap : km_HNT::dit_pair_words)(a0.data(), b0.data(), n, k1,
                                                                                          k2, o1.data(), o2.data());
                            expect_element(ring, o1, ring.add(p, q), "dit_pair_words sum " + pair_at);
                            expect_element(ring, o2, ring.sub(p, q), "dit_pair_words difference " + pair_at);
                        }
                    }
                }
                Element s3 = a0, t3 = b0;
                km_HNT::add_sub(s3.data(), t3.data(), n);
                expect_element(ring, s3, sum, std::string("add_sub sum ") + pair.name);
                expect_element(ring, t3, d, std::string("add_sub difference ") + pair.name);
            }
        }
    }
}

}  // namespace
