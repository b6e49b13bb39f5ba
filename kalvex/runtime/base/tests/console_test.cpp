/*
 * Checks what the console printers write, character by character. Each check runs its printer
 * through run_in_child, which hands back the output, the exit status and the text the callback
 * returned. The table of printer_cases is run once per orientation with the colour sequences
 * stripped, so it fixes the text alone. The ConsoleColours tests compare the raw output instead
 * and fix the sequences and their order.
 */
#include "kalvex/runtime/base/console.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kalvex/testing/child_process.h"

namespace {

using kalvex_test::Orientation;
using kalvex_test::run_in_child;
using kalvex_test::strip_colours;

const std::string esc = "\x1b";
// Built from esc at start-up, so it must stay below it: objects in one file are initialised in the
// order they are defined.
const std::string white = esc + "[01;37m";

struct PrinterCase {
    const char* name;
    std::function<std::string()> print;  // returns what the printer returned, as text
    std::string expected_output;          // colours stripped
    // Empty for a printer that returns nothing; those go through none().
    std::string expected_result;
};

// Gives a printer without a return value the string-returning form that PrinterCase and
// run_in_child are used with here.
std::string none(std::function<void()> f) {
    f();
    return "";
}

const uint64_t u64_values[] = {1, 22, 333};
// INT64_MIN has no positive counterpart in 64 signed bits, so a printer that merely negated its
// argument would fail on it.
const int64_t s64_values[] = {-1, 0, INT64_MIN};
const uint8_t u8_values[] = {0, 255};
const uint16_t u16_values[] = {65535};
// The last value has all 32 bits set and would show as -1 if it were printed as signed.
const uint32_t u32_values[] = {1, 2, 4294967295u};
// The first value is the smallest 32-bit integer, written as a difference because 2147483648 by
// itself does not fit in an int.
const int32_t s32_values[] = {-2147483647 - 1, 7};
const double f64_values[] = {1.5, 0.25, 1e100};
const uint64_t seven[] = {7};

// The integer printers return the number of characters written, sign included: -5 gives 2, and
// INT64_MIN gives 20 for 19 digits and the minus. A column label is padded to the given width, so
// "ab" in 6 is followed by four spaces, while the eight characters of "abcdefgh" are neither cut
// nor separated from the value. The empty array is passed as a null pointer with count 0 and must
// still print its braces.
std::vector<PrinterCase> printer_cases() {
    return {
        {"u64_zero", [] { return std::to_string(kmb_CON_print_u64(0)); }, "0", "1"},
        {"u64_largest", [] { return std::to_string(kmb_CON_print_u64(UINT64_MAX)); }, "18446744073709551615", "20"},
        {"s64_negative", [] { return std::to_string(kmb_CON_print_s64(-5)); }, "-5", "2"},
        {"s64_smallest", [] { return std::to_string(kmb_CON_print_s64(INT64_MIN)); }, "-9223372036854775808", "20"},
        {"s64_positive", [] { return std::to_string(kmb_CON_print_s64(1234)); }, "1234", "4"},
        {"g", [] { return none([] { kmb_CON_print_g(0.0001234); }); }, "0.0001234", ""},
        {"f3", [] { return none([] { kmb_CON_print_f3(2.5); }); }, "2.500", ""},
        {"empty_array", [] { return none([] { kmb_CON_print_u64_array(nullptr, 0); }); }, "{}\n", ""},
        {"one_element_array", [] { return none([] { kmb_CON_print_u64_array(seven, 1); }); }, "{7}\n", ""},
        {"u64_list", [] { return none([] { kmb_CON_print_u64_list(u64_values, 3); }); }, "{1,22,333}\n", ""},
        {"u64_array_rev", [] { return none([] { kmb_CON_print_u64_array_rev(u64_values, 3); }); }, "{333,22,1}\n", ""},
        {"s64_array", [] { return none([] { kmb_CON_print_s64_array(s64_values, 3); }); },
         "{-1,0,-9223372036854775808}\n", ""},
        {"u8_array", [] { return none([] { kmb_CON_print_u8_array(u8_values, 2); }); }, "{0,255}\n", ""},
        {"u16_array", [] { return none([] { kmb_CON_print_u16_array(u16_values, 1); }); }, "{65535}\n", ""},
        {"u32_array", [] { return none([] { kmb_CON_print_u32_array(u32_values, 3); }); }, "{1,2,4294967295}\n", ""},
        {"u32_array_rev", [] { return none([] { kmb_CON_print_u32_array_rev(u32_values, 3); }); },
         "{4294967295,2,1}\n", ""},
        {"s32_array", [] { return none([] { kmb_CON_print_s32_array(s32_values, 2); }); }, "{-2147483648,7}\n", ""},
        {"f64_array", [] { return none([] { kmb_CON_print_f64_array(f64_values, 3); }); }, "{1.5,0.25,1e+100}\n", ""},
        {"yes", [] { return none([] { kmb_CON_yes_no(true); }); }, "Yes\n", ""},
        {"no", [] { return none([] { kmb_CON_yes_no(false); }); }, "No\n", ""},
        {"narrow_text", [] { return none([] { kmb_CON_print("ab\tc\n"); }); }, "ab\tc\n", ""},
        // Above 255 only the low 8 bits are shown: 0x141 is shown as 'A'.
        {"wide_text_low_byte", [] { return none([] { kmb_CON_wprint(L"x\u0141y"); }); }, "xAy", ""},
        {"setting", [] { return none([] { kmb_CON_print_setting("FFT: \t", "f64v1", 'Y'); }); }, "FFT: \tf64v1\n", ""},
        {"column_padded", [] { return none([] { kmb_CON_print_column("ab", 6, "v", 'G'); }); }, "ab    v\n", ""},
        {"column_label_too_long", [] { return none([] { kmb_CON_print_column("abcdefgh", 6, "v", 'G'); }); },
         "abcdefghv\n", ""},
        {"setting_u64", [] { return none([] { kmb_CON_print_setting_u64("Size: ", 4096, "words", 'G'); }); },
         "Size: 4096 words\n", ""},
        {"setting_commas", [] { return none([] { kmb_CON_print_setting_commas("Digits: ", 1234567, "digits", 'G'); }); },
         "Digits: 1,234,567 digits\n", ""},
        {"setting_g", [] { return none([] { kmb_CON_print_setting_g("Ratio: ", "x", 'T', 0.5); }); },
         "Ratio: 0.5 x\n", ""},
        {"warning", [] { return none([] { kmb_CON_warning("Careful."); }); }, "\nCareful.", ""},
    };
}

class ConsolePrinters : public ::testing::TestWithParam<Orientation> {};

// The narrow and the wide output paths must show the same characters.
TEST_P(ConsolePrinters, PrintExactlyTheExpectedText) {
    for (const PrinterCase& c : printer_cases()) {
        // Names the table row in a failure message, since all rows share the assertions below.
        SCOPED_TRACE(c.name);
        const auto run = run_in_child("", c.print, GetParam());
        // A failed ASSERT leaves the test, so the remaining rows are not run; the EXPECT lines
        // below let the loop go on.
        ASSERT_EQ(run.exit_status, 0);
        EXPECT_EQ(strip_colours(run.output), c.expected_output);
        EXPECT_EQ(run.result, c.expected_result);
    }
}

// The lambda supplies the last part of each test name, so a failure shows "wide" or "narrow"
// instead of an index.
INSTANTIATE_TEST_SUITE_P(BothOrientations, ConsolePrinters,
                         ::testing::Values(Orientation::wide, Orientation::narrow),
                         [](const auto& info) { return info.param == Orientation::wide ? "wide" : "narrow"; });

TEST(ConsoleColours, LettersSelectTheirEscapeSequences) {
    // A capital and its small letter share the colour number and differ in the first one: 'B'
    // gives 01;34 and 'b' gives 22;34. The row for 'x' covers a letter without a colour of its
    // own, which gives the same white as 'W'.
    const struct {
        char letter;
        const char* sequence;
    } rows[] = {
        {'B', "[01;34m"}, {'G', "[01;32m"}, {'P', "[01;35m"}, {'R', "[01;31m"}, {'T', "[01;36m"},
        {'Y', "[01;33m"}, {'b', "[22;34m"}, {'g', "[22;32m"}, {'p', "[22;35m"}, {'r', "[22;31m"},
        {'t', "[22;36m"}, {'y', "[22;33m"}, {'x', "[01;37m"}, {'W', "[01;37m"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(1, row.letter));
        const auto run = run_in_child("", [&] { return none([&] { kmb_CON_set_colour(row.letter); }); });
        // The table leaves out the escape character, which is put in front here.
        EXPECT_EQ(run.output, esc + row.sequence);
    }
}

TEST(ConsoleColours, SettersAndReset) {
    // All calls share one child, so the expected text is their sequences joined in call order;
    // moving a call means moving its piece below. Calling a setter without an argument must give
    // the bright form, as true does.
    const auto run = run_in_child("", [] {
        return none([] {
            kmb_CON_red(true);
            kmb_CON_red(false);
            kmb_CON_yellow();
            kmb_CON_green(false);
            kmb_CON_blue();
            kmb_CON_teal(false);
            kmb_CON_purple();
            kmb_CON_white();
            kmb_CON_reset();
        });
    });
    EXPECT_EQ(run.output, esc + "[01;31m" + esc + "[22;31m" + esc + "[01;33m" + esc + "[22;32m" + esc + "[01;34m" +
                              esc + "[22;36m" + esc + "[01;35m" + esc + "[01;37m" + esc + "[39;49m");
}

// A coloured piece always ends in white, so the next text is never tinted.
TEST(ConsoleColours, LabelledLinesEndInWhite) {
    const auto run = run_in_child("", [] { return none([] { kmb_CON_print_setting("L", "V", 'R'); }); });
    // White is set before the label as well as after the value, so the label does not depend on
    // the colour left by earlier output. The last white comes before the newline.
    EXPECT_EQ(run.output, white + "L" + esc + "[01;31m" + "V" + white + "\n");
    const auto yes = run_in_child("", [] { return none([] { kmb_CON_yes_no(true); }); });
    // Here no white comes first: the green sequence directly precedes the word.
    EXPECT_EQ(yes.output, esc + "[01;32mYes" + white + "\n");
}

}  // namespace
