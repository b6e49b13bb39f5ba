#include "kalvex/bignum/carry.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kalvex/bignum/tests/reference.h"

namespace {

using reference::Pattern;
using reference::Words32;

// Lengths around the split of the two chains: 1 and 2 (one word per chain),
// odd lengths (one word left after both chains), powers of two and their
// neighbours, and the 256-word chunks of the big-float sums.
constexpr km_pL lengths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 255, 256, 257};

std::string case_name(km_pL n, Pattern a, Pattern b, unsigned carry) {
    return "n=" + std::to_string(n) + " a=" + reference::name_of(a) + " b=" + reference::name_of(b) +
           " carry=" + std::to_string(carry);
}

// Runs body over every length, every pair of patterns and both carries in.
void for_each_case(const std::function<void(const Words32&, const Words32&, unsigned)>& body) {
    std::mt19937_64 random(2103);
    for (km_pL n : lengths) {
        for (Pattern pa : reference::all_patterns) {
            for (Pattern pb : reference::all_patterns) {
                const Words32 a = reference::make<km_u32>(pa, n, random);
                const Words32 b = reference::make<km_u32>(pb, n, random);
                for (unsigned carry : {0u, 1u}) {
                    SCOPED_TRACE(case_name(n, pa, pb, carry));
                    body(a, b, carry);
                }
            }
        }
    }
}

TEST(AddKernels, TwoChainAdditionsMatchOneWordAtATime) {
    for_each_case([](const Words32& a, const Words32& b, unsigned carry) {
        const km_pL n = a.size();
        Words32 expected(n);
        const km_u32 expected_carry = reference::add(expected.data(), a.data(), b.data(), n, carry);

        Words32 in_place = a;
        EXPECT_EQ(kmi_ADD_c32_add_ci(in_place.data(), b.data(), n, carry), expected_carry);
        EXPECT_EQ(in_place, expected);

        Words32 out(n);
        EXPECT_EQ(kmi_ADD_c32_add3_ci(out.data(), a.data(), b.data(), n, carry), expected_carry);
        EXPECT_EQ(out, expected);
    });
}

TEST(AddKernels, TwoChainSubtractionsMatchOneWordAtATime) {
    for_each_case([](const Words32& a, const Words32& b, unsigned borrow) {
        const km_pL n = a.size();
        Words32 expected(n);
        const std::int32_t expected_borrow =
            -static_cast<std::int32_t>(reference::subtract(expected.data(), a.data(), b.data(), n, borrow));
        const std::int32_t borrow_in = -static_cast<std::int32_t>(borrow);

        Words32 in_place = a;
        EXPECT_EQ(kmi_ADD_c32_sub_ci(in_place.data(), b.data(), n, borrow_in), expected_borrow);
        EXPECT_EQ(in_place, expected);

        Words32 out(n);
        EXPECT_EQ(kmi_ADD_c32_sub3_ci(out.data(), a.data(), b.data(), n, borrow_in), expected_borrow);
        EXPECT_EQ(out, expected);
    });
}

TEST(AddKernels, OneChainMembersMatchOneWordAtATime) {
    for_each_case([](const Words32& a, const Words32& b, unsigned carry) {
        if (carry != 0) return;  // the one-chain members take no carry in
        const km_pL n = a.size();
        Words32 sum(n);
        const km_u32 sum_carry = reference::add(sum.data(), a.data(), b.data(), n, 0);
        Words32 difference(n);
        const std::int32_t borrow =
            -static_cast<std::int32_t>(reference::subtract(difference.data(), a.data(), b.data(), n, 0));

        Words32 in_place = a;
        EXPECT_EQ(kmi_ADD_c32_add_p2(in_place.data(), b.data(), n), sum_carry);
        EXPECT_EQ(in_place, sum);
        in_place = a;
        EXPECT_EQ(kmi_ADD_c32_sub_p2(in_place.data(), b.data(), n), borrow);
        EXPECT_EQ(in_place, difference);

        Words32 out(n);
        EXPECT_EQ(kmi_ADD_c32_add3_p2(out.data(), a.data(), b.data(), n), sum_carry);
        EXPECT_EQ(out, sum);
        EXPECT_EQ(kmi_ADD_c32_sub3_p2(out.data(), a.data(), b.data(), n), borrow);
        EXPECT_EQ(out, difference);
    });
}

