// A digit file read back from the disk before it takes its name. The
// checks of the output (the conversion's modular check, the residue of a
// saved result) stand on the digits in memory; what reaches the disk passes
// through the C library, the kernel and the drive, and any of them can change
// it. So every file of an output is read again and its digits hashed modulo
// 2^61 - 1 against the hash of the digits computed, its layout (integer part,
// header, size) against what the writer had to produce. Each file of a
// compressed stream is also held to the hash of the digits its writer was
// handed, so that every file the disk changed is named, not the stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kalvex/constants/computation.h"

// A file that differs when read back is written once more; differing again,
// the disk does not keep what it is given, and the run stops naming it.
inline constexpr int kxr_file_writings = 2;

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

// What the files of one output must hold.
struct kxr_DigitFileContent {
    int radix = 10;
    std::string first_digits;   // the writer's first-digits text
    std::uint64_t digits = 0;   // digits after the point
    std::uint64_t digit_hash = 0;  // kxr_DigitHash of those digits
};

// Reads the held files from `from` on (the files of one output, in the order
// they were completed) back from the disk. Empty when they hold content in
// the layout of digits_per_file; else the final names of those that do not,
// in order: each compressed file is checked against the digits its writer
// was handed, and only when every file holds those but the stream's digits
// still differ from the content is a split stream named by its folder. When
// files are missing, the last there, or folder when none is.
std::vector<std::wstring> kxr_differing_digit_files(const kxr_HeldDigitFiles& held, kxr_HeldDigitFiles::Mark from,
                                                    std::int64_t digits_per_file, const std::wstring& folder,
                                                    const kxr_DigitFileContent& content);
