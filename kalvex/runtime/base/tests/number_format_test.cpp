/*
 * Checks the exact text that the byte-size, comma-group and three-decimal formatters return, what
 * the console printers write and count, and how the narrow and wide character buffers grow. Most
 * checks are table driven: a struct describes one row, an array holds the rows, and a
 * parameterised suite runs its body once per row. Where a formatter has a wide form, the expected
 * narrow text is widened one char at a time, so those texts have to stay plain ASCII. Printer
 * checks run in a child, which gives back the printed characters and a result string separately.
 * The buffer checks run in the test process against a small heap of their own.
 */
#include "kalvex/runtime/base/number_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "kalvex/runtime/base/heap.h"
#include "kalvex/testing/child_process.h"

namespace number_format_test {

namespace {

using kalvex_test::Orientation;
using kalvex_test::run_in_child;

constexpr std::uint64_t u64_max = std::numeric_limits<std::uint64_t>::max();

struct BytesCase {
    const char* name;
    std::uint64_t bytes;
    // 0 cuts the figure, 1 rounds it up unless it is exact, and -1 snaps up to the next power of
    // two when the number starts with at least six one bits. 129536 is binary 11111101000000000
    // and snaps to 128 KiB; 64000 is 1111101000000000, with only five leading ones, and is cut to
    // 62.5 KiB as in mode 0.
    int mode;
    // A figure below 1 shows its zero as one of the three digits: 1000 / 1024 = 0.976 becomes 0.97
    // or 0.98. Three whole digits get a leading space in place of the point, so scaled figures
    // stay four characters wide.
    const char* expected;
};

// Expected texts worked out by hand: unit u is the smallest with bytes < 1000 *
// 1024^u, the figure bytes * 1000 / 1024^u is cut (or rounded up) to three
// significant digits.
const BytesCase bytes_cases[] = {
    {"zero", 0, 0, "0 bytes"},
    {"one_byte", 1, 0, "1 bytes"},
    {"largest_plain_count", 999, 0, "999 bytes"},
    {"thousand_down", 1000, 0, "0.97 KiB"},
    {"thousand_up", 1000, 1, "0.98 KiB"},
    {"thousand_snap_is_not_snapped", 1000, -1, "0.97 KiB"},
    {"just_below_1_KiB_down", 1023, 0, "0.99 KiB"},
    {"just_below_1_KiB_up", 1023, 1, "1.00 KiB"},
    {"one_KiB", 1024, 0, "1.00 KiB"},
    {"one_and_a_half_KiB", 1536, 0, "1.50 KiB"},
    {"one_and_a_half_KiB_up", 1536, 1, "1.50 KiB"},
    {"ten_KiB", 10240, 0, "10.0 KiB"},
    {"hundred_KiB", 102400, 0, " 100 KiB"},
    {"largest_KiB_down", 1023999, 0, " 999 KiB"},
    {"largest_KiB_up_carries_to_MiB", 1023999, 1, "0.98 MiB"},
    {"first_MiB_figure", 1024000, 0, "0.97 MiB"},
    {"first_MiB_figure_up", 1024000, 1, "0.98 MiB"},
    {"just_below_1_MiB", 1048575, 0, "0.99 MiB"},
    {"just_below_1_MiB_snapped", 1048575, -1, "1.00 MiB"},
    {"just_below_1_MiB_rounds_to_one_up", 1043333, 1, "1.00 MiB"},
    {"just_below_1_MiB_cut_down", 1043333, 0, "0.99 MiB"},
    {"five_million_down", 5000000, 0, "4.76 MiB"},
    {"five_million_up", 5000000, 1, "4.77 MiB"},
    {"nine_digits", 123456789, 0, " 117 MiB"},
    {"ten_to_the_9_down", 1000000000, 0, " 953 MiB"},
    {"ten_to_the_9_up", 1000000000, 1, " 954 MiB"},
    {"ten_to_the_9_snap_unchanged", 1000000000, -1, " 953 MiB"},
    {"just_below_1_GiB", 1073741823, 0, "0.99 GiB"},
    {"just_below_1_GiB_snapped", 1073741823, -1, "1.00 GiB"},
    {"a_little_below_1_GiB_snapped", 1073741000, -1, "1.00 GiB"},
    {"run_of_six_then_a_zero_snaps", 129536, -1, " 128 KiB"},
    {"run_of_six_then_a_zero_down", 129536, 0, " 126 KiB"},
    {"run_of_five_does_not_snap", 64000, -1, "62.5 KiB"},
    {"eleven_low_ones_snap", 2047, -1, "2.00 KiB"},
    {"ten_to_the_12", 1000000000000, 0, " 931 GiB"},
    {"two_to_the_54", std::uint64_t{1} << 54, 0, "16.0 PiB"},
    {"two_to_the_60", std::uint64_t{1} << 60, 0, "1.00 EiB"},
    {"two_to_the_60_plus_one_up", (std::uint64_t{1} << 60) + 1, 1, "1.01 EiB"},
    {"largest_down", u64_max, 0, "15.9 EiB"},
    {"largest_up", u64_max, 1, "16.0 EiB"},
    {"largest_snapped", u64_max, -1, "16.0 EiB"},
};

class ByteSizeTexts : public ::testing::TestWithParam<BytesCase> {};

TEST_P(ByteSizeTexts, ShowThreeSignificantDigitsAndABinaryUnit) {
    const BytesCase& c = GetParam();
    EXPECT_EQ(kmb_STR_bytes(c.bytes, c.mode), c.expected);
    // The iterator-range constructor below converts each char to one wchar_t, which is right only
    // for ASCII text.
    std::string expected = c.expected;
    EXPECT_EQ(kmb_STR_bytes_w(c.bytes, c.mode), std::wstring(expected.begin(), expected.end()));
}

// The row name becomes the suffix of the test name. googletest takes only letters, digits and
// underscores there and refuses duplicates, so a new row needs its own name in that form.
INSTANTIATE_TEST_SUITE_P(Table, ByteSizeTexts, ::testing::ValuesIn(bytes_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct CommasCase {
    const char* name;
    std::int64_t value;
    const char* expected;
};

// The negative rows check that the sign is not counted as a digit: -999 gets no comma. The
// smallest value has a magnitude one above the largest int64_t, so it cannot be negated in the
// signed type without overflow.
const CommasCase commas_cases[] = {
    {"zero", 0, "0"},
    {"three_digits", 999, "999"},
    {"four_digits", 1000, "1,000"},
    {"seven_digits", 1234567, "1,234,567"},
    {"negative_three_digits", -999, "-999"},
    {"negative_four_digits", -1000, "-1,000"},
    {"largest", std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
    {"smallest", std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
};

class CommaGroups : public ::testing::TestWithParam<CommasCase> {};

TEST_P(CommaGroups, SeparateGroupsOfThreeDigits) {
    const CommasCase& c = GetParam();
    std::string expected = c.expected;
    EXPECT_EQ(kmb_STR_commas(c.value), expected);
    EXPECT_EQ(kmb_STR_commas_w(c.value), std::wstring(expected.begin(), expected.end()));
}

INSTANTIATE_TEST_SUITE_P(Table, CommaGroups, ::testing::ValuesIn(commas_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first value would be -1 if it passed through a signed type. The second has a full leading
// group of three digits, where a comma in front would be wrong.
TEST(UnsignedCommas, CountsBeyondTheSignedRange) {
    EXPECT_EQ(kmb_STR_commas_u64(u64_max), "18,446,744,073,709,551,615");
    EXPECT_EQ(kmb_STR_commas_u64(100000), "100,000");
}

struct Fixed3Case {
    const char* name;
    double value;
    const char* expected;
};

// The value is rounded to whole thousandths before it is split: 12.3456 is 12345.6 thousandths, so
// 12346 and then 12.346. Rounding first lets 1234.9996 carry into 1235.000, and the fraction needs
// zero padding, as 50 thousandths must read 050.
const Fixed3Case fixed3_cases[] = {
    {"zero", 0.0, "0.000"},
    {"half_step", 2.5, "2.500"},
    {"rounds_down_below_half", 0.0004, "0.000"},
    {"rounds_up", 12.3456, "12.346"},
    {"negative", -0.5, "-0.500"},
    {"two_digit_fraction", 0.05, "0.050"},
    {"one_digit_fraction", 0.005, "0.005"},
    {"carries_into_the_whole_part", 1234.9996, "1235.000"},
    {"two_hours", 7200.0, "7200.000"},
};

class ThreeDecimals : public ::testing::TestWithParam<Fixed3Case> {};

TEST_P(ThreeDecimals, RoundHalfUp) {
    const Fixed3Case& c = GetParam();
    std::string expected = c.expected;
    EXPECT_EQ(kmb_STR_fixed3(c.value), expected);
    EXPECT_EQ(kmb_STR_fixed3_w(c.value), std::wstring(expected.begin(), expected.end()));
}

INSTANTIATE_TEST_SUITE_P(Table, ThreeDecimals, ::testing::ValuesIn(fixed3_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct PrinterCase {
    const char* name;
    // A plain function pointer, so a row's lambda may not capture anything; its arguments have to
    // be constants.
    int (*print)();
    const char* expected;
};

// The width is a minimum and the sign counts towards it: -5 in width 4 gets two spaces, while -123
// in width 3 runs to four characters rather than losing one.
const PrinterCase printer_cases[] = {
    {"u64_right_pads", [] { return kmb_CON_print_u64_right(42, 5); }, "   42"},
    {"u64_right_never_truncates", [] { return kmb_CON_print_u64_right(123456, 3); }, "123456"},
    {"u64_right_zero_width", [] { return kmb_CON_print_u64_right(0, 0); }, "0"},
    {"u64_right_beyond_the_internal_field", [] { return kmb_CON_print_u64_right(42, 60); },
     "                                                          42"},
    {"s64_right_sign_without_width", [] { return kmb_CON_print_s64_right(-5, 0); }, "-5"},
    {"s64_right_sign_next_to_digits", [] { return kmb_CON_print_s64_right(-5, 4); }, "  -5"},
    {"s64_right_sign_widens_a_full_field", [] { return kmb_CON_print_s64_right(-123, 3); }, "-123"},
    {"s64_right_positive", [] { return kmb_CON_print_s64_right(77, 3); }, " 77"},
    {"commas_unpadded", [] { return kmb_CON_print_u64_commas(1234567, 0); }, "1,234,567"},
    {"commas_padded", [] { return kmb_CON_print_u64_commas(1234567, 12); }, "   1,234,567"},
    {"commas_largest", [] { return kmb_CON_print_u64_commas(u64_max, 0); }, "18,446,744,073,709,551,615"},
};

class NumberPrinters : public ::testing::TestWithParam<PrinterCase> {};

TEST_P(NumberPrinters, PrintAndCountTheCharacters) {
    const PrinterCase& c = GetParam();
    // A C stream keeps the orientation its first use gives it, so wide and narrow output each need
    // a child of their own.
    for (Orientation orientation : {Orientation::wide, Orientation::narrow}) {
        auto run = run_in_child("", [&] { return std::to_string(c.print()); }, orientation);
        EXPECT_EQ(run.output, c.expected);
        // The printer returns the characters written, padding and sign included: "  -5" must give
        // 4.
        EXPECT_EQ(run.result, std::to_string(std::string(c.expected).size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NumberPrinters, ::testing::ValuesIn(printer_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The calls add no separator or newline. The only gap, before 100, is the padding of the
// three-digit figure itself.
TEST(ByteSizePrinter, PrintsTheTextForm) {
    auto run = run_in_child("", [] {
        kmb_CON_print_bytes(1536, 0);
        kmb_CON_print_bytes(102400, 0);
        kmb_CON_print_bytes(999, 1);
        return std::string();
    });
    EXPECT_EQ(run.output, "1.50 KiB 100 KiB999 bytes");
}

// The buffer functions are template arguments, so one body checks the narrow and wide forms
// against the same growth steps.
template <typename Buffer, typename Char, void (*init)(kmb_Heap*, Buffer&), void (*push)(kmb_Heap*, Buffer&, Char)>
void check_growth() {
    kmb_Heap heap{};
    heap.init(nullptr, 1 << 16);
    Buffer buffer{};
    init(&heap, buffer);
    EXPECT_EQ(buffer.length, 0u);
    EXPECT_EQ(buffer.capacity, 16u);
    const Char* first_array = buffer.data;
    struct Step {
        int pushes;
        std::uint64_t capacity;
    };
    int pushed = 0;
    // The push counts are running totals, not increments. The array doubles only when a push finds
    // it full: 16 pushes still fit in 16, the 17th makes it 32 and the 33rd makes it 64.
    for (Step step : {Step{16, 16}, Step{17, 32}, Step{32, 32}, Step{33, 64}}) {
        // The letter depends only on the position, so the loop after the steps can tell whether
        // both moves to a larger array kept every element in place.
        for (; pushed < step.pushes; pushed++) push(&heap, buffer, static_cast<Char>('a' + pushed % 26));
        EXPECT_EQ(buffer.length, static_cast<std::uint64_t>(step.pushes));
        EXPECT_EQ(buffer.capacity, step.capacity);
        EXPECT_EQ(heap.live_count, 1u);  // the outgrown array was freed
    }
    EXPECT_NE(buffer.data, first_array);
    for (int i = 0; i < pushed; i++) EXPECT_EQ(buffer.data[i], static_cast<Char>('a' + i % 26)) << i;
    // Only the pointer is passed, yet the count of this heap must fall to 0. This has to come
    // before destroy, while the heap can still be asked.
    kmb_ALC_free_if(buffer.data);
    EXPECT_EQ(heap.live_count, 0u);
    heap.destroy();
}

TEST(GrowableBuffers, NarrowDoublesWhenFull) {
    check_growth<kmb_STR_Buffer, char, kmb_STR_buffer_init, kmb_STR_buffer_push>();
}

TEST(GrowableBuffers, WideDoublesWhenFull) {
    check_growth<kmb_STR_WBuffer, wchar_t, kmb_STR_wbuffer_init, kmb_STR_wbuffer_push>();
}

// With a null heap the same growth rule must hold: the text has 27 characters, so the 17th push
// doubles the capacity from 16 to 32. The text is rebuilt from data and length, so no terminator
// is relied on.
TEST(GrowableBuffers, UseTheCHeapWithoutAWorkingHeap) {
    kmb_STR_WBuffer buffer{};
    kmb_STR_wbuffer_init(nullptr, buffer);
    for (wchar_t c : std::wstring(L"checkpoint line\twith fields")) kmb_STR_wbuffer_push(nullptr, buffer, c);
    EXPECT_EQ(std::wstring(buffer.data, buffer.length), L"checkpoint line\twith fields");
    EXPECT_EQ(buffer.capacity, 32u);
    kmb_ALC_free_if(buffer.data);
}

}  // namespace

}  // namespace number_format_test
