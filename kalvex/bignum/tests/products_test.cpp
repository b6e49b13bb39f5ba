/*
 * Compares products and squares of multi-word floats with exact ones from GMP, word by word. Whole
 * calls such as set_mul and set_sqr get a product memory of just the size the shortened length
 * needs, and expect_top_words judges the result. The later tests take the same work apart:
 * make_transform or make_transforms fills D1 and D2, and a set_inverse call turns them into a
 * window of the product, with S as scratch. Parameters and memory must therefore be prepared
 * before a transform is made, and both transforms before they are combined. Calls that must stop
 * the program run in a child process.
 */
#include "kalvex/bignum/products.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/testing/child_process.h"

namespace products_test {

namespace {

constexpr km_u64 canary = 0x5EED5EED5EED5EEDull;
constexpr std::size_t canary_words = 8;

// A block of words of exactly the asked size followed by canary words.
class Guarded {
public:
    explicit Guarded(std::size_t words) : words_(words), memory_(words + canary_words, canary) {}
    // Rounds a byte count up to whole words. For 0 bytes the canaries start at data() itself, so a
    // product that should need no memory is caught if it writes even one word there.
    static Guarded bytes(km_u64 bytes) { return Guarded((bytes + 7) / 8); }
    km_u64* data() { return memory_.data(); }
    // Looks only at the words behind the block; what the block itself holds plays no part.
    bool intact() const {
        return std::all_of(memory_.begin() + static_cast<std::ptrdiff_t>(words_), memory_.end(),
                           [](km_u64 w) { return w == canary; });
    }

private:
    std::size_t words_;
    std::vector<km_u64> memory_;
};

// An operand: its words (top word non-zero) in a buffer of its own.
struct Operand {
    std::vector<km_u64> words;
    kob_cdi_GFP number;

