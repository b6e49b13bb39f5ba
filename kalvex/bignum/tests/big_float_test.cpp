/*
 * Checks a big floating-point type whose value is a run of 64-bit words times 2^(64 * exp) with a
 * sign, stored somewhere inside a buffer of fixed size. Most tests build operands in their own
 * buffers, run one operation, and turn the result into a GMP integer at a common low position so
 * that it can be compared exactly; the conversions to and from double use MPFR in the same way.
 * Other tests fix the canonical form of zero, the layout of words in the buffer, equal results for
 * different thread counts, the hash, the printed form, and the stops when a result has no room.
 */
#include "kalvex/bignum/big_float.h"

#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kalvex/bignum/series_numbers.h"
#include "kalvex/runtime/base/hash.h"

namespace {

// An mpz_t that cleans up after itself.
struct Z {
    Z() { mpz_init(v); }
    ~Z() { mpz_clear(v); }
    // A copied mpz_t would share its limbs with the original and both destructors would free them.
    Z(const Z&) = delete;
    Z& operator=(const Z&) = delete;
    mpz_t v;
};

// The words as an unsigned integer.
void from_words(mpz_t out, const km_u64* words, km_u64 n) { mpz_import(out, n, -1, sizeof(km_u64), 0, 0, words); }

// The exact value of x times 2^(-64 base); base must not exceed x's exponent.
void scaled_value(mpz_t out, const kob_cdi_GFP& x, std::int64_t base) {
    from_words(out, x.T, x.L);
    mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(64 * (x.exp - base)));
    // The sign field is 0 for a negative number and 1 for a positive one or zero.
    if (x.sign == 0) mpz_neg(out, out);
}

// A number in its own buffer.
struct Number {
    // The buffer starts with a non-zero pattern, so a result that counts words which were not
    // written does not pass as zeros.
    explicit Number(km_pL allocated = 1000) : buffer(allocated, 0xDEADBEEFDEADBEEFull), x(buffer.data(), allocated) {}
    Number(const std::vector<km_u64>& words, std::int64_t exp, std::int32_t sign, km_pL allocated = 1000)
        : Number(allocated) {
        // The caller must allocate at least as many words as it passes in. Nothing here checks
        // that.
        std::copy(words.begin(), words.end(), buffer.begin());
        x.T = x.B;
        x.L = words.size();
        x.exp = exp;
        x.sign = sign;
        // An empty word list becomes canonical zero, whatever exponent and sign were passed.
        if (x.L == 0) x.set_zero();
    }
    // Must stay declared before x, which is constructed from this vector's storage.
    std::vector<km_u64> buffer;
    kob_cdi_GFP x;
};

// Gives n words with the lowest first and a non-zero top word, or an empty list for n = 0.
std::vector<km_u64> random_words(std::mt19937_64& random, km_pL n) {
    std::vector<km_u64> words(n);
    for (auto& w : words) {
        // Runs of all-ones and zero words make carries and borrows travel.
        switch (random() % 4) {
            case 0:
                w = ~km_u64{0};
                break;
            case 1:
                w = 0;
                break;
            default:
                w = random();
                break;
        }
    }
    if (n > 0 && words.back() == 0) words.back() = 1;  // normalised
    return words;
}

// Zero has one representation: no words, exponent 0 and sign 1. There is no negative zero.
void expect_canonical_zero(const kob_cdi_GFP& x) {
    EXPECT_EQ(x.L, 0u);
    EXPECT_EQ(x.exp, 0);
    EXPECT_EQ(x.sign, 1);
}

// The words may start above the buffer's base B, but the run from T to T + L must end within the
// AL allocated words.
void expect_inside_buffer(const kob_cdi_GFP& x) {
    EXPECT_LE(x.B, x.T);
    EXPECT_LE(x.T + x.L, x.B + x.AL);
}

// The sum or difference that the window of precision p gives: each operand's
// words below the window bottom e are ignored, then the signed operation is exact.
void expected_windowed(mpz_t out, const kob_cdi_GFP& x, const kob_cdi_GFP& y, km_pL p, bool subtract, std::int64_t& e) {
    // Leaves out untouched when an operand is zero. The caller handles those cases before it reads
    // the expected value.
    if (x.L == 0 || y.L == 0) {
        e = 0;
        return;
    }
    const std::int64_t top = std::max(x.mag(), y.mag());
    const std::int64_t low = std::min(x.exp, y.exp);
    // The window has p + 1 words below the higher top, or fewer when the operands end sooner. With
    // top 10, p = 3 and a lowest exponent of 2, the bottom is 6 and the words at positions 2 to 5
    // are ignored.
    e = std::max(top - static_cast<std::int64_t>(p + 1), low);
    Z xs, ys;
    scaled_value(xs.v, x, low);
    scaled_value(ys.v, y, low);
    // Truncate magnitudes toward zero at the window bottom.
    mpz_tdiv_q_2exp(xs.v, xs.v, static_cast<mp_bitcnt_t>(64 * (e - low)));
    mpz_tdiv_q_2exp(ys.v, ys.v, static_cast<mp_bitcnt_t>(64 * (e - low)));
    if (subtract) {
        mpz_sub(out, xs.v, ys.v);
    } else {
        mpz_add(out, xs.v, ys.v);
    }
}

