/*
 * Checks fixed-width integers and word-exponent numbers built on 64-bit words against GMP. The
 * usual path builds operands from a fixed-seed generator, copies them into GMP values, runs the
 * operation under test, and compares the result as an exact integer. Most results must also
 * satisfy check_hash(), so an operation has to deliver the right hash along with the right words.
 * Broken preconditions are tested in child processes that must exit with status 1. The fixtures
 * own the buffers that the numbers point into, so a fixture has to outlive any view or transform
 * taken from it.
 */
#include "kalvex/bignum/series_numbers.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/runtime/base/hash.h"

namespace series_numbers_test {

namespace {

// Owns one GMP integer for the length of a scope. Copying is deleted because two copies would
// share the same limbs and both destructors would free them. A fresh value is zero, and a test may
// overwrite the same object for several results in turn.
struct Z {
    Z() { mpz_init(v); }
    ~Z() { mpz_clear(v); }
    Z(const Z&) = delete;
    Z& operator=(const Z&) = delete;
    mpz_t v;
};

// The order argument -1 means least significant word first, matching the layout of T, and the
// endian argument 0 means the machine's own byte order within a word. No words give zero.
void from_words(mpz_t out, const km_u64* words, km_u64 n) { mpz_import(out, n, -1, sizeof(km_u64), 0, 0, words); }

// The value times 2^(-64 base).
void scaled_value(mpz_t out, const kob_cdi_EFPh& x, std::int64_t base) {
    // base must not exceed x.exp: the difference becomes an unsigned bit count, so a negative one
    // would turn into an enormous shift. With exp -3 and base -5 the words move up by 128 bits.
    // Two values compare correctly only when both were scaled with the same base.
    from_words(out, x.T, x.L);
    mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(64 * (x.exp - base)));
}

// The value modulo 2^61 - 1 with the word weights of the exponent, by GMP.
km_u64 residue(const km_u64* words, km_u64 n, std::int64_t exp) {
    Z value, modulus, two64, exponent, weight;
    from_words(value.v, words, n);
    mpz_set_ui(modulus.v, kmb_HSH_modulus);
    mpz_ui_pow_ui(two64.v, 2, 64);
    mpz_set_si(exponent.v, exp);
    // A negative exponent makes mpz_powm use the modular inverse, which exists because the modulus
    // is an odd prime. As 2^64 is 8 modulo 2^61 - 1, exponent 1 gives weight 8 and exponent -1
    // gives 2^58, since 8 times 2^58 is 2^61, which is 1.
    mpz_powm(weight.v, two64.v, exponent.v, modulus.v);
    mpz_mul(value.v, value.v, weight.v);
    mpz_mod(value.v, value.v, modulus.v);
    return mpz_get_ui(value.v);
}

// About a third of the words are all ones, so that long carry and borrow chains turn up often. A
// zero top word is replaced by 1, which keeps the length exact: tests rely on the highest word
// being nonzero. With n = 0 the result is empty.
std::vector<km_u64> random_words(std::mt19937_64& random, km_pL n) {
    std::vector<km_u64> words(n);
    for (auto& w : words) w = random() % 3 == 0 ? ~km_u64{0} : random();
    if (n > 0 && words.back() == 0) words.back() = 1;
    return words;
}

// An integer in its own buffer, with its hash set.
struct Integer {
    // The words must fit in allocated. The rest of the buffer keeps a nonzero fill, so an
    // operation that takes words above L for zeros gives a wrong result. The hash is set last
    // because it covers the L words just stored.
    explicit Integer(const std::vector<km_u64>& words, km_pL allocated = 200)
        : buffer(allocated, 0xABABABABABABABABull), x(buffer.data(), allocated) {
        std::copy(words.begin(), words.end(), buffer.begin());
        x.L = words.size();
        x.set_hash();
    }
    // Must stay declared before x: members are initialised in declaration order, and x is built
    // from this buffer's address.
    std::vector<km_u64> buffer;
    kob_cdi_Int x;
};

// A number with a word exponent in its own buffer, standing for the words times 2^(64 exp). A
// nonzero offset places the number above the start of the buffer, so T and B differ; offset plus
// the word count must fit in allocated. The hash comes last because it depends on T, L and exp. As
// in Integer, the buffer must be declared before x.
struct Exact {
    Exact(const std::vector<km_u64>& words, std::int64_t exp, km_pL allocated = 200, km_pL offset = 0)
        : buffer(allocated, 0xCDCDCDCDCDCDCDCDull), x(buffer.data(), allocated) {
        std::copy(words.begin(), words.end(), buffer.begin() + offset);
        x.T = x.B + offset;
        x.L = words.size();
        x.exp = exp;
        x.set_hash();
    }
    std::vector<km_u64> buffer;
    kob_cdi_EFPh x;
};

class SeriesNumbersDeathTest : public ::testing::Test {
protected:
    // In this style googletest starts the test program afresh for each death test and runs the
    // test again up to the statement, instead of only forking. The code before the statement must
    // therefore behave the same on every run.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Stops end with status 1; standard input is empty so the pause ends at once.
#define EXPECT_STOPS(statement)                     \
    EXPECT_EXIT(                                    \
        {                                           \
            std::freopen("/dev/null", "r", stdin);  \
            std::freopen("/dev/null", "w", stdout); \
            statement;                              \
        },                                          \
        ::testing::ExitedWithCode(1), "")

TEST(SeriesInt, SumsDifferencesAndProductsMatchGmpAndCarryTheirHashes) {
    std::mt19937_64 random(2109);
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        const km_pL n = random() % 20 + 1;
        // b never has more words than a, but with equal lengths it can still be the larger value.
        // This is why the subtraction below is guarded by a comparison.
        const km_pL m = random() % n + 1;
        Integer a(random_words(random, n));
        Integer b(random_words(random, m));
        Z av, bv, expected, got;
        from_words(av.v, a.x.T, a.x.L);
        from_words(bv.v, b.x.T, b.x.L);

        // add and sub work in place, so each gets a fresh copy of a and leaves a intact for the
        // later steps.
        Integer sum(std::vector<km_u64>(a.x.T, a.x.T + a.x.L));
        sum.x.add(b.x);
        mpz_add(expected.v, av.v, bv.v);
        from_words(got.v, sum.x.T, sum.x.L);
        EXPECT_EQ(mpz_cmp(got.v, expected.v), 0);
        EXPECT_NE(sum.x.T[sum.x.L - 1], 0u);
        EXPECT_EQ(sum.x.check_hash(), 0u);

        // The comparison is strict because sub stops on a zero or negative difference, as the
        // precondition test shows.
        if (mpz_cmp(av.v, bv.v) > 0) {
            Integer difference(std::vector<km_u64>(a.x.T, a.x.T + a.x.L));
            difference.x.sub(b.x);
            mpz_sub(expected.v, av.v, bv.v);
            from_words(got.v, difference.x.T, difference.x.L);
            EXPECT_EQ(mpz_cmp(got.v, expected.v), 0);
            // Cancelled high words must be dropped from L: {5, 6} minus {4, 6} has to end with
            // length 1.
            EXPECT_NE(difference.x.T[difference.x.L - 1], 0u);
            EXPECT_EQ(difference.x.check_hash(), 0u);
        }

        Integer product({});
        product.x.set_mul(a.x, b.x);
        mpz_mul(expected.v, av.v, bv.v);
        from_words(got.v, product.x.T, product.x.L);
        EXPECT_EQ(mpz_cmp(got.v, expected.v), 0);
        EXPECT_EQ(product.x.check_hash(), 0u);

        Integer square({});
        square.x.set_sqr(a.x);
        mpz_mul(expected.v, av.v, av.v);
        from_words(got.v, square.x.T, square.x.L);
        EXPECT_EQ(mpz_cmp(got.v, expected.v), 0);
        EXPECT_EQ(square.x.check_hash(), 0u);
    }
}

TEST(SeriesInt, WordsAndTheLastFreeWord) {
    std::vector<km_u64> buffer(3);
    kob_cdi_Int x(buffer.data(), buffer.data() + 3);
    x.set_word(0);
    // Zero is stored as one zero word, not as an empty number.
    EXPECT_EQ(x.L, 1u);
    EXPECT_EQ(x.hash, 0u);
    x.set_word(~km_u64{0});
    // 2^64 - 1 equals 8 (2^61 - 1) + 7, so the all-ones word leaves 7.
    EXPECT_EQ(x.hash, 7u);

    // L = AL - 1: the carry word fits.
    Integer ones(std::vector<km_u64>(2, ~km_u64{0}), 3);
    Integer one({1});
    ones.x.add(one.x);
    EXPECT_EQ(ones.x.L, 3u);
    EXPECT_EQ(ones.x.T[2], 1u);
    EXPECT_EQ(ones.x.check_hash(), 0u);
}

// Each statement runs in a child process, so the operands here are unchanged afterwards and can
// serve the next check.
TEST_F(SeriesNumbersDeathTest, IntegerPreconditionsStop) {
    Integer a({5, 6});
    Integer same({5, 6});
    EXPECT_STOPS(a.x.sub(same.x));  // zero is not a value of this form
    Integer small({4});
    Integer large({1, 2});
    EXPECT_STOPS(small.x.sub(large.x));
    Integer full({1, 2}, 2);  // L = AL: no word for the carry
    EXPECT_STOPS(full.x.add(small.x));
    // The difference itself would fit, since {1, 2} is larger than {4}, yet sub also refuses a
    // number that fills its whole buffer.
    EXPECT_STOPS(full.x.sub(small.x));
    Integer tiny({1}, 3);
    // Two operands of two words need four product words, and only three are allocated.
    EXPECT_STOPS(tiny.x.set_mul(a.x, large.x));
    EXPECT_STOPS(tiny.x.check_length(4, "kob_cdi_Int::test()"));
}

TEST(SeriesEFPh, HashWeighsTheExponent) {
    std::mt19937_64 random(2110);
    // Both signs matter: negative exponents weigh the words by an inverse power, and exponent 0
    // leaves the plain residue of the words.
    for (std::int64_t exp : {-30, -1, 0, 1, 17}) {
        Exact a(random_words(random, 7), exp);
        EXPECT_EQ(a.x.hash(), residue(a.x.T, a.x.L, exp)) << exp;
        EXPECT_EQ(a.x.check_hash(), 0u);
    }
    std::vector<km_u64> buffer(4);
    kob_cdi_EFPh w(buffer.data(), 4);
    w.set_word(12345);
    EXPECT_EQ(w.stored_hash, 12345u);
    EXPECT_EQ(w.exp, 0);
}

TEST(SeriesEFPh, ViewOfAnIntegerAndCopy) {
    Integer integer({9, 8, 7});
    // The view copies no words; it points at the integer's own, so it is valid only while that
    // buffer lives. The hash carries over unchanged because exponent 0 has weight 1.
    const kob_cdi_EFPh view(integer.x);
    EXPECT_EQ(view.T, integer.x.T);
    EXPECT_EQ(view.B, integer.x.T);
    EXPECT_EQ(view.exp, 0);
    EXPECT_EQ(view.L, 3u);
    EXPECT_EQ(view.AL, integer.x.AL);
    EXPECT_EQ(view.stored_hash, integer.x.hash);

    Exact source({1, 2, 3}, -4, 10, 5);
    Exact copy({}, 0, 10);
    copy.x.set(source.x);
    // The source starts five words into its buffer, while the copy starts at the beginning of its
    // own: set copies the words and not the placement.
    EXPECT_EQ(copy.x.T, copy.x.B);
    EXPECT_EQ(std::vector<km_u64>(copy.x.T, copy.x.T + 3), (std::vector<km_u64>{1, 2, 3}));
    EXPECT_EQ(copy.x.exp, -4);
    EXPECT_EQ(copy.x.stored_hash, source.x.stored_hash);
}

TEST(SeriesEFPh, ShiftsByBits) {
    Exact a({5, ~km_u64{0} >> 1}, 3);
    const km_u64 before = a.x.stored_hash;
    // A shift by whole words only moves the exponent, here from 3 to 2, and leaves the words
    // alone.
    a.x.shift_bits(-64);
    EXPECT_EQ(a.x.exp, 2);
    EXPECT_EQ(a.x.L, 2u);
    // The stored hash stays as it was although the exponent, and with it the weight, has changed.
    // Callers have to run set_hash after a shift before they rely on the hash.
    EXPECT_EQ(a.x.stored_hash, before);

    Exact top({1, km_u64{1} << 63}, 0);
    top.x.shift_bits(1);
    EXPECT_EQ(top.x.L, 3u);
    // Doubling turns the low word 1 into 2 and pushes bit 63 of the high word out into a new third
    // word.
    EXPECT_EQ(std::vector<km_u64>(top.x.T, top.x.T + 3), (std::vector<km_u64>{2, 0, 1}));
    EXPECT_NE(top.x.check_hash(), 0u);  // stale until set_hash
    top.x.set_hash();
    EXPECT_EQ(top.x.check_hash(), 0u);

    std::mt19937_64 random(2111);
    // The counts lie on both sides of one and two whole words, in both directions, where the split
    // into word and bit shifts is easiest to get wrong.
    for (std::int64_t bits : {-130, -65, -63, -1, 1, 63, 64, 65, 200}) {
        Exact b(random_words(random, 4), 1);
        Z before_value, after_value;
        scaled_value(before_value.v, b.x, -10);
        b.x.shift_bits(bits);
        scaled_value(after_value.v, b.x, -10);
        // Both sides gain 1000 zero low bits, so the right shift of the expected value by up to
        // 130 bits drops nothing. Any bit that shift_bits itself lost would show as a difference.
        mpz_mul_2exp(before_value.v, before_value.v, 1000);
        mpz_mul_2exp(after_value.v, after_value.v, 1000);
        if (bits >= 0) {
            mpz_mul_2exp(before_value.v, before_value.v, static_cast<mp_bitcnt_t>(bits));
        } else {
            mpz_tdiv_q_2exp(before_value.v, before_value.v, static_cast<mp_bitcnt_t>(-bits));
        }
        EXPECT_EQ(mpz_cmp(before_value.v, after_value.v), 0) << bits;
    }

    // A number that ends at the end of its buffer still gets its carry word.
    Exact tight({km_u64{1} << 63}, 0, 3, 2);
    tight.x.shift_bits(1);
    EXPECT_EQ(tight.x.L, 2u);
    EXPECT_LE(tight.x.T + tight.x.L, tight.x.B + tight.x.AL);
    EXPECT_EQ(tight.x.T[1], 1u);
}

TEST(SeriesEFPh, InPlaceSumsAndDifferencesInsideTheNumber) {
    std::mt19937_64 random(2112);
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        const km_pL n = random() % 15 + 2;
        const km_pL m = random() % (n - 1) + 1;
        const std::int64_t exp = static_cast<std::int64_t>(random() % 9) - 4;
        // Keeps b within the words of a: with n = 5 and m = 2 the offset is 0 to 3, and at 3 the
        // two top words line up. There b can exceed a, so the difference below needs its guard.
        const std::int64_t offset = static_cast<std::int64_t>(random() % (n - m + 1));
        Exact a(random_words(random, n), exp);
        Exact b(random_words(random, m), exp + offset);
        Z av, bv, expected, got;
        scaled_value(av.v, a.x, exp);
        scaled_value(bv.v, b.x, exp);

        Exact sum(std::vector<km_u64>(a.x.T, a.x.T + n), exp);
        sum.x.add_int(b.x);
        mpz_add(expected.v, av.v, bv.v);
        scaled_value(got.v, sum.x, exp);
        EXPECT_EQ(mpz_cmp(got.v, expected.v), 0);
        EXPECT_EQ(sum.x.check_hash(), 0u);

        if (mpz_cmp(av.v, bv.v) > 0) {
            Exact difference(std::vector<km_u64>(a.x.T, a.x.T + n), exp);
            difference.x.sub_int(b.x);
            mpz_sub(expected.v, av.v, bv.v);
            scaled_value(got.v, difference.x, exp);
            EXPECT_EQ(mpz_cmp(got.v, expected.v), 0);
            EXPECT_NE(difference.x.T[difference.x.L - 1], 0u);
            EXPECT_EQ(difference.x.check_hash(), 0u);
        }
    }
}

