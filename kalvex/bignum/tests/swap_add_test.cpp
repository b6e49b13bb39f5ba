// Sums and differences of swap numbers against GMP: signs, mispredicted
// differences, zero operands, carries out of the top, truncation to p and
// the windowed difference, with buffers small enough for several chunks.
#include <gmp.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kalvex/bignum/swap_float.h"
#include "kalvex/testing/child_process.h"
#include "kalvex/testing/swap_support.h"

namespace swap_add_test {

namespace {

using swap_test::Swap;

// The value is the sum of words[i] * 2^(64 (exp + i)), lowest word first. A sign of 0 means
// negative and 1 means zero or positive; an empty vector stands for zero.
struct Operand {
    std::vector<km_u64> words;
    std::int64_t exp;
    std::int32_t sign;
};

// With p = 0 the expected value uses all words; otherwise it uses the p + 1 positions below the
// higher top. mispredicted tells whether the operation must print its notice.
struct Case {
    const char* name;
    Operand x;
    Operand y;
    bool subtract;
    km_pL p;
    bool mispredicted;
};

// The value of an operand with the words below position low left out.
void truncated_value(mpz_t out, const Operand& v, std::int64_t low) {
    std::vector<km_u64> words = v.words;
    std::int64_t exp = v.exp;
    // Erasing the lowest word and raising exp together keep the other words in place: with exp 0
    // and low 2, two words go and the third stays at position 2.
    while (!words.empty() && exp < low) {
        words.erase(words.begin());
        ++exp;
    }
    swap_test::to_mpz(out, words);
    // Operands and result are all scaled to position low - 1000, so they compare as integers. The
    // slack keeps the unsigned shift count from going negative when a zero operand's exp lies
    // below low: exp 0 and low 290 still give a shift of 710 words.
    mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(64 * (exp - (low - 1000))));
    if (v.sign == 0) mpz_neg(out, out);
}

// Gives the position just above the highest nonzero word: {5, 0} at exp 3 gives 4. Zero gives
// INT64_MIN, so std::max picks the other operand's top.
std::int64_t top_of(const Operand& v) {
    km_u64 L = v.words.size();
    while (L > 0 && v.words[L - 1] == 0) --L;
    return L == 0 ? INT64_MIN : v.exp + static_cast<std::int64_t>(L);
}

TEST(SwapAddition, SumsAndDifferencesEqualGmp) {
    std::mt19937_64 rng(140);
    const std::vector<km_u64> big = swap_test::random_words(rng, 300), small = swap_test::random_words(rng, 250);
    const std::vector<km_u64> ones(120, ~km_u64{0});
    const Case cases[] = {
        {"same signs", {big, 3, 1}, {small, -40, 1}, false, 0, false},
        {"negative plus negative", {big, 0, 0}, {small, 10, 0}, false, 0, false},
        {"larger minus smaller", {big, 5, 1}, {small, 0, 0}, false, 0, false},
        {"smaller plus larger negative: mispredicted", {small, 0, 1}, {big, 5, 0}, false, 0, true},
        {"sub, smaller first: mispredicted", {small, 2, 0}, {big, 2, 0}, true, 0, true},
        {"sub, different signs", {big, 0, 1}, {small, 0, 0}, true, 0, false},
        {"carry out of the top", {ones, 0, 1}, {{1}, 0, 1}, false, 0, false},
        {"truncated to p = 3", {big, 0, 1}, {small, 50, 1}, false, 3, false},
        {"truncated difference", {big, 0, 1}, {small, 45, 0}, false, 7, false},
        {"zero plus a number", {{}, 0, 1}, {small, 4, 0}, false, 0, false},
        {"a number plus zero", {big, -4, 0}, {{}, 0, 1}, false, 5, false},
        {"zero minus a number", {{}, 0, 1}, {small, 4, 1}, true, 0, true},
        {"zero plus zero", {{}, 0, 1}, {{}, 0, 1}, false, 0, false},
    };
    for (const Case& c : cases) {
        // Halves of 32 words: the operands cross many chunks.
        Swap swap(512);
        const kof_cdi_GFP x = swap_test::from_words(swap, c.x.words, c.x.exp, c.x.sign);
        const kof_cdi_GFP y = swap_test::from_words(swap, c.y.words, c.y.exp, c.y.sign);
        // The notice goes to stdout. The capture ends before the checks, so their failure messages
        // are not swallowed with it.
        testing::internal::CaptureStdout();
        const kof_cdi_GFP z = c.subtract ? kof_cdi_GFP::sub(x, swap.context, L"kxr_sum.sf", y, c.p)
                                         : kof_cdi_GFP::add(x, swap.context, L"kxr_sum.sf", y, c.p);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed.find("Mispredicted subtraction") != std::string::npos, c.mispredicted) << c.name;

        const std::int64_t top = std::max(top_of(c.x), top_of(c.y));
        std::int64_t low = std::min(c.x.exp, c.y.exp);
        // With p = 3 and a top of 300, low becomes 300 - 3 - 1 = 296, which leaves four positions.
        // Testing for INT64_MIN avoids a signed overflow when both operands are zero.
        if (c.p != 0 && top != INT64_MIN) low = std::max(low, top - static_cast<std::int64_t>(c.p) - 1);
        mpz_t a, b, want, got;
        mpz_inits(a, b, want, got, nullptr);
        truncated_value(a, c.x, low);
        truncated_value(b, c.y, low);
        if (c.subtract) {
            mpz_sub(want, a, b);
        } else {
            mpz_add(want, a, b);
        }
        // For a zero z, got keeps the 0 it received from mpz_inits.
        if (!z.is_zero()) {
            swap_test::scaled(got, z, low - 1000);
        }
        // The match is exact, not within a tolerance: each operand is cut at low before the sum,
        // so no carry or borrow from the dropped words may show in z.
        EXPECT_EQ(mpz_cmp(got, want), 0) << c.name;
        EXPECT_TRUE(z.is_zero() ? z.sign == 1 && z.exp == 0 : swap_test::stored_words(z).back() != 0) << c.name;
        ASSERT_NE(z.file, nullptr) << c.name;
        mpz_clears(a, b, want, got, nullptr);
    }
}

