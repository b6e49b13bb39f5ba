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
#include "kalvex/digits/digit_hash.h"

// A file that differs when read back is written once more; differing again,
// the disk does not keep what it is given, and the run stops naming it.
inline constexpr int kxr_file_writings = 2;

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
