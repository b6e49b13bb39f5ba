#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <limits>
#include <optional>

#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/number_format.h"
#include "kalvex/runtime/base/text.h"

namespace {

constexpr wint_t end_of_input = WEOF;
// A byte sequence that is no character of the user's character set reads as
// the replacement character: the answer it stands in is then refused by the
// question's own check (no number, no such folder) and the input goes on.
constexpr wint_t not_text = 0xFFFD;
// Characters of an answer kept for parsing, terminator included: the largest
// 64-bit number has 20 digits.
constexpr size_t answer_capacity = 32;

// One character of standard input read as UTF-8, as names are where the
// settings say UTF-8 or choose no character set: the C locale's own
// conversion takes no byte above 127, which refused every name outside ASCII.
wint_t read_utf8_character() {
    const int lead = std::getc(stdin);
    if (lead == EOF) return end_of_input;
    if (lead < 0x80) return static_cast<wint_t>(lead);
    std::size_t length = 0;
    std::uint32_t code = 0;
    std::uint32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = static_cast<std::uint32_t>(lead & 0x1F), least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = static_cast<std::uint32_t>(lead & 0x0F), least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = static_cast<std::uint32_t>(lead & 0x07), least = 0x10000;
    } else {
        return not_text;
    }
    for (std::size_t taken = 1; taken < length; taken++) {
        const int next = std::getc(stdin);
        if (next == EOF) return not_text;
        if ((next & 0xC0) != 0x80) {
            // As below: the byte that cut the sequence short is read again.
            std::ungetc(next, stdin);
            return not_text;
        }
        code = (code << 6) | static_cast<std::uint32_t>(next & 0x3F);
    }
    // An overlong form, a surrogate or a value beyond Unicode names no
    // character: the rules by which names are written (kmb_STR_w_to_a_heap).
    constexpr std::uint32_t largest_code_point = 0x10FFFF;
    constexpr std::uint32_t surrogate_first = 0xD800;
    constexpr std::uint32_t surrogate_last = 0xDFFF;
    if (code < least || code > largest_code_point || (code >= surrogate_first && code <= surrogate_last)) {
        return not_text;
    }
    return static_cast<wint_t>(code);
}

// One character of standard input in the user's character set (the locale
// the top level takes from the environment). The bytes are decoded here
// rather than by the stream's own wide reads: those fail for good on the
// first byte that is not text, and every later read would look like the end
// of input.
wint_t read_character() {
    if (kmb_STR_names_in_utf8()) return read_utf8_character();
    // A character is complete (or refused) before this returns, so the
    // conversion state never outlives one call.
    std::mbstate_t state{};
    bool inside_sequence = false;
    for (;;) {
        const int c = std::getc(stdin);
        if (c == EOF) return inside_sequence ? not_text : end_of_input;
        const char byte = static_cast<char>(c);
        wchar_t character = 0;
        const size_t used = std::mbrtowc(&character, &byte, 1, &state);
        if (used == static_cast<size_t>(-2)) {
            inside_sequence = true;
            continue;
        }
        if (used == static_cast<size_t>(-1)) {
            // The byte that cut a sequence short may begin a character of its
            // own (the newline after a lone lead byte ends the line).
            if (inside_sequence) std::ungetc(c, stdin);
            return not_text;
        }
        return static_cast<wint_t>(character);
    }
}

}  // namespace

size_t kmb_CON_read_line(wchar_t* buffer, size_t capacity) {
    kmb_CON_teal(true);
    size_t stored = 0;
    for (;;) {
        const wint_t c = read_character();
        if (c == end_of_input) {
            // A last line without its newline still counts; nothing at all
            // means no answer will ever come.
            if (stored == 0) {
                kmb_ERR_end_of_input();
            }
            break;
        }
        // A TAB belongs to the answer: a folder name holding one reaches the
        // question whole, which refuses it saying why, instead of its rest
        // being taken as the next answer.
        if (c < 32 && c != L'\t') {
            if (stored == 0) {
                continue;
            }
            break;
        }
        // Characters beyond the capacity are read and dropped, so the rest of
        // an over-long line does not become the next answer.
        if (stored + 1 < capacity) {
            buffer[stored] = static_cast<wchar_t>(c);
        }
        ++stored;
    }
    if (capacity != 0) {
        buffer[stored + 1 < capacity ? stored : capacity - 1] = L'\0';
    }
    kmb_CON_white();
    return stored;
}

std::optional<uint64_t> kmb_CON_parse_number(const wchar_t* text) {
    constexpr uint64_t largest = std::numeric_limits<uint64_t>::max();
    if (*text == L'\0') return std::nullopt;
    uint64_t value = 0;
    for (const wchar_t* c = text; *c != L'\0'; ++c) {
        if (*c < L'0' || *c > L'9') return std::nullopt;
        const auto digit = static_cast<uint64_t>(*c - L'0');
        if (value > (largest - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<uint64_t> kmb_CON_read_number(const wchar_t* prompt) {
    kmb_CON_wprint(prompt);
    kmb_CON_teal(true);
    // The whole line is read, whatever it holds, so that nothing of it is
    // left to answer the next question. Only its first characters are kept:
    // a longer line is no number anyway.
    wchar_t line[answer_capacity];
    size_t stored = 0;
    bool overlong = false;
    bool any_character = false;
    for (;;) {
        const wint_t c = read_character();
        if (c == end_of_input) {
            // A last line without its newline still counts; nothing at all
            // means no answer will ever come.
            if (!any_character) kmb_ERR_end_of_input();
            break;
        }
        any_character = true;
        if (c == L'\n') break;
        if (stored + 1 < answer_capacity) {
            line[stored++] = static_cast<wchar_t>(c);
        } else {
            overlong = true;
        }
    }
    // A line ended by CR LF is the same answer as one ended by LF.
    if (!overlong && stored != 0 && line[stored - 1] == L'\r') --stored;
    line[stored] = L'\0';
    kmb_CON_white();
    if (overlong) return std::nullopt;
    return kmb_CON_parse_number(line);
}

uint64_t kmb_CON_prompt_number(const wchar_t* prompt, uint64_t min, uint64_t max) {
    // The pauses ask with the whole range: there every line, an empty one
    // included, is the ENTER they wait for.
    const bool any_line = min == 0 && max == std::numeric_limits<uint64_t>::max();
    for (;;) {
        const std::optional<uint64_t> value = kmb_CON_read_number(prompt);
        if (value.has_value() && *value >= min && *value <= max) return *value;
        if (any_line) return 0;
    }
}

uint64_t kmb_CON_prompt_choice(const wchar_t* prompt, uint64_t min, uint64_t max) {
    for (;;) {
        const std::optional<uint64_t> value = kmb_CON_read_number(prompt);
        if (value.has_value() && *value >= min && *value <= max) return *value;
        kmb_CON_print("\n");
        kmb_CON_yellow();
        kmb_CON_print("Error: Please enter a number from ");
        kmb_CON_print_u64_commas(min, 0);
        kmb_CON_print(" to ");
        kmb_CON_print_u64_commas(max, 0);
        kmb_CON_print(".\n");
        kmb_CON_white();
    }
}