TEST(BigFloatSums, SignedSumsAndDifferencesMatchExactWindowedArithmetic) {
    std::mt19937_64 random(2101);
    for (int trial = 0; trial < 3000; ++trial) {
        // Most trials use 1 to 40 words. Every tenth trial shifts the range to 0 to 39, which lets
        // a zero operand in, and every thirteenth does so for the second operand.
        const km_pL xn = random() % 40 + (trial % 10 == 0 ? 0 : 1);
        const km_pL yn = random() % 40 + (trial % 13 == 0 ? 0 : 1);
        const km_pL p = std::vector<km_pL>{0, 1, 3, 10, 50}[random() % 5];
        Number a(random_words(random, xn), static_cast<std::int64_t>(random() % 41) - 20,
                 static_cast<std::int32_t>(random() % 2));
        Number b(random_words(random, yn), static_cast<std::int64_t>(random() % 41) - 20,
                 static_cast<std::int32_t>(random() % 2));
        for (bool subtract : {false, true}) {
            SCOPED_TRACE("trial " + std::to_string(trial) + (subtract ? " sub" : " add") + " p=" + std::to_string(p));
            Number result;
            if (subtract) {
                result.x.set_sub(a.x, b.x, p);
            } else {
                result.x.set_add(a.x, b.x, p);
            }
            expect_inside_buffer(result.x);
            if (a.x.L == 0 || b.x.L == 0) {
                // One operand zero: the other, truncated to its top p + 2 words.
                const kob_cdi_GFP& other = a.x.L == 0 ? b.x : a.x;
                // 0 - b is b with its sign turned round. In the other cases the surviving operand
                // keeps its sign.
                const bool negate = a.x.L == 0 && subtract;
                if (other.L == 0) {
                    expect_canonical_zero(result.x);
                    continue;
                }
                EXPECT_EQ(result.x.L, std::min<km_u64>(other.L, p + 2));
                EXPECT_EQ(result.x.mag(), other.mag());
                EXPECT_EQ(result.x.sign, negate ? 1 - other.sign : other.sign);
                continue;
            }
            std::int64_t e = 0;
            Z expected;
            expected_windowed(expected.v, a.x, b.x, p, subtract, e);
            // Covers equal operands and those that differ just below the window, since both leave
            // an exact zero.
            if (mpz_sgn(expected.v) == 0) {
                expect_canonical_zero(result.x);
                continue;
            }
            ASSERT_NE(result.x.L, 0u);
            // Also a precondition of the next conversion, which shifts by exp - e words and needs
            // that count to be non-negative.
            EXPECT_GE(result.x.exp, e);
            Z got;
            scaled_value(got.v, result.x, e);
            EXPECT_EQ(mpz_cmp(got.v, expected.v), 0);
            // At most p + 2 words below the top, and normalised unless a carry
            // word was added on top.
            EXPECT_LE(result.x.L, p + 2);
        }
    }
}

TEST(BigFloatSums, ChunksOfTheAdditionBufferCarryIntoEachOther) {
    // Operands far longer than the 128-word buffers, with carries and borrows
    // crossing every chunk boundary.
    for (km_pL n : {127, 128, 129, 256, 300}) {
        SCOPED_TRACE(n);
        Number ones(std::vector<km_u64>(n, ~km_u64{0}), 0, 1);
        Number one({1}, 0, 1);
        Number sum;
        // 2^(64 n) - 1 plus 1 turns all n words to zero and leaves a single 1 in word n, so the
        // carry has to cross every word and every chunk.
        sum.x.uadd(ones.x, one.x, n);
        std::vector<km_u64> expected(n + 1, 0);
        expected[n] = 1;
        EXPECT_EQ(sum.x.L, n + 1);
        EXPECT_EQ(std::vector<km_u64>(sum.x.T, sum.x.T + sum.x.L), expected);

        Number power(expected, 0, 1);
        Number difference;
        // The way back: the borrow runs through n zero words and clears the top word, so the
        // result must also drop from n + 1 words to n.
        difference.x.usub(power.x, one.x, n + 5);
        EXPECT_EQ(difference.x.L, n);
        EXPECT_EQ(std::vector<km_u64>(difference.x.T, difference.x.T + difference.x.L),
                  std::vector<km_u64>(n, ~km_u64{0}));
    }
}

TEST(BigFloatSums, EdgeCases) {
    Number x({5, 7, 9}, 2, 1);
    Number minus_x({5, 7, 9}, 2, 0);
    Number zero({}, 0, 1);
    Number result;

    result.x.set_add(x.x, minus_x.x, 10);
    expect_canonical_zero(result.x);
    // The same object is passed as both operands.
    result.x.set_sub(x.x, x.x, 10);
    expect_canonical_zero(result.x);

    // A zero operand: the other truncated, with its own sign.
    result.x.uadd(minus_x.x, zero.x, 0);
    EXPECT_EQ(result.x.sign, 0);
    // With p = 0 the top p + 2 = 2 words remain, {7, 9}. One word was dropped from the bottom, so
    // the exponent goes from 2 to 3.
    EXPECT_EQ(result.x.L, 2u);
    EXPECT_EQ(result.x.exp, 3);
    result.x.uadd(zero.x, minus_x.x, 10);
    EXPECT_EQ(result.x.sign, 0);
    EXPECT_EQ(result.x.L, 3u);

    // Operands whose words end above top - p - 1: the window starts at the
    // lower exponent and the sum is exact.
    Number a({1, 2}, 0, 1);
    Number b({3}, 5, 1);
    result.x.uadd(a.x, b.x, 100);
    // The sum spans positions 0 to 5. Positions 2 to 4 lie between the two operands and must be
    // written as zeros.
    EXPECT_EQ(result.x.exp, 0);
    EXPECT_EQ(std::vector<km_u64>(result.x.T, result.x.T + result.x.L), (std::vector<km_u64>{1, 2, 0, 0, 0, 3}));

    // Agreeing top words: a normalised difference with a smaller mag.
    Number c({4, 8, 9}, 0, 1);
    Number d({1, 8, 9}, 0, 1);
    result.x.usub(c.x, d.x, 10);
    // 4 - 1 = 3 remains in the lowest word. The two equal words above it cancel and must be
    // removed from the length.
    EXPECT_EQ(result.x.L, 1u);
    EXPECT_EQ(result.x.mag(), 1);
    EXPECT_EQ(result.x.T[0], 3u);
}

