// Word kernels over spans of a swap file: (file, byte position of the span's
// lowest word, count of words) in 32-bit (c32) or 64-bit (c64) words, streamed
// through a buffer of buffer_words words of the kernel's width.
//
// The multiply kernels return the carry out of x * w + carry_in; the hash
// kernels the residue modulo 2^61 - 1 (Horner from the top word, continuing
// a given hash). The double-buffered forms overlap the file transfers with the
// arithmetic; spans under 16 words take the serial form.
#pragma once

#include <cstdint>

#include "kalvex/bignum/words.h"

class km_SFP_sf;
class kmb_StatusLine;

km_u32 kof_mul_word_c32_serial(km_SFP_sf* file, km_u64 position, km_u64 count, km_u32 w, km_u32 carry_in,
                               km_u32* buffer, km_u64 buffer_words, kmb_StatusLine* status);
km_u64 kof_mul_word_c64_serial(km_SFP_sf* file, km_u64 position, km_u64 count, km_u64 w, km_u64 carry_in,
                               km_u64* buffer, km_u64 buffer_words, kmb_StatusLine* status);
km_u32 kof_mul_word_c32(km_SFP_sf* file, km_u64 position, km_u64 count, km_u32 w, km_u32 carry_in, km_u32* buffer,
                        km_u64 buffer_words, kmb_StatusLine* status);
km_u64 kof_mul_word_c64(km_SFP_sf* file, km_u64 position, km_u64 count, km_u64 w, km_u64 carry_in, km_u64* buffer,
                        km_u64 buffer_words, kmb_StatusLine* status);

km_u32 kof_mul_word_to_c32_serial(km_SFP_sf* destination, km_u64 destination_position, km_SFP_sf* source,
                                  km_u64 source_position, km_u64 count, km_u32 w, km_u32 carry_in, km_u32* buffer,
                                  km_u64 buffer_words, kmb_StatusLine* status);
km_u64 kof_mul_word_to_c64_serial(km_SFP_sf* destination, km_u64 destination_position, km_SFP_sf* source,
                                  km_u64 source_position, km_u64 count, km_u64 w, km_u64 carry_in, km_u64* buffer,
                                  km_u64 buffer_words, kmb_StatusLine* status);
km_u32 kof_mul_word_to_c32(km_SFP_sf* destination, km_u64 destination_position, km_SFP_sf* source,
                           km_u64 source_position, km_u64 count, km_u32 w, km_u32 carry_in, km_u32* buffer,
                           km_u64 buffer_words, kmb_StatusLine* status);
km_u64 kof_mul_word_to_c64(km_SFP_sf* destination, km_u64 destination_position, km_SFP_sf* source,
                           km_u64 source_position, km_u64 count, km_u64 w, km_u64 carry_in, km_u64* buffer,
                           km_u64 buffer_words, kmb_StatusLine* status);

std::uint64_t kof_hash_c32(km_SFP_sf* file, km_u64 position, km_u64 count, std::uint64_t hash, km_u32* buffer,
                           km_u64 buffer_words, kmb_StatusLine* status);
std::uint64_t kof_hash_c64(km_SFP_sf* file, km_u64 position, km_u64 count, std::uint64_t hash, km_u64* buffer,
                           km_u64 buffer_words, kmb_StatusLine* status);
std::uint64_t kof_hash_base_c32(std::uint32_t base, km_SFP_sf* file, km_u64 position, km_u64 count,
                                std::uint64_t hash, km_u32* buffer, km_u64 buffer_words, kmb_StatusLine* status);
std::uint64_t kof_hash_digits(std::uint64_t base, km_SFP_sf* file, km_u64 position, km_u64 count,
                              std::uint64_t hash, km_u64* buffer, km_u64 buffer_words, kmb_StatusLine* status);