// Exponents from -10 to 10 and lengths from 1 to 12 give overlapping, nested, touching and widely
// separated operands, in either order. The scaling base -30 lies below every exponent used, as
// scaled_value needs.
TEST(SeriesEFPh, ExactSumsInEveryPlacement) {
    std::mt19937_64 random(2113);
    for (int trial = 0; trial < 1000; ++trial) {
        SCOPED_TRACE(trial);
        Exact a(random_words(random, random() % 12 + 1), static_cast<std::int64_t>(random() % 21) - 10);
        Exact b(random_words(random, random() % 12 + 1), static_cast<std::int64_t>(random() % 21) - 10);
        Exact sum({}, 0);
        sum.x.set_add(a.x, b.x);
        Z av, bv, expected, got;
        scaled_value(av.v, a.x, -30);
        scaled_value(bv.v, b.x, -30);
        mpz_add(expected.v, av.v, bv.v);
        scaled_value(got.v, sum.x, -30);
        EXPECT_EQ(mpz_cmp(got.v, expected.v), 0);
        // The sum takes the lower exponent and keeps any zero low words, so callers can predict
        // its exponent without looking at the words.
        EXPECT_EQ(sum.x.exp, std::min(a.x.exp, b.x.exp));
        EXPECT_EQ(sum.x.check_hash(), 0u);
        EXPECT_EQ(sum.x.T, sum.x.B);
    }
}

