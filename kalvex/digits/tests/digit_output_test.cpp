/*
 * Writes hexadecimal results into a scratch folder and compares the files with digits that GMP
 * derives from the same words. The output calls run in a child process, so that console text, exit
 * status and a returned string can be checked and a fatal stop does not end the test run.
 * HexOutput prepares the folder and the names, view presents a word vector as a number, and
 * oracle_hex supplies the expected digits. Compressed files are checked by reading them back
 * through a digit reader.
 */
#include "kalvex/digits/digit_output.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "kalvex/digits/digit_readers.h"
#include "kalvex/digits/reader_opening.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/testing/child_process.h"

namespace {

using kalvex_test::read_file;
using kalvex_test::run_in_child;
using kalvex_test::ScratchDirectory;
using kalvex_test::strip_colours;

// Heap of the compressed writer's buffer: room for a few of its minimum.
constexpr km_u64 heap_bytes = 1 << 20;

// The two short names become part of the file name, as in "Pi - Hex - Test.txt", so the paths in
// the tests depend on them.
struct HexOutput {
    ScratchDirectory folder;
    kxr_Computation computation;
    kxr_DigitFiles files;

    explicit HexOutput(km_u64 hex) {
        computation.hex = hex;
        computation.name_short = "Pi";
        computation.algorithm_short = "Test";
        files.path = folder.path().wstring();
    }
};

// The words' digits by GMP: 16 lower-case hexadecimal digits per fraction word.
std::string oracle_hex(const std::vector<km_u64>& fraction) {
    mpz_t x;
    mpz_init(x);
    // The order argument -1 means least significant word first, the order in which the tests store
    // a fraction.
    mpz_import(x, fraction.size(), -1, sizeof(km_u64), 0, 0, fraction.data());
    // The two extra bytes are for a sign and the terminator, as mpz_get_str requires; the resize
    // below cuts the string back to its digits.
    std::string text(mpz_sizeinbase(x, 16) + 2, '\0');
    mpz_get_str(text.data(), 16, x);
    text.resize(std::char_traits<char>::length(text.c_str()));
    mpz_clear(x);
    // GMP prints no leading zeros, but in a fraction they count. The word 0x0123456789abcdef
    // prints as 15 digits and gets one '0' in front.
    std::string padded(16 * fraction.size() - text.size(), '0');
    padded += text;
    return padded;
}

// exp counts whole words: the value is the words times 2^(64 * exp), so six words with exp -5
// leave one word before the point. T points into words, which must outlive the returned number.
kob_cdi_GFP view(std::vector<km_u64>& words, std::int64_t exp) {
    kob_cdi_GFP x(words.data(), words.size());
    x.T = words.data();
    x.L = words.size();
    x.exp = exp;
    return x;
}

TEST(DigitOutput, HexTextFileHoldsTheWordsDigits) {
    std::mt19937_64 random(3);
    std::vector<km_u64> words(6);
    for (auto& w : words) w = random();
    words.back() = 3;
    const std::vector<km_u64> fraction(words.begin(), words.end() - 1);
    // 70 digits are four whole fraction words and six digits of the fifth, so the output has to
    // stop inside a word.
    const km_u64 hex = 70;
    HexOutput out(hex);
    const auto run = run_in_child("", [&] {
        kxr_output_hex_B(out.computation, out.files, view(words, -5));
        std::string counts;
        // The counts leave the child as its result string, in digit order from 0 to f, and are
        // compared with counts taken from the GMP text.
        for (km_u64 c : out.files.hex_counts) counts += std::to_string(c) + ",";
        return counts;
    });
    ASSERT_EQ(run.exit_status, 0) << run.output;
    const std::string digits = oracle_hex(fraction).substr(0, hex);
    std::string expected = "3.";
    expected += digits;
    EXPECT_EQ(read_file(out.folder.path() / "Pi - Hex - Test.txt"), expected);
    std::string counts;
    for (char d : std::string("0123456789abcdef")) {
        counts += std::to_string(std::count(digits.begin(), digits.end(), d)) + ",";
    }
    EXPECT_EQ(run.result, counts);
    EXPECT_NE(strip_colours(run.output).find("Writing Hexadecimal Digits:   70  digits written\n\n"),
              std::string::npos);
}

TEST(DigitOutput, ResultBelowOneStartsWithZero) {
    std::vector<km_u64> words = {0x0123456789abcdefULL};
    HexOutput out(16);
    const auto run = run_in_child("", [&] {
        // exp -2 places the single word two words below the point. The first 16 fraction digits
        // are therefore zeros, and the word's own digits would start at the 17th.
        kxr_output_hex_B(out.computation, out.files, view(words, -2));
        return std::string();
    });
    ASSERT_EQ(run.exit_status, 0) << run.output;
    EXPECT_EQ(read_file(out.folder.path() / "Pi - Hex - Test.txt"), "0.0000000000000000");
}

// A request for zero digits must leave no trace, neither console text nor an empty file.
TEST(DigitOutput, NoHexDigitsWritesNothing) {
    std::vector<km_u64> words = {1, 3};
    HexOutput out(0);
    const auto run = run_in_child("", [&] {
        kxr_output_hex_B(out.computation, out.files, view(words, -1));
        return std::string();
    });
    EXPECT_EQ(run.output, "");
    EXPECT_TRUE(std::filesystem::is_empty(out.folder.path()));
}

TEST(DigitOutput, FatalStops) {
    std::vector<km_u64> words = {1, 3};
    HexOutput out(16);
    const auto range = run_in_child("\n", [&] {
        // With exp 0 both words lie before the point, and an integer part of two words is refused.
        kxr_output_hex_B(out.computation, out.files, view(words, 0));
        return std::string("returned");
    });
    EXPECT_EQ(range.exit_status, 1);
    EXPECT_NE(strip_colours(range.output).find("Number is out of range."), std::string::npos);
    const auto base = run_in_child("\n", [&] {
        kxr_open_digit_writer(out.computation, out.files, 8, "3.");
        return std::string("returned");
    });
    EXPECT_EQ(base.exit_status, 1);
    EXPECT_NE(strip_colours(base.output).find("Invalid Base"), std::string::npos);
}

TEST(DigitOutput, CompressedSingleAndSplitReadBack) {
    std::mt19937_64 random(11);
    std::vector<km_u64> words(26);
    for (auto& w : words) w = random();
    words.back() = 3;
    const std::vector<km_u64> fraction(words.begin(), words.end() - 1);
    // Four split files, the last one partial; a file holds at least 100 digits.
    const km_u64 hex = 390;
    const std::string digits = oracle_hex(fraction).substr(0, hex);
    struct Layout {
        const char* name;
        // A negative value asks for one file holding all digits.
        std::int64_t digits_per_file;
        const char* first_file;
    };
    const Layout layouts[] = {
        {"single", -1, "Pi - Hex - Test - 0.kxd"},
        {"split_by_128", 128, "Pi - Hex - Test/Pi - Hex - Test - 0.kxd"},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        HexOutput out(hex);
        out.files.digits_per_file = layout.digits_per_file;
        const auto run = run_in_child("", [&] {
            kmb_Heap heap;
            heap.init(nullptr, heap_bytes);
            // The computation keeps a pointer to this heap, so the heap may be destroyed only
            // after the output call has returned.
            out.computation.heap = &heap;
            kxr_output_hex_B(out.computation, out.files, view(words, -25));
            heap.destroy();
            return std::string();
        });
        ASSERT_EQ(run.exit_status, 0) << strip_colours(run.output);
        try {
            // Only the first file is named. In the split layout, reading all 390 digits makes the
            // reader go on to the files after it. The false argument asks for characters instead
            // of raw values, so the result compares directly with the GMP text.
            auto reader = DigitIO::open_reader((out.folder.path() / layout.first_file).wstring(), false, 1 << 16);
            // Only a single file or a stream's last file records the total.
            if (layout.digits_per_file < 0) {
                EXPECT_EQ(reader->get_digits(), hex);
            }
            std::string back(hex, '\0');
            reader->read_digits(0, back.data(), hex);
            EXPECT_EQ(back, digits);
        } catch (const km_exception& e) {
            ADD_FAILURE() << "reader: code " << e.code << " " << e.text;
        }
    }
}

}  // namespace
