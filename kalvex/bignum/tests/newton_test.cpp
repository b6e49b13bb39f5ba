/*
 * Compares inverse square roots, reciprocals and quotients of multi-word floats with values that
 * MPFR computes at a higher precision. The usual path is that Value or a plain word supplies the
 * operand, IterationMemory hands out the buffers, the routine under test fills a kob_cdi_GFP laid
 * over the result buffer, and Exact turns the result into an MPFR number for expect_precision.
 * Canaries behind the buffers are checked after the call, so an overrun shows even where the
 * digits are right. Further tests cover exact and zero inputs, equal words on different thread
 * counts, the labels of the status line, and the stop on buffers that are too short.
 */
#include "kalvex/bignum/newton.h"

#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/runtime/base/status_line.h"
#include "kalvex/testing/child_process.h"

namespace newton_test {

namespace {

constexpr km_u64 canary = 0xFACEB00C0DDBA11ull;
constexpr std::size_t canary_words = 8;

// Hands out exactly the asked number of words with eight canary words behind them, so a write just
// past the end changes a canary and intact() turns false. The usable words start out as the canary
// value too, so code that counts on zeroed memory gets garbage instead.
class Guarded {
public:
    explicit Guarded(std::size_t words) : words_(words), memory_(words + canary_words, canary) {}
    km_u64* data() { return memory_.data(); }
    std::size_t size() const { return words_; }
    bool intact() const {
        return std::all_of(memory_.begin() + static_cast<std::ptrdiff_t>(words_), memory_.end(),
                           [](km_u64 w) { return w == canary; });
    }

private:
    std::size_t words_;
    std::vector<km_u64> memory_;
};

// The memory one iteration at precision p gets from its caller, each region
// exactly as large as asked and guarded behind: the result (p + 3 words), the
// scratch and the product memory W.
struct IterationMemory {
    // memory_c64 answers in bytes, so its answer is rounded up to whole words: 17 bytes would
    // become 3 words. The size depends on the thread count, so threads must match what the product
    // memory is meant to serve.
    IterationMemory(km_pL p, km_pL scratch_words, km_pL product_length, km_u64 threads = 1)
        : result(p + 3), scratch(scratch_words), W((km_MULv3::memory_c64(product_length, threads) + 7) / 8) {}
    bool intact() const { return result.intact() && scratch.intact() && W.intact(); }

    Guarded result;
    Guarded scratch;
    Guarded W;
};

// An operand that owns its words. Its value is the sum of words[i] * 2^(64 (exp + i)), lowest word
// first, negated when sign is 0. The member order matters: words must be initialised before
// number, whose constructor already takes the address of the buffer.
struct Value {
    std::vector<km_u64> words;
    kob_cdi_GFP number;