TEST(BigFloatSums, ACarryWindowOfOneLessThanTheAllocationStillFits) {
    Number ones(std::vector<km_u64>(4, ~km_u64{0}), 0, 1);
    Number one({1}, 0, 1);
    Number fits(5);
    // p = 10 would permit far more words, but the operands span four. With the carry word the sum
    // takes exactly the five allocated words.
    fits.x.uadd(ones.x, one.x, 10);
    EXPECT_EQ(fits.x.L, 5u);
    EXPECT_EQ(fits.x.T[4], 1u);
}

TEST(BigFloatCompare, MatchesExactComparison) {
    std::mt19937_64 random(2102);
    for (int trial = 0; trial < 2000; ++trial) {
        const km_pL xn = random() % 6;
        Number a(random_words(random, xn), static_cast<std::int64_t>(random() % 5) - 2,
                 static_cast<std::int32_t>(random() % 2));
        // Often the same value stored differently: extra zero words at the bottom.
        std::vector<km_u64> words(a.x.T, a.x.T + a.x.L);
        std::int64_t exp = a.x.exp;
        std::int32_t sign = a.x.sign;
        switch (random() % 3) {
            case 0:
                words.insert(words.begin(), random() % 3, 0);
                // Lowers the exponent by the number of zero words put in, which keeps the value:
                // {7} at exponent 1 with two zeros becomes {0, 0, 7} at exponent -1.
                exp -= static_cast<std::int64_t>(words.size() - a.x.L);
                break;
            case 1:
                // Changes one bit, so the two numbers agree in nearly all their words. If that
                // empties the top word, it is set to 2 to keep the number normalised.
                if (!words.empty()) words[random() % words.size()] ^= km_u64{1} << (random() % 64);
                if (!words.empty() && words.back() == 0) words.back() = 2;
                break;
            default:
                words = random_words(random, random() % 6);
                exp = static_cast<std::int64_t>(random() % 5) - 2;
                sign = static_cast<std::int32_t>(random() % 2);
                break;
        }
        // Zero words added to an empty number are still zero. Clearing them lets the constructor
        // build the canonical form.
        if (std::all_of(words.begin(), words.end(), [](km_u64 w) { return w == 0; })) words.clear();
        Number b(words, exp, sign);
        SCOPED_TRACE(trial);
        Z av, bv, aa, ba;
        // The lowest exponent in this test is -2 - 2 = -4, so a common base of -10 keeps the
        // shifts non-negative and both values whole.
        scaled_value(av.v, a.x, -10);
        scaled_value(bv.v, b.x, -10);
        mpz_abs(aa.v, av.v);
        mpz_abs(ba.v, bv.v);
        // GMP promises just the sign of its comparison result, whereas compare must return exactly
        // -1, 0 or 1.
        const auto signum = [](int c) { return (c > 0) - (c < 0); };
        EXPECT_EQ(a.x.compare(b.x), signum(mpz_cmp(av.v, bv.v)));
        EXPECT_EQ(a.x.compare_magnitude(b.x), signum(mpz_cmp(aa.v, ba.v)));
    }
}

TEST(BigFloatCompare, ZeroAgainstSignedNumbers) {
    Number zero({}, 0, 1);
    Number negative({3}, 0, 0);
    Number positive({3}, 0, 1);
    EXPECT_EQ(zero.x.compare(negative.x), 1);
    EXPECT_EQ(zero.x.compare(positive.x), -1);
    EXPECT_EQ(negative.x.compare(zero.x), -1);
    EXPECT_EQ(zero.x.compare(zero.x), 0);
    // The magnitude comparison ignores the sign, so zero is below -3 here although it is above it
    // in the signed comparison.
    EXPECT_EQ(zero.x.compare_magnitude(negative.x), -1);
    zero.x.negate();
    EXPECT_EQ(zero.x.sign, 1);
}

TEST(BigFloatWords, MulWordAndSetMulWordMatchGmp) {
    std::mt19937_64 random(2103);
    for (int trial = 0; trial < 300; ++trial) {
        const km_pL n = random() % 20 + 1;
        // Every fifth trial multiplies by the largest word, which makes the carries between words
        // as large as possible.
        const km_u64 w = trial % 5 == 0 ? ~km_u64{0} : random();
        Number a(random_words(random, n), static_cast<std::int64_t>(random() % 7) - 3, 1);
        Z expected;
        scaled_value(expected.v, a.x, -10);
        mpz_mul_ui(expected.v, expected.v, w);

        Number copy;
        copy.x.set_mul_word(a.x, w);
        Z got;
        scaled_value(got.v, copy.x, -10);
        EXPECT_EQ(mpz_cmp(got.v, expected.v), 0) << trial;

        // In place at the very end of the buffer: the words move down for the carry.
        Number tight(n + 3);
        std::copy(a.x.T, a.x.T + n, tight.buffer.begin() + 3);
        // Sets the fields by hand, because the constructor would place the words at the base of
        // the buffer. The number now fills the last n of n + 3 words, with three free words in
        // front of it.
        tight.x.T = tight.x.B + 3;
        tight.x.L = n;
        tight.x.exp = a.x.exp;
        tight.x.mul_word(w);
        expect_inside_buffer(tight.x);
        scaled_value(got.v, tight.x, -10);
        EXPECT_EQ(mpz_cmp(got.v, expected.v), 0) << trial;
    }
}

