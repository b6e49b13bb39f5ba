// Test-only: lets the XOP build's sources compile and run on a processor
// without FMA4 and XOP. It is force-included (-include) ahead of every source
// of the emulation test program, which is compiled with -mavx -mfma instead of
// the XOP build's -mavx -mxop -mfma4: the system intrinsic headers are read
// first, then each FMA4/XOP intrinsic the module may use is redirected to the
// portable stand-in below. Every stand-in computes exactly what the instruction
// computes: the four-operand fused multiply-adds round once, like the
// three-operand ones they map to, so the emulated build's products are the
// real XOP build's products bit for bit.
//
// Covered: _mm_macc_pd, _mm_msub_pd, _mm_nmacc_pd, _mm_nmsub_pd,
// _mm_maddsub_pd, _mm_msubadd_pd and their _mm256_ forms; _mm_perm_epi8, _mm_cmov_si128,
// _mm_roti_epi32, _mm_roti_epi64, _mm_shl_epi64, _mm_sha_epi64.
#pragma once

#if defined(__FMA4__) || defined(__XOP__)
#error "xop_emulation.h is for the emulation test program only, which is compiled without -mfma4 and -mxop"
#endif

#include <x86intrin.h>

#include <cstdint>
#include <cstring>

namespace kalvex_xop_emulation {

inline __m128d macc_pd(__m128d a, __m128d b, __m128d c) { return _mm_fmadd_pd(a, b, c); }
inline __m128d msub_pd(__m128d a, __m128d b, __m128d c) { return _mm_fmsub_pd(a, b, c); }
inline __m128d nmacc_pd(__m128d a, __m128d b, __m128d c) { return _mm_fnmadd_pd(a, b, c); }
inline __m128d nmsub_pd(__m128d a, __m128d b, __m128d c) { return _mm_fnmsub_pd(a, b, c); }
inline __m128d maddsub_pd(__m128d a, __m128d b, __m128d c) { return _mm_fmaddsub_pd(a, b, c); }
inline __m128d msubadd_pd(__m128d a, __m128d b, __m128d c) { return _mm_fmsubadd_pd(a, b, c); }
inline __m256d macc_pd256(__m256d a, __m256d b, __m256d c) { return _mm256_fmadd_pd(a, b, c); }
inline __m256d msub_pd256(__m256d a, __m256d b, __m256d c) { return _mm256_fmsub_pd(a, b, c); }
inline __m256d nmacc_pd256(__m256d a, __m256d b, __m256d c) { return _mm256_fnmadd_pd(a, b, c); }
inline __m256d nmsub_pd256(__m256d a, __m256d b, __m256d c) { return _mm256_fnmsub_pd(a, b, c); }
inline __m256d maddsub_pd256(__m256d a, __m256d b, __m256d c) { return _mm256_fmaddsub_pd(a, b, c); }
inline __m256d msubadd_pd256(__m256d a, __m256d b, __m256d c) { return _mm256_fmsubadd_pd(a, b, c); }
// Byte i of the result: selector bits 0 to 3 pick a byte, bit 4 the source
// (a, then b), bits 5 to 7 the operation.
inline __m128i perm_epi8(__m128i a, __m128i b, __m128i selector) {
    unsigned char first[16], second[16], select[16], result[16];
    std::memcpy(first, &a, 16);
    std::memcpy(second, &b, 16);
    std::memcpy(select, &selector, 16);
    for (int i = 0; i < 16; ++i) {
        const unsigned s = select[i];
        unsigned char v = (s & 0x10) != 0 ? second[s & 0x0F] : first[s & 0x0F];
        unsigned char reversed = 0;
        for (int bit = 0; bit < 8; ++bit) {
            reversed = static_cast<unsigned char>(reversed | (((v >> bit) & 1u) << (7 - bit)));
        }
        switch (s >> 5) {
            case 0: break;
            case 1: v = static_cast<unsigned char>(~v); break;
            case 2: v = reversed; break;
            case 3: v = static_cast<unsigned char>(~reversed); break;
            case 4: v = 0x00; break;
            case 5: v = 0xFF; break;
            case 6: v = (v & 0x80) != 0 ? 0xFF : 0x00; break;
            default: v = (v & 0x80) != 0 ? 0x00 : 0xFF; break;
        }
        result[i] = v;
    }
    __m128i out;
    std::memcpy(&out, result, 16);
    return out;
}

// Bits of a where the mask is set, of b elsewhere.
inline __m128i cmov_si128(__m128i a, __m128i b, __m128i mask) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

inline __m128i roti_epi64(__m128i a, int count) {
    const int n = count & 63;
    if (n == 0) {
        return a;
    }
    return _mm_or_si128(_mm_sll_epi64(a, _mm_cvtsi32_si128(n)), _mm_srl_epi64(a, _mm_cvtsi32_si128(64 - n)));
}
inline __m128i roti_epi32(__m128i a, int count) {
    const int n = count & 31;
    if (n == 0) {
        return a;
    }
    return _mm_or_si128(_mm_sll_epi32(a, _mm_cvtsi32_si128(n)), _mm_srl_epi32(a, _mm_cvtsi32_si128(32 - n)));
}

// Per 64-bit lane: shift left by the signed low byte of the count's lane,
// right (logical or arithmetic) when it is negative.
template <bool Arithmetic>
inline __m128i shift_epi64(__m128i a, __m128i counts) {
    std::int64_t value[2], count[2], result[2];
    std::memcpy(value, &a, 16);
    std::memcpy(count, &counts, 16);
    for (int i = 0; i < 2; ++i) {
        const int n = static_cast<std::int8_t>(count[i] & 0xFF);
        const auto bits = static_cast<std::uint64_t>(value[i]);
        if (n >= 0) {
            result[i] = n >= 64 ? 0 : static_cast<std::int64_t>(bits << n);
        } else if (Arithmetic) {
            result[i] = -n >= 64 ? (value[i] < 0 ? -1 : 0) : (value[i] >> -n);
        } else {
            result[i] = -n >= 64 ? 0 : static_cast<std::int64_t>(bits >> -n);
        }
    }
    __m128i out;
    std::memcpy(&out, result, 16);
    return out;
}

}  // namespace kalvex_xop_emulation