    Value(std::vector<km_u64> w, std::int64_t exp, std::int32_t sign)
        : words(std::move(w)), number(words.data(), words.size()) {
        number.T = words.data();
        number.exp = exp;
        number.L = words.size();
        number.sign = sign;
    }
    // A copied number would still point into the words of the original, so copying is ruled out.
    Value(const Value&) = delete;
};

// Random words, lowest first. Setting bit 40 of the last one keeps the top word from being zero; n
// must be at least 1, because back() on an empty vector is undefined.
std::vector<km_u64> random_words(std::size_t n, std::mt19937_64& rng) {
    std::vector<km_u64> w(n);
    for (km_u64& x : w) x = rng();
    w.back() |= km_u64{1} << 40;
    return w;
}

// An MPFR number holding a big float exactly.
class Exact {
public:
    explicit Exact(mpfr_prec_t bits) { mpfr_init2(value_, bits); }
    // Reads the words as one integer, least significant word first, and scales it by 2^(64 exp).
    // With 64 bits for each word and 64 to spare nothing is rounded; a single word 2^20 at exp 2
    // becomes 2^148. The max keeps the precision sensible for a zero, which has no words.
    Exact(const kob_cdi_GFP& x) {
        mpfr_init2(value_, static_cast<mpfr_prec_t>(64 * std::max<km_u64>(x.L, 1) + 64));
        mpz_t z;
        mpz_init(z);
        mpz_import(z, x.L, -1, sizeof(km_u64), 0, 0, x.T);
        mpfr_set_z_2exp(value_, z, 64 * x.exp, MPFR_RNDN);
        if (x.sign == 0) {
            mpfr_neg(value_, value_, MPFR_RNDN);
        }
        mpz_clear(z);
    }
    ~Exact() { mpfr_clear(value_); }
    Exact(const Exact&) = delete;
    mpfr_ptr get() { return value_; }

private:
    mpfr_t value_;
};

// log2 of the relative error of a result against the true value.
long relative_error_bits(const kob_cdi_GFP& result, mpfr_ptr truth) {
    // Subtracts the two exponents instead of taking a logarithm. An MPFR number with exponent e
    // lies in [2^(e-1), 2^e) in magnitude, so the answer is within one bit of the true log2 on
    // either side. The truth must not be zero.
    Exact got(result);
    Exact difference(mpfr_get_prec(truth) + 64);
    mpfr_sub(difference.get(), got.get(), truth, MPFR_RNDN);
    // Zero has no exponent to read, so equal values have to leave before the subtraction below.
    if (mpfr_zero_p(difference.get())) {
        return -1000000;
    }
    return mpfr_get_exp(difference.get()) - mpfr_get_exp(truth);
}

// Bits above 2^(-64 p) that a result may be off by: the truncations of the
// last step (the error measure itself is coarse by up to two bits).
constexpr long last_step_slack_bits = 4;

// A result at precision p is good to p words: a step that failed to double
// the precision would be off by about 2^(-32 p).
void expect_precision(const kob_cdi_GFP& result, mpfr_ptr truth, km_pL p) {
    // For p = 10 the bound is -640 + 4 = -636 bits, while a last step that failed to double the
    // precision would stay near -320.
    EXPECT_LE(relative_error_bits(result, truth), -64 * static_cast<long>(p) + last_step_slack_bits);
    EXPECT_LE(result.L, p + 2) << "only p + 2 words are kept";
}

// Eight words beyond p, so that the rounding of the reference itself stays far below the bound
// being tested: for p = 10 it has 1152 bits against the 640 under test.
mpfr_prec_t reference_bits(km_pL p) {
    return static_cast<mpfr_prec_t>(64 * (p + 8));
}

// The precisions at both sides of the switch to the B level and several
// doublings above it (the B level runs on the E level below 10 words).
const km_pL precisions[] = {1, 2, 3, 5, 9, 10, 11, 17, 40, 77, 150};

TEST(NewtonInverseSquareRoot, MatchesMpfr) {
    const km_u64 radicands[] = {2, 3, 10, 1ull << 40, 12'345'678'901'234'567ull, ~km_u64{0}};
    for (km_u64 x : radicands) {
        for (km_pL p : precisions) {
            SCOPED_TRACE("x = " + std::to_string(x) + ", p = " + std::to_string(p));
            // The last step starts from half the precision, rounded up, and the scratch is sized
            // by that half. For p = 11, h is 6 and the scratch 17 words, with a product memory for
            // 17 words as well.
            const km_pL h = (p + 1) / 2;
            IterationMemory memory(p, 2 * h + 5, p + 6);
            kob_cdi_GFP y(memory.result.data(), memory.result.size());
            ASSERT_EQ(kxm_invsqrt_udw_B(nullptr, memory.W.data(), y, x, p, memory.scratch.data(),
                                        memory.scratch.size(), 1, nullptr),
                      0);
            EXPECT_TRUE(memory.intact());
            Exact truth(reference_bits(p));
            // The reference is computed in place: the radicand, held exactly at this precision, is
            // replaced by the reciprocal of its root.
            mpfr_set_ui(truth.get(), x, MPFR_RNDN);
            mpfr_rec_sqrt(truth.get(), truth.get(), MPFR_RNDN);
            expect_precision(y, truth.get(), p);
        }
    }
}

TEST(NewtonInverseSquareRoot, DoubleStartOfTheLargestRadicand) {
    // 2^64 - 1 converts as an unsigned value (2^64 as a double), so the start
    // is 2^-32: one word 2^32 below the point.
    std::vector<km_u64> words(3);
    kob_cdi_GFP y(words.data(), words.size());
    // With p = 0 the call gets neither product memory nor scratch, so the result can hold nothing
    // but the start value.
    ASSERT_EQ(kxm_invsqrt_udw_E(nullptr, nullptr, y, ~km_u64{0}, 0, nullptr, 0), 0);
    EXPECT_EQ(y.sign, 1);
    // mag() is the position just above the top word, exp + L, so 0 means that the top word sits at
    // position -1.
    EXPECT_EQ(y.mag(), 0);
    EXPECT_EQ(y.word_at(-1), km_u64{1} << 32);
}

TEST(NewtonReciprocal, MatchesMpfr) {
    std::mt19937_64 rng(31);
    struct Shape {
        km_pL words;
        std::int64_t exp;
        std::int32_t sign;
    };
    // The lengths run from one word to 200, which is more than the highest precision of 150, so
    // operands both shorter and longer than the result are covered, along with both signs.
    const Shape shapes[] = {{1, 0, 1}, {3, -2, 0}, {12, 5, 1}, {200, -150, 0}};
    for (const Shape& shape : shapes) {
        for (km_pL p : precisions) {
            SCOPED_TRACE("words = " + std::to_string(shape.words) + ", p = " + std::to_string(p));
            Value x(random_words(shape.words, rng), shape.exp, shape.sign);
            const km_pL h = (p + 1) / 2;
            IterationMemory memory(p, 2 * h + 5, p + 8);
            kob_cdi_GFP y(memory.result.data(), memory.result.size());
            ASSERT_EQ(kxm_rcp_B(nullptr, memory.W.data(), y, x.number, p, memory.scratch.data(),
                                memory.scratch.size(), 1, nullptr),
                      0);
            EXPECT_TRUE(memory.intact());
            // The reciprocal keeps the sign of its operand, where 1 stands for non-negative and 0
            // for negative.
            EXPECT_EQ(y.sign, shape.sign);
            Exact truth(reference_bits(p));
            Exact exact_x(x.number);
            mpfr_ui_div(truth.get(), 1, exact_x.get(), MPFR_RNDN);
            expect_precision(y, truth.get(), p);
        }
    }
}

// x X1 = 1 exactly at some level: the result is X1 itself, without the bias.
TEST(NewtonReciprocal, PowerOfTwoIsExact) {
    // The values 9 and 10 lie on the two sides of the switch to the B level.
    for (km_pL p : {3u, 9u, 10u, 30u}) {
        SCOPED_TRACE(p);
        std::vector<km_u64> words = {km_u64{1} << 20};
        Value x(words, 2, 1);
        const km_pL h = (p + 1) / 2;
        IterationMemory memory(p, 2 * h + 5, p + 8);
        kob_cdi_GFP y(memory.result.data(), memory.result.size());
        ASSERT_EQ(kxm_rcp_B(nullptr, memory.W.data(), y, x.number, p, memory.scratch.data(), memory.scratch.size(),
                            1, nullptr),
                  0);
        // 1 / (2^20 * 2^128) = 2^44 * 2^-192.
        y.normalize();
        ASSERT_GE(y.L, 1u);
        // The top word sits at position -3, so mag() is -2 once normalize() has run; before that
        // the position of the top word is not tested.
        EXPECT_EQ(y.mag(), -2);
        EXPECT_EQ(y.word_at(-3), km_u64{1} << 44);
        // Words may remain below the one that carries the value, but they must be zero. If the
        // result starts at -3 the loop has nothing to check.
        for (std::int64_t q = y.exp; q < -3; ++q) {
            EXPECT_EQ(y.word_at(q), 0u) << q;
        }
    }
}

TEST(NewtonDivision, MatchesMpfr) {
    std::mt19937_64 rng(77);
    struct Shape {
        km_pL a_words;
        std::int64_t a_exp;
        std::int32_t a_sign;
        km_pL b_words;
        std::int64_t b_exp;
        std::int32_t b_sign;
    };
    // The four rows cover the four sign pairs, dividends both shorter and longer than the divisor,
    // and operands above and below the tested precisions.
    const Shape shapes[] = {
        {1, 0, 1, 1, 0, 1},
        {5, 3, 0, 7, -1, 1},
        {40, -10, 1, 30, 4, 0},
        {300, 0, 0, 250, 0, 0},
    };
    for (const Shape& s : shapes) {
        for (km_pL p : precisions) {
            SCOPED_TRACE("a " + std::to_string(s.a_words) + " b " + std::to_string(s.b_words) + " p " +
                         std::to_string(p));
            Value a(random_words(s.a_words, rng), s.a_exp, s.a_sign);
            Value b(random_words(s.b_words, rng), s.b_exp, s.b_sign);
            const km_pL h = (p + 1) / 2;
            // The least scratch: 1/b, the first quotient and the remainder at
            // the B level; below it 1/b and the reciprocal's temporaries.
            const km_pL h_e = p == 1 ? 0 : h;
            // For p = 9, h is 5 and the first form gives 9 + 3 + 10 + 5 = 27 words; for p = 10 the
            // second gives 15 + 10 = 25. For p = 40 it gives 70, the figure that the stop message
            // in the last test shows as needed.
            const km_pL scratch_words = p <= 9 ? p + 3 + 2 * h_e + 5 : 3 * h + 10;
            IterationMemory memory(p, scratch_words, p + 9);
            kob_cdi_GFP q(memory.result.data(), memory.result.size());
            ASSERT_EQ(kxm_div_t9_B(nullptr, memory.W.data(), q, a.number, b.number, p, memory.scratch.data(),
                                   memory.scratch.size(), 2, nullptr),
                      0);
            EXPECT_TRUE(memory.intact());
            // Equal signs give 1 and different signs 0, so two negative operands have a positive
            // quotient.
            EXPECT_EQ(q.sign, s.a_sign == s.b_sign ? 1 : 0);
            Exact truth(reference_bits(p));
            Exact exact_a(a.number);
            Exact exact_b(b.number);
            mpfr_div(truth.get(), exact_a.get(), exact_b.get(), MPFR_RNDN);
            expect_precision(q, truth.get(), p);
        }
    }
}

// Precisions whose last steps multiply by transforms that thread their
// passes and make their two operands' transforms side by side, each in its
// own part of the product memory: every thread count (an odd one splits the
// threads unequally) gives the same words, within the memory of the one
// asked for, and they match MPFR.
TEST(NewtonAtTransformSizes, EveryThreadCountGivesTheSameWordsAndMatchesMpfr) {
    constexpr km_pL p = 40'000;
    constexpr km_pL h = (p + 1) / 2;
    constexpr km_u64 radicand = 10'005;
    std::mt19937_64 rng(12);
    // Both operands start at position -40,004 and are longer than p. The dividend's 40,004 words
    // end at 0, the divisor's 40,007 at 3, so the two have different magnitudes and low words
    // beyond the precision.
    Value a(random_words(p + 4, rng), -static_cast<std::int64_t>(p) - 4, 1);
    Value b(random_words(p + 7, rng), 3 - static_cast<std::int64_t>(p) - 7, 0);
    Exact exact_a(a.number);
    Exact exact_b(b.number);

    // One operation with the buffer sizes it needs. run makes the call on a given thread count,
    // and truth writes the reference into an MPFR number that is already initialised. The lambdas
    // capture the operands by reference, so the cases must not outlive this test.
    struct OperationCase {
        const char* name;
        km_pL scratch_words;
        km_pL product_length;
        std::function<int(kob_cdi_GFP&, IterationMemory&, km_u64)> run;
        std::function<void(mpfr_ptr)> truth;
    };
    const OperationCase cases[] = {
        {"inverse_square_root", 2 * h + 5, p + 6,
         [&](kob_cdi_GFP& y, IterationMemory& m, km_u64 threads) {
             return kxm_invsqrt_udw_B(nullptr, m.W.data(), y, radicand, p, m.scratch.data(), m.scratch.size(),
                                      threads, nullptr);
         },
         [&](mpfr_ptr t) {
             mpfr_set_ui(t, radicand, MPFR_RNDN);
             mpfr_rec_sqrt(t, t, MPFR_RNDN);
         }},
        {"reciprocal", 2 * h + 5, p + 8,
         [&](kob_cdi_GFP& y, IterationMemory& m, km_u64 threads) {
             return kxm_rcp_B(nullptr, m.W.data(), y, b.number, p, m.scratch.data(), m.scratch.size(), threads,
                              nullptr);
         },
         [&](mpfr_ptr t) { mpfr_ui_div(t, 1, exact_b.get(), MPFR_RNDN); }},
        {"division", 3 * h + 10, p + 9,
         [&](kob_cdi_GFP& y, IterationMemory& m, km_u64 threads) {
             return kxm_div_t9_B(nullptr, m.W.data(), y, a.number, b.number, p, m.scratch.data(), m.scratch.size(),
                                 threads, nullptr);
         },
         [&](mpfr_ptr t) { mpfr_div(t, exact_a.get(), exact_b.get(), MPFR_RNDN); }},
    };
    for (const OperationCase& c : cases) {
        Exact truth(reference_bits(p));
        c.truth(truth.get());
        std::vector<km_u64> first_words;
        std::int64_t first_exp = 0;
        // One thread has to come first, because its words are what the later counts are compared
        // with.
        for (km_u64 threads : {1u, 2u, 3u, 8u}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            // Built anew for each thread count, since the product memory grows or shrinks with it
            // and the canaries must sit right behind the size asked for.
            IterationMemory memory(p, c.scratch_words, c.product_length, threads);
            kob_cdi_GFP y(memory.result.data(), memory.result.size());
            ASSERT_EQ(c.run(y, memory, threads), 0);
            EXPECT_TRUE(memory.intact());
            expect_precision(y, truth.get(), p);
            // A copy is needed because y points into memory that is gone at the end of this round.
            const std::vector<km_u64> words(y.T, y.T + y.L);
            if (threads == 1) {
                first_words = words;
                first_exp = y.exp;
            } else {
                // Equal words at another position would be another number, so the exponent is
                // compared as well.
                EXPECT_EQ(y.exp, first_exp);
                EXPECT_TRUE(words == first_words) << "the words differ from those of one thread";
            }
        }
    }
}

// A first quotient that is already exact leaves nothing to correct.
TEST(NewtonDivision, ExactQuotient) {
    std::mt19937_64 rng(4);
    const km_pL p = 20;
    // The quotient c has 6 words and half of p = 20 is 10 words, so the first quotient has room
    // for all of it.
    Value b(random_words(6, rng), 0, 1);
    Value c(random_words(6, rng), -3, 1);
    std::vector<km_u64> product(12);
    kob_cdi_GFP a(product.data(), product.size());
    // A precision of 100 words is more than the product's 12, so nothing is cut off and a / b is
    // exactly c.
    a.set_mul(nullptr, nullptr, b.number, c.number, 100, 1);  // 12 words: schoolbook
    const km_pL h = (p + 1) / 2;
    IterationMemory memory(p, p + 2 * h + 10, p + 9);
    kob_cdi_GFP q(memory.result.data(), memory.result.size());
    ASSERT_EQ(kxm_div_t9_B(nullptr, memory.W.data(), q, a, b.number, p, memory.scratch.data(),
                           memory.scratch.size(), 1, nullptr),
              0);
    Exact truth(c.number);
    expect_precision(q, truth.get(), p);
}

// Product memory and scratch are null here, so a zero dividend has to be answered before either is
// used.
TEST(NewtonDivision, ZeroDividendLeavesTheScratchAlone) {
    std::vector<km_u64> empty;
    kob_cdi_GFP a(empty.data(), km_pL{0});
    a.set_zero();
    std::vector<km_u64> words = {3};
    Value b(words, 0, 1);
    std::vector<km_u64> result(40, 9);
    kob_cdi_GFP q(result.data(), result.size());
    // Stale values are planted first, so that the checks below prove that the call resets them to
    // the canonical zero: no words, exp 0, sign 1.
    q.exp = 5;
    q.L = 3;
    ASSERT_EQ(kxm_div_t9_B(nullptr, nullptr, q, a, b.number, 30, nullptr, 0, 1, nullptr), 0);
    EXPECT_EQ(q.L, 0u);
    EXPECT_EQ(q.exp, 0);
    EXPECT_EQ(q.sign, 1);
}

// The labels of an iteration leave the status line as they found it.
TEST(NewtonProgress, LabelsArePoppedAtTheEnd) {
    // Runs in a child process, so that what the status line prints can be captured and searched.
    const auto run = kalvex_test::run_in_child("", [] {
        kmb_StatusLine line(79, false, 1.0);
        line.push_label("Iterating: ", 'W');
        const km_pL p = 40;
        IterationMemory memory(p, p + 2 * 20 + 10, p + 9);
        std::mt19937_64 rng(2);
        Value a(random_words(30, rng), 0, 1);
        Value b(random_words(30, rng), 0, 1);
        kob_cdi_GFP q(memory.result.data(), memory.result.size());
        const int code = kxm_div_t9_B(nullptr, memory.W.data(), q, a.number, b.number, p, memory.scratch.data(),
                                      memory.scratch.size(), 1, &line);
        // The child reports the return code and the number of labels left. The expected "0 1"
        // means success with just the label pushed above still in place.
        return std::to_string(code) + " " + std::to_string(line.labels().size());
    });
    EXPECT_EQ(run.result, "0 1");
    // Without this check the test would also pass for an iteration that never touched the line.
    EXPECT_NE(kalvex_test::strip_colours(run.output).find("Iterating: 0"), std::string::npos);
}

struct SpaceCase {
    const char* name;
    std::function<int()> run;
    std::string expected;  // colours stripped
};

TEST(NewtonSpace, TooLittleMemoryStopsTheProgram) {
    const SpaceCase cases[] = {
        {"result_too_short",
         [] {
             // One word below the p + 3 = 12 that IterationMemory gives for p = 9; the scratch is
             // ample, so the result's length is what stops the call.
             std::vector<km_u64> result(11);
             std::vector<km_u64> scratch(100);
             kob_cdi_GFP y(result.data(), result.size());
             return kxm_invsqrt_udw_E(nullptr, nullptr, y, 2, 9, scratch.data(), scratch.size());
         },
         "11  11\n\nkxm_invsqrt_udw_E(): Insufficient Allocated Space - AL\n\n"},
        {"reciprocal_scratch_too_short",
         [] {
             std::vector<km_u64> result(43);
             // For p = 40 the reciprocal needs 2 * 20 + 5 = 45 words, so 44 is short by one. The
             // result has its full 43 words.
             std::vector<km_u64> scratch(44);
             std::vector<km_u64> words = {5};
             Value x(words, 0, 1);
             kob_cdi_GFP y(result.data(), result.size());
             return kxm_rcp_B(nullptr, nullptr, y, x.number, 40, scratch.data(), scratch.size(), 1, nullptr);
         },
         "44  45\n\nkxm_rcp_B(): Insufficient Allocated Space - PL\n\n"},
        // 2h + 8 words hold 1/b and the reciprocal's own temporaries, but not
        // the first quotient and the remainder behind them.
        {"division_scratch_too_short",
         [] {
             std::vector<km_u64> result(43);
             // This is 2 * 20 + 8, while the division needs 3 * 20 + 10 = 70.
             std::vector<km_u64> scratch(48);
             std::vector<km_u64> words = {5};
             Value a(words, 0, 1);
             Value b(words, 0, 1);
             kob_cdi_GFP q(result.data(), result.size());
             return kxm_div_t9_B(nullptr, nullptr, q, a.number, b.number, 40, scratch.data(), scratch.size(), 1,
                                 nullptr);
         },
         "48  70\n\nkxm_div_t9_B(): Insufficient Allocated Space - PL\n\n"},
    };
    for (const SpaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The child would hand back the return code if the call came back. An empty result with
        // exit status 1 shows that the program ended inside the call.
        const auto run = kalvex_test::run_in_child("\n", [&] { return std::to_string(c.run()); });
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.result, "");
        // Only the beginning is compared, so text printed after the message does not matter.
        EXPECT_EQ(kalvex_test::strip_colours(run.output).substr(0, c.expected.size()), c.expected);
    }
}

}  // namespace

}  // namespace newton_test