TEST(BigFloatWords, PowersOfTwo) {
    Number one({1}, 0, 1);
    // 2^-1 is not a whole number of words, so 1 becomes the word 2^63 one position lower: 2^63 *
    // 2^-64 = 1/2.
    one.x.mul_pow2(-1);
    EXPECT_EQ(one.x.exp, -1);
    ASSERT_EQ(one.x.L, 1u);
    EXPECT_EQ(one.x.T[0], km_u64{1} << 63);

    Number two({2}, 3, 0);
    // A shift by exactly one word moves the exponent from 3 to 4 and leaves the word as it is.
    two.x.mul_pow2(64);
    EXPECT_EQ(two.x.exp, 4);
    EXPECT_EQ(two.x.L, 1u);
    EXPECT_EQ(two.x.T[0], 2u);

    std::mt19937_64 random(2104);
    for (std::int64_t bits : {-200, -129, -64, -63, -1, 0, 1, 63, 65, 130}) {
        Number a(random_words(random, 3), 1, 1);
        Z expected;
        scaled_value(expected.v, a.x, -10);
        a.x.mul_pow2(bits);
        Z got;
        scaled_value(got.v, a.x, -10);
        // Both sides get 640 further zero bits at the bottom, so that dividing the expected value
        // by up to 2^200 loses nothing.
        mpz_mul_2exp(expected.v, expected.v, 640);
        mpz_mul_2exp(got.v, got.v, 640);
        if (bits >= 0) {
            mpz_mul_2exp(expected.v, expected.v, static_cast<mp_bitcnt_t>(bits));
        } else {
            mpz_tdiv_q_2exp(expected.v, expected.v, static_cast<mp_bitcnt_t>(-bits));
        }
        EXPECT_EQ(mpz_cmp(got.v, expected.v), 0) << bits;
    }

    Number zero({}, 0, 1);
    // Zero must come out of this variant in its canonical form as well, with no shifted exponent.
    zero.x.mul_pow2_nonzero(100);
    expect_canonical_zero(zero.x);
}

// The value of x as an MPFR number (exact: enough bits for every word).
void to_mpfr(mpfr_t out, const kob_cdi_GFP& x) {
    Z words;
    from_words(words.v, x.T, x.L);
    mpfr_set_z(out, words.v, MPFR_RNDN);
    // Scaling by a power of two changes just the MPFR exponent, so no rounding takes place.
    mpfr_mul_2si(out, out, 64 * x.exp, MPFR_RNDN);
    if (x.sign == 0) mpfr_neg(out, out, MPFR_RNDN);
}

TEST(BigFloatDoubles, SetDoubleIsExactAndToDoubleGivesItBack) {
    std::mt19937_64 random(2105);
    std::vector<double> values = {1.0,
                                  0.5,
                                  -3.25,
                                  1e300,
                                  -1e-300,
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::min(),
                                  0x1p52,
                                  0x1p53,
                                  -0x1.fffffffffffffp-1};
    for (int i = 0; i < 500; ++i) {
        double d;
        std::uint64_t bits = random();
        std::memcpy(&d, &bits, sizeof(d));
        // Random bit patterns can be infinities or NaNs, which have no exact value to compare.
        // Zero is checked separately with the hand-made values.
        if (std::isfinite(d) && d != 0) values.push_back(d);
    }
    mpfr_t exact, expected;
    mpfr_init2(exact, 4096);
    mpfr_init2(expected, 4096);
    for (double d : values) {
        for (std::int64_t k : {-3, 0, 2}) {
            SCOPED_TRACE(std::to_string(d) + " k=" + std::to_string(k));
            Number a(4);
            a.x.set_double(k, d);
            expect_inside_buffer(a.x);
            to_mpfr(exact, a.x);
            mpfr_set_d(expected, d, MPFR_RNDN);
            // set_double(k, d) stands for d * 2^(64 k), so the expected value is moved by k whole
            // words.
            mpfr_mul_2si(expected, expected, 64 * k, MPFR_RNDN);
            EXPECT_EQ(mpfr_cmp(exact, expected), 0);

            std::int64_t m = 0;
            const double back = a.x.to_double(m);
            // The number equals back * 2^(64 m) and also d * 2^(64 k), so scaling by 64 * (m - k)
            // bits must return d with every bit intact.
            EXPECT_EQ(std::ldexp(back, static_cast<int>(64 * (m - k))), d);
        }
    }
    mpfr_clear(exact);
    mpfr_clear(expected);
}

