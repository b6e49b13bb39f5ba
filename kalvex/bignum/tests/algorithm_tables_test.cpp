// The tables of the build these tests link (the SSE3 build, "x64 SSE3 ~
// Pelrix"): selection, memory, parameter holders and the printout.
#include "kalvex/bignum/algorithm_tables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "kalvex/bignum/basecase_algorithm.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/testing/child_process.h"

namespace {

using km_MULv3::convolution_tables;

struct SelectionCase {
    const char* name;
    km_pL L;
    const char* long_name;  // of the chosen algorithm; null: no row
};

// Row maxima are inclusive, so each switch is checked from both sides: length 54 still takes the
// first row and 55 the second. Past the last maximum there is no fallback, and the look-up throws.
TEST(ConvolutionTables, SixtyFourBitRowsSwitchAtTheirMaxima) {
    const SelectionCase cases[] = {
        {"one_word", 1, "Basecase/Karatsuba"},
        {"last_basecase", 54, "Basecase/Karatsuba"},
        {"first_fft", 55, "Floating-Point FFT"},
        {"last_fft", 17'409, "Floating-Point FFT"},
        {"first_ntt", 17'410, "Hybrid NTT"},
        {"last_ntt", 4'294'967'296, "Hybrid NTT"},
        {"first_vst", 4'294'967'297, "VST Algorithm"},
        {"last_vst", 9'895'604'649'984, "VST Algorithm"},
        {"beyond", 9'895'604'649'985, nullptr},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The throw is the whole expectation here. Going on would call select_c64 again outside
        // EXPECT_THROW and end the test with an exception.
        if (c.long_name == nullptr) {
            EXPECT_THROW(km_MULv3::select_c64(c.L), km_exception);
            continue;
        }
        EXPECT_STREQ(km_MULv3::select_c64(c.L).long_name, c.long_name);
    }
}

// Each maximum is twice its 64-bit counterpart, since a 64-bit word is two of these: 54 becomes
// 108, 17,409 becomes 34,818 and 2^32 becomes 2^33. An odd length such as 109 already needs the
// next row.
TEST(ConvolutionTables, ThirtyTwoBitRowsAreTheSixtyFourBitOnesInHalfWords) {
    const SelectionCase cases[] = {
        {"last_basecase", 108, "Basecase/Karatsuba"},
        {"first_fft", 109, "Floating-Point FFT"},
        {"last_fft", 34'818, "Floating-Point FFT"},
        {"first_ntt", 34'819, "Hybrid NTT"},
        {"last_ntt", 8'589'934'592, "Hybrid NTT"},
        {"last_vst", 19'791'209'299'968, "VST Algorithm"},
        {"beyond", 19'791'209'299'969, nullptr},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.long_name == nullptr) {
            EXPECT_THROW(km_MULv3::select_c32(c.L), km_exception);
            continue;
        }
        EXPECT_STREQ(km_MULv3::select_c32(c.L).long_name, c.long_name);
    }
}

// The forward tables have no rows for the two short-length algorithms; their first row serves
// everything up to 2^32 words. The second row ends where the multiply table does, but its
// algorithm goes by another long name.
TEST(ConvolutionTables, ForwardTransformTablesHoldTheNttAndVersionOne) {
    const km_MULv3::AlgorithmTable& forward = convolution_tables().forward_c64;
    // An ASSERT, because the lines below index both rows and must not run on a shorter table.
    ASSERT_EQ(forward.rows.size(), 2u);
    EXPECT_EQ(forward.rows[0].max_length, km_u64{1} << 32);
    EXPECT_STREQ(forward.rows[0].algorithm->long_name, "Hybrid NTT");
    EXPECT_EQ(forward.rows[1].max_length, 9'895'604'649'984u);
    EXPECT_STREQ(forward.rows[1].algorithm->long_name, "Vector Transform");
    const km_MULv3::AlgorithmTable& forward32 = convolution_tables().forward_c32;
    ASSERT_EQ(forward32.rows.size(), 2u);
    EXPECT_EQ(forward32.rows[0].max_length, km_u64{1} << 33);
    EXPECT_EQ(forward32.rows[1].max_length, 19'791'209'299'968u);
}

// An algorithm's limit is separate from its row's maximum. Taken as bits, 27,648 is 432 words of
// 64 bits, far beyond the 54 at which the first row stops. For the last row the two meet:
// 9,895,604,649,984 * 64 = 633,318,697,598,976.
TEST(ConvolutionTables, AlgorithmLimitsOfThisBuild) {
    const km_MULv3::AlgorithmTable& c64 = convolution_tables().multiply_c64;
    const km_MULv3::AlgorithmTable& c32 = convolution_tables().multiply_c32;
    EXPECT_EQ(c32.rows[0].algorithm->limit, 13'824u);
    EXPECT_EQ(c64.rows[0].algorithm->limit, 27'648u);
    EXPECT_EQ(c64.rows[1].algorithm->limit, km_u64{1} << 34);
    EXPECT_EQ(c64.rows[2].algorithm->limit, 8'795'824'586'752u);
    EXPECT_EQ(c64.rows[3].algorithm->limit, 633'318'697'598'976u);
    EXPECT_EQ(convolution_tables().forward_c64.rows[1].algorithm->limit, 633'318'697'598'976u);
}

TEST(ConvolutionTables, NoRowThrowsTheGenericExceptionWithCodeMinusFour) {
    try {
        km_MULv3::memory_c64(9'895'604'649'985, 1);
        // Without this line a look-up that returned normally would pass the test unnoticed.
        FAIL() << "no exception";
    } catch (const km_exception& e) {
        EXPECT_EQ(e.code, -4);
        EXPECT_STREQ(e.name, "Generic Exception");
        EXPECT_EQ(e.message, nullptr);
        EXPECT_TRUE(e.text.empty());
    }
    // Value-initialised, so params starts out null and the last check can tell whether the failed
    // call wrote to it.
    km_MULv3::ParameterHolder holder{};
    EXPECT_THROW(km_MULv3::make_tp_c64(holder, 9'895'604'649'985, 1, nullptr), km_exception);
    EXPECT_EQ(holder.params, nullptr) << "a failed look-up writes nothing";
}

// The memory of a length covers every shorter product, whichever row serves it.
TEST(ConvolutionTables, MemoryCoversEveryShorterRow) {
    // 54 is the longest product the first row serves and 100 falls in the second. The memory for
    // 100 must be the larger of the two needs, while 20 has no shorter row beneath it and needs
    // just its own.
    const auto& basecase = km_MULv3::select_c64(54);
    const auto& fft = km_MULv3::select_c64(100);
    EXPECT_GE(km_MULv3::memory_c64(100, 1), basecase.get_memory(54, 1));
    EXPECT_EQ(km_MULv3::memory_c64(100, 1), std::max(basecase.get_memory(54, 1), fft.get_memory(100, 1)));
    EXPECT_EQ(km_MULv3::memory_c64(20, 1), basecase.get_memory(20, 1));
    // The x2 form takes the length of one operand, so 50 stands for a product of 100 words.
    EXPECT_EQ(km_MULv3::memory_c64_x2(50, 1), km_MULv3::memory_c64(100, 1));
    EXPECT_EQ(km_MULv3::memory_c32(200, 1),
              std::max(km_MULv3::select_c32(108).get_memory(108, 1), km_MULv3::select_c32(200).get_memory(200, 1)));
}

TEST(ConvolutionTables, ParameterHolderReceivesTheChosenRowsObject) {
    km_MULv3::ParameterHolder holder{};
    km_MULv3::make_tp_c64(holder, 40, 2, nullptr);
    // The object is built inside the holder's own storage, so it lives only as long as the holder
    // does and must not be freed separately.
    ASSERT_EQ(static_cast<void*>(holder.params), static_cast<void*>(holder.storage));
    // The downcast holds only because a length of 40 selects the basecase row; a length above 54
    // would put an object of another class here.
    EXPECT_EQ(static_cast<const km_MULB::btp_t*>(holder.params)->n, 40u);

    km_MULv3::make_tp_c32(holder, 41, 2, nullptr);
    EXPECT_EQ(holder.params->bits, 41u * 32u);
}

TEST(ConvolutionTables, SwapModeRowsPastTheHybridNttTakeTheVectorTransform) {
    // Both the hybrid NTT's rows and the Vector Transform's rows after them
    // size their swap files and give a forward-transform object of their own.
    const km_pL past_ntt = convolution_tables().forward_c64.rows.front().max_length + 1;
    // The sizes start at zero, so the checks below fail if a call leaves its output unset. The two
    // lengths are 2^32 and 2^32 + 1, either side of the switch between the rows.
    km_u64 ntt_disk = 0;
    km_u64 vst_disk = 0;
    km_u64 ram = 0;
    km_MULv3::sizes_f_c64(ntt_disk, ram, past_ntt - 1, 1 << 20, 1);
    km_MULv3::sizes_f_c64(vst_disk, ram, past_ntt, 1 << 20, 1);
    EXPECT_GT(ntt_disk, 0u);
    EXPECT_GT(vst_disk, 0u);
    km_MULv3::TransformHolder ntt{};
    km_MULv3::TransformHolder vst{};
    km_MULv3::make_ftp_c64(ntt, past_ntt - 1, 1 << 30, 1 << 20, 1, nullptr);
    km_MULv3::make_ftp_c64(vst, past_ntt, 1 << 30, 1 << 20, 1, nullptr);
    // Asserted before the typeid comparison, since typeid of a dereferenced null pointer throws.
    // With valid objects it reports their dynamic classes.
    ASSERT_NE(ntt.params, nullptr);
    ASSERT_NE(vst.params, nullptr);
    EXPECT_NE(typeid(*ntt.params), typeid(*vst.params));
}

// Parameter objects whose same_parameters gives a fixed answer: two objects
// of different classes never share transforms even when it says yes, and an
// object shares with itself without being asked.
template <bool answer>
class FixedParameters final : public km_MULv3::abstract_btp {
public:
    // 64 * 40 is the bit count of the 40-word objects it is compared with, so a difference in size
    // cannot be what keeps them apart.
    FixedParameters() : abstract_btp(nullptr, 64 * 40, 336, 0) {}
    // The transforms do nothing, as these objects are only ever compared.
    void forward_c32(void*, const km_u32*, km_pL, void*) const override {}
    void inverse_sqr_c32(void*, km_u32*, km_pL, km_pL, void*) const override {}
    void inverse_mul_c32(void*, void*, km_u32*, km_pL, km_pL, void*) const override {}
    bool same_parameters(const abstract_btp&) const override { return answer; }
};

TEST(ConvolutionTables, TransformsCombineOnlyWithinOneClassAndShape) {
    km_MULv3::ParameterHolder a{};
    km_MULv3::ParameterHolder b{};
    km_MULv3::ParameterHolder c{};
    km_MULv3::make_tp_c64(a, 40, 1, nullptr);
    km_MULv3::make_tp_c64(b, 40, 1, nullptr);
    km_MULv3::make_tp_c64(c, 41, 1, nullptr);
    const FixedParameters<true> always;
    const FixedParameters<false> never;
    const FixedParameters<false> never_either;
    EXPECT_TRUE(km_MULv3::ftp_equal(*a.params, *a.params));
    EXPECT_TRUE(km_MULv3::ftp_equal(*a.params, *b.params));
    EXPECT_FALSE(km_MULv3::ftp_equal(*a.params, *c.params));
    // Asked in both orders, so that a check which trusted just one side's same_parameters would be
    // caught: the fake says yes, and the class still has to decide.
    EXPECT_FALSE(km_MULv3::ftp_equal(always, *a.params));
    EXPECT_FALSE(km_MULv3::ftp_equal(*a.params, always));
    // The same object twice is equal although it answers no. Two objects of that class do get
    // asked, so the next line is false.
    EXPECT_TRUE(km_MULv3::ftp_equal(never, never));
    EXPECT_FALSE(km_MULv3::ftp_equal(never, never_either));
}

// Every algorithm of the multiply tables multiplies, whatever its row.
TEST(ConvolutionTables, EveryRowsAlgorithmMultiplies) {
    const km_u64 a[3] = {~km_u64{0}, 5, ~km_u64{0}};
    const km_u64 b[2] = {~km_u64{0}, ~km_u64{0}};
    // b = 2^128 - 1, so a * b = a * 2^128 - a.
    km_u64 expected[5];
    {
        const km_u64 shifted[5] = {0, 0, a[0], a[1], a[2]};
        const km_u64 minus[5] = {a[0], a[1], a[2], 0, 0};
        unsigned __int128 borrow = 0;
        for (int i = 0; i < 5; ++i) {
            const unsigned __int128 lhs = shifted[i];
            // Widened to 128 bits because the sum can reach 2^64: at i = 2, minus is all ones and
            // the borrow is 1, which would wrap to 0 in a word. The five words come out as 1, 2^64
            // - 6, 2^64 - 1, 4 and 2^64 - 1.
            const unsigned __int128 rhs = static_cast<unsigned __int128>(minus[i]) + borrow;
            expected[i] = static_cast<km_u64>(lhs - rhs);
            borrow = lhs < rhs ? 1 : 0;
        }
    }
    for (const km_MULv3::AlgorithmRow& row : convolution_tables().multiply_c64.rows) {
        SCOPED_TRACE(row.algorithm->long_name);
        const auto& algorithm = static_cast<const km_MULv3::algorithm_p<unsigned long>&>(*row.algorithm);
        // Each row gets the tables it builds for this product, as a
        // computation gives them: an algorithm with a table of its own stops
        // on a product that comes without it.
        const km_u64 bits = 5 * 64;
        // aligned_alloc wants a multiple of the alignment, so the size is rounded up to 64. The
        // further 64 bytes below keep the request above zero for an algorithm that has no table: 0
        // gives 64 and 100 gives 192.
        const km_u64 table_bytes = (algorithm.get_table_size(bits) + 63) / 64 * 64;
        const std::unique_ptr<void, void (*)(void*)> table_memory(std::aligned_alloc(64, table_bytes + 64), std::free);
        km_MULv3::TwiddleTables tables{};
        algorithm.build_table(&tables, bits, table_memory.get());
        std::vector<unsigned char> work(algorithm.get_memory(5, 1));
        km_u64 out[5] = {};
        algorithm.mul(&tables, out, a, 3, b, 2, work.data(), 1);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(out[i], expected[i]) << "word " << i;
        }
        km_u64 top[2] = {};
        // Asks for words 3 and 4 of the product alone, the end being exclusive. They must match
        // the full product, including the carries that come up from the words left out.
        algorithm.mul_range(&tables, top, 3, 5, a, 3, b, 2, work.data(), 1);
        EXPECT_EQ(top[0], expected[3]);
        EXPECT_EQ(top[1], expected[4]);
        alignas(16) unsigned char storage[km_MULv3::btp_storage_bytes];
        // Without storage there is no object and the call returns null; with storage the same
        // arguments must give one.
        EXPECT_EQ(algorithm.make_parameters(nullptr, nullptr, 5, 1), nullptr);
        EXPECT_NE(algorithm.make_parameters(nullptr, storage, 5, 1), nullptr);
    }
}

// The printout of this build, as a user reads it and with its colours.
const char* const sse3_c64_text =
    "Convolution Algorithm Table (64-bit Word)\n"
    "\n"
    "Decimal Digits/word: 19.266\n"
    "\n"
    "   Maximum Convolution Length  (words/digits)  -  Algorithm\n"
    "                  54  -                 1,040  -  BKT    (Basecase/Karatsuba)\n"
    "              17,409  -               335,400  -  FFT    (Floating-Point FFT)\n"
    "       4,294,967,296  -        82,746,495,135  -  HNT    (Hybrid NTT)\n"
    "   9,342,922,766,896  -   180,000,000,000,487  -  VST    (VST Algorithm)\n"
    "\n"
    "\n";

// The first three rows show the same digits as the 64-bit text, because twice the half-size words
// cover the same bits. The last row is one word more than double, 18,685,845,533,793 against 2 *
// 9,342,922,766,896, which accounts for the 9 extra digits.
const char* const sse3_c32_text =
    "Convolution Algorithm Table (32-bit Word)\n"
    "\n"
    "Decimal Digits/word: 9.633\n"
    "\n"
    "   Maximum Convolution Length  (words/digits)  -  Algorithm\n"
    "                 108  -                 1,040  -  BKT    (Basecase/Karatsuba)\n"
    "              34,818  -               335,400  -  FFT    (Floating-Point FFT)\n"
    "       8,589,934,592  -        82,746,495,135  -  HNT    (Hybrid NTT)\n"
    "  18,685,845,533,793  -   180,000,000,000,496  -  VST    (VST Algorithm)\n"
    "\n"
    "\n";

TEST(ConvolutionTablePrinter, PrintsThisBuildsTables) {
    const auto c64 = kalvex_test::run_in_child("", [] {
        // The second argument is the decimal digits in a word, 64 * log10(2), and the digit column
        // follows from it: 54 * 19.2659 is 1,040.4, printed as 1,040.
        km_MULv3::AlgorithmTable::print_c64("64-bit Word", 19.265919722494797);
        return std::string("done");
    });
    // Colours are stripped so that a mismatch here concerns text or column widths; the next test
    // covers the colours.
    EXPECT_EQ(kalvex_test::strip_colours(c64.output), sse3_c64_text);
    const auto c32 = kalvex_test::run_in_child("", [] {
        km_MULv3::AlgorithmTable::print_c32("32-bit Word", 9.632959861247398);
        return std::string("done");
    });
    EXPECT_EQ(kalvex_test::strip_colours(c32.output), sse3_c32_text);
}

TEST(ConvolutionTablePrinter, NumbersInGreenAndAlgorithmsInTeal) {
    const auto run = kalvex_test::run_in_child("", [] {
        km_MULv3::AlgorithmTable::print_c64("64-bit Word", 19.265919722494797);
        return std::string("done");
    });
    const std::string green = "\x1b[01;32m";
    const std::string teal = "\x1b[01;36m";
    const std::string white = "\x1b[01;37m";
    EXPECT_NE(run.output.find("Decimal Digits/word: " + green + "19.266" + white + "\n\n"), std::string::npos);
    // The padding is part of the searched text and sits inside the coloured span, so moving a
    // colour code past the spaces fails this check even though the visible line would look the
    // same.
    EXPECT_NE(run.output.find(green + "                  54" + white + "  -  " + green + "               1,040" +
                              white + "  -  " + teal + "BKT    (Basecase/Karatsuba)" + white + "\n"),
              std::string::npos)
        << run.output;
}

}  // namespace