TEST(SeriesEFPh, DisjointSumIsTheConcatenationAndACarryGrowsTheLength) {
    Exact high({7, 8}, 5);
    Exact low({1, 2}, 0);
    Exact sum({}, 0);
    sum.x.set_add(high.x, low.x);
    EXPECT_EQ(sum.x.exp, 0);
    // The low operand fills places 0 and 1 and the high one places 5 and 6. The buffer starts out
    // nonzero, so the three zeros between them must be written by set_add.
    EXPECT_EQ(std::vector<km_u64>(sum.x.T, sum.x.T + sum.x.L), (std::vector<km_u64>{1, 2, 0, 0, 0, 7, 8}));

    Exact ones(std::vector<km_u64>(4, ~km_u64{0}), 0);
    Exact one({1}, 0);
    // The longer operand comes second here, and sum still holds the previous result, so its old
    // length and exponent must be replaced. The carry runs through four all-ones words into a
    // fifth.
    sum.x.set_add(one.x, ones.x);
    EXPECT_EQ(std::vector<km_u64>(sum.x.T, sum.x.T + sum.x.L), (std::vector<km_u64>{0, 0, 0, 0, 1}));
}

TEST(SeriesEFPh, ProductsThroughTheTableAndTheBypass) {
    std::mt19937_64 random(2114);
    // Operand lengths on both sides of the bypass (squares below 10 words,
    // products below 20) and up to the basecase row of the table.
    const std::pair<km_pL, km_pL> shapes[] = {{1, 1}, {9, 9}, {10, 10}, {9, 10}, {10, 9}, {19, 1}, {27, 27}, {3, 24}};
    for (auto [xn, yn] : shapes) {
        SCOPED_TRACE(std::to_string(xn) + "x" + std::to_string(yn));
        Exact a(random_words(random, xn), -3);
        Exact b(random_words(random, yn), 5);
        std::vector<unsigned char> work(km_MULv3::memory_c64(xn + yn, 1) + 64);
        // Values compared as multiples of 2^(-64 * 10).
        Z av, bv, expected, got;
        // Each operand is scaled from -5, so their product is scaled from -10, the base used for
        // the results below.
        scaled_value(av.v, a.x, -5);
        scaled_value(bv.v, b.x, -5);

        Exact product({}, 0);
        product.x.set_mul(nullptr, work.data(), a.x, b.x, 1);
        mpz_mul(expected.v, av.v, bv.v);
        scaled_value(got.v, product.x, -10);
        EXPECT_EQ(mpz_cmp(got.v, expected.v), 0);
        // Exponents add under multiplication: -3 + 5 is 2, and the square of a has twice -3.
        EXPECT_EQ(product.x.exp, 2);
        EXPECT_EQ(product.x.check_hash(), 0u);

        std::vector<unsigned char> square_work(km_MULv3::memory_c64(2 * xn, 1) + 64);
        Exact square({}, 0);
        square.x.set_sqr(nullptr, square_work.data(), a.x, 1);
        Z square_expected;
        mpz_mul(square_expected.v, av.v, av.v);
        scaled_value(got.v, square.x, -10);
        EXPECT_EQ(mpz_cmp(got.v, square_expected.v), 0);
        EXPECT_EQ(square.x.exp, -6);
        EXPECT_EQ(square.x.check_hash(), 0u);

        // Lowered exponent: zero words below the product.
        Exact extended({}, 0);
        extended.x.set_mul_ext(nullptr, work.data(), a.x, b.x, -1, 1);
        EXPECT_EQ(extended.x.exp, -1);
        // Lowering the exponent from 2 to -1 takes three zero words. The value stays the same, so
        // it is compared with the same expected product.
        EXPECT_EQ(std::count(extended.x.T, extended.x.T + 3, km_u64{0}), 3);
        scaled_value(got.v, extended.x, -10);
        EXPECT_EQ(mpz_cmp(got.v, expected.v), 0);
        EXPECT_EQ(extended.x.check_hash(), 0u);
        // An exponent above the product's adds nothing.
        extended.x.set_mul_ext(nullptr, work.data(), a.x, b.x, 10, 1);
        EXPECT_EQ(extended.x.exp, 2);
        EXPECT_EQ(extended.x.L, product.x.L);
    }
}