TEST(BigFloatDoubles, HandValues) {
    Number a(4);
    a.x.set_double(0, 1.0);
    EXPECT_EQ(a.x.L, 1u);
    EXPECT_EQ(a.x.exp, 0);
    EXPECT_EQ(a.x.T[0], 1u);
    a.x.set_double(0, 0.5);
    // One half has no whole-number part, so it is stored as 2^63 in the word at position -1.
    EXPECT_EQ(a.x.exp, -1);
    EXPECT_EQ(a.x.T[0], km_u64{1} << 63);
    // The word offset 7 has no effect on a zero.
    a.x.set_double(7, 0.0);
    expect_canonical_zero(a.x);
    a.x.set_double(0, std::numeric_limits<double>::denorm_min());  // 2^-1074 = 2^(-17 * 64 + 14)
    EXPECT_EQ(a.x.exp, -17);
    ASSERT_EQ(a.x.L, 1u);
    EXPECT_EQ(a.x.T[0], km_u64{1} << 14);

    std::int64_t m = 99;
    Number zero({}, 0, 1);
    EXPECT_EQ(zero.x.to_double(m), 0.0);
    // m starts at 99, which shows that the call sets it for zero as well.
    EXPECT_EQ(m, 0);
    // Two words: the top word and the next, each weighed below the top.
    Number two({km_u64{1} << 63, 3}, 5, 0);
    // The result is a fraction below the top at word 5 + 2 = 7. The upper word gives 3 * 2^-64,
    // the lower one 2^63 * 2^-128 = 2^-65, and sign 0 makes it negative.
    EXPECT_EQ(two.x.to_double(m), -(3 * 0x1p-64 + 0x1p-65));
    EXPECT_EQ(m, 7);
}

TEST(BigFloatDoubles, LongNumbersRoundCloseToTheirValue) {
    std::mt19937_64 random(2106);
    mpfr_t exact;
    mpfr_init2(exact, 4096);
    for (int trial = 0; trial < 200; ++trial) {
        Number a(random_words(random, random() % 10 + 1), static_cast<std::int64_t>(random() % 9) - 4,
                 static_cast<std::int32_t>(random() % 2));
        std::int64_t m = 0;
        const double d = a.x.to_double(m);
        to_mpfr(exact, a.x);
        // Brings the exact value to the scale of the returned double by taking out the m words
        // that were reported separately.
        mpfr_mul_2si(exact, exact, -64 * m, MPFR_RNDN);
        const double reference = mpfr_get_d(exact, MPFR_RNDN);
        // The conversion need not round to nearest. A relative error of 2^-51 is accepted, which
        // is two to four units in the last place.
        EXPECT_LE(std::fabs(d - reference), std::fabs(reference) * 0x1p-51) << trial;
    }
    mpfr_clear(exact);
}

TEST(BigFloatWindows, WordAtAndReadWordsZeroFillOutside) {
    Number a({10, 11, 12}, 4, 1);
    // Positions count from the exponent: the three words sit at 4, 5 and 6, and a read on either
    // side gives zero.
    EXPECT_EQ(a.x.word_at(3), 0u);
    EXPECT_EQ(a.x.word_at(4), 10u);
    EXPECT_EQ(a.x.word_at(6), 12u);
    EXPECT_EQ(a.x.word_at(7), 0u);
    std::vector<km_u64> words(7, 99);
    // Arguments are the first position and the count. Positions 2 to 8 take in two empty words
    // below the number and two above it.
    a.x.read_words(words.data(), 2, 7);
    EXPECT_EQ(words, (std::vector<km_u64>{0, 0, 10, 11, 12, 0, 0}));
    a.x.read_words(words.data(), 8, 2);
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[1], 0u);
    a.x.read_words(words.data(), 5, 1);
    EXPECT_EQ(words[0], 11u);
}

TEST(BigFloatWindows, TruncationsAndNormalisation) {
    Number a({1, 2, 3, 4, 5}, 10, 0);
    Number b;
    // p = 1 keeps the top p + 2 = 3 words. The two dropped words raise the exponent from 10 to 12.
    b.x.set_truncated(a.x, 1);
    EXPECT_EQ(std::vector<km_u64>(b.x.T, b.x.T + b.x.L), (std::vector<km_u64>{3, 4, 5}));
    EXPECT_EQ(b.x.exp, 12);
    EXPECT_EQ(b.x.sign, 0);
    // In place, from higher up in the same buffer.
    b.x.T += 1;
    // Together with the moved pointer this leaves {4, 5} at position 13, one word above the base.
    // The copy must bring the words down to the base although source and target overlap.
    b.x.L = 2;
    b.x.exp = 13;
    b.x.set_truncated(b.x, 5);
    EXPECT_EQ(b.x.T, b.x.B);
    EXPECT_EQ(std::vector<km_u64>(b.x.T, b.x.T + b.x.L), (std::vector<km_u64>{4, 5}));

    a.x.truncate(0);
    EXPECT_EQ(a.x.L, 2u);
    EXPECT_EQ(a.x.exp, 13);
    EXPECT_EQ(a.x.T[0], 4u);

    Number c({1, 0, 7, 0, 9}, 0, 1);
    // Drops the word at position 4 and leaves {1, 0, 7, 0}. Its top word is zero, so normalising
    // shortens it to three words.
    c.x.truncate_above(4);
    EXPECT_EQ(c.x.L, 3u);  // the zero word below the cut goes as well
    // A cut above the top of the number changes nothing, while the cut at 0 below removes every
    // word.
    c.x.truncate_above(10);
    EXPECT_EQ(c.x.L, 3u);
    c.x.truncate_above(0);
    expect_canonical_zero(c.x);

    Number d({5, 0, 0}, 3, 0);
    d.x.normalize();
    EXPECT_EQ(d.x.L, 1u);
    Number e({0, 0}, 3, 0);
    e.x.normalize();
    expect_canonical_zero(e.x);

    // An odd run of low zeros loses all but one, keeping the even alignment.
    Number f({0, 0, 0, 8}, 0, 1);
    // Three low zeros lose two, so {0, 8} stays at exponent 2. The two low zeros of g go
    // completely, which also ends at exponent 2.
    f.x.strip_low_zeros();
    EXPECT_EQ(f.x.L, 2u);
    EXPECT_EQ(f.x.exp, 2);
    Number g({0, 0, 8}, 0, 1);
    g.x.strip_low_zeros();
    EXPECT_EQ(g.x.L, 1u);
    EXPECT_EQ(g.x.exp, 2);
}

