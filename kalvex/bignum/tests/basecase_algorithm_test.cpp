/*
 * Checks the base-case multiplication algorithms for 64-bit and 32-bit words, with GMP as the
 * judge of the words they produce. The fixture holds one algorithm object of each kind and a
 * buffer in which parameter objects are built. Its tests first pin down sizes, tables and null
 * handling, then run direct products, squares and windows through one shared template, and last
 * drive the transform route, where forward calls must fill their transforms before an inverse call
 * combines them. Working memory comes from the sizes the algorithms report and is followed by
 * guard words, which are checked after the calls.
 */
#include "kalvex/bignum/basecase_algorithm.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kalvex/testing/child_process.h"

namespace {

constexpr km_u64 canary = 0xC0FFEE5A5A5AC0DEull;
constexpr std::size_t canary_words = 8;

// Working memory of exactly the bytes an algorithm asked for, followed by
// canary words that a kernel running past its region would overwrite.
class GuardedWork {
public:
    // The size is rounded up to whole words, so 33 bytes give 5 words and the canaries start at
    // byte 40. The requested region is filled with the canary value too, so a kernel that counts
    // on zeroed working memory would give wrong results here.
    explicit GuardedWork(km_u64 bytes) : words_((bytes + 7) / 8), memory_(words_ + canary_words, canary) {}
    void* data() { return memory_.data(); }
    // Looks just at the words behind the region. A write in front of it, or in the rounding bytes
    // of the last word, does not show.
    bool intact() const {
        return std::all_of(memory_.begin() + static_cast<std::ptrdiff_t>(words_), memory_.end(),
                           [](km_u64 w) { return w == canary; });
    }

private:
    // Must stay declared before memory_, because members are initialised in declaration order and
    // memory_ takes its length from words_.
    std::size_t words_;
    std::vector<km_u64> memory_;
};

// The numeric value appears in the failure trace: fill 0 is random, 1 is all ones, 2 is the high
// bit alone.
enum class Fill { random, all_ones, high_bit };

// Builds n words of one fill. Random words consume one generator step each and the other fills
// none, so the random operands of a case depend on the cases run before it. For 32-bit words the
// low half of each step is kept, and the high-bit word is 0x80000000.
template <typename T>
std::vector<T> operand(std::size_t n, Fill fill, std::mt19937_64& rng) {
    std::vector<T> words(n);
    for (T& w : words) {
        switch (fill) {
            case Fill::random: w = static_cast<T>(rng()); break;
            case Fill::all_ones: w = static_cast<T>(~T{0}); break;
            case Fill::high_bit: w = static_cast<T>(T{1} << (8 * sizeof(T) - 1)); break;
        }
    }
    return words;
}

// The product by GMP: the words of T are repacked into 64-bit limbs.
template <typename T>
std::vector<T> reference_product(const std::vector<T>& a, const std::vector<T>& b) {
    auto limbs = [](const std::vector<T>& words) {
        // An odd count of 32-bit words leaves the upper half of the last limb zero: 3 words are 12
        // bytes and take 2 limbs. The byte copy keeps the numeric value on a little-endian
        // machine, where the low word comes first.
        std::vector<mp_limb_t> out((words.size() * sizeof(T) + 7) / 8, 0);
        std::memcpy(out.data(), words.data(), words.size() * sizeof(T));
        return out;
    };
    std::vector<mp_limb_t> x = limbs(a);
    std::vector<mp_limb_t> y = limbs(b);
    // mpn_mul requires its first operand to be at least as long as its second. Swapping does not
    // change the product.
    if (x.size() < y.size()) {
        std::swap(x, y);
    }
    std::vector<mp_limb_t> p(x.size() + y.size());
    mpn_mul(p.data(), x.data(), static_cast<mp_size_t>(x.size()), y.data(), static_cast<mp_size_t>(y.size()));
    std::vector<T> out(a.size() + b.size());
    // The limbs can hold one or more words beyond the result. Operands of 33 and 70 32-bit words
    // take 17 + 35 = 52 limbs, which is 104 words, while 103 are copied. The rest is zero, since a
    // product fits in the sum of its operand lengths.
    std::memcpy(out.data(), p.data(), out.size() * sizeof(T));
    return out;
}

// The window [start, end) of the true product against what a window slot
// wrote: equal, except that when operand words were dropped below the window
// the window may fall short by their carry, a small count of units.
template <typename T>
void expect_window(const std::vector<T>& got, const std::vector<T>& product, km_pL start, km_pL end,
                   km_u64 carry_slack) {
    const std::size_t length = end - start;
    std::vector<T> shortfall(length);
    // shortfall = true window - computed window, modulo 2^(bits * length)
    unsigned __int128 borrow = 0;
    // Subtracts word by word with the borrow going upwards. The 128-bit type lets got[i] + borrow
    // reach 2^64 without wrapping. The borrow left at the end is dropped, so a window that is too
    // large by one unit becomes a shortfall of all ones and fails the checks below.
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned __int128 lhs = product[start + i];
        const unsigned __int128 rhs = static_cast<unsigned __int128>(got[i]) + borrow;
        shortfall[i] = static_cast<T>(lhs - rhs);
        borrow = lhs < rhs ? 1 : 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        // A fatal failure here leaves this helper, not its caller, so the remaining windows of the
        // case still run.
        ASSERT_EQ(shortfall[i], 0u) << "window word " << i;
    }
    // An empty window has no lowest word to look at. Otherwise the whole permitted shortfall must
    // sit in word 0.
    if (length > 0) {
        EXPECT_LE(shortfall[0], carry_slack);
    }
}

