// The version-1 converters against GMP: operand words into digits and
// residues, and points reconstructed into integers.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kalvex/mul/vst/v1/tests/test_support.h"
#include "kalvex/mul/vst/v1/converters.h"
#include "kalvex/mul/vst/v1/packers.h"

namespace {

using km_VST::Context;
using km_VST::vec2;
using v1_test::Mpz;

// A buffer of lane pairs (std::vector drops their alignment attribute).
struct Vectors {
    // The two spare doubles are 16 bytes, enough for get() to skip up to 15 bytes and still leave
    // room for count whole pairs.
    explicit Vectors(std::uint64_t count) : data(2 * count + 2) {}
    vec2* get() {
        auto address = reinterpret_cast<std::uintptr_t>(data.data());
        // Rounds the address up to a multiple of 16: 0x1008 becomes 0x1010, which skips one
        // double, while 0x1010 stays as it is.
        return reinterpret_cast<vec2*>((address + 15) / 16 * 16);
    }
    std::vector<double> data;
};

std::string set_name(int set) {
    const km_VST::PrimeSet& ps = km_VST::prime_sets[set];
    return std::to_string(ps.prime_count) + " primes, e " + std::to_string(ps.odd_factor);
}

// Digit k (bits D k to D k + D - 1) of a little-endian byte stream, slowly.
void digit_of(mpz_t out, const unsigned char* bytes, std::uint64_t byte_count, std::uint64_t first_bit, unsigned bits) {
    // Horner's rule from the digit's top bit down: double, then add the next bit. With first_bit =
    // 72 and bits = 72 the first bit looked at is 143, bit 7 of byte 17.
    mpz_set_ui(out, 0);
    for (unsigned b = bits; b-- > 0;) {
        const std::uint64_t bit = first_bit + b;
        mpz_mul_2exp(out, out, 1);
        // The length test comes before the read, so bits past the operand count as zero. A digit
        // cut short by the operand's end gets a zero top, and later digits are 0.
        if (bit / 8 < byte_count && (bytes[bit / 8] >> (bit % 8) & 1)) mpz_add_ui(out, out, 1);
    }
}

TEST(VstInput, SplittersCutDigitsLikeTheBitStream) {
    std::mt19937_64 random(3);
    struct Row {
        const char* name;
        int primes;
        std::uint64_t words64;  // operand length in 64-bit words
    };
    // 18 words are 1152 bits, exactly 16 digits of 72 bits, and 42 words are 2688 bits, exactly 16
    // digits of 168. 72 words fill 64 digits of 72 bits; the remaining lengths end inside a digit.
    const Row rows[] = {{"one word, 4 primes", 4, 1},   {"a group, 4 primes", 4, 18}, {"a group and a word", 4, 19},
                        {"one word, 8 primes", 8, 1},   {"a group, 8 primes", 8, 42}, {"three groups less one", 8, 125},
                        {"two blocks, 4 primes", 4, 72}};
    for (const Row& row : rows) {
        std::vector<std::uint64_t> words(row.words64);
        for (auto& w : words) w = random();
        const unsigned limbs_per_digit = row.primes == 4 ? 2 : 4;
        const unsigned digit_bits = row.primes == 4 ? 72 : 168;
        // Counts whole digits, then takes one block of 64 digits more than the full blocks among
        // them, so a cut-off last digit has a place too. One word with 4 primes has 64 / 72 = 0
        // whole digits and gets 64 digits, 128 limbs; 72 words have 64 and get 128 digits.
        const std::uint64_t capacity = limbs_per_digit * 64 * ((row.words64 * 64 / digit_bits) / 64 + 1);
        // The nonzero fill shows up any limb a splitter leaves unwritten: the digits past the
        // operand are expected to be 0, not 7s.
        std::vector<std::uint64_t> limbs64(capacity, 7), limbs32(capacity, 7);
        // The 32-bit and byte views describe the same bit stream as the 64-bit words on a
        // little-endian host only.
        const auto* words32 = reinterpret_cast<const std::uint32_t*>(words.data());
        if (row.primes == 4) {
            km_VST::split_c64_p4(limbs64.data(), capacity, words.data(), row.words64);
            km_VST::split_c32_p4(limbs32.data(), capacity, words32, 2 * row.words64);
        } else {
            km_VST::split_c64_p8(limbs64.data(), capacity, words.data(), row.words64);
            km_VST::split_c32_p8(limbs32.data(), capacity, words32, 2 * row.words64);
        }
        // Compares the whole capacity, padding included, so the digit check below needs to look at
        // limbs32 alone.
        EXPECT_EQ(limbs32, limbs64) << row.name;
        Mpz expected, got;
        const auto* bytes = reinterpret_cast<const unsigned char*>(words.data());
        for (std::uint64_t k = 0; k < capacity / limbs_per_digit; ++k) {
            digit_of(expected.v, bytes, 8 * row.words64, k * digit_bits, digit_bits);
            mpz_set_ui(got.v, 0);
            // Limbs are in radix 2^48, least significant first: with 4 primes the digit is limb 1
            // * 2^48 + limb 0.
            for (unsigned i = limbs_per_digit; i-- > 0;) {
                mpz_mul_2exp(got.v, got.v, 48);
                mpz_add_ui(got.v, got.v, limbs32[k * limbs_per_digit + i]);
            }
            ASSERT_EQ(mpz_cmp(got.v, expected.v), 0) << row.name << " digit " << k;
        }
    }
}

// The points of element k of an operand, checked against the residues of its
// digits; every later element beyond the operand is zero.
TEST(VstInput, ElementsHoldTheCentredResiduesOfTheDigitsInEverySet) {
    std::mt19937_64 random(5);
    for (int set = 0; set < km_VST::prime_set_count; ++set) {
        const Context& context = v1_test::context_of_set(set);
        const int d = km_VST::prime_sets[set].prime_count;
        const unsigned digit_bits = d == 4 ? 72 : 168;
        const std::uint64_t L = context.block_stride;
        // One element and a half: the second element is cut short.
        const std::uint64_t words64 = (3 * L * digit_bits / 2) / 64;
        std::vector<std::uint64_t> words(words64);
        // Three words of ones are 192 bits, so digit 0 has its largest value, 2^72 - 1 or 2^168 -
        // 1, in every set.
        for (std::uint64_t i = 0; i < words64; ++i) words[i] = i < 3 ? ~std::uint64_t{0} : random();
        Vectors points(context.element_size), scratch(context.element_size);
        km_VST::RIc64_p4 in64_4(&context, words.data(), words64);
        km_VST::RIc64_p8 in64_8(&context, words.data(), words64);
        km_VST::RIc32_p4 in32_4(&context, reinterpret_cast<const std::uint32_t*>(words.data()), 2 * words64);
        km_VST::RIc32_p8 in32_8(&context, reinterpret_cast<const std::uint32_t*>(words.data()), 2 * words64);
        // All four inputs are constructed for each set, but only the 64-bit and 32-bit ones of the
        // set's digit width are read.
        km_VST::RawOperandIn* inputs[2] = {d == 4 ? static_cast<km_VST::RawOperandIn*>(&in64_4) : &in64_8,
                                           d == 4 ? static_cast<km_VST::RawOperandIn*>(&in32_4) : &in32_8};
        for (km_VST::RawOperandIn* in : inputs) {
            for (std::uint64_t element = 0; element < 3; ++element) {
                // The points buffer is reused without clearing, so element 2, which lies wholly
                // past the operand, passes only if zeros are really written over element 1.
                in->read_points(points.get(), element, scratch.get());
                Mpz digit;
                for (std::uint64_t k = 0; k < L; ++k) {
                    digit_of(digit.v, reinterpret_cast<const unsigned char*>(words.data()), 8 * words64,
                             (element * L + k) * digit_bits, digit_bits);
                    for (int j = 0; j < d; ++j) {
                        // The comparison below is on exact doubles: a value merely congruent
                        // modulo the prime does not pass. Prime j sits in slot j / 2, lane j % 2,
                        // so prime 3 of point k is lane 1 of vector L + k.
                        const double expected = v1_test::scaled_residue(digit.v, km_VST::prime_sets[set].primes[j]);
                        ASSERT_EQ(points.get()[(j / 2) * L + k][j % 2], expected)
                            << set_name(set) << " element " << element << " point " << k << " prime " << j;
                    }
                }
            }
        }
    }
}

// The limbs of point k of a reconstructed element, as one integer.
void point_value(mpz_t out, const vec2* element, const Context& context, std::uint64_t k, int d) {
    const std::uint64_t L = context.block_stride;
    // Reconstruction leaves two neighbouring points in one vector, and limbs i and i + 1 (i even)
    // in neighbouring vectors. Limb 3 of point 5 is lane 1 of vector L + 4 + 1; limb 0 of points 2
    // and 3 is vector 2.
    const std::uint64_t even = k & ~std::uint64_t{1};
    mpz_set_ui(out, 0);
    for (int i = d - 1; i >= 0; --i) {
        const double stored = element[(i / 2) * L + even + (i % 2)][k % 2];
        Mpz limb;
        // Stored limbs carry a factor 2^-24, which is undone before the conversion to an integer.
        // They may be negative, hence a signed conversion and a plain addition in the Horner step.
        v1_test::set_i64(limb.v, static_cast<std::int64_t>(stored * 0x1p24));
        mpz_mul_2exp(out, out, 48);
        mpz_add(out, out, limb.v);
    }
}

TEST(VstReconstruction, PointsComeBackInTheirWindow) {
    std::mt19937_64 random(13);
    gmp_randstate_t state;
    gmp_randinit_default(state);
    gmp_randseed_ui(state, 17);
    for (int set = 0; set < km_VST::prime_set_count; ++set) {
        const Context& context = v1_test::context_of_set(set);
        const km_VST::PrimeSet& ps = km_VST::prime_sets[set];
        const int d = ps.prime_count;
        const std::uint64_t L = context.block_stride;
        Mpz P(1);
        for (int j = 0; j < d; ++j) {
            Mpz p(ps.primes[j]);
            mpz_mul(P.v, P.v, p.v);
        }
        // Point values: small ones, the edges of [-P/4, 3P/4), the basis
        // element of prime 0 (residues 1, 0, 0, ...) and random ones.
        std::vector<Mpz> values(L);
        // Gives floor(numerator * P / 4), rounding down for negative values too: for P = 17,
        // numerator 3 gives 12 and -1 gives -5.
        const auto quarter = [&](mpz_t out, int numerator) {
            mpz_mul_si(out, P.v, numerator);
            mpz_fdiv_q_2exp(out, out, 2);
        };
        for (std::uint64_t k = 0; k < L; ++k) {
            // Halving a value below P keeps it in [0, P/2), well inside the window. Every point is
            // filled first; points 0 to 6 are then overwritten, so L must be at least 7.
            mpz_urandomm(values[k].v, state, P.v);
            mpz_fdiv_q_2exp(values[k].v, values[k].v, 1);
        }
        mpz_set_ui(values[0].v, 0);
        mpz_set_ui(values[1].v, 1);
        mpz_set_ui(values[2].v, 5);
        mpz_set_ui(values[3].v, 12345);
        // Near the window's edges, with a margin for the rounding of the
        // quotient's estimate.
        Mpz margin;
        // The margin is P/16, so point 4 becomes about 11P/16 and point 5 about -3P/16.
        mpz_fdiv_q_2exp(margin.v, P.v, 4);
        quarter(values[4].v, 3), mpz_sub(values[4].v, values[4].v, margin.v);
        quarter(values[5].v, -1), mpz_add(values[5].v, values[5].v, margin.v);
        // E_0 reduced into the window.
        Mpz e0;
        mpz_set_ui(e0.v, 0);
        for (int i = d - 1; i >= 0; --i) {
            Mpz digit(ps.matrix[0][i]);
            mpz_mul_2exp(e0.v, e0.v, 48);
            mpz_add(e0.v, e0.v, digit.v);
        }
        Mpz low;
        quarter(low.v, -1);
        // P is added at most once, which is enough only while the matrix row's value is not below
        // -5P/4.
        if (mpz_cmp(e0.v, low.v) < 0) mpz_add(e0.v, e0.v, P.v);
        mpz_set(values[6].v, e0.v);
        Vectors element(context.element_size);
        // The input has the layout of read_points, one prime per lane. The call below replaces it
        // in the same buffer by the limb layout that point_value reads.
        for (std::uint64_t k = 0; k < L; ++k)
            for (int j = 0; j < d; ++j)
                element.get()[(j / 2) * L + k][j % 2] = v1_test::scaled_residue(values[k].v, ps.primes[j]);
        if (d == 4) {
            context.reconstruct_p4(element.get(), false);
        } else {
            context.reconstruct_p8(element.get(), false);
        }
        Mpz got;
        for (std::uint64_t k = 0; k < L; ++k) {
            point_value(got.v, element.get(), context, k, d);
            Mpz diff;
            mpz_sub(diff.v, got.v, values[k].v);
            // Equality holds over the integers, not just modulo P, so a result that is off by P,
            // outside the window, fails.
            ASSERT_EQ(mpz_cmp(got.v, values[k].v), 0) << set_name(set) << " point " << k << " off by " << mpz_get_str(nullptr, 16, diff.v);
        }
        // Limb 0 of the neighbours 5 and 12345 share one vector.
        EXPECT_EQ(element.get()[2][0] * 0x1p24, 5.0);
        EXPECT_EQ(element.get()[2][1] * 0x1p24, 12345.0);
    }
    gmp_randclear(state);
}

}  // namespace
