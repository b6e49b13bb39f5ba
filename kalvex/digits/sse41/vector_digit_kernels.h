// The vector word/digit kernels of the SSE4.1, AVX, AVX2 and XOP builds that no
// caller of the program reaches: the 32-bit members of the reverse family. The
// other members carry the public names of digit_kernels.h in those builds.
#pragma once

#include <cstdint>

// Number-order unpackers of 32-bit words (base 10^9, or any 32-bit value for
// the hexadecimal one): the last input word's digits come first in out, which
// receives count * 9 (decimal) or count * 8 (hexadecimal) digit values. A
// decimal word of 10^9 or more gives unspecified digits.
void kmh_CVN_u32_to_raw_dec(char* out, const std::uint32_t* words, std::uint64_t count);
void kmh_CVN_u32_to_raw_hex(char* out, const std::uint32_t* words, std::uint64_t count);