// One pair of operand lengths, counted in words of the algorithm under test, with a name for the
// failure trace.
struct LengthCase {
    const char* name;
    km_pL a;
    km_pL b;
};

// Lengths around the c64 switch points (square 13, multiply 10) and the chunk
// shapes of the unequal Karatsuba product.
const std::vector<LengthCase> c64_lengths = {
    {"one_by_one", 1, 1},          {"nine_by_nine", 9, 9},      {"ten_by_ten", 10, 10},
    {"twelve_square_point", 12, 12}, {"thirteen", 13, 13},      {"nineteen", 19, 19},
    {"twenty", 20, 20},            {"row_top_27", 27, 27},      {"one_by_53", 1, 53},
    {"ten_by_eleven", 10, 11},     {"ten_by_twenty", 10, 20},   {"ten_by_thirty_one", 10, 31},
    {"eleven_by_43", 11, 43},      {"fft_stand_in_40_by_41", 40, 41},
};

// Lengths around the c32 switch points of every build (12 to 22).
const std::vector<LengthCase> c32_lengths = {
    {"one_by_one", 1, 1},     {"eleven", 11, 11},     {"fourteen", 14, 14},    {"fifteen", 15, 15},
    {"sixteen", 16, 16},      {"twenty_two", 22, 22}, {"row_top_54", 54, 54},  {"three_by_105", 3, 105},
    {"fourteen_by_29", 14, 29}, {"odd_33_by_70", 33, 70},
};

