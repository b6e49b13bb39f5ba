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

// kxr_DigitFiles (output settings, digit statistics, hash) is part of the
// running computation (kalvex/constants/computation.h).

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
