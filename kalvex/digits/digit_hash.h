// The hash of a digit string by which every digit file of an output is held
// to the digits it was written from (digit_file_check.h) and each file of a
// compressed stream to the digits its writer was handed.
#pragma once

#include <cstdint>

// A digit string hash in radix 10 or 16 (Horner, most significant digit
// first, modulo 2^61 - 1), fed a digit or a group of digits at a time.
class kxr_DigitHash {
public:
    explicit kxr_DigitHash(int radix);
    // Raw digit values, in reading order.
    void add_digits(const char* digits, std::uint64_t count);
    // count digits whose value is value: at most a word's worth from a word,
    // or any number of them from the residue of their value (a file's hash).
    void add_group(std::uint64_t value, std::uint64_t count);
    // count whole words of digits, in reading order.
    void add_words(const std::uint64_t* words, std::uint64_t count);
    std::uint64_t value();

private:
    void settle();

    std::uint64_t m_radix;
    std::uint64_t m_digits_per_word;
    std::uint64_t m_word_power;  // radix^digits_per_word modulo 2^61 - 1
    std::uint64_t m_hash = 0;
    // Digits not yet folded in: fewer than a word's worth.
    std::uint64_t m_pending = 0;
    std::uint64_t m_pending_count = 0;
};
