#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <optional>
#include <string>

#include "kalvex/runtime/base/console.h"
#include "kalvex/testing/child_process.h"

namespace {

using kalvex_test::count_of;
using kalvex_test::run_in_child;
using kalvex_test::strip_colours;

std::string prompt_once(uint64_t min, uint64_t max) {
    return std::to_string(kmb_CON_prompt_number(L"N? ", min, max));
}

struct PromptCase {
    const char* name;
    std::string input;
    uint64_t min;
    uint64_t max;
    uint64_t expected;
    size_t prompts_shown;
};

// One line is one answer: a line that is not a number in range shows the
// prompt once more, however many characters it holds.
TEST(ConsolePrompt, OneLineIsOneAnswer) {
    const PromptCase cases[] = {
        {"plain", "5\n", 0, 7, 5, 1},
        {"digits_then_text_ask_again", "12abc\n7\n", 0, 100, 7, 2},
        {"text_asks_again_once", "abc\n4\n", 1, 7, 4, 2},
        {"text_where_zero_is_in_range", "abc\n4\n", 0, 7, 4, 2},
        {"above_range_asks_again", "9\n3\n", 0, 7, 3, 2},
        {"below_range_asks_again", "0\n2\n", 1, 7, 2, 2},
        {"empty_line_asks_again", "\n5\n", 0, 7, 5, 2},
        {"leading_space_asks_again", " 5\n6\n", 0, 7, 6, 2},
        {"trailing_space_asks_again", "5 \n6\n", 0, 7, 6, 2},
        {"sign_asks_again", "+5\n-5\n6\n", 0, 7, 6, 3},
        {"two_numbers_on_a_line_ask_again", "1 2\n3\n", 0, 7, 3, 2},
        // 2^64 + 1 is out of every range, not 1.
        {"past_64_bits_asks_again", "18446744073709551617\n3\n", 1, UINT64_MAX, 3, 2},
        {"largest_value", "18446744073709551615\n", 0, UINT64_MAX, UINT64_MAX, 1},
        {"leading_zeros", "007\n", 0, 7, 7, 1},
        {"overlong_line_asks_again", std::string(40, '1') + "\n2\n", 0, 7, 2, 2},
        {"cr_lf_line_end", "5\r\n", 0, 7, 5, 1},
        // A last answer without its newline still counts.
        {"answer_without_newline", "6", 0, 7, 6, 1},
        // The pauses ask with the whole range: any line is their ENTER.
        {"pause_takes_an_empty_line", "\n", 0, UINT64_MAX, 0, 1},
        {"pause_takes_any_text", "abc def\n", 0, UINT64_MAX, 0, 1},
    };
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = run_in_child(c.input, [&] { return prompt_once(c.min, c.max); });
        ASSERT_EQ(run.exit_status, 0) << run.output;
        EXPECT_EQ(run.result, std::to_string(c.expected));
        EXPECT_EQ(count_of(run.output, "N? "), c.prompts_shown);
    }
}

TEST(ConsolePrompt, InputIsEchoedInTealAndEndsInWhite) {
    const auto run = run_in_child("1\n", [] { return prompt_once(0, 7); });
    EXPECT_EQ(run.output, "N? \x1b[01;36m\x1b[01;37m");
}

// The rest of a refused line is not the answer to the next question.
TEST(ConsolePrompt, RestOfALineNeverReachesTheNextPrompt) {
    const auto run = run_in_child("12abc\n4\n5\n", [] {
        const std::string first = prompt_once(0, 100);
        return first + "," + prompt_once(0, 100);
    });
    ASSERT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.result, "4,5");
}

TEST(ConsoleReadNumber, GivesNoValueForALineThatIsNoNumber) {
    const auto run = run_in_child("2000000abc\n2000000\n", [] {
        const std::optional<uint64_t> refused = kmb_CON_read_number(L"Digits: ");
        const std::optional<uint64_t> taken = kmb_CON_read_number(L"Digits: ");
        return (refused.has_value() ? std::to_string(*refused) : "none") + "," +
               (taken.has_value() ? std::to_string(*taken) : "none");
    });
    ASSERT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.result, "none,2000000");
    EXPECT_EQ(count_of(run.output, "Digits: "), 2u);
}

