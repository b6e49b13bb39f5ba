// The scalar word/digit kernels: the SSE3 build's own (sse3/) and the
// reference that the vector kernels of the later builds must match byte for
// byte. Inline in their own namespace so that a test can hold them beside the
// vector kernels, which carry the public names in those builds.
#pragma once

#include <cstdint>

#include "kalvex/digits/digit_kernels.h"

namespace kmh_CVN_scalar {

inline constexpr std::uint64_t ten_to_17 = 100000000000000000ull;
inline constexpr std::uint64_t ten_to_18 = 1000000000000000000ull;
inline constexpr std::uint64_t ten_to_11 = 100000000000ull;
inline constexpr int hex_bits_per_digit = 4;
inline constexpr int top_nibble_shift = 60;

// Word arithmetic of the radix-10 packer: two 8-digit sums fit 32 bits.
inline std::uint64_t pack_dec(const char* d) {
    std::uint32_t high = 0;
    std::uint32_t middle = 0;
    for (int i = 0; i < 8; ++i) high = high * 10 + static_cast<unsigned char>(d[i]);
    for (int i = 8; i < 16; ++i) middle = middle * 10 + static_cast<unsigned char>(d[i]);
    return std::uint64_t{high} * ten_to_11 + std::uint64_t{middle} * 1000 +
           static_cast<unsigned char>(d[16]) * 100u + static_cast<unsigned char>(d[17]) * 10u +
           static_cast<unsigned char>(d[18]);
}

// The 17 low digits by remainder, the top two by division by 10^18 and 10^17,
// so that a word of 10^19 or more shows as a first "digit" above 9.
inline void unpack_dec(char* out, std::uint64_t word, char add) {
    std::uint64_t rest = word;
    for (int i = 18; i >= 2; --i) {
        out[i] = static_cast<char>(rest % 10 + add);
        rest /= 10;
    }
    const std::uint64_t top = word / ten_to_18;
    out[0] = static_cast<char>(top + add);
    out[1] = static_cast<char>(word / ten_to_17 - 10 * top + add);
}

inline void unpack_hex_raw(char* out, std::uint64_t word) {
    for (int i = 0; i < 16; ++i) out[i] = static_cast<char>((word >> (top_nibble_shift - hex_bits_per_digit * i)) & 0xF);
}

inline void raw_to_u64_dec(std::uint64_t* out, const char* digits, std::uint64_t words) {
    for (std::uint64_t k = 0; k < words; ++k) out[k] = pack_dec(digits + k * kmh_CVN_digits_per_word_dec);
}

inline void u64_to_raw_dec_forward(char* out, const std::uint64_t* words, std::uint64_t count) {
    for (std::uint64_t k = 0; k < count; ++k) unpack_dec(out + k * kmh_CVN_digits_per_word_dec, words[k], 0);
}

inline void u64_to_raw_hex_forward(char* out, const std::uint64_t* words, std::uint64_t count) {
    for (std::uint64_t k = 0; k < count; ++k) unpack_hex_raw(out + k * kmh_CVN_digits_per_word_hex, words[k]);
}

inline void u64_to_str_dec(char* out, const std::uint64_t* words, std::uint64_t count) {
    for (std::uint64_t k = 0; k < count; ++k) unpack_dec(out + k * kmh_CVN_digits_per_word_dec, words[k], '0');
}

inline void u64_to_str_hex(char* out, const std::uint64_t* words, std::uint64_t count) {
    constexpr unsigned letter_offset = 'a' - '0' - 10;
    u64_to_raw_hex_forward(out, words, count);
    for (std::uint64_t i = 0; i < count * kmh_CVN_digits_per_word_hex; ++i) {
        const unsigned value = static_cast<unsigned char>(out[i]);
        out[i] = static_cast<char>(value + '0' + (value > 9) * letter_offset);
    }
}

inline void u64_to_raw_dec(char* out, const std::uint64_t* words, std::uint64_t count) {
    char* position = out + count * kmh_CVN_digits_per_word_dec;
    for (std::uint64_t k = 0; k < count; ++k) {
        position -= kmh_CVN_digits_per_word_dec;
        unpack_dec(position, words[k], 0);
    }
}

inline void u64_to_raw_hex(char* out, const std::uint64_t* words, std::uint64_t count) {
    char* position = out + count * kmh_CVN_digits_per_word_hex;
    for (std::uint64_t k = 0; k < count; ++k) {
        position -= kmh_CVN_digits_per_word_hex;
        unpack_hex_raw(position, words[k]);
    }
}

}  // namespace kmh_CVN_scalar
