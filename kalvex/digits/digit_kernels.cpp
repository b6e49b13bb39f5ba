#include "kalvex/digits/digit_kernels.h"

#include <algorithm>

// The word-to-digit unpackers and the decimal packer are each build's own
// (kalvex/digits/levels.cmake); the kernels below are the same at every level.

// The loops below are written without per-digit branches (range tests become
// masks, the hexadecimal letter offset a multiplied flag) so that the compiler
// turns them into 16-byte vector code at every build level; these kernels run
// over every digit of a result.

namespace {

constexpr unsigned letter_offset = 'a' - '0' - 10;
constexpr int hex_bits_per_digit = 4;

inline std::uint64_t pack_hex(const char* d) {
    std::uint64_t word = 0;
    for (int i = 0; i < 16; ++i) word = (word << hex_bits_per_digit) | (static_cast<unsigned char>(d[i]) & 0xF);
    return word;
}

inline char hex_char(unsigned value) {
    return static_cast<char>(value + '0' + (value > 9) * letter_offset);
}

}  // namespace

int kmh_CVN_str_to_raw_dec(char* buffer, std::uint64_t length) {
    unsigned invalid = 0;
    for (std::uint64_t i = 0; i < length; ++i) {
        const unsigned char value = static_cast<unsigned char>(buffer[i] - '0');
        invalid |= value > 9;
        buffer[i] = static_cast<char>(value);
    }
    return static_cast<int>(invalid);
}

int kmh_CVN_str_to_raw_hex(char* buffer, std::uint64_t length) {
    unsigned invalid = 0;
    for (std::uint64_t i = 0; i < length; ++i) {
        const unsigned char digit = static_cast<unsigned char>(buffer[i] - '0');
        const unsigned char letter = static_cast<unsigned char>(buffer[i] - 'a');
        const unsigned is_digit = digit < 10;
        const unsigned is_letter = letter < 6;
        invalid |= (is_digit | is_letter) ^ 1u;
        buffer[i] = static_cast<char>(is_letter ? letter + 10 : digit);
    }
    return static_cast<int>(invalid);
}

void kmh_CVN_raw_to_str_dec(char* buffer, std::uint64_t length) {
    for (std::uint64_t i = 0; i < length; ++i) buffer[i] = static_cast<char>(buffer[i] + '0');
}

void kmh_CVN_raw_to_str_hex(char* buffer, std::uint64_t length) {
    for (std::uint64_t i = 0; i < length; ++i) buffer[i] = hex_char(static_cast<unsigned char>(buffer[i]));
}

void kmh_CVN_raw_to_u64_hex(std::uint64_t* out, const char* digits, std::uint64_t words) {
    for (std::uint64_t k = 0; k < words; ++k) out[k] = pack_hex(digits + k * kmh_CVN_digits_per_word_hex);
}

namespace {

// words_when_long fraction words always cover the 50 digits of the text.
std::string first_digits(std::uint64_t count, const std::uint64_t* top, std::uint64_t integer_word,
                         std::uint64_t digits_per_word, std::uint64_t words_when_long, kmh_CVN_unpacker to_str,
                         kmh_CVN_unpacker to_raw, kmh_CVN_to_str raw_to_str) {
    // Built in a fixed array: an integer part of at most one word, ".", and at
    // most 50 digits.
    char text[kmh_CVN_digits_per_word_dec + 1 + kmh_CVN_first_digits_max];
    std::uint64_t length = 0;
    if (integer_word != 0) {
        char integer[kmh_CVN_digits_per_word_dec];
        to_str(integer, &integer_word, 1);
        std::uint64_t skip = 0;
        while (integer[skip] == '0') ++skip;
        for (std::uint64_t i = skip; i < digits_per_word; ++i) text[length++] = integer[i];
    } else {
        text[length++] = '0';
    }
    text[length++] = '.';
    if (count != 0) {
        const std::uint64_t words =
            count >= kmh_CVN_first_digits_max ? words_when_long : (count + digits_per_word - 1) / digits_per_word;
        char fraction[4 * kmh_CVN_digits_per_word_dec];
        to_raw(fraction, top - words, words);
        raw_to_str(fraction, words * digits_per_word);
        const std::uint64_t shown = std::min(count, kmh_CVN_first_digits_max);
        for (std::uint64_t i = 0; i < shown; ++i) text[length++] = fraction[i];
    }
    return std::string(text, length);
}

}  // namespace

std::string kmh_CVN_first_digits_dec(std::uint64_t count, const std::uint64_t* top, std::uint64_t integer_word) {
    // 3 words of 19 digits cover the 50 digits of the text.
    return first_digits(count, top, integer_word, kmh_CVN_digits_per_word_dec, 3, kmh_CVN_u64_to_str_dec,
                        kmh_CVN_u64_to_raw_dec, kmh_CVN_raw_to_str_dec);
}

std::string kmh_CVN_first_digits_hex(std::uint64_t count, const std::uint64_t* top, std::uint64_t integer_word) {
    // 4 words of 16 digits cover the 50 digits of the text.
    return first_digits(count, top, integer_word, kmh_CVN_digits_per_word_hex, 4, kmh_CVN_u64_to_str_hex,
                        kmh_CVN_u64_to_raw_hex, kmh_CVN_raw_to_str_hex);
}