TEST(ConsoleParseNumber, OnlyADecimalNumberBelow2To64) {
    const struct {
        const wchar_t* text;
        std::optional<uint64_t> value;
    } cases[] = {
        {L"0", 0},
        {L"42", 42},
        {L"18446744073709551615", UINT64_MAX},
        {L"18446744073709551616", std::nullopt},
        {L"99999999999999999999", std::nullopt},
        {L"", std::nullopt},
        {L"4 2", std::nullopt},
        {L"42x", std::nullopt},
        {L"x42", std::nullopt},
        {L"-1", std::nullopt},
        {L"1e3", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        EXPECT_EQ(kmb_CON_parse_number(c.text), c.value);
    }
}

// Without the end-of-input stop these would ask again for ever.
TEST(ConsolePrompt, EndOfInputIsAFatalStop) {
    const struct {
        const char* name;
        std::string input;
    } cases[] = {
        {"nothing_at_all", ""},
        {"only_out_of_range_answers", "9\n"},
        {"out_of_range_without_newline", "9"},
        {"only_text", "abc\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = run_in_child(c.input, [] { return prompt_once(1, 7); });
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.result, "");
        EXPECT_NE(strip_colours(run.output).find("End of input: no answer can be read any more."), std::string::npos);
        // The terminal's colours are restored before the process ends.
        EXPECT_TRUE(run.output.ends_with("\x1b[39;49m")) << run.output;
    }
}

// A byte sequence that is no character of the user's character set is an
// answer the prompt refuses: the prompt comes again and the next line is read.
TEST(ConsolePrompt, BytesThatAreNoTextAreRefusedAndTheInputGoesOn) {
    const struct {
        const char* name;
        const char* locale;
        std::string input;
        size_t prompts_shown;
    } cases[] = {
        {"latin1_byte_in_c_locale", "C", "\xe9\n5\n", 2},
        {"utf8_letter_in_c_locale", "C", "caf\xc3\xa9\n5\n", 2},
        {"stray_continuation_byte_in_utf8", "C.UTF-8", "\x80\n5\n", 2},
        // The newline that cuts the sequence short still ends the line.
        {"lead_byte_before_the_newline_in_utf8", "C.UTF-8", "\xc3\n5\n", 2},
        {"utf8_letter_is_no_digit", "C.UTF-8", "\xc3\xa9\n5\n", 2},
        {"several_refused_lines", "C.UTF-8", "\xff\n\xfe\xfe\n1\xe9\n5\n", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = run_in_child(c.input, [&] {
            if (std::setlocale(LC_CTYPE, c.locale) == nullptr) return std::string("no locale");
            return prompt_once(1, 7);
        });
        ASSERT_EQ(run.exit_status, 0) << run.output;
        EXPECT_EQ(run.result, "5");
        EXPECT_EQ(count_of(run.output, "N? "), c.prompts_shown);
    }
}

std::string read_line(size_t capacity) {
    wchar_t buffer[64];
    kmb_CON_read_line(buffer, capacity);
    std::string narrow;
    for (const wchar_t* c = buffer; *c != L'\0'; ++c) {
        narrow += static_cast<char>(*c);
    }
    return narrow;
}

TEST(ConsoleReadLine, ReturnsTheNextNonEmptyLine) {
    const struct {
        const char* name;
        std::string input;
        size_t capacity;
        std::string expected;  // two reads, joined by "|"
    } cases[] = {
        {"pending_newline_skipped", "\nhello\nworld\n", 64, "hello|world"},
        {"blank_lines_skipped", "\n\n\nab cd\n\nef\n", 64, "ab cd|ef"},
        {"control_characters_end_a_line", "ab\x01" "cd\n", 64, "ab|cd"},
        // A TAB is part of the line: the rest of a name holding one is not
        // taken as the next answer.
        {"tab_belongs_to_the_line", "ab\tcd\nef\n", 64, "ab\tcd|ef"},
        // The rest of an over-long line is dropped, not handed to the next read.
        {"capacity_truncates", "abcdef\nxyz\n", 4, "abc|xyz"},
        {"last_line_without_newline", "one\ntwo", 64, "one|two"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = run_in_child(c.input, [&] {
            const std::string first = read_line(c.capacity);
            return first + "|" + read_line(c.capacity);
        });
        ASSERT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.result, c.expected);
    }
}

// Lines are read in the user's character set; what is no text in it stands
// as U+FFFD, so no path made of it names the folder the user meant.
TEST(ConsoleReadLine, ReadsTheUsersCharacterSet) {
    const struct {
        const char* name;
        const char* locale;
        std::string input;
        std::wstring expected;
    } cases[] = {
        {"utf8_letters", "C.UTF-8", "caf\xc3\xa9/\xe2\x82\xac\n", L"caf\u00e9/\u20ac"},
        {"utf8_beyond_16_bits", "C.UTF-8", "\xf0\x9f\x98\x80\n", L"\U0001F600"},
        {"latin1_byte_in_utf8", "C.UTF-8", "caf\xe9\n", L"caf\ufffd"},
        {"sequence_cut_by_the_newline", "C.UTF-8", "ab\xe2\x82\nnext\n", L"ab\ufffd"},
        {"sequence_cut_by_the_end", "C.UTF-8", "ab\xe2\x82", L"ab\ufffd"},
        // The C locale chooses no character set: names are taken as UTF-8.
        {"utf8_letter_in_c_locale", "C", "caf\xc3\xa9\n", L"caf\u00e9"},
        {"utf8_beyond_16_bits_in_c_locale", "C", "\xf0\x9f\x99\x82\n", L"\U0001F642"},
        {"latin1_byte_in_c_locale", "C", "caf\xe9\n", L"caf\ufffd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = run_in_child(c.input, [&] {
            if (std::setlocale(LC_CTYPE, c.locale) == nullptr) return std::string("no locale");
            wchar_t buffer[64];
            kmb_CON_read_line(buffer, 64);
            std::string codes;
            for (const wchar_t* p = buffer; *p != L'\0'; ++p) codes += std::to_string(static_cast<uint32_t>(*p)) + ",";
            return codes;
        });
        ASSERT_EQ(run.exit_status, 0) << run.output;
        std::string expected;
        for (wchar_t ch : c.expected) expected += std::to_string(static_cast<uint32_t>(ch)) + ",";
        EXPECT_EQ(run.result, expected);
    }
}

TEST(ConsoleReadLine, FollowsAPromptOnTheSameInput) {
    const auto run = run_in_child("3\nC:/swap\n", [] {
        const std::string number = prompt_once(0, 7);
        return number + "|" + read_line(64);
    });
    ASSERT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.result, "3|C:/swap");
}

TEST(ConsoleReadLine, EndOfInputIsAFatalStop) {
    const auto run = run_in_child("\n\n", [] { return read_line(64); });
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(strip_colours(run.output).find("End of input"), std::string::npos);
}

}  // namespace