TEST(SwapAddition, OppositesCancelToPositiveZero) {
    Swap swap(1024);
    std::mt19937_64 rng(1);
    const std::vector<km_u64> w = swap_test::random_words(rng, 100);
    const kof_cdi_GFP x = swap_test::from_words(swap, w, 3, 1), minus_x = swap_test::from_words(swap, w, 3, 0);
    for (const bool subtract : {false, true}) {
        const kof_cdi_GFP z = subtract ? kof_cdi_GFP::sub(x, swap.context, nullptr, x, 0)
                                       : kof_cdi_GFP::add(x, swap.context, nullptr, minus_x, 0);
        EXPECT_TRUE(z.is_zero());
        EXPECT_EQ(z.sign, 1);
        EXPECT_EQ(z.exp, 0);
        // AL still reflects the 100 positions combined, although no word of the result remains.
        EXPECT_EQ(z.AL, 100 + kof_cdi_GFP::malloc_extra);
    }
}

// At p = 3 only the top four positions are combined (and a carry word).
TEST(SwapAddition, PrecisionLimitsThePositionsCombined) {
    Swap swap(1024);
    const kof_cdi_GFP x = swap_test::from_words(swap, std::vector<km_u64>(100, ~km_u64{0}), 0, 1);
    // The top is 100, so the lowest position combined is 100 - 3 - 1 = 96. Doubling four words of
    // ones gives 2^257 - 2: the low word loses its last bit, three words stay full and the carry
    // becomes a fifth word, which is not among the four that AL counts.
    const kof_cdi_GFP z = kof_cdi_GFP::uadd(x, swap.context, nullptr, x, 3);
    EXPECT_EQ(z.exp, 96);
    EXPECT_EQ(z.L, 5u);
    EXPECT_EQ(z.AL, 4 + kof_cdi_GFP::malloc_extra);
    EXPECT_EQ(swap_test::stored_words(z), (std::vector<km_u64>{~km_u64{1}, ~km_u64{0}, ~km_u64{0}, ~km_u64{0}, 1}));
}

// The window [top - n - 1, top) of x - y modulo 2^(64 (n + 1)): a wrap-around
// leaves the small positive difference.
TEST(SwapAddition, WindowedDifferenceWrapsModulo) {
    Swap swap(256);
    const kof_cdi_GFP x = swap_test::from_words(swap, {7, 1, 0, 0, 0}, 10, 1);
    // The 7 and the 9 at position 10 lie below the window. If they took part, their borrow would
    // turn the result from 2 into 1.
    const kof_cdi_GFP y = swap_test::from_words(swap, {9, ~km_u64{0}, ~km_u64{0}, ~km_u64{0}}, 10, 1);
    // Positions 11 to 13: x is (1, 0, 0), y is (all ones x 3): x - y = 2 mod 2^192.
    const kof_cdi_GFP z = kof_cdi_GFP::rsub(x, swap.context, nullptr, y, 14, 2);
    EXPECT_EQ(z.exp, 11);
    EXPECT_EQ(swap_test::stored_words(z), (std::vector<km_u64>{2}));
    EXPECT_EQ(z.AL, 3 + kof_cdi_GFP::malloc_extra);
}

// The warning is said once per computation, however many sums find a small
// buffer.
TEST(SwapAddition, SmallBuffersWarnOncePerComputation) {
    // The two sizes sit on either side of the limit of 4 MiB: one byte less gives the warning, the
    // exact size does not.
    for (const auto& [bytes, warnings] : {std::pair<km_u64, std::size_t>{4'194'303, 1}, {4'194'304, 0}}) {
        const auto run = kalvex_test::run_in_child("", [bytes] {
            kof_cdi_GFP::start_computation_warnings();
            Swap swap(bytes);
            const kof_cdi_GFP x = swap_test::from_words(swap, {1, 2}, 0, 1);
            const kof_cdi_GFP z = kof_cdi_GFP::uadd(x, swap.context, nullptr, x, 0);
            const kof_cdi_GFP again = kof_cdi_GFP::uadd(z, swap.context, nullptr, x, 0);
            kof_cdi_GFP back;
            // usub stores the difference in back and returns whether it was negative. again is 3x
            // = {3, 6}, so taking x away gives {2, 4}, the same words as z.
            const bool negative = kof_cdi_GFP::usub(again, swap.context, back, nullptr, x, 0);
            return !negative && swap_test::stored_words(z) == std::vector<km_u64>{2, 4} &&
                           swap_test::stored_words(back) == std::vector<km_u64>{2, 4}
                       ? "sums right"
                       : "sums wrong";
        });
        SCOPED_TRACE(bytes);
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.result, "sums right");
        EXPECT_EQ(kalvex_test::count_of(run.output, "Buffer size is very small."), warnings) << run.output;
        // The first sum to find the buffer small is the one named.
        EXPECT_EQ(kalvex_test::count_of(run.output, "kof_cdi_GFP::uadd(): Buffer size is very small."), warnings);
    }
}

}  // namespace

}  // namespace swap_add_test
