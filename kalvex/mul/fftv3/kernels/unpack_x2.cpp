// Two-group input kernels on 128-bit vectors: lane 0 carries the first input's
// word, lane 1 the second input's word of the same index, so each extracted
// pair is a whole staging unit (low-stream pair, high-stream pair) and goes out
// with one 16-byte store.
#include <immintrin.h>

#include "kalvex/mul/fftv3/kernels/field_program.h"
#include "kalvex/mul/fftv3/kernels/kernels.h"
#include "kalvex/mul/fftv3/kernels/vector128_words.h"
#include "kalvex/mul/fftv3/packing.h"

namespace km_FFTv3 {
namespace {

template <int B>
void unpack_two_groups(void* staging, const void* first, const void* second) {
    using P = packing<B>;
    using kernels::vector128_words;
    constexpr int words = 2 * P::group_words;  // even for every packing
    const auto* low_in = static_cast<const unsigned char*>(first);
    const auto* high_in = static_cast<const unsigned char*>(second);
    __m128i paired[words];
    kernels::unrolled<words / 2>([&](auto i) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low_in + 16 * i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(high_in + 16 * i));
        paired[2 * i] = _mm_unpacklo_epi64(low, high);
        paired[2 * i + 1] = _mm_unpackhi_epi64(low, high);
    });
    const auto& masks = field_masks[kernel_packing_index(B)];
    const __m128i low_mask = _mm_load_si128(reinterpret_cast<const __m128i*>(masks.low));
    const __m128i high_mask = _mm_load_si128(reinterpret_cast<const __m128i*>(masks.high));
    auto* units = static_cast<unsigned char*>(staging);
    kernels::extract_pairs<B, P::fields / 2, vector128_words>(paired, low_mask, high_mask, [&](auto k, __m128i unit) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(units + 16 * k), unit);
    });
    kernels::extract_pairs<B, P::fields / 2, vector128_words>(
        paired + P::group_words, low_mask, high_mask, [&](auto k, __m128i unit) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(units + P::staging_bytes + 16 * k), unit);
        });
}

}  // namespace

#define KM_FFTV3_DEFINE(N)                                                     \
    void unpack_b##N##_x2(void* staging, const void* first, const void* second) { \
        unpack_two_groups<N>(staging, first, second);                          \
    }
KM_FFTV3_FOR_EACH_KERNEL_PACKING(KM_FFTV3_DEFINE)
#undef KM_FFTV3_DEFINE

}  // namespace km_FFTv3