class BasecaseParameters : public ::testing::Test {
protected:
    km_MULB::algorithm_c64_p c64{27'648, "BKT", "Basecase/Karatsuba"};
    km_MULB::algorithm_c32_p c32{13'824, "BKT", "Basecase/Karatsuba"};
    // Holds one parameter object at a time. A further make_parameters call on it replaces the
    // object that an earlier pointer refers to, so tests that need two objects at once bring a
    // second buffer.
    alignas(16) unsigned char storage[km_MULv3::btp_storage_bytes];
};

TEST_F(BasecaseParameters, SizesFollowTheKaratsubaChains) {
    struct Row {
        const char* name;
        km_pL L;
        km_u64 n, transform_bytes, scratch_bytes;
    };
    // L = 13: chain 13, 7, ...; only 13 reaches a switch point, so the square
    // chain is 8 * 14 = 112 bytes and the multiply 16 * 13 + 112 = 320.
    // L = 20: square chain 20 -> 160 bytes; multiply 16 * 20 + 8 * (20 + 10) = 560.
    const Row rows[] = {
        {"one_word", 1, 1, 16, 32},
        {"below_multiply_point", 9, 9, 80, 224},
        {"thirteen_words", 13, 13, 112, 640},
        {"twenty_words", 20, 20, 176, 1048},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* params = static_cast<km_MULB::btp_t*>(c64.make_parameters(nullptr, storage, row.L, 4));
        ASSERT_NE(params, nullptr);
        EXPECT_EQ(params->n, row.n);
        EXPECT_EQ(params->bits, 64 * row.L);
        EXPECT_EQ(params->tables, nullptr);
        EXPECT_EQ(params->transform_bytes, row.transform_bytes);
        EXPECT_EQ(params->scratch_bytes, row.scratch_bytes);
        // The memory for a call covers two transforms and one scratch area: 1048 + 2 * 176 = 1400
        // bytes for 20 words.
        EXPECT_EQ(c64.get_memory(row.L, 4), row.scratch_bytes + 2 * row.transform_bytes);
    }
}

TEST_F(BasecaseParameters, ThirtyTwoBitLengthsRoundUpToWholeSixtyFourBitWords) {
    auto* params = static_cast<km_MULB::btp_t*>(c32.make_parameters(nullptr, storage, 27, 1));
    ASSERT_NE(params, nullptr);
    // The bit count keeps the exact length, 864 bits, while n rounds 13.5 words up to 14. Lengths
    // 27 and 28 therefore ask for the same memory.
    EXPECT_EQ(params->bits, 32u * 27u);
    EXPECT_EQ(params->n, 14u);
    EXPECT_EQ(c32.get_memory(27, 1), km_MULB::memory_bytes(14));
    EXPECT_EQ(c32.get_memory(28, 1), c64.get_memory(14, 1));
}

TEST_F(BasecaseParameters, NullStorageBuildsNothing) {
    EXPECT_EQ(c64.make_parameters(nullptr, nullptr, 20, 1), nullptr);
    EXPECT_EQ(c32.make_parameters(nullptr, nullptr, 20, 1), nullptr);
}

TEST_F(BasecaseParameters, NeedNoTables) {
    km_MULv3::TwiddleTables tables{};
    alignas(16) unsigned char memory[16];
    EXPECT_EQ(c64.get_table_size(1u << 30), 0u);
    // With nothing to build, the returned position is the one passed in, and the zeroed table
    // pointers stay null.
    EXPECT_EQ(c64.build_table(&tables, 1u << 30, memory), memory);
    EXPECT_EQ(tables.fft_table, nullptr);
    EXPECT_EQ(tables.vst_table, nullptr);
    EXPECT_EQ(tables.vstv2_table, nullptr);
}

TEST_F(BasecaseParameters, SameParametersComparesProductWords) {
    alignas(16) unsigned char other[km_MULv3::btp_storage_bytes];
    alignas(16) unsigned char third[km_MULv3::btp_storage_bytes];
    // 30 words of 64 bits and 60 words of 32 bits are both 1920 bits, so the two kinds must agree.
    // Each object has its own buffer because all three are alive during the comparison.
    const auto* a = c64.make_parameters(nullptr, storage, 30, 1);
    const auto* b = c32.make_parameters(nullptr, other, 60, 1);
    const auto* c = c64.make_parameters(nullptr, third, 31, 1);
    EXPECT_TRUE(a->same_parameters(*b));
    EXPECT_FALSE(a->same_parameters(*c));
}

// Runs each length pair with each fill through the full product, the square of the first operand
// and a set of windows of both. The fixed seed makes a failure repeatable. Working memory is sized
// by the product length, for windows as well.
template <typename T, typename Algorithm>
void check_products(const Algorithm& algorithm, const std::vector<LengthCase>& cases) {
    std::mt19937_64 rng(2024);
    for (const LengthCase& c : cases) {
        for (Fill fill : {Fill::random, Fill::all_ones, Fill::high_bit}) {
            SCOPED_TRACE(std::string(c.name) + " fill " + std::to_string(static_cast<int>(fill)));
            const std::vector<T> a = operand<T>(c.a, fill, rng);
            const std::vector<T> b = operand<T>(c.b, fill, rng);
            const km_pL total = c.a + c.b;

            const std::vector<T> product = reference_product(a, b);
            // The extra word at the end holds 7 and must still do so after the call, which catches
            // a product written one word too far.
            std::vector<T> out(total + 1, T{7});
            GuardedWork work(algorithm.get_memory(total, 1));
            algorithm.mul(nullptr, out.data(), a.data(), c.a, b.data(), c.b, work.data(), 1);
            EXPECT_TRUE(work.intact());
            EXPECT_EQ(std::vector<T>(out.begin(), out.end() - 1), product);
            EXPECT_EQ(out.back(), T{7}) << "wrote past the product";

            const std::vector<T> square = reference_product(a, a);
            std::vector<T> out_sq(2 * c.a);
            GuardedWork work_sq(algorithm.get_memory(2 * c.a, 1));
            algorithm.sqr(nullptr, out_sq.data(), a.data(), c.a, work_sq.data(), 1);
            EXPECT_TRUE(work_sq.intact());
            EXPECT_EQ(out_sq, square);

            // Windows: whole, top half, starting above the shorter operand,
            // ending inside the product, and a single word.
            const km_pL shorter = std::min(c.a, c.b);
            // For 10 by 31 words the total is 41 and the windows are 0-41, 20-41, 12-41, 13-31 and
            // 40-41. The minimum in the third keeps it non-empty for tiny operands: 1 by 1 gives
            // 1-2 instead of 3-2.
            const std::pair<km_pL, km_pL> windows[] = {
                {0, total},
                {total / 2, total},
                {std::min(total - 1, shorter + 2), total},
                {total / 3, total - total / 4},
                {total - 1, total},
            };
            for (auto [start, end] : windows) {
                SCOPED_TRACE("window " + std::to_string(start) + " " + std::to_string(end));
                // The window lands at the start of the buffer, so word 0 here is product word
                // start. The last word is again a marker.
                std::vector<T> window(end - start + 1, T{7});
                GuardedWork work_w(algorithm.get_memory(total, 1));
                algorithm.mul_range(nullptr, window.data(), start, end, a.data(), c.a, b.data(), c.b, work_w.data(),
                                    1);
                EXPECT_TRUE(work_w.intact());
                EXPECT_EQ(window.back(), T{7}) << "wrote past the window";
                window.pop_back();
                // Up to start == shorter the window must be exact. Beyond that a shortfall of
                // shorter + 1 units is accepted: for 10 by 31 words the window from 12 may be up
                // to 11 too small.
                expect_window(window, product, start, end, start <= shorter ? 0 : shorter + 1);
            }
            const km_pL square_total = 2 * c.a;
            for (auto [start, end] : {std::pair<km_pL, km_pL>{square_total / 2, square_total},
                                      std::pair<km_pL, km_pL>{c.a + c.a / 2, square_total - 1}}) {
                // A one-word operand makes the second window 1-1, which is empty and is skipped.
                // Ten words give 10-20 and 15-19.
                if (start >= end) {
                    continue;
                }
                std::vector<T> window(end - start);
                GuardedWork work_w(algorithm.get_memory(square_total, 1));
                algorithm.sqr_range(nullptr, window.data(), start, end, a.data(), c.a, work_w.data(), 1);
                EXPECT_TRUE(work_w.intact());
                expect_window(window, square, start, end, start <= c.a ? 0 : c.a + 1);
            }
        }
    }
}

TEST_F(BasecaseParameters, SixtyFourBitProductsMatchGmp) {
    check_products<km_u64>(c64, c64_lengths);
}

TEST_F(BasecaseParameters, ThirtyTwoBitProductsMatchGmp) {
    check_products<km_u32>(c32, c32_lengths);
}

// Transforms made once and combined: the inverse slots against GMP, with
// working memory laid out as the interface does (transforms, then scratch).
TEST_F(BasecaseParameters, ForwardAndInverseMatchTheDirectProducts) {
    std::mt19937_64 rng(7);
    for (const LengthCase& c : c64_lengths) {
        SCOPED_TRACE(c.name);
        const std::vector<km_u64> a = operand<km_u64>(c.a, Fill::random, rng);
        const std::vector<km_u64> b = operand<km_u64>(c.b, Fill::random, rng);
        const km_pL total = c.a + c.b;
        const auto* params = c64.make_parameters(nullptr, storage, total, 1);
        GuardedWork work(c64.get_memory(total, 1));
        auto* base = static_cast<unsigned char*>(work.data());
        // With 176-byte transforms t2 starts at byte 176 and scratch at byte 352. The scratch area
        // is shared by the calls below, so nothing in it may be needed from one call to the next.
        void* t1 = base;
        void* t2 = base + params->transform_bytes;
        void* scratch = base + 2 * params->transform_bytes;

        params->forward_c64(t1, a.data(), c.a, scratch);
        // The first word of a transform records the operand's length in words.
        EXPECT_EQ(static_cast<km_u64*>(t1)[0], c.a);
        params->forward_c64(t2, b.data(), c.b, scratch);
        std::vector<km_u64> out(total);
        params->inverse_mul_c64(t1, t2, out.data(), 0, total, scratch);
        EXPECT_EQ(out, reference_product(a, b));

        // A square of the same operand through slot 4 and through the
        // transform slots gives the same words.
        alignas(16) unsigned char sq_storage[km_MULv3::btp_storage_bytes];
        // Built in a second buffer because params is used again further down for the composed
        // product.
        const auto* sq_params = c64.make_parameters(nullptr, sq_storage, 2 * c.a, 1);
        GuardedWork sq_work(c64.get_memory(2 * c.a, 1));
        void* ts = sq_work.data();
        // A square needs a single transform, so scratch can follow it directly. The reported size
        // has room for two, which leaves space at the end.
        void* sq_scratch = static_cast<unsigned char*>(ts) + sq_params->transform_bytes;
        sq_params->forward_c64(ts, a.data(), c.a, sq_scratch);
        std::vector<km_u64> by_transform(2 * c.a);
        sq_params->inverse_sqr_c64(ts, by_transform.data(), 0, 2 * c.a, sq_scratch);
        std::vector<km_u64> by_slot(2 * c.a);
        GuardedWork slot_work(c64.get_memory(2 * c.a, 1));
        c64.sqr(nullptr, by_slot.data(), a.data(), c.a, slot_work.data(), 1);
        EXPECT_EQ(by_transform, by_slot);
        EXPECT_TRUE(sq_work.intact());

        // The composed slots of the parameter object (defaults of the interface).
        std::vector<km_u64> composed(total);
        GuardedWork composed_work(c64.get_memory(total, 1));
        params->mul_c64(composed.data(), a.data(), c.a, b.data(), c.b, composed_work.data());
        EXPECT_EQ(composed, reference_product(a, b));
        EXPECT_TRUE(composed_work.intact());
        EXPECT_TRUE(work.intact());
    }
}

// An empty operand gives a zero window: only the window's end - start words
// are written, whatever the other operand's length.
TEST_F(BasecaseParameters, EmptyOperandZeroFillsOnlyTheWindow) {
    const std::vector<km_u64> a = {1, 2, 3, 4, 5};
    const auto* params = c64.make_parameters(nullptr, storage, 10, 1);
    GuardedWork work(c64.get_memory(10, 1));
    auto* base = static_cast<unsigned char*>(work.data());
    void* t1 = base;
    void* t2 = base + params->transform_bytes;
    void* scratch = base + 2 * params->transform_bytes;
    params->forward_c64(t1, a.data(), 5, scratch);
    // A null pointer is accepted together with length 0.
    params->forward_c64(t2, nullptr, 0, scratch);

    struct Window {
        const char* name;
        km_pL start, end;
    };
    // The window 2-4 must put zeros in the first two of the eight words and leave the other six at
    // 99. The window 3-3 must leave all eight alone.
    for (const Window& w : {Window{"whole", 0, 5}, Window{"inside", 2, 4}, Window{"empty", 3, 3}}) {
        SCOPED_TRACE(w.name);
        std::vector<km_u64> out(8, 99);
        params->inverse_mul_c64(t1, t2, out.data(), w.start, w.end, scratch);
        const std::size_t written = w.end - w.start;
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i], i < written ? 0u : 99u) << "word " << i;
        }
    }

    params->forward_c64(t1, nullptr, 0, scratch);
    std::vector<km_u64> square(4, 99);
    params->inverse_sqr_c64(t1, square.data(), 1, 3, scratch);
    EXPECT_EQ(square, (std::vector<km_u64>{0, 0, 99, 99}));
}

TEST_F(BasecaseParameters, ThirtyTwoBitTransformsStopTheProgram) {
    const std::vector<km_u32> a = {1, 2, 3};
    const auto run = kalvex_test::run_in_child("\n", [&] {
        const auto* params = c32.make_parameters(nullptr, storage, 6, 1);
        alignas(16) unsigned char work[4096];
        std::vector<km_u32> out(6);
        // Expected to end the child process with status 1. The empty result below shows that the
        // lambda did not get as far as its return.
        params->sqr_c32(out.data(), a.data(), 3, work);
        return std::string("returned");
    });
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.result, "");
    EXPECT_NE(kalvex_test::strip_colours(run.output).find("\n\n32-bit transform not supported in x64.\n\n"),
              std::string::npos);
}

}  // namespace
