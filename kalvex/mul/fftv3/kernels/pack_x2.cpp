// Two-group output kernels on 128-bit vectors: one 16-byte load is one staging
// unit, low-stream pair in lane 0 and high-stream pair in lane 1, so the
// one-group program builds a low-stream and a high-stream word at once; words
// 2m and 2m + 1 are then regrouped per stream for 16-byte stores.
#include <immintrin.h>

#include "kalvex/mul/fftv3/kernels/field_program.h"
#include "kalvex/mul/fftv3/kernels/kernels.h"
#include "kalvex/mul/fftv3/kernels/vector128_words.h"
#include "kalvex/mul/fftv3/packing.h"

namespace km_FFTv3 {
namespace {

template <int B>
void pack_two_groups(const void* staging, void* first, void* second) {
    using P = packing<B>;
    using kernels::vector128_words;
    constexpr int words = 2 * P::group_words;
    const auto* units = static_cast<const unsigned char*>(staging);
    __m128i pairs[P::fields];
    kernels::unrolled<P::fields>(
        [&](auto u) { pairs[u] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 16 * u)); });
    const auto& masks = field_masks[kernel_packing_index(B)];
    const __m128i low_mask = _mm_load_si128(reinterpret_cast<const __m128i*>(masks.low));
    const __m128i high_mask = _mm_load_si128(reinterpret_cast<const __m128i*>(masks.high));
    __m128i packed[words];
    kernels::pack_pairs<B, P::group_words, vector128_words>(pairs, low_mask, high_mask,
                                                             [&](auto i, __m128i word) { packed[i] = word; });
    kernels::pack_pairs<B, P::group_words, vector128_words>(
        pairs + P::fields / 2, low_mask, high_mask, [&](auto i, __m128i word) { packed[P::group_words + i] = word; });
    auto* low_out = static_cast<unsigned char*>(first);
    auto* high_out = static_cast<unsigned char*>(second);
    kernels::unrolled<words / 2>([&](auto m) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(low_out + 16 * m),
                         _mm_unpacklo_epi64(packed[2 * m], packed[2 * m + 1]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(high_out + 16 * m),
                         _mm_unpackhi_epi64(packed[2 * m], packed[2 * m + 1]));
    });
}

}  // namespace

#define KM_FFTV3_DEFINE(N)                                                        \
    void pack_b##N##_x2(const void* staging, void* first, void* second) { \
        pack_two_groups<N>(staging, first, second);                               \
    }
KM_FFTV3_FOR_EACH_KERNEL_PACKING(KM_FFTV3_DEFINE)
#undef KM_FFTV3_DEFINE

}  // namespace km_FFTv3