// Transforms of the basecase row: a copy of the operand.
struct Transformed {
    // product_length is the length of the whole product, not of the operand, because the cyclic
    // transform must have room for all of it. The transform keeps the operand's exponent, length
    // and hash beside the data, since the inverse step receives only transforms and has to derive
    // the product's exponent and hash from them.
    Transformed(const kob_cdi_EFPh& x, km_pL product_length) {
        km_MULv3::make_tp_c64(holder, product_length, 1, nullptr);
        data.resize(holder.params->transform_bytes / 8 + 2);
        holder.params->forward_c64(data.data(), x.T, x.L, nullptr);
        // t points into data and at the holder's parameters, so it is usable only while this
        // object lives and data is not resized.
        t = {data.data(), holder.params, x.exp, x.L, x.stored_hash};
    }
    km_MULv3::ParameterHolder holder;
    std::vector<km_u64> data;
    kob_cdi_EFPh::Transform t;
};

TEST(SeriesEFPh, InverseStepsOfReusableTransforms) {
    std::mt19937_64 random(2115);
    Exact a(random_words(random, 12), -2);
    Exact b(random_words(random, 9), 4);
    // Operands of 12 and 9 words give a product of 21, so both transforms are made for that length
    // and can be multiplied together.
    Transformed ta(a.x, 21);
    Transformed tb(b.x, 21);
    std::vector<unsigned char> scratch(ta.holder.params->scratch_bytes + 64);
    Z av, bv, expected, got;
    scaled_value(av.v, a.x, -2);
    scaled_value(bv.v, b.x, 4);

    Exact product({}, 0);
    product.x.set_inverse_fmul(scratch.data(), ta.t, tb.t);
    mpz_mul(expected.v, av.v, bv.v);
    scaled_value(got.v, product.x, 2);
    EXPECT_EQ(mpz_cmp(got.v, expected.v), 0);
    EXPECT_EQ(product.x.exp, 2);
    EXPECT_EQ(product.x.check_hash(), 0u);

    Exact extended({}, 0);
    extended.x.set_inverse_fmul_ext(scratch.data(), ta.t, tb.t, 0);
    EXPECT_EQ(extended.x.exp, 0);
    scaled_value(got.v, extended.x, 0);
    // The product's own exponent is 2 and the requested one is 0, so the integer seen from base 0
    // is larger by two words, or 128 bits.
    mpz_mul_2exp(expected.v, expected.v, 128);
    EXPECT_EQ(mpz_cmp(got.v, expected.v), 0);
    EXPECT_EQ(extended.x.check_hash(), 0u);

    // The square of 12 words needs 24, more than the 21 that ta was made for, so a gets a second
    // transform.
    Transformed square_of_a(a.x, 24);
    Exact square({}, 0);
    square.x.set_inverse_fsqr(scratch.data(), square_of_a.t);
    mpz_mul(expected.v, av.v, av.v);
    scaled_value(got.v, square.x, -4);
    EXPECT_EQ(mpz_cmp(got.v, expected.v), 0);
    EXPECT_EQ(square.x.exp, -4);
    EXPECT_EQ(square.x.check_hash(), 0u);
}

