// The version-1 output writer against GMP: elements whose points stand for
// chosen convolution values become the words of their sum, through the
// segment carries in memory (flush_carry) and, for swap mode, through the
// group carries added into a file's stand-in (add_into_file).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kalvex/mul/common/carry_ripple.h"
#include "kalvex/mul/vst/v1/tests/test_support.h"
#include "kalvex/mul/vst/v1/converters.h"

namespace {

using km_VST::Context;
using km_VST::vec2;
using v1_test::Mpz;

// Builds convolution values whose positional sum GMP can form, turns them into scaled residues,
// and has the output writer rebuild the words of that sum. make_product supplies both the points
// and the expected words; Writer owns the buffers behind the operand object and feeds it the
// blocks. The blocks must be written before the carries are settled, by flush_carry in memory or
// by merge_group_carries and then add_into_file. The check value returned from the writing tells,
// apart from the words, whether the residues fitted together.
constexpr int outer_log2 = 4;  // 16 blocks
constexpr std::uint64_t block_count = std::uint64_t{1} << outer_log2;

// Input and expected result of one run. The points are plain doubles that element() reads as lane
// pairs, and bound is the power of two that a good check value stays below.
struct Product {
    int set;
    std::vector<double> points;  // block_count elements of lane pairs, 16-byte aligned storage
    std::vector<std::uint64_t> words;  // the expected value, 64-bit words
    std::uint64_t bound;

    // Start of block b. The storage address is rounded up to 16 bytes, which the two spare doubles
    // allocated in make_product leave room for.
    vec2* element(std::uint64_t b) {
        const Context& context = v1_test::context_of_set(set);
        auto address = reinterpret_cast<std::uintptr_t>(points.data());
        return reinterpret_cast<vec2*>((address + 15) / 16 * 16) + b * context.element_size;
    }
};

// Points of random convolution values below 2^(48 (d - 1) + k) (a top limb
// below the transform length), as N times the value modulo each prime; the
// expected words are the sum of value i times 2^(D i).
Product make_product(int set, unsigned seed, bool all_ones) {
    // The blocks are filled from the last one down and, inside a block, from the last value down,
    // because the total is built by Horner's rule: shift by one digit, then add. Value i of block
    // b therefore ends at bit digit_bits * (b * L + i).
    const Context& context = v1_test::context_of_set(set);
    const km_VST::PrimeSet& ps = km_VST::prime_sets[set];
    const int d = ps.prime_count;
    const unsigned digit_bits = d == 4 ? 72 : 168;
    const int k = context.kernel_depth + outer_log2;
    const std::uint64_t L = context.block_stride;
    Product product{set, std::vector<double>(2 * block_count * context.element_size + 2), {}, 0};
    gmp_randstate_t state;
    gmp_randinit_default(state);
    gmp_randseed_ui(state, seed);
    // The scale factor is the odd factor times 2^k. The points carry it because they stand for
    // values before the division by the transform length.
    Mpz total, value, scaled, length(static_cast<std::int64_t>(ps.odd_factor) << k);
    for (std::uint64_t b = block_count; b-- > 0;) {
        for (std::uint64_t i = L; i-- > 0;) {
            if (all_ones) {
                // The largest value a square of all-ones digits reaches.
                mpz_set_ui(value.v, 1);
                // With 4 primes and k = 10 this gives 2^153 - 1. Its limb above the lower 144 bits
                // is 511, under the bound of 1024 set below.
                mpz_mul_2exp(value.v, value.v, 48 * (d - 1) + k - 1);
                mpz_sub_ui(value.v, value.v, 1);
            } else {
                mpz_urandomb(value.v, state, 48 * (d - 1) + k - 1);
            }
            mpz_mul_2exp(total.v, total.v, digit_bits);
            mpz_add(total.v, total.v, value.v);
            mpz_mul(scaled.v, value.v, length.v);
            // Primes go two to a vector: j / 2 picks the run of L vectors and j % 2 the lane, so
            // prime 3 sits in lane 1 of the second run.
            for (int j = 0; j < d; ++j)
                product.element(b)[(j / 2) * L + i][j % 2] = v1_test::scaled_residue(scaled.v, ps.primes[j]);
        }
    }
    const std::uint64_t words64 = block_count * L * digit_bits / 64;
    // The sum reaches past the blocks: its carry out of the last one.
    product.words.assign(words64 + 8, 0);
    // The export writes as many words as the total needs, so the 8 extra words must exist before
    // the call. The resize then drops the carry out of the last block, which the writer has no
    // place for either.
    mpz_export(product.words.data(), nullptr, -1, 8, 0, 0, total.v);
    product.words.resize(words64);
    product.bound = std::uint64_t{1} << k;
    gmp_randclear(state);
    return product;
}

// Sets up the operand object for words start to end, split into 2^(g + h) segments. It stores raw
// pointers into the vectors beside it, so those vectors must keep their size and outlive the calls
// made through out.
template <typename W, int Primes>
struct Writer {
    km_VST::RawOperandOutClass<W, Primes> out;
    std::vector<std::int64_t> carries;
    std::vector<W> output;
    std::vector<double> scratch;

