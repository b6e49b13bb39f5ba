// Word kernels on swap files against GMP and the in-memory hashes, across the
// serial and double-buffered paths and chunk sizes that leave a short last
// chunk.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "kalvex/bignum/swap_float.h"
#include "kalvex/bignum/swap_kernels.h"
#include "kalvex/runtime/base/hash.h"
#include "kalvex/runtime/base/threads.h"
#include "kalvex/testing/swap_support.h"

namespace {

using swap_test::Swap;

TEST(SwapKernels, WordProductsEqualGmp) {
    struct Case {
        const char* name;
        km_u64 count;
        km_u64 buffer_words;
    };
    // 15 words take the serial path, 16 the double-buffered one with H = 8;
    // 300 words in halves of 7 end with a short chunk.
    const Case cases[] = {{"serial", 15, 64}, {"two halves of 8", 16, 64}, {"short last chunk", 300, 14},
                          {"buffer larger than the span", 300, 4096}};
    std::mt19937_64 rng(141);
    for (const Case& c : cases) {
        // Swap takes its size in bytes while the kernels count words, hence the factor 8.
        Swap swap(8 * c.buffer_words);
        const std::vector<km_u64> words = swap_test::random_words(rng, c.count);
        const km_u64 w = rng() | 1, carry_in = rng();
        kof_cdi_GFP x = swap_test::from_words(swap, words, 0, 1);
        // The first kernel overwrites the words of x with the product, so set_mul_word needs a
        // number of its own holding the original words.
        kof_cdi_GFP copy = swap_test::from_words(swap, words, 0, 1);
        // Multiplies the words in the file in place and returns the word carried out of the top.
        // With halves of 7, the 300 words make 42 full chunks and a last one of 6, and the carry
        // has to pass through all of them.
        const km_u64 carry = kof_mul_word_c64(x.file, 0, c.count, w, carry_in, swap.context.buffer, c.buffer_words,
                                              nullptr);
        const kof_cdi_GFP into = kof_cdi_GFP::set_mul_word(copy, swap.context, nullptr, w);

        std::vector<km_u64> want(c.count + 1);
        want[c.count] = mpn_mul_1(reinterpret_cast<mp_limb_t*>(want.data()),
                                  reinterpret_cast<const mp_limb_t*>(words.data()), c.count, w);
        // Both carries go into the same top word, which cannot overflow: the largest case is
        // (2^(64n) - 1)(2^64 - 1) + (2^64 - 1) = 2^(64n) (2^64 - 1).
        want[c.count] += mpn_add_1(reinterpret_cast<mp_limb_t*>(want.data()),
                                   reinterpret_cast<const mp_limb_t*>(want.data()), c.count, carry_in);
        // x keeps its count of words, so the returned carry is appended before the comparison with
        // the count + 1 expected words.
        std::vector<km_u64> got = swap_test::stored_words(x);
        got.push_back(carry);
        EXPECT_EQ(got, want) << c.name;
        // set_mul_word: no carry-in, the carry becomes the top word.
        mpz_t a, b;
        mpz_inits(a, b, nullptr);
        swap_test::to_mpz(a, words);
        mpz_mul_ui(a, a, w);
        swap_test::to_mpz(b, swap_test::stored_words(into));
        EXPECT_EQ(mpz_cmp(a, b), 0) << c.name;
        mpz_clears(a, b, nullptr);
    }
}

TEST(SwapKernels, HashesEqualTheInMemoryOnesForEveryBufferSize) {
    std::mt19937_64 rng(124);
    const std::vector<km_u64> words = swap_test::random_words(rng, 300);
    const std::uint64_t start = 12345;
    // Halves of 8 words (a short last chunk), 100 and the whole span.
    for (const km_u64 buffer_words : {16u, 200u, 4096u}) {
        Swap swap(8 * buffer_words + 16);
        const kof_cdi_GFP x = swap_test::from_words(swap, words, 0, 1);
        // The offset is in bytes: 8 skips the first word, which matches words.data() + 1. In
        // halves of 8 the 299 words leave a last chunk of 3.
        EXPECT_EQ(kof_hash_c64(x.file, 8, 299, start, swap.context.buffer, buffer_words, nullptr),
                  kmb_HSH_hash_c64(words.data() + 1, 299, start))
            << buffer_words;
        // An offset of 4 bytes starts in the middle of a 64-bit word. Offset, length and buffer
        // size count differently here: bytes for the first, 32-bit words for the other two, hence
        // 2 * buffer_words.
        EXPECT_EQ(kof_hash_c32(x.file, 4, 597, start, reinterpret_cast<km_u32*>(swap.context.buffer),
                               2 * buffer_words, nullptr),
                  kmb_HSH_hash_c32(reinterpret_cast<const std::uint32_t*>(words.data()) + 1, 597, start))
            << buffer_words;
        EXPECT_EQ(kof_hash_digits(10'000'000'000'000'000'000u, x.file, 0, 300, 0, swap.context.buffer, buffer_words,
                                  nullptr),
                  kmb_HSH_hash_base_r(10'000'000'000'000'000'000u, words.data(), 300, 0))
            << buffer_words;
    }
}

// Without threads the double-buffered kernels run each task in place and
// still give the same results.
TEST(SwapKernels, RefusedThreadsRunTheTasksInPlace) {
    std::mt19937_64 rng(125);
    const std::vector<km_u64> words = swap_test::random_words(rng, 100);
    Swap swap(8 * 16);
    kof_cdi_GFP x = swap_test::from_words(swap, words, 0, 1);
    const auto create = kmb_THR_create_thread;
    // pthread_create reports a lack of resources with EAGAIN. The replacement starts nothing, so a
    // kernel that waited for a thread would never get its data.
    kmb_THR_create_thread = [](pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; };
    testing::internal::CaptureStdout();
    // The hash has to come before the product, which overwrites the words of x in the file.
    const std::uint64_t hash = kof_hash_c64(x.file, 0, 100, 0, swap.context.buffer, 16, nullptr);
    const km_u64 carry = kof_mul_word_c64(x.file, 0, 100, 3, 0, swap.context.buffer, 16, nullptr);
    const std::string printed = testing::internal::GetCapturedStdout();
    // The pointer is global, so the real function goes back before the checks and before other
    // tests run.
    kmb_THR_create_thread = create;
    // The message shows that a thread was really asked for and refused; without it the serial path
    // could pass this test too.
    EXPECT_NE(printed.find("Unable to create thread."), std::string::npos);
    EXPECT_EQ(hash, kmb_HSH_hash_c64(words.data(), 100, 0));
    std::vector<km_u64> want(100);
    EXPECT_EQ(carry, mpn_mul_1(reinterpret_cast<mp_limb_t*>(want.data()),
                               reinterpret_cast<const mp_limb_t*>(words.data()), 100, 3));
    EXPECT_EQ(swap_test::stored_words(x), want);
}

TEST(SwapKernels, NumberOperations) {
    Swap swap(64);
    kof_cdi_GFP x = swap_test::from_words(swap, {0, 0, 5, 7}, 0, 1);
    x.negate_words(swap.context.buffer, 16, nullptr);
    // This is the two's complement over all four words: zeros at the bottom stay zero, the first
    // nonzero word 5 becomes -5, and words above it are only inverted, so 7 becomes -8.
    EXPECT_EQ(swap_test::stored_words(x), (std::vector<km_u64>{0, 0, 0 - km_u64{5}, 0 - km_u64{8}}));

    kof_cdi_GFP y = swap_test::from_words(swap, {3}, 4, 1);
    // A multiple of 64 bits changes only exp and leaves the words alone.
    y.mul_pow2(swap.context, 64);
    EXPECT_EQ(y.exp, 5);
    EXPECT_EQ(swap_test::stored_words(y), (std::vector<km_u64>{3}));
    // 3 * 2^320 divided by 2^65 is 1.5 * 2^256: a word 1 at position 4 and the half, 2^63, at
    // position 3, which becomes the new exp.
    y.mul_pow2(swap.context, -65);
    EXPECT_EQ(y.exp, 3);
    EXPECT_EQ(swap_test::stored_words(y), (std::vector<km_u64>{km_u64{1} << 63, 1}));
    y.mul_sword(-1, swap.context);
    EXPECT_EQ(y.sign, 0);
    EXPECT_EQ(swap_test::stored_words(y), (std::vector<km_u64>{km_u64{1} << 63, 1}));
    kof_cdi_GFP zero = kof_cdi_GFP::make_zero(*swap.context.files, nullptr);
    // Zero has no negative form: its sign stays 1 even after a product with -1.
    zero.mul_sword(-1, swap.context);
    EXPECT_EQ(zero.sign, 1);
}

}  // namespace