TEST(BigFloatWindows, SubtractionWindowIsTheDifferenceModuloThePowerAtItsEnd) {
    std::mt19937_64 random(2107);
    for (int trial = 0; trial < 500; ++trial) {
        Number a(random_words(random, random() % 12 + 1), static_cast<std::int64_t>(random() % 7) - 3, 1);
        Number b(random_words(random, random() % 12 + 1), static_cast<std::int64_t>(random() % 7) - 3, 1);
        const std::int64_t end = static_cast<std::int64_t>(random() % 16) - 2;
        const km_pL n = random() % 8;
        // The window holds n + 1 words, and the buffer is given exactly that many.
        Number result(n + 1);
        result.x.set_sub_window(a.x, b.x, end, n);
        // The window runs from e up to but not including end. The lowest possible value is -2 - 7
        // - 1 = -10, so with the base of -10 the shifts below do not become negative.
        const std::int64_t e = end - static_cast<std::int64_t>(n) - 1;
        Z x, y, expected;
        scaled_value(x.v, a.x, -10);
        scaled_value(y.v, b.x, -10);
        mpz_fdiv_q_2exp(x.v, x.v, static_cast<mp_bitcnt_t>(64 * (e + 10)));
        mpz_fdiv_q_2exp(y.v, y.v, static_cast<mp_bitcnt_t>(64 * (e + 10)));
        mpz_sub(expected.v, x.v, y.v);
        // The floored remainder is non-negative even when y exceeds x: with n = 0 a difference of
        // -1 becomes 2^64 - 1, as wrapping words would give.
        mpz_fdiv_r_2exp(expected.v, expected.v, static_cast<mp_bitcnt_t>(64 * (n + 1)));
        Z got;
        if (result.x.L == 0) {
            EXPECT_EQ(mpz_sgn(expected.v), 0) << trial;
            expect_canonical_zero(result.x);
            continue;
        }
        scaled_value(got.v, result.x, e);
        EXPECT_EQ(mpz_cmp(got.v, expected.v), 0) << trial;
        EXPECT_NE(result.x.T[result.x.L - 1], 0u);
    }
}