// a gets `above` extra words over n: `run` words that pass the carry (all ones
// for an addition, zeros for a subtraction) and then words that stop it.
Words32 with_words_above(const Words32& a, km_pL run, km_u32 passing, km_u32 stopping) {
    Words32 extended = a;
    extended.insert(extended.end(), run, passing);
    extended.insert(extended.end(), 3, stopping);
    return extended;
}

TEST(AddKernels, RippleMembersCarryOnUntilAWordStopsThem) {
    for (km_pL run : {0, 1, 5}) {
        for_each_case([run](const Words32& a, const Words32& b, unsigned carry) {
            if (carry != 0) return;
            const km_pL n = a.size();
            SCOPED_TRACE("run=" + std::to_string(run));
            Words32 b_extended = b;
            b_extended.resize(n + run + 3, 0);

            const Words32 for_adding = with_words_above(a, run, 0xFFFFFFFFu, 0x12345678u);
            Words32 sum(for_adding.size());
            reference::add(sum.data(), for_adding.data(), b_extended.data(), sum.size(), 0);
            // The address after the last word changed: a + n without a carry out of
            // a[n - 1], else one past the word where the ripple stopped.
            km_pL last_changed = n;
            for (km_pL k = n; k < sum.size(); ++k) {
                if (sum[k] != for_adding[k]) last_changed = k + 1;
            }
            Words32 got = for_adding;
            EXPECT_EQ(kmi_ADD_c32_add_ripple(got.data(), b.data(), n), got.data() + last_changed);
            EXPECT_EQ(got, sum);
            got = for_adding;
            kmi_ADD_c32_add_ripple_p2(got.data(), b.data(), n);
            EXPECT_EQ(got, sum);

            const Words32 for_subtracting = with_words_above(a, run, 0, 1);
            Words32 difference(for_subtracting.size());
            reference::subtract(difference.data(), for_subtracting.data(), b_extended.data(), difference.size(), 0);
            got = for_subtracting;
            kmi_ADD_c32_sub_ripple(got.data(), b.data(), n);
            EXPECT_EQ(got, difference);
            got = for_subtracting;
            kmi_ADD_c32_sub_ripple_p2(got.data(), b.data(), n);
            EXPECT_EQ(got, difference);
        });
    }
}

TEST(AddKernels, AllOnesPlusCarryRipplesThroughTheHighHalf) {
    for (km_pL n : lengths) {
        SCOPED_TRACE(n);
        Words32 a(n, 0xFFFFFFFFu);
        const Words32 b(n, 0);
        EXPECT_EQ(kmi_ADD_c32_add_ci(a.data(), b.data(), n, 1), 1u);
        EXPECT_EQ(a, Words32(n, 0));
    }
}

TEST(AddKernels, EqualArraysMinusBorrowGiveAllOnes) {
    std::mt19937_64 random(7);
    for (km_pL n : lengths) {
        SCOPED_TRACE(n);
        Words32 a = reference::make<km_u32>(Pattern::random, n, random);
        const Words32 b = a;
        EXPECT_EQ(kmi_ADD_c32_sub_ci(a.data(), b.data(), n, -1), -1);
        EXPECT_EQ(a, Words32(n, 0xFFFFFFFFu));
    }
}

struct WordCase {
    const char* name;
    Words32 array;
    km_u32 w;
};

const std::vector<WordCase> word_cases = {
    {"no_carry", {5, 6, 7, 0}, 10},
    {"carry_stops_in_word_1", {0xFFFFFFFFu, 6, 7, 0}, 1},
    {"carry_runs_through_ones", {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0}, 0xFFFFFFFFu},
    {"zero_addend", {0, 0, 0, 0}, 0},
    {"borrow_through_zeros", {0, 0, 0, 1}, 1},
};