    // The words move in before number takes their address, which works because words is declared
    // first. exp is the position of the lowest word, and sign is 1 for non-negative, 0 for
    // negative.
    Operand(std::vector<km_u64> w, std::int64_t exp, std::int32_t sign)
        : words(std::move(w)), number(words.data(), words.size()) {
        number.T = words.data();
        number.exp = exp;
        number.L = words.size();
        number.sign = sign;
    }
    // A copy would keep pointing at the words of the original.
    Operand(const Operand&) = delete;
};

// Fills n words, lowest first, and makes sure that the top one is not zero: a non-zero top is used
// as it stands, otherwise bit 0 of the random word is set. An n of 0 gives an empty vector.
std::vector<km_u64> random_words(std::size_t n, std::mt19937_64& rng, km_u64 top = 0) {
    std::vector<km_u64> w(n);
    for (km_u64& x : w) x = rng();
    if (n > 0) {
        w.back() = top != 0 ? top : (w.back() | 1);
    }
    return w;
}

// mpn_mul wants the longer operand first and neither of them empty, hence the swap. The result
// always has as many words as both operands together, so its top word may be zero.
std::vector<km_u64> exact_product(const std::vector<km_u64>& a, const std::vector<km_u64>& b) {
    const auto& x = a.size() >= b.size() ? a : b;
    const auto& y = a.size() >= b.size() ? b : a;
    std::vector<km_u64> p(x.size() + y.size());
    mpn_mul(p.data(), x.data(), static_cast<mp_size_t>(x.size()), y.data(), static_cast<mp_size_t>(y.size()));
    return p;
}

// The result against the exact product (words from position exact_exp): its
// keep words are the top ones, exact except that the lowest may fall short by
// the carry of words never formed (at most slack units).
void expect_top_words(const kob_cdi_GFP& r, const std::vector<km_u64>& exact, std::int64_t exact_exp, km_pL keep,
                      km_u64 slack) {
    // The words of the exact product that lie below the window. Position and length follow from
    // it: the result starts skip words higher than the full product, and a zero top word is not
    // counted in L. That word is still read below, so the buffer must hold keep words.
    const km_pL skip = exact.size() - keep;
    EXPECT_EQ(r.exp, exact_exp + static_cast<std::int64_t>(skip));
    EXPECT_EQ(r.L, exact.back() == 0 ? keep - 1 : keep);
    EXPECT_EQ(r.T, r.B);
    // Subtracts the result from the exact words with a borrow, so a lost carry is measured as a
    // number and not as differing words. With exact words {0, 7} and a result {2^64 - 1, 6},
    // lowest first, the shortfall is {1, 0}: one unit, although both words differ. A result that
    // is too large borrows upwards and fails in the loop below. The sums need 128 bits because a
    // word plus the borrow can reach 2^64.
    unsigned __int128 borrow = 0;
    std::vector<km_u64> shortfall(keep);
    for (km_pL i = 0; i < keep; ++i) {
        const unsigned __int128 lhs = exact[skip + i];
        const unsigned __int128 rhs = static_cast<unsigned __int128>(r.T[i]) + borrow;
        shortfall[i] = static_cast<km_u64>(lhs - rhs);
        borrow = lhs < rhs ? 1 : 0;
    }
    for (km_pL i = 1; i < keep; ++i) {
        ASSERT_EQ(shortfall[i], 0u) << "word " << i << " of " << keep;
    }
    EXPECT_LE(shortfall[0], slack);
}

// A looked_up of 0 stands for a product that is made without the table and so without product
// memory.
struct ProductCase {
    const char* name;
    km_pL x_words;
    km_pL y_words;
    km_pL p;
    km_pL looked_up;  // the product length the table is asked for
};

TEST(BigFloatProducts, TruncatedProductsMatchGmp) {
    const ProductCase cases[] = {
        {"schoolbook_bypass", 3, 4, 100, 0},
        {"nineteen_words_whole", 10, 9, 100, 0},
        {"twenty_words_go_to_the_table", 10, 10, 100, 20},
        {"last_basecase_row", 27, 27, 100, 54},
        {"first_fft_row", 27, 28, 100, 55},
        {"last_fft_row", 8704, 8705, 20000, 17'409},
        {"first_ntt_row", 8705, 8705, 20000, 17'410},
        // keep 42, skip 108: each operand loses its words below 42 and the
        // table is asked for 84 words.
        {"window_of_a_long_product", 80, 70, 40, 84},
        // keep 12, skip 991: the longer operand loses 988 words and the table
        // is asked for 15 words.
        {"long_by_short_at_low_precision", 1000, 3, 10, 15},
        {"both_shortened", 60, 50, 3, 10},
        {"one_word_each", 1, 1, 0, 0},
    };
    std::mt19937_64 rng(99);
    for (const ProductCase& c : cases) {
        SCOPED_TRACE(c.name);
        Operand x(random_words(c.x_words, rng), -3, 1);
        Operand y(random_words(c.y_words, rng), 5, 0);
        const std::vector<km_u64> exact = exact_product(x.words, y.words);
        // A product keeps p + 2 words, or all of them if it has fewer: 80 and 70 words at p = 40
        // keep 42 of 150, while 3 and 4 words at p = 100 keep all 7.
        const km_pL keep = std::min(c.p + 2, exact.size());
        // Memory for the shortened length only: a look-up at the full length
        // would run past it.
        Guarded W = Guarded::bytes(c.looked_up == 0 ? 0 : km_MULv3::memory_c64(c.looked_up, 1));
        Guarded out(keep);
        // The capacity is exactly keep, so a result of even one word more would not fit.
        kob_cdi_GFP z(out.data(), keep);
        z.set_mul(nullptr, W.data(), x.number, y.number, c.p, 1);
        EXPECT_TRUE(W.intact());
        EXPECT_TRUE(out.intact());
        EXPECT_EQ(z.sign, 0);
        const km_pL skip = exact.size() - keep;
        const km_pL shorter = std::min(c.x_words, c.y_words);
        // An operand cut to keep words loses skip words minus the length of the other, so nothing
        // is lost while skip is at most the shorter length, and the result must be exact. For 80
        // and 70 words with skip 108, the highest lost pair is 37 + 69 = 106; its upper half lands
        // in word 107, just below the window. Up to 70 such pairs share a position, so only their
        // carry is missing, and 71 units cover it.
        const km_u64 slack = skip <= shorter ? 0 : shorter + 1;
        expect_top_words(z, exact, 2, keep, slack);

        // The same product the other way round and with equal signs.
        y.number.sign = 1;
        // Writes into the same buffer as z, which is no longer read from here on.
        kob_cdi_GFP w(out.data(), keep);
        w.set_mul(nullptr, W.data(), y.number, x.number, c.p, 1);
        EXPECT_EQ(w.sign, 1);
        expect_top_words(w, exact, 2, keep, slack);
    }
}

struct SquareCase {
    const char* name;
    km_pL words;
    km_pL p;
    km_pL looked_up;
};

TEST(BigFloatProducts, TruncatedSquaresMatchGmp) {
    // Nine words, 18 in the square, are still done without the table; ten words, 20 in the square,
    // already go through it.
    const SquareCase cases[] = {
        {"nine_words_schoolbook", 9, 16, 0},
        {"ten_words_through_the_table", 10, 100, 20},
        {"last_basecase_row", 27, 100, 54},
        {"first_fft_row", 28, 100, 56},
        // keep 32, skip 168: 68 low words cannot reach the window, the table
        // is asked for 2 * 32 words.
        {"shortened_operand", 100, 30, 64},
        {"top_half_only", 40, 38, 80},
    };
    std::mt19937_64 rng(5);
    for (const SquareCase& c : cases) {
        SCOPED_TRACE(c.name);
        Operand x(random_words(c.words, rng), 7, 0);
        const std::vector<km_u64> exact = exact_product(x.words, x.words);
        const km_pL keep = std::min(c.p + 2, exact.size());
        Guarded W = Guarded::bytes(c.looked_up == 0 ? 0 : km_MULv3::memory_c64(c.looked_up, 1));
        Guarded out(keep);
        kob_cdi_GFP z(out.data(), keep);
        z.set_sqr(nullptr, W.data(), x.number, c.p, 1);
        EXPECT_TRUE(W.intact());
        EXPECT_TRUE(out.intact());
        EXPECT_EQ(z.sign, 1) << "a square is never negative";
        const km_pL skip = exact.size() - keep;
        // The same rule as for products, with both lengths equal. In top_half_only, keep and skip
        // are both 40, so no operand word is dropped and the square must be exact; in
        // shortened_operand skip is 168 against 100 words, which allows 101 units. The exponent 14
        // is twice the operand's 7.
        expect_top_words(z, exact, 14, keep, skip <= c.words ? 0 : c.words + 1);
    }
}

// Products whose two forward transforms run side by side, each on part of
// the threads in its own part of the scratch: the words are GMP's and those of
// the same product made one transform after the other, and neither the
// product memory of the whole product's threads nor the result's buffer is
// overrun, for every thread count (an odd one splits the threads unequally).
TEST(BigFloatProducts, SideBySideTransformsMatchGmpOnEveryThreadCount) {
    const ProductCase cases[] = {
        {"first_ntt_row", 8705, 8705, 20000, 17'410},
        // keep 12,002, skip 17,998: each operand loses the words that only
        // meet the other's below the window, and the table is asked for
        // 24,004 words.
        {"window_of_a_long_product", 16000, 14000, 12000, 24'004},
        {"long_by_short", 30000, 4000, 40000, 34'000},
        // Below the transform rows the product is one of the schoolbook or
        // the FFT, which no split serves.
        {"fft_row", 300, 200, 1000, 500},
    };
    std::mt19937_64 rng(23);
    for (const ProductCase& c : cases) {
        Operand x(random_words(c.x_words, rng), -3, 1);
        Operand y(random_words(c.y_words, rng), 5, 0);
        const std::vector<km_u64> exact = exact_product(x.words, y.words);
        const km_pL keep = std::min(c.p + 2, exact.size());
        const km_pL skip = exact.size() - keep;
        const km_pL shorter = std::min(c.x_words, c.y_words);
        // In window_of_a_long_product skip is 17,998 against a shorter operand of 14,000 words, so
        // up to 14,001 units may be missing from the lowest word. The other cases keep the whole
        // product and allow none.
        const km_u64 slack = skip <= shorter ? 0 : shorter + 1;
        for (km_u64 threads : {1u, 2u, 3u, 8u}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            // Sized for the whole product on all the threads, with nothing added for the second
            // transform, so both sides have to share it.
            Guarded W = Guarded::bytes(km_MULv3::memory_c64(c.looked_up, threads));
            Guarded out(keep);
            kob_cdi_GFP z(out.data(), keep);
            z.set_mul_side_by_side(nullptr, W.data(), x.number, y.number, c.p, threads);
            EXPECT_TRUE(W.intact());
            EXPECT_TRUE(out.intact());
            EXPECT_EQ(z.sign, 0);
            expect_top_words(z, exact, 2, keep, slack);

            // Stricter than the comparison with GMP: even where the lowest word may fall short,
            // both ways of making the transforms must fall short by the same amount.
            std::vector<km_u64> one_after_the_other(keep);
            kob_cdi_GFP w(one_after_the_other.data(), keep);
            w.set_mul(nullptr, W.data(), x.number, y.number, c.p, threads);
            // Stops the test on unequal lengths, since the comparison below reads z.L words from
            // both results.
            ASSERT_EQ(w.L, z.L);
            EXPECT_TRUE(std::equal(z.T, z.T + z.L, w.T));
        }
    }
}

TEST(BigFloatProducts, ZeroTopWordIsNotCounted) {
    std::mt19937_64 rng(6);
    Operand x(random_words(9, rng, 1), 0, 1);  // top word 1: the square's top word is 0
    // Room for all 18 words is needed although L will be 17, because the zero top word is read as
    // well in the comparison.
    std::vector<km_u64> out(18);
    kob_cdi_GFP z(out.data(), out.size());
    z.set_sqr(nullptr, nullptr, x.number, 16, 1);
    EXPECT_EQ(z.L, 17u);
    expect_top_words(z, exact_product(x.words, x.words), 0, 18, 0);
}

// Both calls get null memory. Whatever the sign and position of the other operand, a zero factor
// must give no words, exp 0 and sign 1.
TEST(BigFloatProducts, ZeroOperandGivesTheCanonicalZero) {
    std::mt19937_64 rng(8);
    Operand x(random_words(5, rng), 3, 0);
    std::vector<km_u64> zero_words;
    kob_cdi_GFP zero(zero_words.data(), km_pL{0});
    zero.set_zero();
    std::vector<km_u64> out(10);
    kob_cdi_GFP z(out.data(), out.size());
    z.set_mul(nullptr, nullptr, x.number, zero, 10, 1);
    EXPECT_EQ(z.L, 0u);
    EXPECT_EQ(z.exp, 0);
    EXPECT_EQ(z.sign, 1);
    z.set_sqr(nullptr, nullptr, zero, 10, 1);
    EXPECT_EQ(z.L, 0u);
    EXPECT_EQ(z.sign, 1);
}

TEST(BigFloatProducts, ResultTooLongForItsBufferStops) {
    // The child would send back "returned" if set_sqr came back, so an empty result and exit
    // status 1 show that it did not.
    const auto run = kalvex_test::run_in_child("\n\n", [] {
        std::mt19937_64 rng(1);
        Operand x(random_words(6, rng), 0, 1);
        // The square of 6 words has 12, and a precision of 20 would keep all of them, so 11 words
        // are one too few. The message starts with the two numbers, first what is there and then
        // what is needed.
        std::vector<km_u64> out(11);
        kob_cdi_GFP z(out.data(), out.size());
        z.set_sqr(nullptr, nullptr, x.number, 20, 1);
        return std::string("returned");
    });
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.result, "");
    const std::string shown = kalvex_test::strip_colours(run.output);
    // Searching backwards from position 0 can match only there, so this tests how the output
    // begins.
    EXPECT_EQ(shown.rfind("11  12", 0), 0u) << shown;
    EXPECT_NE(shown.find("Invalid Function Parameters:   "), std::string::npos);
}

// Forward transforms made once and reused.
class BigFloatTransforms : public ::testing::Test {
protected:
    // A parameter object for products of `length` words and the working
    // memory laid out behind it: D1, D2, then the scratch.
    void prepare(km_pL length) {
        // The parameters come first, because the offsets of D2 and S are multiples of their
        // transform_bytes.
        km_MULv3::make_tp_c64(holder, length, 1, nullptr);
        // memory_c64 counts bytes; dividing and adding one word covers any remainder. D1, D2 and S
        // point into this vector, so another call to prepare leaves older transforms without their
        // data.
        work = std::vector<km_u64>(km_MULv3::memory_c64(length, 1) / 8 + 1);
        auto* base = reinterpret_cast<unsigned char*>(work.data());
        D1 = base;
        D2 = base + holder.params->transform_bytes;
        S = base + 2 * holder.params->transform_bytes;
    }

    km_MULv3::ParameterHolder holder{};
    std::vector<km_u64> work;
    void* D1 = nullptr;
    void* D2 = nullptr;
    void* S = nullptr;
    std::mt19937_64 rng{17};
};

TEST_F(BigFloatTransforms, MakeTransformKeepsTheTopWordsAndTheOriginalMag) {
    prepare(20);
    Operand x(random_words(15, rng), -4, 0);
    kob_Transform t;
    kob_cdi_GFP::make_transform(t, x.number, S, *holder.params, D1, 8);
    EXPECT_EQ(t.data, D1);
    EXPECT_EQ(t.params, holder.params);
    // At p = 8 ten words stay of 15, so the five lowest go and exp rises from -4 to 1. mag stays
    // at -4 + 15 = 11, the top of the operand before the cut.
    EXPECT_EQ(t.L, 10u);
    EXPECT_EQ(t.exp, -4 + 5);
    EXPECT_EQ(t.mag, 11);
    EXPECT_EQ(t.sign, 0);
    EXPECT_EQ(t.cyclic_length(), 20u);

    // The copy has its own data at D2 but describes the same number, and its bytes must equal the
    // original's.
    const kob_Transform copy = t.copy_to(D2);
    EXPECT_EQ(copy.data, D2);
    EXPECT_EQ(copy.exp, t.exp);
    EXPECT_EQ(copy.L, t.L);
    EXPECT_EQ(std::memcmp(D1, D2, holder.params->transform_bytes), 0);
}

TEST_F(BigFloatTransforms, WholeSquaresAndProductsOfTransforms) {
    // Long enough for both results: the product has 30 + 25 = 55 words and the square exactly 60,
    // so neither wraps around the cyclic length.
    prepare(60);
    Operand x(random_words(30, rng), 2, 0);
    Operand y(random_words(25, rng), -7, 1);
    kob_Transform tx;
    kob_Transform ty;
    kob_cdi_GFP::make_transform(tx, x.number, S, *holder.params, D1, 100);
    kob_cdi_GFP::make_transform(ty, y.number, S, *holder.params, D2, 100);

    std::vector<km_u64> out(60);
    kob_cdi_GFP z(out.data(), out.size());
    z.set_inverse_fmul_p(S, tx, ty, 100);
    EXPECT_EQ(z.sign, 0);
    // The positions add up, 2 - 7 = -5, and the precision of 100 keeps all 55 words.
    expect_top_words(z, exact_product(x.words, y.words), -5, 55, 0);

    // Transforms x afresh. The inverse methods that parameter classes override take the transform
    // data through non-const pointers, and this test does not count on data that has already gone
    // into a product.
    kob_cdi_GFP::make_transform(tx, x.number, S, *holder.params, D1, 100);
    z.set_inverse_fsqr_p(S, tx, 100);
    EXPECT_EQ(z.sign, 1);
    expect_top_words(z, exact_product(x.words, x.words), 4, 60, 0);
}

TEST_F(BigFloatTransforms, WindowsBelowAnEndPosition) {
    prepare(60);
    Operand x(random_words(30, rng), 0, 1);
    kob_Transform tx;
    kob_cdi_GFP::make_transform(tx, x.number, S, *holder.params, D1, 100);
    const std::vector<km_u64> exact = exact_product(x.words, x.words);

    std::vector<km_u64> out(20);
    kob_cdi_GFP z(out.data(), out.size());
    // Words [40 - 10 - 2, 40) of the square: p + 2 words below te = 40.
    z.set_inverse_fsqr(S, tx, 40, 10);
    ASSERT_EQ(z.exp, 28);
    ASSERT_EQ(z.L, 12u);
    // No operand word was dropped here, so the window must match exactly, down to its lowest word.
    for (km_pL i = 0; i < 12; ++i) {
        EXPECT_EQ(z.T[i], exact[28 + i]) << i;
    }

    // At or below the start of the square: zero.
    z.set_inverse_fsqr(S, tx, 0, 10);
    EXPECT_EQ(z.L, 0u);
    EXPECT_EQ(z.sign, 1);
}

TEST_F(BigFloatTransforms, WrappedProductKeepsOnlyTheCleanWords) {
    // Cyclic length 40 for a product of 30 + 20 = 50 words: 10 words wrap,
    // the clean words are [10, 40) of the product.
    prepare(40);
    // The upper 10 words of the 50-word product come back added onto positions 0 to 9, which
    // spoils those; the words from 10 up to the cyclic length stay intact.
    Operand x(random_words(30, rng), 0, 1);
    Operand y(random_words(20, rng), 0, 1);
    kob_Transform tx;
    kob_Transform ty;
    kob_cdi_GFP::make_transform(tx, x.number, S, *holder.params, D1, 100);
    kob_cdi_GFP::make_transform(ty, y.number, S, *holder.params, D2, 100);
    const std::vector<km_u64> exact = exact_product(x.words, y.words);

    std::vector<km_u64> out(40);
    kob_cdi_GFP z(out.data(), out.size());
    // A precision of 100 would reach far below the product, but the window is cut off at the first
    // unspoilt word, so 30 words from position 10 are left.
    z.set_inverse_fmul(S, tx, ty, 40, 100);
    ASSERT_EQ(z.exp, 10);
    ASSERT_EQ(z.L, 30u);
    for (km_pL i = 0; i < 30; ++i) {
        EXPECT_EQ(z.T[i], exact[10 + i]) << i;
    }
    // An end at position 10 leaves no unspoilt word below it.
    z.set_inverse_fmul(S, tx, ty, 10, 100);
    EXPECT_EQ(z.L, 0u) << "at the clean start: zero";
}

// An end position above the top is accepted for a product that does not wrap, unlike for
// set_inverse_fsqr or a wrapped product, which stop the program in that case.
TEST_F(BigFloatTransforms, ProductWithoutWrapEndsAtItsTop) {
    prepare(60);
    Operand x(random_words(12, rng), 1, 1);
    Operand y(random_words(9, rng), 2, 1);
    kob_Transform tx;
    kob_Transform ty;
    kob_cdi_GFP::make_transform(tx, x.number, S, *holder.params, D1, 100);
    kob_cdi_GFP::make_transform(ty, y.number, S, *holder.params, D2, 100);
    std::vector<km_u64> out(30);
    kob_cdi_GFP z(out.data(), out.size());
    // The product covers positions [3, 24).
    z.set_inverse_fmul(S, tx, ty, 29, 100);
    // The operands start at 1 and 2 and have 12 and 9 words, so all 21 words from position 3 are
    // kept and the empty positions up to 29 do not count.
    expect_top_words(z, exact_product(x.words, y.words), 3, 21, 0);
    // The p + 2 words below te = 200 lie wholly above the product: zero.
    z.set_inverse_fmul(S, tx, ty, 200, 100);
    EXPECT_EQ(z.L, 0u);
    EXPECT_EQ(z.exp, 0);
    EXPECT_EQ(z.sign, 1);
}

// Two parameter objects of the same class and shape share transforms.
TEST_F(BigFloatTransforms, TransformsOfTwoObjectsOfOneShapeCombine) {
    prepare(30);
    km_MULv3::ParameterHolder other{};
    // Made with the same length and thread count as the fixture's own parameters but held in a
    // separate object, so the two transforms carry different params pointers.
    km_MULv3::make_tp_c64(other, 30, 1, nullptr);
    Operand x(random_words(10, rng), 0, 1);
    Operand y(random_words(11, rng), 0, 1);
    kob_Transform tx;
    kob_Transform ty;
    kob_cdi_GFP::make_transform(tx, x.number, S, *holder.params, D1, 100);
    kob_cdi_GFP::make_transform(ty, y.number, S, *other.params, D2, 100);
    std::vector<km_u64> out(21);
    kob_cdi_GFP z(out.data(), out.size());
    z.set_inverse_fmul_p(S, tx, ty, 100);
    expect_top_words(z, exact_product(x.words, y.words), 0, 21, 0);
}

// Two transforms made side by side with the parameters of the whole
// product's threads combine into the exact product, within the memory of
// that product, on every thread count.
TEST(BigFloatTransformPairs, SideBySideTransformsCombineIntoTheExactProduct) {
    // The product length is that of the operands' words the transforms take.
    const ProductCase cases[] = {
        {"equal_operands", 12000, 12000, 12000, 24'000},
        // Both operands keep p + 2 words.
        {"shortened_operands", 20000, 15000, 9000, 18'004},
        {"unequal_operands", 18000, 3000, 30000, 21'000},
    };
    std::mt19937_64 rng(41);
    for (const ProductCase& c : cases) {
        Operand x(random_words(c.x_words, rng), -6, 0);
        Operand y(random_words(c.y_words, rng), 2, 0);
        // Each operand is cut to its top p + 2 words before it is transformed. With p = 9000,
        // 20,000 and 15,000 words both become 9002, which gives the product length 18,004.
        const km_pL x_kept = std::min(c.x_words, c.p + 2);
        const km_pL y_kept = std::min(c.y_words, c.p + 2);
        const std::vector<km_u64> top_x(x.words.end() - static_cast<std::ptrdiff_t>(x_kept), x.words.end());
        const std::vector<km_u64> top_y(y.words.end() - static_cast<std::ptrdiff_t>(y_kept), y.words.end());
        // Multiplies the cut operands, not the full ones, so that no carry is missing by design
        // and the comparison below can demand exact words.
        const std::vector<km_u64> exact = exact_product(top_x, top_y);
        // Every word dropped at the bottom raises the start by one: for shortened_operands that is
        // -6 + 10,998 + 2 + 5998 = 16,992.
        const std::int64_t exact_exp = -6 + static_cast<std::int64_t>(c.x_words - x_kept) + 2 +
                                       static_cast<std::int64_t>(c.y_words - y_kept);
        const km_pL length = c.looked_up;
        // Guards the hand-written length in the table, which sizes both the parameters and the
        // memory below.
        ASSERT_EQ(length, x_kept + y_kept);
        const km_pL keep = std::min(c.p + 2, length);
        for (km_u64 threads : {1u, 2u, 3u, 8u}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            km_MULv3::ParameterHolder holder{};
            km_MULv3::make_tp_c64(holder, length, threads, nullptr);
            Guarded W = Guarded::bytes(km_MULv3::memory_c64(length, threads));
            auto* D1 = reinterpret_cast<unsigned char*>(W.data());
            // The same layout as in the fixture: two transforms back to back, then the scratch in
            // what remains of the memory, with the canaries right behind.
            unsigned char* D2 = D1 + holder.params->transform_bytes;
            unsigned char* S = D2 + holder.params->transform_bytes;
            kob_Transform tx;
            kob_Transform ty;
            kob_cdi_GFP::make_transforms(tx, x.number, D1, c.p, ty, y.number, D2, c.p, S, *holder.params, length,
                                         threads);
            EXPECT_EQ(tx.data, D1);
            EXPECT_EQ(ty.data, D2);
            EXPECT_EQ(tx.params, holder.params);
            EXPECT_EQ(ty.params, holder.params);
            EXPECT_EQ(tx.L, x_kept);
            EXPECT_EQ(ty.L, y_kept);
            // The magnitude is that of the whole operand, whatever was cut off at its lower end.
            EXPECT_EQ(tx.mag, x.number.mag());
            Guarded out(keep);
            kob_cdi_GFP z(out.data(), keep);
            z.set_inverse_fmul_p(S, tx, ty, c.p);
            EXPECT_TRUE(W.intact());
            EXPECT_TRUE(out.intact());
            EXPECT_EQ(z.sign, 1);
            expect_top_words(z, exact, exact_exp, keep, 0);
        }
    }
}

// A parameter class of its own, used only to be refused. Its transform methods do nothing, since
// the stop is expected before any of them would matter.
class ForeignParameters final : public km_MULv3::abstract_btp {
public:
    ForeignParameters() : abstract_btp(nullptr, 64 * 30, 256, 0) {}
    void forward_c32(void*, const km_u32*, km_pL, void*) const override {}
    void inverse_sqr_c32(void*, km_u32*, km_pL, km_pL, void*) const override {}
    void inverse_mul_c32(void*, void*, km_u32*, km_pL, km_pL, void*) const override {}
    // Claims to match everything, so the refusal has to come from the difference in class and not
    // from this comparison.
    bool same_parameters(const abstract_btp&) const override { return true; }
};

TEST_F(BigFloatTransforms, StopsOnTruncatedRangesAndMismatchedParameters) {
    // The bodies are handed the parameters and memory of the fixture and each makes one call that
    // must not return. They draw from a generator of their own, so the cases do not depend on each
    // other.
    const auto square_above_its_top = [](km_MULv3::ParameterHolder& h, void* D, void* S) {
        std::mt19937_64 r(3);
        Operand x(random_words(10, r), 0, 1);
        kob_Transform t;
        kob_cdi_GFP::make_transform(t, x.number, S, *h.params, D, 100);
        std::vector<km_u64> out(30);
        kob_cdi_GFP z(out.data(), out.size());
        z.set_inverse_fsqr(S, t, 21, 100);  // the square ends at 20
    };
    const auto wrapped_above_clean_end = [](km_MULv3::ParameterHolder& h, void* D, void* S) {
        std::mt19937_64 r(3);
        Operand x(random_words(15, r), 0, 1);  // 30 words squared, cyclic 25: clean up to 25
        kob_Transform t;
        kob_cdi_GFP::make_transform(t, x.number, S, *h.params, D, 100);
        std::vector<km_u64> out(30);
        kob_cdi_GFP z(out.data(), out.size());
        // The one transform serves as both operands. The unspoilt words end at the cyclic length
        // 25, so an end at 26 is one too far.
        z.set_inverse_fmul(S, t, t, 26, 100);
    };
    struct Case {
        const char* name;
        km_pL length;
        std::function<void(km_MULv3::ParameterHolder&, void*, void*)> body;
        std::string expected;
    };
    const Case cases[] = {
        {"square_above_its_top", 30, square_above_its_top,
         "ie = 20\nte = 21\n\n\nkob_cdi_GFP::set_inverse_fsqr(): Truncated Range\n\n\n\n"},
        {"wrapped_product_above_clean_end", 25, wrapped_above_clean_end,
         "ie = 25\nte = 26\n\n\nkob_cdi_GFP::set_inverse_fmul(): Truncated Range\n\n\n\n"},
        {"different_classes", 30,
         [](km_MULv3::ParameterHolder& h, void* D, void* S) {
             std::mt19937_64 r(3);
             Operand x(random_words(10, r), 0, 1);
             const ForeignParameters foreign;
             kob_Transform t1;
             kob_cdi_GFP::make_transform(t1, x.number, S, *h.params, D, 100);
             // The copy shares the data and differs in its parameters alone, so nothing else can
             // be what stops the call.
             kob_Transform t2 = t1;
             t2.params = &foreign;
             std::vector<km_u64> out(30);
             kob_cdi_GFP z(out.data(), out.size());
             z.set_inverse_fmul_p(S, t1, t2, 100);
         },
         "\n\nkob_cdi_GFP::set_inverse_fmul(): Mismatching Transform Parameters\n\n"},
        {"different_shapes", 30,
         [](km_MULv3::ParameterHolder& h, void* D, void* S) {
             std::mt19937_64 r(3);
             Operand x(random_words(10, r), 0, 1);
             km_MULv3::ParameterHolder other{};
             // The same class as the fixture's parameters, but made for 31 words where those are
             // for 30, so here it is the shape that differs.
             km_MULv3::make_tp_c64(other, 31, 1, nullptr);
             kob_Transform t1;
             kob_cdi_GFP::make_transform(t1, x.number, S, *h.params, D, 100);
             kob_Transform t2 = t1;
             t2.params = other.params;
             std::vector<km_u64> out(30);
             kob_cdi_GFP z(out.data(), out.size());
             z.set_inverse_fmul_p(S, t1, t2, 100);
         },
         "\n\nkob_cdi_GFP::set_inverse_fmul(): Mismatching Transform Parameters\n\n"},
        {"transform_longer_than_its_cycle", 8,
         [](km_MULv3::ParameterHolder& h, void* D, void* S) {
             std::mt19937_64 r(3);
             // Ten words do not fit a cyclic length of 8, and the precision of 100 cuts none of
             // them off, so making the transform already stops the program.
             Operand x(random_words(10, r), 0, 1);
             kob_Transform t;
             kob_cdi_GFP::make_transform(t, x.number, S, *h.params, D, 100);
         },
         "\n\nFATAL ERROR: Assertion Failure\n\nInvalid Function Parameters:   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = kalvex_test::run_in_child("\n\n", [&] {
            // Has to run before the body, whose arguments D1 and S are set here, and inside the
            // child with the length of this case.
            prepare(c.length);
            c.body(holder, D1, S);
            return std::string("returned");
        });
        // Had the body come back, the result would be "returned" and not empty.
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.result, "");
        const std::string shown = kalvex_test::strip_colours(run.output);
        // Compares just the beginning, after the colours are stripped, so the details that follow
        // an assertion message are left open.
        EXPECT_EQ(shown.substr(0, c.expected.size()), c.expected) << shown;
    }
}

}  // namespace

}  // namespace products_test
