// Steps of the 16-bit packing. Every field is masked to 16 bits on the way out
// as well, so integers with bits above bit 15 never leak into a neighbouring
// field.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "kalvex/mul/fftv3/kernels/kernels.h"

namespace km_FFTv3::kernels {
namespace {

constexpr std::uint32_t half_mask = 0xFFFFu;

// Per 64-bit lane: the low 16 bits in place and bits 32 to 47.
__m128i low_half_mask() { return _mm_set1_epi64x(half_mask); }
__m128i high_half_mask() { return _mm_set1_epi64x(static_cast<long long>(std::uint64_t{half_mask} << 32)); }

}  // namespace

void halfword_unpack2(unsigned char* staging, const unsigned char* low, const unsigned char* high) {
    std::uint32_t low_words[2];
    std::uint32_t high_words[2];
    std::memcpy(low_words, low, 8);
    std::memcpy(high_words, high, 8);
    for (int i = 0; i < 2; ++i) {
        const std::uint32_t unit[4] = {low_words[i] & half_mask, low_words[i] >> 16, high_words[i] & half_mask,
                                       high_words[i] >> 16};
        std::memcpy(staging + 16 * i, unit, 16);
    }
}

// Each vector pairs one 64-bit word of each source; the masks move every half
// into its unit.
void halfword_unpack4(unsigned char* staging, const unsigned char* low, const unsigned char* high) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(high));
    const __m128i words[2] = {_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b)};
    for (int w = 0; w < 2; ++w) {
        const __m128i even = _mm_or_si128(_mm_and_si128(words[w], low_half_mask()),
                                          _mm_and_si128(_mm_slli_epi64(words[w], 16), high_half_mask()));
        const __m128i odd = _mm_or_si128(_mm_and_si128(_mm_srli_epi64(words[w], 32), low_half_mask()),
                                         _mm_and_si128(_mm_srli_epi64(words[w], 16), high_half_mask()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(staging + 32 * w), even);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(staging + 32 * w + 16), odd);
    }
}

void halfword_unpack8(unsigned char* staging, const unsigned char* low, const unsigned char* high) {
    halfword_unpack4(staging, low, high);
    halfword_unpack4(staging + 64, low + 16, high + 16);
}

void halfword_pack2(const unsigned char* staging, unsigned char* low, unsigned char* high) {
    for (int i = 0; i < 2; ++i) {
        std::uint32_t unit[4];
        std::memcpy(unit, staging + 16 * i, 16);
        const std::uint32_t low_word = (unit[0] & half_mask) | (unit[1] & half_mask) << 16;
        const std::uint32_t high_word = (unit[2] & half_mask) | (unit[3] & half_mask) << 16;
        std::memcpy(low + 4 * i, &low_word, 4);
        std::memcpy(high + 4 * i, &high_word, 4);
    }
}

// One 16-byte load is one unit; each 64-bit lane becomes one 32-bit word
// (low stream in lane 0, high stream in lane 1), then the four units' words
// are regrouped per stream.
void halfword_pack4(const unsigned char* staging, unsigned char* low, unsigned char* high) {
    const __m128i upper_mask = _mm_set1_epi64x(static_cast<long long>(std::uint64_t{half_mask} << 16));
    __m128i words[4];
    for (int u = 0; u < 4; ++u) {
        const __m128i unit = _mm_loadu_si128(reinterpret_cast<const __m128i*>(staging + 16 * u));
        words[u] = _mm_or_si128(_mm_and_si128(unit, low_half_mask()), _mm_and_si128(_mm_srli_epi64(unit, 16), upper_mask));
    }
    const __m128i low_01 = _mm_unpacklo_epi32(words[0], words[1]);
    const __m128i high_01 = _mm_unpackhi_epi32(words[0], words[1]);
    const __m128i low_23 = _mm_unpacklo_epi32(words[2], words[3]);
    const __m128i high_23 = _mm_unpackhi_epi32(words[2], words[3]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(low), _mm_unpacklo_epi64(low_01, low_23));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(high), _mm_unpacklo_epi64(high_01, high_23));
}

void halfword_pack8(const unsigned char* staging, unsigned char* low, unsigned char* high) {
    halfword_pack4(staging, low, high);
    halfword_pack4(staging + 64, low + 16, high + 16);
}

}  // namespace km_FFTv3::kernels
