#include <cstdio>
#include <cwchar>

#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"

namespace {

constexpr wint_t end_of_input = WEOF;

// Reads one character in the orientation standard input already has. The
// number prompt makes an unoriented input wide; the line reader follows
// whatever it finds. A byte-oriented input is never read with wide calls:
// those would fail on it and look like the end of input.
wint_t read_character(bool make_wide) {
    const int orientation = std::fwide(stdin, 0);
    if (orientation > 0 || (orientation == 0 && make_wide)) {
        return std::getwc(stdin);
    }
    const int c = std::getc(stdin);
    return c == EOF ? end_of_input : static_cast<wint_t>(c);
}

}  // namespace

void kmb_CON_read_line(wchar_t* buffer, size_t capacity) {
    kmb_CON_teal(true);
    size_t stored = 0;
    for (;;) {
        const wint_t c = read_character(false);
        if (c == end_of_input) {
            // A last line without its newline still counts; nothing at all
            // means no answer will ever come.
            if (stored == 0) {
                kmb_ERR_end_of_input();
            }
            break;
        }
        if (c < 32) {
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
}

uint64_t kmb_CON_prompt_number(const wchar_t* prompt, uint64_t min, uint64_t max) {
    uint64_t value;
    do {
        kmb_CON_wprint(prompt);
        kmb_CON_teal(true);
        value = 0;
        bool any_digit = false;
        wint_t c;
        while ((c = read_character(true)) >= L'0' && c <= L'9') {
            value = value * 10 + (c - L'0');  // wraps modulo 2^64 past 20 digits
            any_digit = true;
        }
        // Input that ends before a number was given can never satisfy the
        // prompt; repeating it would spin forever.
        if (c == end_of_input && !any_digit) {
            kmb_ERR_end_of_input();
        }
        kmb_CON_white();
    } while (value > max || value < min);
    return value;
}