TEST_F(SeriesNumbersDeathTest, ExactPreconditionsStop) {
    Exact a({1, 2, 3}, 0);
    Exact b({4, 5}, 0);
    Exact small({}, 0, 3);
    EXPECT_STOPS(small.x.set_add(a.x, b.x));  // 3 words and no room for the carry
    std::vector<unsigned char> work(km_MULv3::memory_c64(5, 1));
    // Three words times two need five, and the target holds three.
    EXPECT_STOPS(small.x.set_mul(nullptr, work.data(), a.x, b.x, 1));
    Exact minuend({1, 2}, 0);
    EXPECT_STOPS(minuend.x.sub_int(a.x));
    Exact equal({4, 5}, 0);
    EXPECT_STOPS(equal.x.sub_int(b.x));
    Exact outside({1}, -1);
    // An in-place sum cannot extend downwards: the operand's word at exponent -1 lies below the
    // lowest word of a.
    EXPECT_STOPS(a.x.add_int(outside.x));

    // A transform whose cyclic length is shorter than the whole square.
    Exact long_operand(std::vector<km_u64>(12, 3), 0);
    // The square needs 24 words and the transform is made for 12, so the high part would wrap onto
    // the low part. The inverse step has to stop instead of returning a wrapped product.
    Transformed short_transform(long_operand.x, 12);
    std::vector<unsigned char> scratch(short_transform.holder.params->scratch_bytes + 64);
    Exact square({}, 0);
    EXPECT_STOPS(square.x.set_inverse_fsqr(scratch.data(), short_transform.t));
}