    // The output holds just the window, so its index 0 is word start of the product. The carry
    // area starts at zero.
    Writer(const Context& context, std::uint64_t start, std::uint64_t end, std::uint32_t g, std::uint32_t h)
        : carries(km_VST::carry_area_bytes(Primes, g + h) / 8, 0), output(end - start), scratch(2 * context.element_size + 2) {
        out.context = &context;
        out.output = output.data();
        out.start = start;
        out.end = end;
        out.k2 = outer_log2;
        out.k = context.kernel_depth + outer_log2;
        out.e = context.odd_factor;
        out.group_exponent = g;
        out.rest_exponent = h;
        out.segment_exponent = g + h;
        out.carries = carries.data();
    }

    // Blocks four at a time: two of the first half and the two at the same
    // positions of the second half, every segment's blocks in order.
    std::uint64_t write(Product& product) {
        auto address = reinterpret_cast<std::uintptr_t>(scratch.data());
        auto* scratch_vectors = reinterpret_cast<vec2*>((address + 15) / 16 * 16);
        std::uint64_t check = 0;
        const std::uint64_t half = block_count / 2;
        // With 16 blocks the first call takes blocks 0, 1, 8 and 9, and the last one 6, 7, 14 and
        // 15. OR-ing the results loses nothing: the bound is a power of two, so the OR stays below
        // it exactly when each single value does.
        for (std::uint64_t b = 0; b < half; b += 2)
            check |= out.write_blocks(b, product.element(b), b + 1, product.element(b + 1), b + half,
                                      product.element(b + half), b + half + 1, product.element(b + half + 1),
                                      scratch_vectors);
        return check;
    }
};

template <typename W>
std::vector<W> expected_words(const Product& product, std::uint64_t start, std::uint64_t end) {
    // Reading the 64-bit words as 32-bit ones puts the low half first, which holds on a
    // little-endian machine.
    const auto* all = reinterpret_cast<const W*>(product.words.data());
    return std::vector<W>(all + start, all + end);
}

template <typename W, int Primes>
void check_flush(int set, bool all_ones) {
    const Context& context = v1_test::context_of_set(set);
    const std::uint64_t total = block_count * context.block_stride * (Primes == 4 ? 72 : 168) / (8 * sizeof(W));
    // A quarter of the words, matching the 2^(1 + 1) segments the writer is given below. The
    // windows are placed by it so that they cut segments in the middle as well as at their ends.
    const std::uint64_t segment = total / 4;
    struct Window {
        const char* name;
        std::uint64_t start, end;
    };
    const Window windows[] = {{"whole", 0, total},
                              {"cut at the top", 0, total - segment / 2 - 1},
                              {"from a segment's middle", segment + segment / 2, total},
                              {"empty", segment, segment}};
    for (const Window& window : windows) {
        const std::string name = std::to_string(Primes) + " primes, e " + std::to_string(context.odd_factor) + ", " +
                                 std::to_string(8 * sizeof(W)) + "-bit words, " + window.name +
                                 (all_ones ? ", largest values" : "");
        // The seed depends on the set alone, so the windows of a set see the same values, while a
        // fresh product keeps whatever one writer does to the points away from the next.
        Product product = make_product(set, 100 + set, all_ones);
        Writer<W, Primes> writer(context, window.start, window.end, 1, 1);
        const std::uint64_t check = writer.write(product);
        writer.out.flush_carry();
        // The check value covers the blocks whatever the window is, so it is tested for the empty
        // window too.
        EXPECT_LT(check, product.bound) << name;
        EXPECT_EQ(writer.output, expected_words<W>(product, window.start, window.end)) << name;
    }
}

TEST(VstOutput, WordsOfEverySetAndWordSizeEqualTheSum) {
    for (int set = 0; set < km_VST::prime_set_count; ++set) {
        for (const bool all_ones : {false, true}) {
            if (km_VST::prime_sets[set].prime_count == 4) {
                check_flush<std::uint32_t, 4>(set, all_ones);
                check_flush<std::uint64_t, 4>(set, all_ones);
            } else {
                check_flush<std::uint32_t, 8>(set, all_ones);
                check_flush<std::uint64_t, 8>(set, all_ones);
            }
        }
    }
}

TEST(VstOutput, ACorruptedResidueShowsInTheCheckValue) {
    Product product = make_product(0, 7, false);
    // Points are integers scaled by 2^-25, so this moves a single residue, that of prime 1, by
    // 12345. The residues then no longer belong to a small value and the check must reach the
    // bound. The writer's window is empty since the words don't matter here.
    product.element(3)[5][1] += 0x1p-25 * 12345;
    Writer<std::uint64_t, 4> writer(v1_test::context_of_set(0), 0, 0, 1, 1);
    EXPECT_GE(writer.write(product), product.bound);
}

// Swap mode: group carries merged in memory, the words stored in a file,
// the group carries added there; the same words as flush_carry gives for the
// stored range.
template <typename W, int Primes>
void check_file(int set) {
    const Context& context = v1_test::context_of_set(set);
    const std::uint64_t total = block_count * context.block_stride * (Primes == 4 ? 72 : 168) / (8 * sizeof(W));
    constexpr std::uint32_t g = 1, h = 2;  // 8 segments, groups of 2, 2 groups per half
    const std::uint64_t segment = total >> (g + h);
    // With g = 1 and h = 2 a segment is an eighth of the words and a group a quarter, so groups
    // start at words 0, group, 2 * group and 3 * group.
    const std::uint64_t group = segment << g;
    const std::uint64_t window = km_VST::RawOperandOutClass<W, Primes>::window_words;
    struct Range {
        const char* name;
        std::uint64_t a, b;
    };
    // The carry window of a group begins at the group's first word. The starts and ends below are
    // set one word around such a window, to cover it being cut in front, cut behind, or left out
    // of the stored range.
    const Range ranges[] = {{"whole", 0, total},
                            {"window straddling the first word", group + 1, total},
                            {"window ending at the first word", group + window - 1, total},
                            {"window just below the first word", group + window, total},
                            {"window cut by the end", 0, 2 * group + window - 1},
                            {"window at the end", 0, 2 * group}};
    for (const Range& range : ranges) {
        const std::string name = std::to_string(Primes) + " primes, e " + std::to_string(context.odd_factor) + ", " +
                                 std::to_string(8 * sizeof(W)) + "-bit words, " + range.name;
        Product product = make_product(set, 200 + set, false);
        // Taken before the first write, so that both writers start from the same points.
        Product copy = product;
        Writer<W, Primes> memory(context, range.a, range.b, g, h);
        memory.write(product);
        memory.out.flush_carry();

        // This writer produces the whole product, and the part from a to b is cut out afterwards,
        // as if that range had been stored while its group carries were still missing.
        Writer<W, Primes> chunked(context, 0, total, g, h);
        chunked.write(copy);
        chunked.out.merge_group_carries();
        km_SFP_memory_runs file((range.b - range.a) * sizeof(W) + 64);
        // A nonzero offset, so that a mix-up of file positions and word positions shows. The 64
        // extra bytes of the file make room for it.
        const std::uint64_t base = 40;
        std::memcpy(file.data.data() + base, chunked.output.data() + range.a, (range.b - range.a) * sizeof(W));
        std::vector<W> scratch(100);
        chunked.out.add_into_file(file, base, range.a, range.b, group, chunked.carries.data(), h, g, scratch.data(),
                                  scratch.size());
        std::vector<W> got(range.b - range.a);
        std::memcpy(got.data(), file.data.data() + base, got.size() * sizeof(W));
        EXPECT_EQ(got, memory.output) << name;
        // A range that starts higher begins on or just above a carry window, where low carries can
        // be lost at the cut. There the two paths need only agree with one another; from word 0
        // they must also match GMP.
        if (range.a == 0) {
            EXPECT_EQ(got, expected_words<W>(product, range.a, range.b)) << name;
        }
    }
}

TEST(VstOutput, GroupCarriesAddedIntoAFileGiveTheWordsOfTheMemoryCarries) {
    for (int set : {0, 3, 4, 7}) {
        if (km_VST::prime_sets[set].prime_count == 4) {
            check_file<std::uint32_t, 4>(set);
            check_file<std::uint64_t, 4>(set);
        } else {
            check_file<std::uint32_t, 8>(set);
            check_file<std::uint64_t, 8>(set);
        }
    }
}

}  // namespace