TEST(AddKernels, WordKernelsMatchOneWordAtATime) {
    for (const WordCase& c : word_cases) {
        SCOPED_TRACE(c.name);
        const km_pL n = c.array.size();
        Words32 addend(n, 0);
        addend[0] = c.w;

        Words32 sum(n);
        reference::add(sum.data(), c.array.data(), addend.data(), n, 0);
        km_pL last_changed = 1;
        for (km_pL k = 1; k < n; ++k) {
            if (sum[k] != c.array[k]) last_changed = k + 1;
        }
        Words32 got = c.array;
        EXPECT_EQ(kmi_ADD_c32_add_word(got.data(), c.w), got.data() + last_changed);
        EXPECT_EQ(got, sum);

        // Bounded to the first three words: the carry out of word 2 is returned.
        Words32 bounded_sum(3);
        const km_u32 bounded_carry = reference::add(bounded_sum.data(), c.array.data(), addend.data(), 3, 0);
        got = c.array;
        EXPECT_EQ(kmi_ADD_c32_add_word_n(got.data(), 3, c.w), bounded_carry);
        EXPECT_TRUE(std::equal(bounded_sum.begin(), bounded_sum.end(), got.begin()));
        EXPECT_EQ(got[3], c.array[3]);

        Words32 difference(n);
        reference::subtract(difference.data(), c.array.data(), addend.data(), n, 0);
        if (difference.back() <= c.array.back()) {  // the top word stops the borrow
            last_changed = 1;
            for (km_pL k = 1; k < n; ++k) {
                if (difference[k] != c.array[k]) last_changed = k + 1;
            }
            got = c.array;
            EXPECT_EQ(kmi_ADD_c32_sub_word(got.data(), c.w), got.data() + last_changed);
            EXPECT_EQ(got, difference);
        }
    }
}

TEST(AddKernels, SignedWordAdditionKeepsItsCarryInside) {
    struct Case {
        const char* name;
        Words32 array;
        std::int32_t s;
        Words32 expected;
        std::int32_t carry;
    };
    const Case cases[] = {
        {"minus_one_on_zeros", {0, 0, 0}, -1, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, -1},
        {"minus_one_stops", {0, 0, 5}, -1, {0xFFFFFFFFu, 0xFFFFFFFFu, 4}, 0},
        {"plus_one_on_ones", {0xFFFFFFFFu, 0xFFFFFFFFu}, 1, {0, 0}, 1},
        {"most_negative", {0x80000000u, 7}, INT32_MIN, {0, 7}, 0},
        {"most_positive_carries", {0x80000001u, 7}, INT32_MAX, {0, 8}, 0},
        {"zero", {3, 4}, 0, {3, 4}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Words32 got = c.array;
        EXPECT_EQ(kmi_ADD_c32_add_sword_n(got.data(), got.size(), c.s), c.carry);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(AddKernels, NotComplementsEveryWord) {
    const Words32 a32 = {0, 0xFFFFFFFFu, 0x12345678u};
    Words32 c32(3);
    kmi_ADD_c32_not(c32.data(), a32.data(), 3);
    EXPECT_EQ(c32, (Words32{0xFFFFFFFFu, 0, 0xEDCBA987u}));
    const reference::Words64 a64 = {0, ~km_u64{0}, 0x0123456789ABCDEFull};
    reference::Words64 c64(3);
    kmi_ADD_c64_not(c64.data(), a64.data(), 3);
    EXPECT_EQ(c64, (reference::Words64{~km_u64{0}, 0, 0xFEDCBA9876543210ull}));
}

TEST(AddKernels, CodePathLinesForTheModulesScreen) {
    testing::internal::CaptureStdout();
    kmi_ADD_print_info();
    EXPECT_EQ(reference::without_colours(testing::internal::GetCapturedStdout()),
              "ADD_ci:\t32-bit Word\n"
              "    ADD_c64i_add_ip\t32-bit Emulation\n"
              "    ADD_c64i_add_ir\t32-bit Emulation\n"
              "    ADD_c64i_add_nr\t32-bit Emulation\n"
              "\n");
}

}  // namespace