// Sums, differences, products by a word and truncated copies long enough to
// run in pieces on several threads (beyond 2^17 words, pieces of 2^13): the
// carries and borrows of every piece must reach the next, as on one thread.
// Each case is checked against GMP on one thread, and every other thread
// count must leave the very same number.
TEST(BigFloatSharedPasses, ThreadsGiveTheWordsOfOneThreadAndOfGmp) {
    // 16 + 3 = 19 full pieces of 2^13 words and a rest of 7, so the length is not a multiple of
    // the piece size.
    const km_pL n = (km_pL{1} << 17) + 3 * (km_pL{1} << 13) + 7;
    const km_pL room = n + 16;
    const auto below = -static_cast<std::int64_t>(n);
    std::mt19937_64 random(2111);
    const std::vector<km_u64> ones(n, ~km_u64{0});
    std::vector<km_u64> power(n + 1, 0);
    power[n] = 1;
    const std::vector<km_u64> mixed_a = random_words(random, n);
    const std::vector<km_u64> mixed_b = random_words(random, n - 3);

    // The words at the exponent into the number's own buffer.
    const auto load = [](Number& r, const std::vector<km_u64>& words, std::int64_t exp) {
        std::copy(words.begin(), words.end(), r.buffer.begin());
        r.x.T = r.x.B;
        r.x.L = words.size();
        r.x.exp = exp;
        r.x.sign = 1;
    };
    // The words at the exponent times 2^(-64 base), a whole number.
    const auto value_of = [](mpz_t out, const std::vector<km_u64>& words, std::int64_t exp, std::int64_t base) {
        from_words(out, words.data(), words.size());
        mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(64 * (exp - base)));
    };
    struct SharedCase {
        // Each case pairs an operation, run with a chosen thread count, with its expected GMP
        // value. The lambdas capture the vectors above by reference, so the cases must not outlive
        // this test.
        const char* name;
        // The position of the lowest word GMP's value counts.
        std::int64_t base;
        // Runs the operation on `threads` threads, leaving the number in result.
        std::function<void(Number& result, km_u64 threads)> run;
        std::function<void(mpz_t out, std::int64_t base)> expected;
    };
    const SharedCase cases[] = {
        {"carry_through_every_piece", 0,
         [&](Number& r, km_u64 t) {
             Number a(ones, 0, 1, room), b({1}, 0, 1);
             // p is larger than the operands need, so no word is cut off and the exact sum is the
             // expected value.
             r.x.set_add(a.x, b.x, n + 2, t);
         },
         [&](mpz_t out, std::int64_t base) { value_of(out, power, 0, base); }},
        {"borrow_through_every_piece", 0,
         [&](Number& r, km_u64 t) {
             Number a(power, 0, 1, room), b({1}, 0, 1);
             r.x.set_sub(a.x, b.x, n + 2, t);
         },
         [&](mpz_t out, std::int64_t base) { value_of(out, ones, 0, base); }},
        {"mixed_sum_at_another_exponent", -7,
         [&](Number& r, km_u64 t) {
             // The lowest words lie five positions apart, so each word of one operand is added to
             // a word from a different index of the other.
             Number a(mixed_a, -2, 1, room), b(mixed_b, -7, 1, room);
             r.x.set_add(a.x, b.x, n + 8, t);
         },
         [&](mpz_t out, std::int64_t base) {
             Z b;
             value_of(out, mixed_a, -2, base);
             value_of(b.v, mixed_b, -7, base);
             mpz_add(out, out, b.v);
         }},
        {"mixed_difference_of_negative_numbers", -2,
         [&](Number& r, km_u64 t) {
             // Both operands end at position n - 2, so their lengths do not decide the sign of the
             // difference; the words do.
             Number a(mixed_b, 1, 0, room), b(mixed_a, -2, 0, room);
             r.x.set_sub(a.x, b.x, n + 8, t);
         },
         [&](mpz_t out, std::int64_t base) {
             Z a;
             value_of(a.v, mixed_b, 1, base);
             value_of(out, mixed_a, -2, base);
             mpz_sub(out, out, a.v);  // -a - (-b)
         }},
        {"subtraction_window_that_wraps", below,
         [&](Number& r, km_u64 t) {
             // b reaches up to position 0 with a non-zero top word, so it is at least 1 and the
             // difference is not positive. The window covers positions -n to 0, which is n + 1
             // words.
             Number a({1}, 0, 1), b(mixed_a, below + 1, 1, room);
             r.x.set_sub_window(a.x, b.x, 1, n, t);
         },
         [&](mpz_t out, std::int64_t base) {
             // 1 - b modulo 2^64 (the power at the window's end), from position -n.
             Z b, modulus;
             value_of(out, {1}, 0, base);
             value_of(b.v, mixed_a, below + 1, base);
             mpz_sub(out, out, b.v);
             value_of(modulus.v, {1}, 1, base);
             mpz_fdiv_r(out, out, modulus.v);
         }},
        {"word_product_of_all_ones", 3,
         [&](Number& r, km_u64 t) {
             // mul_word works on the number itself, so its operand is loaded into the result.
             // All-ones words times the largest word also produce a new top word.
             load(r, ones, 3);
             r.x.mul_word(~km_u64{0}, t);
         },
         [&](mpz_t out, std::int64_t base) {
             value_of(out, ones, 3, base);
             mpz_mul_ui(out, out, ~km_u64{0});
         }},
        {"word_product_of_mixed_words", 0,
         [&](Number& r, km_u64 t) {
             load(r, mixed_a, 0);
             r.x.mul_word(10'005, t);
         },
         [&](mpz_t out, std::int64_t base) {
             value_of(out, mixed_a, 0, base);
             mpz_mul_ui(out, out, 10'005);
         }},
        {"truncated_copy", 94,
         [&](Number& r, km_u64 t) {
             Number a(mixed_a, -4, 1, room);
             // p + 2 = n - 98 words are kept, which moves the exponent from -4 to 94, the base of
             // this case.
             r.x.set_truncated(a.x, n - 100, t);
         },
         [&](mpz_t out, std::int64_t base) {
             // p + 2 words kept: 98 dropped.
             value_of(out, std::vector<km_u64>(mixed_a.begin() + 98, mixed_a.end()), 94, base);
         }},
        // The result's own words as an operand: the pass stays on one thread.
        {"sum_in_place", 0,
         [&](Number& r, km_u64 t) {
             load(r, mixed_a, 0);
             Number b(ones, 0, 1, room);
             r.x.set_add(r.x, b.x, n + 2, t);
         },
         [&](mpz_t out, std::int64_t base) {
             Z b;
             value_of(out, mixed_a, 0, base);
             value_of(b.v, ones, 0, base);
             mpz_add(out, out, b.v);
         }},
    };
    for (const SharedCase& c : cases) {
        SCOPED_TRACE(c.name);
        Number first(room);
        // The run on one thread is checked against GMP first and then serves as the reference for
        // the other thread counts.
        c.run(first, 1);
        Z expected, got;
        c.expected(expected.v, c.base);
        scaled_value(got.v, first.x, c.base);
        EXPECT_EQ(mpz_cmp(got.v, expected.v), 0);
        expect_inside_buffer(first.x);
        const std::vector<km_u64> first_words(first.x.T, first.x.T + first.x.L);
        for (const km_u64 threads : {2, 3, 8}) {
            SCOPED_TRACE(threads);
            Number shared(room);
            c.run(shared, threads);
            // Exponent, sign and words are compared one by one, so the shared passes must also
            // agree on how the result is normalised, not just on its value.
            EXPECT_EQ(shared.x.exp, first.x.exp);
            EXPECT_EQ(shared.x.sign, first.x.sign);
            EXPECT_TRUE(std::vector<km_u64>(shared.x.T, shared.x.T + shared.x.L) == first_words);
        }
    }
}

TEST(BigFloatHash, MatchesTheResidueOfTheValue) {
    std::mt19937_64 random(2108);
    Z modulus;
    mpz_set_ui(modulus.v, kmb_HSH_modulus);
    for (int trial = 0; trial < 300; ++trial) {
        // Includes numbers without words, whose hash must be 0.
        Number a(random_words(random, random() % 30), static_cast<std::int64_t>(random() % 41) - 20,
                 static_cast<std::int32_t>(random() % 2));
        // value = mantissa * 2^(64 exp): the weight of a negative exponent is
        // the inverse power, which exists modulo the prime.
        Z mantissa, weight, expected;
        from_words(mantissa.v, a.x.T, a.x.L);
        Z two64;
        mpz_ui_pow_ui(two64.v, 2, 64);
        Z exponent;
        mpz_set_si(exponent.v, a.x.exp);
        // With a negative exponent mpz_powm uses the modular inverse of the base, so one call
        // serves both signs of the exponent.
        mpz_powm(weight.v, two64.v, exponent.v, modulus.v);
        mpz_mul(expected.v, mantissa.v, weight.v);
        mpz_mod(expected.v, expected.v, modulus.v);
        // The expected residue is built from the mantissa and the exponent alone, so a number and
        // its negative must hash alike.
        EXPECT_EQ(a.x.hash(), mpz_get_ui(expected.v)) << trial;
        a.x.set_hash();
        EXPECT_EQ(a.x.check_hash(), 0u);
        if (a.x.L > 0) {
            // Changes the mantissa by one after the hash was stored. This shifts the value by a
            // power of 2^64, which is not zero modulo the prime, so the check must notice it.
            a.x.T[0] ^= 1;
            EXPECT_NE(a.x.check_hash(), 0u);
        }
    }
}

TEST(BigFloatViews, SeriesFormsAsPositiveNumbers) {
    std::vector<km_u64> words = {1, 2, 3, 0};
    kob_cdi_Int integer(words.data(), 4);
    integer.L = 3;
    // The view refers to the integer's own words and makes no copy. An integer has no exponent or
    // sign, so these become 0 and 1.
    const kob_cdi_GFP from_integer(integer);
    EXPECT_EQ(from_integer.T, words.data());
    EXPECT_EQ(from_integer.B, words.data());
    EXPECT_EQ(from_integer.exp, 0);
    EXPECT_EQ(from_integer.L, 3u);
    EXPECT_EQ(from_integer.AL, 4u);
    EXPECT_EQ(from_integer.sign, 1);

    kob_cdi_EFPh exact(words.data(), 4);
    // Starts the words one above the base, so the view has to keep T and B apart.
    exact.T = words.data() + 1;
    exact.exp = -2;
    exact.L = 2;
    const kob_cdi_GFP from_exact(exact);
    EXPECT_EQ(from_exact.T, words.data() + 1);
    EXPECT_EQ(from_exact.B, words.data());
    EXPECT_EQ(from_exact.exp, -2);
    EXPECT_EQ(from_exact.L, 2u);
    EXPECT_EQ(from_exact.sign, 1);
}

TEST(BigFloatPrint, ShowsAllOfFourWordsButOnlyTheTopFiveOfMore) {
    // The printed mag is the exponent plus the length, -1 + 4 = 3. Words are listed from the
    // lowest up.
    Number four({1, 2, 3, 4}, -1, 0, 8);
    testing::internal::CaptureStdout();
    four.x.print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "sign = 0\nmag =  3\nexp =  -1\nL =    4\nAL =   8\n{1,2,3,4}\n\n");
    // Six words exceed the limit, so the lowest one, 1, is left out of the list while L still
    // shows 6.
    Number six({1, 2, 3, 4, 5, 6}, 0, 1, 8);
    testing::internal::CaptureStdout();
    six.x.print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "sign = 1\nmag =  6\nexp =  0\nL =    6\nAL =   8\n{2,3,4,5,6}\n\n");
    Number zero({}, 0, 1, 8);
    testing::internal::CaptureStdout();
    zero.x.print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "sign = 1\nmag =  0\nexp =  0\nL =    0\nAL =   8\n{}\n\n");
}

