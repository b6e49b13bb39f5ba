/*
 * Holds the 32-bit and 64-bit multiply-by-a-word kernels to results built from the reference
 * arithmetic. An expected array has one word more than the input, so its last word is compared
 * with the returned carry and the words below it with the stored ones. The in-place form then has
 * to agree with the two-array form on the same input. The last test runs the task forms on
 * threads, in two rounds because the in-place tasks overwrite the arrays that the other tasks
 * read.
 */
#include "kalvex/bignum/word_multiply.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "kalvex/bignum/tests/reference.h"

namespace word_multiply_test {

namespace {

using reference::Pattern;
using reference::Words32;
using reference::Words64;

// x * w + carry as a product of word arrays plus one word, by the schoolbook
// reference: the low n words are the array, the top word the carry out.
Words64 expected_c64(const Words64& x, km_u64 w, km_u64 carry) {
    // Empty input gives one zero word instead of an empty product, so adding the carry leaves it
    // as the last word: n = 0 with carry 77 gives {77}.
    Words64 product = x.empty() ? Words64{0} : reference::gmp_multiply(x.data(), x.size(), &w, 1);
    if (x.empty()) product[0] = 0;
    const Words64 addend = {carry};
    Words32 sum32 = reference::to_c32(product);
    Words32 carry32 = reference::to_c32(addend);
    // The addition takes one length for both operands, so the carry is padded with zeros to the
    // product's length.
    carry32.resize(sum32.size(), 0);
    // No carry can leave the top: for n words the largest result is (2^(64n) - 1)(2^64 - 1) + 2^64
    // - 1 = 2^(64n)(2^64 - 1), which fits in n + 1 words.
    reference::add(sum32.data(), sum32.data(), carry32.data(), sum32.size(), 0);
    return reference::to_c64(sum32);
}

Words32 expected_c32(const Words32& x, km_u32 w, km_u32 carry) {
    Words32 product = x.empty() ? Words32{0} : reference::multiply(x.data(), x.size(), &w, 1);
    Words32 addend(product.size(), 0);
    addend[0] = carry;
    reference::add(product.data(), product.data(), addend.data(), product.size(), 0);
    return product;
}

// Zero checks that the carry-in comes back; 1 to 9 reach every remainder of the four-word and
// two-word loops, with and without a full block before it.
constexpr km_pL lengths[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 17, 64};

TEST(WordMultiplyAdd, C64MatchesTheReference) {
    // The fixed seed repeats the same inputs on each run. Multipliers, carries and arrays draw
    // from this one engine, so adding or reordering a draw changes the values after it.
    std::mt19937_64 random(2169);
    const km_u64 ones = ~km_u64{0};
    for (km_pL n : lengths) {
        for (Pattern pattern : reference::all_patterns) {
            for (km_u64 w : {km_u64{0}, km_u64{1}, ones, km_u64{0x8000000000000000ull}, random()}) {
                for (km_u64 carry : {km_u64{0}, ones, random()}) {
                    SCOPED_TRACE("n=" + std::to_string(n) + " " + reference::name_of(pattern) +
                                 " w=" + std::to_string(w) + " carry=" + std::to_string(carry));
                    const Words64 x = reference::make<km_u64>(pattern, n, random);
                    const Words64 expected = expected_c64(x, w, carry);
                    Words64 out(n);
                    EXPECT_EQ(kmi_MUL_c64_set_mul_word_add(out.data(), x.data(), n, w, carry), expected.back());
                    // The range ends with out, so the extra top word of expected, already compared
                    // as the carry, is left out.
                    EXPECT_TRUE(std::equal(out.begin(), out.end(), expected.begin()));
                    Words64 in_place = x;
                    EXPECT_EQ(kmi_MUL_c64_mul_word_add(in_place.data(), n, w, carry), expected.back());
                    EXPECT_EQ(in_place, out);
                }
            }
        }
    }
}

TEST(WordMultiplyAdd, C32MatchesTheReference) {
    std::mt19937_64 random(2170);
    for (km_pL n : lengths) {
        for (Pattern pattern : reference::all_patterns) {
            for (km_u32 w : {0u, 1u, 0xFFFFFFFFu, 0x80000000u, static_cast<km_u32>(random())}) {
                for (km_u32 carry : {0u, 0xFFFFFFFFu, static_cast<km_u32>(random())}) {
                    SCOPED_TRACE("n=" + std::to_string(n) + " " + reference::name_of(pattern) +
                                 " w=" + std::to_string(w) + " carry=" + std::to_string(carry));
                    const Words32 x = reference::make<km_u32>(pattern, n, random);
                    const Words32 expected = expected_c32(x, w, carry);
                    Words32 out(n);
                    EXPECT_EQ(kmi_MUL_c32_set_mul_word_add(out.data(), x.data(), n, w, carry), expected.back());
                    EXPECT_TRUE(std::equal(out.begin(), out.end(), expected.begin()));
                    Words32 in_place = x;
                    EXPECT_EQ(kmi_MUL_c32_mul_word_add(in_place.data(), n, w, carry), expected.back());
                    EXPECT_EQ(in_place, out);
                }
            }
        }
    }
}

TEST(WordMultiplyAdd, LargestWordCarryAndMultiplier) {
    const km_u64 ones = ~km_u64{0};
    km_u64 word = ones;
    // (2^64 - 1)^2 + (2^64 - 1) = (2^64 - 1) * 2^64, so the stored word becomes 0 and the carry
    // stays all ones.
    EXPECT_EQ(kmi_MUL_c64_mul_word_add(&word, 1, ones, ones), ones);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(kmi_MUL_c64_mul_word_add(&word, 0, 5, 77), 77u);
}

TEST(WordMultiplyAdd, TaskFormsStoreTheCarryAndFinish) {
    // The low word of all ones makes a carry cross into the second word: times 3 plus 1 it is 3 *
    // 2^64 - 2, which stores 2^64 - 2 and carries 2, and then 2 * 3 + 2 = 8 with no carry out.
    Words64 x64 = {~km_u64{0}, 2};
    Words64 out64(2);
    kmi_MUL_c64_mul_word_add_args in_place64{x64.data(), 2, 3, 1};
    kmi_MUL_c64_set_mul_word_add_args set64{out64.data(), x64.data(), 2, 5, 0};
    Words32 x32 = {0xFFFFFFFFu, 2};
    Words32 out32(2);
    kmi_MUL_c32_mul_word_add_args in_place32{x32.data(), 2, 3, 1};
    kmi_MUL_c32_set_mul_word_add_args set32{out32.data(), x32.data(), 2, 5, 0};

    // Computed before any thread starts, because the in-place tasks destroy the inputs.
    const Words64 expected_set64 = expected_c64(x64, 5, 0);
    const Words32 expected_set32 = expected_c32(x32, 5, 0);
    const Words64 expected_in_place64 = expected_c64(x64, 3, 1);
    const Words32 expected_in_place32 = expected_c32(x32, 3, 1);

    kmb_Thread threads[4];
    kmb_THR_fork(threads[0], kmi_MUL_c64_set_mul_word_add_task, &set64);
    kmb_THR_fork(threads[1], kmi_MUL_c32_set_mul_word_add_task, &set32);
    // Both readers of x64 and x32 must end here; an in-place task started earlier would change the
    // words under them.
    kmb_THR_wait(threads[0]);
    kmb_THR_wait(threads[1]);
    kmb_THR_fork(threads[2], kmi_MUL_c64_mul_word_add_task, &in_place64);
    kmb_THR_fork(threads[3], kmi_MUL_c32_mul_word_add_task, &in_place32);
    kmb_THR_wait(threads[2]);
    kmb_THR_wait(threads[3]);

    for (const kmb_Thread& thread : threads) EXPECT_EQ(thread.done, 1u);
    // The carry field held the carry-in until the task replaced it with the carry out.
    EXPECT_EQ(set64.carry, expected_set64.back());
    EXPECT_TRUE(std::equal(out64.begin(), out64.end(), expected_set64.begin()));
    EXPECT_EQ(set32.carry, expected_set32.back());
    EXPECT_TRUE(std::equal(out32.begin(), out32.end(), expected_set32.begin()));
    EXPECT_EQ(in_place64.carry, expected_in_place64.back());
    EXPECT_TRUE(std::equal(x64.begin(), x64.end(), expected_in_place64.begin()));
    EXPECT_EQ(in_place32.carry, expected_in_place32.back());
    EXPECT_TRUE(std::equal(x32.begin(), x32.end(), expected_in_place32.begin()));
}

}  // namespace

}  // namespace word_multiply_test
