// Console output and input of kalvex: narrow and wide text, colours, plain
// numbers, arrays, labelled setting lines, the line reader and the numeric
// prompt. Every printer flushes standard output before it returns.
//
// Output follows the orientation of standard output at the moment of the call
// (asked without changing it): wide-oriented selects the wide formatted path,
// anything else the narrow one; both produce the same characters. The top
// level fixes standard output as wide with its very first output.
//
// The fatal stops (kmb_ERR_*) are in exceptions.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Text. kmb_CON_wprint shows each wide character as the byte of its low 8 bits.
void kmb_CON_print(const char* text);
void kmb_CON_wprint(const wchar_t* text);
// A file or folder name as the console shows names: the bytes the file system
// is given for it (kmb_STR_w_to_shown), in the user's character set, where
// kmb_CON_wprint would show a letter outside ASCII as another.
void kmb_CON_print_name(const std::wstring& name);

// Colours (ANSI escapes). bright = true gives the bold form "01", false the
// normal weight "22". No colour state is kept: every coloured piece of text is
// set colour, print, kmb_CON_white.
void kmb_CON_red(bool bright = true);
void kmb_CON_yellow(bool bright = true);
void kmb_CON_green(bool bright = true);
void kmb_CON_blue(bool bright = true);
void kmb_CON_teal(bool bright = true);
void kmb_CON_purple(bool bright = true);
void kmb_CON_white();
// Restores the terminal's own colours; only before the process ends.
void kmb_CON_reset();
// 'B' blue, 'G' green, 'P' purple, 'R' red, 'T' teal, 'Y' yellow (bright);
// the lower-case letters are the same colours at normal weight; any other
// character selects white.
void kmb_CON_set_colour(char letter);

// Numbers. The u64 and s64 printers return the characters printed.
int kmb_CON_print_u64(uint64_t value);
int kmb_CON_print_s64(int64_t value);
void kmb_CON_print_g(double value);
void kmb_CON_print_f3(double value);
void kmb_CON_print_pointer(const void* address);
// Bright green "Yes" or bright red "No", then white and a newline.
void kmb_CON_yes_no(bool flag);
// kmb_CON_print_u64_right, kmb_CON_print_s64_right, kmb_CON_print_u64_commas
// and kmb_CON_print_bytes are in number_format.h.

// Arrays: "{" elements separated by "," "}" and a newline; empty gives "{}".
void kmb_CON_print_u64_list(const uint64_t* values, size_t count);
void kmb_CON_print_u64_array(const uint64_t* values, size_t count);
void kmb_CON_print_s64_array(const int64_t* values, size_t count);
void kmb_CON_print_u8_array(const uint8_t* values, size_t count);
void kmb_CON_print_u16_array(const uint16_t* values, size_t count);
void kmb_CON_print_u32_array(const uint32_t* values, size_t count);
void kmb_CON_print_s32_array(const int32_t* values, size_t count);
// Last element first: the most significant word of a big number leads.
void kmb_CON_print_u32_array_rev(const uint32_t* values, size_t count);
void kmb_CON_print_u64_array_rev(const uint64_t* values, size_t count);
void kmb_CON_print_f64_array(const double* values, size_t count);

// Labelled lines: white label, the value in the colour of the letter, then
// white and a newline.
void kmb_CON_print_setting(const char* label, const char* value, char letter);
// The label padded with spaces to column characters before the value.
void kmb_CON_print_column(const char* label, size_t column, const char* value, char letter);
void kmb_CON_print_setting_u64(const char* label, uint64_t number, const char* unit, char letter);
void kmb_CON_print_setting_commas(const char* label, uint64_t number, const char* unit, char letter);
void kmb_CON_print_setting_g(const char* label, const char* unit, char letter, double value);
// A newline, then the text in bright red, then white (no newline after).
void kmb_CON_warning(const char* text);

// Input. Characters are read in the user's character set (the locale the top
// level takes from the environment), in UTF-8 where names are UTF-8
// (kmb_STR_names_in_utf8: also the C locale); a byte sequence that is no character of
// it reads as U+FFFD, which no question accepts, so the question's own error
// answers it and the input goes on. End of standard input (or an unreadable
// input) where an answer is still needed is a fatal stop with exit status 1.
//
// Reads one non-empty line in bright teal: characters below 32 before the
// first stored one are skipped (the newline an earlier prompt left behind),
// after it they end the line, except a TAB, which is kept. At most capacity - 1 characters are kept; the
// text is zero-terminated. Returns the characters the line held, also those
// beyond the capacity, which are read and dropped: more than capacity - 1
// means the text kept is cut.
size_t kmb_CON_read_line(wchar_t* buffer, size_t capacity);
// One line is one answer. Shows the prompt and reads the whole line (up to
// and including its newline, a CR before it dropped): the answer is the
// line's value when the line is a decimal number and nothing else, below
// 2^64; no value otherwise ("abc", "12abc", " 12", "", 18446744073709551617).
// The rest of a line never reaches the next question.
std::optional<uint64_t> kmb_CON_read_number(const wchar_t* prompt);
// kmb_CON_read_number until the line is a number with min <= value <= max:
// every other line shows the prompt again, once. With the whole range (0 to
// the largest value) every line passes, as the pauses need; a line that is no
// number then gives 0.
uint64_t kmb_CON_prompt_number(const wchar_t* prompt, uint64_t min, uint64_t max);
// kmb_CON_prompt_number for the menus' choices and counts: a refused line is
// answered with the range ("Error: Please enter a number from 1 to 64.")
// before the prompt comes again, so that no refusal is silent.
uint64_t kmb_CON_prompt_choice(const wchar_t* prompt, uint64_t min, uint64_t max);
// The value of a text that is a decimal number and nothing else, below 2^64.
std::optional<uint64_t> kmb_CON_parse_number(const wchar_t* text);

// The pause prompt shown before every fatal stop and re-attempt.
inline constexpr const wchar_t* kmb_CON_press_enter = L"Press ENTER to continue . . .";