// Capacity failures stop the program (status 1). Standard input is empty, so
// the pause before the stop ends at once; the report is not looked at here.
class BigFloatCapacityDeathTest : public ::testing::Test {
protected:
    // In this style the child process runs the test binary again from the start, so it does not
    // inherit the state of threads already running in the parent.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The redirections are part of the statement and so take effect in the child process; the parent
// keeps its own streams. The empty pattern accepts whatever the child writes to standard error.
#define EXPECT_STOPS(statement)                     \
    EXPECT_EXIT(                                    \
        {                                           \
            std::freopen("/dev/null", "r", stdin);  \
            std::freopen("/dev/null", "w", stdout); \
            statement;                              \
        },                                          \
        ::testing::ExitedWithCode(1), "")

TEST_F(BigFloatCapacityDeathTest, OperationsThatDoNotFitStop) {
    Number ones(std::vector<km_u64>(4, ~km_u64{0}), 0, 1);
    Number one({1}, 0, 1);
    Number zero({}, 0, 1);
    Number four_words(4);
    EXPECT_STOPS(four_words.x.uadd(ones.x, one.x, 10));  // 4 words and no room for the carry word
    // Four words are free and the operand has one, so this stop comes from subtracting from zero
    // and not from a lack of room.
    EXPECT_STOPS(four_words.x.usub(zero.x, one.x, 10));
    Number full(std::vector<km_u64>(4, 3), 0, 1, 4);
    // 3 * 3 = 9 gives no carry, so the product itself would fit. The stop is expected all the
    // same, because room for a carry word is required beforehand.
    EXPECT_STOPS(full.x.mul_word(3));
    EXPECT_STOPS(four_words.x.set_mul_word(full.x, 3));
    Number three_words(3);
    // p = 10 permits 12 words, so all four words of the source would be kept, one more than is
    // allocated.
    EXPECT_STOPS(three_words.x.set_truncated(full.x, 10));
    // A window with n = 3 needs n + 1 = 4 words, one more than the buffer has.
    EXPECT_STOPS(three_words.x.set_sub_window(ones.x, one.x, 4, 3));
}

}  // namespace
