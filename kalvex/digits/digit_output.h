// Digit files of a computation: which writer, which file names, and the
// hexadecimal output of a result in RAM (one word is 16 digits, so nothing is
// converted). The decimal output (decimal_output.h) opens its writer here too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kalvex/bignum/big_float.h"
#include "kalvex/constants/computation.h"
#include "kalvex/digits/compressed_writer.h"

// What the digit output reads and records beyond the running computation: the
// output settings and the digit statistics and hash that the validation file
// reports.
struct kxr_DigitFiles {
    std::wstring path;                 // output folder; empty: the current one
    std::int64_t digits_per_file = 0;  // 0 text, -1 one compressed file, N compressed files of N digits
    km_u64 hex_counts[16] = {};
    km_u64 dec_counts[10] = {};
    // Up to 100 decimal digits ending at the last one, from this position.
    km_u64 last_digits_position = 0;
    char last_digits[101] = {};
    km_u64 binary_hash = 0;            // floor(x * 10^dec) modulo 2^61 - 1
};

// The writer of the computation's digit files of radix 10 or 16; any other
// radix is a fatal stop. A compressed writer takes the heap's remaining space
// for its buffer, so the caller allocates every other buffer first.
std::unique_ptr<DigitIO::DigitWriter> kxr_open_digit_writer(kxr_Computation& computation, kxr_DigitFiles& files,
                                                            int radix, const std::string& first_digits);

// The file name without folder or extension: short name, " - Dec - " or
// " - Hex - ", algorithm short name.
std::wstring kxr_digit_file_name(const kxr_Computation& computation, int radix);

// Hexadecimal digits of a result below 2^64; nothing when computation.hex is 0.
void kxr_output_hex_B(kxr_Computation& computation, kxr_DigitFiles& files, const kob_cdi_GFP& x);
