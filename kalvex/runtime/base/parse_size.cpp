#include "kalvex/runtime/base/parse_size.h"

#include <cmath>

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

}  // namespace

std::uint64_t kmb_STR_parse_size(const wchar_t* text) {
    const wchar_t* p = text;
    std::uint64_t integer = 0;
    for (; is_digit(*p); p++) {
        integer = 10 * integer + static_cast<std::uint64_t>(*p - L'0');
    }
    double fraction = 0;
    if (*p == L'.') {
        double place = 0.1;
        for (p++; is_digit(*p); p++) {
            fraction += static_cast<double>(*p - L'0') * place;
            place *= 0.1;
        }
    }
    while (*p == L' ') {
        p++;
    }
    const int shift = unit_shift(*p);
    if (shift == 0) {
        return integer;
    }
    const double scaled_fraction = std::ceil(fraction * std::ldexp(1.0, shift));
    return (integer << shift) + static_cast<std::uint64_t>(scaled_fraction);
}

std::uint64_t kmb_STR_parse_size() {
    wchar_t line[size_line_capacity];
    kmb_CON_read_line(line, size_line_capacity);
    return kmb_STR_parse_size(line);
}