#define _mm_macc_pd(a, b, c) ::kalvex_xop_emulation::macc_pd((a), (b), (c))
#define _mm_msub_pd(a, b, c) ::kalvex_xop_emulation::msub_pd((a), (b), (c))
#define _mm_nmacc_pd(a, b, c) ::kalvex_xop_emulation::nmacc_pd((a), (b), (c))
#define _mm_nmsub_pd(a, b, c) ::kalvex_xop_emulation::nmsub_pd((a), (b), (c))
#define _mm_maddsub_pd(a, b, c) ::kalvex_xop_emulation::maddsub_pd((a), (b), (c))
#define _mm_msubadd_pd(a, b, c) ::kalvex_xop_emulation::msubadd_pd((a), (b), (c))
#define _mm256_macc_pd(a, b, c) ::kalvex_xop_emulation::macc_pd256((a), (b), (c))
#define _mm256_msub_pd(a, b, c) ::kalvex_xop_emulation::msub_pd256((a), (b), (c))
#define _mm256_nmacc_pd(a, b, c) ::kalvex_xop_emulation::nmacc_pd256((a), (b), (c))
#define _mm256_nmsub_pd(a, b, c) ::kalvex_xop_emulation::nmsub_pd256((a), (b), (c))
#define _mm256_maddsub_pd(a, b, c) ::kalvex_xop_emulation::maddsub_pd256((a), (b), (c))
#define _mm256_msubadd_pd(a, b, c) ::kalvex_xop_emulation::msubadd_pd256((a), (b), (c))
#define _mm_perm_epi8(a, b, c) ::kalvex_xop_emulation::perm_epi8((a), (b), (c))
#define _mm_cmov_si128(a, b, c) ::kalvex_xop_emulation::cmov_si128((a), (b), (c))
#define _mm_roti_epi64(a, n) ::kalvex_xop_emulation::roti_epi64((a), (n))
#define _mm_roti_epi32(a, n) ::kalvex_xop_emulation::roti_epi32((a), (n))
#define _mm_shl_epi64(a, b) ::kalvex_xop_emulation::shift_epi64<false>((a), (b))
#define _mm_sha_epi64(a, b) ::kalvex_xop_emulation::shift_epi64<true>((a), (b))
