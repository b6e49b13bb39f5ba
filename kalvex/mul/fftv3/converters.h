// The loaders and storers behind km_FFTv3::words_to_points and
// km_FFTv3::points_to_words (declared in fftv3.h), one pair each per packing.
//
// Of each pair the single form serves an operand (or a wanted result) that
// lies wholly in the low stream, the first count * b / 64 words; the halves
// form one that reaches into the high stream, whose words start at that split
// point. Both lay the same number out the same way; they differ only in what
// they read or write. Arguments as the dispatchers': (staging, count, words,
// len), with count a nonzero multiple of the packing's 2F and len within the
// form's bounds, else the fatal parameter stop before anything is touched.
#pragma once

#include "kalvex/bignum/words.h"

namespace km_FFTv3 {

using loader = void (*)(void* staging, km_u64 count, const km_u32* words, km_u64 len);
using storer = void (*)(const void* staging, km_u64 count, km_u32* output, km_u64 len);

#define KM_FFTV3_DECLARE_CONVERTERS(N)                                                      \
    void load_b##N##_single(void* staging, km_u64 count, const km_u32* words, km_u64 len);  \
    void load_b##N##_halves(void* staging, km_u64 count, const km_u32* words, km_u64 len);  \
    void store_b##N##_single(const void* staging, km_u64 count, km_u32* output, km_u64 len); \
    void store_b##N##_halves(const void* staging, km_u64 count, km_u32* output, km_u64 len);

KM_FFTV3_DECLARE_CONVERTERS(9)
KM_FFTV3_DECLARE_CONVERTERS(10)
KM_FFTV3_DECLARE_CONVERTERS(11)
KM_FFTV3_DECLARE_CONVERTERS(12)
KM_FFTV3_DECLARE_CONVERTERS(13)
KM_FFTV3_DECLARE_CONVERTERS(14)
KM_FFTV3_DECLARE_CONVERTERS(15)
KM_FFTV3_DECLARE_CONVERTERS(16)
KM_FFTV3_DECLARE_CONVERTERS(17)
KM_FFTV3_DECLARE_CONVERTERS(18)
KM_FFTV3_DECLARE_CONVERTERS(19)
KM_FFTV3_DECLARE_CONVERTERS(20)
KM_FFTV3_DECLARE_CONVERTERS(21)

#undef KM_FFTV3_DECLARE_CONVERTERS

// Length bounds shared by the loaders, storers and dispatchers, written so
// that no product of a length overflows: capacity_bits = count * b.
// Words that fit below the split point (32 * len <= capacity / 2).
constexpr km_u64 low_stream_words(km_u64 capacity_bits) { return (capacity_bits >> 1) / 32; }
// Words of the whole capacity (32 * len <= capacity).
constexpr km_u64 capacity_words(km_u64 capacity_bits) { return capacity_bits / 32; }
// The dispatchers' choice: the single form when capacity > 64 * len.
constexpr bool fits_low_stream(km_u64 capacity_bits, km_u64 len) { return len < (capacity_bits + 63) / 64; }

}  // namespace km_FFTv3
