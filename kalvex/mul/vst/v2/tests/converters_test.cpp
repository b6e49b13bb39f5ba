// The VSTv2 converters against GMP: operand points to residues, residues of
// known point values back to product words with carries inside and between
// groups, windows, and the cyclic and negacyclic wraps.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kalvex/mul/vst/v2/tests/test_numbers.h"
#include "kalvex/mul/vst/v2/tests/test_transforms.h"
#include "kalvex/mul/vst/v2/converters.h"
#include "kalvex/mul/vst/v2/residue.h"
#include "kalvex/testing/child_process.h"

namespace v2_converters_test {

namespace {

using km_VSTv2::Transform;

using vstv2_test::import_words;
using vstv2_test::Mpz;

// Gives the low count words of a value, least significant first. The eight extra words take the
// excess of a longer value until the resize cuts it off, so a value may have at most count + 8
// words. Zero exports nothing and leaves the zero fill.
std::vector<km_u32> export_words(const mpz_t value, std::size_t count) {
    std::vector<km_u32> words(count + 8, 0);
    std::size_t written = 0;
    mpz_export(words.data(), &written, -1, sizeof(km_u32), 0, 0, value);
    words.resize(count);
    return words;
}

// Aligned doubles for points areas and scratch.
struct Area {
    explicit Area(std::size_t doubles) : data(doubles + 2, 0.0) {}
    double* get() { return data.data(); }
    std::vector<double> data;
};

// Residues are stored as multiples of residue_one, and scaling by fraction_scale brings back the
// integer. The cast truncates, so callers that need exactness compare the value converted back.
std::int64_t residue_of(double x) { return static_cast<std::int64_t>(x * km_VSTv2::fraction_scale); }

// Floor division keeps the result in 0 .. p - 1 for negative values too: -1 modulo 7 gives 6. The
// negacyclic test relies on this.
std::uint64_t positive_mod(const mpz_t v, std::uint64_t p) {
    Mpz r;
    mpz_fdiv_r_ui(r.v, v, p);
    return mpz_get_ui(r.v);
}

struct Shape {
    int N;
    int odd;
};
// Covers N = 4 .. 9 and the odd factors 1, 3, 5 and 7 without running the full grid.
const Shape shapes[] = {{4, 1}, {5, 3}, {6, 5}, {7, 7}, {8, 1}, {9, 3}};

// Cuts the operand into points of B bits with GMP and compares each one modulo each prime with
// what the converter wrote.
TEST(Vstv2InputConverter, PointsAreTheResiduesOfTheOperandBits) {
    std::mt19937_64 random(113);
    for (const Shape& shape : shapes) {
        const vstv2_test::BuiltTransform built(shape.N, shape.odd);
        const Transform& t = built.transform();
        const std::uint64_t block_words = km_VSTv2::block_words_of(t);
        const std::uint64_t c0 = static_cast<std::uint64_t>(t.b);
        // Bits per point: N = 4 gives 72, so a block of 32 points takes 2,304 bits, or 72 words.
        const int B = 24 * (shape.N - 1);
        // Two whole blocks, then one that straddles the end; the third
        // block is all ones so that every point is 2^B - 1.
        std::vector<km_u32> words(3 * block_words - 5);
        for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<km_u32>(random());
        // Block 1 becomes all ones, which gives the largest value a point can have.
        for (std::uint64_t i = block_words; i < 2 * block_words; ++i) words[i] = 0xffff'ffffu;
        // Guard words after the operand must not be read: poison them.
        std::vector<km_u32> padded = words;
        // The converter is told the unpadded length, so a read past the end would bring nonzero
        // bits into points whose expected high bits are zero.
        padded.resize(words.size() + 16, 0xdead'beefu);
        Mpz operand, point;
        import_words(operand.v, words);
        km_VSTv2::InputConverterStorage storage;
        const km_VSTv2::roi_t* converter = km_VSTv2::make_input_converter(t, storage, padded.data(), words.size());
        ASSERT_NE(converter, nullptr);
        Area position(2 * t.position_pitch), scratch(2 * (2 * shape.N + 2) * t.point_pitch);
        // Blocks 0 and 1 are full, block 2 lacks its last five words, and block 3 lies wholly past
        // the end and must give zeros.
        for (std::uint64_t block = 0; block < 4; ++block) {
            // Overwrites the residues of the preceding block, so that a point the converter skips
            // cannot pass with an old value.
            std::fill(position.data.begin(), position.data.end(), 9.0);
            converter->read_words(position.get(), block, scratch.get());
            for (int k = 0; k < shape.N; ++k) {
                const auto p = static_cast<std::uint64_t>(t.passes[k]->modulus[0] * km_VSTv2::fraction_scale);
                // The pitch counts pairs of doubles, hence the factor 2 in the row offset.
                const double* row = position.get() + 2 * k * t.point_pitch;
                for (std::uint64_t i = 0; i < c0; ++i) {
                    // Point i of a block starts at bit (block c0 + i) B: for N = 4, block 1 begins
                    // at bit 2,304, which is word 72.
                    mpz_fdiv_q_2exp(point.v, operand.v, (block * c0 + i) * B);
                    mpz_fdiv_r_2exp(point.v, point.v, B);
                    const std::int64_t r = residue_of(row[i]);
                    // The stored double must be an exact multiple of residue_one; this also shows
                    // that the truncation in residue_of lost nothing.
                    ASSERT_EQ(row[i], static_cast<double>(r) * km_VSTv2::residue_one);
                    const std::uint64_t expected = positive_mod(point.v, p);
                    // Residues are balanced around zero, so a negative one needs p added once
                    // before it can be compared with GMP's value.
                    const std::uint64_t got = static_cast<std::uint64_t>(r < 0 ? r + static_cast<std::int64_t>(p) : r);
                    ASSERT_EQ(got, expected) << shape.N << "/" << shape.odd << " block " << block << " prime " << k
                                             << " point " << i;
                    // The range may exceed p / 2 by p / 64: the converter need not pick the
                    // representative nearest to zero.
                    ASSERT_LE(std::abs(r), static_cast<std::int64_t>(p / 2 + p / 64));
                }
                if (block == 3) {
                    EXPECT_EQ(row[c0], 0.0) << "the spare vector of a block past the end";
                }
            }
        }
    }
}

// Residues that an inverse transform of scale index c would leave for the
// point values X_i: X_i (odd 2^c) modulo p_k, balanced, scaled.
void load_points(const Transform& t, double* position, const std::vector<Mpz*>& values, std::uint64_t first,
                 int scale_index) {
    const std::uint64_t c0 = static_cast<std::uint64_t>(t.b);
    for (int k = 0; k < t.count; ++k) {
        const auto p = static_cast<std::uint64_t>(t.passes[k]->modulus[0] * km_VSTv2::fraction_scale);
        // The product is formed in 128 bits, since two residues below p may not fit 64 bits when
        // multiplied. The converter must be made with the same scale_index, or the factor would
        // not cancel.
        const std::uint64_t factor =
            static_cast<std::uint64_t>((static_cast<unsigned __int128>(static_cast<std::uint64_t>(t.len) % p) *
                                        ((std::uint64_t{1} << scale_index) % p)) % p);
        for (std::uint64_t i = 0; i < c0; ++i) {
            const std::uint64_t x = positive_mod(values[first + i]->v, p);
            std::uint64_t r = static_cast<std::uint64_t>(static_cast<unsigned __int128>(x) * factor % p);
            // Moves the upper half of the range below zero: for p = 7, 3 stays 3 and 4 becomes -3.
            const std::int64_t balanced = r > p / 2 ? static_cast<std::int64_t>(r) - static_cast<std::int64_t>(p)
                                                    : static_cast<std::int64_t>(r);
            position[2 * k * t.point_pitch + i] = static_cast<double>(balanced) * km_VSTv2::residue_one;
        }
    }
}

// What one converter run leaves behind: the window's words, the OR of the redundancy values of its
// blocks, and the state after the finish. cyclic_left stays zero unless the cyclic finish ran.
struct Product {
    std::vector<km_u32> words;
    std::uint64_t redundancy = 0;
    bool top_flag = false;
    std::int64_t cyclic_left = 0;
};

enum class Finish { linear, cyclic, negacyclic };

// Writes 2^depth blocks of the given point values through a converter, the
// blocks of each group in order (groups interleaved, as threads would).
Product write_product(const Transform& t, const std::vector<Mpz*>& values, int depth, int group_bits,
                      std::uint64_t start, std::uint64_t end, Finish finish, int scale_index) {
    const std::uint64_t c0 = static_cast<std::uint64_t>(t.b);
    Product product;
    // A pattern instead of zeros, so that a word the converter fails to write shows up in the
    // comparison.
    product.words.assign(end - start, 0x5555'5555u);
    // N / 2 + 1 carry words for each group. They start as 77 because the converter has to clear
    // them itself when it is made.
    std::vector<std::int64_t> carries((t.count / 2 + 1) << group_bits, 77);
    km_VSTv2::OutputConverterStorage storage;
    km_VSTv2::roo_c32_t* converter = km_VSTv2::make_output_converter(
        t, storage, product.words.data(), start, end, scale_index, depth, carries.data(), group_bits);
    Area position(2 * t.position_pitch), scratch(2 * (2 * t.count + 2) * t.point_pitch);
    // group_bits must not exceed depth. Depth 3 with one group bit gives two groups of four
    // blocks.
    const std::uint64_t per_group = std::uint64_t{1} << (depth - group_bits);
    for (std::uint64_t i = 0; i < per_group; ++i) {
        // Groups run from the top down while blocks within a group ascend: two groups of four give
        // the order 4, 0, 5, 1, 6, 2, 7, 3. A group may thus not count on the one below it being
        // finished.
        for (std::uint64_t g = (std::uint64_t{1} << group_bits); g-- > 0;) {
            const std::uint64_t block = g * per_group + i;
            load_points(t, position.get(), values, block * c0, scale_index);
            product.redundancy |= converter->write_words(position.get(), block, scratch.get());
        }
    }
    // The finish comes after the last block, when the carries of the groups are complete and can
    // be added into the words above them.
    switch (finish) {
        case Finish::linear: converter->finish_linear(); break;
        case Finish::cyclic: product.cyclic_left = converter->finish_cyclic(); break;
        case Finish::negacyclic: converter->finish_negacyclic(); break;
    }
    // Read after the finish, because the negacyclic wrap can set it.
    product.top_flag = converter->top_flag;
    return product;
}

// Owns the point values and keeps a pointer to each. The storage must not be resized and the
// object not copied, or the pointers would refer to the wrong elements.
struct PointValues {
    std::vector<Mpz> storage;
    std::vector<Mpz*> pointers;
    explicit PointValues(std::size_t n) : storage(n) {
        for (Mpz& m : storage) pointers.push_back(&m);
    }
};

// sum X_i 2^(i B)
void weighted_sum(mpz_t out, const PointValues& values, int B) {
    mpz_set_ui(out, 0);
    Mpz term;
    for (std::size_t i = 0; i < values.storage.size(); ++i) {
        mpz_mul_2exp(term.v, values.storage[i].v, i * B);
        mpz_add(out, out, term.v);
    }
}

// Writes the same point values through several windows and group counts and compares the words
// with slices of the exact GMP sum.
TEST(Vstv2OutputConverter, ProductWordsWindowsAndGroups) {
    gmp_randstate_t state;
    gmp_randinit_default(state);
    gmp_randseed_ui(state, 114);
    const int depth = 3;
    for (const Shape& shape : shapes) {
        const vstv2_test::BuiltTransform built(shape.N, shape.odd);
        const Transform& t = built.transform();
        const std::uint64_t c0 = static_cast<std::uint64_t>(t.b);
        const std::uint64_t total_words = km_VSTv2::block_words_of(t) << depth;
        const int B = 24 * (shape.N - 1);
        // The choice is free of the depth, since load_points multiplies by the same power of two
        // that the converter is told to remove.
        const int scale_index = 20;
        // Point values of a product: up to 2^(2B + 8), some all ones, so
        // that carries run through whole groups.
        PointValues values(c0 << depth);
        for (std::size_t i = 0; i < values.storage.size(); ++i) {
            // Every fifth point is 2^B - 1; the others have up to 2B + 8 bits and so overlap the
            // two points above them and the start of a third.
            if (i % 5 == 0) {
                mpz_set_ui(values.storage[i].v, 1);
                mpz_mul_2exp(values.storage[i].v, values.storage[i].v, B);
                mpz_sub_ui(values.storage[i].v, values.storage[i].v, 1);
            } else {
                mpz_urandomb(values.storage[i].v, state, 2 * B + 8);
            }
        }
        // The top points stay small, so that the whole sum fits the words.
        for (std::size_t i = values.storage.size() - 3; i < values.storage.size(); ++i) mpz_set_ui(values.storage[i].v, 3);
        Mpz sum, limit;
        weighted_sum(sum.v, values, B);
        const std::vector<km_u32> expected = export_words(sum.v, total_words);
        struct Window {
            std::uint64_t start, end;
            int group_bits;
        };
        const Window windows[] = {
            {0, total_words, 0}, {0, total_words, 3}, {0, total_words, 1},
            {0, total_words / 2 + 7, 2},  // ends inside a group
            {5, total_words, 0},          // starts inside the first block; one group is exact
        };
        for (const Window& w : windows) {
            const Product product = write_product(t, values.pointers, depth, w.group_bits, w.start, w.end,
                                                  Finish::linear, scale_index);
            // The slice comes from the full sum, so carries that arise below the window's start
            // must be counted in its first words.
            const std::vector<km_u32> want(expected.begin() + static_cast<std::ptrdiff_t>(w.start),
                                           expected.begin() + static_cast<std::ptrdiff_t>(w.end));
            EXPECT_EQ(product.words, want) << shape.N << "/" << shape.odd << " [" << w.start << ", " << w.end
                                           << ") groups " << w.group_bits;
            // The top field holds the bits of a point above 48 (N - 1) = 2B:
            // at most 2^8 here (the lower fields are signed), and not all zero.
            EXPECT_LT(product.redundancy, 512u);
            EXPECT_GT(product.redundancy, 0u);
        }
    }
    gmp_randclear(state);
}

TEST(Vstv2OutputConverter, CyclicAndNegacyclicWraps) {
    gmp_randstate_t state;
    gmp_randinit_default(state);
    gmp_randseed_ui(state, 115);
    const int depth = 2;
    for (const Shape& shape : {Shape{4, 1}, Shape{7, 3}, Shape{9, 5}}) {
        const vstv2_test::BuiltTransform built(shape.N, shape.odd);
        const Transform& t = built.transform();
        const std::uint64_t c0 = static_cast<std::uint64_t>(t.b);
        const std::uint64_t total_words = km_VSTv2::block_words_of(t) << depth;
        const int B = 24 * (shape.N - 1);
        const std::uint64_t L = 32 * total_words;
        PointValues values(c0 << depth);
        // The top points are full size here, unlike in the linear test, so that the sum runs past
        // 2^L and has to wrap.
        for (Mpz& v : values.storage) mpz_urandomb(v.v, state, 2 * B + 6);
        Mpz sum, modulus, expected_value;
        weighted_sum(sum.v, values, B);
        // One group of four blocks, then four groups of one block each.
        for (const int group_bits : {0, 2}) {
            // Modulo 2^L - 1.
            mpz_set_ui(modulus.v, 1);
            mpz_mul_2exp(modulus.v, modulus.v, L);
            mpz_sub_ui(modulus.v, modulus.v, 1);
            mpz_mod(expected_value.v, sum.v, modulus.v);
            Product cyclic = write_product(t, values.pointers, depth, group_bits, 0, total_words, Finish::cyclic, 18);
            Mpz got;
            import_words(got.v, cyclic.words);
            // What leaves the top is worth 2^L, which is 1 modulo 2^L - 1, so it is added at the
            // bottom. Reducing afterwards also makes the all-ones form of zero compare equal.
            mpz_add_ui(got.v, got.v, static_cast<unsigned long>(cyclic.cyclic_left));
            mpz_mod(got.v, got.v, modulus.v);
            EXPECT_EQ(mpz_cmp(got.v, expected_value.v), 0) << shape.N << " cyclic, groups " << group_bits;

            // Modulo 2^L + 1, with negative point values as a negacyclic
            // convolution gives them.
            PointValues signed_values(c0 << depth);
            for (std::size_t i = 0; i < signed_values.storage.size(); ++i) {
                mpz_set(signed_values.storage[i].v, values.storage[i].v);
                if (i % 3 == 1) mpz_neg(signed_values.storage[i].v, signed_values.storage[i].v);
            }
            Mpz signed_sum;
            weighted_sum(signed_sum.v, signed_values, B);
            // Turns 2^L - 1 into 2^L + 1 without building the power again.
            mpz_add_ui(modulus.v, modulus.v, 2);
            // mpz_mod gives a result in 0 .. 2^L even when the signed sum is negative.
            mpz_mod(expected_value.v, signed_sum.v, modulus.v);
            Product nega =
                write_product(t, signed_values.pointers, depth, group_bits, 0, total_words, Finish::negacyclic, 18);
            import_words(got.v, nega.words);
            // The residue 2^L needs one bit more than the words have, so the flag stands for it.
            // The result is then compared without a reduction: the converter itself must deliver
            // the canonical value.
            if (nega.top_flag) {
                mpz_set_ui(got.v, 1);
                mpz_mul_2exp(got.v, got.v, L);
            }
            EXPECT_EQ(mpz_cmp(got.v, expected_value.v), 0) << shape.N << " negacyclic, groups " << group_bits;
        }
    }
    gmp_randclear(state);
}

// The carry records on their own: the record words at their offsets, a
// ripple through all-ones words, the wraps at the top.
TEST(Vstv2CarryGroups, RecordsRippleAndWrap) {
    const vstv2_test::BuiltTransform built(4, 1);  // S = 3, 72 words a block
    const Transform& t = built.transform();
    const std::uint64_t words = km_VSTv2::block_words_of(t);
    std::vector<std::int64_t> carries(3, 0);
    std::vector<km_u32> out(words, 0xffff'ffffu);
    km_VSTv2::OutputConverterStorage storage;
    km_VSTv2::roo_c32_t* converter =
        km_VSTv2::make_output_converter(t, storage, out.data(), 0, words, 0, 0, carries.data(), 0);
    // All ones plus 1 at word 0: every word wraps to zero; 1 leaves the top.
    const std::int64_t record[3] = {1, 0, 0};
    // The return value is the carry that leaves the last word; the zeros left here are the
    // starting point of the next step.
    EXPECT_EQ(converter->add_carry_record(0, words, record, 0), 1);
    EXPECT_EQ(out, std::vector<km_u32>(words, 0u));
    // s_1 lands at bit 16 of word 1, s_2 at word 3.
    const std::int64_t placed[3] = {5, (std::int64_t{3} << 32) + 2, -1};
    EXPECT_EQ(converter->add_carry_record(0, words, placed, 0), -1);
    EXPECT_EQ(out[0], 5u);
    EXPECT_EQ(out[1], 2u << 16);
    EXPECT_EQ(out[2], 3u << 16);
    EXPECT_EQ(out[3], 0xffff'ffffu);
    EXPECT_EQ(out[4], 0xffff'ffffu);

    // The negacyclic worst cases: all ones and a borrow out of the top (the
    // value -1, which is 2^L) and all zeros with a carry out of the top.
    for (const std::int32_t carry : {-1, 1}) {
        const auto run = kalvex_test::run_in_child("", [&] {
            // All ones with a borrow is 2^L - 1 - 2^L = -1, and zeros with a carry is 2^L. Both
            // are the same residue modulo 2^L + 1, so both must end as zero words with top_flag
            // set.
            std::vector<km_u32> words_out(words, carry < 0 ? 0xffff'ffffu : 0u);
            std::vector<std::int64_t> records(3, 0);
            km_VSTv2::OutputConverterStorage s;
            km_VSTv2::roo_c32_t* c =
                km_VSTv2::make_output_converter(t, s, words_out.data(), 0, words, 0, 0, records.data(), 0);
            c->negacyclic_worstcase(carry);
            bool zero = true;
            for (const km_u32 w : words_out) zero = zero && w == 0;
            return std::string(zero ? "zero" : "not zero") + (c->top_flag ? " top" : " no top");
        });
        EXPECT_EQ(run.result, "zero top") << carry;
        EXPECT_NE(kalvex_test::strip_colours(run.output).find("roo_c32_t::negacyclic_worstcase() = " +
                                                              std::to_string(carry)),
                  std::string::npos);
    }
}

// Both wraps need the whole product from word 0; a window that starts at word 1 must end the
// process with status 1, which is why the calls run in a child.
TEST(Vstv2CarryGroups, WrapsRefuseAWindow) {
    const vstv2_test::BuiltTransform built(6, 1);
    const Transform& t = built.transform();
    const std::uint64_t words = km_VSTv2::block_words_of(t);
    for (const bool cyclic : {true, false}) {
        const auto run = kalvex_test::run_in_child("\n", [&] {
            std::vector<km_u32> out(words);
            std::vector<std::int64_t> records(4 << 3, 0);
            km_VSTv2::OutputConverterStorage s;
            km_VSTv2::roo_c32_t* c = km_VSTv2::make_output_converter(t, s, out.data(), 1, words, 0, 0, records.data(), 0);
            if (cyclic) {
                c->finish_cyclic();
            } else {
                c->finish_negacyclic();
            }
            // Reached only if the finish came back instead of stopping.
            return std::string("returned");
        });
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_NE(kalvex_test::strip_colours(run.output).find("Invalid Function Parameters:   "), std::string::npos);
    }
    // Construction clears 8 S 2^group_bits bytes: N = 6, 3 group bits: 256.
    std::vector<std::int64_t> records(4 * 8 + 1, -1);
    std::vector<km_u32> out(words << 3);
    km_VSTv2::OutputConverterStorage s;
    km_VSTv2::make_output_converter(t, s, out.data(), 0, words << 3, 0, 3, records.data(), 3);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(records[i], 0);
    EXPECT_EQ(records[32], -1);
}

}  // namespace

}  // namespace v2_converters_test
