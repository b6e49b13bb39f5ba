// Decimal output of a result in RAM: radix conversion to words of 10^19, the
// digit files, and an independent check of the conversion modulo 2^61 - 1.
//
// The check: if the words w_i are right, sum w_i R^i = floor(f R^N). The left
// side is hashed from the words; the right side is formed again by raising R
// to the N-th power and multiplying the fraction by it with the ordinary
// product, so a fault in the conversion's products or arithmetic shows.
#pragma once

#include <cstdint>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/bignum/big_float.h"
#include "kalvex/constants/computation.h"
#include "kalvex/digits/digit_output.h"

class kmb_StatusLine;

inline constexpr km_u64 kxr_decimal_radix = 10'000'000'000'000'000'000ULL;
inline constexpr km_u64 kxr_decimal_digits_per_word = 19;
// Radix words beyond the digits asked for: they absorb the truncation error
// of the conversion's last words.
inline constexpr km_u64 kxr_decimal_extra_words = 3;
// The last digits shown: up to this many, from a multiple of 50.
inline constexpr km_u64 kxr_last_digits_max = 100;
inline constexpr km_u64 kxr_last_digits_step = 50;
// The position of the first of the last digits shown of dec digits.
constexpr km_u64 kxr_last_digits_from(km_u64 dec) {
    return dec <= kxr_last_digits_max ? 0
                                      : (dec - kxr_last_digits_step - 1) / kxr_last_digits_step * kxr_last_digits_step;
}
// A conversion or verification that fails this many times in a row is not a
// transient fault: the same input fails the same way, so the output stops
// instead of retrying for ever.
inline constexpr int kxr_conversion_attempts = 4;
// The power's hash disagrees with R^N modulo 2^61 - 1.
inline constexpr int kxr_CBR_power_hash_mismatch = 0x10000000;

// Sizing of the verification product.
struct kxr_CBR_VerifyPlan {
    km_MULv3::ParameterHolder params;  // the product of the power and the fraction's top
    km_u64 words;                      // fraction words taken
    km_u64 memory;                     // bytes of the block
    km_u64 transform_bytes;
    km_u64 scratch_bytes;
};
// 0, or -1 when no algorithm covers the powering length.
int kxr_CBR_verify_plan(const km_MULv3::TwiddleTables* tables, km_u64 R, km_u64 N, km_u64 threads,
                        kxr_CBR_VerifyPlan& plan);
// Bytes of the block of kxr_CBR_verify_B; -1 for R < 2 or a failed plan.
std::int64_t kxr_CBR_memory_verify(km_u64 R, km_u64 N, km_u64 threads);
// floor(f_top * R^N) modulo 2^61 - 1 into *hash: 0, -3 (R < 2) or
// kxr_CBR_power_hash_mismatch.
int kxr_CBR_verify_B(const km_MULv3::TwiddleTables* tables, km_u64 R, km_u64 N, const km_u64* fraction_end,
                     km_u64 fraction_words, km_u64* hash, void* block, km_u64 threads, kmb_StatusLine* status);

// floor(x 10^dec) mod 2^61 - 1 of a result x below 2^64 with integer part
// integer, from the word hash of its converted fraction words and the hash of
// the raw_count - dec digits those words hold beyond dec.
km_u64 kxr_decimal_binary_hash(km_u64 word_hash, km_u64 extra_hash, km_u64 raw_count, km_u64 dec, km_u64 integer);

// The verdict of the verification on the decimal digit files: check agrees
// with the word hash, and the files take their final names; or it does not,
// and the decimal files go, with a stop that says which digit files stay.
void kxr_judge_decimal_digits(kxr_DigitFiles& files, km_u64 word_hash, km_u64 check);

// Converts, writes and verifies the decimal digits of a result below 2^64;
// fills the digit counts, last digits and binary hash of files.
void kxr_output_decimal_B(kxr_Computation& computation, kxr_DigitFiles& files, const kob_cdi_GFP& x);

// Test seam: when set, replaces the radix conversion of kxr_output_decimal_B
// (same arguments as kxr_CBR_convert_B). Null in the program.
using kxr_CBR_convert_function = int (*)(const km_MULv3::TwiddleTables* tables, km_u64 R, km_u64* digits_end,
                                         km_u64 N, km_u64* overlap, const km_u64* fraction_end,
                                         km_u64 fraction_words, void* block, km_u64 threads,
                                         kmb_StatusLine* status);
extern kxr_CBR_convert_function kxr_CBR_convert_override;
