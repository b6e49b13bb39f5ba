// Conversions between the three forms digits take on their way to and from
// the digit files: characters (file text), raw digits (one digit value per
// byte, the form every writer and reader exchanges) and 64-bit words
// (19 decimal or 16 hexadecimal digits each).
//
// Packed words are in file order (word k holds digits k*n .. k*n+n-1, the first
// digit most significant); number words are the fraction of a result, least
// significant word first, so unpacking them reverses the word order.
//
// The kernels work in the caller's buffers, allocate nothing, keep no state and
// raise nothing; they may run on several threads on disjoint buffers. Inputs
// and outputs must not overlap except in the in-place character kernels.
#pragma once

#include <cstdint>
#include <string>

inline constexpr std::uint64_t kmh_CVN_digits_per_word_dec = 19;
inline constexpr std::uint64_t kmh_CVN_digits_per_word_hex = 16;
// The first-digits text never carries more than this many fraction digits.
inline constexpr std::uint64_t kmh_CVN_first_digits_max = 50;

// In-place character kernels. The checking ones return nonzero when any byte
// was outside the radix's characters ('0'-'9', and 'a'-'f' for 16; upper case
// is refused); the bytes are converted even then.
int kmh_CVN_str_to_raw_dec(char* buffer, std::uint64_t length);
int kmh_CVN_str_to_raw_hex(char* buffer, std::uint64_t length);
void kmh_CVN_raw_to_str_dec(char* buffer, std::uint64_t length);
void kmh_CVN_raw_to_str_hex(char* buffer, std::uint64_t length);

// Packers: groups of raw digits to words, file order. Digits out of
// range give a wrong word without notice. The decimal packer of the SSE4.1
// and later builds stores its words with aligned 16-byte stores and has no
// scalar head: out must be 16-byte aligned whenever words is 2 or more.
void kmh_CVN_raw_to_u64_dec(std::uint64_t* out, const char* digits, std::uint64_t words);
void kmh_CVN_raw_to_u64_hex(std::uint64_t* out, const char* digits, std::uint64_t words);

// File-order unpackers, to raw digits and to characters. A decimal word of
// 10^19 or more yields a first "digit" above 9 without notice.
void kmh_CVN_u64_to_raw_dec_forward(char* out, const std::uint64_t* words, std::uint64_t count);
void kmh_CVN_u64_to_raw_hex_forward(char* out, const std::uint64_t* words, std::uint64_t count);
void kmh_CVN_u64_to_str_dec(char* out, const std::uint64_t* words, std::uint64_t count);
void kmh_CVN_u64_to_str_hex(char* out, const std::uint64_t* words, std::uint64_t count);

// Number-order unpackers: the last (most significant) input word's digits come
// first in out, which receives count * digits-per-word raw digits.
void kmh_CVN_u64_to_raw_dec(char* out, const std::uint64_t* words, std::uint64_t count);
void kmh_CVN_u64_to_raw_hex(char* out, const std::uint64_t* words, std::uint64_t count);

// The first-digits text: the integer part in the radix ("0" when it is 0), "."
// and the first min(count, 50) fraction digits. top points just above the
// most significant fraction word; the kernel reads up to 3 (decimal) or 4
// (hexadecimal) words below it, fewer when count is small.
std::string kmh_CVN_first_digits_dec(std::uint64_t count, const std::uint64_t* top, std::uint64_t integer_word);
std::string kmh_CVN_first_digits_hex(std::uint64_t count, const std::uint64_t* top, std::uint64_t integer_word);

using kmh_CVN_packer = void (*)(std::uint64_t* out, const char* digits, std::uint64_t words);
using kmh_CVN_unpacker = void (*)(char* out, const std::uint64_t* words, std::uint64_t count);
using kmh_CVN_to_str = void (*)(char* buffer, std::uint64_t length);
using kmh_CVN_to_raw = int (*)(char* buffer, std::uint64_t length);

// The code-path lines of these kernels on the build-information screen are
// printed by kmh_CVN_print_forward / kmh_CVN_print_reverse
// (kalvex/bignum/cvn_code_path.h).