TEST_F(SeriesNumbersDeathTest, PlanMemoryMustHoldTwoTransformsAndTheScratch) {
    km_MULv3::ParameterHolder probe;
    km_MULv3::make_tp_c64(probe, 40, 1, nullptr);
    // The plan lays out one transform, then the other, then the scratch area, without gaps. This
    // sum is the exact minimum, and one byte less must stop.
    const km_u64 needed = 2 * probe.params->transform_bytes + probe.params->scratch_bytes;
    std::vector<unsigned char> memory(needed);
    km_MULv3::Plan plan;
    km_MULv3::Plan::setup(plan, nullptr, memory.data(), needed, 40, 1);
    EXPECT_EQ(plan.D1, memory.data());
    EXPECT_EQ(plan.D2, memory.data() + probe.params->transform_bytes);
    EXPECT_EQ(plan.S, memory.data() + 2 * probe.params->transform_bytes);
    EXPECT_STOPS(km_MULv3::Plan::setup(plan, nullptr, memory.data(), needed - 1, 40, 1));

    km_MULv3::Plan by_precision;
    // This overload takes a precision and no memory size. Precision 34 leads to the same
    // parameters as length 40 above, so the scratch area lands at the same place and the same
    // memory suffices.
    km_MULv3::Plan::setup(by_precision, nullptr, memory.data(), 34, 1);
    EXPECT_EQ(by_precision.parameters.params->bits, probe.params->bits);
    EXPECT_EQ(by_precision.S, memory.data() + 2 * probe.params->transform_bytes);
}

TEST(SeriesPrint, DumpsOfBothForms) {
    Integer integer({3, 4});
    testing::internal::CaptureStdout();
    integer.x.print();
    // Labels are padded to seven characters and the numbers follow without padding, so 200 here
    // and 4 below start in the same column. Words are listed from the lowest up.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "L =    2\nAL =   200\nhash = " + std::to_string(integer.x.hash) + "\n{3,4}\n\n");
    Exact exact({1, 2}, -3, 4);
    testing::internal::CaptureStdout();
    exact.x.print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "exp =  -3\nL =    2\nAL =   4\nhash = " + std::to_string(exact.x.stored_hash) + "\n{1,2}\n\n");
}

}  // namespace

}  // namespace series_numbers_test
