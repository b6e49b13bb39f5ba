#include "kalvex/runtime/base/parse_size.h"

#include <cmath>
#include <limits>

#include "kalvex/runtime/base/console.h"

namespace {

// Longest line the size prompts read, terminator included.
constexpr std::size_t size_line_capacity = 256;

// The power of two a unit letter stands for; 0 for no unit.
int unit_shift(wchar_t letter) {
    switch (letter) {
        case L'K': case L'k': return 10;
        case L'M': case L'm': return 20;
        case L'G': case L'g': return 30;
        case L'T': case L't': return 40;
        case L'P': case L'p': return 50;
        case L'E': case L'e': return 60;
        default: return 0;
    }
}

bool is_digit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

bool is_byte_letter(wchar_t c) {
    return c == L'B' || c == L'b';
}

struct SizeScan {
    std::uint64_t bytes;  // wrapped modulo 2^64, as the lenient reading gives it
    // The whole text is one size (at least one digit, an optional unit and
    // "B", nothing else) and its value fits in 64 bits.
    bool exact;
};

SizeScan scan_size(const wchar_t* text) {
    constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    const wchar_t* p = text;
    std::uint64_t integer = 0;
    bool fits = true;
    bool any_digit = false;
    for (; is_digit(*p); p++) {
        const auto digit = static_cast<std::uint64_t>(*p - L'0');
        if (integer > (largest - digit) / 10) fits = false;
        integer = 10 * integer + digit;
        any_digit = true;
    }
    double fraction = 0;
    if (*p == L'.') {
        double place = 0.1;
        for (p++; is_digit(*p); p++) {
            fraction += static_cast<double>(*p - L'0') * place;
            place *= 0.1;
            any_digit = true;
        }
    }
    while (*p == L' ') {
        p++;
    }
    const int shift = unit_shift(*p);
    if (shift == 0) {
        if (is_byte_letter(*p)) p++;
        return {integer, fits && any_digit && *p == L'\0'};
    }
    p++;
    if (is_byte_letter(*p)) p++;
    // The fraction is below 1, so this is at most 2^shift and fits; its sum
    // with the whole part is checked below.
    const auto scaled_fraction = static_cast<std::uint64_t>(std::ceil(fraction * std::ldexp(1.0, shift)));
    const std::uint64_t whole = integer << shift;
    fits = fits && (integer >> (64 - shift)) == 0 && whole <= largest - scaled_fraction;
    return {whole + scaled_fraction, fits && any_digit && *p == L'\0'};
}

}  // namespace

std::uint64_t kmb_STR_parse_size(const wchar_t* text) {
    return scan_size(text).bytes;
}

std::optional<std::uint64_t> kmb_STR_parse_size_exact(const wchar_t* text) {
    const SizeScan scan = scan_size(text);
    if (!scan.exact) return std::nullopt;
    return scan.bytes;
}

std::uint64_t kmb_STR_parse_size() {
    wchar_t line[size_line_capacity];
    kmb_CON_read_line(line, size_line_capacity);
    return kmb_STR_parse_size(line);
}

std::optional<std::uint64_t> kmb_STR_read_size() {
    wchar_t line[size_line_capacity];
    kmb_CON_read_line(line, size_line_capacity);
    return kmb_STR_parse_size_exact(line);
}
